// The application controller: start-up (registered user defaults, the update settings, the
// screen resolution), the application's temporary folder and the list of document folders it
// deletes at quit, the font family lists the font palette offers, the system version, and the
// answers it gives as the media browser's configuration and to the consistency hot key.
// Windows (start window, about, preferences, mailing list) come with the application's shell.
//
// Temporary files: the application folder is a private (0700) folder made once per process in
// the system's temporary area; "ImageCache" and every document folder are made inside it, and
// only paths inside it are ever deleted.
//
// Main thread only, except the temporary folder and the list of document folders, which
// documents reach from their workers too.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class AboutController;
class ComicDocument;
class ComicWindow;
class QMenu;
class QUrl;
class QWidget;
class PreferencesController;
class UserDefaults;

// User defaults registered at start-up.
extern const QString UnitsPreference;                  // "units", 2
extern const QString HiddenOverrideWarningPreference;  // "hiddenOverrideWarning", YES
extern const QString DPIPreference;                    // "dpi", 72
extern const QString CheckCountPreference;             // "CheckCountPreference", 0
extern const QString CheckVersionPreference;           // "CheckVersionPreference", YES
extern const QString ShowMailingListDialogPreference;  // "ShowMailingListDialog", YES
extern const QString DetailsShown;                     // "DetailsShown", NO
extern const QString PanelOrderRowTolerance;           // "PanelOrderRowTolerance", 10.0
extern const QString VideoCameraPreference;            // "videoCamera", the first camera
// The update checker's settings: its feed address and whether it checks at launch (NO).
extern const QString UpdateFeedURLPreference;          // "UpdateFeedURL"
extern const QString UpdateCheckAtLaunchPreference;    // "UpdateCheckAtLaunch"

// The system-wide settings folder an administrator writes; the application never does.
extern const QString ApplicationSupportPath;           // "/etc/xdg/Brenk/Frambly Nixel"
extern const QString AdminSettingsFileName;            // "Admin Settings.plist"
extern const QString EnableUserUpdatesKey;             // "EnableUserUpdates"
// Where the user's own templates live, below the user's data folder.
extern const QString kRelativeTemplatesPath;           // "Brenk/Frambly Nixel/Templates"
// The folder of document folders inside the application temporary folder.
extern const QString kImageCacheFolderName;            // "ImageCache"

class AppController
{
public:
    static AppController& sharedAppController();

    // ---- Start-up ----

    // The class set-up, once: the user's template folder, the registered defaults, the update
    // settings and the main screen's resolution. Later calls do nothing.
    static void initialize();
    // The registered values of the start-up defaults ("videoCamera" is not among them: it is
    // registered when cameras are first asked for; "playSounds" never is).
    static QVariantMap registeredDefaultValues();
    // Registers "videoCamera" from the first camera the system lists, once per process, and
    // answers the value registered (empty when there is no camera). Start-up never asks, so
    // the camera system is loaded only by those who need a camera.
    static QString registerVideoCameraDefault();
    // The same from a list of camera ids; nothing is registered for an empty list.
    static QString _registerVideoCameraDefault(UserDefaults& defaults, const QStringList& cameraIDs);

    // The program's version: the bundle's "CFBundleVersion", else the application's version.
    static QString bundleVersion();

    // Builds the font family table (will-finish-launching).
    void applicationWillFinishLaunching();
    // The application never opens an untitled document at launch: the start window does.
    bool applicationShouldOpenUntitledFile() const { return false; }
    // Quit: deletes every registered document folder; the answer is always true (terminate now).
    bool applicationShouldTerminate();

    // ---- Documents ----

    // The documents open now, and the current one (the one whose window is main); not owned.
    void addDocument(ComicDocument* document);
    void removeDocument(ComicDocument* document);
    QList<ComicDocument*> documents() const { return _documents; }
    ComicDocument* currentDocument() const;
    void setCurrentDocument(ComicDocument* document);

    // ---- The document controller ----

    // The start window and the web-site manager come from another part of the program; until it
    // registers them, the start window's place is taken by a new comic from the blank template.
    // The start window also names the template of new blank comics (empty: the shipped one).
    using WindowAction = std::function<void()>;
    using TemplateQuery = std::function<QString()>;
    static void setComicChooserActions(WindowAction show, WindowAction hide, TemplateQuery blankTemplate = {});
    static void setSiteManagerAction(WindowAction show);
    void showComicChooser();
    void hideComicChooser();
    void showSiteManager();
    // Launch: the start window, or the files named (as paths or file URLs) when there are any.
    void applicationDidFinishLaunching(const QStringList& arguments = {});
    // Becoming active with no document open shows the start window.
    void applicationWillBecomeActive();

    // The template of new comics and converted older ones: the start window's choice, else the
    // blank template shipped with the application.
    static QString blankComicTemplatePath();
    // A new untitled comic from the blank template; nullptr (logged) on failure.
    ComicDocument* newDocument();
    // The open dialog; cancelled with no document open shows the start window.
    void openDocument(QWidget* parent = nullptr);
    // Opens the file (or brings its window forward when it is open) by its type; nullptr and
    // *error when it cannot be read.
    ComicDocument* openDocumentWithContentsOfURL(const QUrl& url, bool display, QString* error = nullptr);
    // Takes a document made elsewhere (a quick comic) and gives it its window.
    ComicDocument* showNewDocument(std::unique_ptr<ComicDocument> document, bool display = true);
    ComicWindow* windowForDocument(ComicDocument* document) const;
    // Save asks for a place when the document has none.
    bool saveDocument(ComicDocument* document, QWidget* parent = nullptr);
    bool saveDocumentAs(ComicDocument* document, QWidget* parent = nullptr);
    bool revertDocumentToSaved(ComicDocument* document, QWidget* parent = nullptr);
    // Save, Don't Save or Cancel for an edited document: true when it may close.
    bool reviewUnsavedDocument(ComicDocument* document, QWidget* window);
    // Closes the document's window and the document; false when the user kept it open.
    bool closeDocument(ComicDocument* document);
    // Quit: every edited document is reviewed; Cancel keeps all open (false). Otherwise all
    // close, the temporary folders go and the application quits.
    bool terminate(bool quitApplication = true);
    // Closes every window and document without asking, and deletes their temporary folders:
    // when the event loop ends, however it ended, while everything they reach still exists.
    void closeAllDocuments();
    // Tests: the question at close answered without a dialog (0 Save, 1 Don't Save, 2 Cancel)
    // and the save dialog's answer.
    static void setSaveQuestionHookForTesting(std::function<int(ComicDocument*)> hook);
    static void setSavePathHookForTesting(std::function<QString(ComicDocument*)> hook);

    // ---- Open Recent ----

    static constexpr int kMaximumRecentDocuments = 10;
    // The recent files, newest first, those no longer there left out.
    static QStringList recentDocumentPaths();
    static void noteRecentDocument(const QString& path);
    // Empties the list and says so (the recent-comics notification).
    static void clearRecentDocuments();
    void fillOpenRecentMenu(QMenu* menu);

    // ---- Temporary folders ----

    // Removes the application temporary folders of earlier runs whose process is gone (ours
    // only, never through links); answers how many went.
    static int removeStaleTempFolders(const QString& parent = QString());

    // The application temporary folder; "ImageCache" inside it is created on the first call.
    // Empty (logged) when the system's temporary area cannot hold one.
    static QString tempFolder();
    // The folder documents make their own folders in: tempFolder/ImageCache.
    static QString imageCacheFolder();
    // Registers a document folder for deletion at quit; an empty path is ignored.
    static void addDocumentTempPathForCleanup(const QString& path);
    // Unregisters the path and deletes the folder with everything in it (errors ignored).
    // Links inside are removed, never followed; a path outside the application temporary
    // folder is refused with a logged line.
    static void cleanupTempPath(const QString& path);
    // Deletes every registered folder and forgets the list.
    static void _removeDocumentTempPaths();
    // The registered folders (tests and diagnostics).
    static QStringList _documentTempPaths();
    // Whether the path lies inside the application temporary folder through real folders
    // (no link on the way), so that deleting it cannot reach anything else.
    static bool _isInsideTempFolder(const QString& path);

    // ---- Fonts ----

    static QStringList dialogueFontFamilyNames();
    static QStringList titleFontFamilyNames();
    static QStringList fxFontFamilyNames();
    static QStringList otherFontFamilyNames();

    // The class name of a resource (an object, or a shared pointer to one in a QVariant):
    // the resource palette groups resources by it. Empty for nil.
    static QString familyForResource(const QVariant& resource);

    // ---- System ----

    // The system version, read once each; -1 (logged "Unable to obtain system version: %1")
    // while it cannot be read, and read again on the next call.
    static int osVersionMajor();
    static int osVersionMinor();
    static int osVersionBugFix();
    // Component 0, 1 or 2 of a version text ("12", "6.1.0-18-amd64"); a missing minor or
    // bug-fix number reads as 0. -1 with *error set when the text holds no version.
    static int _systemVersionComponent(const QString& versionText, int index, long* error);

    // ---- Updates ----

    // Whether the user may be offered updates (YES unless the administrator settings say NO).
    static bool shouldEnableUserUpdates();
    // Reads the administrator settings into the user-updates flag.
    static void determineUserUpdateState();
    // The flag the first administrator settings file read of the paths gives; nothing when
    // none is read or it holds no "EnableUserUpdates". A file is read only when it is owned
    // by root and writable by nobody else (others are ignored with a logged line).
    static std::optional<bool> _userUpdateStateFromFiles(const QStringList& paths);
    // The look-up order: under "/Network" first, then the local file.
    static QStringList _adminSettingsPaths();
    static bool _adminSettingsFileIsTrusted(const QString& path);

    // Installed as a system package (below /usr/ or /opt/), not run from a build tree.
    static bool _installedInApplications();
    static bool _installedInApplications(const QString& applicationDirPath);
    // Installed, the data folder writable (or makeable), and the shipped templates there to be
    // taken out of the program's folder (a read-only install keeps them where they are).
    static bool _templatesShouldBeMoved();
    static bool _templatesShouldBeMoved(bool installed, const QString& source, const QString& supportFolder);
    // Moves the program's "Templates" folder to the data folder's, replacing an older copy there;
    // each failure is logged and start-up goes on.
    static void _moveTemplatesToApplicationSupport();
    static void _moveTemplates(const QString& source, const QString& supportFolder);
    // Installed, and the moved template folder exists as a folder.
    static bool _installCanHandleLightweightUpdates();
    // The shipped templates once moved ("Templates" in the data folder), the ones still in the
    // program's resources, and the user's own.
    static QString localTemplatesPath();
    static QString bundledTemplatesPath();
    static QString userTemplatesPath();
    // The shipped template package of that name ("Blank"), directly in the template folder or in
    // one of its category folders: the moved copy, else the program's; empty when neither is a
    // folder inside its template folder.
    static QString shippedTemplatePath(const QString& name);

    // Chooses the feed address and whether to check at launch from the application's version
    // and feed address (see _tweakUpdateFeedURL).
    static void _tweakUpdateFeedURLIfNeeded();
    // The three steps on the defaults given: an "a" or "A" in the version makes the feed
    // "<base>-alpha.<ext>", else a "b" or "B" "<base>-beta.<ext>", else a release build uses
    // "<base>-light.<ext>" when it can handle light updates and otherwise removes the feed
    // default. With updates allowed and "CheckVersionPreference" on, the launch count goes up
    // by one: a release checks at launch on every fifth launch (the count then starts again at
    // 0), a pre-release on every launch; otherwise checking at launch is off and the count
    // stays. An empty feed address writes no feed default.
    static void _tweakUpdateFeedURL(UserDefaults& defaults, const QString& version,
                                    const QString& feedURL, bool userUpdatesEnabled,
                                    bool canHandleLightweightUpdates);

    // ---- Application windows (AppController+Windows.cpp) ----

    // The menu's About, Preferences and mailing-list items: the window made on first use (kept
    // for the process) and shown in front.
    void showAboutPanel();
    void showPreferencesPanel();
    void showMailingListSignup();
    // At launch: the mailing-list window 5 s later, while "ShowMailingListDialog" is on.
    // Answers whether it was scheduled.
    bool scheduleMailingListSignup();
    AboutController* aboutController() const { return _aboutController; }
    PreferencesController* preferencesController() const { return _preferencesController; }

    // ---- Media browser and hot key ----

    // Whether the media browser uses the parser: YES unless "<name>Displayed" is set to NO.
    static bool shouldUseMediaParser(const QString& parserName);

private:
    AppController() = default;
    // At the process's static tear-down: what is still open is only let go of (see the source).
    ~AppController();

    QList<ComicDocument*> _documents;
    ComicDocument* _currentDocument = nullptr;
    // The documents this controller opened, with their windows.
    std::map<ComicDocument*, std::pair<std::unique_ptr<ComicDocument>, std::unique_ptr<ComicWindow>>> _owned;
    bool _terminating = false;
    ComicDocument* _showDocument(std::unique_ptr<ComicDocument> document, bool display);
    AboutController* _aboutController = nullptr;
    PreferencesController* _preferencesController = nullptr;
};

// The consistency hot key's identifier: signature "vald", number 0.
constexpr quint32 kValidateHotKeySignature = 0x76616c64;  // 'vald'
constexpr quint32 kValidateHotKeyNumber = 0;
constexpr int kEventNotHandledErr = -9874;

// The hot key was pressed with this identifier: a number other than 0 is refused (logged,
// kEventNotHandledErr); otherwise the current document's comic is checked and 0 is answered.
int handleHotKey(quint32 signature, quint32 number);
// Checks the current document's comic (its findings go to the log); nothing without a document.
void handleValidateHotKey();
