/*
 * Builds and runs the style column of a document window: a header with three buttons above a tab
 * view whose pages stack one palette per style fragment. _setUp builds the views and then calls
 * selectionChanged, the path a later selection change or document revert also takes: restack the
 * last tab, refresh the buttons, fit the container's height. Palette buttons and header buttons
 * meet in _changeOverrides, which asks about hidden overrides and then edits objects and styles
 * inside one undo group; newStyle asks the same question. Without a container no views are built,
 * and the later steps skip them.
 */
#include "Palettes/StyleManager.h"

#include "Palettes/Binding.h"
#include "Palettes/DWFontPalette.h"
#include "Palettes/DWFontWell.h"
#include "Palettes/PaletteView.h"
#include "Palettes/SelectionSource.h"
#include "Palettes/StylePaletteController.h"
#include "Palettes/StylePaletteForms.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Kit/DWSeparatorView.h"
#include "Kit/DWTabView.h"
#include "Kit/DWTabViewItem.h"
#include "Model/Comic.h"
#include "Model/StyledObject.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/FontManager.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

const QString StyleFragmentNone = u"none"_s;

namespace {

// Height of the header, and so also the top edge of the tab view placed under it.
constexpr int kManagerViewHeight = 30;

// One opener for all columns, empty until setFontPaletteOpener fills it. An empty one tests false
// in showFontPalette, which then uses openFontPalette, so setting an empty function brings the
// default back.
StyleManager::FontPaletteOpener& fontPaletteOpener()
{
    static StyleManager::FontPaletteOpener opener;
    return opener;
}

// One undo step around the column's own edits, when there is an undo manager.
class UndoGroup
{
public:
    // Accepts a null manager and then does nothing. Otherwise the group stays open until the
    // object leaves scope, so an early return cannot leave begin and end unbalanced.
    explicit UndoGroup(UndoManager* undo) : _undo(undo)
    {
        if (_undo)
            _undo->beginUndoGrouping();
    }
    ~UndoGroup()
    {
        if (_undo)
            _undo->endUndoGrouping();
    }

private:
    UndoManager* _undo;
};

// Where the font palette's choices go: the document's font change, which converts every
// selected element's font; a column without a document converts its selected objects' fonts
// itself. Either is one undo step.
FontManager::ChangeFont changeFontTarget(StyleManager& column)
{
    if (ComicDocument* document = column.comicDoc()) {
        // The palette keeps this callback for later, when the document may be gone. The QPointer
        // then reads null and the choice is ignored.
        return [document = QPointer<ComicDocument>(document)] {
            if (!document)
                return;
            UndoGroup step(document->undoManager());
            document->changeFont();
        };
    }
    return [column = QPointer<StyleManager>(&column)] {
        if (!column)
            return;
        UndoGroup step(column->arrayController()->undoManager());
        const FontManager& fonts = FontManager::sharedFontManager();
        // Each object's own font is what gets converted, so a mixed selection is not reduced to a
        // single starting font. Objects whose value is not a QFont are left as they are.
        for (Object* object : column->selectedObjects()) {
            const QVariant value = object->valueForKey(StyleFontFont);
            if (value.metaType() == QMetaType::fromType<QFont>())
                object->setValueForKey(QVariant::fromValue(fonts.convertFont(value.value<QFont>())), StyleFontFont);
        }
    };
}

// The font palette beside the well, for the column's selection.
void openFontPalette(StyleManager& column, QWidget* fontWell, int tab)
{
    DWFontPalette& palette = DWFontPalette::sharedFontPaletteForFontWell(qobject_cast<DWFontWell*>(fontWell));
    // Set on each opening, because the palette is shared and may still hold the target of another
    // column.
    palette.setChangeFontTarget(changeFontTarget(column));
    // Fonts that differ, or none, open the palette with nothing selected.
    const BoundValue current = column.arrayController()->valueForKey(StyleFontFont);
    // Stays empty unless the value really is a QFont; value<QFont>() on another type could quietly
    // give a default font.
    std::optional<QFont> font;
    if (current.isValue() && current.value.metaType() == QMetaType::fromType<QFont>())
        font = current.value.value<QFont>();
    palette.showFontPaletteExpectingTab(tab, font);
}

}

// ============================================================================================
// The tabs
// ============================================================================================

const std::vector<StyleManager::TabGroup>& StyleManager::tabGroups()
{
    // The group with image and lettering must stay last and hold the same fragments as
    // _specificPaletteTypes, since _restackSpecificTab refills the last tab from that list. Each
    // name serves as the page's object name, the image name and the label key.
    static const std::vector<TabGroup> groups{
        {u"tab_fillstroke"_s, {StyleFragmentFill, StyleFragmentStroke, StyleFragmentShape}},
        {u"tab_fonttext"_s, {StyleFragmentFont, StyleFragmentText}},
        {u"tab_shadow3d"_s, {StyleFragmentShadow, StyleFragmentThreeD}},
        {u"tab_reflectioneffects"_s, {StyleFragmentReflection, StyleFragmentComposite}},
        {u"tab_elementtype"_s, {StyleFragmentImage, StyleFragmentLettering}},
    };
    return groups;
}

// Palette names, widths and clean() all walk this list, so a fragment with a tab but no entry here
// would never be widened or cleaned. It has thirteen types and the tabs hold eleven; none and
// balloon are the two without a palette.
const QStringList& StyleManager::orderedPaletteTypes()
{
    static const QStringList types{StyleFragmentNone,     StyleFragmentFill,      StyleFragmentStroke,
                                   StyleFragmentShadow,   StyleFragmentFont,      StyleFragmentText,
                                   StyleFragmentReflection, StyleFragmentComposite, StyleFragmentImage,
                                   StyleFragmentThreeD,   StyleFragmentShape,     StyleFragmentBalloon,
                                   StyleFragmentLettering};
    return types;
}

// _setUp reads this once the palettes are loaded. None and balloon have no palette, so
// paletteForFragment returns null for them and they are skipped.
const QStringList& StyleManager::fragmentsWithoutEnabledBox()
{
    static const QStringList fragments{StyleFragmentNone,    StyleFragmentFont,      StyleFragmentText,
                                       StyleFragmentShape,   StyleFragmentBalloon,   StyleFragmentLettering,
                                       StyleFragmentImage,   StyleFragmentComposite};
    return fragments;
}

// ============================================================================================
// Creation and teardown
// ============================================================================================

StyleManager::StyleManager(QWidget* containerView, ComicDocument* comicDoc, Stylesheet* stylesheet)
    : PaletteManager(containerView, comicDoc)
{
    _setUp(stylesheet);
    if (comicDoc) {
        // Reverting reads the comic again, with a stylesheet of its own.
        connect(comicDoc, &ComicDocument::documentReverted, this, [this] {
            // The column holds a plain pointer that it does not own, so it has to be pointed at
            // the comic's new stylesheet; otherwise newStyle would go on using the old one.
            if (ComicDocument* document = this->comicDoc(); document && document->comic())
                setStylesheet(document->comic()->stylesheet().get());
            selectionChanged();
        });
    }
}

// No ComicDocument is given here, so showFontPalette works out the class from the selection, and
// font choices are converted object by object.
StyleManager::StyleManager(QWidget* containerView, QItemSelectionModel* elementsController,
                           QItemSelectionModel* sheetsController, Stylesheet* stylesheet, UndoManager* undoManager)
    : PaletteManager(containerView, elementsController, sheetsController)
{
    arrayController()->setUndoManager(undoManager);
    _setUp(stylesheet);
}

StyleManager::~StyleManager()
{
    // Called here because a virtual call from the base destructor would no longer reach this
    // class's clean().
    clean();
}

void StyleManager::registerPane()
{
    ComicWindow::registerPaneFactory(WindowPane::StyleInspector,
                                     [](ComicWindow&, QWidget* host, ComicDocument* document) -> std::unique_ptr<WindowPaneController> {
                                         // A column needs a host, a document and a comic to take
                                         // the stylesheet from; if one is absent, no column is
                                         // made. The caller owns the returned column, while the
                                         // stylesheet is only lent to it.
                                         if (!host || !document || !document->comic())
                                             return nullptr;
                                         return std::make_unique<StyleManager>(host, document,
                                                                               document->comic()->stylesheet().get());
                                     });
}

void StyleManager::unregisterPane()
{
    ComicWindow::unregisterPaneFactory(WindowPane::StyleInspector);
}

// The order matters. The forms are registered before the palettes load, the tab view must exist or
// loadStylePalettes returns at once, the enabled boxes can be hidden only on loaded palettes, and
// selectionChanged comes last because it uses all of these.
void StyleManager::_setUp(Stylesheet* stylesheet)
{
    registerStylePaletteForms();
    _stylesheet = stylesheet;
    _buildManagerView();
    for (const QString& type : orderedPaletteTypes())
        _typesByPaletteName.insert(paletteNameOfType(type), {type});
    loadStylePalettes();
    for (const QString& type : fragmentsWithoutEnabledBox())
        if (StylePaletteController* palette = paletteForFragment(type))
            palette->removeEnabledCheckbox();
    // Overrides come and go with every edit; the column's own buttons follow them.
    arrayController()->retainKey(u"styleOverridden"_s);
    // Other keys are ignored, because the refresh may walk the whole selection.
    connect(arrayController(), &SelectionSource::keysChanged, this, [this](const QSet<QString>& keys) {
        if (keys.contains(u"styleOverridden"_s))
            _refreshSelectionHasOverrides();
    });
    if (_containerView)
        _containerView->installEventFilter(this);
    selectionChanged();
}

void StyleManager::_buildManagerView()
{
    if (!_containerView)
        return;
    const Bundle& bundle = Bundle::mainBundle();
    auto* header = new QWidget(_containerView);
    header->setObjectName(u"styleManagerView"_s);
    header->setGeometry(0, 0, _containerView->width(), kManagerViewHeight);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(4);
    // The key is both the lookup key of the button's text and its object name, so changing it
    // changes both.
    auto button = [&](const QString& key, const QString& tip) {
        auto* b = new QToolButton(header);
        b->setText(bundle.localizedStringForKey(key));
        b->setObjectName(key);
        b->setToolTip(bundle.localizedStringForKey(tip));
        layout->addWidget(b);
        return b;
    };
    _updateAllButton = button(u"UpdateAll"_s, u"UpdateAllToolTip"_s);
    _revertAllButton = button(u"RevertAll"_s, u"RevertAllToolTip"_s);
    layout->addStretch(1);
    _newStyleButton = button(u"NewStyle"_s, u"NewStyleToolTip"_s);
    // An empty fragment stands for all fragments in _changeOverrides, so these buttons and the
    // palettes' own buttons share one path.
    connect(_updateAllButton, &QAbstractButton::clicked, this, [this] { updateStyleForFragment(QString()); });
    connect(_revertAllButton, &QAbstractButton::clicked, this, [this] { revertStyleForFragment(QString()); });
    connect(_newStyleButton, &QAbstractButton::clicked, this, &StyleManager::newStyle);
    setManagerView(header);
    header->show();

    _tabView = new DWTabView(_containerView);
    _tabView->setObjectName(u"styleTabView"_s);
    _tabView->setGeometry(0, kManagerViewHeight, _containerView->width(), DWTabView::kLabelHeight);
    _tabView->show();
    // Pages differ in height, so switching tabs has to fit the container again.
    connect(_tabView, &DWTabView::currentChanged, this, [this] { _resizeContainerToFit(); });
}

void StyleManager::loadStylePalettes()
{
    // Needs the tab view, and builds only once: a second call finds _palettesByName filled and
    // returns.
    if (!_tabView || !_palettesByName.isEmpty())
        return;
    // The order here is the stacking order, top-down, on the last tab.
    if (_specificPaletteTypes.isEmpty())
        _specificPaletteTypes = {StyleFragmentImage, StyleFragmentLettering};
    for (const TabGroup& group : tabGroups()) {
        auto* page = new PaletteView;
        page->setObjectName(group.imageName);
        auto* item = new DWTabViewItem(page);
        item->setImage(applicationImageNamed(group.imageName));
        item->setLabel(LocalizedString(group.imageName));
        float y = 0;
        // Marks the top palette of the page, whose separator would have nothing above it to divide
        // off.
        bool first = true;
        for (const QString& fragment : group.fragments) {
            auto* palette = new StylePaletteController(paletteNameOfType(fragment), fragment, this);
            // The column becomes the QObject parent and so deletes the palette with itself at the
            // latest.
            palette->setParent(this);
            // Must come before separator() and view() are asked for, as both return null until the
            // palette has its views.
            palette->load();
            _palettesByName.insert(palette->name(), {palette});
            if (first)
                if (DWSeparatorView* separator = palette->separator())
                    separator->hide();
            first = false;
            if (QWidget* view = palette->view())
                view->setParent(nullptr);
            // The returned y is where the next palette starts, and after the last one it is the
            // page's height.
            y = addPalette(palette, y, page);
        }
        page->resize(_tabView->width(), int(y));
        _tabView->addTabViewItem(item);
    }
    // Names of the other types build nothing.
    for (const QString& type : orderedPaletteTypes())
        if (!_palettesByName.contains(paletteNameOfType(type)))
            _palettesByName.insert(paletteNameOfType(type), {});
    _tabView->selectTabViewItemAtIndex(0);
}

void StyleManager::clean()
{
    // Both an outside call and the destructor can get here; the flag makes the second call return
    // at once. It is set before the work starts, so a selection signal arriving during teardown is
    // ignored by selectionChanged.
    if (_styleCleaned)
        return;
    _styleCleaned = true;
    if (_containerView)
        _containerView->removeEventFilter(this);
    // paletteForFragment reads _palettesByName, so the palettes are cleaned before the base class
    // does its own cleaning.
    for (const QString& type : orderedPaletteTypes())
        if (StylePaletteController* palette = paletteForFragment(type))
            palette->clean();
    if (QWidget* header = managerView())
        Binding::unbindTree(header);
    PaletteManager::clean();
    // The column's views go with it; the container is the window's.
    delete _tabView.data();
    delete managerView();
}

// ============================================================================================
// Palettes and selection
// ============================================================================================

PaletteManager::PaletteFactory StyleManager::paletteControllerFactory() const
{
    return [](const QString& name, const QString& type, PaletteManager* manager) -> PaletteController* {
        return new StylePaletteController(name, type, manager);
    };
}

QString StyleManager::paletteNameOfType(const QString& type) const
{
    return StylePaletteController::paletteNameOfType(type);
}

// An unknown name and a type without a palette both give an empty list, so callers get null in
// either case and must check. Looking at the front entry is enough, as loadStylePalettes stores at
// most one palette per name.
StylePaletteController* StyleManager::paletteForFragment(const QString& fragment) const
{
    const std::vector<PaletteController*> palettes = _palettesByName.value(paletteNameOfType(fragment));
    return palettes.empty() ? nullptr : qobject_cast<StylePaletteController*>(palettes.front());
}

// Restacking comes before the resize, because the container's height is taken from what the
// selected page then holds.
void StyleManager::selectionChanged()
{
    if (_styleCleaned)
        return;
    PaletteManager::selectionChanged();
    _restackSpecificTab();
    _refreshSelectionHasOverrides();
    _resizeContainerToFit();
}

// Takes each specific palette off the last tab, then puts back, from the top, those whose fragment
// the selection shares. With only lettering shared, image stays off the page and lettering sits at
// y = 0 without a separator; with both shared, image is at 0 and lettering follows below it with
// its separator shown.
void StyleManager::_restackSpecificTab()
{
    if (!_tabView || _tabView->numberOfTabViewItems() == 0)
        return;
    QWidget* page = _tabView->tabViewItemAtIndex(_tabView->numberOfTabViewItems() - 1)->view();
    const std::vector<Object*> selected = selectedObjects();
    float y = 0;
    bool first = true;
    for (const QString& fragment : std::as_const(_specificPaletteTypes)) {
        StylePaletteController* palette = paletteForFragment(fragment);
        QWidget* view = palette ? palette->view() : nullptr;
        if (!view)
            continue;
        // Out of the page, so that the page's content is only what is shown.
        view->hide();
        view->setParent(nullptr);
        // A palette that does not fit stays hidden and without a parent until a later selection
        // brings it back.
        if (!palette->shouldShowPaletteForObjects(selected))
            continue;
        if (DWSeparatorView* separator = palette->separator())
            separator->setHidden(first);
        first = false;
        y = addPalette(palette, y, page);
    }
    if (page)
        page->resize(page->width(), int(y));
}

// Works from the inside out: palettes, then the tab view, then the container. Content at y = 5
// with height 200 gives a page height of 205 and a container height of 30 + kLabelHeight + 205; an
// empty page leaves just the header and the labels. A container 240 wide gets palettes 250 wide
// and keeps its own width.
void StyleManager::_resizeContainerToFit()
{
    if (!_tabView || !_containerView)
        return;
    const int width = _containerView->width();
    if (QWidget* header = managerView())
        header->resize(width, header->height());
    // Each palette hangs 10 points left of the column and reaches its right edge.
    for (const QString& type : orderedPaletteTypes())
        if (StylePaletteController* palette = paletteForFragment(type))
            palette->setWidth(width + 10);
    DWTabViewItem* item = _tabView->selectedTabViewItem();
    const QRect used = item ? item->usedFrame() : QRect();
    const int pageHeight = used.isEmpty() ? 0 : used.y() + used.height();
    _tabView->resize(width, DWTabView::kLabelHeight + pageHeight);
    // The bottom of the page's content, in the container.
    const int bottom = _tabView->y() + DWTabView::kLabelHeight + pageHeight;
    // The tab view already has this width, so the resize event caused here fails the width test in
    // eventFilter and does not start another round.
    _containerView->resize(width, bottom);
}

bool StyleManager::eventFilter(QObject* watched, QEvent* event)
{
    // Only a change of width calls for a new layout; the height is a result of it. The event still
    // goes on to the base class.
    if (watched == _containerView && event->type() == QEvent::Resize && _tabView
        && _tabView->width() != _containerView->width())
        _resizeContainerToFit();
    return PaletteManager::eventFilter(watched, event);
}

// Selected objects that are not StyledObject are left out, so this can be empty while
// selectedObjects() is not.
std::vector<StyledObject*> StyleManager::_selectedStyledObjects() const
{
    std::vector<StyledObject*> styled;
    for (Object* object : selectedObjects())
        if (auto* s = qobject_cast<StyledObject*>(object))
            styled.push_back(s);
    return styled;
}

// Which object changed does not matter: one may lose its last override while another still has
// some, so the whole selection is read again.
void StyleManager::objectChanged(Object*)
{
    _refreshSelectionHasOverrides();
}

void StyleManager::_refreshSelectionHasOverrides()
{
    bool overrides = false;
    for (StyledObject* object : _selectedStyledObjects())
        if (!object->styleOverrides().isEmpty()) {
            overrides = true;
            break;
        }
    setSelectionHasOverrides(overrides);
}

// The buttons are set before the test for an unchanged flag, because the new style button depends
// on the selection and not on the flag. Going from nothing selected to one object without
// overrides keeps the flag false, yet that button must become enabled. The signal is sent only
// when the flag changes.
void StyleManager::setSelectionHasOverrides(bool overrides)
{
    if (_updateAllButton)
        _updateAllButton->setEnabled(overrides);
    if (_revertAllButton)
        _revertAllButton->setEnabled(overrides);
    if (_newStyleButton)
        _newStyleButton->setEnabled(!selectedObjects().empty());
    if (_selectionHasOverrides == overrides)
        return;
    _selectionHasOverrides = overrides;
    emit selectionHasOverridesChanged(overrides);
}

// ============================================================================================
// Update, revert and new style
// ============================================================================================

bool StyleManager::_selectionHasHiddenOverridesForFragment(const QString& fragment) const
{
    const std::vector<StyledObject*> objects = _selectedStyledObjects();
    if (objects.empty())
        return false;
    // With a fragment given, only that one counts as visible: asked about fill, an object that
    // also overrides a stroke key gives true. With none given, the shared fragments count: if two
    // objects share just fill and one of them overrides a shadow key, the answer is true.
    QStringList visible;
    if (!fragment.isEmpty()) {
        visible = {fragment};
    } else {
        std::vector<StyleAccess*> access(objects.begin(), objects.end());
        visible = Stylesheet::commonFragmentsForObjects(access);
    }
    for (StyledObject* object : objects) {
        const QVariantMap overrides = object->styleOverrides();
        for (auto it = overrides.keyBegin(); it != overrides.keyEnd(); ++it)
            if (!visible.contains(Stylesheet::fragmentOfKey(*it)))
                return true;
    }
    return false;
}

bool StyleManager::_okToProceedForFragment(const QString& fragment) const
{
    if (!_selectionHasHiddenOverridesForFragment(fragment))
        return true;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The preference is true while the warning is wanted; when it is off, hidden overrides do not
    // stop the action.
    if (!defaults.boolForKey(HiddenOverrideWarningPreference))
        return true;
    AlertRequest request;
    request.identifier = u"HiddenOverrideWarningTitle"_s;
    request.messageText = LocalizedString(u"HiddenOverrideWarningTitle"_s);
    request.informativeText = LocalizedString(u"HiddenOverrideWarningText"_s);
    request.buttons = {LocalizedString(u"Cancel"_s), LocalizedString(u"OK"_s)};
    // Answers are indices into the buttons, 0 for Cancel and 1 for OK, and any result but 1 stops
    // the action.
    request.cancelButton = 0;
    bool suppress = false;
    request.suppressionButtonState = &suppress;
    request.window = _containerView ? _containerView->window() : nullptr;
    if (Alerts::run(request) != 1)
        return false;
    // Stored only after OK, so ticking the box and then cancelling keeps the warning.
    if (suppress)
        defaults.setBool(false, HiddenOverrideWarningPreference);
    return true;
}

void StyleManager::_changeOverrides(const QString& fragment,
                                    const std::function<void(StyledObject&, const QString&)>& action)
{
    // The question comes before the undo group opens, so cancelling changes nothing and leaves no
    // undo step.
    if (selectedObjects().empty() || !_okToProceedForFragment(fragment))
        return;
    UndoGroup group(arrayController()->undoManager());
    for (StyledObject* object : _selectedStyledObjects()) {
        // A copy: each write may drop the override it handles.
        const QStringList keys = object->styleOverrides().keys();
        for (const QString& key : keys)
            if (fragment.isEmpty() || Stylesheet::fragmentOfKey(key) == fragment)
                action(*object, key);
    }
    _refreshSelectionHasOverrides();
}

void StyleManager::updateStyleForFragment(const QString& fragment)
{
    // The value is read first, since it is the override about to be moved. When two selected
    // objects share a style and override the same key, both write to it in turn and the later
    // object's value is what the style keeps. An object without a style keeps its overrides.
    _changeOverrides(fragment, [](StyledObject& object, const QString& key) {
        const std::shared_ptr<StyleDef> style = object.style();
        if (!style)
            return;
        const QVariant value = object.valueForKey(key);
        object.setValueForKey(value, key);
        style->setValueForKey(value, key);
        // Now equal to the style's value: this drops the override.
        object.setValueForKey(value, key);
    });
}

void StyleManager::revertStyleForFragment(const QString& fragment)
{
    _changeOverrides(fragment, [](StyledObject& object, const QString& key) {
        const std::shared_ptr<StyleDef> style = object.style();
        const QVariant styleValue = style ? style->valueForKey(key) : QVariant();
        // Giving the object its style's own value drops the override, by the same rule that
        // updateStyleForFragment relies on.
        if (styleValue.isValid()) {
            object.setValueForKey(styleValue, key);
            return;
        }
        // A key the style lacks: only the override itself can go.
        QVariantMap overrides = object.styleOverrides();
        overrides.remove(key);
        // The map above is a copy, so the shortened one has to be written back.
        object.setStyleOverrides(overrides);
    });
}

// Copies every style key of each selected object, overridden or not, into one new style. Where
// objects have the same key, the last one's value stands: widths of 1 and then 3 leave 3 in the
// style.
void StyleManager::newStyle()
{
    const std::vector<StyledObject*> objects = _selectedStyledObjects();
    if (objects.empty() || !_stylesheet || !_okToProceedForFragment(QString()))
        return;
    const std::shared_ptr<StyleDef> style = _stylesheet->newUserDefinedStyle();
    // No object has been touched yet at this point, so a failure only has to be reported.
    if (!style) {
        Alerts::runWithKeys(u"NewStyleErrorTitle"_s, u"NewStyleErrorText"_s, {}, {u"OK"_s});
        return;
    }
    UndoGroup group(arrayController()->undoManager());
    for (StyledObject* object : objects) {
        // Values are read before setStyle, while they still reflect the old style and the
        // overrides. The overrides can be cleared afterwards because their values are now in the
        // new style.
        for (const QString& key : object->styleKeys())
            style->setValueForKey(object->valueForKey(key), key);
        object->setStyle(style);
        object->setStyleOverrides(QVariantMap());
    }
    // Styles are filed under class names. For two Balloon objects and a Caption, the style is
    // added once under each class: the second Balloon finds it by name and adds nothing.
    for (StyledObject* object : objects) {
        const QString type = QString::fromLatin1(object->metaObject()->className());
        if (!_stylesheet->styleWithName(style->name(), type))
            _stylesheet->addStyle(style, type);
    }
    _refreshSelectionHasOverrides();
}

// ============================================================================================
// Font chooser
// ============================================================================================

int StyleManager::fontPaletteTabForClass(const QString& className)
{
    if (className == u"Balloon"_s || className == u"Caption"_s)
        return 0;
    if (className == u"Lettering"_s)
        return 2;
    return 4;
}

void StyleManager::setFontPaletteOpener(FontPaletteOpener opener)
{
    fontPaletteOpener() = std::move(opener);
}

void StyleManager::showFontPalette(QWidget* fontWell)
{
    const QString className = comicDoc() ? comicDoc()->selectedElementClass() : [this] {
        // Without a document: the class every selected object shares.
        QString shared;
        // Two different classes end the search with an empty name, and an empty selection gives
        // one too; fontPaletteTabForClass turns that into tab 4.
        for (Object* object : selectedObjects()) {
            const QString name = QString::fromLatin1(object->metaObject()->className());
            if (!shared.isEmpty() && shared != name)
                return QString();
            shared = name;
        }
        return shared;
    }();
    const int tab = fontPaletteTabForClass(className);
    if (const FontPaletteOpener& opener = fontPaletteOpener())
        opener(*this, fontWell, tab);
    else
        openFontPalette(*this, fontWell, tab);
}
