// The start window: where a comic begins. It lists the comic templates (".fyntpl" packages)
// grouped in categories, lists the recently opened comics, opens the one chosen, and offers the
// quick comic made from a photo album (ComicChooserController+QuickComic.cpp).
//
// Template sources: the shared categories come from the first of these folders that lists
// anything: the network folder (the "NetworkTemplatesFolder" setting; none by default), the
// system data folders' templates, then the shipped templates (moved to the data folder, else the
// program's own). Every folder inside it is a category, sorted by name. "All" comes first and
// holds every template; the user's own templates come last as "MyTemplates". Only entries ending
// in "fyntpl" are templates, and a package without a readable thumbnail is never listed.
//
// The user's folder is watched: changes within the latency (3 s, restarted by each change) are
// gathered into one rebuild of the user's category, and the watch is set again when the folder
// is made anew. The recent comics follow the document's recent-comics notification.
//
// One controller exists per process; install() makes it and registers it with the application
// controller. Main thread only.
#pragma once

#include "Kit/DWImageBrowserViews.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Starters/ComicChooserItem.h"
#include "Starters/ImageCollection.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <vector>

class DWSmoothBorderView;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QDialog;
class QFileSystemWatcher;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QWidget;

// The setting that names the network templates folder (empty: none).
extern const QString NetworkTemplatesFolderPreference;   // "NetworkTemplatesFolder"

class ComicChooserController : public QObject, public ImageBrowserDataSource
{
    Q_OBJECT
    Q_PROPERTY(bool chooseButtonEnabled READ chooseButtonEnabled WRITE setChooseButtonEnabled NOTIFY chooseButtonEnabledChanged)
    Q_PROPERTY(bool quickButtonEnabled READ quickButtonEnabled WRITE setQuickButtonEnabled NOTIFY quickButtonEnabledChanged)
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex WRITE setSelectedTabIndex NOTIFY selectedTabIndexChanged)

public:
    // The template folders' domains.
    enum Domain { UserDomain = 1, LocalDomain = 2, NetworkDomain = 4 };
    // Changes of the user's folder are gathered this long before the rebuild.
    static constexpr int kWatchLatencyMs = 3000;
    // More pictures than this ask first before a quick comic is made.
    static constexpr int kLargeImageCount = 100;

    struct TemplateCategory
    {
        QString name;
        std::vector<std::shared_ptr<ComicChooserItem>> templates;
    };

    // The domain's templates folder: user, the user's data folder with kRelativeTemplatesPath;
    // local, the first system data folder holding templates (else the first system data
    // folder) with kRelativeTemplatesPath; network, the folder the setting names. Empty when the
    // domain has none. Nothing is made.
    static QString templatesPathForDomain(int domain);
    // The shipped templates: moved to the data folder when they were, else the program's own.
    static QString shippedTemplatesPath();
    // Whether a quick comic can be made from the template: the "hasPanels" entry of its
    // "info.plist"; true when there is no readable "info.plist", false when the entry is
    // missing (or of a kind that says nothing, logged).
    static bool templateHasPanels(const QString& packagePath);

    // Builds the lists and the window (not shown). The latency is the user folder's.
    explicit ComicChooserController(int watchLatencyMs = kWatchLatencyMs);
    ~ComicChooserController() override;

    // Makes the process's controller and hands the application controller its show, hide and
    // blank-template calls.
    static void install();
    static ComicChooserController* shared();

    QWidget* window() const { return _window; }
    // Shows the window in front with the templates tab.
    void showWindow();
    void orderOut();
    // Stops observing; later calls do nothing.
    void clean();

    // Template 0 of the selected category (new blank comics); empty when it has none.
    QUrl blankComicTemplatePath() const;

    // ---- Lists ----

    const std::vector<TemplateCategory>& templateCategories() const { return _templateCategories; }
    int countOfTemplateCategories() const { return int(_templateCategories.size()); }
    const TemplateCategory& templateCategoryAtIndex(int index) const { return _templateCategories.at(size_t(index)); }
    const std::vector<std::shared_ptr<ComicChooserItem>>& recentComics() const { return _recentComics; }
    int selectedCategoryIndex() const;
    void setSelectedCategoryIndex(int index);

    // ---- The browsers ----

    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView* browser) override;
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView* browser, int index) override;
    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView* view) override;
    void returnKeyPressedInCollectionView(DWSelectableCollectionView* view) override;
    void imageBrowserSelectionDidChange(DWWorkingImageBrowserView* browser);

    // ---- Actions ----

    // Opens the first selected item of the current tab's browser.
    void chooseComic();
    void tabClicked(int column);
    void tabViewDidSelectTabViewItem(int index);
    // Rebuilds the recent comics from the application controller's list.
    void populateRecentComics();
    // Rebuilds the user's category (the paths are not looked at).
    void fileSystemActivityOnPaths(const QStringList& paths);
    // Reads every template source again (a listed package went missing).
    void reloadTemplates();

    bool chooseButtonEnabled() const { return _chooseButtonEnabled; }
    void setChooseButtonEnabled(bool enabled);
    bool quickButtonEnabled() const { return _quickButtonEnabled; }
    void setQuickButtonEnabled(bool enabled);
    int selectedTabIndex() const { return _selectedTabIndex; }
    void setSelectedTabIndex(int index);

    // ---- Quick comic (ComicChooserController+QuickComic.cpp) ----

    // Fills the album sheet's pop-ups and shows it over the window.
    void quickComic();
    // OK: asks first above kLargeImageCount pictures ("No" keeps the sheet); ends with 1.
    void okAlbumSheet();
    void cancelAlbumSheet();
    // Return code 1: a new comic from the selected template with the chosen album's pictures.
    void quickComicSheetDidEnd(int returnCode);
    // The collection of the selected item of the pop-up on the selected tab; null when none.
    std::shared_ptr<ImageCollection> _selectedCollection() const;

    // ---- Views (tests and the window) ----

    DWWorkingImageBrowserView* templatesView() const { return _templatesView; }
    DWWorkingImageBrowserView* recentsView() const { return _recentsView; }
    QListWidget* categoriesView() const { return _categoriesView; }
    QPushButton* chooseButton() const { return _chooseButton; }
    QPushButton* quickButton() const { return _quickButton; }
    QStackedWidget* tabView() const { return _tabView; }
    QButtonGroup* tabMatrix() const { return _tabMatrix; }
    DWSmoothBorderView* windowBackground() const { return _windowBackground; }
    QFileSystemWatcher* watcher() const { return _watcher; }
    QDialog* albumChooserSheet() const { return _albumChooserSheet; }
    QTabWidget* quickComicTabView() const { return _quickComicTabView; }
    QComboBox* albumPopup() const { return _albumPopup; }
    QComboBox* eventPopup() const { return _eventPopup; }
    QComboBox* aperturePopup() const { return _aperturePopup; }

signals:
    void chooseButtonEnabledChanged(bool enabled);
    void quickButtonEnabledChanged(bool enabled);
    void selectedTabIndexChanged(int index);
    // The user's category was rebuilt after a change of the folder.
    void userTemplatesReloaded();

private:
    TemplateCategory _loadTemplatesFromDirectory(const QString& path) const;
    void _loadSharedTemplates();
    void _loadUserTemplates();
    void _rebuildAllTemplates();
    void _startWatching(const QString& path);
    void _rearmWatch();
    void _categoriesChanged();
    void _buildWindow();
    void _buildAlbumSheet();

    QUrl _templateURLAtIndex(int index) const;
    bool _openTemplateAtIndex(int index);
    bool _openRecentAtIndex(int index);
    bool _openURL(const QUrl& url);
    // A listed template or comic that is no longer there: logged, told, and the lists rebuilt.
    void _reportMissing(const QUrl& url);
    int _numberOfTemplates() const;
    int _numberOfRecents() const;
    std::shared_ptr<ComicChooserItem> _itemInTemplatesAtIndex(int index) const;
    std::shared_ptr<ComicChooserItem> _itemInRecentsAtIndex(int index) const;
    bool _selectedTemplateHasPanels() const;
    DWWorkingImageBrowserView* _currentBrowser() const;

    void _initAlbumPopup();
    void _initEventPopup();
    void _initAperturePopup();
    void _removeQuickComicTab(const QString& identifier);
    void _fillPopup(QComboBox* popup, const std::vector<std::shared_ptr<ImageCollection>>& collections,
                    bool newestFirst);

    std::vector<std::shared_ptr<ComicChooserItem>> _bundledTemplates;
    std::vector<std::shared_ptr<ComicChooserItem>> _userTemplates;
    std::vector<TemplateCategory> _templateCategories;
    std::vector<std::shared_ptr<ComicChooserItem>> _recentComics;
    QString _userTemplatesPath;

    QPointer<QWidget> _window;
    DWSmoothBorderView* _topBackground = nullptr;
    DWSmoothBorderView* _windowBackground = nullptr;
    DWSmoothBorderView* _bottomBackground = nullptr;
    QListWidget* _categoriesView = nullptr;
    DWWorkingImageBrowserView* _templatesView = nullptr;
    DWWorkingImageBrowserView* _recentsView = nullptr;
    QLabel* _iconOverlay = nullptr;
    QStackedWidget* _tabView = nullptr;
    QButtonGroup* _tabMatrix = nullptr;
    QPushButton* _chooseButton = nullptr;
    QPushButton* _quickButton = nullptr;

    QDialog* _albumChooserSheet = nullptr;
    QTabWidget* _quickComicTabView = nullptr;
    QComboBox* _albumPopup = nullptr;
    QComboBox* _eventPopup = nullptr;
    QComboBox* _aperturePopup = nullptr;
    // The collections the pop-ups' items stand for, by pop-up.
    std::vector<std::shared_ptr<ImageCollection>> _albumCollections;
    std::vector<std::shared_ptr<ImageCollection>> _eventCollections;
    std::vector<std::shared_ptr<ImageCollection>> _apertureCollections;

    bool _chooseButtonEnabled = false;
    bool _quickButtonEnabled = false;
    int _selectedTabIndex = 0;

    QFileSystemWatcher* _watcher = nullptr;
    QTimer _watchLatency;
    NotificationCenter::Token _recentsObservation = 0;
    bool _clean = false;
};
