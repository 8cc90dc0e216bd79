#include "Foundation/FileManager+DWAdditions.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// An item at the path, a dangling link included (its own attributes, not its target's).
bool itemExists(const QString& path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

QString lastComponent(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? clean : clean.mid(slash + 1);
}

QString parentFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : clean.left(slash);
}

// The extension as the file manager sees it: after the last dot of the last component,
// empty for "notes" and for ".hidden".
QString extensionOf(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

QString expandTilde(const QString& path, const QString& homeFolder)
{
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    if (user.isEmpty())
        return homeFolder + rest;
    const struct passwd* entry = ::getpwnam(QFile::encodeName(user).constData());
    if (!entry || !entry->pw_dir)
        return path;
    return QFile::decodeName(entry->pw_dir) + rest;
}

bool copyItem(const QString& source, const QString& destination);

bool copyFolder(const QString& source, const QString& destination)
{
    if (!QDir().mkdir(destination))
        return false;
    QDir folder(source);
    const QFileInfoList entries = folder.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!copyItem(entry.filePath(), destination + QLatin1Char('/') + entry.fileName()))
            return false;
    }
    QFile::setPermissions(destination, QFile::permissions(source));
    return true;
}

// A file's bytes and permissions under a temporary name beside the destination, renamed into
// place only when whole, as the platform's copy does, but not flushed to the disk: a dropped
// photo's working copy need not outlive a crash, and a save syncs the package it writes as a
// whole. Waiting for the disk took most of a drop on a busy disk.
bool copyFile(const QString& source, const QString& destination)
{
    const QByteArray from = QFile::encodeName(source);
    const QByteArray to = QFile::encodeName(destination);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat info {};
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(in);
        return false;
    }
    const QString folder = parentFolder(destination);
    QByteArray temporary = QFile::encodeName((folder.isEmpty() ? QStringLiteral(".") : folder)
                                             + QStringLiteral("/.copy.XXXXXX"));
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    // In the kernel where it can; plain reads and writes where it cannot (another file system).
    bool kernelCopy = true;
    char buffer[1 << 16];
    for (;;) {
        ssize_t n = -1;
        if (kernelCopy) {
            n = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                kernelCopy = false;
                continue;
            }
        } else {
            n = ::read(in, buffer, sizeof buffer);
            for (ssize_t written = 0; n > 0 && written < n;) {
                const ssize_t w = ::write(out, buffer + written, size_t(n - written));
                if (w < 0 && errno != EINTR) {
                    n = -1;
                    break;
                }
                written += std::max<ssize_t>(w, 0);
            }
        }
        if (n == 0)
            break;
        if (n < 0 && errno != EINTR) {
            ok = false;
            break;
        }
    }
    ::close(in);
    ok = ::fchmod(out, info.st_mode & 07777) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    if (ok && ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
        // Without the exclusive rename, a link refuses an existing name just as well.
        ok = (errno == EINVAL || errno == ENOSYS) && ::link(temporary.constData(), to.constData()) == 0;
    }
    ::unlink(temporary.constData());
    return ok;
}

// Copies one item without following links: files, folders (recursively) and links as links.
bool copyItem(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (info.isSymLink()) {
        const QByteArray target = [&] {
            QByteArray buffer(4096, '\0');
            const ssize_t length = ::readlink(QFile::encodeName(source).constData(), buffer.data(),
                                              size_t(buffer.size()));
            return length < 0 ? QByteArray() : buffer.left(length);
        }();
        return !target.isEmpty() && ::symlink(target.constData(),
                                              QFile::encodeName(destination).constData()) == 0;
    }
    if (info.isDir())
        return copyFolder(source, destination);
    return info.isFile() && copyFile(source, destination);
}

// The platform's copy: refuses an existing destination, a missing source and a folder copied
// into itself; removes what it made when a folder copy fails part way.
bool copyRefusingExisting(const QString& source, const QString& destination)
{
    if (!itemExists(source) || itemExists(destination))
        return false;
    const QFileInfo info(source);
    if (info.isDir() && !info.isSymLink()) {
        const QString from = info.canonicalFilePath();
        const QString parent = QFileInfo(parentFolder(QDir::cleanPath(
                                             QFileInfo(destination).absoluteFilePath())))
                                   .canonicalFilePath();
        if (from.isEmpty() || parent.isEmpty() || remainderInside(parent, from))
            return false;
        if (!copyFolder(source, destination)) {
            QDir(destination).removeRecursively();
            return false;
        }
        return true;
    }
    return copyItem(source, destination);
}

} // namespace

std::optional<QString> remainderInside(const QString& path, const QString& folder)
{
    if (folder.isEmpty() || path.isEmpty())
        return std::nullopt;
    const QString base = folder.endsWith(QLatin1Char('/')) && folder.size() > 1 ? folder.chopped(1)
                                                                                : folder;
    if (path == base)
        return QString();
    const QString prefix = base == QLatin1String("/") ? base : base + QLatin1Char('/');
    if (!path.startsWith(prefix))
        return std::nullopt;
    return path.mid(prefix.size());
}


bool pathIsType(const QString& path, const QVariantList& types)
{
    if (!itemExists(path))
        return false;
    const QString extension = extensionOf(lastComponent(path));
    for (const QVariant& type : types) {
        if (type.typeId() == QMetaType::QString && type.toString() == extension)
            return true;
        // Number entries name type codes, which files on this system do not carry.
    }
    return false;
}

std::optional<QString> _dwPathResolved(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // One look at the item itself: album lists resolve tens of thousands of paths.
    struct stat item;
    if (::lstat(QFile::encodeName(absolute).constData(), &item) != 0) {
        const QString parent = parentFolder(absolute);
        if (parent.isEmpty() || parent == absolute)
            return std::nullopt;
        const std::optional<QString> resolved = _dwPathResolved(parent);
        if (!resolved)
            return std::nullopt;
        return *resolved + QLatin1Char('/') + lastComponent(absolute);
    }
    if (!S_ISLNK(item.st_mode))
        return std::nullopt;
    // realpath fails when the target is missing or the links loop.
    char* target = ::realpath(QFile::encodeName(absolute).constData(), nullptr);
    if (!target)
        return std::nullopt;
    const QString resolved = QFile::decodeName(target);
    ::free(target);
    return resolved;
}

bool isAliasPath(const QString& path)
{
    return _dwPathResolved(path).has_value();
}

QString resolveAliasPath(const QString& path)
{
    return _dwPathResolved(path).value_or(path);
}

QString convertToRelativePath(const QString& path)
{
    return convertToRelativePath(path, applicationResourcesPath(), QDir::homePath());
}

QString convertToRelativePath(const QString& path, const QString& resourcesFolder,
                              const QString& homeFolder)
{
    if (const auto rest = remainderInside(path, resourcesFolder))
        return rest->isEmpty() ? QStringLiteral(".") : *rest;
    if (const auto rest = remainderInside(path, homeFolder))
        return rest->isEmpty() ? QStringLiteral("~") : QStringLiteral("~/") + *rest;
    return path;
}

QString expandTildeInPath(const QString& path)
{
    return path.startsWith(QLatin1Char('~')) ? expandTilde(path, QDir::homePath()) : path;
}

QString convertFromRelativePath(const QString& path)
{
    return convertFromRelativePath(path, applicationResourcesPath(), QDir::homePath());
}

QString convertFromRelativePath(const QString& path, const QString& resourcesFolder,
                                const QString& homeFolder)
{
    if (path.startsWith(QLatin1Char('/')))
        return path;
    if (path.startsWith(QLatin1Char('~')))
        return expandTilde(path, homeFolder);
    const QString base = QDir::cleanPath(resourcesFolder);
    const QString resolved = QDir::cleanPath(base + QLatin1Char('/') + path);
    if (!remainderInside(resolved, base)) {
        logFailure(QStringLiteral("Resource path \"%1\" leaves the resources folder; ignored").arg(path));
        return QString();
    }
    return resolved;
}

std::optional<QString> copyPath(const QString& source, const QString& destination, bool rename)
{
    if (copyRefusingExisting(source, destination))
        return destination;
    if (!rename)
        return std::nullopt;
    const QString name = lastComponent(destination);
    const QString extension = extensionOf(name);
    const QString stem = extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
    const QString folder = parentFolder(destination);
    const QString prefix = folder.isEmpty() ? QString()
                           : folder == QLatin1String("/") ? folder
                                                          : folder + QLatin1Char('/');
    QString candidate = destination;
    for (int k = 1; itemExists(candidate); ++k) {
        const QString number = QString::number(k);
        candidate = prefix + (extension.isEmpty()
                                  ? QStringLiteral("%1-%2").arg(name, number)
                                  : QStringLiteral("%1-%2.%3").arg(stem, number, extension));
    }
    if (copyRefusingExisting(source, candidate))
        return candidate;
    return std::nullopt;
}
