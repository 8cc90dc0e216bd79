/*
 * Runs the life of a comic document: it builds the list and selection models, attaches a comic,
 * takes in picture files and releases its resources on closing. Pictures sit in one store,
 * registered with the shared resource registry under the comic's uuid, so attaching a comic with
 * another uuid withdraws them and registers them anew. Copied files go to a temporary folder that
 * is made when first asked for, under a lock because several threads may ask. close() needs the
 * comic, the undo manager and the store still in place, so the destructor calls it before anything
 * else.
 */
#include "Documents/ComicDocument.h"

#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/ModelHooks.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/DWImageRep.h"
#include "Foundation/FileManager+DWAdditions.h"
#include "Foundation/String+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Platform/Core/Log.h"
#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/Operation.h"
#include "Styles/ResourcesManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// lstat looks at a link itself and not at its target, so a dangling link still counts as a taken
// name.
bool itemExistsNoFollow(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The last component of a path, trailing slashes ignored.
QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    // The size limit keeps a lone "/" from being chopped to nothing. "/a/b/" gives "b", while "/"
    // gives an empty string, which callers have to handle.
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

}

namespace {

// The counter is atomic, so documents created on different threads get different numbers. The
// first one is 1.
quint64 nextDocumentSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}

}

ComicDocument::ComicDocument()
    : _allMyImages(std::make_shared<DocumentImageStore>())
    , _editorLink(std::make_shared<EditorLink>())
    , _delayedCalls(std::make_shared<DelayedCalls>())
    , _serial(nextDocumentSerial())
{
    // The models and selection models are children of the document, so Qt deletes them with it.
    _elementsList = new ObjectListModel(this);
    _sheetsList = new ObjectListModel(this);
    _elementsController = new QItemSelectionModel(_elementsList, this);
    _sheetsController = new QItemSelectionModel(_sheetsList, this);
    connect(_elementsController, &QItemSelectionModel::selectionChanged, this, [this] { _selectionDidChange(); });
    // A model reset clears a QItemSelectionModel without a selectionChanged signal, so the reset
    // has to be listened for separately.
    connect(_elementsList, &QAbstractItemModel::modelReset, this, [this] { _selectionDidChange(); });
    connect(_sheetsController, &QItemSelectionModel::selectionChanged, this, [this] { _announceValidationInputs(); });
    connect(undoManager(), &UndoManager::changed, this, [this] { _announceValidationInputs(); });
    _holdBoundsDuringUndo();
    _publishSelectionSnapshot();
}

ComicDocument::~ComicDocument()
{
    close();
    _endEditing();
    _disconnectComicWithDocumentAndView();
    setPageStrip(nullptr);
    setComicView(nullptr);
    if (_comic) {
        // The comic is shared and may outlive this document. Its back pointer is cleared only
        // while it still points here, so a link to another document is left alone.
        if (_comic->document() == this)
            _comic->setDocument(nullptr);
        _comic->clean();
    }
    // The document's dialogs go with it, whether a window holds them or not.
    delete _formatComicWindow.data();
    delete _newPageWithGridSheet.data();
    AppController::sharedAppController().removeDocument(this);
    if (!_tempFolder.isEmpty())
        AppController::cleanupTempPath(_tempFolder);
}

// ---- The comic ----

void ComicDocument::setComic(const std::shared_ptr<Comic>& comic)
{
    if (_comic == comic)
        return;
    // Read before the swap, because it decides below whether the store has to move to another
    // provider id.
    const QString oldID = _allMyImages->providerID();
    // Editing and observation end while _comic is still the old comic; the models and guides are
    // rebuilt only after the new one is in place.
    _endEditing();
    _stopObservingSettings();
    _stopObservingAllLocks();
    _comic = comic;
    _buildListModels();
    _makeGuides();
    const QString newID = comic ? comic->uuid() : QString();
    if (oldID == newID)
        return;
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    // The pictures are withdrawn while the store still carries the old id, so this has to come
    // before setProviderID().
    if (!oldID.isEmpty())
        registry.removeResourcesFromProvider(*_allMyImages);
    _allMyImages->setProviderID(newID);
    // Without a comic the store keeps its pictures but stays unregistered until a comic with a
    // uuid arrives.
    if (newID.isEmpty())
        return;
    // Pictures taken in before keep their uuids under the new provider.
    for (const QString& uuid : _allMyImages->uuids()) {
        const QString name = _allMyImages->nameForEntry(uuid);
        const QUrl url = _allMyImages->urlForEntry(uuid);
        registry.addResourceWithType(kResourceTypeImage, name.isEmpty() ? url.toLocalFile() : name,
                                     _allMyImages, uuid, uuid);
    }
}

// Cuts at the last dot only: "Story.v2.comic" becomes "Story.v2". A name without a dot, or with
// its only dot in front such as ".story", is returned whole.
QString ComicDocument::exportName() const
{
    const QString name = displayName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

// ---- Temporary folder ----

QString ComicDocument::_tempFolderNameForDisplayName(const QString& displayName)
{
    // Makes one usable path component: "A/B" becomes "A:B". Null characters go before the test for
    // emptiness, since they would end the path early and a name made only of them must count as
    // empty. Empty, "." and ".." become "_", "_." and "_..".
    QString name = displayName;
    name.replace(u'/', u':');
    name.remove(QChar(0));
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        name.prepend(u'_');
    return name;
}

QString ComicDocument::_createUniqueFolder(const QString& parent, const QString& name, int maxAttempts,
                                           QString* error)
{
    // The first attempt uses the bare name and later ones append a number, so a limit of 3 tries
    // "Story", "Story 1" and "Story 2".
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const QString candidate = attempt == 0 ? name : u"%1 %2"_s.arg(name).arg(attempt);
        const QString path = parent + u'/' + candidate;
        // mkdir fails on anything already there, a link included: the folder is ours alone.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
            return path;
        // Only a taken name is worth another attempt. Any other error, such as a missing parent or
        // no permission, ends the search at once.
        if (errno != EEXIST) {
            if (error)
                *error = QString::fromLocal8Bit(std::strerror(errno));
            return QString();
        }
    }
    if (error)
        *error = u"all %1 names are taken"_s.arg(maxAttempts);
    return QString();
}

// Unlike _createUniqueFolder(), this writes through the error pointer without a check, so callers
// must pass one. It logs a failure but leaves the alert to the caller, and a folder that was made
// is noted for cleanup.
QString ComicDocument::_makeTempFolder(QString* error)
{
    const QString parent = AppController::imageCacheFolder();
    QString path;
    if (parent.isEmpty()) {
        *error = u"there is no application temporary folder"_s;
    } else {
        QDir().mkpath(parent);
        path = _createUniqueFolder(parent, _tempFolderNameForDisplayName(displayName()),
                                   kMaxTempFolderAttempts, error);
    }
    if (path.isEmpty()) {
        logFailure(u"Unable to create a temporary folder for %1 in %2: %3"_s.arg(displayName(), parent, *error));
        return QString();
    }
    AppController::addDocumentTempPathForCleanup(path);
    return path;
}

void ComicDocument::_alertTempFolderFailed()
{
    Alerts::runWithKeys(u"TempFolderFailed"_s, u"TempFolderFailedMsg"_s, {displayName()}, {u"OK"_s});
}

// Makes a new folder on each call and does not store it in _tempFolder; tempFolder() is the one
// that remembers.
QString ComicDocument::_createTempFolder()
{
    QString error;
    const QString path = _makeTempFolder(&error);
    if (path.isEmpty())
        _alertTempFolderFailed();
    return path;
}

QString ComicDocument::tempFolder()
{
    bool failedNow = false;
    QString folder;
    {
        // The lock covers the creation too, so threads asking at the same time share one folder. A
        // failure is remembered: later calls return an empty string without another attempt, and
        // only the call that met the failure shows the alert.
        std::lock_guard guard(_tempFolderLock);
        if (_tempFolder.isEmpty() && !_tempFolderFailed) {
            QString error;
            _tempFolder = _makeTempFolder(&error);
            _tempFolderFailed = failedNow = _tempFolder.isEmpty();
        }
        folder = _tempFolder;
    }
    // Shown after the lock is left: the alert waits for the main thread, which may itself be
    // waiting for the folder.
    if (failedNow)
        _alertTempFolderFailed();
    return folder;
}

// ---- Image store ----

QString ComicDocument::_addImageResource(const QUrl& fileURL, const QString& uuid, const QString& packageName)
{
    if (!fileURL.isLocalFile() || uuid.isEmpty()) {
        logFailure(u"Not a picture file: %1"_s.arg(fileURL.toString()));
        return QString();
    }
    // The entry goes into the store first and is taken out again if the registry returns an empty
    // answer, so a refused picture leaves no entry behind.
    _allMyImages->addEntry(uuid, fileURL, packageName);
    const QString recordName = packageName.isEmpty() ? fileURL.toLocalFile() : packageName;
    const QString answer = ResourcesManager::sharedResourcesManager().addResourceWithType(
        kResourceTypeImage, recordName, _allMyImages, uuid, uuid);
    if (answer.isEmpty())
        _allMyImages->removeEntry(uuid);
    return answer;
}

QString ComicDocument::addImageResource(const QUrl& fileURL)
{
    return _addImageResource(fileURL, stringWithUUID(), QString());
}

QString ComicDocument::filePathInTempFolder(const QString& path)
{
    const QString folder = tempFolder();
    if (folder.isEmpty())
        return QString();
    QString name = lastPathComponent(path);
    // These names would point at the folder itself or its parent, so they get an underscore: ".."
    // becomes "_..".
    if (name.isEmpty() || name == u"."_s || name == u".."_s || name == u"/"_s)
        name = u"_"_s + name.remove(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot counts only with text on both sides. A taken "photo.png" becomes "photo-1.png", while
    // ".profile" and "notes." have no extension and get the number at the end.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot + 1) : QString();

    QString candidate = folder + u'/' + name;
    // Only looks for a free name and reserves nothing, so a caller must be ready to find it taken
    // when it writes.
    for (int n = 1; itemExistsNoFollow(candidate); ++n) {
        candidate = folder + u'/'
                    + (hasExtension ? u"%1-%2.%3"_s.arg(stem).arg(n).arg(extension)
                                    : u"%1-%2"_s.arg(name).arg(n));
    }
    return candidate;
}

QString ComicDocument::_copyFileToTempFolder(const QString& path)
{
    const QString destination = filePathInTempFolder(path);
    // The alias is resolved for reading only; the copy keeps the name of the path that was passed
    // in.
    const QString source = resolveAliasPath(path);
    QString written;
    if (!destination.isEmpty()) {
        // A pipe or device would block the copy or never end: only files and picture packages.
        std::error_code error;
        const auto status = std::filesystem::status(QFile::encodeName(source).toStdString(), error);
        if (!error && (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))) {
            // Another thread may take the same free name meanwhile: the copy then moves on to
            // the next free one rather than failing.
            written = copyPath(source, destination, true).value_or(QString());
        }
    }
    // One branch for a missing folder, an unsuitable source and a failed copy, since each leaves
    // written empty. On success the path reported by copyPath() is returned, because it can differ
    // from destination.
    if (written.isEmpty()) {
        Alerts::runWithKeys(u"FileCopyFailed"_s, u"FileCopyFailedMsg"_s, {source}, {u"OK"_s});
        logFailure(u"failed to save file: %1 in temp file: %2"_s.arg(source, destination));
        return QString();
    }
    return written;
}

// Lists only pictures the comic uses. The filename key is left out when the store has no name for
// an entry, and an unread picture is added only if the store lacks its uuid, so none appears
// twice.
QVariantList ComicDocument::imageResourceMap()
{
    QVariantList map;
    if (!_comic)
        return map;
    for (const QString& uuid : _allMyImages->uuids()) {
        if (!_comicIsUsingImage(uuid))
            continue;
        QVariantMap picture{{u"uuid"_s, uuid}};
        const QString name = _allMyImages->nameForEntry(uuid);
        if (!name.isEmpty())
            picture.insert(u"filename"_s, name);
        map.append(picture);
    }
    // The pictures that could not be read keep their entries as they were.
    for (auto it = _unreadPictures.cbegin(); it != _unreadPictures.cend(); ++it)
        if (!_allMyImages->containsEntry(it.key()) && _comicIsUsingImage(it.key()))
            map.append(QVariantMap{{u"uuid"_s, it.key()}, {u"filename"_s, it->name}});
    return map;
}

void ComicDocument::addDocumentWarning(const QVariantMap& warning)
{
    _documentWarningsArray.append(warning);
    emit documentWarningsAdded();
}

bool ComicDocument::_comicIsUsingImage(const QString& uuid) const
{
    return _comic && ModelHooks::comicIsUsingImage(*_comic, uuid);
}

QString ComicDocument::providerID() const
{
    return _allMyImages->providerID();
}

QImage ComicDocument::iconForReference(const QString& reference, const QString& type)
{
    return _allMyImages->iconForReference(reference, type);
}

QVariant ComicDocument::resourceForReference(const QString& reference, const QString& type)
{
    return _allMyImages->resourceForReference(reference, type);
}

QUrl ComicDocument::resourceURLForReference(const QString& reference, const QString& type)
{
    return _allMyImages->resourceURLForReference(reference, type);
}

void ComicDocument::resourceChangedForReference(const QString& reference, const QString& type)
{
    _allMyImages->resourceChangedForReference(reference, type);
}

// ---- Closing ----

void ComicDocument::close()
{
    // The teardown below runs once. The flag is set before any of it, so a nested call, or the
    // later one from the destructor, goes straight to the base class.
    if (_closing) {
        Document::close();
        return;
    }
    _closing = true;
    // The clipboard may still promise this document's elements and pictures.
    _handOverPasteboards();
    // A restore still running is stopped and waited for; what it hands back is dropped.
    if (_restoreOperation) {
        // The order matters: after the wait the operation can queue nothing more, so running the
        // pending calls here deals with its last ones while the document still exists.
        _restoreOperation->cancel();
        _restoreOperation->waitUntilFinished();
        MainThread::runPendingCalls();
        _restoreOperation.reset();
    }
    stopBusyAnimation();
    _hideOpenProgressWindow();
    // Registration is switched off before the sheet work is cancelled, so changes made during the
    // teardown add no undo steps.
    undoManager()->disableUndoRegistration();
    if (_comic)
        ModelHooks::cancelSheetWork(*_comic);
    if (!_allMyImages->providerID().isEmpty())
        ResourcesManager::sharedResourcesManager().removeResourcesFromProvider(*_allMyImages);
    // Cached images are keyed by file URL, not by document, so they are dropped here while the
    // store can still list its URLs.
    for (const QUrl& url : _allMyImages->allURLs())
        DWImageRep::removeCachedEntriesForURL(url);
    undoManager()->removeAllActions();
    Document::close();
}
