/*
 * Runs path conversion, tilde expansion, copying, type checks and link resolution, partly on fixed
 * tables and partly on real files. The tests that touch the disk build a small tree in a
 * QTemporaryDir, call the function, then compare both the returned path and what is on the disk
 * afterwards. Two small helpers do the writing and reading back. The table-driven suites take one
 * struct per row, so a new case is usually just a new row.
 */
#include "Foundation/FileManager+DWAdditions.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A failed ASSERT here marks the test as failed but returns only from this helper, so the caller
// goes on. The file is closed when the QFile is destroyed at the end, so the contents can be read
// back as soon as the helper returns.
void writeFile(const QString& path, const QByteArray& contents = "data")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file when
// a comparison fails.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Passed explicitly to the conversions, so the tables do not depend on the machine's home folder
// or on where the program runs.
const QString kResources = QStringLiteral("/opt/frambly/Resources");
const QString kHome = QStringLiteral("/home/al");

struct RelativeCase
{
    const char* absolute;
    const char* relative;
};

// Each absolute path converts to the relative form and back.
const RelativeCase kRoundTrips[] = {
    {"/opt/frambly/Resources/bubble/round.svg", "bubble/round.svg"},
    {"/opt/frambly/Resources/PageTypes.plist", "PageTypes.plist"},
    {"/home/al/Pictures/p.jpg", "~/Pictures/p.jpg"},
    {"/home/al", "~"},
    // Only whole folder names count as inside: these are siblings, not children.
    {"/home/alice/p.jpg", "/home/alice/p.jpg"},
    {"/home/al2", "/home/al2"},
    {"/opt/frambly/Resources2/x.png", "/opt/frambly/Resources2/x.png"},
    {"/tmp/elsewhere.png", "/tmp/elsewhere.png"},
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RelativeCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const RelativeCase& c, std::ostream* os)
{
    *os << c.absolute << " <-> " << c.relative;
}

class RelativePaths : public testing::TestWithParam<RelativeCase> {};

TEST_P(RelativePaths, RoundTrip)
{
    const RelativeCase& c = GetParam();
    EXPECT_EQ(convertToRelativePath(c.absolute, kResources, kHome), c.relative);
    EXPECT_EQ(convertFromRelativePath(c.relative, kResources, kHome), c.absolute);
}

INSTANTIATE_TEST_SUITE_P(Table, RelativePaths, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RelativeCase>& info) {
                             // The index serves as the test name because googletest does not
                             // accept the slashes and dots of the paths in a name.
                             return std::to_string(info.index);
                         });

TEST(FileManagerAdditions, RelativePathsNeverLeaveTheResourcesFolder)
{
    struct Case
    {
        const char* relative;
        const char* expected;  // "" when refused
    } cases[] = {
        {"bubble/../tail/t.svg", "/opt/frambly/Resources/tail/t.svg"},
        {"./brush/b.svg", "/opt/frambly/Resources/brush/b.svg"},
        {"../secrets.txt", ""},
        {"bubble/../../../etc/passwd", ""},
        {"..", ""},
        {"../Resources2/x.png", ""},
    };
    // A ".." is accepted as long as the cleaned path stays inside: "bubble/../tail/t.svg" becomes
    // tail/t.svg in Resources. "../Resources2/x.png" ends in a sibling whose name merely begins
    // the same way, so it is refused.
    for (const auto& c : cases) {
        // A new capture for each row, so the count below covers a single conversion: one line for
        // a refusal, none otherwise.
        LogCapture log;
        EXPECT_EQ(convertFromRelativePath(c.relative, kResources, kHome), c.expected) << c.relative;
        EXPECT_EQ(log.lines().size(), QString(c.expected).isEmpty() ? 1 : 0) << c.relative;
    }
}

TEST(FileManagerAdditions, DefaultFoldersAreTheBundleAndTheUsersHome)
{
    // The calls below leave out the folders and use the defaults, so the expected paths are built
    // from applicationResourcesPath() and QDir::homePath() instead of being written out.
    const QString inResources = applicationResourcesPath() + QStringLiteral("/sounds/save.wav");
    EXPECT_EQ(convertToRelativePath(inResources), QStringLiteral("sounds/save.wav"));
    EXPECT_EQ(convertFromRelativePath(QStringLiteral("sounds/save.wav")), inResources);
    EXPECT_EQ(convertFromRelativePath(QStringLiteral("~/x.png")), QDir::homePath() + "/x.png");
}

TEST(FileManagerAdditions, TildeExpandsToAHomeFolderAndNothingElseChanges)
{
    const QString home = QDir::homePath();
    const struct
    {
        QString path, expected;
    } cases[] = {
        {QStringLiteral("~"), home},
        {QStringLiteral("~/Pictures/Library"), home + QStringLiteral("/Pictures/Library")},
        {QStringLiteral("~no-such-user-here/x"), QStringLiteral("~no-such-user-here/x")},
        {QStringLiteral("/srv/templates"), QStringLiteral("/srv/templates")},
        {QStringLiteral("Pictures/~/x"), QStringLiteral("Pictures/~/x")},
        {QString(), QString()},
    };
    // The tilde counts only at the start and only as a whole component or a known user:
    // "Pictures/~/x" and an unknown user's "~no-such-user-here/x" come back as they were.
    for (const auto& c : cases)
        EXPECT_EQ(expandTildeInPath(c.path), c.expected) << c.path.toStdString();
}

// One copy into a folder that may already hold files. When the destination is taken, rename
// decides between finding a numbered name and refusing.
struct CopyCase
{
    const char* name;
    std::vector<const char*> existing;  // files already in the target folder
    const char* destination;
    bool rename;
    const char* written;  // "" for nothing
};

void PrintTo(const CopyCase& c, std::ostream* os)
{
    *os << c.name;
}

class CopyNames : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyNames, FindsAFreeName)
{
    const CopyCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath("source.bin");
    writeFile(source, "new contents");
    // The source stays outside "out", so its own name cannot collide with the names under test.
    QDir(dir.path()).mkdir("out");
    for (const char* name : c.existing)
        writeFile(dir.filePath(QStringLiteral("out/") + name), "old");

    const auto written = copyPath(source, dir.filePath(QStringLiteral("out/") + c.destination), c.rename);
    if (QString(c.written).isEmpty()) {
        EXPECT_FALSE(written.has_value());
    } else {
        // Ends the test here on an empty result, because the next lines dereference it.
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(*written, dir.filePath(QStringLiteral("out/") + c.written));
        EXPECT_EQ(readFile(*written), "new contents");
    }
    // Checked for refused copies as well: whatever name was chosen, the files that were there
    // first keep their contents.
    for (const char* name : c.existing)
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("out/") + name)), "old") << name;
}

// The number goes before the last dot, so "x.tar.gz" gives "x.tar-1.gz", and the lowest free
// number is taken, so a lone "a-2.tiff" leaves "a-1.tiff" to be used. The "p%1.png" row would come
// out wrong if the name were used as a QString::arg() pattern, since its own "%1" would be
// replaced.
const CopyCase kCopyCases[] = {
    {"free name", {}, "a.tiff", true, "a.tiff"},
    {"first number", {"photo.jpg"}, "photo.jpg", true, "photo-1.jpg"},
    {"second number", {"a.tiff", "a-1.tiff"}, "a.tiff", true, "a-2.tiff"},
    {"gap is reused", {"a.tiff", "a-2.tiff"}, "a.tiff", true, "a-1.tiff"},
    {"no extension", {"notes"}, "notes", true, "notes-1"},
    {"two dots", {"x.tar.gz"}, "x.tar.gz", true, "x.tar-1.gz"},
    {"percent in name", {"p%1.png"}, "p%1.png", true, "p%1-1.png"},
    {"existing refused", {"a.tiff"}, "a.tiff", false, ""},
};

INSTANTIATE_TEST_SUITE_P(Table, CopyNames, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<CopyCase>& info) {
                             // Test names may hold only letters, digits and underscores, so "two
                             // dots" becomes "two_dots". The row names must stay distinct after
                             // this replacement.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast is needed because std::isalnum is undefined for
                                 // negative char values.
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             }
                             return name;
                         });

TEST(FileManagerAdditions, CopyKeepsPermissionsAndLeavesNothingElse)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("photo.jpg");
    const QByteArray bytes(300000, 'x');
    writeFile(source, bytes);
    // Sets a chosen mode, so the comparison below does not rest on whatever mode the source was
    // created with.
    ASSERT_TRUE(QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QDir(dir.path()).mkdir("out");

    const auto written = copyPath(source, dir.filePath("out/photo.jpg"), true);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(readFile(*written), bytes);
    EXPECT_EQ(QFile::permissions(*written), QFile::permissions(source));
    // The copy appears under its name only: no half-written file is left beside it.
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("photo.jpg")});
}

TEST(FileManagerAdditions, CopyOfMissingSourceAnswersNothing)
{
    QTemporaryDir dir;
    EXPECT_FALSE(copyPath(dir.filePath("none"), dir.filePath("copy"), true).has_value());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("copy")));
}

TEST(FileManagerAdditions, CopiesAPackageFolder)
{
    QTemporaryDir dir;
    const QString package = dir.filePath("picture.nixel");
    ASSERT_TRUE(QDir().mkpath(package + "/layers"));
    writeFile(package + "/info.plist", "plist");
    writeFile(package + "/layers/0.png", "png");
    // The link is relative, so in the copy it leads to the copy's own info.plist. symLinkTarget()
    // answers an absolute path, which lets the check below tell the two files apart.
    ASSERT_TRUE(QFile::link("info.plist", package + "/current"));

    const auto first = copyPath(package, dir.filePath("copy.nixel"), false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(readFile(*first + "/info.plist"), "plist");
    EXPECT_EQ(readFile(*first + "/layers/0.png"), "png");
    EXPECT_EQ(QFileInfo(*first + "/current").symLinkTarget(), *first + "/info.plist");

    // An existing destination is still refused, and its contents are left alone.
    writeFile(*first + "/info.plist", "changed");
    // The destination now holds "changed" while the source still holds "plist", so an overwrite
    // would show in the next check.
    EXPECT_FALSE(copyPath(package, *first, false).has_value());
    EXPECT_EQ(readFile(*first + "/info.plist"), "changed");

    // With renaming the package gets the next free name.
    const auto second = copyPath(package, *first, true);
    ASSERT_TRUE(second.has_value());
    // Folders are numbered like files, before the extension.
    EXPECT_EQ(*second, dir.filePath("copy-1.nixel"));
    EXPECT_EQ(readFile(*second + "/layers/0.png"), "png");

    // A folder is never copied into itself.
    EXPECT_FALSE(copyPath(package, package + "/layers/again", false).has_value());
    EXPECT_FALSE(QFileInfo::exists(package + "/layers/again"));
}

TEST(FileManagerAdditions, PathIsType)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("p.jpg"));
    ASSERT_TRUE(QFile::link(dir.filePath("missing.png"), dir.filePath("dangling.png")));
    struct Case
    {
        const char* name;
        QVariantList types;
        bool expected;
    } cases[] = {
        {"p.jpg", {"png", "jpg"}, true},
        {"p.jpg", {"JPG"}, false},
        {"p.jpg", {QVariant(0x4A504547)}, false},
        {"dangling.png", {"png"}, true},  // the link itself has attributes
        {"none.jpg", {"jpg"}, false},
        {"p.jpg", {}, false},
    };
    // The extension is compared with its case, so "JPG" does not match p.jpg, and the number in
    // the third row does not match either. The item has to exist too: none.jpg fails although
    // "jpg" is listed.
    for (const auto& c : cases)
        EXPECT_EQ(pathIsType(dir.filePath(c.name), c.types), c.expected) << c.name;
}

TEST(FileManagerAdditions, LinksResolveLikeAliases)
{
    QTemporaryDir dir;
    // The temporary folder may itself lie below a link. Without the canonical path, plain items
    // would then count as reached through a link and the expected results would not begin with
    // root.
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir().mkpath(root + "/real/sub"));
    writeFile(root + "/real/file.txt");
    ASSERT_TRUE(QFile::link(root + "/real/file.txt", root + "/link.txt"));
    ASSERT_TRUE(QFile::link(root + "/link.txt", root + "/chain.txt"));
    ASSERT_TRUE(QFile::link(root + "/real", root + "/folder-link"));
    // loop-a is made before its target exists, which is allowed because a link stores only a path.
    ASSERT_TRUE(QFile::link(root + "/loop-b", root + "/loop-a"));
    ASSERT_TRUE(QFile::link(root + "/loop-a", root + "/loop-b"));
    ASSERT_TRUE(QFile::link(root + "/gone", root + "/dangling"));

    EXPECT_EQ(_dwPathResolved(root + "/link.txt"), root + "/real/file.txt");
    EXPECT_EQ(_dwPathResolved(root + "/chain.txt"), root + "/real/file.txt");
    EXPECT_EQ(_dwPathResolved(root + "/folder-link"), root + "/real");
    // A missing item below a link resolves through the link.
    EXPECT_EQ(_dwPathResolved(root + "/folder-link/new/x.png"), root + "/real/new/x.png");
    // Plain items, and missing items below plain folders, are not aliases.
    EXPECT_FALSE(_dwPathResolved(root + "/real/file.txt"));
    EXPECT_FALSE(_dwPathResolved(root + "/real/none.txt"));
    // A loop ends without a result instead of being followed for ever.
    EXPECT_FALSE(_dwPathResolved(root + "/loop-a"));
    // A link whose own target is gone gives nothing, unlike the missing item below folder-link,
    // whose linked folder does exist.
    EXPECT_FALSE(_dwPathResolved(root + "/dangling"));
    EXPECT_FALSE(_dwPathResolved(QString()));

    EXPECT_TRUE(isAliasPath(root + "/link.txt"));
    EXPECT_FALSE(isAliasPath(root + "/real"));
    EXPECT_EQ(resolveAliasPath(root + "/chain.txt"), root + "/real/file.txt");
    // For a path that is no alias this answers the path itself, where _dwPathResolved() answers
    // nothing.
    EXPECT_EQ(resolveAliasPath(root + "/real/file.txt"), root + "/real/file.txt");
}

} // namespace
