// The photo libraries' album lists: what each reader takes, skips and logs, nested albums'
// indentation, album lists that loop, and files that are not what they should be.
#include "ChooserTestSupport.h"

#include "Platform/Core/Log.h"
#include "Starters/ApertureCollectionSource.h"
#include "Starters/iPhotoAlbumCollectionSource.h"
#include "Starters/iPhotoEventCollectionSource.h"

#include <QFile>

namespace {

// Builds small photo libraries in a temporary folder and checks which albums, pictures, indents
// and log lines the readers get out of them. The fixture makes the pictures and a master list from
// keys to paths; the tests write album lists that use those keys, construct a reader on the file
// and compare what it holds. Paths reach the readers directly or through process-wide user
// defaults, which the fixture clears afterwards. Log capture begins before a reader is
// constructed, so that lines written during reading count.
struct LibraryFixture : ::testing::Test
{
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        pictures = root.filePath(u"Pictures"_s);
        QDir().mkpath(pictures);
        red = writeTestPicture(pictures + u"/red.jpg"_s, Qt::red);
        blue = writeTestPicture(pictures + u"/blue.png"_s, Qt::blue);
        // A picture without an extension is asked what it holds; other files stay out.
        QFile::copy(blue, pictures + u"/scan"_s);
        writeFile(pictures + u"/notes"_s, "just text");
        writeFile(pictures + u"/clip.mov"_s, "not a picture");
        QFile::link(red, pictures + u"/link.jpg"_s);
    }
    // The defaults are shared by the whole process, so a path left here would send a later test to
    // a folder that is gone.
    void TearDown() override
    {
        UserDefaults::standardUserDefaults().removeObjectForKey(PhotoLibraryFolderPreference);
        UserDefaults::standardUserDefaults().removeObjectForKey(ApertureLibrariesPreference);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    }

    // Keys 1, 2, 3 and 6 lead to pictures; 4 and 5 exist but hold none, and 7 has no path at all.
    // A key such as 99 has no record here, which gives the readers a dangling reference.
    QVariantMap master() const
    {
        auto record = [](const QString& path) { return QVariantMap{{u"ImagePath"_s, path}}; };
        return {{u"1"_s, record(red)},
                {u"2"_s, record(blue)},
                {u"3"_s, record(pictures + u"/scan"_s)},
                {u"4"_s, record(pictures + u"/notes"_s)},
                {u"5"_s, record(pictures + u"/clip.mov"_s)},
                {u"6"_s, record(pictures + u"/link.jpg"_s)},
                {u"7"_s, QVariantMap{{u"Caption"_s, u"no path"_s}}}};
    }

    // An album-and-event library folder with the lists given, in the format given.
    QString writeLibrary(const QVariantMap& lists, PropertyListFormat format = PropertyListFormat::XML)
    {
        const QString library = root.filePath(u"Library %1"_s.arg(++libraries));
        QDir().mkpath(library);
        QVariantMap data = lists;
        // Inserted last, so it replaces a master list that the caller put into lists.
        data.insert(u"Master Image List"_s, master());
        PropertyList::writePropertyList(data, library + u"/AlbumData.xml"_s, format);
        return library;
    }

    QTemporaryDir root;
    QString pictures, red, blue;
    int libraries = 0;
};

QVariantMap album(const QString& nameKey, const QString& name, const QStringList& keys)
{
    QVariantMap record{{u"KeyList"_s, QVariant(keys)}};
    if (!name.isNull())
        record.insert(nameKey, name);
    return record;
}

QStringList names(const ImageCollectionSource& source)
{
    QStringList list;
    for (const auto& collection : source.collections())
        list.append(collection->name());
    return list;
}

} // namespace

TEST_F(LibraryFixture, AlbumsAndEventsTakeTheReadablePicturesOfTheirRecords)
{
    struct Case
    {
        const char* what;
        QString listKey, nameKey, skipLine;
        PropertyListFormat format;
        bool events;
    };
    const Case cases[] = {
        {"albums", u"List of Albums"_s, u"AlbumName"_s, u"unable to locate name of iPhoto Album - skipping"_s,
         PropertyListFormat::XML, false},
        {"events", u"List of Rolls"_s, u"RollName"_s, u"unable to locate name of iPhoto Event Roll - skipping"_s,
         PropertyListFormat::Binary, true},
    };
    for (const Case& c : cases) {
        // Trip mixes good keys with an unreadable file, an unknown key and a record without a
        // path. The second album has no name, Movies holds nothing readable, and the last entry is
        // no record at all.
        const QVariantList records{
            album(c.nameKey, u"Trip"_s, {u"1"_s, u"4"_s, u"2"_s, u"99"_s, u"3"_s, u"6"_s, u"7"_s}),
            album(c.nameKey, QString(), {u"1"_s}),
            album(c.nameKey, u"Movies"_s, {u"5"_s}),
            QVariant(u"not a record"_s),
        };
        // The other list is not read.
        const QString other = c.events ? u"List of Albums"_s : u"List of Rolls"_s;
        // The extra album uses the name key of the case, so reading the wrong list would show up
        // as Other in the names.
        const QString library = writeLibrary({{c.listKey, records}, {other, QVariantList{album(c.nameKey, u"Other"_s, {})}}},
                                             c.format);
        LogCapture log;
        std::unique_ptr<ImageCollectionSource> source;
        if (c.events)
            source = std::make_unique<iPhotoEventCollectionSource>(library);
        else
            source = std::make_unique<iPhotoAlbumCollectionSource>(library);
        // Movies stays listed though none of its pictures is taken, while the nameless album and
        // the text entry drop out. Being an assertion, it also guards front() and back() below
        // against an empty list.
        ASSERT_EQ(names(*source), (QStringList{u"Trip"_s, u"Movies"_s})) << c.what;
        const ImageCollection& trip = *source->collections().front();
        // Of the keys 1, 4, 2, 99, 3, 6 and 7, the pictures 1, 2, 3 and 6 remain, in the album's
        // order. Key 6 is the link and comes back as the path it points to, so red.jpg appears
        // twice: duplicates are kept.
        EXPECT_EQ(trip.imagePaths(), (QStringList{red, blue, pictures + u"/scan"_s, red})) << c.what;
        EXPECT_EQ(trip.indentLevel(), 0);
        EXPECT_EQ(source->collections().back()->count(), 0) << c.what;
        EXPECT_TRUE(log.contains(c.skipLine)) << c.what;
        EXPECT_TRUE(log.contains(u"is not a dictionary - skipping"_s)) << c.what;
    }
}

TEST_F(LibraryFixture, BrokenAlbumListsGiveEmptySources)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        // An invalid value means no property list is written; with empty bytes as well, the
        // library folder has no AlbumData.xml.
        QVariant list;
    };
    const Case cases[] = {
        {"no file", {}, {}},
        {"not a property list", "<plist><dict>", {}},
        {"not a dictionary", {}, QVariantList{1, 2}},
        {"the album list is not a list", {}, QVariantMap{{u"List of Albums"_s, u"many"_s}}},
        {"the master list is not a dictionary", {},
         QVariantMap{{u"Master Image List"_s, QVariantList{}}, {u"List of Albums"_s, QVariantList{album(u"AlbumName"_s, u"A"_s, {u"1"_s})}}}},
    };
    for (const Case& c : cases) {
        const QString library = root.filePath(u"Broken %1"_s.arg(++libraries));
        QDir().mkpath(library);
        if (!c.bytes.isEmpty())
            writeFile(library + u"/AlbumData.xml"_s, c.bytes);
        if (c.list.isValid())
            PropertyList::writePropertyList(c.list, library + u"/AlbumData.xml"_s);
        LogCapture log;
        const iPhotoAlbumCollectionSource source(library);
        // Counts are checked rather than an empty list, because album A of the last case may still
        // be listed when its key cannot be looked up.
        for (const auto& collection : source.collections())
            EXPECT_EQ(collection->count(), 0) << c.what;
        EXPECT_FALSE(log.lines().isEmpty()) << c.what;
    }
    EXPECT_TRUE(iPhotoAlbumCollectionSource(QString()).collections().empty());
}

TEST_F(LibraryFixture, TheLibraryFolderComesFromTheSettingWithLinksResolved)
{
    EXPECT_TRUE(iPhotoLibraryFolder().isEmpty());
    const QString library = writeLibrary({});
    const QString link = root.filePath(u"Library link"_s);
    ASSERT_TRUE(QFile::link(library, link));
    UserDefaults::standardUserDefaults().setString(link, PhotoLibraryFolderPreference);
    EXPECT_EQ(iPhotoLibraryFolder(), library);
    UserDefaults::standardUserDefaults().setString(library, PhotoLibraryFolderPreference);
    EXPECT_EQ(iPhotoLibraryFolder(), library);
}

// ---- The other kind of library ----

namespace {

// An invalid id or parent, or a null name, leaves its key out of the record, so a test can tell a
// missing entry from one of the wrong type, such as the list used as an id.
QVariantMap apertureAlbum(const QVariant& id, const QString& name, const QVariant& parent = {},
                          const QStringList& keys = {u"1"_s})
{
    QVariantMap record{{u"KeyList"_s, QVariant(keys)}};
    if (id.isValid())
        record.insert(u"AlbumId"_s, id);
    if (!name.isNull())
        record.insert(u"AlbumName"_s, name);
    if (parent.isValid())
        record.insert(u"Parent"_s, parent);
    return record;
}

QString writeApertureLibrary(const QString& path, const QVariantList& albums, const QVariantMap& master)
{
    PropertyList::writePropertyList(QVariantMap{{u"List of Albums"_s, albums}, {u"Master Image List"_s, master}}, path);
    return path;
}

} // namespace

TEST_F(LibraryFixture, LibraryAlbumsSkipTheirSpecialAlbumsAndIndentByListedAncestors)
{
    // The test makes no files at these paths, so this reader is expected to go by the master list
    // alone: a picture is taken with no media type or with Image, and left out with Video.
    const QVariantMap master{
        {u"1"_s, QVariantMap{{u"ImagePath"_s, u"/photos/a.jpg"_s}}},
        {u"2"_s, QVariantMap{{u"ImagePath"_s, u"/photos/b.jpg"_s}, {u"MediaType"_s, u"Image"_s}}},
        {u"3"_s, QVariantMap{{u"ImagePath"_s, u"/photos/c.mov"_s}, {u"MediaType"_s, u"Video"_s}}},
    };
    QVariantMap special = apertureAlbum(20, u"Special"_s);
    special.insert(u"Album Type"_s, u"99"_s);
    // Indent counts the ancestors already listed when an album is read. Beach has parent 3, whose
    // parent is 2, giving 2. Orphan's parent 5 was skipped, and album 8 comes after its child 7,
    // so both of those children stay at 0.
    const QVariantList albums{
        apertureAlbum(1, u"Library"_s),                                   // the top album
        special,                                                          // type 99
        apertureAlbum(2, u"Family"_s, QVariant(), {u"1"_s, u"2"_s, u"3"_s, u"9"_s}),
        apertureAlbum(3, u"Summer"_s, 2),
        apertureAlbum(u"4"_s, u"Beach"_s, u"3"_s),                         // ids as texts
        apertureAlbum(5, QString(), 4),                                   // nameless: skipped, not listed
        apertureAlbum(6, u"Orphan"_s, 5),
        apertureAlbum(QVariant(), u"No id"_s, 2),                         // counted from 0
        apertureAlbum(QVariant(), u"No id either"_s, 0),                  // its parent: the one before
        apertureAlbum(7, u"Before its parent"_s, 8),
        apertureAlbum(8, u"Parent"_s),
        apertureAlbum(QVariantList{}, u"Odd id"_s),
    };
    const QString first = writeApertureLibrary(root.filePath(u"first.xml"_s), albums, master);
    const QString second = writeApertureLibrary(root.filePath(u"second.xml"_s), {apertureAlbum(2, u"Second"_s)}, master);
    // One entry is a file URL and the other a plain path; both forms have to be read, in this
    // order.
    UserDefaults::standardUserDefaults().setObject(QVariantList{QUrl::fromLocalFile(first).toString(), second},
                                                   ApertureLibrariesPreference);
    LogCapture log;
    const ApertureCollectionSource source;
    EXPECT_EQ(names(source), (QStringList{u"Family"_s, u"Summer"_s, u"Beach"_s, u"Orphan"_s, u"No id"_s,
                                          u"No id either"_s, u"Before its parent"_s, u"Parent"_s, u"Second"_s}));
    std::vector<int> indents;
    for (const auto& collection : source.collections())
        indents.push_back(collection->indentLevel());
    // "No id" gets 0 as its id and has parent 2, which makes 1. "No id either" names 0 as its
    // parent, so its chain is 0, then 2, which makes 2.
    EXPECT_EQ(indents, (std::vector<int>{0, 1, 2, 0, 1, 2, 0, 0, 0}));
    EXPECT_EQ(source.collections().front()->imagePaths(), (QStringList{u"/photos/a.jpg"_s, u"/photos/b.jpg"_s}));
    EXPECT_TRUE(log.contains(u"unable to locate name of Aperture Album - skipping"_s));
    EXPECT_TRUE(log.contains(u"an album id is not a number - skipping"_s));

    // Without the setting, or with libraries that are not there, there is nothing.
    UserDefaults::standardUserDefaults().removeObjectForKey(ApertureLibrariesPreference);
    EXPECT_TRUE(ApertureCollectionSource().collections().empty());
    EXPECT_TRUE(ApertureCollectionSource(QStringList{root.filePath(u"missing.xml"_s)}).collections().empty());
}

TEST(ApertureHierarchy, AnAlbumListThatLoopsCountsEachAncestorOnce)
{
    auto parentOf = [](qint64 parent) { return QVariantMap{{u"Parent"_s, parent}}; };
    QHash<qint64, QVariantMap> table;
    table.insert(2, parentOf(3));
    table.insert(3, parentOf(2));
    table.insert(4, parentOf(4));   // its own parent
    table.insert(5, QVariantMap{});
    struct Case
    {
        QVariant start;
        int expected;
    };
    // The start is an album's parent id, and it counts itself if it is in the table: 5 gives 1,
    // while 9 is unknown and gives 0. From 2 the walk goes to 3 and meets 2 again, so it ends with
    // 2; 4 meets itself at once and ends with 1.
    const Case cases[] = {{QVariant(), 0}, {9, 0}, {5, 1}, {2, 2}, {3, 2}, {4, 1}, {QVariantList{}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ApertureCollectionSource::_countParentsInHierarchy(table, c.start), c.expected)
            << c.start.toString().toStdString();

    // Read from a file: the loop is listed and the reading ends.
    QTemporaryDir folder;
    // C is read last, when A and B are both known, so its chain from 2 runs through the whole
    // loop.
    const QVariantList albums{apertureAlbum(2, u"A"_s, 3), apertureAlbum(3, u"B"_s, 2), apertureAlbum(4, u"C"_s, 2)};
    const QString path = writeApertureLibrary(folder.filePath(u"loop.xml"_s), albums, {});
    const ApertureCollectionSource source(QStringList{path});
    ASSERT_EQ(source.collections().size(), 3u);
    EXPECT_EQ(source.collections()[2]->indentLevel(), 2);
}
