// The theme browser in the document window's bottom bar: two tabs, chosen with a segmented
// control, from which whole sheets are dragged onto the canvas. The first shows the sheets of
// the comic's template; the second the page layouts shipped with the application, read once,
// when that tab is first shown, from the resources folder "Layouts" (each folder there is a
// collection, each property-list file in it one layout) and chosen by collection in a pop-up.
//
// The template's sheets are also offered by the new-page button (its menu gets one entry per
// sheet; a plain click inserts the first) and by the Page menu's Insert Pages submenu, which is
// filled while the window is the active one and emptied when it stops being so.
//
// A drag from the template's sheets carries their indexes, one from the layouts the archived
// sheets; the canvas takes either. Main thread only.
#pragma once

#include "Documents/WindowPaneServices.h"
#include "Kit/DWImageBrowserViews.h"
#include "Starters/SheetChooserItem.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

class Comic;
class ComicDocument;
class ComicWindow;
class DWSegmentedControl;
class QAction;
class QComboBox;
class QMenu;
class QWidget;

class ThemeController : public QObject, public TemplateBrowserPane, public ImageBrowserDataSource
{
    Q_OBJECT
    Q_PROPERTY(QStringList layoutCollections READ layoutCollections NOTIFY layoutCollectionsChanged)

public:
    // The menu-table row whose submenu lists the template's sheets.
    static const QString kInsertPagesAction;   // "insertPages:"

    // Builds the panel inside the view for the document's comic.
    ThemeController(QWidget* view, ComicDocument* document, ComicWindow* window = nullptr);
    ~ThemeController() override;

    // Makes the windows build a theme browser in their template pane, and adds the Insert Pages
    // row to their menus (once per process).
    static void registerPane();
    static void unregisterPane();
    // Where the layout collections are read from; empty: the application's "Layouts" folder.
    static void setLayoutsFolder(const QString& path);
    static QString layoutsFolder();

    void clean() override;
    void installInsertPagesMenu() override;
    void uninstallInsertPagesMenu() override;

    ComicDocument* document() const { return _document; }
    std::shared_ptr<Comic> theme() const { return _theme; }
    // The collection names, sorted without regard to case.
    QStringList layoutCollections() const;
    // The layouts were read (the layouts tab has been shown).
    bool layoutsLoaded() const { return _layoutsLoaded; }
    // How many times the layouts folder was read.
    int layoutsLoadCount() const { return _layoutsLoadCount; }

    // Segment 0: the template's sheets; any other: the layouts.
    void chooseBrowser(int segment);
    int shownBrowser() const { return _shownBrowser; }
    // The collection of that name (as the pop-up's choice).
    void chooseLayoutCollection(const QString& name);

    const std::vector<std::shared_ptr<SheetChooserItem>>& themeSheets() const { return _themeSheets; }
    const std::vector<std::shared_ptr<SheetChooserItem>>& layoutSheets() const { return _layoutSheets; }
    std::vector<std::shared_ptr<SheetChooserItem>> itemsOfCollection(const QString& name) const;

    DWWorkingImageBrowserView* themeSheetsBrowser() const { return _themeSheetsBrowser; }
    DWWorkingImageBrowserView* layoutsBrowser() const { return _layoutsBrowser; }
    DWSegmentedControl* segmentedControl() const { return _segmentedControl; }
    QComboBox* layoutsMenu() const { return _layoutsMenu; }
    QWidget* containerView() const { return _themeBrowserContainerView; }
    // The Insert Pages submenu of the window (nullptr without a window).
    QMenu* insertPagesMenu() const;
    // The new-page button's entries for the template's sheets.
    QList<QAction*> newPageMenuItems() const;

    // ---- Browser data source and drag source ----

    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView* browser) override;
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView* browser, int index) override;
    bool writeItems(DWSelectableCollectionView* view, const QModelIndexList& indexes, QMimeData* data) override;

    // Writes the template-sheet indexes / the sheets of the layout items at the rows; answers
    // the number written (0: nothing to drag).
    int _writeThemeSheetIndexes(const QList<int>& rows, QMimeData* data) const;
    int _writeLayoutSheetsAtIndexes(const QList<int>& rows, QMimeData* data) const;

signals:
    void layoutCollectionsChanged();

private:
    void _loadThemeSheets();
    void _buildViews(QWidget* view);
    void _initTabs();
    void _loadNewPageMenuButton();
    void _loadPanelLayouts();
    std::shared_ptr<Comic> _createComicFromLayoutsInFolder(const QString& folder);
    void _insertSheet(const std::weak_ptr<Sheet>& sheet);
    QAction* _sheetMenuItem(QMenu* menu, const std::shared_ptr<SheetChooserItem>& item, const QImage& picture);

    QPointer<ComicDocument> _document;
    QPointer<ComicWindow> _window;
    std::shared_ptr<Comic> _theme;
    std::vector<std::shared_ptr<SheetChooserItem>> _themeSheets;
    std::map<QString, std::vector<std::shared_ptr<SheetChooserItem>>> _layouts;
    std::vector<std::shared_ptr<SheetChooserItem>> _layoutSheets;
    // Each collection's sheets belong to a prototype comic of its own, kept for the panel's life.
    std::vector<std::shared_ptr<Comic>> _layoutComics;
    bool _layoutsLoaded = false;
    int _layoutsLoadCount = 0;
    int _shownBrowser = 0;

    QPointer<QWidget> _themeBrowserContainerView;
    QWidget* _tabContainerView = nullptr;
    QWidget* _themeContainerView = nullptr;
    QWidget* _layoutsContainerView = nullptr;
    DWSegmentedControl* _segmentedControl = nullptr;
    DWWorkingImageBrowserView* _themeSheetsBrowser = nullptr;
    DWWorkingImageBrowserView* _layoutsBrowser = nullptr;
    QComboBox* _layoutsMenu = nullptr;
    QList<QPointer<QAction>> _newPageMenuItems;
    QPointer<QMenu> _insertPagesMenu;
    bool _cleaned = false;
};
