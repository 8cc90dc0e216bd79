// Reading and writing the single-file archive of the older ".frambly" documents: an optional
// 8-byte header "wTbK" "0001", then an uncompressed tar archive holding the comic data file
// ("ComicData.fyc", or its backup "ComicData~.fyc"), the folder "Images" with the pictures and the
// folder "Thumbnails" with "Page_<n>.tif" files.
//
// An archive to read comes from outside and is never trusted: only regular files and folders of
// that layout are taken, each written beneath the destination folder through libarchive's secure
// disk writer (no "..", no path through a link, nothing overwritten), with no owner, mode or time
// from the archive, and never more bytes in all than the archive file holds. Links, hard links,
// devices, FIFOs, sparse files, absolute names, ".." and names outside the layout are skipped,
// each with one logged line. The process's working directory is never changed.
//
// Main thread (the damaged-archive question is an alert).
#pragma once

#include <QString>

#include <functional>

class Tarchive
{
public:
    static constexpr char kHeaderMagic[] = "wTbK";
    static constexpr char kHeaderVersion[] = "0001";
    static constexpr int kHeaderSize = 8;
    // Large reads keep extraction near libarchive's own speed on big pictures.
    static constexpr int kReadBufferSize = 128 * 1024;
    static constexpr int kCopyBlockSize = 8192;

    // Extracts the archive at archivePath into the existing folder destination. Entries that
    // are not part of the layout are skipped; the end of the archive, or a header that cannot be
    // read, ends the extraction with success. When an entry cannot be extracted the
    // "FileTooShort" question shows: "OK" keeps what was extracted so far (success), "Cancel"
    // fails. False as well when the destination is not a folder.
    static bool unarchivePath(const QString& archivePath, const QString& destination);

    // Writes every file and folder below sourceFolder (depth first, names in order; links and
    // other special files are left out) into a new archive at archivePath, with the header. The
    // archive is written under a temporary name beside its place and renamed over it only when
    // everything was written, so a failed write leaves any earlier archive as it was and no
    // partial file. progress, when given, receives the index of each path just written divided
    // by the number of paths, then 1.0 at the end.
    using ProgressCallback = std::function<void(double fractionDone)>;
    static bool archivePath(const QString& sourceFolder, const QString& archivePath,
                            const ProgressCallback& progress = {});

    // The relative name the entry is written under when it belongs to the layout, else empty.
    // A leading "./" is dropped and a folder's trailing "/" too. Taken: "ComicData.fyc",
    // "ComicData~.fyc" (files), "Images" and "Thumbnails" (folders), "Images/<name>" (a file of
    // a plain name) and "Thumbnails/Page_<n>.tif" (a file).
    static QString legacyEntryName(const QString& name, bool isFolder);
};
