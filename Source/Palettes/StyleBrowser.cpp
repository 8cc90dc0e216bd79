/*
 * Fills a pane with a grid of cards for the document's styles and its comic's extras, and switches
 * that pane between the grid, a list of picture files and a spray can view.
 * _createElementPrototypes turns styles and extras into prototype objects,
 * _updateDisplayedPrototypes turns those into cards, and _requestPicture has a worker draw each
 * card's picture. The first two run in that order after a change of the stylesheet or the extras,
 * because the second works from the list the first leaves behind. Prototypes made from styles
 * belong to the browser and sit on sheets of a private comic; extras belong to the document and
 * are only moved into that comic until they leave the grid or clean() hands them back. Workers
 * draw through raw pointers, so an object's renders are ended with _stopRendering before the
 * object is torn down.
 */
#include "Palettes/StyleBrowser.h"

#include "Documents/ComicDocument.h"
#include "Foundation/DWImage.h"
#include "Kit/DWMatrix.h"
#include "Kit/DWMatrixMatrix.h"
#include "Kit/KitColor.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TextPart.h"
#include "Palettes/PropsChooserItem.h"
#include "Palettes/StyleBrowserComic.h"
#include "Palettes/StyleBrowserGrid.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QMimeData>
#include <QPainter>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString StylesKey = u"styles"_s;
const QString ThumbnailKey = u"thumbnail"_s;
const QString NameKey = u"name"_s;
const QString ImageClass = u"Image"_s;

// The largest picture of a card, points: prototypes are drawn at their own size up to this.
constexpr qreal kMaxPictureWidth = 180;
constexpr qreal kMaxPictureHeight = 135;

// Kept inside a function so that it is constructed on first use, whatever the order of static
// initialisation. It is empty until setSprayCanControllerFactory fills it, and the constructor
// tests for that.
StyleBrowser::SprayCanControllerFactory& sprayCanFactory()
{
    static StyleBrowser::SprayCanControllerFactory factory;
    return factory;
}

// The filter row's cells carry the filter mode plus one: a button group keeps -1 for "no id".
int filterCellId(int filterMode)
{
    return filterMode + 1;
}

// Inverse of filterCellId: cell 3 stands for filter mode 2, lettering.
int filterModeOfCellId(int id)
{
    return id - 1;
}

// An empty folder means that _loadProps takes the props from the application bundle. _loadProps
// runs in the constructor, so a folder set later does not change a browser that already exists.
QString& propsFolderOverride()
{
    static QString folder;
    return folder;
}

}  // namespace

// ============================================================================================
// Class operations
// ============================================================================================

Size StyleBrowser::browserSizeForClass(const QString& className)
{
    if (className == u"Balloon"_s)
        return Balloon::preferedSizeForBrowser();
    if (className == u"Caption"_s)
        return Caption::preferedSizeForBrowser();
    if (className == u"Lettering"_s)
        return Lettering::preferedSizeForBrowser();
    if (className == u"Panel"_s)
        return Panel::preferedSizeForBrowser();
    // Images, groups and any class name not tested above take the general size.
    return StyledObject::preferedSizeForBrowser();
}

// Runs on a worker thread when called through _requestPicture, so it paints into a QImage, which
// Qt allows outside the main thread. An object less than one point wide or high gives a null
// image.
QImage StyleBrowser::renderPicture(StyledObject& object, qreal ratio)
{
    // Taken before redrawRect() is read and held until the return, so that the measured bounds and
    // the drawing fall under one and the same lock.
    StyledObjectDrawLock lock(object);
    const Rect bounds = object.redrawRect();
    // Written as a negated comparison so that a NaN size is refused too; a plain "less than 1"
    // test would let it through to the pixel arithmetic.
    if (!(bounds.size.width >= 1.0f) || !(bounds.size.height >= 1.0f))
        return QImage();
    // The smallest factor wins, and the 1.0 keeps small objects from being enlarged. Bounds of 360
    // by 135 points give the factors 0.5 and 1, so the scale is 0.5; at a ratio of 2 the picture
    // is 360 by 135 pixels.
    const qreal scale = std::min({1.0, kMaxPictureWidth / bounds.size.width, kMaxPictureHeight / bounds.size.height});
    const QSize pixels(int(std::ceil(bounds.size.width * scale * ratio)), int(std::ceil(bounds.size.height * scale * ratio)));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    // From here on the painter works in points and Qt applies the ratio itself, which is why the
    // scale set below leaves it out.
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    PaintingState::setDrawingToScreen(painter, true);
    // A failure to draw leaves the picture as far as it got. An exception that escaped would also
    // skip the worker's decrement of the drawing count, and _stopRendering would then wait without
    // end.
    try {
        painter.scale(scale, scale);
        // Applied after the scale, so the offset is in the object's own units and the top left
        // corner of its bounds lands at the picture's origin.
        painter.translate(-bounds.origin.x, -bounds.origin.y);
        object.draw(painter);
    } catch (const std::exception& exception) {
        logFailure(u"The style browser could not draw %1: %2"_s.arg(object.description(), QString::fromUtf8(exception.what())));
    }
    // Pairs with setDrawingToScreen above. The catch does not return, so this runs after a failed
    // drawing as well.
    PaintingState::forget(painter);
    painter.end();
    return picture;
}


// The position in this list is the filter mode, so the order is fixed: the filter cells and
// filterModeForFilterBarTitle use the same numbers, and _createElementPrototypes takes the first
// four as the classes that get a prototype for each style.
const QStringList& StyleBrowser::classesByTag()
{
    static const QStringList classes{QString::fromLatin1(Balloon::staticMetaObject.className()),
                                     QString::fromLatin1(Caption::staticMetaObject.className()),
                                     QString::fromLatin1(Lettering::staticMetaObject.className()),
                                     QString::fromLatin1(Panel::staticMetaObject.className()),
                                     QString::fromLatin1(Image::staticMetaObject.className()),
                                     QString::fromLatin1(GroupElement::staticMetaObject.className())};
    return classes;
}

// An unknown title and the spray can title both answer kAllClasses, so a caller that cares has to
// look at sprayCan as well. No title answers 0, the mode of balloons.
int StyleBrowser::filterModeForFilterBarTitle(const QString& title, bool* sprayCan)
{
    if (sprayCan)
        *sprayCan = title == u"SprayCan"_s;
    // Captions and balloons are the "captions" a user reaches for first; the bar keeps one
    // class per title: captions, pictures, lettering (the sound effects), panels, groups.
    if (title == u"Captions"_s)
        return 1;
    if (title == u"Images"_s)
        return 4;
    if (title == u"Effects"_s)
        return 2;
    if (title == u"Panes"_s)
        return 3;
    if (title == u"Groups"_s)
        return 5;
    return kAllClasses;
}

// Takes effect for browsers constructed afterwards; an existing one keeps the controller it was
// built with, or none.
void StyleBrowser::setSprayCanControllerFactory(SprayCanControllerFactory factory)
{
    sprayCanFactory() = std::move(factory);
}

void StyleBrowser::registerPane()
{
    ComicWindow::registerPaneFactory(
        WindowPane::StyleBrowser, [](ComicWindow&, QWidget* host, ComicDocument* document) -> std::unique_ptr<WindowPaneController> {
            // Without a comic there is no stylesheet to show, and the next statement would
            // dereference null.
            if (!host || !document || !document->comic())
                return nullptr;
            // The host is passed as both parents, which makes _configureBrowserView put the bottom
            // bar under the grid inside the same pane.
            return std::make_unique<StyleBrowser>(document, host, host, document->comic()->stylesheet().get());
        });
}

void StyleBrowser::unregisterPane()
{
    ComicWindow::unregisterPaneFactory(WindowPane::StyleBrowser);
}

void StyleBrowser::setPropsFolderForTesting(const QString& folder)
{
    propsFolderOverride() = folder;
}

// ============================================================================================
// Set-up and teardown
// ============================================================================================

StyleBrowser::StyleBrowser(ComicDocument* document, QWidget* browserParentView, QWidget* filterParentView,
                           Stylesheet* stylesheet)
    : _document(document), _browserParentView(browserParentView), _filterParentView(filterParentView)
{
    _stylesheet = stylesheet;
    // Besides registering the observer this takes a shared hold on the stylesheet, so it comes
    // before the styles are read.
    _observeStylesheet(true);
    {
        // The prototype comic's own default stylesheet is never shown nor used (the prototypes
        // take the document's styles): what building it logs, such as a default font that is
        // not installed, would only mislead.
        LogCapture quiet;
        _protoComic = makeModelObject<StyleBrowserComic>();
    }
    _protoComic->setBrowser(this);
    // The views have to exist before the calls below: _updateDisplayedPrototypes returns at once
    // without a grid, and _loadProps hands the props view to its delayed reload.
    _configureBrowserView(browserParentView, filterParentView);
    setFilterMode(kAllClasses);
    _prototypes.clear();
    _createElementPrototypes();
    _updateDisplayedPrototypes();
    _loadProps();
    // Without a factory the controller stays null, and setBrowseMode then merely hides the grid in
    // spray can mode.
    if (sprayCanFactory())
        _sprayCanController = sprayCanFactory()(document, this);
    if (_document) {
        _document->setStyleBrowser(this);
        // A reverted document brings its own comic, stylesheet and extras.
        connect(_document, &ComicDocument::documentReverted, this, [this] {
            if (_document && _document->comic()) {
                Stylesheet* stylesheet = _document->comic()->stylesheet().get();
                // setStylesheet returns at once for the stylesheet it already has, so the case of
                // an unchanged pointer needs its own rebuild here; otherwise the extras of the
                // reverted comic would not be picked up.
                if (stylesheet == _stylesheet) {
                    _createElementPrototypes();
                    _updateDisplayedPrototypes();
                } else {
                    setStylesheet(stylesheet);
                }
            }
        });
    }
}

StyleBrowser::~StyleBrowser()
{
    // Does nothing when clean() has already been called. The guarded pointers below read null for
    // widgets that a parent has deleted meanwhile, and deleting null has no effect, so no widget
    // is deleted twice.
    clean();
    // Cards and views the window did not take down with the pane go with the browser.
    for (auto& [object, card] : _cards)
        delete card.data();
    _cards.clear();
    // When the bottom bar sits inside the pane it goes with it, and the next delete then finds
    // null.
    delete _styleBrowser.data();
    delete _bottomBar.data();
}

void StyleBrowser::_configureBrowserView(QWidget* browserParentView, QWidget* filterParentView)
{
    // The grid, the props list and the spray can view share cell (0, 0) of the layout; which one
    // is seen depends on showing and hiding them, and setBrowseMode keeps that in step with the
    // mode.
    auto* pane = new QWidget;
    pane->setObjectName(u"styleBrowser"_s);
    _styleBrowser = pane;
    auto* layout = new QGridLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* grid = new StyleBrowserGrid;
    grid->setObjectName(u"styleBrowserGrid"_s);
    grid->setDelegate(this);
    _collectionView = grid;
    layout->addWidget(grid, 0, 0);

    auto* props = new DWWorkingImageBrowserView;
    props->setObjectName(u"propsView"_s);
    QPalette palette = props->palette();
    palette.setColor(QPalette::Base, vestrelGrey2().toQColor());
    props->setPalette(palette);
    props->setDragEnabled(true);
    props->setDelegate(this);
    _propsView = props;
    layout->addWidget(props, 0, 0);

    auto* spray = new QWidget;
    spray->setObjectName(u"sprayCanView"_s);
    spray->setLayout(new QVBoxLayout);
    spray->layout()->setContentsMargins(0, 0, 0, 0);
    spray->hide();
    _sprayView = spray;
    layout->addWidget(spray, 0, 0);

    // Sets _bottomBar, which is placed in row 1 of the pane below, or further down in the separate
    // filter parent.
    _buildBottomBar(filterParentView);
    if (filterParentView == browserParentView || !filterParentView)
        layout->addWidget(_bottomBar, 1, 0);

    if (browserParentView) {
        // Adding to a layout also reparents the pane. A host without a layout just becomes its
        // parent, and the pane's geometry is then not managed by any layout.
        if (QLayout* hostLayout = browserParentView->layout())
            hostLayout->addWidget(pane);
        else
            pane->setParent(browserParentView);
    }
    if (filterParentView && filterParentView != browserParentView) {
        if (QLayout* filterLayout = filterParentView->layout())
            filterLayout->addWidget(_bottomBar);
        else
            _bottomBar->setParent(filterParentView);
    }
    // The spray can view was hidden above; with the props hidden too, the grid alone is left in
    // the shared cell.
    _hideProps();
}

void StyleBrowser::_buildBottomBar(QWidget*)
{
    auto* bar = new QWidget;
    bar->setObjectName(u"styleBrowserBottomBar"_s);
    _bottomBar = bar;
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 2, 4, 2);
    auto* modes = new DWMatrixMatrix;
    modes->setObjectName(u"modeMatrix"_s);
    _modeMatrix = modes;
    // Two rows in the narrow pane: the modes, then the element filter.
    auto* modesLayout = new QVBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    modesLayout->setSpacing(2);
    auto* modeRow = new QHBoxLayout;
    modeRow->setSpacing(6);
    auto* filterRow = new QHBoxLayout;
    modesLayout->addLayout(modeRow);
    modesLayout->addLayout(filterRow);
    QFont small = bar->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    bar->setFont(small);

    // Each title serves twice: as the key of the localized label and, untranslated, as the cell's
    // object name. The id is what the matrix reports when the cell is activated.
    auto makeMatrix = [&](QHBoxLayout* row, const QString& name, int tag, const std::vector<std::pair<QString, int>>& cells) {
        auto* matrix = new DWMatrix;
        matrix->setObjectName(name);
        matrix->setTag(tag);
        int column = 0;
        for (const auto& [title, id] : cells) {
            auto* cell = new DWButtonMatrixCell(LocalizedString(title));
            cell->setObjectName(title);
            matrix->addCell(cell, 0, column++, id);
        }
        row->addWidget(matrix);
        return matrix;
    };
    // Tags: 0 spray can, 1 props, 2 the element filter; the mode matrix maps each to its mode.
    _sprayMatrix = makeMatrix(modeRow, u"sprayMatrix"_s, SprayCanMode, {{u"StyleBrowserSprayCans"_s, 0}});
    // A row with a single cell uses id 0; its handler below ignores the id and goes straight to
    // the mode.
    _propMatrix = makeMatrix(modeRow, u"propMatrix"_s, PropsMode, {{u"StyleBrowserProps"_s, 0}});
    // Ids run from filterCellId, so the balloons cell has id 1 for mode 0. Groups, mode 5, have no
    // cell here and are reached through the filter bar's title.
    _elementFilterMatrix = makeMatrix(filterRow, u"elementFilterMatrix"_s, StylesMode,
                                      {{u"StyleBrowserAll"_s, filterCellId(kAllClasses)},
                                       {u"StyleBrowserBalloons"_s, filterCellId(0)},
                                       {u"StyleBrowserCaptions"_s, filterCellId(1)},
                                       {u"StyleBrowserLettering"_s, filterCellId(2)},
                                       {u"StyleBrowserPanels"_s, filterCellId(3)},
                                       {u"StyleBrowserPictures"_s, filterCellId(4)}});
    modeRow->addStretch(1);
    filterRow->addStretch(1);
    barLayout->addWidget(modes);
    barLayout->addStretch(1);

    // setBrowseMode selects the tag itself with _updatingMatrices raised; the test keeps that echo
    // from being taken for a choice of the user.
    connect(modes, &DWMatrixMatrix::selectedTagChanged, this, [this](int tag) {
        if (!_updatingMatrices)
            setBrowseMode(tag);
    });
    connect(_elementFilterMatrix, &DWMatrix::activated, this, [this](int id) { setFilterMode(filterModeOfCellId(id)); });
    connect(_propMatrix, &DWMatrix::activated, this, [this](int) { setBrowseMode(PropsMode); });
    connect(_sprayMatrix, &DWMatrix::activated, this, [this](int) { setBrowseMode(SprayCanMode); });
}

// Takes the browser apart while the objects it observes are still held: observers first, then
// running renders, then the extras, the prototypes and their sheets, and last the private comic.
// The destructor calls it again, which then has no effect.
void StyleBrowser::clean()
{
    if (_cleaned)
        return;
    // Raised before anything is taken apart, because observer calls, rebuilds and picture requests
    // test it and return. A notice sent by the teardown itself therefore cannot build new
    // prototypes or cards.
    _cleaned = true;
    if (_document)
        _document->setStyleBrowser(nullptr);
    if (_propsView)
        _propsView->setDelegate(nullptr);
    if (_collectionView)
        _collectionView->setDelegate(nullptr);
    for (auto& [object, card] : _cards)
        if (card)
            card->setDelegate(nullptr);
    if (_sprayCanController)
        _sprayCanController->clean();
    // This also drops the shared hold on the stylesheet, so nothing further down may use
    // _stylesheet.
    _observeStylesheet(false);
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes)
        _watchPrototype(prototype, false);
    for (auto& [style, token] : _followedStyles) {
        // A token of 0 marks the style of a panel, which is followed for its name alone and has no
        // notification to remove.
        if (token)
            NotificationCenter::defaultCenter().removeObserver(token);
        const_cast<StyleDef*>(style)->removeObserver(this, NameKey);
    }
    _followedStyles.clear();
    // No render draws anything from here on.
    while (!_renderStates.empty())
        _stopRendering(_renderStates.begin()->first);
    // Extras go back to the document's comic, out of the prototype sheets.
    Comic* comic = _document ? _document->comic() : nullptr;
    // The list holds weak references, so an extra that the document has let go of meanwhile is
    // simply skipped.
    for (const std::weak_ptr<StyledObject>& weak : _preparedExtras) {
        const std::shared_ptr<StyledObject> extra = weak.lock();
        if (!extra)
            continue;
        // Detached before _protoSheets is emptied; otherwise the element would go on pointing at a
        // sheet that is cleaned below.
        if (auto* element = dynamic_cast<Element*>(extra.get()); element && _protoSheets.count(extra.get()))
            element->setContext(nullptr);
        // The comic is given back only where it is still the private one; an extra that something
        // else has moved to another comic is left alone.
        if (extra->comic() == _protoComic.get())
            extra->setComic(comic);
    }
    _preparedExtras.clear();
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes) {
        // The document still owns its extras, so they must not be cleaned here; the rest were made
        // by this browser and are torn down.
        const bool extra = comic && comic->indexOfExtra(prototype.get()) >= 0;
        if (!extra)
            _retirePrototype(prototype);
    }
    _prototypes.clear();
    // _retirePrototype has already cleaned and erased the sheets of the prototypes it took; the
    // remaining ones are dealt with here.
    for (auto& [object, sheet] : _protoSheets)
        sheet->clean();
    _protoSheets.clear();
    if (_protoComic) {
        // The link back is cut before the comic is cleaned, so that its teardown has no browser to
        // call.
        _protoComic->setBrowser(nullptr);
        _protoComic->clean();
    }
}

// ============================================================================================
// Stylesheet
// ============================================================================================

void StyleBrowser::_observeStylesheet(bool observe)
{
    // Repeating a call with the same argument does nothing, so registering and removing stay
    // paired.
    if (!_stylesheet || observe == _observingStylesheet)
        return;
    _observingStylesheet = observe;
    if (observe) {
        // Keeps the stylesheet alive while it is observed, so that removeObserver later reaches a
        // living object even if the document has replaced it. The hold is null when no shared
        // pointer owns the stylesheet.
        _stylesheetHold = _stylesheet->weak_from_this().lock();
        _stylesheet->addObserver(this, StylesKey, KeyValueObservingOption::New);
    } else {
        // Comes before the hold is released, because the release may destroy the stylesheet.
        _stylesheet->removeObserver(this, StylesKey);
        _stylesheetHold.reset();
    }
}

void StyleBrowser::setStylesheet(Stylesheet* stylesheet)
{
    if (stylesheet == _stylesheet)
        return;
    // Has to precede the assignment: the observer is removed through _stylesheet, which must still
    // name the old one.
    _observeStylesheet(false);
    _stylesheet = stylesheet;
    _observeStylesheet(true);
    // Prototypes are reused by the identity of their StyleDef, so those of the old stylesheet are
    // retired here unless both stylesheets share the object.
    _createElementPrototypes();
    _updateDisplayedPrototypes();
}

void StyleBrowser::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    if (_cleaned)
        return;
    if (object == _stylesheet && keyPath == StylesKey) {
        _createElementPrototypes();
        _updateDisplayedPrototypes();
        return;
    }
    if (keyPath == ThumbnailKey) {
        // The prototype's look changed: its card is drawn again.
        if (auto* styled = dynamic_cast<StyledObject*>(object))
            if (StyleBrowserItemView* card = itemViewForObject(styled))
                _requestPicture(card);
        return;
    }
    if (keyPath == NameKey && qobject_cast<StyleDef*>(object)) {
        // Goes through _cards and not the grid, so cards the filter hides at the moment get the
        // new name as well. Several cards may match, since an extra can use the same style as a
        // prototype.
        for (auto& [prototype, card] : _cards)
            if (card && card->object() && card->object()->style().get() == object)
                card->refreshName();
    }
}

// Called for styles followed through _followTextStyle. It goes on after the first match because
// prototypes and extras can share a style.
void StyleBrowser::stylePropertyChanged(const Notification& notification)
{
    const QObject* style = notification.object;
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes) {
        if (prototype->style().get() != style)
            continue;
        if (auto* compound = dynamic_cast<CompoundElement*>(prototype.get())) {
            // The text parts are restyled first and measured afterwards; in the other order they
            // would be fitted to the old text attributes.
            compound->_restyleTextParts();
            for (const std::shared_ptr<TextPart>& part : compound->textParts())
                part->resizeToFitLayout();
        }
    }
}

void StyleBrowser::_followTextStyle(const std::shared_ptr<StyleDef>& style)
{
    // One entry per style, however many prototypes use it. A second registration would overwrite
    // the first token, and that observer could no longer be removed.
    if (!style || _followedStyles.count(style.get()))
        return;
    const NotificationCenter::Token token = NotificationCenter::defaultCenter().addObserver(
        this, StyleValueChangedNotification, style.get(), [this](const Notification& notification) {
            stylePropertyChanged(notification);
        });
    style->addObserver(this, NameKey);
    _followedStyles[style.get()] = token;
}

// ============================================================================================
// Prototypes
// ============================================================================================

std::shared_ptr<Element> StyleBrowser::makePrototypeElement(const QString& type, const std::shared_ptr<StyleDef>& style,
                                                            Sheet* sheet)
{
    // The frame starts at the origin of the prototype's own sheet, in the size its class prefers
    // for the browser.
    const Rect frame(ZeroPoint, browserSizeForClass(type));
    std::shared_ptr<Element> element;
    if (type == u"Balloon"_s)
        element = makeModelObject<Balloon>(frame, sheet, style);
    else if (type == u"Caption"_s)
        element = makeModelObject<Caption>(frame, sheet, style);
    else if (type == u"Lettering"_s)
        element = makeModelObject<Lettering>(frame, sheet, style);
    else if (type == u"Panel"_s)
        element = makeModelObject<Panel>(frame, sheet, style);
    // Reached for a type with no branch above; _makePrototype then cleans the sheet it had made
    // and passes the null on.
    if (!element)
        return nullptr;
    element->setInitialized(true);
    if (auto* compound = dynamic_cast<CompoundElement*>(element.get()))
        for (const std::shared_ptr<TextPart>& part : compound->textParts())
            part->resizeToFitLayout();
    // Comes after the text parts have been fitted, because renderPicture takes the size of the
    // picture from the redraw rectangle.
    element->recalcRedrawRect();
    return element;
}

std::shared_ptr<StyledObject> StyleBrowser::_makePrototype(const QString& type, const std::shared_ptr<StyleDef>& style)
{
    // Each prototype gets a sheet of its own, so it is alone on it and can be retired together
    // with it.
    auto sheet = makeModelObject<Sheet>(Size(kPrototypeSheetSide, kPrototypeSheetSide), _protoComic.get(), nullptr);
    std::shared_ptr<Element> element = makePrototypeElement(type, style, sheet.get());
    if (!element) {
        sheet->clean();
        return nullptr;
    }
    // The element was handed a raw sheet pointer; this entry keeps the sheet alive until the
    // prototype is retired.
    _protoSheets[element.get()] = sheet;
    return element;
}

// Works on the document's own object, not on a copy: the extra is moved to the private comic and a
// private sheet, and may get another style and a smaller frame. _createElementPrototypes and
// clean() undo the move of comic and sheet.
void StyleBrowser::_prepareExtra(StyledObject* extra)
{
    auto* element = dynamic_cast<Element*>(extra);
    if (!_protoSheets.count(extra))
        _protoSheets[extra] = makeModelObject<Sheet>(Size(kPrototypeSheetSide, kPrototypeSheetSide), _protoComic.get(), nullptr);
    extra->setComic(_protoComic.get());
    if (element)
        element->setContext(_protoSheets[extra].get());
    const QString className = extra->className();
    const std::shared_ptr<StyleDef> current = extra->style();
    // A style of the same name in the browser's stylesheet takes over; when there is none the
    // extra keeps the style it has.
    if (_stylesheet && current) {
        const std::shared_ptr<StyleDef> named = _stylesheet->styleWithName(current->name(), className);
        // Sets the style only where the lookup finds a different object, so an extra already using
        // the browser's style is not written to.
        if (named && named != current)
            extra->setBaseStyle(named);
    }
    const Size browserSize = browserSizeForClass(className);
    const Rect frame = extra->frame();
    // One side being too large is enough, and then both sides are replaced. With a browser size of
    // 100 by 80, a frame of 300 by 20 would become 100 by 80; a frame that fits keeps its size and
    // origin.
    if (frame.size.width > browserSize.width || frame.size.height > browserSize.height)
        extra->setFrame(Rect(ZeroPoint, browserSize));
    extra->recalcRedrawRect();
    if (auto* image = qobject_cast<Image*>(extra)) {
        // The frame set above ignores the picture's proportions, so they are restored here, and
        // the redraw rectangle has to be computed once more.
        image->returnToOriginalAspectRatio();
        image->setPanelizable(false);
        image->recalcRedrawRect();
    }
}

// Callers keep the calls paired: one registration when an object enters the grid, one removal when
// it leaves or when the browser is cleaned.
void StyleBrowser::_watchPrototype(const std::shared_ptr<StyledObject>& prototype, bool watch)
{
    if (!prototype)
        return;
    if (watch)
        prototype->addObserver(this, ThumbnailKey);
    else
        prototype->removeObserver(this, ThumbnailKey);
}

// Rebuilds the list of prototypes from the stylesheet and the comic's extras, reusing the objects
// it already has. It does not touch the cards, so callers follow it with
// _updateDisplayedPrototypes.
void StyleBrowser::_createElementPrototypes()
{
    if (!_stylesheet || _cleaned)
        return;
    // A copy of the shared pointers, which keeps each former prototype alive until its observer
    // and sheet have been dealt with below.
    const std::vector<std::shared_ptr<StyledObject>> old = _prototypes;
    std::vector<std::shared_ptr<StyledObject>> oldImages;
    for (const std::shared_ptr<StyledObject>& prototype : old)
        if (prototype->className() == ImageClass)
            oldImages.push_back(prototype);

    // Grouped by class: balloons, captions, lettering, panels, each type in stylesheet order.
    std::vector<std::shared_ptr<StyledObject>> collected;
    std::vector<std::shared_ptr<StyleDef>> liveStyles;
    const QStringList classes = classesByTag().mid(0, 4);
    for (const QString& type : classes) {
        const StyleList* styles = _stylesheet->stylesForType(type);
        if (!styles)
            continue;
        for (const std::shared_ptr<StyleDef>& style : *styles) {
            if (!style)
                continue;
            // Recorded before the test for reuse, so that the style of a reused prototype counts
            // as live when the followed styles are pruned at the end.
            liveStyles.push_back(style);
            // Cards, pictures and render states are keyed by the object's address, so keeping the
            // object also keeps its card and spares a new drawing.
            const auto reused = std::find_if(old.begin(), old.end(), [&](const std::shared_ptr<StyledObject>& prototype) {
                return prototype->style() == style && prototype->className() == type;
            });
            if (reused != old.end()) {
                collected.push_back(*reused);
                continue;
            }
            if (type != u"Panel"_s)
                _followTextStyle(style);
            else if (!_followedStyles.count(style.get())) {
                // Panels have no text to restyle, so just the name is observed, and the 0 stored
                // as token tells the removal code that no notification was registered.
                style->addObserver(this, NameKey);
                _followedStyles[style.get()] = 0;
            }
            if (std::shared_ptr<StyledObject> prototype = _makePrototype(type, style)) {
                _watchPrototype(prototype, true);
                collected.push_back(prototype);
            }
        }
    }
    // Types the browser has no prototypes for are no error: the stylesheet may hold any type.
    for (const QString& type : _stylesheet->styles().keys()) {
        if (classes.contains(type) || type == u"Sheet"_s || type == u"GroupElement"_s || type == ImageClass)
            continue;
        if (type != u"Element"_s)
            logFailure(u"unexpected elements in prototypes, adding to end: no prototype for the type %1"_s.arg(type));
    }

    // The comic's extras follow.
    Comic* comic = _document ? _document->comic() : nullptr;
    if (comic) {
        for (const std::shared_ptr<StyledObject>& extra : comic->extras()) {
            if (!extra)
                continue;
            // An extra already in the grid has been prepared and is observed; doing so again would
            // register a second observer. One that was removed and comes back by an undo is not in
            // the old list and is prepared afresh.
            const bool known = std::find(old.begin(), old.end(), extra) != old.end();
            if (!known) {
                _prepareExtra(extra.get());
                _preparedExtras.push_back(extra);
                _watchPrototype(extra, true);
            }
            collected.push_back(extra);
        }
    }

    // What left the grid: its observation and sheet go; prototypes (not extras) are torn down
    // once their cards let go of them.
    for (const std::shared_ptr<StyledObject>& prototype : old) {
        if (std::find(collected.begin(), collected.end(), prototype) != collected.end())
            continue;
        _watchPrototype(prototype, false);
        const bool extra = comic && comic->indexOfExtra(prototype.get()) >= 0;
        // An extra just removed is no longer found in the comic; the list of prepared extras is
        // what still tells it apart from a prototype the browser made.
        const bool wasExtra = std::any_of(_preparedExtras.begin(), _preparedExtras.end(),
                                          [&](const std::weak_ptr<StyledObject>& weak) { return weak.lock() == prototype; });
        if (wasExtra) {
            // A removed extra may come back by an undo: it returns to the document's comic.
            if (auto* element = dynamic_cast<Element*>(prototype.get()))
                element->setContext(nullptr);
            if (prototype->comic() == _protoComic.get())
                prototype->setComic(comic);
            // Sweeps out entries whose object has died as well.
            std::erase_if(_preparedExtras, [&](const std::weak_ptr<StyledObject>& weak) {
                const auto locked = weak.lock();
                return !locked || locked == prototype;
            });
        }
        if (!extra && !wasExtra) {
            _retirePrototype(prototype);
        } else {
            // The object itself is not cleaned, since the document or its undo steps may still
            // need it; just the renders and the private sheet go.
            _stopRendering(prototype.get());
            _protoSheets.erase(prototype.get());
        }
    }
    // Styles no longer in the stylesheet are no longer followed.
    for (auto it = _followedStyles.begin(); it != _followedStyles.end();) {
        const bool live = std::any_of(liveStyles.begin(), liveStyles.end(),
                                      [&](const std::shared_ptr<StyleDef>& style) { return style.get() == it->first; });
        if (live) {
            ++it;
            continue;
        }
        if (it->second)
            NotificationCenter::defaultCenter().removeObserver(it->second);
        const_cast<StyleDef*>(it->first)->removeObserver(this, NameKey);
        it = _followedStyles.erase(it);
    }
    // Assigned last, so the former list stays in force while what left it is torn down.
    _prototypes = std::move(collected);
}

// Filters by class name and keeps the order of _prototypes. A mode outside the class list that is
// not kAllClasses gives an empty grid rather than everything.
std::vector<std::shared_ptr<StyledObject>> StyleBrowser::displayedPrototypes() const
{
    std::vector<std::shared_ptr<StyledObject>> shown;
    if (_filterMode == kAllClasses)
        return _prototypes;
    if (_filterMode < 0 || _filterMode >= classesByTag().size())
        return shown;
    const QString& className = classesByTag().at(_filterMode);
    for (const std::shared_ptr<StyledObject>& prototype : _prototypes)
        if (prototype->className() == className)
            shown.push_back(prototype);
    return shown;
}

void StyleBrowser::_updateDisplayedPrototypes()
{
    if (_cleaned || !_collectionView)
        return;
    const std::vector<std::shared_ptr<StyledObject>> shown = displayedPrototypes();
    std::vector<StyleBrowserItemView*> cards;
    for (const std::shared_ptr<StyledObject>& object : shown) {
        // The lookup inserts an empty pointer for a new object, and a card deleted from outside
        // reads null too; both cases get a new card below.
        QPointer<StyleBrowserItemView>& card = _cards[object.get()];
        if (!card) {
            card = new StyleBrowserItemView(_collectionView->viewport());
            card->setDelegate(this);
            card->setObject(object);
            _requestPicture(card);
        }
        cards.push_back(card);
    }
    // Cards whose object left the grid go, once no animation holds them.
    for (auto it = _cards.begin(); it != _cards.end();) {
        // Compared with all prototypes, not just the shown ones: a card hidden by the filter stays
        // in _cards with its picture, so changing the filter back needs no new drawing.
        const bool kept = std::any_of(_prototypes.begin(), _prototypes.end(),
                                      [&](const std::shared_ptr<StyledObject>& prototype) { return prototype.get() == it->first; });
        if (kept) {
            ++it;
            continue;
        }
        if (it->second)
            _removeCard(it->second);
        it = _cards.erase(it);
    }
    // The grid receives the cards in display order, after those of departed objects have been let
    // go.
    _collectionView->setCards(cards);
    emit prototypesDisplayed();
}

void StyleBrowser::_removeCard(StyleBrowserItemView* card)
{
    // Cleared first, because the card can outlive this call and must not call back into the
    // browser.
    card->setDelegate(nullptr);
    if (card->isAnimating()) {
        // The spin still holds the card: it goes when the spin lets go of it.
        QPointer<StyleBrowserItemView> guard(card);
        connect(card, &StyleBrowserItemView::animationFinished, card, [guard] {
            if (guard) {
                guard->hide();
                guard->deleteLater();
            }
        });
        return;
    }
    card->hide();
    // Deferred and not deleted at once: a delete requested from a card removes its style, and the
    // stylesheet's change notice can lead here while that card's own code is still running.
    card->deleteLater();
}

StyleBrowserItemView* StyleBrowser::itemViewForObject(const StyledObject* object) const
{
    const auto found = _cards.find(object);
    return found == _cards.end() ? nullptr : found->second.data();
}

std::vector<StyleBrowserItemView*> StyleBrowser::itemViews() const
{
    return _collectionView ? _collectionView->cards() : std::vector<StyleBrowserItemView*>();
}

// ============================================================================================
// Pictures
// ============================================================================================

void StyleBrowser::_requestPicture(StyleBrowserItemView* card)
{
    // Called when a card is made and again when its object's thumbnail changes. An earlier request
    // for the same object is not cancelled but outdated by its generation number.
    const std::shared_ptr<StyledObject> object = card ? card->object() : nullptr;
    if (!object || _cleaned)
        return;
    // One counter serves all objects. _stopRendering stores 0 in the state to outdate whatever
    // request is pending.
    const quint64 generation = ++_nextGeneration;
    const StyledObject* key = object.get();
    _pictureGenerations[key] = generation;
    // The state is shared with the worker's closure, so it outlives its entry in the map while a
    // request is under way.
    std::shared_ptr<RenderState>& state = _renderStates[key];
    if (!state)
        state = std::make_shared<RenderState>();
    state->latest.store(generation);
    // Read here because the worker must not touch the widget, which may also be gone by the time
    // it runs.
    const qreal ratio = card->devicePixelRatioF();
    StyledObject* target = object.get();
    QPointer<StyleBrowser> guard(this);
    QPointer<StyleBrowserItemView> cardGuard(card);
    // The object lives while a render may draw it: its end stops new renders and waits for a
    // running one (_stopRendering). The drawing count goes up before the request is read, so
    // that the end either sees the render or the render sees the end.
    DWWorkingBrowserObject::deliverFromWorker(
        [target, ratio, state, generation] {
            state->drawing.fetch_add(1);
            // If requests 7 and 8 are made for one object before the worker starts, request 7
            // reads 8 here, draws nothing, and its empty result is dropped on delivery because 8
            // is not 7.
            QImage picture = state->latest.load() == generation ? renderPicture(*target, ratio) : QImage();
            state->drawing.fetch_sub(1);
            return picture;
        },
        [guard, cardGuard, key, generation](const QImage& picture) {
            if (!guard)
                return;
            auto found = guard->_pictureGenerations.find(key);
            // Either a newer request has taken over or _stopRendering has removed the entry; the
            // picture is out of date in both cases. The object's address serves just as a key here
            // and is not dereferenced.
            if (found == guard->_pictureGenerations.end() || found->second != generation)
                return;
            guard->_pictureGenerations.erase(found);
            if (cardGuard)
                cardGuard->setPicture(picture);
        });
}

// Has to be called before an object that may be drawn is cleaned or released. It blocks the
// calling thread until a running render has finished.
void StyleBrowser::_stopRendering(const StyledObject* object)
{
    // Without its generation entry, a picture already on its way to the main thread is discarded
    // on arrival.
    _pictureGenerations.erase(object);
    const auto found = _renderStates.find(object);
    if (found == _renderStates.end())
        return;
    // A copy of the shared pointer, because erasing the map entry on the next line drops the map's
    // own reference.
    const std::shared_ptr<RenderState> state = found->second;
    _renderStates.erase(found);
    // Stored before the count is read. A worker that raises the count later then reads 0 and does
    // not draw, while one that is already drawing is seen by the loop.
    state->latest.store(0);
    while (state->drawing.load() > 0)
        QThread::usleep(100);
}

void StyleBrowser::_retirePrototype(const std::shared_ptr<StyledObject>& prototype)
{
    // No worker may be drawing when the prototype is cleaned, so this comes first. The sheet
    // follows last, since the prototype was built on it.
    _stopRendering(prototype.get());
    prototype->clean();
    const auto sheet = _protoSheets.find(prototype.get());
    if (sheet != _protoSheets.end()) {
        sheet->second->clean();
        _protoSheets.erase(sheet);
    }
}

bool StyleBrowser::waitForPictures(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (pendingPictures() > 0 && timer.elapsed() < timeoutMs) {
        // This loop occupies the thread on which pictures are delivered, so it has to run the
        // queued calls and the Qt events itself. Other pending events are handled too, so the
        // browser may change during the wait.
        MainThread::runPendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (pendingPictures() > 0)
            QThread::usleep(200);
    }
    // False means that the time ran out with pictures still outstanding; their requests go on.
    return pendingPictures() == 0;
}

// ============================================================================================
// Modes
// ============================================================================================

void StyleBrowser::setBrowseMode(int mode)
{
    if (mode == _browseMode)
        return;
    // Set before the matrices and views are updated, so a nested call with the same mode returns
    // at once.
    _browseMode = mode;
    if (_modeMatrix) {
        _updatingMatrices = true;
        _modeMatrix->setSelectedTag(mode);
        _updatingMatrices = false;
    }
    switch (mode) {
    case SprayCanMode:
        _hideProps();
        if (_sprayCanController)
            _sprayCanController->show();
        else
            hide();
        break;
    case PropsMode:
        if (_sprayCanController)
            _sprayCanController->hide();
        hide();
        _showProps();
        break;
    // Takes styles mode and any tag without a case of its own.
    default:
        _hideProps();
        if (_sprayCanController)
            _sprayCanController->hide();
        show();
        _updateDisplayedPrototypes();
        break;
    }
    if (_sprayView)
        _sprayView->setVisible(mode == SprayCanMode);
    _selectFilterBarItem();
    emit browseModeChanged(mode);
}

void StyleBrowser::setFilterMode(int mode)
{
    if (mode == _filterMode)
        return;
    // The filter applies to the grid, so the grid is brought up first. During this call
    // _filterMode still holds the former value, and the cards are updated again below.
    setBrowseMode(StylesMode);
    _previousFilterMode = _filterMode;
    _filterMode = mode;
    // A click has already selected its cell; the selection is needed when the change comes from
    // elsewhere. Mode 2, for example, selects cell 3.
    if (_elementFilterMatrix && _elementFilterMatrix->selectedCellId() != filterCellId(mode)) {
        _updatingMatrices = true;
        _elementFilterMatrix->selectCellWithId(filterCellId(mode));
        _updatingMatrices = false;
    }
    _updateDisplayedPrototypes();
    _selectFilterBarItem();
    emit filterModeChanged(mode);
}

void StyleBrowser::_selectFilterBarItem()
{
    // A pane that is not inside a ComicWindow has no filter bar to keep in step.
    auto* window = _browserParentView ? qobject_cast<ComicWindow*>(_browserParentView->window()) : nullptr;
    if (!window)
        return;
    if (_browseMode == SprayCanMode) {
        window->selectFilterBarTitle(u"SprayCan"_s);
        return;
    }
    // Props mode has no title in the bar, so the bar's selection stays as it was.
    if (_browseMode != StylesMode)
        return;
    for (const QString& title : ComicWindow::filterBarTitles()) {
        bool spray = false;
        // The spray can title also maps to kAllClasses, so without the second test it could be
        // selected while the grid shows all classes.
        if (filterModeForFilterBarTitle(title, &spray) == _filterMode && !spray) {
            window->selectFilterBarTitle(title);
            return;
        }
    }
}

void StyleBrowser::filterBarChose(const QString& title)
{
    bool spray = false;
    const int mode = filterModeForFilterBarTitle(title, &spray);
    if (spray) {
        setBrowseMode(SprayCanMode);
        return;
    }
    setFilterMode(mode);
    // Needed although setFilterMode switches the mode too: that method returns at once when the
    // filter is unchanged, and choosing the current filter would then not lead back from props or
    // spraying.
    setBrowseMode(StylesMode);
}

void StyleBrowser::show()
{
    if (_collectionView)
        _collectionView->show();
}

void StyleBrowser::hide()
{
    if (_collectionView)
        _collectionView->hide();
}

bool StyleBrowser::isGridShown() const
{
    // Asks whether the grid was hidden explicitly, so the answer does not depend on the window
    // being on screen.
    return _collectionView && !_collectionView->isHidden();
}

bool StyleBrowser::arePropsShown() const
{
    return _propsView && !_propsView->isHidden();
}

void StyleBrowser::returnFromSpraying()
{
    // If another mode has been chosen meanwhile, that choice stands.
    if (_browseMode == SprayCanMode)
        setBrowseMode(StylesMode);
}

void StyleBrowser::_showProps()
{
    if (!_propsView)
        return;
    _propsView->show();
    // The reload runs later, when the view may be gone, so the closure holds a guarded pointer to
    // the view and not the browser.
    QPointer<DWWorkingImageBrowserView> props = _propsView;
    MainThread::performAsync([props] {
        if (props)
            props->reloadData();
    });
}

void StyleBrowser::_hideProps()
{
    if (_propsView)
        _propsView->hide();
}

// ============================================================================================
// Props
// ============================================================================================

void StyleBrowser::_loadProps()
{
    _props.clear();
    const QString folder = propsFolderOverride();
    QStringList paths;
    if (folder.isEmpty()) {
        paths = Bundle::mainBundle().pathsForResourcesOfType(QString(), u"props"_s);
    } else {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            paths.append(dir.filePath(name));
    }
    // The index given to each item equals its position in _props, by which imageBrowserItemAtIndex
    // finds it.
    unsigned index = 0;
    for (const QString& path : paths)
        _props.push_back(std::make_shared<PropsChooserItem>(path, index++));
    QPointer<DWWorkingImageBrowserView> props = _propsView;
    MainThread::performAsync([props] {
        if (props)
            props->reloadData();
    });
}

int StyleBrowser::numberOfItemsInImageBrowser(DWWorkingImageBrowserView*)
{
    return int(_props.size());
}

std::shared_ptr<DWWorkingBrowserObject> StyleBrowser::imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index)
{
    if (index < 0 || index >= int(_props.size()))
        return nullptr;
    return _props[std::size_t(index)];
}

bool StyleBrowser::writeItems(DWSelectableCollectionView*, const QModelIndexList& indexes, QMimeData* data)
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        rows.append(index.row());
    // Reports success only when at least one file was written, so a drag without valid rows
    // carries nothing.
    return writePropsAtRows(rows, data) > 0;
}

int StyleBrowser::writePropsAtRows(const QList<int>& rows, QMimeData* data) const
{
    if (!data)
        return 0;
    QList<QUrl> urls;
    // Rows outside the list are skipped without failing the rest: with three props, rows 0 and 9
    // give one URL and the result 1.
    for (int row : rows)
        if (row >= 0 && row < int(_props.size()))
            urls.append(QUrl::fromLocalFile(_props[std::size_t(row)]->path()));
    data->setUrls(urls);
    return int(urls.size());
}

// ============================================================================================
// Extras
// ============================================================================================

void StyleBrowser::comicDidAddExtra(StyledObject*)
{
    // The argument is not needed: the whole list is rebuilt, and objects already known are reused.
    _createElementPrototypes();
    _updateDisplayedPrototypes();
}

void StyleBrowser::comicDidRemoveExtra(StyledObject*)
{
    // The removed object is recognised through the list of prepared extras and given back to the
    // document's comic, ready for an undo.
    _createElementPrototypes();
    _updateDisplayedPrototypes();
}

Qt::DropAction StyleBrowser::collectionViewValidateDrop(DWDroppableCollectionView*, QDropEvent* event,
                                                        Qt::DropAction proposed)
{
    // Ignoring the action is how the drop is refused while the drag hovers;
    // collectionViewAcceptDrop makes the same test again.
    return event && DWImage::canCreateFromPasteboardFilenames(event->mimeData()) ? proposed : Qt::IgnoreAction;
}

bool StyleBrowser::collectionViewAcceptDrop(DWDroppableCollectionView*, QDropEvent* event, Qt::DropAction)
{
    if (!event || !DWImage::canCreateFromPasteboardFilenames(event->mimeData()))
        return false;
    QStringList paths;
    // Just local files are taken, since addPictureFiles works with paths; other URLs are passed
    // over.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return addPictureFiles(paths);
}

bool StyleBrowser::addPictureFiles(const QStringList& paths)
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (!comic || !comic->stylesheet())
        return false;
    const StyleList* styles = comic->stylesheet()->stylesForType(ImageClass);
    // Null when the stylesheet has no style for images; the pictures are then made without one.
    const std::shared_ptr<StyleDef> style = styles && !styles->empty() ? styles->front() : nullptr;
    // A temporary sheet in the document's comic, there for the images to be constructed on; it is
    // cleaned once the loop is done.
    auto sheet = makeModelObject<Sheet>(Size(kPrototypeSheetSide, kPrototypeSheetSide), comic, nullptr);
    bool added = false;
    for (const QString& path : paths) {
        if (!DWImage::isImageFile(path))
            continue;
        const QString uuid = _document->addImageResource(QUrl::fromLocalFile(path));
        // The document did not take the file as a resource; the remaining files are still tried.
        if (uuid.isEmpty())
            continue;
        auto image = makeModelObject<Image>(uuid, Rect(ZeroPoint, StyledObject::preferedSizeForBrowser()), sheet.get(), style);
        // Detached before it becomes an extra, so that it does not keep pointing at the temporary
        // sheet cleaned below.
        image->setContext(nullptr);
        comic->addExtra(image);
        added = true;
    }
    sheet->clean();
    if (added) {
        if (UndoManager* undo = _document->undoManager())
            undo->setActionName(LocalizedString(u"StyleBrowserAddPictures"_s));
        // Objects already in the grid are reused, so this creates nothing twice if
        // comicDidAddExtra has rebuilt the list before.
        _createElementPrototypes();
        _updateDisplayedPrototypes();
    }
    return added;
}

// ============================================================================================
// Cards
// ============================================================================================

bool StyleBrowser::itemRenamesStyle(StyleBrowserItemView& item, const QString& name)
{
    const std::shared_ptr<StyledObject> object = item.object();
    const std::shared_ptr<StyleDef> style = object ? object->style() : nullptr;
    // The card of an image stands for a picture and not for its style, so it cannot rename one.
    if (!style || !_stylesheet || qobject_cast<Image*>(object.get()))
        return false;
    const QString type = object->className();
    const QString trimmed = name.trimmed();
    // Other code finds the built-in style by its name: it keeps it, and no style takes it.
    if (style->name() == StyleNameDefault || trimmed.isEmpty() || trimmed == StyleNameDefault)
        return false;
    // Names are unique within a type, because _prepareExtra and other lookups find a style by name
    // and type. The same name under another type is allowed.
    if (const std::shared_ptr<StyleDef> same = _stylesheet->styleWithName(trimmed, type); same && same != style)
        return false;
    const QString old = style->name();
    // Entering the current name, or that name with spaces around it, counts as success but leaves
    // no undo step.
    if (old == trimmed)
        return true;
    UndoManager* undo = _document ? _document->undoManager() : nullptr;
    // Held weakly by the undo steps, so that they do not keep a deleted style alive.
    std::weak_ptr<StyleDef> weak = style;
    style->setName(trimmed);
    if (undo) {
        // Undo and redo register each other.
        struct Renamer
        {
            static void registerInverse(UndoManager* undo, std::weak_ptr<StyleDef> weak, QString to, QString back)
            {
                // After renaming A to B the step registered here holds "to A, back to B". Undoing
                // it sets A and registers "to B, back to A", which the undo manager keeps as the
                // redo, and so on in turn.
                undo->registerUndo(weak.lock().get(), [undo, weak, to, back] {
                    // When the style is gone the step does nothing and registers no counterpart,
                    // which ends the chain.
                    const std::shared_ptr<StyleDef> renamed = weak.lock();
                    if (!renamed)
                        return;
                    renamed->setName(to);
                    registerInverse(undo, weak, back, to);
                });
            }
        };
        Renamer::registerInverse(undo, weak, old, trimmed);
        undo->setActionName(LocalizedString(u"StyleBrowserRenameStyle"_s));
    }
    return true;
}

void StyleBrowser::itemDeletesObject(StyleBrowserItemView&, const std::shared_ptr<StyledObject>& object)
{
    Comic* comic = _document ? _document->comic() : nullptr;
    if (!comic || !object)
        return;
    UndoManager* undo = _document->undoManager();
    // An image is an extra of the comic and is deleted by itself. For the other classes the card
    // stands for a style, and it is the style that is removed.
    if (qobject_cast<Image*>(object.get())) {
        comic->deleteExtra(object.get());
        if (undo)
            undo->setActionName(LocalizedString(u"StyleBrowserDeletePicture"_s));
        return;
    }
    // This shared pointer keeps the style alive while it is taken out of the stylesheet.
    const std::shared_ptr<StyleDef> style = object->style();
    // The built-in style stays, whatever asks: other code finds it by name.
    if (!style || style->name() == StyleNameDefault || !comic->stylesheet())
        return;
    // The card is not removed here: the browser observes the stylesheet's list of styles, and the
    // rebuild that follows a change retires the prototype and its card.
    comic->stylesheet()->removeStyle(style, object->className());
    if (undo)
        undo->setActionName(LocalizedString(u"StyleBrowserDeleteStyle"_s));
}
