/*
 * Runs the start window: it lists templates by category and the recent comics, opens what is
 * chosen, and follows changes in the user's template folder. The categories keep a fixed order,
 * "All" first, then the shared ones, the user's last, and the partial rebuild relies on both ends.
 * The browsers ask this object for their items by row, as their delegate. Selection and tab
 * changes meet in imageBrowserSelectionDidChange, which sets the two buttons. The shared
 * controller is made by install and deleted when the application is about to quit.
 */
#include "Starters/ComicChooserController.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Foundation/FileManager+DWAdditions.h"
#include "Kit/DWSmoothBorderView.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <functional>

using namespace Qt::StringLiterals;

const QString NetworkTemplatesFolderPreference = u"NetworkTemplatesFolder"_s;

namespace {

// Set by install and cleared by the destructor. It is null before and after, so whoever asks for
// the shared controller has to check.
ComicChooserController* gShared = nullptr;

// The window's colours: the bands and the window dark grey, the browsers' area bluish grey.
Color chooserBackgroundColor()
{
    return Color::colorWithCalibratedWhite(0.14f, 1.0f);
}

Color chooserBrowserColor()
{
    return Color::colorWithCalibratedRed(0.2274f, 0.2392f, 0.2745f, 1.0f);
}

// Whether the folder exists and lists at least one entry.
bool listsAnything(const QString& folder)
{
    // The empty path is ruled out first because QDir takes it for the current directory. Hidden
    // entries do not count, so a folder holding nothing else is passed over.
    return !folder.isEmpty() && QFileInfo(folder).isDir()
           && !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

bool isTemplateName(const QString& name)
{
    // Case matters here: "a.fyntpl" is a template, "a.FYNTPL" is not.
    return name.endsWith(u"fyntpl"_s);
}

// The start window: closing it with no comic open ends the application, as there is nothing
// else to come back to.
class ChooserWindow : public QWidget
{
public:
    using QWidget::QWidget;
    // Asked before each close; false keeps the window open. While it is not set, every close goes
    // through.
    std::function<bool()> shouldClose;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (shouldClose && !shouldClose()) {
            event->ignore();
            return;
        }
        QWidget::closeEvent(event);
    }
};

} // namespace

// ============================================================================================
// Template folders
// ============================================================================================

QString ComicChooserController::templatesPathForDomain(int domain)
{
    switch (domain) {
    case UserDomain:
        return AppController::userTemplatesPath();
    // The first system data folder that has the templates folder wins. If none has it, the path
    // under the first one is returned although nothing is there, so callers must test that the
    // folder exists.
    case LocalDomain: {
        const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        QStringList system = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        // The standard locations include the user's own data folder; left in, the user's folder
        // could be found a second time as the system's.
        system.removeAll(user);
        for (const QString& folder : std::as_const(system)) {
            const QString path = folder + u'/' + kRelativeTemplatesPath;
            if (QFileInfo(path).isDir())
                return path;
        }
        return system.isEmpty() ? QString() : system.front() + u'/' + kRelativeTemplatesPath;
    }
    case NetworkDomain:
        return expandTildeInPath(UserDefaults::standardUserDefaults().stringForKey(NetworkTemplatesFolderPreference));
    default:
        return QString();
    }
}

// The moved copy is used only when it lists something; an empty or missing folder falls back to
// the templates in the bundle.
QString ComicChooserController::shippedTemplatesPath()
{
    const QString moved = AppController::localTemplatesPath();
    return listsAnything(moved) ? moved : AppController::bundledTemplatesPath();
}

// Decides whether the quick comic is offered for a template. A package without an info.plist, or
// with one that is no dictionary, counts as having panels; a readable dictionary that lacks the
// key counts as having none.
bool ComicChooserController::templateHasPanels(const QString& packagePath)
{
    const QString path = packagePath + u"/info.plist"_s;
    if (!QFileInfo(path).isFile())
        return true;
    const QVariant info = PropertyList::propertyListWithContentsOfFile(path);
    if (info.typeId() != QMetaType::QVariantMap) {
        logFailure(u"The template's info.plist is not a dictionary: %1"_s.arg(path));
        return true;
    }
    const QVariant hasPanels = info.toMap().value(u"hasPanels"_s);
    switch (hasPanels.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return hasPanels.toBool();
    case QMetaType::LongLong:
    case QMetaType::Int:
        return hasPanels.toLongLong() != 0;
    case QMetaType::Double:
        return hasPanels.toDouble() != 0;
    case QMetaType::QString: {
        // As a text's boolean value reads it: "YES", "true" or a number other than 0.
        const QString text = hasPanels.toString().trimmed();
        if (text.isEmpty())
            return false;
        // Only the first character, or the one after a sign, decides: "Yes", "12" and "-5" are
        // true, "no" and "0" are false.
        const QChar first = text.front().toLower();
        return first == u'y' || first == u't' || (first.isDigit() && first != u'0')
               || (text.size() > 1 && (first == u'-' || first == u'+') && text[1].isDigit() && text[1] != u'0');
    }
    default:
        logFailure(u"The template's \"hasPanels\" is neither a boolean nor a number: %1"_s.arg(path));
        return false;
    }
}

// ============================================================================================
// Life
// ============================================================================================

ComicChooserController::ComicChooserController(int watchLatencyMs)
{
    // Starting a running timer begins its interval again, so it fires once, when the folder has
    // been quiet for the whole latency.
    _watchLatency.setSingleShot(true);
    _watchLatency.setInterval(watchLatencyMs);
    connect(&_watchLatency, &QTimer::timeout, this, [this] {
        // The list is rebuilt first, then the watch is set again, as the change may have been the
        // folder itself appearing or going away.
        fileSystemActivityOnPaths({_userTemplatesPath});
        _rearmWatch();
    });

    // The views come first, since the later steps fill them. The shared and user templates must
    // both be loaded before "All" is put together from them, and the category list is filled once
    // all three are in place.
    _buildWindow();
    _loadSharedTemplates();
    _loadUserTemplates();
    _startWatching(templatesPathForDomain(UserDomain));
    _rebuildAllTemplates();
    _categoriesChanged();
    populateRecentComics();
    setSelectedTabIndex(0);
    // The observer captures this object, so it has to be removed before the object goes; clean
    // does that.
    _recentsObservation = NotificationCenter::defaultCenter().addObserver(
        this, FYUpdateRecentComicsNotification, nullptr, [this](const Notification&) { populateRecentComics(); });
}

ComicChooserController::~ComicChooserController()
{
    // The views lose their delegate before the window is deleted, so they cannot ask a controller
    // that is being destroyed for items.
    clean();
    if (gShared == this)
        gShared = nullptr;
    // The window has no parent to delete it. Its views and the album sheet go with it as its
    // children.
    delete _window;
}

void ComicChooserController::clean()
{
    // Runs once: the destructor calls it again after an earlier call, and the observer must not be
    // removed twice.
    if (_clean)
        return;
    _clean = true;
    NotificationCenter::defaultCenter().removeObserver(_recentsObservation);
    _watchLatency.stop();
    if (_templatesView)
        _templatesView->setDelegate(nullptr);
    if (_recentsView)
        _recentsView->setDelegate(nullptr);
}

// Creates the one shared controller and gives the application its ways to show, hide and question
// it. A second call does nothing.
void ComicChooserController::install()
{
    if (gShared)
        return;
    gShared = new ComicChooserController();
    if (auto* window = dynamic_cast<ChooserWindow*>(gShared->window())) {
        window->shouldClose = [] {
            // With a comic open, the window only goes away; with none, the application ends.
            AppController& app = AppController::sharedAppController();
            // The end is put off to the next turn of the event loop, so that the close event is
            // finished before the application starts to shut down.
            if (app.documents().isEmpty())
                QTimer::singleShot(0, qApp, [] { AppController::sharedAppController().terminate(); });
            return true;
        };
    }
    // Each action checks the pointer when it is called, not when it is set; without a controller
    // the template path is empty.
    AppController::setComicChooserActions(
        [] { if (gShared) gShared->showWindow(); },
        [] { if (gShared) gShared->orderOut(); },
        [] { return gShared ? gShared->blankComicTemplatePath().toLocalFile() : QString(); });
    // Gone before the application: its windows may not outlive it.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] {
        // The actions are taken back before the controller is deleted, so none can be called while
        // it is being destroyed. The destructor clears the pointer.
        AppController::setComicChooserActions({}, {}, {});
        delete gShared;
    });
}

ComicChooserController* ComicChooserController::shared()
{
    return gShared;
}

void ComicChooserController::showWindow()
{
    if (!_window)
        return;
    // Only a hidden window is centred; one already on screen stays where the user has put it.
    if (!_window->isVisible()) {
        // Centred on the screen it opens on.
        if (QScreen* screen = _window->screen() ? _window->screen() : QGuiApplication::primaryScreen()) {
            // The frame includes the title bar, and move places the frame's corner too, so the
            // window is centred with its decoration.
            QRect frame = _window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            _window->move(frame.topLeft());
        }
    }
    _window->show();
    _window->raise();
    _window->activateWindow();
    // Showing the window brings the templates forward, even if the recent comics were on show
    // before.
    setSelectedTabIndex(0);
}

void ComicChooserController::orderOut()
{
    if (_window)
        _window->hide();
}

// The first template of the selected category serves as the blank comic. With no category, or an
// empty one, the address is empty. In the starting state "All" is selected, so this is the first
// shared template if there is one.
QUrl ComicChooserController::blankComicTemplatePath() const
{
    const int selected = selectedCategoryIndex();
    if (selected < 0 || selected >= countOfTemplateCategories())
        return QUrl();
    const auto& templates = _templateCategories[size_t(selected)].templates;
    return templates.empty() ? QUrl() : templates.front()->url();
}

// ============================================================================================
// Lists
// ============================================================================================

ComicChooserController::TemplateCategory ComicChooserController::_loadTemplatesFromDirectory(const QString& path) const
{
    TemplateCategory category;
    category.name = QFileInfo(path).fileName();
    // An empty path must stop here, as QDir would list the current directory instead.
    if (path.isEmpty())
        return category;
    // Sorted by file name, which fixes the rows in the browser and which template
    // blankComicTemplatePath finds first.
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        if (!isTemplateName(entry))
            continue;
        // An entry no item can be made of is left out, so the category holds no null items.
        if (auto item = ComicChooserItem::initWithURL(QUrl::fromLocalFile(path + u'/' + entry)))
            category.templates.push_back(std::move(item));
    }
    return category;
}

// Uses one source only, the first that lists anything: the network folder, then the system's, then
// the shipped one; they are not merged. It adds to the categories without clearing them, so a full
// reload must empty them first.
void ComicChooserController::_loadSharedTemplates()
{
    _bundledTemplates.clear();
    QString folder;
    for (const QString& candidate : {templatesPathForDomain(NetworkDomain), templatesPathForDomain(LocalDomain)}) {
        if (listsAnything(candidate)) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty())
        folder = shippedTemplatesPath();
    if (!QFileInfo(folder).isDir())
        return;
    // Each folder directly inside becomes a category, even when it holds no template. Templates
    // lying loose beside these folders are not listed.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::SortFlags(QDir::Name));
    for (const QFileInfo& entry : entries) {
        // A template package is a folder too, but no category.
        if (isTemplateName(entry.fileName()))
            continue;
        TemplateCategory category = _loadTemplatesFromDirectory(entry.filePath());
        // Copied before the category is moved into the list, which leaves its own vector without
        // content to rely on. Both places share the same items.
        _bundledTemplates.insert(_bundledTemplates.end(), category.templates.begin(), category.templates.end());
        _templateCategories.push_back(std::move(category));
    }
}

// The user's category is added even when it is empty or its folder is missing. That keeps it the
// last entry, which fileSystemActivityOnPaths takes off without looking.
void ComicChooserController::_loadUserTemplates()
{
    TemplateCategory category = _loadTemplatesFromDirectory(templatesPathForDomain(UserDomain));
    category.name = LocalizedString(u"MyTemplates"_s);
    _userTemplates = category.templates;
    _templateCategories.push_back(std::move(category));
}

// Joins the shared and user templates into a category of their own, put in front. It does not
// remove an earlier "All", so it must run once for each rebuild, after the others are loaded.
void ComicChooserController::_rebuildAllTemplates()
{
    TemplateCategory all;
    all.name = LocalizedString(u"All"_s);
    all.templates = _bundledTemplates;
    all.templates.insert(all.templates.end(), _userTemplates.begin(), _userTemplates.end());
    _templateCategories.insert(_templateCategories.begin(), std::move(all));
}

// Reads everything again, the shared folders included; a change in the user's folder alone takes
// the shorter way through fileSystemActivityOnPaths.
void ComicChooserController::reloadTemplates()
{
    _templateCategories.clear();
    _loadSharedTemplates();
    _loadUserTemplates();
    _rebuildAllTemplates();
    _categoriesChanged();
}

// The paths are not looked at, as the whole user category is read again. From All, A, B, Mine the
// ends are taken off to leave A, B; Mine is added behind and a new All in front. The shared
// folders are not read again.
void ComicChooserController::fileSystemActivityOnPaths(const QStringList&)
{
    // The user's category last, "All" first: both are made again around the shared ones.
    if (!_templateCategories.empty())
        _templateCategories.pop_back();
    if (!_templateCategories.empty())
        _templateCategories.erase(_templateCategories.begin());
    _loadUserTemplates();
    _rebuildAllTemplates();
    _categoriesChanged();
    emit userTemplatesReloaded();
}

// Paths that give no item are skipped, so a row in the browser is an index into this vector and
// not into the application's list of paths.
void ComicChooserController::populateRecentComics()
{
    _recentComics.clear();
    for (const QString& path : AppController::recentDocumentPaths())
        if (auto item = ComicChooserItem::initWithURL(QUrl::fromLocalFile(path)))
            _recentComics.push_back(std::move(item));
    if (_recentsView) {
        _recentsView->reloadData();
        // The reload may have changed what is selected, so the buttons are worked out again; this
        // does nothing while the templates are on show.
        imageBrowserSelectionDidChange(_recentsView);
    }
}

// Gives -1 without a view or a current row. The callers check for that and treat it as no
// category.
int ComicChooserController::selectedCategoryIndex() const
{
    return _categoriesView ? _categoriesView->currentRow() : -1;
}

// Setting the row sends currentRowChanged, which reloads the template browser, so nothing more is
// needed here.
void ComicChooserController::setSelectedCategoryIndex(int index)
{
    if (_categoriesView)
        _categoriesView->setCurrentRow(index);
}

void ComicChooserController::_categoriesChanged()
{
    if (!_categoriesView)
        return;
    // The same place stays selected; the user's category keeps its place at the end.
    const int selected = std::max(0, _categoriesView->currentRow());
    {
        // Clearing and filling would change the current row several times and reload the browser
        // from a half-filled list. The blocker ends with this block, before the single reload
        // below.
        const QSignalBlocker blocker(_categoriesView);
        _categoriesView->clear();
        for (const TemplateCategory& category : _templateCategories)
            _categoriesView->addItem(category.name);
        // If the list has become shorter, the last row is taken: row 4 with only three categories
        // left becomes row 2.
        if (_categoriesView->count() > 0)
            _categoriesView->setCurrentRow(std::min(selected, _categoriesView->count() - 1));
    }
    // Done by hand, because the signal that would have done it was blocked.
    _templatesView->reloadData();
    imageBrowserSelectionDidChange(_templatesView);
}

// ============================================================================================
// Watching the user's folder
// ============================================================================================

void ComicChooserController::_startWatching(const QString& path)
{
    _userTemplatesPath = path;
    if (path.isEmpty())
        return;
    // Made once, as a child of this object; later changes only move it to another folder through
    // _rearmWatch.
    _watcher = new QFileSystemWatcher(this);
    // Every change restarts the wait: a burst arrives as one rebuild.
    connect(_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { _watchLatency.start(); });
    _rearmWatch();
}

void ComicChooserController::_rearmWatch()
{
    if (!_watcher || _userTemplatesPath.isEmpty())
        return;
    // The old watch is dropped so that only one folder is watched at a time. The check is there
    // because Qt warns when it is given an empty list to remove.
    if (!_watcher->directories().isEmpty())
        _watcher->removePaths(_watcher->directories());
    // A folder that is not there (or went) is waited for in the nearest folder above it.
    QString watched = _userTemplatesPath;
    while (!QFileInfo(watched).isDir()) {
        // For a/b/c with only a present, a is watched. When b is made inside it, the change starts
        // the timer, and setting the watch again moves it down to b, and so on until c exists.
        const QString parent = QFileInfo(watched).absolutePath();
        // The root is its own parent; without this test the loop would never end when no folder on
        // the way up is found.
        if (parent == watched)
            return;
        watched = parent;
    }
    _watcher->addPath(watched);
}

// ============================================================================================
// The browsers
// ============================================================================================

int ComicChooserController::_numberOfTemplates() const
{
    const int selected = selectedCategoryIndex();
    // The categories are replaced before the list that shows them, so for a moment the row can
    // point past their end; the browser then has no items instead of reading beyond the vector.
    return selected >= 0 && selected < countOfTemplateCategories()
               ? int(_templateCategories[size_t(selected)].templates.size())
               : 0;
}

int ComicChooserController::_numberOfRecents() const
{
    return int(_recentComics.size());
}

// Finds the item by row in the selected category. It gives null for a row or category out of
// range, -1 included, so callers can pass on the result of an empty selection unchecked.
std::shared_ptr<ComicChooserItem> ComicChooserController::_itemInTemplatesAtIndex(int index) const
{
    const int selected = selectedCategoryIndex();
    if (selected < 0 || selected >= countOfTemplateCategories())
        return nullptr;
    const auto& templates = _templateCategories[size_t(selected)].templates;
    return index >= 0 && size_t(index) < templates.size() ? templates[size_t(index)] : nullptr;
}

std::shared_ptr<ComicChooserItem> ComicChooserController::_itemInRecentsAtIndex(int index) const
{
    return index >= 0 && size_t(index) < _recentComics.size() ? _recentComics[size_t(index)] : nullptr;
}

// Any browser other than the templates' is answered as the recent comics; the item lookup below
// divides them in the same way, so count and items agree.
int ComicChooserController::numberOfItemsInImageBrowser(DWWorkingImageBrowserView* browser)
{
    return browser == _templatesView ? _numberOfTemplates() : _numberOfRecents();
}

std::shared_ptr<DWWorkingBrowserObject> ComicChooserController::imageBrowserItemAtIndex(DWWorkingImageBrowserView* browser,
                                                                                      int index)
{
    return browser == _templatesView ? _itemInTemplatesAtIndex(index) : _itemInRecentsAtIndex(index);
}

// Keeps the buttons right after a click even when it left the selection as it was. A view of
// another kind is ignored.
void ComicChooserController::itemWasClicked(const QModelIndex&, DWSelectableCollectionView* view)
{
    if (auto* browser = qobject_cast<DWWorkingImageBrowserView*>(view))
        imageBrowserSelectionDidChange(browser);
}

// Opens the row that was hit, whatever is selected; a double click beside the items has no valid
// index and does nothing.
void ComicChooserController::itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView* view)
{
    if (!index.isValid())
        return;
    if (view == _templatesView)
        _openTemplateAtIndex(index.row());
    else if (view == _recentsView)
        _openRecentAtIndex(index.row());
}

void ComicChooserController::returnKeyPressedInCollectionView(DWSelectableCollectionView* view)
{
    // A key press from the browser that is not on show is ignored, as chooseComic takes the
    // selection of the one that is.
    if (view == _currentBrowser())
        chooseComic();
}

void ComicChooserController::imageBrowserSelectionDidChange(DWWorkingImageBrowserView* browser)
{
    // Only the browser on show decides what the buttons offer.
    if (browser != _currentBrowser())
        return;
    setChooseButtonEnabled(browser && browser->selectionModel() && browser->selectionModel()->hasSelection());
    // This looks at the template selection even while the recent comics are on show; the quick
    // button is hidden there, so its state only matters on return.
    setQuickButtonEnabled(_selectedTemplateHasPanels());
}

DWWorkingImageBrowserView* ComicChooserController::_currentBrowser() const
{
    return _selectedTabIndex == 0 ? _templatesView : _recentsView;
}

bool ComicChooserController::_selectedTemplateHasPanels() const
{
    if (!_templatesView || !_templatesView->selectionModel() || !_templatesView->selectionModel()->hasSelection())
        return false;
    // The fallback -1 covers a selection that lists no row; it finds no item, and the answer is
    // false.
    const QList<int> rows = _templatesView->selectedRows();
    const std::shared_ptr<ComicChooserItem> item = _itemInTemplatesAtIndex(rows.value(0, -1));
    // The info.plist is read again at every selection change, so an edited template is judged by
    // its present content.
    return item && templateHasPanels(item->url().toLocalFile());
}

// ============================================================================================
// Opening
// ============================================================================================

QUrl ComicChooserController::_templateURLAtIndex(int index) const
{
    const std::shared_ptr<ComicChooserItem> item = _itemInTemplatesAtIndex(index);
    return item ? item->url() : QUrl();
}

// An index without a template gives an empty address, which _openURL turns down without a message.
bool ComicChooserController::_openTemplateAtIndex(int index)
{
    return _openURL(_templateURLAtIndex(index));
}

bool ComicChooserController::_openRecentAtIndex(int index)
{
    const std::shared_ptr<ComicChooserItem> item = _itemInRecentsAtIndex(index);
    return _openURL(item ? item->url() : QUrl());
}

// The common way to open a template or a recent comic. True means a document is open and the
// window is hidden. An empty address fails quietly, while a file that has gone is reported and the
// lists are refreshed.
bool ComicChooserController::_openURL(const QUrl& url)
{
    if (url.isEmpty())
        return false;
    // Checked just before opening, because the lists may be older than the disk: only the user's
    // folder is watched.
    if (!QFileInfo::exists(url.toLocalFile())) {
        _reportMissing(url);
        return false;
    }
    QString error;
    ComicDocument* document = AppController::sharedAppController().openDocumentWithContentsOfURL(url, true, &error);
    if (!document) {
        // The document has said what was wrong with the file.
        logFailure(u"error occurred: %1"_s.arg(error));
        // The application controller put the window away when it began: it comes back as it was.
        if (_window && !_window->isVisible())
            _window->show();
        return false;
    }
    orderOut();
    return true;
}

void ComicChooserController::_reportMissing(const QUrl& url)
{
    // Gone since it was listed: said, and the lists show what is there now.
    const QString path = url.toLocalFile();
    logFailure(u"error occurred: “%1” is no longer there"_s.arg(path));
    Alerts::runWithKeys(u"OpenFailed"_s, u"OpenFailedMsg"_s, {QFileInfo(path).fileName(), LocalizedString(u"FileIsGone"_s)},
                        {u"OK"_s});
    // Both lists are read again, as this is reached from templates and recent comics alike, and
    // the lost template may be a shared one that the folder watch does not cover.
    reloadTemplates();
    populateRecentComics();
}

// Opens the selected item of the browser on show, for the Choose button and the Return key. The
// browsers allow one selected item, so the first row is the whole selection.
void ComicChooserController::chooseComic()
{
    DWWorkingImageBrowserView* browser = _currentBrowser();
    if (!browser)
        return;
    const QList<int> rows = browser->selectedRows();
    if (rows.isEmpty())
        return;
    if (browser == _templatesView)
        _openTemplateAtIndex(rows.front());
    else
        _openRecentAtIndex(rows.front());
}

// ============================================================================================
// Buttons and tabs
// ============================================================================================

void ComicChooserController::setChooseButtonEnabled(bool enabled)
{
    // The widget is set on every call, but the signal goes out only when the value differs from
    // the stored one, so repeated selection changes do not flood the listeners.
    if (_chooseButton)
        _chooseButton->setEnabled(enabled);
    if (_chooseButtonEnabled == enabled)
        return;
    _chooseButtonEnabled = enabled;
    emit chooseButtonEnabledChanged(enabled);
}

void ComicChooserController::setQuickButtonEnabled(bool enabled)
{
    // Works as for Choose: the widget every time, the signal only on a change.
    if (_quickButton)
        _quickButton->setEnabled(enabled);
    if (_quickButtonEnabled == enabled)
        return;
    _quickButtonEnabled = enabled;
    emit quickButtonEnabledChanged(enabled);
}

void ComicChooserController::setSelectedTabIndex(int index)
{
    // Anything but 0 means the recent comics, so an index out of range cannot reach the stacked
    // pages or the button group.
    index = index == 0 ? 0 : 1;
    const bool changed = _selectedTabIndex != index;
    // Stored before the page is switched: setCurrentIndex reports the change at once, and the
    // handler asks _currentBrowser, which reads this field. Set later, the buttons would follow
    // the old tab.
    _selectedTabIndex = index;
    if (_tabView)
        _tabView->setCurrentIndex(index);
    if (_tabMatrix && _tabMatrix->button(index)) {
        // Checking a button from code does not send idClicked, so this cannot call back into
        // tabClicked.
        _tabMatrix->button(index)->setChecked(true);
        // The chosen tab's title stands out.
        for (QAbstractButton* button : _tabMatrix->buttons()) {
            QFont font = button->font();
            font.setBold(button == _tabMatrix->button(index));
            button->setFont(font);
        }
    }
    // Called here as well as by the page change, since the stacked view says nothing when the
    // index stays the same. The buttons are thus refreshed on every call, and a second run sets
    // the same values.
    tabViewDidSelectTabViewItem(index);
    if (changed)
        emit selectedTabIndexChanged(index);
}

void ComicChooserController::tabClicked(int column)
{
    setSelectedTabIndex(column);
}

void ComicChooserController::tabViewDidSelectTabViewItem(int index)
{
    // The quick comic starts from a template: it is offered beside the templates.
    if (_quickButton)
        _quickButton->setVisible(index == 0);
    // The tab's own browser is passed, which is the current one by now, so the call is not turned
    // away.
    imageBrowserSelectionDidChange(index == 0 ? _templatesView : _recentsView);
}

// ============================================================================================
// The window
// ============================================================================================

void ComicChooserController::_buildWindow()
{
    // Made without a parent, as a window of its own; the controller's destructor deletes it.
    auto* window = new ChooserWindow();
    window->setObjectName(u"ComicChooser"_s);
    window->setWindowTitle(LocalizedString(u"ComicChooserTitle"_s));
    // Closing this window does not make Qt end the application on its own; the check that install
    // sets decides that.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, chooserBackgroundColor().toQColor());
    palette.setColor(QPalette::WindowText, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->resize(800, 560);
    _window = window;

    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top band: the title and the two tabs.
    _topBackground = new DWSmoothBorderView(window);
    _topBackground->setColor(chooserBackgroundColor());
    _topBackground->setFixedHeight(64);
    auto* top = new QHBoxLayout(_topBackground);
    top->setContentsMargins(18, 8, 18, 8);
    _iconOverlay = new QLabel(LocalizedString(u"ComicChooserHeading"_s), _topBackground);
    _iconOverlay->setObjectName(u"iconOverlay"_s);
    QFont heading = _iconOverlay->font();
    heading.setPixelSize(22);
    heading.setBold(true);
    _iconOverlay->setFont(heading);
    _iconOverlay->setStyleSheet(u"color: white;"_s);
    top->addWidget(_iconOverlay);
    top->addStretch(1);
    _tabMatrix = new QButtonGroup(window);
    // Exclusive, so checking one tab button releases the other.
    _tabMatrix->setExclusive(true);
    const QStringList tabs{LocalizedString(u"ComicChooserTemplatesTab"_s), LocalizedString(u"ComicChooserRecentsTab"_s)};
    for (int i = 0; i < tabs.size(); ++i) {
        auto* button = new QPushButton(tabs[i], _topBackground);
        button->setCheckable(true);
        button->setObjectName(i == 0 ? u"templatesTab"_s : u"recentsTab"_s);
        button->setMinimumWidth(130);
        // The button's id is the index of its page in _tabView, 0 for templates and 1 for recent
        // comics, and a click passes it on unchanged. Tabs and pages must stay in the same order.
        _tabMatrix->addButton(button, i);
        top->addWidget(button);
    }
    top->addStretch(1);
    // As much room on the right as the heading takes on the left, so that the tabs between the two
    // stretches stand in the middle of the band.
    top->addSpacing(_iconOverlay->sizeHint().width());
    connect(_tabMatrix, &QButtonGroup::idClicked, this, [this](int id) { tabClicked(id); });
    layout->addWidget(_topBackground);

    // The middle: the categories beside the templates, or the recent comics.
    _windowBackground = new DWSmoothBorderView(window);
    _windowBackground->setColor(chooserBrowserColor());
    auto* middle = new QVBoxLayout(_windowBackground);
    middle->setContentsMargins(0, 0, 0, 0);
    _tabView = new QStackedWidget(_windowBackground);
    middle->addWidget(_tabView);
    const QColor browserColour = chooserBrowserColor().toQColor();
    auto browserPalette = [&](QWidget* view) {
        QPalette p = view->palette();
        p.setColor(QPalette::Base, browserColour);
        p.setColor(QPalette::Window, browserColour);
        p.setColor(QPalette::Text, Qt::white);
        view->setPalette(p);
    };

    auto* templatesPage = new QWidget(_tabView);
    auto* templatesLayout = new QHBoxLayout(templatesPage);
    templatesLayout->setContentsMargins(0, 0, 0, 0);
    templatesLayout->setSpacing(0);
    _categoriesView = new QListWidget(templatesPage);
    _categoriesView->setObjectName(u"categories"_s);
    _categoriesView->setFixedWidth(180);
    _categoriesView->setFrameShape(QFrame::NoFrame);
    {
        QPalette p = _categoriesView->palette();
        p.setColor(QPalette::Base, chooserBackgroundColor().toQColor().lighter(130));
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Highlight, browserColour.lighter(160));
        p.setColor(QPalette::HighlightedText, Qt::white);
        _categoriesView->setPalette(p);
    }
    QFont categoryFont = _categoriesView->font();
    categoryFont.setPixelSize(13);
    _categoriesView->setFont(categoryFont);
    _categoriesView->setSpacing(2);
    // The template browser is made only further down. The list is still empty here, so no row can
    // change before the browser exists; filling the list earlier would reach an unset pointer.
    connect(_categoriesView, &QListWidget::currentRowChanged, this, [this] {
        _templatesView->reloadData();
        imageBrowserSelectionDidChange(_templatesView);
    });
    templatesLayout->addWidget(_categoriesView);

    const QSize pageIcon(120, 150);
    _templatesView = new DWWorkingImageBrowserView(templatesPage);
    _templatesView->setObjectName(u"templates"_s);
    _templatesView->setIconSize(pageIcon);
    // One template at a time: opening and the quick comic both use only the first selected row.
    _templatesView->setSelectionMode(QAbstractItemView::SingleSelection);
    browserPalette(_templatesView);
    // From here on the browser may ask for its items. No category is loaded yet, so the count it
    // gets is 0.
    _templatesView->setDelegate(this);
    templatesLayout->addWidget(_templatesView, 1);
    _tabView->addWidget(templatesPage);

    _recentsView = new DWWorkingImageBrowserView(_tabView);
    _recentsView->setObjectName(u"recents"_s);
    _recentsView->setIconSize(pageIcon);
    _recentsView->setSelectionMode(QAbstractItemView::SingleSelection);
    browserPalette(_recentsView);
    _recentsView->setDelegate(this);
    // Added second, so the recent comics are page 1, the index that the tab button and
    // _currentBrowser use for them.
    _tabView->addWidget(_recentsView);
    // This covers selections made with the keyboard or from code, which do not arrive through
    // itemWasClicked.
    for (DWWorkingImageBrowserView* browser : {_templatesView, _recentsView})
        connect(browser->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, browser] { imageBrowserSelectionDidChange(browser); });
    // Keeps the buttons in step when the page is switched by something other than
    // setSelectedTabIndex.
    connect(_tabView, &QStackedWidget::currentChanged, this, [this](int index) { tabViewDidSelectTabViewItem(index); });
    layout->addWidget(_windowBackground, 1);

    // The bottom band: opening another file, the quick comic and Choose.
    _bottomBackground = new DWSmoothBorderView(window);
    _bottomBackground->setColor(chooserBackgroundColor());
    _bottomBackground->setFixedHeight(56);
    auto* bottom = new QHBoxLayout(_bottomBackground);
    bottom->setContentsMargins(18, 10, 18, 10);
    auto* openOther = new QPushButton(LocalizedString(u"ComicChooserOpen"_s), _bottomBackground);
    openOther->setObjectName(u"openOther"_s);
    connect(openOther, &QPushButton::clicked, this, [this] {
        AppController::sharedAppController().openDocument(_window);
    });
    bottom->addWidget(openOther);
    bottom->addStretch(1);
    _quickButton = new QPushButton(LocalizedString(u"ComicChooserQuick"_s), _bottomBackground);
    _quickButton->setObjectName(u"quick"_s);
    _quickButton->setToolTip(LocalizedString(u"ComicChooserQuickTip"_s));
    connect(_quickButton, &QPushButton::clicked, this, [this] { quickComic(); });
    bottom->addWidget(_quickButton);
    _chooseButton = new QPushButton(LocalizedString(u"ComicChooserChoose"_s), _bottomBackground);
    _chooseButton->setObjectName(u"choose"_s);
    // Marks the button as the default one; the Return key inside a browser reaches chooseComic by
    // returnKeyPressedInCollectionView instead.
    _chooseButton->setDefault(true);
    connect(_chooseButton, &QPushButton::clicked, this, [this] { chooseComic(); });
    bottom->addWidget(_chooseButton);
    layout->addWidget(_bottomBackground);

    // The application's keys for new, open and quit work here too: the window has no menu.
    auto* newComic = new QShortcut(QKeySequence::New, window);
    connect(newComic, &QShortcut::activated, this, [] { AppController::sharedAppController().newDocument(); });
    auto* open = new QShortcut(QKeySequence::Open, window);
    connect(open, &QShortcut::activated, this, [this] { AppController::sharedAppController().openDocument(_window); });
    auto* quit = new QShortcut(QKeySequence::Quit, window);
    connect(quit, &QShortcut::activated, this, [] { AppController::sharedAppController().terminate(); });

    // The new buttons take the state held in the fields, because the setters send their signals
    // only when that state changes and the two must agree from the start.
    _chooseButton->setEnabled(_chooseButtonEnabled);
    _quickButton->setEnabled(_quickButtonEnabled);
    // Comes last because the sheet takes _window as its parent.
    _buildAlbumSheet();
}
