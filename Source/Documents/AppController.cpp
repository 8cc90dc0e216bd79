/*
 * Runs the application from launch to quit: start-up settings, open documents with their windows,
 * saving, temporary folders and the recent list. Opened and new documents meet in _showDocument,
 * which puts document and window together in _owned; the window's closed signal later takes them
 * out and frees them. _documents and _currentDocument hold bare pointers to the same documents, so
 * code that empties _owned must clear those too. _terminating keeps the closing of windows from
 * quitting or bringing back the chooser. Document folders are deleted through
 * removeInsideTempFolder, which checks their place first.
 */
#include "Documents/AppController.h"

#include "Canvas/ElementEditor.h"
#include "Nixel/NixelMode.h"
#include "Documents/Alerts.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/PackageFileDialog.h"
#include "Documents/ScriptingBus.h"
#include "Documents/ModelHooks.h"
#include "Foundation/Screen+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/Object.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ShapeResource.h"
#include "Styles/TailResource.h"

#include <QApplication>
#include <QCameraDevice>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>

#include <cxxabi.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <cerrno>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

const QString UnitsPreference = u"units"_s;
const QString HiddenOverrideWarningPreference = u"hiddenOverrideWarning"_s;
const QString DPIPreference = u"dpi"_s;
const QString CheckCountPreference = u"CheckCountPreference"_s;
const QString CheckVersionPreference = u"CheckVersionPreference"_s;
const QString ShowMailingListDialogPreference = u"ShowMailingListDialog"_s;
const QString DetailsShown = u"DetailsShown"_s;
const QString PanelOrderRowTolerance = u"PanelOrderRowTolerance"_s;
const QString VideoCameraPreference = u"videoCamera"_s;
const QString UpdateFeedURLPreference = u"UpdateFeedURL"_s;
const QString UpdateCheckAtLaunchPreference = u"UpdateCheckAtLaunch"_s;

const QString ApplicationSupportPath = u"/etc/xdg/Brenk/Frambly Nixel"_s;
const QString AdminSettingsFileName = u"Admin Settings.plist"_s;
const QString EnableUserUpdatesKey = u"EnableUserUpdates"_s;
const QString kRelativeTemplatesPath = u"Brenk/Frambly Nixel/Templates"_s;
const QString kImageCacheFolderName = u"ImageCache"_s;

namespace {

// ---- Process-wide state (main thread, except the temporary folder) ----

bool gUserUpdatesEnabled = true;
// Documents may make their folders on their restore workers: the list has its own lock.
std::mutex gDocumentPathsLock;
// Has no value until a path is registered, and again once _removeDocumentTempPaths has taken the
// list. Read and write it with gDocumentPathsLock held.
std::optional<QStringList> gDocumentPaths;
std::optional<QList<QStringList>> gFontFamilyTable;
// Major, minor and bug-fix numbers, kept after the first successful lookup; -1 means not known
// yet.
int gSystemVersion[3] = {-1, -1, -1};

// dir owns the folder on disk: when this object is destroyed at process exit, QTemporaryDir
// removes the folder and its contents.
struct TempFolder
{
    std::unique_ptr<QTemporaryDir> dir;
    QString path;       // canonical
};

// Makes the folder on the first call, from whichever thread that comes; call_once holds other
// callers back until path is set. After that the state is read without a lock, so nothing may
// change it later.
TempFolder& tempFolderState()
{
    static TempFolder folder;
    static std::once_flag made;
    std::call_once(made, [] {
        // One private folder per process: QTemporaryDir makes it with mode 0700 under a name
        // nobody can guess, so other users can neither read it nor plant anything in it.
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + u"/frambly-nixel-XXXXXX"_s);
        // Returning normally counts as done for call_once, so a failure is not retried: path stays
        // empty for the rest of the run and tempFolder answers an empty string.
        if (!dir->isValid()) {
            logFailure(u"Unable to create the application temporary folder in %1: %2"_s
                           .arg(QDir::tempPath(), dir->errorString()));
            return;
        }
        // _isInsideTempFolder compares paths as text. If the system's temporary folder is reached
        // through a link, the unresolved path would not match the canonical parents it is compared
        // with.
        folder.path = QFileInfo(dir->path()).canonicalFilePath();
        // Created only inside our own folder; failure is noticed by the documents.
        QDir(folder.path).mkdir(kImageCacheFolderName);
        // Names the process that owns the folder, so that a later run can tell a crashed
        // run's folder from a running one's.
        QFile owner(folder.path + u"/owner.pid"_s);
        if (owner.open(QIODevice::WriteOnly))
            owner.write(QByteArray::number(qint64(::getpid())));
        // Handing over the directory object keeps the folder alive; left in the local variable, it
        // would delete the folder at the end of this lambda.
        folder.dir = std::move(dir);
    });
    return folder;
}

// The path inside root ("a/b"), or nothing when it is not strictly inside.
std::optional<QString> relativeInside(const QString& path, const QString& root)
{
    // The slash is part of the prefix so that a sibling with a longer name does not match: for
    // root "/tmp/a", "/tmp/ab" gives nothing and "/tmp/a/b" gives "b". The root itself gives
    // nothing either, which keeps it from being deleted as one of its own items.
    if (root.isEmpty() || !path.startsWith(root + u'/'))
        return std::nullopt;
    const QString rest = path.mid(root.size() + 1);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

// The one way document folders are deleted here. An empty path is ignored quietly, while a path
// outside the application's folder is refused and logged. The error code overload is used so that
// a file system failure does not throw.
void removeInsideTempFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    if (!AppController::_isInsideTempFolder(path)) {
        logFailure(u"Refusing to delete %1: it is not inside the application temporary folder"_s.arg(path));
        return;
    }
    // remove_all removes links themselves and never descends through them.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(QDir::cleanPath(path)).toStdString()), error);
}

// The C++ name of a class, without namespaces.
QString demangledClassName(const std::type_info& type)
{
    int status = 0;
    // The returned text is allocated with malloc, hence the free below, which also accepts the
    // null of a failed call. On failure the mangled name is used instead.
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && plain ? QString::fromLatin1(plain) : QString::fromLatin1(type.name());
    std::free(plain);
    return name.section(u"::"_s, -1);
}

const QList<QStringList>& fontFamilyTable()
{
    // The position of a row is its meaning: dialogue, title, effects and other fonts are read as
    // rows 0 to 3 by the functions below. Reordering the rows changes which menu or list gets
    // which fonts.
    if (!gFontFamilyTable) {
        gFontFamilyTable = QList<QStringList>{
            {u"Three Arrows"_s, u"A.C.M.E. Secret Agent"_s, u"AntiHero Intl BB"_s, u"Blambot Casual"_s,
             u"Boopee"_s, u"Comic Geek"_s, u"DigitalStrip"_s, u"Hired Goons BB"_s,
             u"Lint McCree Intl BB"_s, u"Manga Temple"_s, u"Minya Nouvelle"_s,
             u"WebLetterer Pro BB"_s, u"Zap Raygun V2.0"_s},
            {u"Anklepants"_s, u"Antigrav BB"_s, u"Barbatrick"_s, u"Berylium"_s, u"Betty Noir"_s,
             u"Borg 9"_s, u"Bullpen"_s, u"Butterbelly"_s, u"Crystal Radio Kit"_s, u"Cyrano BB"_s,
             u"Edmunds"_s, u"Edmunds Distressed"_s, u"Feast of Flesh BB"_s, u"Foo"_s,
             u"Good Times"_s, u"Husky Stash"_s, u"Men of Science"_s, u"Neuropolitical"_s,
             u"Pakenham Kayo"_s, u"Saved By Zero"_s, u"Seven Monkey Fury BB"_s, u"Squealer"_s,
             u"Superheterodyne"_s, u"Vinque"_s, u"Zorque"_s},
            {u"BadaBoom BB"_s, u"BarBrawl BB"_s, u"Biometric Joe"_s, u"BloodyMurder BB"_s,
             u"Char BB"_s, u"DeathRattle BB"_s, u"Entrails BB"_s, u"GlassJaw BB"_s, u"Green Fuz"_s,
             u"Nightporter"_s, u"RackumFrackum Intl BB"_s, u"Shinobi BB"_s, u"Shlop"_s,
             u"Umberto"_s, u"Vademecum"_s, u"Walshes"_s, u"Zooom BB"_s},
            {u"256 Bytes"_s, u"Arrr Matey BB"_s, u"Bullpen 3D"_s, u"Degrassi"_s,
             u"Earwig Factory"_s, u"Pricedown"_s, u"Ennobled Pet"_s, u"Knuckle Down"_s,
             u"Lilliput Steps"_s, u"Mail Ray Stuff"_s, u"Planet Benson 2"_s, u"PottyMouth BB"_s,
             u"Rafika"_s, u"Squealer Embossed"_s, u"Wet Petx"_s},
        };
    }
    return *gFontFamilyTable;
}

// The index must be 0, 1 or 2, since it addresses the cache before anything checks it. A failed
// lookup is not cached, so the next call tries and logs again.
int systemVersion(int index)
{
    int& cached = gSystemVersion[index];
    if (cached >= 0)
        return cached;
    // The distribution's version when it has a number; the kernel's otherwise.
    QString text = QSysInfo::productVersion();
    // Rolling distributions may have no version, or one that starts with a word; the parser below
    // needs a leading digit.
    if (text.isEmpty() || !text.front().isDigit())
        text = QSysInfo::kernelVersion();
    long error = 0;
    const int value = AppController::_systemVersionComponent(text, index, &error);
    if (value < 0) {
        logFailure(u"Unable to obtain system version: %1"_s.arg(error));
        return -1;
    }
    cached = value;
    return cached;
}

// The application's own settings: its version and the address of its update feed.
QString bundleFeedURL()
{
    const QString infoPath = Bundle::mainBundle().pathForResource(u"Info"_s, u"plist"_s);
    if (infoPath.isEmpty())
        return QString();
    const std::optional<QVariantMap> info = PropertyList::dictionaryWithContentsOfFile(infoPath);
    return info ? info->value(UpdateFeedURLPreference).toString() : QString();
}

} // namespace

QString AppController::bundleVersion()
{
    // The property list wins over the version given to QCoreApplication. A missing file, an
    // unreadable one and an empty entry all fall through to the latter.
    const QString infoPath = Bundle::mainBundle().pathForResource(u"Info"_s, u"plist"_s);
    if (!infoPath.isEmpty()) {
        if (const std::optional<QVariantMap> info = PropertyList::dictionaryWithContentsOfFile(infoPath)) {
            const QString version = info->value(u"CFBundleVersion"_s).toString();
            if (!version.isEmpty())
                return version;
        }
    }
    return QCoreApplication::applicationVersion();
}

// ---- Start-up ----

AppController& AppController::sharedAppController()
{
    static AppController controller;
    return controller;
}

QVariantMap AppController::registeredDefaultValues()
{
    return {
        {UnitsPreference, 2},
        {HiddenOverrideWarningPreference, true},
        {DPIPreference, 72},
        {UpdateCheckAtLaunchPreference, false},
        {CheckCountPreference, 0},
        {CheckVersionPreference, true},
        {ShowMailingListDialogPreference, true},
        {DetailsShown, false},
        {PanelOrderRowTolerance, 10.0f},
    };
}

void AppController::initialize()
{
    // Later calls do nothing. The flag is a plain bool, so the first call belongs on the main
    // thread, before other threads can call this.
    static bool initialized = false;
    if (initialized)
        return;
    initialized = true;

    // The user's own template folder; failure is noticed where templates are saved.
    const QString templates = userTemplatesPath();
    if (!templates.isEmpty())
        QDir().mkpath(templates);
    // Must come before the update settings are worked out, because those read
    // CheckVersionPreference and CheckCountPreference, which have no stored value on a first
    // launch.
    UserDefaults::standardUserDefaults().registerDefaults(registeredDefaultValues());
    _tweakUpdateFeedURLIfNeeded();
    // The move follows the update settings, which look for the local template folder. Templates
    // moved in this run therefore count for the light feed from the next launch on.
    if (_templatesShouldBeMoved())
        _moveTemplatesToApplicationSupport();
    // Fills the resolution cache on the main thread before any background renderer asks.
    dpi(menuBarScreen());
    // Elements made or read from now on get the canvas's editors.
    ElementEditor::registerEditors();
    ComicDocument::registerMultiEditor();
    // Photos get the editor with the image-editing button.
    NixelMode::startUp();
}

QString AppController::_registerVideoCameraDefault(UserDefaults& defaults, const QStringList& cameraIDs)
{
    // No camera, or a first one without an identifier, registers nothing and answers an empty
    // string. Otherwise the first camera in the list becomes the default.
    if (cameraIDs.isEmpty() || cameraIDs.front().isEmpty())
        return QString();
    defaults.registerDefaults({{VideoCameraPreference, cameraIDs.front()}});
    return cameraIDs.front();
}

QString AppController::registerVideoCameraDefault()
{
    // An empty answer is remembered as well, so the cameras are listed once per process and one
    // plugged in later does not change the registered default.
    static std::optional<QString> registered;
    if (!registered) {
        QStringList ids;
        for (const QCameraDevice& camera : QMediaDevices::videoInputs())
            ids.append(QString::fromUtf8(camera.id()));
        registered = _registerVideoCameraDefault(UserDefaults::standardUserDefaults(), ids);
    }
    return *registered;
}

void AppController::applicationWillFinishLaunching()
{
    // Builds the table at launch, so that later font lookups just read it.
    fontFamilyTable();
}

bool AppController::applicationShouldTerminate()
{
    _removeDocumentTempPaths();
    return true;
}

// ---- Documents ----

void AppController::addDocument(ComicDocument* document)
{
    if (document && !_documents.contains(document)) {
        _documents.append(document);
        ScriptingBus::shared().documentOpened(document);
    }
}

void AppController::removeDocument(ComicDocument* document)
{
    // The current document is compared and cleared here because it is a bare pointer; left alone,
    // it would dangle once the caller frees the document.
    _documents.removeAll(document);
    ScriptingBus::shared().documentClosed(document);
    if (_currentDocument == document)
        _currentDocument = nullptr;
}

ComicDocument* AppController::currentDocument() const
{
    return _currentDocument;
}

void AppController::setCurrentDocument(ComicDocument* document)
{
    _currentDocument = document;
}

// ---- Temporary folders ----

QString AppController::tempFolder()
{
    return tempFolderState().path;
}

QString AppController::imageCacheFolder()
{
    // Stays empty when the root could not be made; joining the name to an empty root would give a
    // folder at the top of the file system.
    const QString root = tempFolder();
    return root.isEmpty() ? QString() : root + u'/' + kImageCacheFolderName;
}

void AppController::addDocumentTempPathForCleanup(const QString& path)
{
    if (path.isEmpty())
        return;
    std::lock_guard guard(gDocumentPathsLock);
    if (!gDocumentPaths)
        gDocumentPaths = QStringList();
    gDocumentPaths->append(path);
}

void AppController::cleanupTempPath(const QString& path)
{
    {
        // The lock covers the list alone. Deleting happens after it is released, so a large folder
        // does not hold up workers that are registering theirs. The path need not have been
        // registered to be deleted.
        std::lock_guard guard(gDocumentPathsLock);
        if (gDocumentPaths)
            gDocumentPaths->removeAll(path);
    }
    removeInsideTempFolder(path);
}

void AppController::_removeDocumentTempPaths()
{
    QStringList paths;
    {
        std::lock_guard guard(gDocumentPathsLock);
        // The list is taken whole and reset under the lock, so a second call finds nothing to do
        // and a path registered meanwhile starts a new list.
        if (!gDocumentPaths)
            return;
        paths = *gDocumentPaths;
        gDocumentPaths.reset();
    }
    for (const QString& path : paths)
        removeInsideTempFolder(path);
}

QStringList AppController::_documentTempPaths()
{
    std::lock_guard guard(gDocumentPathsLock);
    return gDocumentPaths.value_or(QStringList());
}

bool AppController::_isInsideTempFolder(const QString& path)
{
    // With no root the answer is false, so nothing can be deleted when the temporary folder was
    // not made. Relative paths are refused because their meaning depends on the working directory.
    const QString root = tempFolder();
    if (root.isEmpty() || path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    // Dots are resolved before comparing: with root "/tmp/r", the path "/tmp/r/../x" becomes
    // "/tmp/x" and is refused, though its text starts with the root.
    const QString cleaned = QDir::cleanPath(path);
    if (!relativeInside(cleaned, root))
        return false;
    // Every folder between the root and the item must be a real folder: a link on the way
    // could lead anywhere.
    const QString parent = QFileInfo(cleaned).path();
    // An item directly in the root needs no further check. Deeper ones, such as "/tmp/r/a/b", need
    // "/tmp/r/a" to equal its canonical form; a missing parent has an empty canonical path and
    // fails too. The last component may itself be a link, because deletion removes the link and
    // not its target.
    if (parent != root) {
        const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
        if (canonicalParent != parent)
            return false;
        if (!relativeInside(canonicalParent, root))
            return false;
    }
    return true;
}

// ---- Fonts ----

QStringList AppController::dialogueFontFamilyNames() { return fontFamilyTable().at(0); }
QStringList AppController::titleFontFamilyNames() { return fontFamilyTable().at(1); }
QStringList AppController::fxFontFamilyNames() { return fontFamilyTable().at(2); }
QStringList AppController::otherFontFamilyNames() { return fontFamilyTable().at(3); }

QString AppController::familyForResource(const QVariant& resource)
{
    // The tests run from the most telling to the least: an Object names itself, a QObject is asked
    // through its meta-object, outlines and tails are looked at by their real class, and what
    // remains is named by its declared type. A null pointer falls through to that last step.
    if (!resource.isValid())
        return QString();
    if (const std::shared_ptr<Object> object = sharedObjectFromVariant(resource))
        return object->className();
    if (resource.canConvert<QObject*>()) {
        if (const QObject* object = resource.value<QObject*>())
            return QString::fromLatin1(object->metaObject()->className());
    }
    // Outlines and tails come in several classes behind one pointer type: the object's own.
    if (resource.metaType() == QMetaType::fromType<std::shared_ptr<ShapeResource>>()) {
        // typeid of the object itself gives its actual class; the type held by the variant would
        // say ShapeResource for each kind of outline.
        if (const auto shape = resource.value<std::shared_ptr<ShapeResource>>())
            return demangledClassName(typeid(*shape));
    }
    if (resource.metaType() == QMetaType::fromType<std::shared_ptr<TailResource>>()) {
        if (const auto tail = resource.value<std::shared_ptr<TailResource>>())
            return demangledClassName(typeid(*tail));
    }
    // A shared pointer to a plain class: the class named inside "std::shared_ptr<...>".
    QString name = QString::fromLatin1(resource.metaType().name());
    // For "std::shared_ptr<Sheet>" the bracket is at 15 and the size is 22, so mid(16, 5) leaves
    // "Sheet". A name without brackets is returned whole.
    const qsizetype open = name.indexOf(u'<');
    if (open >= 0 && name.endsWith(u'>'))
        name = name.mid(open + 1, name.size() - open - 2).trimmed();
    return name;
}

// ---- System ----

int AppController::_systemVersionComponent(const QString& versionText, int index, long* error)
{
    // Sets the error when the caller asked for it and gives the -1 that callers test for; error
    // may be null.
    auto fail = [&] {
        if (error)
            *error = -1;
        return -1;
    };
    if (index < 0 || index > 2)
        return fail();
    // The leading run of digits and dots: "6.1.0-18-amd64" gives "6.1.0".
    qsizetype end = 0;
    while (end < versionText.size() && (versionText[end].isDigit() || versionText[end] == u'.'))
        ++end;
    // "22.04" splits into "22" and "04", so index 0 gives 22 and index 1 gives 4. Text that does
    // not begin with a digit has an empty first part and fails.
    const QStringList parts = versionText.left(end).split(u'.');
    if (parts.isEmpty() || parts.front().isEmpty())
        return fail();
    // A part that is absent counts as zero instead of an error: "12" is read as 12, 0, 0.
    if (index >= parts.size() || parts[index].isEmpty())
        return 0;
    bool ok = false;
    const int value = parts[index].toInt(&ok);
    return ok && value >= 0 ? value : fail();
}

int AppController::osVersionMajor() { return systemVersion(0); }
int AppController::osVersionMinor() { return systemVersion(1); }
int AppController::osVersionBugFix() { return systemVersion(2); }

// ---- Updates ----

bool AppController::shouldEnableUserUpdates()
{
    return gUserUpdatesEnabled;
}

QStringList AppController::_adminSettingsPaths()
{
    const QString local = ApplicationSupportPath + u'/' + AdminSettingsFileName;
    // The order matters: the first file that can be used decides, so the network's settings win
    // over the machine's own.
    return {u"/Network"_s + local, local};
}

bool AppController::_adminSettingsFileIsTrusted(const QString& path)
{
    struct stat info {};
    // stat follows links, so the owner and mode tested are those of the file that will be read. A
    // path that cannot be examined is refused.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (!S_ISREG(info.st_mode) || info.st_uid != 0)
        return false;
    // Writable by root alone: no write bit for others, nor for a group other than root's.
    if (info.st_mode & S_IWOTH)
        return false;
    if ((info.st_mode & S_IWGRP) && info.st_gid != 0)
        return false;
    return true;
}

std::optional<bool> AppController::_userUpdateStateFromFiles(const QStringList& paths)
{
    // A missing, rejected or unreadable file passes the decision to the next path. No value means
    // that no setting was found, which is different from false: the caller then leaves the state
    // as it is.
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            continue;
        if (!_adminSettingsFileIsTrusted(path)) {
            logFailure(u"Ignoring administrator settings %1: not owned by root or writable by others"_s.arg(path));
            continue;
        }
        const std::optional<QVariantMap> settings = PropertyList::dictionaryWithContentsOfFile(path);
        if (!settings)
            continue;
        // The first settings read decide, whether or not they say anything about updates.
        if (!settings->contains(EnableUserUpdatesKey))
            return std::nullopt;
        const QVariant value = settings->value(EnableUserUpdatesKey);
        // Booleans are taken as they are; other values count as numbers, so 0 turns updates off
        // and 1 turns them on.
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        return value.toLongLong() != 0;
    }
    return std::nullopt;
}

void AppController::determineUserUpdateState()
{
    // Without an administrator's setting the current state stands, which is enabled at process
    // start.
    if (const std::optional<bool> enabled = _userUpdateStateFromFiles(_adminSettingsPaths()))
        gUserUpdatesEnabled = *enabled;
}

bool AppController::_installedInApplications(const QString& applicationDirPath)
{
    const QString path = QDir::cleanPath(applicationDirPath);
    // The trailing slash limits the match to whole folder names: "/opt/app" matches and
    // "/optional/app" does not.
    return path.startsWith(u"/usr/"_s) || path.startsWith(u"/opt/"_s);
}

bool AppController::_installedInApplications()
{
    return _installedInApplications(QCoreApplication::applicationDirPath());
}

QString AppController::localTemplatesPath()
{
    const QString support = applicationSupportFolder();
    return support.isEmpty() ? QString() : support + u"/Templates"_s;
}

QString AppController::bundledTemplatesPath()
{
    return applicationResourcesPath() + u"/Templates"_s;
}

QString AppController::shippedTemplatePath(const QString& name)
{
    // The local folder is searched first, so a template there hides a bundled one of the same
    // name, wherever in the folder it is found.
    for (const QString& folder : {localTemplatesPath(), bundledTemplatesPath()}) {
        // A package is a folder; one reached through a link out of its template folder is not taken.
        const QString canonicalFolder = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
        if (canonicalFolder.isEmpty())
            continue;
        // Directly in the folder, else in its categories (by name).
        QStringList places{folder};
        // Folders that carry the template extension are packages, not categories, and are left out
        // so that the search does not look inside a template.
        for (const QString& category : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            if (!category.endsWith(FYTemplateExtension))
                places.append(folder + u'/' + category);
        for (const QString& place : std::as_const(places)) {
            const QString path = place + u'/' + name + u'.' + FYTemplateExtension;
            const QFileInfo info(path);
            // The canonical path must lie below the canonical template folder, so both sides have
            // their links resolved; comparing with the plain folder name would reject templates
            // when the folder itself is reached through a link.
            if (info.isDir() && info.canonicalFilePath().startsWith(canonicalFolder + u'/'))
                return path;
        }
    }
    return QString();
}

namespace {

// Whether a folder could be made at path: it, or the nearest folder above it that exists, is writable.
bool canWriteOrMake(const QString& path)
{
    QFileInfo info(path);
    // Climbs one folder at a time: for "/etc/a/b" where just "/etc" exists, the answer depends on
    // whether "/etc" is a writable folder. At the top a path is its own parent, which ends the
    // loop.
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath())
            return false;
        info = QFileInfo(parent);
    }
    return info.isDir() && info.isWritable();
}

} // namespace

bool AppController::_templatesShouldBeMoved()
{
    return _templatesShouldBeMoved(_installedInApplications(), bundledTemplatesPath(), applicationSupportFolder());
}

bool AppController::_templatesShouldBeMoved(bool installed, const QString& source, const QString& supportFolder)
{
    // The move needs both ends: a support folder that can be written or made, and a source that
    // can be taken away.
    if (!installed || supportFolder.isEmpty() || !canWriteOrMake(supportFolder))
        return false;
    const QFileInfo templates(source);
    // Taking a folder out of its parent changes the parent, so it is the parent's write permission
    // that is tested.
    return templates.isDir() && QFileInfo(templates.absolutePath()).isWritable();
}

void AppController::_moveTemplatesToApplicationSupport()
{
    _moveTemplates(bundledTemplatesPath(), applicationSupportFolder());
}

void AppController::_moveTemplates(const QString& source, const QString& supportFolder)
{
    // Read before anything is changed, because the steps below may empty the destination and must
    // not do so unless there is something to put there.
    const bool hasSource = QFileInfo(source).isDir();
    const QString destination = supportFolder + u"/Templates"_s;
    if (!QFileInfo(supportFolder).isDir()) {
        std::error_code error;
        std::filesystem::create_directories(QFile::encodeName(supportFolder).toStdString(), error);
        // Permissions are set on a folder made here; one that was already there keeps its own.
        // They give owner and group full access and others reading and entering.
        if (!error)
            QFile::setPermissions(supportFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                     | QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                     | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                     | QFileDevice::ExeOther);
        else
            logFailure(u"failed to create Application Support folder: '%1' error: %2"_s.arg(
                supportFolder, QString::fromStdString(error.message())));
    } else if (QFileInfo::exists(destination)) {
        // Without a source there is nothing to replace the installed templates, so they stay. With
        // one, the old folder goes first, because a rename does not replace a folder that has
        // contents.
        if (!hasSource)
            return;
        // Only ever a copy of the shipped templates: the user's own live elsewhere.
        if (!QDir(destination).removeRecursively())
            logFailure(u"failed to remove templates, error: %1"_s.arg(u"could not delete %1"_s.arg(destination)));
    }
    if (!hasSource)
        return;
    // Within one file system this moves the whole folder in a single step, and nothing is left to
    // tidy up.
    if (QDir().rename(source, destination))
        return;
    // Another file system: copied, then taken out of the program's folder.
    std::error_code error;
    std::filesystem::copy(QFile::encodeName(source).toStdString(), QFile::encodeName(destination).toStdString(),
                          std::filesystem::copy_options::recursive, error);
    // The source is removed after a complete copy, so a failed copy leaves the shipped templates
    // where they were.
    if (!error && QDir(source).removeRecursively())
        return;
    // A partial copy is taken away again, since shippedTemplatePath looks in this folder first and
    // could pick an incomplete template. If the copy succeeded and just the removal failed, the
    // copy stays and the failure is logged.
    if (error)
        QDir(destination).removeRecursively();
    logFailure(u"failed to move templates from '%1' to '%2'"_s.arg(source, destination));
}

QString AppController::userTemplatesPath()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + u'/' + kRelativeTemplatesPath;
}

bool AppController::_installCanHandleLightweightUpdates()
{
    // Needs an installed program and templates already in the support folder.
    return _installedInApplications() && QFileInfo(localTemplatesPath()).isDir();
}

// Works from its arguments and the given defaults alone. It settles two things at each launch:
// which feed address is stored, by the kind of version, and whether this launch checks for
// updates.
void AppController::_tweakUpdateFeedURL(UserDefaults& defaults, const QString& version,
                                        const QString& feedURL, bool userUpdatesEnabled,
                                        bool canHandleLightweightUpdates)
{
    // The letter decides: "2.0a3" is an alpha, "2.0b1" a beta and "2.0" a release. Alpha is tested
    // first, so a version with both letters counts as alpha.
    const bool alpha = version.contains(u'a', Qt::CaseInsensitive);
    const bool beta = !alpha && version.contains(u'b', Qt::CaseInsensitive);
    const bool release = !alpha && !beta;

    // The base is the address without the extension of its last component.
    const qsizetype slash = feedURL.lastIndexOf(u'/');
    const qsizetype dot = feedURL.lastIndexOf(u'.');
    // The dot must follow the last slash with at least one character between, and must not end the
    // address. "updates/feed.xml" has its slash at 7 and its dot at 12, giving "updates/feed" and
    // "xml", so the beta feed is "updates/feed-beta.xml". A dot in an earlier part is not taken
    // for an extension.
    const bool hasExtension = dot > slash + 1 && dot < feedURL.size() - 1;
    const QString base = hasExtension ? feedURL.left(dot) : feedURL;
    const QString extension = hasExtension ? feedURL.mid(dot + 1) : QString();
    auto feed = [&](const QString& suffix) {
        return extension.isEmpty() ? u"%1-%2"_s.arg(base, suffix)
                                   : u"%1-%2.%3"_s.arg(base, suffix, extension);
    };
    // A release that cannot take light updates has its stored address removed, which also clears
    // one that an earlier alpha or beta left behind.
    if (feedURL.isEmpty() || (release && !canHandleLightweightUpdates))
        defaults.removeObjectForKey(UpdateFeedURLPreference);
    else
        defaults.setString(feed(alpha ? u"alpha"_s : beta ? u"beta"_s : u"light"_s),
                           UpdateFeedURLPreference);

    if (userUpdatesEnabled && defaults.boolForKey(CheckVersionPreference)) {
        // Counts this launch. For a release, a stored 3 becomes 4 and no check is made; the next
        // launch reaches 5, turns the check on and stores 0, so one launch in five checks. Alphas
        // and betas check at each launch and keep the count at 0.
        const qint64 count = defaults.integerForKey(CheckCountPreference) + 1;
        if (release) {
            const bool check = count % 5 == 0;
            defaults.setBool(check, UpdateCheckAtLaunchPreference);
            defaults.setInteger(check ? 0 : count, CheckCountPreference);
        } else {
            defaults.setBool(true, UpdateCheckAtLaunchPreference);
            defaults.setInteger(0, CheckCountPreference);
        }
    } else {
        // The count is left alone, so it goes on from there if updates are allowed again.
        defaults.setBool(false, UpdateCheckAtLaunchPreference);
    }
}

void AppController::_tweakUpdateFeedURLIfNeeded()
{
    // Must run first: shouldEnableUserUpdates below returns the state that this call settles.
    determineUserUpdateState();
    _tweakUpdateFeedURL(UserDefaults::standardUserDefaults(), bundleVersion(), bundleFeedURL(),
                        shouldEnableUserUpdates(), _installCanHandleLightweightUpdates());
}

// ---- Media browser and hot key ----

bool AppController::shouldUseMediaParser(const QString& parserName)
{
    // A parser called "Photos" is looked up as "PhotosDisplayed". A key without a value means yes,
    // so a new parser shows until it is turned off; the presence test is needed because boolForKey
    // alone cannot tell absent from false.
    const QString key = u"%1Displayed"_s.arg(parserName);
    const QVariant value = UserDefaults::standardUserDefaults().objectForKey(key);
    return !value.isValid() || UserDefaults::standardUserDefaults().boolForKey(key);
}

int handleHotKey(quint32 /*signature*/, quint32 number)
{
    // Other numbers are reported as not handled; 0 tells the caller that the key was dealt with.
    if (number != kValidateHotKeyNumber) {
        logFailure(u"Unexpected hot key pressed."_s);
        return kEventNotHandledErr;
    }
    handleValidateHotKey();
    return 0;
}

void handleValidateHotKey()
{
    ComicDocument* document = AppController::sharedAppController().currentDocument();
    if (!document || !document->comic())
        return;
    ModelHooks::validateComic(*document->comic());
}

// ============================================================================================
// The document controller
// ============================================================================================

namespace {

// An empty function means that nothing was installed, and each use tests for that before calling.
// The chooser's show action also decides what happens when the last comic closes.
AppController::WindowAction gShowChooser;
AppController::WindowAction gHideChooser;
AppController::TemplateQuery gChooserTemplate;
AppController::WindowAction gShowSiteManager;
std::function<int(ComicDocument*)> gSaveQuestionHook;
std::function<QString(ComicDocument*)> gSavePathHook;

const QString kRecentDocumentsKey = u"RecentDocuments"_s;

}

void AppController::setComicChooserActions(WindowAction show, WindowAction hide, TemplateQuery blankTemplate)
{
    gShowChooser = std::move(show);
    gHideChooser = std::move(hide);
    gChooserTemplate = std::move(blankTemplate);
}

void AppController::setSiteManagerAction(WindowAction show)
{
    gShowSiteManager = std::move(show);
}

void AppController::showComicChooser()
{
    // newDocument hides the chooser and opens a template, so this fallback ends in _showDocument
    // like any other opening.
    if (gShowChooser) {
        gShowChooser();
        return;
    }
    // Until the start window exists, a blank comic takes its place.
    newDocument();
}

void AppController::hideComicChooser()
{
    if (gHideChooser)
        gHideChooser();
}

void AppController::showSiteManager()
{
    if (gShowSiteManager)
        gShowSiteManager();
}

void AppController::applicationDidFinishLaunching(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // Text with "://" is taken as an address; other arguments are file names, made absolute
        // against the working directory.
        const QUrl url = argument.contains(u"://"_s) ? QUrl(argument) : QUrl::fromLocalFile(QFileInfo(argument).absoluteFilePath());
        QString error;
        if (!openDocumentWithContentsOfURL(url, true, &error))
            logFailure(u"error occurred opening %1: %2"_s.arg(argument, error));
    }
    // Tested after all arguments were tried: if each of them failed, the user still gets a window
    // to start from.
    if (_documents.isEmpty())
        showComicChooser();
    scheduleMailingListSignup();
}

void AppController::applicationWillBecomeActive()
{
    // Activation can also arrive while everything is being closed, when the list is already empty;
    // the flag keeps the chooser from reappearing then.
    if (_documents.isEmpty() && !_terminating)
        showComicChooser();
}

QString AppController::blankComicTemplatePath()
{
    // The chooser's choice comes first. An empty answer means it has none, and the shipped "Blank"
    // template is used.
    if (gChooserTemplate) {
        const QString chosen = gChooserTemplate();
        if (!chosen.isEmpty())
            return chosen;
    }
    return shippedTemplatePath(u"Blank"_s);
}

ComicDocument* AppController::newDocument()
{
    hideComicChooser();
    const QString path = blankComicTemplatePath();
    QString error;
    // A blank comic is a template opened like any other file, so it gets its window and its place
    // in _owned from the same code. With no template found, error stays empty and the log gives
    // its own reason.
    ComicDocument* document = path.isEmpty() ? nullptr
                                             : openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, &error);
    if (!document)
        logFailure(u"error occurred opening a new document: %1"_s.arg(path.isEmpty() ? u"no blank template"_s : error));
    return document;
}

void AppController::openDocument(QWidget* parent)
{
    // A cancelled dialog gives an empty path, which is no failure and shows no alert.
    const QString path = PackageFileDialog::getOpenPath(parent);
    if (!path.isEmpty()) {
        QString error;
        if (!openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, &error)) {
            Alerts::runWithKeys(u"OpenFailed"_s, u"OpenFailedMsg"_s, {QFileInfo(path).fileName(), error},
                                {u"OK"_s});
        }
    }
    // Opening hides the chooser before it knows whether the file can be read, so after a failure
    // with no comic open it has to be brought back.
    if (_documents.isEmpty())
        showComicChooser();
}

ComicDocument* AppController::openDocumentWithContentsOfURL(const QUrl& url, bool display, QString* error)
{
    hideComicChooser();
    const QString type = ComicDocument::typeForURL(url);
    if (type.isEmpty()) {
        if (error)
            *error = u"not a comic: %1"_s.arg(url.toString());
        return nullptr;
    }
    // The same file twice is one document.
    if (type != FYTemplateType) {
        // Canonical paths make a link and its target the same document. A file that does not exist
        // has an empty one and matches nothing. Templates skip this test, because each opening
        // makes a new comic.
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        for (ComicDocument* open : _documents) {
            if (!path.isEmpty() && QFileInfo(open->fileURL().toLocalFile()).canonicalFilePath() == path) {
                if (ComicWindow* window = windowForDocument(open); window && display)
                    window->showWindows();
                return open;
            }
        }
    }
    auto document = std::make_unique<ComicDocument>();
    if (!document->readFromURL(url, type, error)) {
        // The document is closed before the unique pointer frees it; it has not been registered
        // anywhere yet, so there is nothing else to undo.
        document->close();
        return nullptr;
    }
    if (type != FYTemplateType) {
        document->setFileURL(url);
        // A converted comic takes the current type but loses its address just below, so that
        // saveDocument asks for a place instead of writing over the old file. It is not noted as
        // recent either.
        document->setFileType(type == FY1DocumentType ? FYDocumentType : type);
        if (type == FY1DocumentType)
            document->setFileURL(QUrl());  // a converted comic is saved as a new package
        else
            noteRecentDocument(url.toLocalFile());
    } else {
        // No address is set, so a comic made from a template is untitled and its first save goes
        // through saveDocumentAs.
        document->setFileType(FYDocumentType);
    }
    return _showDocument(std::move(document), display);
}

ComicDocument* AppController::showNewDocument(std::unique_ptr<ComicDocument> document, bool display)
{
    if (!document)
        return nullptr;
    hideComicChooser();
    return _showDocument(std::move(document), display);
}

ComicDocument* AppController::_showDocument(std::unique_ptr<ComicDocument> owned, bool display)
{
    // Bare pointers are taken before ownership moves into _owned; after that, owned and window are
    // empty.
    ComicDocument* document = owned.get();
    auto window = std::make_unique<ComicWindow>(document);
    ComicWindow* shown = window.get();
    // Registered and made current before the window finishes loading below, so code run by that
    // step already finds the document and its window here.
    addDocument(document);
    setCurrentDocument(document);
    _owned[document] = {std::move(owned), std::move(window)};
    // The window must not be destroyed inside its own signal, so the work is put off to the next
    // turn of the event loop. The timer belongs to the application, not the window, because the
    // window is deleted while it runs.
    QObject::connect(shown, &ComicWindow::closed, shown, [this, document] {
        // After the close event has run its course.
        QTimer::singleShot(0, qApp, [this, document] {
            // The document may have gone in the meantime, as in closeAllDocuments, and then there
            // is nothing left to do. The captured pointer serves as a key and is not followed
            // before this test.
            auto found = _owned.find(document);
            if (found == _owned.end())
                return;
            // Taken out of the map before anyone is told, so windowForDocument no longer finds a
            // window that is about to go.
            auto entry = std::move(found->second);
            _owned.erase(found);
            removeDocument(document);
            // The order counts: the window was built on the document and goes first, the document
            // is then closed, and its folder is removed while it can still be asked for the path.
            entry.second.reset();
            entry.first->close();
            cleanupTempPath(entry.first->tempFolder());
            entry.first.reset();
            // Without a start window, closing the last comic ends the application.
            if (_documents.isEmpty() && !_terminating) {
                if (gShowChooser)
                    showComicChooser();
                else
                    QCoreApplication::quit();
            }
        });
    });
    shown->windowControllerDidLoadNib();
    if (display)
        shown->showWindows();
    return document;
}

ComicWindow* AppController::windowForDocument(ComicDocument* document) const
{
    const auto found = _owned.find(document);
    return found == _owned.end() ? nullptr : found->second.second.get();
}

void AppController::setSaveQuestionHookForTesting(std::function<int(ComicDocument*)> hook)
{
    gSaveQuestionHook = std::move(hook);
}

void AppController::setSavePathHookForTesting(std::function<QString(ComicDocument*)> hook)
{
    gSavePathHook = std::move(hook);
}

bool AppController::saveDocument(ComicDocument* document, QWidget* parent)
{
    if (!document)
        return false;
    // A comic without an address, or of another type, has no package to write to and is handed to
    // Save As.
    if (!document->fileURL().isValid() || document->fileType() != FYDocumentType)
        return saveDocumentAs(document, parent);
    QString error;
    if (!document->saveToURL(document->fileURL(), FYDocumentType, &error)) {
        Alerts::runWithKeys(u"SaveFailed"_s, u"SaveFailedMsg"_s, {document->displayName(), error}, {u"OK"_s});
        return false;
    }
    noteRecentDocument(document->fileURL().toLocalFile());
    return true;
}

bool AppController::saveDocumentAs(ComicDocument* document, QWidget* parent)
{
    if (!document)
        return false;
    QString path;
    if (gSavePathHook) {
        path = gSavePathHook(document);
    } else {
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // Suggests the present file, or else the export name in the user's documents folder.
        const QString suggested = document->fileURL().isValid()
                                      ? document->fileURL().toLocalFile()
                                      : documents + u'/' + document->exportName() + u'.' + FYDocumentExtension;
        path = PackageFileDialog::getSavePath(parent, suggested);
    }
    // An empty path means the user cancelled: false without an alert, which reviewUnsavedDocument
    // takes as a reason not to close.
    if (path.isEmpty())
        return false;
    QString error;
    if (!document->saveToURL(QUrl::fromLocalFile(path), FYDocumentType, &error)) {
        Alerts::runWithKeys(u"SaveFailed"_s, u"SaveFailedMsg"_s, {QFileInfo(path).fileName(), error}, {u"OK"_s});
        return false;
    }
    document->setFileType(FYDocumentType);
    noteRecentDocument(path);
    return true;
}

bool AppController::revertDocumentToSaved(ComicDocument* document, QWidget*)
{
    if (!document || !document->fileURL().isValid())
        return false;
    QString error;
    if (!document->revertToContentsOfURL(document->fileURL(), document->fileType(), &error)) {
        Alerts::runWithKeys(u"RevertFailed"_s, u"RevertFailedMsg"_s, {document->displayName(), error}, {u"OK"_s});
        return false;
    }
    return true;
}

bool AppController::reviewUnsavedDocument(ComicDocument* document, QWidget* window)
{
    // True means that closing may go on, so a missing or unedited document passes without a
    // question.
    if (!document || !document->isDocumentEdited())
        return true;
    int answer = 0;
    if (gSaveQuestionHook) {
        answer = gSaveQuestionHook(document);
    } else {
        AlertRequest request;
        request.identifier = u"SaveChangesQuestion"_s;
        request.messageText = LocalizedString(u"SaveChangesQuestion"_s).arg(document->displayName());
        request.informativeText = LocalizedString(u"SaveChangesQuestionMsg"_s);
        // The order fixes the answers: 0 saves, 1 discards, 2 cancels. No cancelling button is
        // named in the request, so Escape picks the last one, Cancel.
        request.buttons = {LocalizedString(u"Save"_s), LocalizedString(u"Don't Save"_s), LocalizedString(u"Cancel"_s)};
        request.window = window;
        answer = Alerts::run(request);
    }
    // Choosing Save lets the document close if the save succeeds; a failed save or a cancelled
    // file dialog keeps it open.
    if (answer == 0)
        return saveDocument(document, window);
    return answer == 1;
}

bool AppController::closeDocument(ComicDocument* document)
{
    ComicWindow* window = windowForDocument(document);
    if (!window)
        return false;
    // Asked before closing, so Cancel leaves the window untouched. Once the window has signalled
    // that it closed, the freeing waits for the event loop, so the document can still exist when
    // this returns.
    if (!window->reviewUnsavedChanges())
        return false;
    window->close();
    return true;
}

void AppController::closeAllDocuments()
{
    // The old value is put back at the end, because terminate calls this with the flag already set
    // and relies on it staying set.
    const bool wasTerminating = _terminating;
    _terminating = true;  // closing the last window does not quit or show the start window
    // Loops over a copy, so a list changed by closing a window does not disturb the iteration.
    for (ComicDocument* document : QList<ComicDocument*>(_documents)) {
        if (ComicWindow* window = windowForDocument(document))
            window->close();
    }
    // Quit usually arrives through a menu item or shortcut of one of these windows: they and
    // their documents are deleted once that event has returned, never underneath it.
    for (auto& [document, entry] : _owned) {
        // Ownership passes to the event loop: release empties the unique pointers, so clearing the
        // map does not delete anything a second time. The window is queued before its document and
        // therefore goes first.
        entry.first->close();
        entry.second.release()->deleteLater();
        entry.first.release()->deleteLater();
    }
    // With the map empty, the timers that the closing windows have queued find no entry and do
    // nothing.
    _owned.clear();
    _documents.clear();
    _currentDocument = nullptr;
    applicationShouldTerminate();
    _terminating = wasTerminating;
}

AppController::~AppController()
{
    // Reached with documents open only when the process ends without its event loop ending
    // (exit() from anywhere): the registries, the temporary folder and the application that a
    // document's close reaches may be gone already, in whatever order static objects die. The
    // documents are let go of untouched; the application's temporary folder, which holds
    // theirs, goes with its own static object.
    for (auto& [document, entry] : _owned) {
        (void)entry.second.release();
        (void)entry.first.release();
    }
}

bool AppController::terminate(bool quitApplication)
{
    // A quit that arrives while one is under way is accepted without asking the questions again.
    if (_terminating)
        return true;
    // Every edited comic is asked about before anything closes: Cancel keeps them all.
    for (ComicDocument* document : QList<ComicDocument*>(_documents)) {
        // The first Cancel or failed save stops the quit. Comics saved before that point stay
        // saved and open.
        if (!reviewUnsavedDocument(document, windowForDocument(document)))
            return false;
    }
    _terminating = true;
    closeAllDocuments();
    // A sheet render still running for a closed comic ends before the process can: exit must
    // not free what it draws.
    Sheet::endIdleRenderThreads();
    if (quitApplication)
        QCoreApplication::quit();
    // Reset because the process may go on: without quitApplication the caller continues with no
    // documents, and a later call must work again.
    _terminating = false;
    return true;
}

// ---- Open Recent ----

QStringList AppController::recentDocumentPaths()
{
    const QStringList stored = UserDefaults::standardUserDefaults().objectForKey(kRecentDocumentsKey).toStringList();
    QStringList present;
    // Drops missing files and repeats while keeping the order, newest first.
    for (const QString& path : stored)
        if (QFileInfo::exists(path) && !present.contains(path))
            present.append(path);
    // Written back just when something was dropped, so opening a menu does not normally touch the
    // settings.
    if (present != stored)
        UserDefaults::standardUserDefaults().setObject(present, kRecentDocumentsKey);
    return present;
}

void AppController::noteRecentDocument(const QString& path)
{
    if (path.isEmpty())
        return;
    // Entries are compared as text, so the path is made absolute first. Removing it before
    // prepending moves a known comic to the front: noting C in A, B, C gives C, A, B. The oldest
    // entries fall off past the maximum.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QStringList paths = recentDocumentPaths();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMaximumRecentDocuments)
        paths.removeLast();
    UserDefaults::standardUserDefaults().setObject(paths, kRecentDocumentsKey);
}

void AppController::clearRecentDocuments()
{
    UserDefaults::standardUserDefaults().setObject(QStringList(), kRecentDocumentsKey);
    // The start window's list of recent comics follows the menu's.
    NotificationCenter::defaultCenter().postNotification(FYUpdateRecentComicsNotification);
}

void AppController::fillOpenRecentMenu(QMenu* menu)
{
    // Rebuilt from scratch on each call; clear deletes the menu's own old actions, and their
    // connections go with them.
    menu->clear();
    const QStringList paths = recentDocumentPaths();
    for (const QString& path : paths) {
        QAction* item = menu->addAction(QFileInfo(path).fileName());
        item->setToolTip(path);
        // The path is captured by value because the list is gone when the item is chosen. With the
        // menu as context, the connection ends when the menu is destroyed.
        QObject::connect(item, &QAction::triggered, menu, [this, path] {
            QString error;
            if (!openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, &error))
                logFailure(u"error occurred opening %1: %2"_s.arg(path, error));
        });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(LocalizedString(u"Clear Menu"_s));
    clear->setEnabled(!paths.isEmpty());
    QObject::connect(clear, &QAction::triggered, menu, [] { clearRecentDocuments(); });
}

// ---- Temporary folders of earlier runs ----

int AppController::removeStaleTempFolders(const QString& parentPath)
{
    const QString parent = parentPath.isEmpty() ? QDir::tempPath() : parentPath;
    // Asking for the state makes this run's own folder if needed, so that it can be told apart
    // from the others below.
    const QString ours = tempFolderState().path;
    int removed = 0;
    const QFileInfoList entries =
        QDir(parent).entryInfoList({u"frambly-nixel-*"_s}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        // lstat examines the entry itself, where stat would describe the target of a link.
        struct stat info {};
        // Our own real folders only: never a link, never another user's.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode)
            || info.st_uid != ::getuid())
            continue;
        // This run's folder is skipped by its canonical path, whichever way the parent was
        // written.
        if (!ours.isEmpty() && QFileInfo(path).canonicalFilePath() == ours)
            continue;
        QFile owner(path + u"/owner.pid"_s);
        if (!owner.open(QIODevice::ReadOnly))
            continue;  // not one we can tell about
        bool ok = false;
        // A process number fits easily in 32 bytes, so a larger file is not read in full.
        const qint64 pid = owner.read(32).trimmed().toLongLong(&ok);
        owner.close();
        // Zero and negative numbers must not reach kill, which takes them to mean process groups
        // instead of one process.
        if (!ok || pid <= 0)
            continue;
        // Signal 0 tests for the process without disturbing it. ESRCH alone proves that it is
        // gone; a refusal for lack of permission means that it exists. If the number has been
        // reused by another process, the folder is kept for a later run.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;  // still running (or not ours to ask)
        // A folder that cannot be removed completely is logged and not counted, and the loop goes
        // on with the next.
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
        if (error)
            logFailure(u"Unable to remove the temporary folder of an earlier run %1: %2"_s.arg(path, QString::fromStdString(error.message())));
        else
            ++removed;
    }
    return removed;
}
