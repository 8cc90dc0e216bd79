/*
 * Runs the spraying mode of a comic document: picking a can gets a canvas from the document, mouse
 * drags stamp the can's pictures on it, and stopping turns the sprayed area into an image on the
 * sheet. The document calls in through a link object and the view through a drag session; both
 * point to the controller weakly, so they may outlive it. Stamps are made in canvas coordinates,
 * but the area they cover is gathered in view coordinates, for redrawing and for the final cut.
 * Stopping adds the picture before it clears the canvas and the area, because the cut needs both.
 */
#include "Starters/SprayCanController.h"

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Foundation/DWSound.h"
#include "Kit/DWImageViews.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/ThrobbingButton.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/AttributedString.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Starters/DWCanvas.h"
#include "Starters/DWSprayCan.h"
#include "Starters/SprayCanBrowserItem.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const QString kSprayCansFolderName = u"spraycans"_s;
const QString kPlistName = u"SprayCan.plist"_s;
const QString kPreviewName = u"preview.png"_s;
const QString kCursorName = u"cursor.png"_s;
const QString kImagesFolderName = u"images"_s;
const QString kFlowRateKey = u"FlowRate"_s;
const QString kWobbleKey = u"Wobble"_s;
const QString kScaleKey = u"Scale"_s;
constexpr int kPreviewSide = 72;

// A static inside the function is made at first use, so it does not depend on the order in which
// files initialise their globals. Empty means no override.
QString& sprayCansFolderOverride()
{
    static QString folder;
    return folder;
}

std::shared_ptr<DWSound>& spraySoundOverride()
{
    static std::shared_ptr<DWSound> sound;
    return sound;
}

// A number of the can's defaults; a missing or unreadable one reads 0.
float defaultNumber(const QVariantMap& defaults, const QString& key)
{
    // QVariant also converts text, so "0.5" reads as 0.5. Infinity and NaN give 0 like a missing
    // value.
    bool ok = false;
    const double value = defaults.value(key).toDouble(&ok);
    return ok && std::isfinite(value) ? float(value) : 0.0f;
}

QImage readFirstImage(const QString& path)
{
    QImageReader reader(path);
    QImage picture = reader.read();
    if (picture.isNull())
        logFailure(u"unable to create image for %1"_s.arg(path));
    return picture;
}

// The style browser, as the spray can sees it.
class StyleBrowserAdapter : public SprayCanStyleBrowser
{
public:
    explicit StyleBrowserAdapter(StyleBrowser* browser) : _browser(browser) {}
    void show() override
    {
        if (_browser)
            _browser->show();
    }
    void hide() override
    {
        if (_browser)
            _browser->hide();
    }
    void returnFromSpraying() override
    {
        if (_browser)
            _browser->returnFromSpraying();
    }
    QWidget* browserParentView() override { return _browser ? _browser->sprayCanView() : nullptr; }

private:
    // Turns null when the browser is deleted; the calls above then do nothing and the parent view
    // is null.
    QPointer<StyleBrowser> _browser;
};

}  // namespace

// The drag of one stroke: the canvas hands it the moves and the end.
class SprayCanController::Stroke : public DragSession
{
public:
    explicit Stroke(SprayCanController* controller) : _controller(controller) {}
    void move(Point point, const CanvasEvent&) override
    {
        if (_controller)
            _controller->_strokeMoved(point);
    }
    // A release and a stroke broken off end alike: the sound stops, the stamps stay.
    void finish(Point, Qt::KeyboardModifiers, bool) override
    {
        // The pointer is cleared before _endStroke(), which then finds no session to cancel and
        // does the clearing itself. The comparison keeps an old session from ending a newer
        // stroke.
        if (_controller && _controller->_stroke == this) {
            _controller->_stroke = nullptr;
            _controller->_endStroke();
        }
    }

private:
    QPointer<SprayCanController> _controller;
};

// What the document calls while spraying; outlives neither side's use of it.
class SprayCanController::DocumentLink : public SprayCanLink
{
public:
    explicit DocumentLink(SprayCanController* controller) : _controller(controller) {}
    void stopSpraying() override
    {
        // The document as sender gets the picture added and the mode ended, but the done button
        // and the style browser are left as they are.
        if (_controller)
            _controller->stopSpraying(Sender::Document);
    }
    void startSpraying() override
    {
        if (_controller)
            _controller->startSpraying();
    }
    void processMouseDown(Point point, Sheet* sheet, ComicView* view, const CanvasEvent& event) override
    {
        if (_controller)
            _controller->processMouseDownAtPoint(point, sheet, view, event);
    }
    void drawCanvasInRect(QPainter& painter, const Rect& rect) override
    {
        if (_controller)
            _controller->drawCanvasInRect(painter, rect);
    }
    void addCursorRectsInView(ComicView* view) override
    {
        if (_controller)
            _controller->addCursorRectsInView(view);
    }

private:
    QPointer<SprayCanController> _controller;
};

// ============================================================================================
// Installation and shared pieces
// ============================================================================================

void SprayCanController::install()
{
    // Each call of the factory makes a new controller with its own adapter, so documents share no
    // spraying state; the sound is common to them.
    StyleBrowser::setSprayCanControllerFactory([](ComicDocument* document, StyleBrowser* browser) {
        return std::make_unique<SprayCanController>(document, std::make_shared<StyleBrowserAdapter>(browser));
    });
    ComicDocument::setSprayCanvasMaker(&DWCanvas::makeForSpraying);
}

void SprayCanController::uninstall()
{
    StyleBrowser::setSprayCanControllerFactory({});
    ComicDocument::setSprayCanvasMaker({});
}

QString SprayCanController::sprayCansFolder()
{
    if (!sprayCansFolderOverride().isEmpty())
        return sprayCansFolderOverride();
    return Bundle::mainBundle().resourcePath() + u'/' + kSprayCansFolderName;
}

void SprayCanController::setSprayCansFolderForTesting(const QString& folder)
{
    // The folder is read once, in the controller's constructor, so an override must be set before
    // the controller is made.
    sprayCansFolderOverride() = folder;
}

std::shared_ptr<DWSound> SprayCanController::spraySound()
{
    if (spraySoundOverride())
        return spraySoundOverride();
    // Looked up once, at the first call without an override, and then shared by the controllers.
    // It may be null, so callers test it.
    static const std::shared_ptr<DWSound> sound = DWSound::soundNamed(u"spray"_s);
    return sound;
}

void SprayCanController::setSpraySoundForTesting(std::shared_ptr<DWSound> sound)
{
    spraySoundOverride() = std::move(sound);
}

// An existing file is read as it is; otherwise the path is taken as a name without extension, and
// "can" is tried as "can.png", "can.jp2", "can.tiff", "can.jpg" and then with Qt's other formats.
// The first file found decides: if it cannot be decoded the result is null and no further
// extension is tried. The browser items call this on a worker thread, so it must not touch widgets
// or the controller's state.
QImage SprayCanController::readPictureAtPath(const QString& path)
{
    if (QFileInfo(path).isFile())
        return readFirstImage(path);
    QStringList extensions{u"png"_s, u"jp2"_s, u"tiff"_s, u"jpg"_s};
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        if (!extensions.contains(QString::fromLatin1(format)))
            extensions.append(QString::fromLatin1(format));
    for (const QString& extension : extensions) {
        const QString candidate = path + u'.' + extension;
        if (QFileInfo(candidate).isFile())
            return readFirstImage(candidate);
    }
    logFailure(u"unable to create image source for %1"_s.arg(path));
    return QImage();
}

// ============================================================================================
// Set-up and teardown
// ============================================================================================

SprayCanController::SprayCanController(ComicDocument* document, std::shared_ptr<SprayCanStyleBrowser> styleBrowser)
    : _document(document), _styleBrowser(std::move(styleBrowser))
{
    // Each move restarts the timer, so it fires only after a full interval without one.
    _restTimer.setSingleShot(true);
    _restTimer.setInterval(kRestIntervalMs);
    connect(&_restTimer, &QTimer::timeout, this, &SprayCanController::_restTimedOut);
    // The cans come before the panel, because the strip built there asks this object for its
    // items.
    _loadSprayCans();
    _buildPanel();
    if (_document) {
        _link = std::make_shared<DocumentLink>(this);
        _document->setSprayCanLink(_link);
        _watchCanvasView(_canvasView());
    }
}

SprayCanController::~SprayCanController()
{
    // The clean-up comes first because it still uses the views. Both widgets may have been given a
    // parent that deleted them already; the guarded pointers are then null and the deletes do
    // nothing.
    clean();
    delete _containerView.data();
    delete _doneButtonContainerView.data();
}

void SprayCanController::clean()
{
    // The destructor calls this as well, so a second call must do nothing.
    if (_cleaned)
        return;
    _cleaned = true;
    // The window is going: spraying ends without adding (a closing window added its picture
    // when it was asked to close).
    _endStroke();
    // The state is cleared before the document is told, so a stopSpraying() coming back from it
    // finds no canvas to add and does no second clean-up.
    if (_spraying) {
        _initialState();
        if (_document)
            _document->cleanupAfterSpraying();
    }
    // Another controller may have put its own link on the document since; that one stays.
    if (_document && _document->sprayCanLink() == _link.get())
        _document->setSprayCanLink(nullptr);
    _link.reset();
    if (_imageBrowser)
        _imageBrowser->setDelegate(nullptr);
    _watchCanvasView(nullptr);
    if (_watchedWindow)
        _watchedWindow->removeEventFilter(this);
    _watchedWindow = nullptr;
}

void SprayCanController::_loadSprayCans()
{
    _sprayCanBrowserItems.clear();
    const QDir folder(sprayCansFolder());
    if (!folder.exists()) {
        logFailure(u"spray can: no spray cans folder at %1"_s.arg(folder.path()));
        return;
    }
    // Each subfolder becomes a can, sorted by name. A can's position in the list is its row in the
    // strip, which itemWasClicked() relies on.
    for (const QFileInfo& can : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir canFolder(can.absoluteFilePath());
        QStringList images;
        const QDir imagesFolder(canFolder.filePath(kImagesFolderName));
        for (const QFileInfo& image : imagesFolder.entryInfoList(QDir::Files, QDir::Name))
            images.append(image.absoluteFilePath());
        // The paths are not checked here. A missing preview leaves the placeholder in the strip,
        // and a missing cursor file gives the cross-hair.
        const QVariantMap files{{SprayCanImagesKey, images},
                                {SprayCanPreviewImageKey, canFolder.filePath(kPreviewName)},
                                {SprayCanCursorImageKey, canFolder.filePath(kCursorName)}};
        QVariantMap defaults;
        const QString plist = canFolder.filePath(kPlistName);
        // A can without a readable plist is kept with empty defaults, so its flow rate, wobble and
        // scale read 0 when it is picked.
        if (const std::optional<QVariantMap> read = PropertyList::dictionaryWithContentsOfFile(plist))
            defaults = *read;
        else
            logFailure(u"spray can: unable to read %1"_s.arg(plist));
        _sprayCanBrowserItems.push_back(SprayCanBrowserItem::initWithImages(files, defaults));
    }
}

void SprayCanController::_buildPanel()
{
    auto* container = new QWidget;
    container->setObjectName(u"sprayCanPanel"_s);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    auto* box = new DWRoundedBox;
    box->setObjectName(u"sprayCanControlBox"_s);
    box->setBackgroundColor(vestrelGrey2());
    box->setBorderWidth(1);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    auto* preview = new DWCGImageView;
    preview->setObjectName(u"sprayCanPreview"_s);
    preview->setFixedSize(kPreviewSide, kPreviewSide);
    boxLayout->addWidget(preview);
    auto* hint = new QLabel(LocalizedString(u"SprayCanHint"_s));
    hint->setObjectName(u"sprayCanHint"_s);
    hint->setWordWrap(true);
    boxLayout->addWidget(hint, 1);
    layout->addWidget(box);

    auto* strip = new DWWorkingImageBrowserView;
    strip->setObjectName(u"sprayCanStrip"_s);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Base, vestrelGrey2().toQColor());
    strip->setPalette(palette);
    strip->setDragEnabled(false);
    strip->setDelegate(this);
    layout->addWidget(strip, 1);

    _containerView = container;
    _controlBox = box;
    _imageView = preview;
    _imageBrowser = strip;
    // Hidden explicitly before it gets a parent, since a layout would otherwise show a widget
    // added to a visible parent. Until show() it stays out of sight.
    container->hide();
    // With a parent the container belongs to it; without one it stays on its own until the
    // destructor deletes it.
    if (QWidget* parent = _styleBrowser ? _styleBrowser->browserParentView() : nullptr) {
        if (QLayout* parentLayout = parent->layout())
            parentLayout->addWidget(container);
        else
            container->setParent(parent);
    }

    auto* done = new ThrobbingContainerView;
    done->setObjectName(u"sprayCanDone"_s);
    done->hide();
    ThrobbingButton* button = done->button();
    button->setImage(applicationImageNamed(u"check"_s));
    QFont font = QApplication::font();
    font.setBold(true);
    // A font sized in pixels has a point size of -1, so 13 stands in and the title gets 17 points;
    // a font of 10 points gives 14.
    font.setPointSizeF((font.pointSizeF() > 0 ? font.pointSizeF() : 13.0) + 4);
    button->setTitle(AttributedString(LocalizedString(u"SprayCanDone"_s),
                                      {{FontAttributeName, QVariant::fromValue(font)},
                                       {ForegroundColorAttributeName, QVariant::fromValue(Color::whiteColor())}}));
    connect(button, &ThrobbingButton::clicked, this, [this] { stopSpraying(Sender::DoneButton); });
    _doneButtonContainerView = done;
    _doneButton = button;
}

// Drops the canvas and the sprayed area without adding them, so a caller that wants the picture
// must take it first. The selected can and a stroke under way are not touched.
void SprayCanController::_initialState()
{
    _spraying = false;
    _canvas.reset();
    _sprayedRect = ZeroRect;
}

ComicView* SprayCanController::_canvasView() const
{
    return _document ? _document->canvas() : nullptr;
}

// Moves the event filter from the old view's viewport to the new one's, so that resizes of a
// replaced view no longer arrive. Null just takes the filter off.
void SprayCanController::_watchCanvasView(ComicView* view)
{
    if (_watchedView == view)
        return;
    if (_watchedView)
        _watchedView->viewport()->removeEventFilter(this);
    _watchedView = view;
    if (view)
        view->viewport()->installEventFilter(this);
}

bool SprayCanController::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport is laid out inside the canvas widget once that has its new size.
    if (_watchedView && watched == _watchedView->viewport() && event->type() == QEvent::Resize)
        comicViewScrollViewFrameChanged();
    // A window closed while spraying keeps what was sprayed, before it asks about saving.
    if (watched == _watchedWindow && event->type() == QEvent::Close && _spraying)
        stopSpraying(Sender::DoneButton);
    // The base class returns false, so the resize or close event still reaches its widget after
    // the work above.
    return QObject::eventFilter(watched, event);
}

// ============================================================================================
// The mode
// ============================================================================================

void SprayCanController::show()
{
    _initialState();
    if (_styleBrowser)
        _styleBrowser->hide();
    if (_containerView)
        _containerView->show();
    // Opening the panel does not start spraying: with no can selected, the mode begins at the
    // first pick in the strip.
    _selectedSprayCan.reset();
    if (_imageView)
        _imageView->setImageRef(QImage());
    if (_imageBrowser) {
        _imageBrowser->reloadData();
        _imageBrowser->clearSelection();
    }
}

void SprayCanController::hide()
{
    // The controller as sender makes stopSpraying() leave the button and the style browser alone.
    // Both are dealt with below, also when no spraying was on, and so returnFromSpraying() is
    // called once.
    if (_spraying)
        stopSpraying(Sender::Controller);
    if (_containerView)
        _containerView->hide();
    if (_styleBrowser)
        _styleBrowser->show();
    if (_doneButtonContainerView)
        _doneButtonContainerView->detach();
    if (_styleBrowser)
        _styleBrowser->returnFromSpraying();
}

// ============================================================================================
// The strip
// ============================================================================================

int SprayCanController::numberOfItemsInImageBrowser(DWWorkingImageBrowserView*)
{
    return int(_sprayCanBrowserItems.size());
}

std::shared_ptr<DWWorkingBrowserObject> SprayCanController::imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index)
{
    if (index < 0 || size_t(index) >= _sprayCanBrowserItems.size())
        return nullptr;
    return _sprayCanBrowserItems[size_t(index)];
}

void SprayCanController::setSelectedSprayCan(const std::shared_ptr<SprayCanBrowserItem>& can)
{
    _selectedSprayCan = can;
    // Read from the file and not taken from the item, whose own preview may still be on its way
    // from the worker.
    if (_imageView)
        _imageView->setImageRef(can ? readPictureAtPath(can->previewImageURL()) : QImage());
}

void SprayCanController::itemWasClicked(const QModelIndex&, DWSelectableCollectionView* view)
{
    const QList<int> rows = view ? view->selectedRows() : QList<int>();
    // Without a valid row the can is dropped but the mode goes on: the canvas keeps its stamps,
    // and mouse presses do nothing until another can is picked.
    if (rows.isEmpty() || rows.front() < 0 || size_t(rows.front()) >= _sprayCanBrowserItems.size()) {
        setSelectedSprayCan(nullptr);
        return;
    }
    // Picking another can while spraying keeps the canvas, so one picture can mix several cans.
    if (!_spraying)
        startSpraying();
    const std::shared_ptr<SprayCanBrowserItem> can = _sprayCanBrowserItems[size_t(rows.front())];
    setSelectedSprayCan(can);
    if (ComicView* canvasView = _canvasView())
        canvasView->invalidateCursorRects();
    const QVariantMap& defaults = can->defaultProperties();
    // Kept here until the next mouse press hands them to a new can; a stroke under way goes on
    // with the values it began with.
    _flowRate = defaultNumber(defaults, kFlowRateKey);
    _wobble = defaultNumber(defaults, kWobbleKey);
    _scale = defaultNumber(defaults, kScaleKey);
}

// ============================================================================================
// Spraying
// ============================================================================================

QPoint SprayCanController::_originOfThrobbingButton() const
{
    ComicView* view = _canvasView();
    if (!view || !_doneButtonContainerView)
        return QPoint();
    // The viewport's bottom-right corner: left of the vertical scroll bar, above the other.
    const QRect area = view->viewport()->geometry();
    // QRect::right() is the last column inside, hence the added 1: a viewport 800 wide at x 0 has
    // right() 799, and a button 100 wide goes to 799 + 1 - 100 = 700. The viewport's geometry is
    // in the view's coordinates, which fits a button that is a child of the view.
    return QPoint(area.right() + 1 - _doneButtonContainerView->width(),
                  area.bottom() + 1 - _doneButtonContainerView->height());
}

void SprayCanController::comicViewScrollViewFrameChanged()
{
    ComicView* view = _canvasView();
    if (!view || !_doneButtonContainerView)
        return;
    // A button that is detached or on another view is left alone; startSpraying() places it when
    // it is next needed.
    if (_doneButtonContainerView->parentWidget() == view)
        _doneButtonContainerView->move(_originOfThrobbingButton());
    view->invalidateCursorRects();
}

void SprayCanController::startSpraying()
{
    // The strip and the document both call this. A second start while spraying would replace the
    // canvas and lose its stamps.
    if (_spraying || !_document)
        return;
    const std::shared_ptr<DWCanvas> canvas = _document->prepForSpraying();
    // Nothing has been changed up to here, so without a canvas the mode is simply not entered.
    if (!canvas)
        return;
    _canvas = canvas;
    _spraying = true;
    _sprayedRect = ZeroRect;
    ComicView* view = _canvasView();
    _watchCanvasView(view);
    // The window is looked up at each start, since the view may have been put into another one
    // after this object was made. Its close event must arrive here for the sprayed picture to be
    // kept.
    if (QWidget* window = view ? view->window() : nullptr; window != _watchedWindow) {
        if (_watchedWindow)
            _watchedWindow->removeEventFilter(this);
        _watchedWindow = window;
        if (window)
            window->installEventFilter(this);
    }
    if (view) {
        view->invalidateCursorRects();
        if (_doneButtonContainerView) {
            // Placed first: attaching to the view it is already on only fades it in.
            if (_doneButtonContainerView->parentWidget() != view)
                _doneButtonContainerView->attachAtPoint(_originOfThrobbingButton(), view);
            _doneButtonContainerView->move(_originOfThrobbingButton());
            _doneButtonContainerView->attachAtPoint(_originOfThrobbingButton(), view);
        }
    }
}

void SprayCanController::stopSpraying(Sender sender)
{
    // The stroke ends first, so that no further move can stamp on the canvas while it is cut and
    // dropped.
    _endStroke();
    ComicView* view = _canvasView();
    const std::shared_ptr<Sheet> sheet = _document ? _document->selectedSheet() : nullptr;
    // If one of these is missing no picture is added, but the mode still ends below.
    if (_spraying && _canvas && sheet && view) {
        const Rect sheetInView = view->convertRectFromSheet(sheet->frame(), sheet.get());
        // Stamps may hang over the sheet's edge; just the part on the sheet is kept. With nothing
        // left, no element is made.
        const Rect sprayed = IntersectionRect(_sprayedRect, sheetInView);
        if (!IsEmptyRect(sprayed)) {
            // The top-down pixels of the canvas under that area, whole and inside the canvas; the
            // element takes exactly their place, so that the picture is not scaled.
            const Rect onSheet = view->convertRectToSheet(sprayed, sheet.get());
            const Point sheetOrigin = sheet->frame().origin;
            // Taking off the sheet's origin makes the area relative to the canvas, whose corner is
            // the sheet's. The cut to the canvas's size comes after the rounding, which could
            // otherwise reach past the last row or column.
            const Rect pixels = IntersectionRect(
                IntegralRect(Rect(onSheet.origin.x - sheetOrigin.x, onSheet.origin.y - sheetOrigin.y, Width(onSheet),
                                  Height(onSheet))),
                Rect(0, 0, float(_canvas->width()), float(_canvas->height())));
            const QByteArray png = _canvas->pngImageDataForRect(pixels);
            if (!png.isEmpty()) {
                // The same pixels put back on the sheet: with its origin at (100, 50), pixels (20,
                // 20, 31, 21) give the frame (120, 70, 31, 21), one unit for each pixel.
                const Rect frame(pixels.origin.x + sheetOrigin.x, pixels.origin.y + sheetOrigin.y, Width(pixels),
                                 Height(pixels));
                _document->addImageWithData(png, frame, sheet.get(), u"png"_s, false, false);
            }
        }
        // The whole sheet is redrawn even when nothing was added, because the canvas shown over it
        // goes away.
        view->setNeedsDisplayInRect(sheetInView);
    }
    // Remembered before the state is cleared, so the document cleans up only after a mode that was
    // really on.
    const bool wasSpraying = _spraying;
    _initialState();
    if (_document && wasSpraying)
        _document->cleanupAfterSpraying();
    if (view)
        view->invalidateCursorRects();
    // Closing the window while spraying also comes with this sender. For the controller as sender,
    // hide() does these two steps itself.
    if (sender == Sender::DoneButton) {
        if (_doneButtonContainerView)
            _doneButtonContainerView->detach();
        if (_styleBrowser)
            _styleBrowser->returnFromSpraying();
    }
}

Point SprayCanController::_convertPointFromSheetToCanvas(Point point, Sheet* sheet) const
{
    const Point origin = sheet ? sheet->frame().origin : ZeroPoint;
    // The canvas's top row is the sheet's top edge (its height is the sheet's in whole pixels).
    const float height = _canvas ? float(_canvas->height()) : (sheet ? sheet->size().height : 0.0f);
    // Canvas points count y from the bottom and the sheet from the top, so y is turned over. With
    // a canvas 400 high and the sheet at (100, 50), the point (130, 80) becomes (30, 400 - 30) =
    // (30, 370).
    return Point(point.x - origin.x, height - (point.y - origin.y));
}

Rect SprayCanController::_convertRectFromCanvas(const Rect& rect, Sheet* sheet, ComicView* view) const
{
    const Point origin = sheet ? sheet->frame().origin : ZeroPoint;
    const float height = _canvas ? float(_canvas->height()) : (sheet ? sheet->size().height : 0.0f);
    // The way back for a rectangle: its height is taken off too, because its far edge in the
    // canvas is its top edge on the sheet. With the same canvas and sheet, (20, 350, 20, 20) gives
    // y = 400 - 350 - 20 + 50 = 80, so (120, 80, 20, 20).
    const Rect onSheet(rect.origin.x + origin.x, height - rect.origin.y - rect.size.height + origin.y, rect.size.width,
                       rect.size.height);
    return view ? view->convertRectFromSheet(onSheet, sheet) : onSheet;
}

void SprayCanController::processMouseDownAtPoint(Point point, Sheet* sheet, ComicView* view, const CanvasEvent&)
{
    if (!_spraying || !_canvas || !_selectedSprayCan || !sheet || !view || !_document)
        return;
    // A stroke still open is ended before a new one replaces its can, sheet and view.
    _endStroke();
    const Point onSheet = view->convertPointToSheet(point, sheet);
    if (!PointInRect(onSheet, sheet->frame()))
        return;
    // Each stroke gets its own can, so a new pick in the strip changes the next stroke and not
    // this one.
    auto can = std::make_unique<DWSprayCan>(_selectedSprayCan->allImageURLs());
    if (can->layers().empty())
        logFailure(u"spray can: none of the pictures of %1 can be read: %2"_s.arg(
            _selectedSprayCan->previewImageURL(), _selectedSprayCan->allImageURLs().join(u", "_s)));
    can->setRandomGenerator(_generator);
    can->setFlowRate(_flowRate);
    // The can works with half the plist's number: a "Scale" of 1 arrives as 0.5.
    can->setScale(_scale * 0.5f);
    can->setWobble(_wobble);
    can->prepareToSpray();

    // The canvas is the selected sheet's.
    const std::shared_ptr<Sheet> held = _document->selectedSheet();
    // Another sheet is refused, since positions would be worked out from the wrong origin. The
    // shared pointer also keeps the sheet alive for the length of the stroke.
    if (held.get() != sheet)
        return;
    _strokeCan = std::move(can);
    _strokeSheet = held;
    _strokeView = view;
    // The press itself leaves a stamp, so a click without a drag sprays too. The point is kept as
    // the start of the first move's line.
    _previousCanvasPoint = _convertPointFromSheetToCanvas(onSheet, sheet);
    _addStamp(_strokeCan->sprayAtPoint(_previousCanvasPoint, *_canvas));

    if (const std::shared_ptr<DWSound> sound = spraySound())
        sound->loop();
    _restTimer.start();
    auto stroke = std::make_unique<Stroke>(this);
    _stroke = stroke.get();
    // The view takes over the session; the plain pointer serves to recognise it later. If the view
    // refuses, that pointer is cleared first, so that _endStroke() looks for no session and clears
    // the stroke at once.
    if (!view->beginDragSession(std::move(stroke))) {
        _stroke = nullptr;
        _endStroke();
    }
}

void SprayCanController::_strokeMoved(Point point)
{
    if (!_strokeCan || !_strokeView || !_strokeSheet || !_canvas)
        return;
    // Any move starts the sound again, and its rest is counted from here.
    if (const std::shared_ptr<DWSound> sound = spraySound(); sound && !sound->looping())
        sound->loop();
    _restTimer.start();
    const Point onSheet = _strokeView->convertPointToSheet(point, _strokeSheet.get());
    // Off the sheet nothing is sprayed and the previous point stays, so coming back sprays a line
    // from the last point on the sheet to the new one. The sound goes on meanwhile.
    if (!PointInRect(onSheet, _strokeSheet->frame()))
        return;
    const Point canvasPoint = _convertPointFromSheetToCanvas(onSheet, _strokeSheet.get());
    for (const Rect& stamp : _strokeCan->sprayFromPoint(_previousCanvasPoint, canvasPoint, *_canvas))
        _addStamp(stamp);
    _previousCanvasPoint = canvasPoint;
}

void SprayCanController::_restTimedOut()
{
    // A rest silences the sound but does not end the stroke: the next move starts the loop again.
    if (!_strokeCan)
        return;
    if (const std::shared_ptr<DWSound> sound = spraySound())
        sound->stop();
}

void SprayCanController::_endStroke()
{
    _restTimer.stop();
    // Callers need not know whether a stroke is open; without one, just the timer is stopped.
    if (!_strokeCan)
        return;
    // Ended from here (spraying stops mid-stroke): the canvas's drag ends too, and comes back
    // through the session's finish.
    if (_strokeView && _stroke && _strokeView->dragSession() == _stroke) {
        // The session's finish sets _stroke to null and calls this method again, and that inner
        // call does the clearing below. Going on here would do it a second time.
        _strokeView->cancelDragSession();
        return;
    }
    _stroke = nullptr;
    _strokeCan.reset();
    _strokeSheet.reset();
    _strokeView = nullptr;
    if (const std::shared_ptr<DWSound> sound = spraySound())
        sound->stop();
}

void SprayCanController::_addStamp(const Rect& canvasRect)
{
    if (IsEmptyRect(canvasRect) || !_strokeView)
        return;
    const Rect inView = _convertRectFromCanvas(canvasRect, _strokeSheet.get(), _strokeView);
    _strokeView->setNeedsDisplayInRect(inView);
    // The area is one box around the stamps so far, gaps included: (10, 10, 20, 20) and (100, 40,
    // 20, 20) give (10, 10, 110, 50). stopSpraying() cuts its picture from this box, so a stamp
    // left out here could be missing from it.
    _sprayedRect = UnionRect(_sprayedRect, inView);
}

void SprayCanController::addCursorRectsInView(ComicView* view)
{
    if (!_spraying || !_selectedSprayCan || !view)
        return;
    // Covers just the part now visible, so the cursor rectangles must be invalidated when the view
    // is resized or the can changes.
    view->addCursorRect(view->documentVisibleRect(), _selectedSprayCan->cursor());
}

void SprayCanController::drawCanvasInRect(QPainter& painter, const Rect& rect)
{
    if (!_canvas)
        return;
    painter.save();
    // Only the rectangle's origin counts; the canvas is drawn from there at its own size. The save
    // and restore around it keep the shift from the caller's later drawing.
    painter.translate(rect.origin.x, rect.origin.y);
    _canvas->drawInContext(painter);
    painter.restore();
}
