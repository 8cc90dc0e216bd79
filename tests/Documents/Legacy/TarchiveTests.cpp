/*
 * Packs folders into archives and unpacks them again, using both archives crafted entry by entry
 * in memory and ones Tarchive wrote itself. The reading tests write their bytes into a fresh
 * Sandbox, unpack into its "out" folder and look at what landed there. The writing tests start
 * from a temporary source folder and check the archive, the progress reports or what a failed
 * write leaves behind. LogCapture and RecordingAlerts have to exist before the call they observe.
 */
#include "Documents/Tarchive.h"

#include "../DocumentsTestSupport.h"
#include "CraftedArchive.h"

#include "Platform/Core/Log.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so compare with bytes
// that are not empty.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every item below root (relative paths, sorted), links included.
QStringList listTree(const QString& root)
{
    QStringList found;
    // The System flag adds what the other filters leave out on Unix: pipes, devices and links
    // whose target is gone. Linked folders are listed but not entered, so a link to the outside
    // cannot fill the list with foreign files.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    // Folders are read in whatever order the file system gives, and the tests compare whole lists.
    found.sort();
    return found;
}

// A sandbox: the archive and the extraction folder side by side, so anything escaping the
// extraction folder shows up in the sandbox.
struct Sandbox
{
    QTemporaryDir dir;
    QString archive() const { return dir.filePath(u"doc.frambly"_s); }
    QString destination() const { return dir.filePath(u"out"_s); }
    // The extraction folder has to exist beforehand: unarchivePath returns false for a missing
    // one.
    Sandbox() { QDir(dir.path()).mkpath(u"out"_s); }
};

// An entry holds its name, type, contents, symbolic link target and hard link target. The
// picture's 20000 bytes fill 39 blocks of 512 and 32 bytes of a fortieth, so the padding after it
// must be skipped to reach the Thumbnails entries.
std::vector<CraftedEntry> legacyLayout()
{
    return {
        {"ComicData.fyc", AE_IFREG, "<comic/>", {}, {}},
        {"Images", AE_IFDIR, {}, {}, {}},
        {"Images/photo one.jpg", AE_IFREG, QByteArray(20000, 'p'), {}, {}},
        {"Thumbnails", AE_IFDIR, {}, {}, {}},
        {"Thumbnails/Page_1.tif", AE_IFREG, "tiff", {}, {}},
    };
}

} // namespace

TEST(TarchiveTests, ArchiveWithAndWithoutHeaderExtractAlike)
{
    for (const bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader);
        Sandbox box;
        ASSERT_TRUE(writeBytes(box.archive(), craftArchive(legacyLayout(), withHeader)));
        ASSERT_TRUE(Tarchive::unarchivePath(box.archive(), box.destination()));
        EXPECT_EQ(listTree(box.destination()),
                  QStringList({u"ComicData.fyc"_s, u"Images"_s, u"Images/photo one.jpg"_s, u"Thumbnails"_s,
                               u"Thumbnails/Page_1.tif"_s}));
        EXPECT_EQ(readAll(box.destination() + u"/Images/photo one.jpg"_s), QByteArray(20000, 'p'));
        EXPECT_EQ(readAll(box.destination() + u"/ComicData.fyc"_s), QByteArray("<comic/>"));
        // Nothing of the archive's modes: the set-uid bits and world write never arrive.
        const QFileInfo info(box.destination() + u"/ComicData.fyc"_s);
        EXPECT_FALSE(info.permissions() & QFileDevice::WriteOther);
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(info.filePath()).constData(), &status), 0);
        // The mask covers the set-uid, set-gid and sticky bits.
        EXPECT_EQ(status.st_mode & 07000, 0u);
        EXPECT_NE(status.st_mtime, 1);
        // The 2 stands for the archive and the folder "out" itself. With five extracted items the
        // sandbox must list exactly seven; an eighth would be something written outside.
        EXPECT_EQ(listTree(box.dir.path()).filter(u"out/"_s).size() + 2, listTree(box.dir.path()).size());
    }
}

TEST(TarchiveTests, WriterRoundTripsThroughTheReaderWithTheHeader)
{
    QTemporaryDir source;
    QDir(source.path()).mkpath(u"Images"_s);
    QDir(source.path()).mkpath(u"Thumbnails"_s);
    writeBytes(source.filePath(u"ComicData~.fyc"_s), "<backup/>");
    // The bytes run through all 256 values, zero included, so contents treated as text or cut at a
    // zero byte would not compare equal.
    QByteArray picture;
    for (int i = 0; i < 70000; ++i)
        picture.append(char(i * 7));
    writeBytes(source.filePath(u"Images/a.png"_s), picture);
    writeBytes(source.filePath(u"Thumbnails/Page_2.tif"_s), "t2");

    Sandbox box;
    ASSERT_TRUE(Tarchive::archivePath(source.path(), box.archive()));
    const QByteArray bytes = readAll(box.archive());
    // Files from the writer begin with these eight bytes, the header that crafted archives may
    // lack.
    EXPECT_TRUE(bytes.startsWith("wTbK0001"));
    // Qt keeps permissions as hexadecimal digits, so 0x0644 means reading and writing for the user
    // and reading for group and others. The mask drops the separate digit for the file's owner.
    EXPECT_EQ(QFileInfo(box.archive()).permissions() & 0x0777, QFileDevice::Permissions(0x0644));
    ASSERT_TRUE(Tarchive::unarchivePath(box.archive(), box.destination()));
    EXPECT_EQ(listTree(box.destination()), listTree(source.path()));
    EXPECT_EQ(readAll(box.destination() + u"/Images/a.png"_s), picture);
    // Only the archive and the extraction folder: no temporary file stays beside the archive.
    EXPECT_EQ(QDir(box.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
}

TEST(TarchiveTests, WriterReportsProgressAfterEachPathAndAtTheEnd)
{
    QTemporaryDir source;
    for (const char* name : {"a", "b", "c"})
        writeBytes(source.filePath(QString::fromLatin1(name)), name);
    QTemporaryDir out;
    std::vector<double> reported;
    ASSERT_TRUE(Tarchive::archivePath(source.path(), out.filePath(u"x.frambly"_s),
                                      [&](double fraction) { reported.push_back(fraction); }));
    // Three files give four calls: 0/3, 1/3 and 2/3 along the way and 1 at the end. The first
    // report is therefore 0.
    ASSERT_EQ(reported.size(), 4u);
    EXPECT_DOUBLE_EQ(reported[0], 0.0);
    EXPECT_DOUBLE_EQ(reported[1], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(reported[2], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(reported[3], 1.0);
}

TEST(TarchiveTests, FailedWriteLeavesTheEarlierArchiveAndNoPartialFile)
{
    QTemporaryDir source;
    writeBytes(source.filePath(u"big"_s), QByteArray(400000, 'b'));
    QTemporaryDir out;
    const QString archive = out.filePath(u"x.frambly"_s);
    writeBytes(archive, "the earlier archive");

    // The file-size limit makes the disk refuse the bytes past 64 KB, as a full disk would.
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // Only the soft limit is lowered. A process may raise that again up to its hard limit, so the
    // old value can be restored without special rights.
    small.rlim_cur = 65536;
    // By default this signal ends the process at the first write past the limit. Ignored, it lets
    // the write fail with an error that archivePath can report.
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    LogCapture log;
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also hit files the test framework writes.
    const bool written = Tarchive::archivePath(source.path(), archive);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Put back after the limit, so that the small limit is never in force together with the
    // default handler.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(archive), QByteArray("the earlier archive"));
    // The earlier archive is the only item left, so the failed attempt removed whatever it had
    // begun to write.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({u"x.frambly"_s}));

    // No folder to write into: no archive and the opening failure logged.
    EXPECT_FALSE(Tarchive::archivePath(source.path(), out.filePath(u"missing/x.frambly"_s)));
    EXPECT_TRUE(log.contains(u"archive_write_open failed"_s));
    EXPECT_FALSE(QFileInfo::exists(out.filePath(u"missing"_s)));
}

TEST(TarchiveTests, HostileEntriesNeverLeaveTheExtractionFolder)
{
    struct Case
    {
        const char* what;
        std::vector<CraftedEntry> entries;
    };
    // A skipped entry is no failure: the call still returns true, asks nothing and logs the skip.
    // A hard link is refused even when its target was extracted inside the folder, and a plain
    // file named "Images" is refused because that name belongs to a folder.
    const std::vector<Case> cases = {
        {"dot-dot name", {{"../escaped", AE_IFREG, "x", {}, {}}, {"Images/../../escaped", AE_IFREG, "x", {}, {}}}},
        {"absolute name", {{"/tmp/frambly-escaped-absolute", AE_IFREG, "x", {}, {}}}},
        {"link under Images pointing outside, then a file through it",
         {{"Images", AE_IFDIR, {}, {}, {}},
          {"Images/link", AE_IFLNK, {}, "../..", {}},
          {"Images/link/escaped", AE_IFREG, "x", {}, {}},
          {"Images/abs", AE_IFLNK, {}, "/tmp", {}}}},
        {"hard link to outside", {{"Images/hard", AE_IFREG, {}, {}, "../../doc.frambly"}}},
        {"hard link to an extracted file", {{"ComicData.fyc", AE_IFREG, "c", {}, {}}, {"Images/same", AE_IFREG, {}, {}, "ComicData.fyc"}}},
        {"device", {{"Images/dev", AE_IFCHR, {}, {}, {}}, {"Images/blk", AE_IFBLK, {}, {}, {}}}},
        {"fifo", {{"Images/fifo", AE_IFIFO, {}, {}, {}}}},
        {"names outside the layout",
         {{"other.txt", AE_IFREG, "x", {}, {}}, {"Images/deep/er.png", AE_IFREG, "x", {}, {}},
          {"Thumbnails/cover.tif", AE_IFREG, "x", {}, {}}, {"Images", AE_IFREG, "x", {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool withHeader : {true, false}) {
            Sandbox box;
            ASSERT_TRUE(writeBytes(box.archive(), craftArchive(c.entries, withHeader)));
            RecordingAlerts alerts(1);
            LogCapture log;
            EXPECT_TRUE(Tarchive::unarchivePath(box.archive(), box.destination()));
            EXPECT_TRUE(alerts.requests.isEmpty());
            EXPECT_TRUE(log.contains(u"archive entry skipped"_s)) << log.lines().join(u'\n').toStdString();
            // The sandbox holds only the archive and what landed inside the extraction folder.
            for (const QString& item : listTree(box.dir.path())) {
                // A path that begins with neither name was written beside the extraction folder,
                // for instance through the link "Images/link", which points two levels up.
                EXPECT_TRUE(item == u"doc.frambly"_s || item == u"out"_s || item.startsWith(u"out/"_s))
                    << item.toStdString();
                EXPECT_FALSE(QFileInfo(box.dir.filePath(item)).isSymLink()) << item.toStdString();
            }
            for (const QString& item : listTree(box.destination())) {
                const QFileInfo info(box.destination() + u'/' + item);
                // A pipe or a device is neither a folder nor a regular file, so it would fail
                // here.
                EXPECT_TRUE(info.isDir() || info.isFile()) << item.toStdString();
            }
            // This path lies outside the sandbox, where the listing above cannot see it.
            EXPECT_FALSE(QFileInfo::exists(u"/tmp/frambly-escaped-absolute"_s));
            // One case links to the archive itself. Writing through such a link could empty the
            // archive while the list of names still looked right.
            EXPECT_EQ(readAll(box.archive()).size() > 0, true);
        }
    }
}

TEST(TarchiveTests, DeclaredSizesBeyondTheArchiveAreNotWritten)
{
    Sandbox box;
    QByteArray bytes = craftArchive({{"Images/huge.png", AE_IFREG, QByteArray(600, 'h'), {}, {}},
                                     {"ComicData.fyc", AE_IFREG, "c", {}, {}}},
                                    true);
    // The first entry starts at byte 8, just behind the header. The octal number is 8589934591,
    // one byte less than 8 GiB and the most that eleven octal digits can hold, against the 600
    // bytes really there.
    setDeclaredSize(bytes, 8, 077777777777LL);
    ASSERT_TRUE(writeBytes(box.archive(), bytes));
    RecordingAlerts alerts(1);
    LogCapture log;
    Tarchive::unarchivePath(box.archive(), box.destination());
    EXPECT_TRUE(log.contains(u"larger than the archive"_s)) << log.lines().join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(box.destination() + u"/Images/huge.png"_s));
}

TEST(TarchiveTests, CutArchiveAsksWhetherToKeepWhatWasExtracted)
{
    // The cut below leaves 8 bytes of header, a block each for the first entry's head and
    // contents, a block for the second head, and 29000 of the picture's 30000 bytes. That is 30544
    // in all, more than the 30000 declared, so the check for sizes larger than the archive does
    // not apply and reading runs into the end.
    QByteArray bytes = craftArchive({{"ComicData.fyc", AE_IFREG, "<comic/>", {}, {}},
                                     {"Images/a.png", AE_IFREG, QByteArray(30000, 'a'), {}, {}}},
                                    true);
    // Inside the picture's bytes, yet the archive is still longer than the picture claims to be.
    bytes.truncate(8 + 512 + 512 + 512 + 29000);
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        Sandbox box;
        ASSERT_TRUE(writeBytes(box.archive(), bytes));
        RecordingAlerts alerts(answer);
        LogCapture log;
        // Answer 0 keeps what was extracted and gives true, answer 1 gives false.
        EXPECT_EQ(Tarchive::unarchivePath(box.archive(), box.destination()), answer == 0);
        EXPECT_EQ(alerts.identifiers(), QStringList({u"FileTooShort"_s}));
        ASSERT_EQ(alerts.requests.size(), 1);
        EXPECT_EQ(alerts.requests[0].buttons.size(), 2);
        // The complete first file is there after either answer, so a caller that gets false still
        // has files in the folder.
        EXPECT_EQ(readAll(box.destination() + u"/ComicData.fyc"_s), QByteArray("<comic/>"));
    }
}

TEST(TarchiveTests, UnreadableArchivesGiveNoEntries)
{
    Sandbox box;
    LogCapture log;
    RecordingAlerts alerts;
    // A missing file and a file of noise: nothing extracted, no question asked.
    EXPECT_TRUE(Tarchive::unarchivePath(box.archive(), box.destination()));
    writeBytes(box.archive(), QByteArray("wTbK0001") + QByteArray(3000, '\x7f'));
    // Noise behind a proper header counts as an archive without entries and gives true, as the
    // missing file does. The return value alone does not tell a caller that anything was
    // extracted.
    EXPECT_TRUE(Tarchive::unarchivePath(box.archive(), box.destination()));
    EXPECT_TRUE(listTree(box.destination()).isEmpty());
    EXPECT_TRUE(alerts.requests.isEmpty());
    // No folder to extract into.
    EXPECT_FALSE(Tarchive::unarchivePath(box.archive(), box.dir.filePath(u"none"_s)));
}

// An empty result means the entry is refused. An accepted name comes back without a leading "./"
// and, for a folder, without its final slash.
TEST(TarchiveTests, LayoutNames)
{
    struct Case
    {
        const char* name;
        bool folder;
        const char* expected;
    };
    // The same name can pass or fail by its kind: "Images" only as a folder, "ComicData.fyc" only
    // as a file. Below Images one further level is allowed, so "Images/x/y" fails, and a page file
    // needs the capital P and a number.
    const Case cases[] = {
        {"ComicData.fyc", false, "ComicData.fyc"},   {"./ComicData~.fyc", false, "ComicData~.fyc"},
        {"ComicData.fyc", true, ""},                 {"Images/", true, "Images"},
        {"Images", false, ""},                       {"Images/a b.png", false, "Images/a b.png"},
        {"Images/..", false, ""},                    {"Images/.", false, ""},
        {"Images/", false, ""},                      {"Images/x/y", false, ""},
        {"Thumbnails/Page_12.tif", false, "Thumbnails/Page_12.tif"},
        {"Thumbnails/Page_.tif", false, ""},         {"Thumbnails/page_1.tif", false, ""},
        {"../ComicData.fyc", false, ""},             {"/ComicData.fyc", false, ""},
        {"Other/a.png", false, ""},                  {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tarchive::legacyEntryName(QString::fromUtf8(c.name), c.folder), QString::fromUtf8(c.expected))
            << c.name;
}
