#include "Documents/Tarchive.h"

#include "Documents/Alerts.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// What the libarchive callbacks of one call share.
struct ArchiveContext
{
    QByteArray path;      // file-system form
    int fd = -1;
    std::vector<char> buffer = std::vector<char>(Tarchive::kReadBufferSize);
};

// ---- Reading ----

int readOpen(struct archive* a, void* data)
{
    auto* context = static_cast<ArchiveContext*>(data);
    context->fd = ::open(context->path.constData(), O_RDONLY | O_CLOEXEC);
    if (context->fd < 0) {
        archive_set_error(a, errno, "cannot open %s", context->path.constData());
        return ARCHIVE_FATAL;
    }
    char magic[4];
    // The header is optional: without it the tar archive starts at the first byte.
    if (::read(context->fd, magic, 4) == 4 && std::memcmp(magic, Tarchive::kHeaderMagic, 4) == 0) {
        char version[4];
        if (::read(context->fd, version, 4) != 4)
            ::lseek(context->fd, Tarchive::kHeaderSize, SEEK_SET);
    } else {
        ::lseek(context->fd, 0, SEEK_SET);
    }
    return ARCHIVE_OK;
}

la_ssize_t readBlock(struct archive* a, void* data, const void** buffer)
{
    auto* context = static_cast<ArchiveContext*>(data);
    *buffer = context->buffer.data();
    ssize_t count;
    do {
        count = ::read(context->fd, context->buffer.data(), context->buffer.size());
    } while (count < 0 && errno == EINTR);
    if (count < 0)
        archive_set_error(a, errno, "read failed");
    return count;
}

int readClose(struct archive*, void* data)
{
    auto* context = static_cast<ArchiveContext*>(data);
    if (context->fd >= 0)
        ::close(context->fd);
    context->fd = -1;
    return ARCHIVE_OK;
}

const char* entryKind(mode_t type)
{
    switch (type) {
    case AE_IFLNK: return "link";
    case AE_IFCHR: return "character device";
    case AE_IFBLK: return "block device";
    case AE_IFIFO: return "FIFO";
    case AE_IFSOCK: return "socket";
    default: return "special file";
    }
}

// The answer to a failed entry: true when the user keeps what was extracted.
bool keepWhatWasExtracted()
{
    const int button = Alerts::runWithKeys(u"FileTooShort"_s, u"FileDisplayAttempt"_s, {}, {u"OK"_s, u"Cancel"_s});
    return button == 0;
}

// ---- Writing ----

struct WriteContext
{
    int fd = -1;
    bool failed = false;
};

int writeOpen(struct archive* a, void* data)
{
    auto* context = static_cast<WriteContext*>(data);
    const char header[Tarchive::kHeaderSize] = {'w', 'T', 'b', 'K', '0', '0', '0', '1'};
    if (::write(context->fd, header, sizeof header) != ssize_t(sizeof header)) {
        archive_set_error(a, errno, "cannot write the header");
        return ARCHIVE_FATAL;
    }
    return ARCHIVE_OK;
}

la_ssize_t writeBlock(struct archive* a, void* data, const void* buffer, size_t length)
{
    auto* context = static_cast<WriteContext*>(data);
    const char* bytes = static_cast<const char*>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t count = ::write(context->fd, bytes + done, length - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            context->failed = true;
            archive_set_error(a, errno, "write failed");
            return -1;
        }
        done += size_t(count);
    }
    return la_ssize_t(length);
}

int writeClose(struct archive*, void*)
{
    // The descriptor belongs to archivePath, which syncs and renames it.
    return ARCHIVE_OK;
}

// Relative paths of the folders and regular files below root, depth first, names in order.
void listPaths(const QString& root, const QString& relative, QStringList& paths)
{
    QDir folder(relative.isEmpty() ? root : root + u'/' + relative);
    const QStringList names = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                               QDir::Name);
    for (const QString& name : names) {
        const QString path = relative.isEmpty() ? name : relative + u'/' + name;
        struct stat status;
        if (::lstat(QFile::encodeName(root + u'/' + path).constData(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            paths.append(path);
            listPaths(root, path, paths);
        } else if (S_ISREG(status.st_mode)) {
            paths.append(path);
        } else {
            logFailure(u"not archived (not a file or folder): %1"_s.arg(path));
        }
    }
}

} // namespace

QString Tarchive::legacyEntryName(const QString& name, bool isFolder)
{
    QString cleaned = name;
    while (cleaned.startsWith(u"./"_s))
        cleaned.remove(0, 2);
    if (isFolder && cleaned.endsWith(u'/'))
        cleaned.chop(1);
    if (cleaned.isEmpty() || cleaned.contains(QChar(0)))
        return {};
    if (isFolder)
        return cleaned == u"Images"_s || cleaned == u"Thumbnails"_s ? cleaned : QString();
    if (cleaned == u"ComicData.fyc"_s || cleaned == u"ComicData~.fyc"_s)
        return cleaned;
    const QStringList components = cleaned.split(u'/');
    if (components.size() != 2)
        return {};
    const QString& leaf = components[1];
    if (leaf.isEmpty() || leaf == u"."_s || leaf == u".."_s)
        return {};
    if (components[0] == u"Images"_s)
        return cleaned;
    static const QRegularExpression thumbnail(u"^Page_[0-9]{1,9}\\.tif$"_s);
    if (components[0] == u"Thumbnails"_s && thumbnail.match(leaf).hasMatch())
        return cleaned;
    return {};
}

bool Tarchive::unarchivePath(const QString& archivePath, const QString& destination)
{
    const QFileInfo destinationInfo(destination);
    if (!destinationInfo.isDir() || destinationInfo.isSymLink()) {
        logFailure(u"cannot extract into %1: not a folder"_s.arg(destination));
        return false;
    }
    const QString root = destinationInfo.canonicalFilePath();

    // No more bytes come out than the archive file holds (tar never compresses here).
    struct stat archiveStatus;
    qint64 budget = 0;
    if (::stat(QFile::encodeName(archivePath).constData(), &archiveStatus) == 0 && S_ISREG(archiveStatus.st_mode))
        budget = qint64(archiveStatus.st_size);

    ArchiveContext context;
    context.path = QFile::encodeName(archivePath);

    struct archive* reader = archive_read_new();
    archive_read_support_filter_none(reader);
    archive_read_support_format_tar(reader);
    struct archive* writer = archive_write_disk_new();
    archive_write_disk_set_options(writer, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                               ARCHIVE_EXTRACT_NO_OVERWRITE);

    bool success = true;
    if (archive_read_open(reader, &context, readOpen, readBlock, readClose) != ARCHIVE_OK) {
        // An archive that cannot be opened has no entries; the caller misses the comic data.
        logFailure(u"cannot read archive %1: %2"_s.arg(archivePath, QString::fromUtf8(archive_error_string(reader))));
    } else {
        struct archive_entry* entry = nullptr;
        while (true) {
            const int status = archive_read_next_header(reader, &entry);
            if (status == ARCHIVE_EOF)
                break;
            if (status < ARCHIVE_WARN) {
                logFailure(u"archive %1 ends at an unreadable header: %2"_s.arg(
                    archivePath, QString::fromUtf8(archive_error_string(reader))));
                break;
            }
            const char* rawName = archive_entry_pathname(entry);
            const QString name = rawName ? QString::fromUtf8(rawName) : QString();
            const mode_t type = archive_entry_filetype(entry);
            QString reason;
            QString relative;
            if (archive_entry_hardlink(entry))
                reason = u"hard link"_s;
            else if (type != AE_IFREG && type != AE_IFDIR)
                reason = QString::fromLatin1(entryKind(type));
            else if (archive_entry_sparse_count(entry) > 0)
                reason = u"sparse file"_s;
            else if (name.startsWith(u'/'))
                reason = u"absolute name"_s;
            else if ((relative = legacyEntryName(name, type == AE_IFDIR)).isEmpty())
                reason = u"name outside the document's layout"_s;
            else if (type == AE_IFREG && archive_entry_size(entry) > budget)
                reason = u"larger than the archive"_s;
            if (!reason.isEmpty()) {
                logFailure(u"archive entry skipped (%1): %2"_s.arg(reason, name));
                continue;
            }

            // A fresh entry of our own: nothing of the archive's owner, mode or times is taken.
            struct archive_entry* target = archive_entry_new();
            archive_entry_copy_pathname(target, QFile::encodeName(root + u'/' + relative).constData());
            archive_entry_set_filetype(target, type);
            archive_entry_set_perm(target, type == AE_IFDIR ? 0755 : 0644);
            if (type == AE_IFREG)
                archive_entry_set_size(target, archive_entry_size(entry));

            bool failed = false;
            QString why;
            int written = archive_write_header(writer, target);
            if (written < ARCHIVE_WARN) {
                failed = true;
                why = QString::fromUtf8(archive_error_string(writer));
            } else if (type == AE_IFREG) {
                // Blocks straight from the reader's buffer; sparse entries were skipped, so the
                // blocks follow one another.
                while (true) {
                    const void* data = nullptr;
                    size_t length = 0;
                    la_int64_t offset = 0;
                    const int status = archive_read_data_block(reader, &data, &length, &offset);
                    if (status == ARCHIVE_EOF)
                        break;
                    if (status < ARCHIVE_WARN) {
                        failed = true;
                        why = QString::fromUtf8(archive_error_string(reader));
                        break;
                    }
                    if (qint64(length) > budget) {
                        failed = true;
                        why = u"more bytes than the archive holds"_s;
                        break;
                    }
                    budget -= qint64(length);
                    if (archive_write_data_block(writer, data, length, offset) < ARCHIVE_WARN) {
                        failed = true;
                        why = QString::fromUtf8(archive_error_string(writer));
                        break;
                    }
                }
            }
            if (archive_write_finish_entry(writer) < ARCHIVE_WARN && !failed) {
                failed = true;
                why = QString::fromUtf8(archive_error_string(writer));
            }
            archive_entry_free(target);
            if (failed) {
                logFailure(u"cannot extract %1 from %2: %3"_s.arg(name, archivePath, why));
                success = keepWhatWasExtracted();
                break;
            }
        }
    }
    archive_write_free(writer);
    archive_read_free(reader);
    return success;
}

bool Tarchive::archivePath(const QString& sourceFolder, const QString& archivePath, const ProgressCallback& progress)
{
    QStringList paths;
    listPaths(sourceFolder, QString(), paths);

    // Written beside its place under a temporary name, renamed over it at the end.
    QByteArray temporary = QFile::encodeName(archivePath) + ".XXXXXX";
    WriteContext context;
    context.fd = ::mkstemp(temporary.data());
    if (context.fd < 0) {
        logFailure(u"archive_write_open failed: %1"_s.arg(QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    ::fchmod(context.fd, 0644);

    struct archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_none(writer);
    bool error = false;
    if (archive_write_open(writer, &context, writeOpen, writeBlock, writeClose) != ARCHIVE_OK) {
        logFailure(u"archive_write_open failed: %1"_s.arg(QString::fromUtf8(archive_error_string(writer))));
        archive_write_free(writer);
        ::close(context.fd);
        ::unlink(temporary.constData());
        return false;
    }

    std::vector<char> block(kCopyBlockSize);
    const qsizetype count = paths.size();
    for (qsizetype index = 0; index < count && !error; ++index) {
        const QString& path = paths[index];
        const QByteArray full = QFile::encodeName(sourceFolder + u'/' + path);
        struct stat status;
        if (::lstat(full.constData(), &status) != 0) {
            logFailure(u"cannot archive %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno))));
            error = true;
            break;
        }
        struct archive_entry* entry = archive_entry_new();
        archive_entry_copy_stat(entry, &status);
        archive_entry_copy_pathname(entry, QFile::encodeName(path).constData());
        if (archive_write_header(writer, entry) != ARCHIVE_OK) {
            logFailure(u"cannot archive %1: %2"_s.arg(path, QString::fromUtf8(archive_error_string(writer))));
            error = true;
        }
        if (S_ISREG(status.st_mode)) {
            const int fd = ::open(full.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                logFailure(u"cannot archive %1: %2"_s.arg(path, QString::fromLocal8Bit(std::strerror(errno))));
                error = true;
            } else {
                // The whole file is copied even after a failed write, so the entry keeps its size.
                qint64 remaining = qint64(status.st_size);
                while (remaining > 0) {
                    const ssize_t got = ::read(fd, block.data(), size_t(std::min<qint64>(remaining, kCopyBlockSize)));
                    if (got < 0 && errno == EINTR)
                        continue;
                    if (got <= 0) {
                        logFailure(u"cannot archive %1: the file became shorter"_s.arg(path));
                        error = true;
                        break;
                    }
                    remaining -= got;
                    if (archive_write_data(writer, block.data(), size_t(got)) != got)
                        error = true;
                }
                ::close(fd);
            }
        }
        archive_entry_free(entry);
        if (progress)
            progress(double(index) / double(count));
    }
    if (progress)
        progress(1.0);

    if (archive_write_close(writer) != ARCHIVE_OK || context.failed)
        error = true;
    archive_write_free(writer);
    if (!error && ::fsync(context.fd) != 0)
        error = true;
    if (::close(context.fd) != 0)
        error = true;
    if (!error && ::rename(temporary.constData(), QFile::encodeName(archivePath).constData()) != 0) {
        logFailure(u"cannot place archive %1: %2"_s.arg(archivePath, QString::fromLocal8Bit(std::strerror(errno))));
        error = true;
    }
    if (error) {
        ::unlink(temporary.constData());
        logFailure(u"archive %1 not written"_s.arg(archivePath));
    }
    return !error;
}
