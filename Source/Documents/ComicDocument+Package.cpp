// Saving and reading the document package, restoring its pictures, reverting.
#include "Documents/ComicDocument.h"

#include "Documents/Alerts.h"
#include "Documents/ModelHooks.h"
#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWSound.h"
#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DWXMLFormat.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Foundation/FileManager+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/PageSettings.h"
#include "Model/ScriptableObject.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/Operation.h"
#include "Platform/Threads/OperationQueue.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPageSize>
#include <QPointer>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace Qt::StringLiterals;

const QString FYDocumentType = u"Frambly Nixel Document"_s;
const QString FYTemplateType = u"Frambly Nixel Template"_s;
const QString FY1DocumentType = u"Frambly Document"_s;
const QString FYDocumentExtension = u"fyn"_s;
const QString FYTemplateExtension = u"fyntpl"_s;
const QString FY1DocumentExtension = u"frambly"_s;
const QString FYUpdateRecentComicsNotification = u"FYUpdateRecentComicsNotification"_s;

namespace {

const QString IndexFileName = u"index.xml"_s;
const QString ThumbnailsFolder = u"Thumbnails"_s;
const QString StagingMarker = u".saving-"_s;
const QString RestoreTempPrefix = u"--TMPRSRC--"_s;

std::function<void(const QString&)>& saveStepHook()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void saveStep(const QString& step)
{
    if (saveStepHook())
        saveStepHook()(step);
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString errnoText()
{
    return errorText(errno);
}

// A reason that means the disk (or the user's share of it) is full.
bool isDiskFullReason(const QString& reason)
{
    return reason == errorText(ENOSPC) || reason == errorText(EDQUOT);
}

// Bytes the disk still takes while a test fills it up; none: as much as the disk has.
std::mutex roomMutex;
std::optional<qint64> roomForTesting;

// How many of count bytes may be written now.
qint64 takeRoom(qint64 count)
{
    std::lock_guard lock(roomMutex);
    if (!roomForTesting)
        return count;
    const qint64 taken = std::min(count, *roomForTesting);
    *roomForTesting -= taken;
    return taken;
}

// Why a save stopped at a file of the package, named as it is inside the package: a full disk
// is said as such.
QString stoppedAt(const QString& name, const QString& reason)
{
    if (isDiskFullReason(reason))
        return u"The disk is full: the save stopped at “%1” (%2)."_s.arg(name, reason);
    return u"“%1” could not be written: %2."_s.arg(name, reason);
}

bool isRegularFileNoFollow(const QString& path, qint64* size = nullptr)
{
    struct stat info {};
    if (::lstat(encoded(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (size)
        *size = qint64(info.st_size);
    return true;
}

bool existsNoFollow(const QString& path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0;
}

bool isFolderNoFollow(const QString& path)
{
    struct stat info {};
    return ::lstat(encoded(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A picture entry's file name must name a file of the package itself.
bool isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/')
           && !name.contains(QChar(0));
}

QString lastComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const qsizetype slash = trimmed.lastIndexOf(u'/');
    return slash < 0 ? trimmed : trimmed.mid(slash + 1);
}

// Writes the bytes through a file that replaces the old one whole; *error tells why not.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Qt tells a full disk as a resource error, in its own words: said here as the system does.
    const auto reason = [&file] {
        return file.error() == QFileDevice::ResourceError ? errorText(ENOSPC) : file.errorString();
    };
    const qint64 room = takeRoom(bytes.size());
    bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes.constData(), room) == room;
    QString why = ok ? QString() : reason();
    if (ok && room < bytes.size()) {
        ok = false;
        why = errorText(ENOSPC);
    }
    if (!ok)
        file.cancelWriting();
    else if (!file.commit()) {
        ok = false;
        why = reason();
    }
    if (!ok && error)
        *error = why;
    return ok;
}

// Copies every byte from one open file to the other; *error tells why not.
bool copyBytes(int in, int out, QString* error)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *error = errnoText();
            return false;
        }
        const ssize_t room = ssize_t(takeRoom(n));
        for (ssize_t written = 0; written < room;) {
            const ssize_t w = ::write(out, buffer + written, size_t(room - written));
            if (w < 0) {
                if (errno == EINTR)
                    continue;
                *error = errnoText();
                return false;
            }
            written += w;
        }
        if (room < n) {
            *error = errorText(ENOSPC);
            return false;
        }
    }
}

// Copies a regular file (no link followed) to destination, which must not exist yet; *error
// tells why not (EEXIST as its errno text when the name is taken).
bool copyFileNoFollow(const QString& source, const QString& destination, QString* error)
{
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *error = errnoText();
        return false;
    }
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        *error = u"it is not a file"_s;
        return false;
    }
    const int out = ::open(encoded(destination).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        *error = errnoText();
        ::close(in);
        return false;
    }
    bool ok = copyBytes(in, out, error);
    ::close(in);
    if (::close(out) != 0 && ok) {
        *error = errnoText();
        ok = false;
    }
    if (!ok)
        ::unlink(encoded(destination).constData());
    return ok;
}

bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(encoded(path).constData(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_NOFOLLOW | O_CLOEXEC);
    // A file the user may not read was not written by this save: it is a picture linked in as
    // it was, already on the disk.
    if (fd < 0)
        return !folder && (errno == EACCES || errno == EPERM);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Every file and folder of the tree reaches the disk before the tree is swapped in.
bool syncTree(const QString& root)
{
    bool ok = true;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        ok = syncPath(info.filePath(), info.isDir()) && ok;
    }
    return syncPath(root, true) && ok;
}

bool removeTree(const QString& path)
{
    if (!existsNoFollow(path))
        return true;
    if (!isFolderNoFollow(path))
        return QFile::remove(path);
    if (QDir(path).removeRecursively())
        return true;
    // A folder of ours someone made read-only: its entries can only go once it is writable.
    ::chmod(encoded(path).constData(), S_IRWXU);
    QDirIterator it(path, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString folder = it.next();
        if (isFolderNoFollow(folder))
            ::chmod(encoded(folder).constData(), S_IRWXU);
    }
    return QDir(path).removeRecursively();
}

// Makes one folder (its parent exists); *why tells why not.
bool makeFolder(const QString& path, QString* why)
{
    if (::mkdir(encoded(path).constData(), 0755) == 0 || (errno == EEXIST && isFolderNoFollow(path)))
        return true;
    *why = errnoText();
    return false;
}

// A file of the package as it is named inside it ("Thumbnails/Sheet-000.tiff").
QString nameInPackage(const QString& path)
{
    const QFileInfo info(path);
    const QString folder = info.dir().dirName();
    return folder == ThumbnailsFolder || folder == u"QuickLook"_s || folder == u"Contents"_s
               ? folder + u'/' + info.fileName()
               : info.fileName();
}

// Why the user may not save over the package: they made it (or its index) read-only, or it
// is not theirs to write. Empty when it may be replaced or does not exist.
QString readOnlyPackageReason(const QString& package)
{
    if (!isFolderNoFollow(package))
        return QString();
    for (const QString& path : {package, package + u'/' + IndexFileName}) {
        struct stat info {};
        if (::lstat(encoded(path).constData(), &info) != 0)
            continue;
        if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(encoded(path).constData(), W_OK) != 0)
            return u"“%1” is read-only. Save the comic under another name, or allow changes to the document "
                   u"first."_s.arg(lastComponent(package));
    }
    return QString();
}

// Why a package cannot be read at all (its folder or its index refused, by permission for
// example); empty when it can be, or when what is missing makes it no document.
QString unreadablePackageReason(const QString& package)
{
    const int folder = ::open(encoded(package).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOTDIR || errno == ENOENT ? QString() : errnoText();
    ::close(folder);
    const int index = ::open(encoded(package + u'/' + IndexFileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (index < 0)
        return errno == ENOENT || errno == ELOOP ? QString() : errnoText();
    ::close(index);
    return QString();
}

// Why a copied picture cannot be shown: no picture at all, or one whose file ends early (PNG
// and GIF, which end with a marker, are checked without decoding them; JPEG files often carry
// data after their end marker). Empty when it looks whole.
QString pictureProblem(const QString& path)
{
    if (QFileInfo(path).suffix().compare(u"pdf"_s, Qt::CaseInsensitive) == 0)
        return QString();  // drawn by the PDF reader, which tells its own failures
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead())
        return u"it is not a picture"_s;
    const QByteArray format = reader.format();
    QByteArray end;
    if (format == "png")
        end = QByteArray("IEND\xAE\x42\x60\x82", 8);
    else if (format == "gif")
        end = QByteArray(";", 1);
    QFile file(path);
    if (end.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() < end.size())
        return QString();
    // A few bytes of padding after the marker are common.
    const qint64 tail = std::min<qint64>(file.size(), 64);
    file.seek(file.size() - tail);
    return file.read(tail).contains(end) ? QString() : u"its file is incomplete"_s;
}

// Swaps the staged package in for the destination in one step where the file system can, so
// that at every moment either the old or the new package is whole at the destination.
bool swapIntoPlace(const QString& staging, const QString& destination, QString* error)
{
    const QString parent = QFileInfo(destination).absolutePath();
    if (!existsNoFollow(destination)) {
        if (::renameat2(AT_FDCWD, encoded(staging).constData(), AT_FDCWD, encoded(destination).constData(),
                        RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS) {
                *error = errnoText();
                return false;
            }
            if (::rename(encoded(staging).constData(), encoded(destination).constData()) != 0) {
                *error = errnoText();
                return false;
            }
        }
        saveStep(u"exchanged"_s);
        syncPath(parent, true);
        return true;
    }
    if (::renameat2(AT_FDCWD, encoded(staging).constData(), AT_FDCWD, encoded(destination).constData(),
                    RENAME_EXCHANGE) == 0) {
        // The old package now lies under the staging name.
        syncPath(parent, true);
        saveStep(u"exchanged"_s);
        removeTree(staging);
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        *error = errnoText();
        return false;
    }
    // No exchange here: the old package goes aside, the new one comes in, the old one goes.
    QByteArray aside = encoded(parent + u"/."_s + lastComponent(destination) + u".old-XXXXXX"_s);
    if (!::mkdtemp(aside.data()) || ::rmdir(aside.constData()) != 0) {
        *error = errnoText();
        return false;
    }
    if (::rename(encoded(destination).constData(), aside.constData()) != 0) {
        *error = errnoText();
        return false;
    }
    if (::rename(encoded(staging).constData(), encoded(destination).constData()) != 0) {
        *error = errnoText();
        ::rename(aside.constData(), encoded(destination).constData());
        return false;
    }
    syncPath(parent, true);
    saveStep(u"exchanged"_s);
    removeTree(QFile::decodeName(aside));
    return true;
}

// Staging folders a killed save left beside the destination (names compared as they are, so
// no character of the document's name acts as a wildcard).
void sweepLeftoverStaging(const QString& destination)
{
    const QFileInfo info(destination);
    const QString staging = u"."_s + info.fileName() + StagingMarker;
    const QString aside = u"."_s + info.fileName() + u".old-"_s;
    const QDir parent(info.absolutePath());
    const QStringList names = parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const bool ours = (name.startsWith(staging) && name.size() == staging.size() + 6)
                          || (name.startsWith(aside) && name.size() == aside.size() + 6);
        const QString path = parent.filePath(name);
        if (ours && isFolderNoFollow(path))
            removeTree(path);
    }
}

// Copies a regular file of the package (no link followed) to a new unique name in the folder,
// then renames it to the final name, so a picture only appears there whole. Answers the final
// path; empty when the source is not a regular file or the copy failed (*why tells why).
QString copyIntoFolder(const QString& source, const QString& folder, const QString& finalName, QString* why)
{
    const QString destination = folder + u'/' + finalName;
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        *why = errnoText();
        logFailure(u"Unable to read the picture %1: %2"_s.arg(source, *why));
        return QString();
    }
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        *why = u"it is not a file"_s;
        logFailure(u"The picture %1 of the package is not a file; it is skipped"_s.arg(source));
        return QString();
    }
    QByteArray temporary = encoded(folder + u'/' + RestoreTempPrefix + u"XXXXXX"_s);
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        *why = errnoText();
        logFailure(u"Unable to make a temporary file in %1: %2"_s.arg(folder, *why));
        return QString();
    }
    bool ok = copyBytes(in, out, why);
    ::close(in);
    if (::close(out) != 0 && ok) {
        *why = errnoText();
        ok = false;
    }
    if (ok && ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, encoded(destination).constData(),
                          RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST) {
            // Another restore got there first with the same picture.
            ::unlink(temporary.constData());
            return destination;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            ok = ::link(temporary.constData(), encoded(destination).constData()) == 0 || errno == EEXIST;
            if (!ok)
                *why = errnoText();
            ::unlink(temporary.constData());
        } else {
            *why = errnoText();
            ok = false;
        }
    }
    if (!ok) {
        logFailure(u"Unable to copy the picture %1 to %2: %3"_s.arg(source, destination, *why));
        ::unlink(temporary.constData());
        return QString();
    }
    return destination;
}

QPageSize localePageSize()
{
    const QLocale::Territory territory = QLocale().territory();
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada
                        || territory == QLocale::Mexico || territory == QLocale::Chile
                        || territory == QLocale::Colombia || territory == QLocale::Philippines;
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

}

// ============================================================================================
// Types, busy pulse, open progress
// ============================================================================================

QString ComicDocument::typeForURL(const QUrl& url)
{
    const QString suffix = QFileInfo(url.path()).suffix();
    if (suffix == FYDocumentExtension)
        return FYDocumentType;
    if (suffix == FYTemplateExtension)
        return FYTemplateType;
    if (suffix == FY1DocumentExtension)
        return FY1DocumentType;
    return QString();
}

void ComicDocument::setSaveStepHookForTesting(std::function<void(const QString&)> hook)
{
    saveStepHook() = std::move(hook);
}

void ComicDocument::setDiskRoomForTesting(std::optional<qint64> bytes)
{
    std::lock_guard lock(roomMutex);
    roomForTesting = bytes;
}

std::optional<qint64> ComicDocument::diskRoomForTesting()
{
    std::lock_guard lock(roomMutex);
    return roomForTesting;
}

void ComicDocument::startBusyAnimation()
{
    if (_busyAnimating)
        return;
    _busyAnimating = true;
    emit busyAnimationStarted();
}

void ComicDocument::stopBusyAnimation()
{
    if (!_busyAnimating)
        return;
    _busyAnimating = false;
    emit busyAnimationStopped();
}

void ComicDocument::_showOpenProgressWindow()
{
    _openProgressValue = 0;
    _openProgressVisible = true;
    emit openProgressShown();
}

void ComicDocument::_incrementProgressIndicator()
{
    ++_openProgressValue;
    emit openProgressAdvanced(_openProgressValue);
}

void ComicDocument::_hideOpenProgressWindow()
{
    if (!_openProgressVisible)
        return;
    _openProgressVisible = false;
    emit openProgressHidden();
}

void ComicDocument::setResourcesLoaded(bool loaded)
{
    _resourcesLoaded.store(loaded);
    // Menus read it: announce on the main thread, whoever stored it.
    QMetaObject::invokeMethod(this, [this] { _announceValidationInputs(); }, Qt::AutoConnection);
}

QPageLayout ComicDocument::printInfo() const
{
    if (_printInfo)
        return *_printInfo;
    QPageSize paper;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (!printer.isNull())
        paper = printer.defaultPageSize();
    if (!paper.isValid())
        paper = localePageSize();
    return QPageLayout(paper, QPageLayout::Portrait, QMarginsF());
}

OperationQueue& ComicDocument::restoreQueue()
{
    // Kept for the process: restores of different documents share it.
    static OperationQueue* queue = new OperationQueue();
    return *queue;
}

void ComicDocument::_postUpdateRecentsNotification()
{
    NotificationCenter::defaultCenter().postNotification(FYUpdateRecentComicsNotification);
}

// ============================================================================================
// Saving
// ============================================================================================

ComicDocument::FileStamp ComicDocument::_fileStamp(const QString& path)
{
    struct stat info {};
    FileStamp stamp;
    if (!path.isEmpty() && ::lstat(encoded(path).constData(), &info) == 0 && S_ISREG(info.st_mode)) {
        stamp.device = quint64(info.st_dev);
        stamp.inode = quint64(info.st_ino);
        stamp.size = qint64(info.st_size);
        stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}

void ComicDocument::_rememberPackagePicture(const QString& uuid, const QString& package, const QString& name,
                                            const QString& copy)
{
    PackagePicture picture;
    picture.package = package;
    picture.name = name;
    picture.packageFile = _fileStamp(package + u'/' + name);
    picture.copy = _fileStamp(copy);
    if (picture.packageFile.isValid() && picture.copy.isValid() && picture.packageFile.size == picture.copy.size)
        _packagePictures.insert(uuid, picture);
    else
        _packagePictures.remove(uuid);
}

std::optional<QString> ComicDocument::_linkUnchangedPicture(const QString& uuid, const QString& fromPath,
                                                           const QString& staging)
{
    // A picture already in the package being replaced, and unchanged since it was written or
    // read there, is linked into the new package instead of being copied again.
    const auto found = _packagePictures.constFind(uuid);
    if (found == _packagePictures.constEnd() || found->package != _saveDestination || !isPlainFileName(found->name))
        return std::nullopt;
    const QString old = found->package + u'/' + found->name;
    if (_fileStamp(old) != found->packageFile || _fileStamp(fromPath) != found->copy)
        return std::nullopt;
    const QString target = staging + u'/' + found->name;
    if (::link(encoded(old).constData(), encoded(target).constData()) != 0)
        return std::nullopt;
    return target;
}

namespace {

// Copies a picture of the document into the package being written under its own name or,
// when that is taken, the first free "name-1.ext"; a picture folder goes whole.
std::optional<QString> copyPictureIntoPackage(const QString& source, const QString& folder, QString* why)
{
    const QString destination = folder + u'/' + lastComponent(source);
    if (isRegularFileNoFollow(source) && !existsNoFollow(destination)) {
        if (copyFileNoFollow(source, destination, why))
            return destination;
        return std::nullopt;
    }
    if (std::optional<QString> copied = copyPath(source, destination, true))
        return copied;
    *why = existsNoFollow(source) ? u"it could not be copied"_s : errorText(ENOENT);
    return std::nullopt;
}

}

bool ComicDocument::_copyImagesToPath(const QString& path, QString* error)
{
    // Their names are fixed by the package they came from; the store's pictures make way.
    if (!_carryUnreadPictures(path, error))
        return false;
    for (const QString& uuid : _allMyImages->uuids()) {
        if (!_comicIsUsingImage(uuid))
            continue;
        const QString fromPath = _allMyImages->urlForEntry(uuid).toLocalFile();
        std::optional<QString> newPath = _linkUnchangedPicture(uuid, fromPath, path);
        QString why;
        if (!newPath && !fromPath.isEmpty())
            newPath = copyPictureIntoPackage(fromPath, path, &why);
        if (!newPath) {
            logFailure(u"In _copyImagesToPath, newPath is nil"_s);
            if (fromPath.isEmpty() || !QFileInfo::exists(fromPath))
                logFailure(u"In _copyImagesToPath fromPath %1 does not exist."_s.arg(fromPath));
            if (!QFileInfo(path).isDir())
                logFailure(u"In _copyImagesToPath toPath %1 doesn't exist."_s.arg(path));
            // The save stops here, so the package on disk keeps the picture.
            if (error) {
                if (isDiskFullReason(why))
                    *error = stoppedAt(lastComponent(fromPath), why);
                else
                    *error = u"The picture “%1” could not be copied into the document%2."_s.arg(
                        fromPath.isEmpty() ? uuid : fromPath, why.isEmpty() ? QString() : u": "_s + why);
            }
            return false;
        }
        _allMyImages->setNameForEntry(uuid, lastComponent(*newPath));
    }
    return true;
}

bool ComicDocument::_carryUnreadPictures(const QString& path, QString* error)
{
    for (auto it = _unreadPictures.cbegin(); it != _unreadPictures.cend(); ++it) {
        if (_allMyImages->containsEntry(it.key()) || !_comicIsUsingImage(it.key()))
            continue;
        const QString source = it->package + u'/' + it->name;
        if (!existsNoFollow(source))
            continue;  // gone from the disk: only its entry stays
        // Never read: linked as it is, copied where it cannot be linked.
        const QString target = path + u'/' + it->name;
        if (::link(encoded(source).constData(), encoded(target).constData()) == 0)
            continue;
        QString why = errnoText();
        if (isFolderNoFollow(source) ? copyPath(source, target, false).has_value()
                                     : copyFileNoFollow(source, target, &why))
            continue;
        logFailure(u"Unable to keep the picture %1 in the document: %2"_s.arg(source, why));
        if (error)
            *error = isDiskFullReason(why)
                         ? stoppedAt(it->name, why)
                         : u"The picture “%1”, which could not be shown, could not be kept in the document: %2."_s.arg(
                               it->name, why);
        return false;
    }
    return true;
}

bool ComicDocument::_writeTIFF(const QImage& image, const QString& path, QString* error)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(1);  // LZW
        if (image.isNull() || !writer.write(image)) {
            if (error)
                *error = image.isNull() ? u"there is no picture"_s : writer.errorString();
            return false;
        }
    }
    return writeFileAtomically(path, bytes, error);
}

bool ComicDocument::_writeThumbnail(Sheet* sheet, const QString& path, QString* error)
{
    return _writeThumbnails({{sheet ? sheet->realThumbnail() : QImage(), path}}, error);
}

bool ComicDocument::_writeThumbnails(const std::vector<std::pair<QImage, QString>>& thumbnails, QString* error)
{
    // The pictures are rendered (or taken from the sheets) on this thread; encoding and writing
    // them is independent work for a few threads.
    std::vector<QString> errors(thumbnails.size());
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t i = next++; i < thumbnails.size(); i = next++) {
            QString error;
            if (!_writeTIFF(thumbnails[i].first, thumbnails[i].second, &error))
                errors[i] = error.isEmpty() ? u"unknown error"_s : error;
        }
    };
    const size_t helpers = std::min<size_t>({thumbnails.size() > 0 ? thumbnails.size() - 1 : 0,
                                              size_t(std::max(1, QThread::idealThreadCount()) - 1), 7});
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    // On a full disk nothing further can be written: the save stops at the first preview that
    // did not fit, without an alert for each.
    for (size_t i = 0; i < thumbnails.size(); ++i) {
        if (isDiskFullReason(errors[i])) {
            logFailure(u"Unable to write the thumbnail %1: %2"_s.arg(thumbnails[i].second, errors[i]));
            if (error)
                *error = stoppedAt(nameInPackage(thumbnails[i].second), errors[i]);
            return false;
        }
    }
    bool ok = true;
    for (size_t i = 0; i < thumbnails.size(); ++i) {
        if (errors[i].isEmpty())
            continue;
        ok = false;
        const QString& path = thumbnails[i].second;
        logFailure(u"Unable to write the thumbnail %1: %2"_s.arg(path, errors[i]));
        // A missing thumbnail is drawn again when the sheet shows: the save goes on.
        Alerts::runWithKeys(u"ThumbnailWriteFailed"_s, u"ThumbnailWriteFailedMsg"_s,
                            {lastComponent(path), errors[i]}, {u"OK"_s});
    }
    return ok;
}

bool ComicDocument::_addQuickLookThumbnailToPath(const QString& path, QString* error)
{
    const QString folder = path + u"/QuickLook"_s;
    QString why;
    if (!makeFolder(folder, &why) && isDiskFullReason(why)) {
        if (error)
            *error = stoppedAt(u"QuickLook"_s, why);
        return false;
    }
    const std::shared_ptr<Sheet> first = _comic && _comic->countOfSheets() > 0 ? _comic->sheetAtIndex(0) : nullptr;
    if (!first)
        return true;
    return _writeThumbnail(first.get(), folder + u"/Thumbnail.tiff"_s, error);
}

bool ComicDocument::_writeSheetThumbnailsToPath(const QString& path, QString* error)
{
    const QString folder = path + u'/' + ThumbnailsFolder;
    QString why;
    if (!makeFolder(folder, &why) && isDiskFullReason(why)) {
        if (error)
            *error = stoppedAt(ThumbnailsFolder, why);
        return false;
    }
    if (!_comic)
        return true;
    std::vector<std::pair<QImage, QString>> thumbnails;
    const auto sheets = _comic->sheets();
    for (size_t n = 0; n < sheets.size(); ++n)
        thumbnails.emplace_back(sheets[n]->realThumbnail(), folder + u"/Sheet-%1.tiff"_s.arg(n, 3, 10, QChar(u'0')));
    if (!_comic->isTheme()) {
        if (const std::shared_ptr<Comic> theme = _comic->theme(); theme && theme != _comic) {
            const auto themeSheets = theme->sheets();
            for (size_t n = 0; n < themeSheets.size(); ++n)
                thumbnails.emplace_back(themeSheets[n]->realThumbnail(),
                                        folder + u"/ThemeSheet-%1.tiff"_s.arg(n, 3, 10, QChar(u'0')));
        }
    }
    return _writeThumbnails(thumbnails, error);
}

bool ComicDocument::_writeInfoPlistToPath(const QString& path, QString* error)
{
    bool hasPanels = false;
    if (_comic) {
        for (const std::shared_ptr<Sheet>& sheet : _comic->sheets()) {
            if (ModelHooks::sheetHasPanels(*sheet)) {
                hasPanels = true;
                break;
            }
        }
    }
    const QByteArray data = PropertyList::dataFromPropertyList(QVariantMap{{u"hasPanels"_s, hasPanels}});
    QString why;
    if (!writeFileAtomically(path + u"/info.plist"_s, data, &why)) {
        if (error)
            *error = stoppedAt(u"info.plist"_s, why);
        return false;
    }
    return true;
}

bool ComicDocument::_writePackage(const QString& staging, QString* error)
{
    saveStep(u"PkgInfo"_s);
    QString why;
    if (!makeFolder(staging + u"/Contents"_s, &why)) {
        *error = stoppedAt(u"Contents"_s, why);
        return false;
    }
    if (!writeFileAtomically(staging + u"/Contents/PkgInfo"_s, QByteArrayLiteral("????????"), &why)) {
        *error = stoppedAt(u"Contents/PkgInfo"_s, why);
        return false;
    }
    saveStep(u"pictures"_s);
    if (!_copyImagesToPath(staging, error))
        return false;
    // A preview that cannot be written is drawn again later; only a full disk stops the save.
    saveStep(u"quicklook"_s);
    if (!_addQuickLookThumbnailToPath(staging, error) && !error->isEmpty())
        return false;
    saveStep(u"thumbnails"_s);
    if (!_writeSheetThumbnailsToPath(staging, error) && !error->isEmpty())
        return false;
    saveStep(u"info"_s);
    if (!_writeInfoPlistToPath(staging, error))
        return false;
    saveStep(u"index"_s);
    DWXMLArchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
    QList<QByteArray> colorProfiles;
    const QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(_comic.get(), &colorProfiles);
    if (xml.isEmpty()) {
        *error = u"The comic could not be written as “%1”."_s.arg(IndexFileName);
        return false;
    }
    if (!writeFileAtomically(staging + u'/' + IndexFileName, xml, &why)) {
        *error = stoppedAt(IndexFileName, why);
        return false;
    }
    for (qsizetype i = 0; i < colorProfiles.size(); ++i) {
        const QString name = kDWXMLColorProfilePrefix + u"-%1"_s.arg(i + 1);
        if (!writeFileAtomically(staging + u'/' + name, colorProfiles[i], &why)) {
            *error = stoppedAt(name, why);
            return false;
        }
    }
    saveStep(u"flush"_s);
    if (!syncTree(staging)) {
        *error = u"The document could not be written to the disk."_s;
        return false;
    }
    return true;
}

bool ComicDocument::writeToURL(const QUrl& url, const QString& type, QString* error)
{
    if (error)
        error->clear();
    if (!url.isLocalFile() || type != FYDocumentType || !_comic)
        return false;
    // Pictures still on their way are not in the store yet and would be left out of the
    // package: a save waits for them.
    waitForPictureRestore();
    const bool wasBusy = _busyAnimating;
    startBusyAnimation();
    const QString destination = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QFileInfo destinationInfo(destination);
    QString why;
    bool ok = false;

    // Package names the store holds now, put back when the save fails.
    QHash<QString, QString> previousNames;
    for (const QString& uuid : _allMyImages->uuids())
        previousNames.insert(uuid, _allMyImages->nameForEntry(uuid));

    if (existsNoFollow(destination) && !isFolderNoFollow(destination)) {
        why = u"“%1” is in the way and is not a document."_s.arg(destination);
    } else if (const QString readOnly = readOnlyPackageReason(destination); !readOnly.isEmpty()) {
        why = readOnly;
    } else {
        sweepLeftoverStaging(destination);
        saveStep(u"stage"_s);
        QByteArray pattern = encoded(destinationInfo.absolutePath() + u"/."_s + destinationInfo.fileName()
                                     + StagingMarker + u"XXXXXX"_s);
        if (!::mkdtemp(pattern.data())) {
            const QString reason = errnoText();
            why = isDiskFullReason(reason)
                      ? stoppedAt(destinationInfo.fileName(), reason)
                      : u"Nothing can be written in the folder of “%1”: %2."_s.arg(destinationInfo.fileName(), reason);
        } else {
            const QString staging = QFile::decodeName(pattern);
            _saveDestination = destination;
            ok = _writePackage(staging, &why);
            _saveDestination.clear();
            if (ok) {
                saveStep(u"exchange"_s);
                ok = swapIntoPlace(staging, destination, &why);
            }
            if (!ok)
                removeTree(staging);
        }
    }

    if (ok) {
        for (const QString& uuid : _allMyImages->uuids()) {
            const QString name = _allMyImages->nameForEntry(uuid);
            if (!name.isEmpty() && _comicIsUsingImage(uuid))
                _rememberPackagePicture(uuid, destination, name, _allMyImages->urlForEntry(uuid).toLocalFile());
        }
        // The unread pictures written now live in the new package; the others went with the old.
        for (auto it = _unreadPictures.begin(); it != _unreadPictures.end();) {
            if (_comicIsUsingImage(it.key())) {
                it->package = destination;
                ++it;
            } else {
                it = _unreadPictures.erase(it);
            }
        }
        if (std::shared_ptr<DWSound> sound = DWSound::soundNamed(u"save"_s))
            sound->play();
        saveStep(u"done"_s);
    } else {
        for (auto it = previousNames.cbegin(); it != previousNames.cend(); ++it)
            _allMyImages->setNameForEntry(it.key(), it.value());
        logFailure(u"Unable to save %1: %2"_s.arg(destination, why));
        if (error)
            *error = why;
    }
    if (!wasBusy)
        stopBusyAnimation();
    DelayedPerform::performAfterDelay(this, u"_postUpdateRecentsNotification"_s, QVariant(), 0.1,
                                      [this] { _postUpdateRecentsNotification(); });
    return ok;
}

bool ComicDocument::saveToURL(const QUrl& url, const QString& type, QString* error)
{
    if (!writeToURL(url, type, error))
        return false;
    setFileURL(url);
    setFileType(type);
    updateChangeCount(ChangeCleared);
    return true;
}

// ============================================================================================
// Reading
// ============================================================================================

bool ComicDocument::_isValidFYNDocFile(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return false;
    qint64 size = 0;
    // A link or device named "index.xml" counts as missing: only the package's own file is read.
    if (!isRegularFileNoFollow(path + u'/' + IndexFileName, &size))
        return false;
    return size > kMinimumIndexSize;
}

std::shared_ptr<DWImage> ComicDocument::_readThumbnailFromPath(const QString& path)
{
    if (!isRegularFileNoFollow(path))
        return nullptr;
    return DWImage::initByReferencingURL(QUrl::fromLocalFile(path));
}

bool ComicDocument::_readSheetThumbnailsFromPath(const QString& path)
{
    if (_comic)
        _readSheetThumbnails(*_comic, path);
    return true;
}

void ComicDocument::_readSheetThumbnails(Comic& comic, const QString& path)
{
    const QString folder = path + u'/' + ThumbnailsFolder;
    if (!isFolderNoFollow(folder))
        return;
    const bool isTemplate = comic.isTheme();
    struct Thumbnail
    {
        std::shared_ptr<Sheet> sheet;
        bool contents = false;
        QString file;
        QImage picture;  // filled in by the readers
        QString error;
    };
    std::vector<Thumbnail> thumbnails;
    auto collect = [&](const std::vector<std::shared_ptr<Sheet>>& sheets, const QString& pattern, bool contents) {
        for (size_t n = 0; n < sheets.size(); ++n) {
            const QString file = folder + u'/' + pattern.arg(n, 3, 10, QChar(u'0'));
            if (isRegularFileNoFollow(file))
                thumbnails.push_back({sheets[n], contents, file, {}, {}});
        }
    };
    collect(comic.sheets(), u"Sheet-%1.tiff"_s, !isTemplate);
    if (!isTemplate) {
        if (const std::shared_ptr<Comic> theme = comic.theme(); theme && theme.get() != &comic)
            collect(theme->sheets(), u"ThemeSheet-%1.tiff"_s, false);
    }

    // Decoding a hundred sheets' pictures is independent work for a few threads, as writing
    // them is; the sheets take them in here.
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t i = next++; i < thumbnails.size(); i = next++) {
            Thumbnail& thumbnail = thumbnails[i];
            // The thumbnail is the file's pixels as written.
            QImageReader reader(thumbnail.file, "tiff");
            thumbnail.picture = reader.read();
            if (thumbnail.picture.isNull())
                thumbnail.error = reader.errorString();
        }
    };
    const size_t helpers = std::min<size_t>({thumbnails.size() > 0 ? thumbnails.size() - 1 : 0,
                                              size_t(std::max(1, QThread::idealThreadCount()) - 1), 7});
    std::vector<std::thread> threads;
    threads.reserve(helpers);
    for (size_t t = 0; t < helpers; ++t)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();

    for (const Thumbnail& thumbnail : thumbnails) {
        if (thumbnail.picture.isNull()) {
            logFailure(u"The thumbnail %1 cannot be read: %2"_s.arg(thumbnail.file, thumbnail.error));
            continue;
        }
        if (thumbnail.contents) {
            // Drawn in the sheet's frame until the sheet renders its own contents: the pixels
            // just read, so neither the canvas nor the overview decodes the file again.
            const QImage& picture = thumbnail.picture;
            const QImage drawable = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                                              : picture.convertToFormat(QImage::Format_RGB32);
            auto image = std::make_shared<DWImage>(thumbnail.sheet->size());
            image->setImageRep(DWCGImageRep::initWithImage(drawable));
            thumbnail.sheet->setFrameContentsCache(image);
        }
        thumbnail.sheet->setThumbnail(thumbnail.picture);
    }
}

void ComicDocument::_replaceComic(const std::shared_ptr<Comic>& comic)
{
    std::shared_ptr<Comic> previous = _comic;
    if (previous) {
        ModelHooks::cancelSheetWork(*previous);
        if (previous->document() == this)
            previous->setDocument(nullptr);
    }
    if (comic)
        comic->setDocument(this);
    setComic(comic);
    if (previous)
        previous->clean();
}

bool ComicDocument::readFromURL(const QUrl& url, const QString& type, QString* error)
{
    const bool wasLoaded = resourcesLoaded();
    // A read replaces the comic: a restore of the previous one stops first.
    waitForPictureRestore();
    setResourcesLoaded(false);
    _documentWarningsArray.clear();
    _packagePictures.clear();
    _unreadPictures.clear();
    emit willChangeValueForKey(u"comic"_s);
    emit willChangeValueForKey(u"viewSettings"_s);

    bool answer = false;
    if (type == FY1DocumentType) {
        answer = readLegacyXMLArchiveFromURL(url, error);
        if (answer)
            setResourcesLoaded(true);
    } else {
        restoreQueue();
        if (error)
            error->clear();
        const bool known = type == FYDocumentType || type == FYTemplateType;
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!url.isLocalFile() || !known) {
            answer = false;
        } else if (const QString unreadable = unreadablePackageReason(path); !unreadable.isEmpty()) {
            // Not damaged: refused, and the user can do something about that.
            logFailure(u"%1 could not be read: %2"_s.arg(path, unreadable));
            Alerts::runWithKeys(u"NoOpen"_s, u"UnreadableFile"_s, {lastComponent(path), unreadable}, {u"OK"_s});
            if (error)
                *error = u"“%1” could not be read: %2."_s.arg(lastComponent(path), unreadable);
        } else if (!_isValidFYNDocFile(path)) {
            Alerts::runWithKeys(u"NoOpen"_s, u"BadFile"_s, {}, {u"OK"_s});
            if (error)
                *error = u"“%1” is not a document."_s.arg(path);
        } else {
            DWXMLUnarchiver::setCustomNamespacePrefix(kDWXMLCustomNamespacePrefix, kDWXMLCustomNamespaceURI);
            _showOpenProgressWindow();
            _incrementProgressIndicator();
            // Pictures the XML names may come from the package or the temporary folder only.
            auto comic = std::dynamic_pointer_cast<Comic>(DWXMLUnarchiver::unarchiveObjectWithFile(
                path + u'/' + IndexFileName, &_documentWarningsArray, {tempFolder()}));
            _incrementProgressIndicator();
            if (!comic) {
                // Looks like a package but holds no comic: refused like any other broken file.
                _hideOpenProgressWindow();
                logFailure(u"%1 holds no comic"_s.arg(path));
                Alerts::runWithKeys(u"NoOpen"_s, u"BadFile"_s, {}, {u"OK"_s});
                if (error)
                    *error = u"“%1” holds no comic."_s.arg(path);
            } else {
                if (type == FYTemplateType) {
                    // The template stays what it is, the new comic's template.
                    comic->setIsTheme(true);
                    _readSheetThumbnails(*comic, path);
                    _incrementProgressIndicator();
                    auto made = makeModelObject<Comic>(comic, url, static_cast<DocumentServices*>(this));
                    if (made->usePageSetup())
                        made->setPageSettings(std::make_shared<PageSettings>(printInfo()));
                    _replaceComic(made);
                    _incrementProgressIndicator();
                    made->addSheetInThemeAtIndex(0, 0);
                } else {
                    _replaceComic(comic);
                    _readSheetThumbnailsFromPath(path);
                }
                _incrementProgressIndicator();
                _warnAboutPicturesMissingFromPath(path);
                _preserveImagesNotUsedByElementsInPath(path);
                _preserveImagesInPath(path);
                answer = true;
            }
        }
    }

    if (!answer)
        setResourcesLoaded(wasLoaded);
    emit didChangeValueForKey(u"comic"_s);
    emit didChangeValueForKey(u"viewSettings"_s);

    if (answer) {
        if (type == FYTemplateType || type == FY1DocumentType) {
            setFileURL(QUrl());
            setFileType(FYDocumentType);
        }
        // A document fresh from its file has nothing to undo and no changes.
        undoManager()->removeAllActions();
        updateChangeCount(ChangeCleared);
    }
    DelayedPerform::performAfterDelay(this, u"_postUpdateRecentsNotification"_s, QVariant(), 0.1,
                                      [this] { _postUpdateRecentsNotification(); });
    if (answer && type == FY1DocumentType)
        _convertedFromFY1 = true;
    return answer;
}

bool ComicDocument::openURL(const QUrl& url, const QString& type)
{
    const QString fileType = type.isEmpty() ? typeForURL(url) : type;
    if (fileType.isEmpty()) {
        logFailure(u"Not a document: %1"_s.arg(url.toString()));
        return false;
    }
    setFileURL(url);
    setFileType(fileType);
    if (readFromURL(url, fileType))
        return true;
    setFileURL(QUrl());
    return false;
}

bool ComicDocument::revertToContentsOfURL(const QUrl& url, const QString& type, QString* error)
{
    if (!readFromURL(url, type, error))
        return false;
    undoManager()->removeAllActions();
    updateChangeCount(ChangeCleared);
    emit documentReverted();
    return true;
}

// ============================================================================================
// Restoring pictures
// ============================================================================================

QString ComicDocument::_restorePictureFile(const QString& package, const QString& filename, QString* why) const
{
    if (!isPlainFileName(filename)) {
        logFailure(u"The picture entry \"%1\" of %2 names no file of the document; it is skipped"_s.arg(filename, package));
        return QString();
    }
    const QString source = package + u'/' + filename;
    if (!isRegularFileNoFollow(source)) {
        logFailure(u"The picture %1 is missing from the document or is not a file; it is skipped"_s.arg(source));
        return QString();
    }
    const QString folder = const_cast<ComicDocument*>(this)->tempFolder();
    if (folder.isEmpty()) {
        *why = u"the temporary folder could not be made"_s;
        return QString();
    }
    const QString destination = folder + u'/' + filename;
    if (existsNoFollow(destination))
        return destination;
    return copyIntoFolder(source, folder, filename, why);
}

void ComicDocument::_registerRestoredPicture(const QString& package, const QString& uuid, const QString& filename,
                                             const QString& copy)
{
    if (copy.isEmpty() || uuid.isEmpty() || _allMyImages->containsEntry(uuid))
        return;
    if (!_addImageResource(QUrl::fromLocalFile(copy), uuid, filename).isEmpty())
        _rememberPackagePicture(uuid, package, filename, copy);
}

void ComicDocument::addPictureWarning(const QString& picture, const QString& reason)
{
    QVariantMap warning =
        DWXMLUnarchiver::warningRecord(u"PictureWarningType"_s, u"PictureWarningMissingDescription"_s, picture);
    if (!reason.isEmpty())
        warning.insert(u"description"_s, LocalizedString(u"PictureWarningUnreadableDescription"_s).arg(picture, reason));
    if (!_documentWarningsArray.contains(warning))
        addDocumentWarning(warning);
}

void ComicDocument::_warnAboutPicturesMissingFromPath(const QString& path)
{
    if (!_comic)
        return;
    const auto sheets = _comic->sheets();
    for (const QVariant& value : _comic->imageResources()) {
        const QVariantMap entry = value.toMap();
        const QString uuid = entry.value(u"uuid"_s).toString();
        const QString filename = entry.value(u"filename"_s).toString();
        if (uuid.isEmpty() || (isPlainFileName(filename) && isRegularFileNoFollow(path + u'/' + filename)))
            continue;
        const bool used = _comic->nonElementsAreUsingImage(uuid)
                          || std::any_of(sheets.begin(), sheets.end(),
                                         [&uuid](const auto& sheet) { return sheet->isUsingImage(uuid); });
        if (used)
            addPictureWarning(filename);
    }
}

void ComicDocument::_restoredPicture(const QString& package, const QString& uuid, const QString& filename,
                                     const QString& copy, const QString& problem)
{
    if (uuid.isEmpty() || _allMyImages->containsEntry(uuid) || _unreadPictures.contains(uuid))
        return;
    if (copy.isEmpty()) {
        // Never read: it stays in the package as it is, and in every package saved from here.
        if (isPlainFileName(filename))
            _unreadPictures.insert(uuid, UnreadPicture{package, filename});
    } else {
        // Read, but it shows nothing: the store keeps the file as it is.
        _registerRestoredPicture(package, uuid, filename, copy);
    }
    // A picture missing from the package was told when the comic was read.
    if (!problem.isEmpty())
        addPictureWarning(filename, problem);
}

void ComicDocument::_preserveImagesNotUsedByElementsInPath(const QString& path)
{
    if (!_comic)
        return;
    for (const QVariant& value : _comic->imageResources()) {
        const QVariantMap entry = value.toMap();
        const QString uuid = entry.value(u"uuid"_s).toString();
        const QString filename = entry.value(u"filename"_s).toString();
        if (uuid.isEmpty() || _allMyImages->containsEntry(uuid) || !_comic->nonElementsAreUsingImage(uuid))
            continue;
        QString problem;
        const QString copy = _restorePictureFile(path, filename, &problem);
        if (!copy.isEmpty())
            problem = pictureProblem(copy);
        _restoredPicture(QDir::cleanPath(QFileInfo(path).absoluteFilePath()), uuid, filename, copy, problem);
    }
}

void ComicDocument::_dirtyElement(Element* element)
{
    if (!element)
        return;
    if (element->isElementContext()) {
        if (auto* context = dynamic_cast<ElementContext*>(element)) {
            for (const std::shared_ptr<Element>& child : context->elements())
                _dirtyElement(child.get());
        }
    }
    element->dirtyContent();
}

void ComicDocument::_dirtySheet(Sheet* sheet)
{
    if (!sheet)
        return;
    for (const std::shared_ptr<Element>& element : sheet->elements())
        _dirtyElement(element.get());
    sheet->dirtyContent();
}

void ComicDocument::_preserveImagesInPath(const QString& path)
{
    struct Picture
    {
        QString uuid;
        QString filename;
        QString copy;     // filled in by the worker
        QString problem;  // likewise: why it cannot be shown
    };
    struct SheetWork
    {
        std::shared_ptr<Sheet> sheet;
        std::vector<Picture> pictures;
    };

    // Decided here on the main thread: which pictures each sheet waits for. The worker only
    // copies files; the store, the registry and the sheets change back on the main thread.
    auto plan = std::make_shared<std::vector<SheetWork>>();
    std::vector<std::pair<QString, QString>> entries;  // uuid and file name, read once
    if (_comic) {
        for (const QVariant& value : _comic->imageResources()) {
            const QVariantMap entry = value.toMap();
            entries.emplace_back(entry.value(u"uuid"_s).toString(), entry.value(u"filename"_s).toString());
        }
    }
    const auto sheets = _comic ? _comic->sheets() : std::vector<std::shared_ptr<Sheet>>();
    for (const std::shared_ptr<Sheet>& sheet : sheets) {
        SheetWork work{sheet, {}};
        // One walk of the sheet for all the comic's pictures.
        QSet<QString> inUse;
        sheet->collectImagesInUse(inUse);
        for (const auto& [uuid, filename] : entries)
            if (!uuid.isEmpty() && inUse.contains(uuid))
                work.pictures.push_back({uuid, filename, {}, {}});
        {
            UndoManager* undo = undoManager();
            undo->disableUndoRegistration();
            sheet->setRestoringImages(true);
            undo->enableUndoRegistration();
        }
        plan->push_back(std::move(work));
    }
    tempFolder();  // made here, not on the worker

    QPointer<ComicDocument> document(this);
    const QString package = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto operation = std::make_shared<Operation>(
        [document, plan, package, self = this](Operation& op) {
            for (SheetWork& work : *plan) {
                if (op.isCancelled())
                    break;
                for (Picture& picture : work.pictures) {
                    picture.copy = self->_restorePictureFile(package, picture.filename, &picture.problem);
                    if (!picture.copy.isEmpty())
                        picture.problem = pictureProblem(picture.copy);
                }
                MainThread::performAsync([document, package, sheet = work.sheet, pictures = work.pictures] {
                    if (!document || document->_closing)
                        return;
                    // Pictures arriving are no edit of the user's.
                    UndoManager* undo = document->undoManager();
                    undo->disableUndoRegistration();
                    bool restored = false;
                    for (const Picture& picture : pictures) {
                        const bool fresh = !document->_allMyImages->containsEntry(picture.uuid);
                        document->_restoredPicture(package, picture.uuid, picture.filename, picture.copy,
                                                   picture.problem);
                        if (picture.copy.isEmpty())
                            continue;
                        restored = restored || fresh;
                        for (const std::shared_ptr<Element>& element : sheet->elements())
                            if (element->isUsingImage(picture.uuid))
                                document->_dirtyElement(element.get());
                    }
                    sheet->setRestoringImages(false);
                    if (restored)
                        sheet->subElementsDidChange();
                    undo->enableUndoRegistration();
                    emit document->sheetPicturesRestored(sheet.get());
                });
            }
            MainThread::performAsync([document] {
                if (!document)
                    return;
                // Only now are all pictures in the store: saving may go ahead.
                document->stopBusyAnimation();
                document->setResourcesLoaded(true);
            });
        },
        this);
    operation->setQueuePriority(QueuePriority::Low);
    _restoreOperation = operation;
    restoreQueue().addOperation(operation);
}

void ComicDocument::waitForPictureRestore()
{
    if (_restoreOperation) {
        _restoreOperation->waitUntilFinished();
        // Its last calls to the main thread run now, before anything else changes.
        MainThread::runPendingCalls();
        _restoreOperation.reset();
    }
}
