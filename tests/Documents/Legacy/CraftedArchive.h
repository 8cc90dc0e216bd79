// Tar archives made entry by entry with libarchive, for the tests of the older archive reader:
// any name, kind, link target or declared size, with or without the 8-byte header.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <vector>

struct CraftedEntry
{
    QByteArray name;
    mode_t type = AE_IFREG;
    QByteArray contents;      // files
    QByteArray symlink;       // AE_IFLNK: the target
    QByteArray hardlink;      // a hard link to this name when set
};

// The archive's bytes: the header (when asked), then a ustar archive of the entries.
inline QByteArray craftArchive(const std::vector<CraftedEntry>& entries, bool withHeader)
{
    QByteArray bytes;
    struct Sink
    {
        static la_ssize_t write(struct archive*, void* data, const void* buffer, size_t length)
        {
            static_cast<QByteArray*>(data)->append(static_cast<const char*>(buffer), qsizetype(length));
            return la_ssize_t(length);
        }
    };
    if (withHeader)
        bytes.append("wTbK0001");
    struct archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_none(writer);
    archive_write_set_bytes_in_last_block(writer, 1);
    archive_write_open(writer, &bytes, nullptr, Sink::write, nullptr);
    for (const CraftedEntry& crafted : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, crafted.name.constData());
        archive_entry_set_filetype(entry, crafted.type);
        archive_entry_set_perm(entry, crafted.type == AE_IFDIR ? 0777 : 04777);
        archive_entry_set_uid(entry, 0);
        archive_entry_set_mtime(entry, 1, 0);
        if (crafted.type == AE_IFLNK)
            archive_entry_set_symlink(entry, crafted.symlink.constData());
        if (!crafted.hardlink.isEmpty())
            archive_entry_set_hardlink(entry, crafted.hardlink.constData());
        if (crafted.type == AE_IFCHR || crafted.type == AE_IFBLK)
            archive_entry_set_rdev(entry, makedev(1, 3));
        const bool hasData = crafted.type == AE_IFREG && crafted.hardlink.isEmpty();
        archive_entry_set_size(entry, hasData ? crafted.contents.size() : 0);
        archive_write_header(writer, entry);
        if (hasData && !crafted.contents.isEmpty())
            archive_write_data(writer, crafted.contents.constData(), size_t(crafted.contents.size()));
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
    return bytes;
}

// Makes the ustar header at offset claim an entry of size bytes (eleven octal digits at most)
// and mends its checksum.
inline void setDeclaredSize(QByteArray& bytes, qsizetype offset, qint64 size)
{
    const QByteArray octal = QByteArray::number(size, 8).rightJustified(11, '0');
    bytes.replace(offset + 124, 11, octal);
    bytes.replace(offset + 148, 8, QByteArray(8, ' '));
    unsigned sum = 0;
    for (qsizetype i = 0; i < 512; ++i)
        sum += static_cast<unsigned char>(bytes[offset + i]);
    bytes.replace(offset + 148, 8, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}
