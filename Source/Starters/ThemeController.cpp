/*
 * Offers a theme's sheets and the panel layouts found on disk as two strips of pictures, one shown
 * at a time. The constructor wraps the theme's sheets, builds the views and extends the window's
 * new-page button; the layouts are read when their tab is first chosen. This one object feeds both
 * strips and tells them apart by the browser pointer it is handed. Menu entries and the button end
 * in _insertSheet, while drags go through writeItems to the pasteboard. clean() takes the views
 * down once; after it, choosing a tab or filling the Insert Pages menu does nothing.
 */
#include "Starters/ThemeController.h"

#include "Canvas/ComicPasteboard.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Kit/DWMenuButton.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/KitStyle.h"
#include "Model/Comic.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/SimpleComic.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString ThemeController::kInsertPagesAction = u"insertPages:"_s;

namespace {

const QString kStringsTable = u"SidePanels"_s;

QString text(const QString& key)
{
    return LocalizedStringFromTable(key, kStringsTable);
}

// Returned by reference so that setter and getter share one path for the whole process. While it
// is empty, the bundle's folder counts.
QString& layoutsFolderOverride()
{
    static QString path;
    return path;
}

// The grids are strips along the bottom bar: portrait sheets side by side.
constexpr QSize kSheetIconSize(64, 80);

// Left-to-right flow without wrapping keeps a single row, which is why the vertical scroll bar is
// off for good. The browser has no parent yet; the layout the caller adds it to takes it over.
DWWorkingImageBrowserView* makeBrowser(const QString& name)
{
    auto* browser = new DWWorkingImageBrowserView;
    browser->setObjectName(name);
    browser->setIconSize(kSheetIconSize);
    browser->setFlow(QListView::LeftToRight);
    browser->setWrapping(false);
    browser->setSelectionMode(QAbstractItemView::ExtendedSelection);
    browser->setDragEnabled(true);
    browser->setDragDropMode(QAbstractItemView::DragOnly);
    browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return browser;
}

// Menus listing sheets show each one's picture at 64 × 64, in the application's own look.
class SheetMenuStyle : public QProxyStyle
{
public:
    // A proxy style takes ownership of its base style, so handing it the application's own would
    // let a dying menu destroy that one. A fresh KitStyle, or a fresh style of the same name, is
    // made instead.
    SheetMenuStyle()
        : QProxyStyle(dynamic_cast<KitStyle*>(QApplication::style()) ? new KitStyle
                                                                      : QStyleFactory::create(QApplication::style()->name()))
    {
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_SmallIconSize)
            return SheetChooserItem::kMenuImageSide;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

void useSheetMenuStyle(QMenu* menu)
{
    // Makes repeated calls on one menu harmless: a menu that already has the style keeps it, and
    // styles are not stacked.
    if (dynamic_cast<SheetMenuStyle*>(menu->style()))
        return;
    auto* style = new SheetMenuStyle;
    // setStyle takes no ownership, so the style is made a child of the menu and goes with it.
    style->setParent(menu);
    menu->setStyle(style);
    menu->setToolTipsVisible(true);
}

// Turns a selection, which comes in any order and may name a row more than once, into rows in
// strip order: 4, 1, 4 gives 1, 4. Dragged sheets thus keep the order they are shown in.
QList<int> sortedRows(const QModelIndexList& indexes)
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

}

// The order of the calls matters: the items must exist before the strip is loaded and before the
// button's menu is filled, and _initTabs needs the views and the delegate set in _buildViews.
// Without a given window the document's is used; with neither, the menu steps do nothing.
ThemeController::ThemeController(QWidget* view, ComicDocument* document, ComicWindow* window)
    : _document(document), _window(window ? window : document ? document->window() : nullptr)
{
    if (document && document->comic())
        _theme = document->comic()->theme();
    _loadThemeSheets();
    _buildViews(view);
    _initTabs();
    _loadNewPageMenuButton();
    // The Page menu's row opens its submenu from the start, empty until the window is main.
    insertPagesMenu();
}

// An owner may have called clean() already; the second call returns at once.
ThemeController::~ThemeController()
{
    clean();
}

void ThemeController::registerPane()
{
    ComicWindow::registerPaneFactory(
        WindowPane::TemplateBrowser,
        [](ComicWindow& window, QWidget* host, ComicDocument* document) -> std::unique_ptr<WindowPaneController> {
            if (!host)
                return nullptr;
            return std::make_unique<ThemeController>(host, document, &window);
        });
    // The menu rows are the windows' for the rest of the process: added once.
    static bool rowAdded = false;
    // unregisterPane removes the factory but leaves the row, so registering again must not add a
    // second one.
    if (!rowAdded) {
        rowAdded = true;
        // The row is a submenu; choosing it does nothing of its own.
        ComicWindow::addMenuRow({u"Page"_s, u"Insert Pages"_s, {}, kInsertPagesAction}, [](ComicWindow&) {});
    }
}

void ThemeController::unregisterPane()
{
    ComicWindow::unregisterPaneFactory(WindowPane::TemplateBrowser);
}

// Takes effect only for controllers that have not yet read their layouts, since each reads the
// folder once. An empty path brings the bundle's folder back.
void ThemeController::setLayoutsFolder(const QString& path)
{
    layoutsFolderOverride() = path;
}

QString ThemeController::layoutsFolder()
{
    if (!layoutsFolderOverride().isEmpty())
        return layoutsFolderOverride();
    return Bundle::mainBundle().resourcePath() + u"/Layouts"_s;
}

// ---- Building ----

void ThemeController::_loadThemeSheets()
{
    _themeSheets.clear();
    if (!_theme)
        return;
    const std::vector<std::shared_ptr<Sheet>> sheets = _theme->sheets();
    // Each item carries its position in the theme, which later numbers its tool tip and is what a
    // drag of theme sheets writes.
    for (size_t i = 0; i < sheets.size(); ++i)
        _themeSheets.push_back(SheetChooserItem::initWithSheet(sheets[i], unsigned(i)));
}

// All views end up below the container, so deleting that one widget in clean() removes the whole
// pane. Without a host view the container has no parent and clean() alone frees it.
void ThemeController::_buildViews(QWidget* view)
{
    auto* container = new QWidget;
    container->setObjectName(u"themeBrowserContainerView"_s);
    _themeBrowserContainerView = container;
    auto* row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    auto* controls = new QVBoxLayout;
    controls->setContentsMargins(0, 0, 0, 0);
    _segmentedControl = new DWSegmentedControl;
    _segmentedControl->setObjectName(u"themeSegmentedControl"_s);
    _segmentedControl->setSegmentCount(2);
    _segmentedControl->setLabel(0, text(u"TemplateSheets"_s));
    _segmentedControl->setLabel(1, text(u"PageLayouts"_s));
    _segmentedControl->setSelectedSegment(0);
    QObject::connect(_segmentedControl, &DWSegmentedControl::activated, this, [this](int segment) { chooseBrowser(segment); });
    controls->addWidget(_segmentedControl);
    controls->addStretch(1);
    row->addLayout(controls);

    _tabContainerView = new QWidget;
    _tabContainerView->setObjectName(u"tabContainerView"_s);
    auto* tabLayout = new QVBoxLayout(_tabContainerView);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(_tabContainerView, 1);

    _themeContainerView = new QWidget;
    _themeContainerView->setObjectName(u"themeContainerView"_s);
    (new QVBoxLayout(_themeContainerView))->setContentsMargins(0, 0, 0, 0);
    _themeSheetsBrowser = makeBrowser(u"themeSheetsBrowser"_s);
    _themeContainerView->layout()->addWidget(_themeSheetsBrowser);

    // The layouts tab: the collections pop-up beside its grid, shown only with it.
    _layoutsContainerView = new QWidget;
    _layoutsContainerView->setObjectName(u"layoutsContainerView"_s);
    auto* layoutsRow = new QHBoxLayout(_layoutsContainerView);
    layoutsRow->setContentsMargins(0, 0, 0, 0);
    layoutsRow->setSpacing(4);
    _layoutsMenu = new QComboBox;
    _layoutsMenu->setObjectName(u"layoutsMenu"_s);
    _layoutsMenu->setEnabled(false);
    _layoutsMenu->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes only from the user's choice, not from setCurrentIndex, so
    // chooseLayoutCollection can move the pop-up without being called again from here.
    QObject::connect(_layoutsMenu, &QComboBox::activated, this, [this](int index) {
        chooseLayoutCollection(_layoutsMenu->itemText(index));
    });
    layoutsRow->addWidget(_layoutsMenu, 0, Qt::AlignTop);
    _layoutsBrowser = makeBrowser(u"layoutsBrowser"_s);
    layoutsRow->addWidget(_layoutsBrowser, 1);
    // Not shown until its tab is chosen; owned by the panel meanwhile.
    _layoutsContainerView->setParent(container);
    _layoutsContainerView->hide();

    for (DWWorkingImageBrowserView* browser : {_themeSheetsBrowser, _layoutsBrowser}) {
        QPalette palette = browser->palette();
        palette.setColor(QPalette::Base, vestrelGrey1().toQColor());
        palette.setColor(QPalette::Window, vestrelGrey1().toQColor());
        browser->setPalette(palette);
        browser->setDelegate(this);
    }

    if (view) {
        if (view->layout())
            view->layout()->addWidget(container);
        else
            container->setParent(view);
        // Leaves 4 pixels free at the right: a view 300 wide gives 296, and one 2 wide gives 0
        // instead of -2. If the view has a layout, that layout sets the size anew when it runs.
        container->setGeometry(0, 0, std::max(0, view->width() - 4), view->height());
    }
}

void ThemeController::_initTabs()
{
    _tabContainerView->layout()->addWidget(_themeContainerView);
    _themeContainerView->show();
    _themeSheetsBrowser->reloadData();
}

// The action belongs to the menu, the connection to this controller, so a click after the
// controller is gone reaches nothing. Only a weak pointer is captured: an entry doesn't keep its
// sheet alive.
QAction* ThemeController::_sheetMenuItem(QMenu* menu, const std::shared_ptr<SheetChooserItem>& item, const QImage& picture)
{
    // The entry shows only the picture; its tool tip names the page.
    auto* action = new QAction(text(u"Page"_s), menu);
    // Indexes start at 0 and page numbers at 1, so the item with index 0 is named as page 1.
    action->setToolTip(text(u"PageNumber"_s).arg(item->index() + 1));
    action->setIcon(QIcon(QPixmap::fromImage(SheetChooserItem::menuImage(picture))));
    action->setText(QString());
    const std::weak_ptr<Sheet> sheet = item->sheet();
    QObject::connect(action, &QAction::triggered, this, [this, sheet] { _insertSheet(sheet); });
    menu->addAction(action);
    return action;
}

// Without template sheets the button is left alone and keeps its plain click. Otherwise the
// entries go after whatever its menu already holds, and only the window's connections to the click
// are cut; those of other receivers stay.
void ThemeController::_loadNewPageMenuButton()
{
    auto* button = qobject_cast<DWMenuButton*>(_window ? _window->newPageMenuButton() : nullptr);
    if (!button || _themeSheets.empty())
        return;
    QMenu* menu = button->menu();
    if (!menu) {
        menu = new QMenu(button);
        button->setMenu(menu);
    }
    useSheetMenuStyle(menu);
    menu->addSeparator();
    for (const std::shared_ptr<SheetChooserItem>& item : _themeSheets) {
        QAction* action = _sheetMenuItem(menu, item, item->thumbnail());
        action->setObjectName(u"newPageThemeSheet"_s);
        item->setMenuItem(action);
        _newPageMenuItems.append(action);
    }
    // A plain click inserts the template's first sheet instead of a blank page.
    QObject::disconnect(button, &QAbstractButton::clicked, _window, nullptr);
    button->setRepresentedObject(QVariant::fromValue(0));
    const std::weak_ptr<Sheet> first = _themeSheets.front()->sheet();
    QObject::connect(button, &QAbstractButton::clicked, this, [this, first] { _insertSheet(first); });
}

// The lock holds the sheet for the length of the call. If the sheet or the document is gone,
// nothing is inserted.
void ThemeController::_insertSheet(const std::weak_ptr<Sheet>& sheet)
{
    if (const std::shared_ptr<Sheet> templateSheet = sheet.lock(); templateSheet && _document)
        _document->insertThemeSheet(templateSheet.get());
}

// The actions belong to the button's menu and may be deleted with it, so the dead ones are passed
// over.
QList<QAction*> ThemeController::newPageMenuItems() const
{
    QList<QAction*> items;
    for (const QPointer<QAction>& item : _newPageMenuItems)
        if (item)
            items.append(item);
    return items;
}

// ---- The Insert Pages menu ----

QMenu* ThemeController::insertPagesMenu() const
{
    if (_insertPagesMenu)
        return _insertPagesMenu;
    QAction* row = _window ? _window->actionFor(kInsertPagesAction) : nullptr;
    if (!row)
        return nullptr;
    // A menu already on the row is taken over, so another controller of the same window fills the
    // same one. A new menu is the window's child because the action doesn't own it, and it
    // therefore outlives this controller.
    if (!row->menu()) {
        auto* menu = new QMenu(_window);
        menu->setObjectName(u"insertPagesMenu"_s);
        useSheetMenuStyle(menu);
        row->setMenu(menu);
    }
    const_cast<ThemeController*>(this)->_insertPagesMenu = row->menu();
    return _insertPagesMenu;
}

void ThemeController::uninstallInsertPagesMenu()
{
    QMenu* menu = insertPagesMenu();
    if (!menu)
        return;
    // The list is a copy, so removing entries doesn't disturb the walk. Each action is also
    // deleted: taken out of the menu only, it would live on as the menu's child.
    const QList<QAction*> actions = menu->actions();
    for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
        menu->removeAction(*it);
        delete *it;
    }
}

void ThemeController::installInsertPagesMenu()
{
    // Emptying first means a second call refills the menu rather than doubling its entries. After
    // clean() the menu stays empty.
    uninstallInsertPagesMenu();
    QMenu* menu = insertPagesMenu();
    if (!menu || _cleaned)
        return;
    for (const std::shared_ptr<SheetChooserItem>& item : _themeSheets) {
        const std::shared_ptr<Sheet> sheet = item->sheet();
        if (!sheet)
            continue;
        _sheetMenuItem(menu, item, sheet->realThumbnail());
    }
}

// ---- Tabs and layouts ----

void ThemeController::chooseBrowser(int segment)
{
    // Every segment but 0 counts as the layouts tab.
    const int chosen = segment == 0 ? 0 : 1;
    // Brings the control into line when the call comes from code rather than from a click on it.
    if (_segmentedControl && _segmentedControl->selectedSegment() != chosen)
        _segmentedControl->setSelectedSegment(chosen);
    if (chosen == _shownBrowser || _cleaned)
        return;
    if (chosen == 1 && !_layoutsLoaded)
        _loadPanelLayouts();
    QWidget* leaving = chosen == 0 ? _layoutsContainerView : _themeContainerView;
    QWidget* coming = chosen == 0 ? _themeContainerView : _layoutsContainerView;
    // removeWidget neither hides nor deletes: the leaving view stays a child of the tab container,
    // and without hide() it would remain visible beside the other.
    _tabContainerView->layout()->removeWidget(leaving);
    leaving->hide();
    _tabContainerView->layout()->addWidget(coming);
    coming->show();
    // Must come after the loading above, which fills the pop-up; with no collections it stays
    // disabled.
    _layoutsMenu->setEnabled(_layoutsMenu->count() > 0);
    _shownBrowser = chosen;
}

// Sorted without regard to case, so "basic" stands between "Action" and "Classic" instead of after
// all capitalised names.
QStringList ThemeController::layoutCollections() const
{
    QStringList names;
    for (const auto& [name, items] : _layouts)
        names.append(name);
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return names;
}

// An unknown name gives an empty list.
std::vector<std::shared_ptr<SheetChooserItem>> ThemeController::itemsOfCollection(const QString& name) const
{
    const auto found = _layouts.find(name);
    return found != _layouts.end() ? found->second : std::vector<std::shared_ptr<SheetChooserItem>>();
}

void ThemeController::_loadPanelLayouts()
{
    // Set even if the folder turns out empty or absent, so a later change of tab doesn't read it
    // again.
    _layoutsLoaded = true;
    ++_layoutsLoadCount;
    const QDir folder(layoutsFolder());
    for (const QFileInfo& entry : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const std::shared_ptr<Comic> comic = _createComicFromLayoutsInFolder(entry.absoluteFilePath());
        std::vector<std::shared_ptr<SheetChooserItem>> items;
        if (comic) {
            // The sheets are made with a bare pointer to their comic; holding the comic here keeps
            // that pointer valid.
            _layoutComics.push_back(comic);
            const std::vector<std::shared_ptr<Sheet>> sheets = comic->sheets();
            for (size_t i = 0; i < sheets.size(); ++i)
                items.push_back(SheetChooserItem::initWithSheet(sheets[i], unsigned(i)));
        }
        // A folder with no usable file still becomes a collection, with an empty strip.
        _layouts[entry.fileName()] = std::move(items);
    }
    // Sent when the collections are complete but before the pop-up lists them, so a receiver
    // should ask layoutCollections() and not the pop-up.
    emit layoutCollectionsChanged();
    _layoutsMenu->clear();
    _layoutsMenu->addItems(layoutCollections());
    // Filling the pop-up makes its first entry current but doesn't emit activated, so the strip
    // has to be loaded by this call.
    if (_layoutsMenu->count() > 0)
        chooseLayoutCollection(_layoutsMenu->currentText());
}

// Builds one comic per folder, on the theme if there is one, so that the layouts take its page
// size and sheet style. Each readable property list becomes one sheet with a left page; a comic
// without page settings is returned with no sheets.
std::shared_ptr<Comic> ThemeController::_createComicFromLayoutsInFolder(const QString& folder)
{
    std::shared_ptr<Comic> comic = _theme ? makeModelObject<SimpleComic>(_theme, _theme->themeURL(), nullptr)
                                          : makeModelObject<SimpleComic>();
    const std::shared_ptr<PageSettings> settings = comic->pageSettings();
    if (!settings)
        return comic;
    const Size size = settings->pageSizeIncludingBleed();
    const std::shared_ptr<Stylesheet> stylesheet = comic->stylesheet();
    const std::shared_ptr<StyleDef> style = stylesheet ? stylesheet->styleWithName(StyleNameDefault, u"Sheet"_s) : nullptr;
    const QDir dir(folder);
    // File names decide the order in the strip, compared as text: "10.plist" comes before
    // "2.plist".
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        // Anything else in the folder (broken lists, pictures, notes) is skipped, logged.
        const std::optional<QVariantMap> plist = PropertyList::dictionaryWithContentsOfFile(file.absoluteFilePath());
        if (!plist)
            continue;
        std::shared_ptr<Sheet> sheet = makeModelObject<Sheet>(size, comic.get(), style);
        sheet->setLeftPage(std::make_shared<Page>());
        sheet->importPanelsFromPlist(*plist);
        comic->addSheet(sheet);
    }
    return comic;
}

void ThemeController::chooseLayoutCollection(const QString& name)
{
    // A name the pop-up doesn't list leaves its choice as it was, while the strip below is
    // emptied.
    if (_layoutsMenu && _layoutsMenu->currentText() != name) {
        const int index = _layoutsMenu->findText(name);
        if (index >= 0)
            _layoutsMenu->setCurrentIndex(index);
    }
    // Replaced before the reload, because the browser asks this object for the count and the items
    // while reloading.
    _layoutSheets = itemsOfCollection(name);
    if (_layoutsBrowser)
        _layoutsBrowser->reloadData();
}

// ---- Data source and drags ----

int ThemeController::numberOfItemsInImageBrowser(DWWorkingImageBrowserView* browser)
{
    // Any browser other than the theme strip is answered from the chosen collection.
    return int(browser == _themeSheetsBrowser ? _themeSheets.size() : _layoutSheets.size());
}

std::shared_ptr<DWWorkingBrowserObject> ThemeController::imageBrowserItemAtIndex(DWWorkingImageBrowserView* browser, int index)
{
    const auto& items = browser == _themeSheetsBrowser ? _themeSheets : _layoutSheets;
    return index >= 0 && size_t(index) < items.size() ? items[size_t(index)] : nullptr;
}

// Returns true only when something was put into the data; the rows are sorted first, whichever
// strip they come from.
bool ThemeController::writeItems(DWSelectableCollectionView* view, const QModelIndexList& indexes, QMimeData* data)
{
    const QList<int> rows = sortedRows(indexes);
    if (view == _themeSheetsBrowser)
        return _writeThemeSheetIndexes(rows, data) > 0;
    return _writeLayoutSheetsAtIndexes(rows, data) > 0;
}

// Theme sheets travel as their positions in the theme, not as sheets. Rows beyond the list are
// dropped: with two sheets, rows 1 and 5 write one index and return 1. With nothing left, the data
// is not touched.
int ThemeController::_writeThemeSheetIndexes(const QList<int>& rows, QMimeData* data) const
{
    QList<int> indexes;
    for (int row : rows)
        if (row >= 0 && size_t(row) < _themeSheets.size())
            indexes.append(int(_themeSheets[size_t(row)]->index()));
    if (indexes.isEmpty() || !data)
        return 0;
    ComicPasteboard::writeThemeSheetIndexes(data, indexes);
    return int(indexes.size());
}

// Layouts travel as the sheets themselves. Items without a sheet are skipped, so the count
// returned can be smaller than the number of rows.
int ThemeController::_writeLayoutSheetsAtIndexes(const QList<int>& rows, QMimeData* data) const
{
    std::vector<std::shared_ptr<Sheet>> sheets;
    for (int row : rows)
        if (row >= 0 && size_t(row) < _layoutSheets.size())
            if (std::shared_ptr<Sheet> sheet = _layoutSheets[size_t(row)]->sheet())
                sheets.push_back(std::move(sheet));
    if (sheets.empty() || !data)
        return 0;
    ComicPasteboard::writeLayoutSheets(data, sheets);
    return int(sheets.size());
}

// ---- Teardown ----

void ThemeController::clean()
{
    if (_cleaned)
        return;
    // Set before the rest, so that nothing called during the teardown fills the menu or switches
    // tabs again.
    _cleaned = true;
    uninstallInsertPagesMenu();
    // The browsers live and die with the container, which the host view may have destroyed
    // already; they are touched only while it still exists.
    for (DWWorkingImageBrowserView* browser : {_themeSheetsBrowser, _layoutsBrowser})
        if (browser && _themeBrowserContainerView)
            browser->setDelegate(nullptr);
    // An item still held elsewhere no longer leads to a sheet from here on.
    for (const auto& item : _themeSheets)
        item->setSheet(nullptr);
    for (const auto& [name, items] : _layouts)
        for (const auto& item : items)
            item->setSheet(nullptr);
    if (_themeBrowserContainerView)
        delete _themeBrowserContainerView.data();
    // The browsers, the control and the pop-up went with the container; cleared pointers let the
    // null checks in chooseBrowser and chooseLayoutCollection hold for later calls.
    _themeSheetsBrowser = nullptr;
    _layoutsBrowser = nullptr;
    _segmentedControl = nullptr;
    _layoutsMenu = nullptr;
}
