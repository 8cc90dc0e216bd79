// The web-site manager: discovery, the list's order, drops, removal, apply and the page, and what
// it does with site files that point elsewhere.
#include "../Documents/DocumentsTestSupport.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/DeleteKeyTableView.h"
#include "Starters/SiteManager.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <tinyxml2.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Checks SiteManager on real folders in a temporary directory, which the manager finds through a
// UserDefaults key. The fixture writes comic folders and the site's own "site.plist";
// discoverComics() reads them into the ordered list, which drops and deletions change and apply()
// turns into a page, its includes and a saved order. Files must therefore be written before
// discovery. A RecordingAlerts object has to exist before the call that asks, since its number is
// the button that answers.
struct SiteFixture
{
    SiteFixture()
    {
        // The site is a subfolder, which leaves room in the same temporary directory for things
        // that lie outside the site.
        site = QDir::cleanPath(dir.path() + u"/site"_s);
        QDir().mkpath(site);
        UserDefaults::standardUserDefaults().setString(site, SiteManager::kSiteFolderDefaultsKey);
    }
    // The preference belongs to the whole process. Left in place, it would point later tests at a
    // folder that no longer exists.
    ~SiteFixture() { UserDefaults::standardUserDefaults().removeObjectForKey(SiteManager::kSiteFolderDefaultsKey); }

    // A comic folder with its "site.plist", modified at the given minute.
    QString addComic(const QString& name, bool inmaster, int minute = 0, QVariantMap extra = {})
    {
        const QString folder = site + u'/' + name;
        QDir().mkpath(folder);
        // A comic that discovery accepts. Its description, "About " and the name, is also what a
        // test searches for in the finished page.
        QVariantMap plist{{u"comic"_s, name},
                          {u"description"_s, u"About "_s + name},
                          {u"thumbnail"_s, u"thumb.png"_s},
                          {u"pages"_s, QStringList{u"page 1.jpg"_s, u"page 2.jpg"_s, u"page 3.jpg"_s}},
                          {u"inmaster"_s, inmaster}};
        // Inserting replaces the value of a key that is already there, so extra can put a wrong
        // type in place of a good default as well as add keys.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            plist.insert(it.key(), it.value());
        const QString path = folder + u"/site.plist"_s;
        EXPECT_TRUE(PropertyList::writePropertyList(plist, path));
        QFile file(path);
        // Setting a file time needs an open file, and ReadWrite keeps the content where WriteOnly
        // alone would truncate it. The fixed time makes the order of new comics independent of how
        // fast they were written. The minute must stay within 0 to 59.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(10, minute), Qt::UTC), QFileDevice::FileModificationTime);
        return path;
    }
    void writeSite(const QVariantMap& properties)
    {
        ASSERT_TRUE(PropertyList::writePropertyList(properties, site + u"/site.plist"_s));
    }
    QStringList listed() const
    {
        QStringList names;
        for (const QVariantMap& comic : manager.exportedComics())
            names.append(comic.value(u"comic"_s).toString());
        return names;
    }
    QVariantMap plistOf(const QString& path) const
    {
        // A file that can't be read gives an empty map, so lookups in it return invalid values.
        return PropertyList::dictionaryWithContentsOfFile(path).value_or(QVariantMap());
    }

    QTemporaryDir dir;
    QString site;
    // Constructed before the constructor's body stores the site folder, so the manager has to look
    // the folder up later, when it is used. Members are destroyed in reverse order, so the manager
    // is gone before the directory is removed.
    SiteManager manager;
};

} // namespace

TEST(SiteManager, NewComicsNewestFirstAboveTheOrderedOnes)
{
    SiteFixture f;
    const QString a = f.addComic(u"A"_s, true);
    const QString b = f.addComic(u"B"_s, true);
    f.addComic(u"C"_s, true, 5);
    f.addComic(u"D"_s, true, 9);
    // The newest of all, but not marked as part of the site, so it must not be listed.
    f.addComic(u"E"_s, false, 20);
    f.writeSite({{u"name"_s, u"My Site"_s}, {u"orderedComics"_s, QStringList{b, a}}});
    f.manager.discoverComics();
    // D (10:09) and C (10:05) are in no order list and come first, newest on top. B and A follow
    // as "orderedComics" names them, although their times are equal.
    EXPECT_EQ(f.listed(), (QStringList{u"D"_s, u"C"_s, u"B"_s, u"A"_s}));
    EXPECT_EQ(f.manager.siteName(), u"My Site"_s);
    // The path is where the file was read.
    EXPECT_EQ(f.manager.exportedComics()[3].value(u"path"_s).toString(), QFileInfo(a).canonicalFilePath());
}

TEST(SiteManager, WithoutSiteSettingsTheNameComesFromTheUser)
{
    SiteFixture f;
    f.manager.discoverComics();
    EXPECT_TRUE(f.manager.exportedComics().empty());
    EXPECT_FALSE(SiteManager::userFullName().isEmpty());
    EXPECT_EQ(f.manager.siteName(), LocalizedString(u"MyFramblyComics"_s).arg(SiteManager::userFullName()));
    // The made-up name is also put into the properties, not just returned by the getter.
    EXPECT_EQ(f.manager.siteProperties().value(u"name"_s).toString(), f.manager.siteName());
}

TEST(SiteManager, ValuesOfTheWrongTypeLeaveTheirComicOut)
{
    SiteFixture f;
    f.addComic(u"Good"_s, true);
    f.addComic(u"BadPages"_s, true, 1, {{u"pages"_s, u"page 1.jpg"_s}});
    f.addComic(u"BadMaster"_s, true, 2, {{u"inmaster"_s, u"YES"_s}});
    f.addComic(u"BadName"_s, true, 3, {{u"comic"_s, 42}});
    f.writeSite({{u"orderedComics"_s, u"not a list"_s}});
    // Has to exist before discovery to catch its messages.
    LogCapture log;
    f.manager.discoverComics();
    EXPECT_EQ(f.listed(), QStringList{u"Good"_s});
    // Four values are wrong: the pages, the mark, the name and the site's order. The unusable
    // order costs no comic its place, so "Good" is still listed.
    EXPECT_GE(log.lines().filter(u"wrong type"_s).size(), 4);
}

TEST(SiteManager, DropsGoBetweenRowsOnly)
{
    SiteFixture f;
    QStringList ordered;
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s, u"d"_s})
        ordered.append(f.addComic(name, true));
    // The order list fixes the start as a, b, c, d. The comics share one file time, which could
    // not decide it.
    f.writeSite({{u"orderedComics"_s, ordered}});
    f.manager.discoverComics();
    SiteComicsModel* model = f.manager.model();
    // mimeData() hands over a new object that the caller owns, hence the unique_ptr around each
    // result.
    const auto drag = [&](int row) {
        return model->mimeData({model->index(row, 0)});
    };
    // The fourth row dropped above the second becomes the second.
    std::unique_ptr<QMimeData> fourth(drag(3));
    // The row is the gap to insert into, counted before the dragged row is taken out: 1 is the gap
    // above b.
    EXPECT_TRUE(model->dropMimeData(fourth.get(), Qt::MoveAction, 1, 0, QModelIndex()));
    EXPECT_EQ(f.listed(), (QStringList{u"a"_s, u"d"_s, u"b"_s, u"c"_s}));
    // The first dropped below the last.
    std::unique_ptr<QMimeData> first(drag(0));
    // Row 4 equals the number of rows and means the end. Once a has left row 0 the others move up,
    // so it comes to rest at row 3.
    EXPECT_TRUE(model->dropMimeData(first.get(), Qt::MoveAction, 4, 0, QModelIndex()));
    EXPECT_EQ(f.listed(), (QStringList{u"d"_s, u"b"_s, u"c"_s, u"a"_s}));
    // Onto a row: refused.
    std::unique_ptr<QMimeData> onto(drag(2));
    // Row and column -1 with a valid parent is how Qt reports a drop onto an item. Asking and
    // dropping must both refuse it, and the order stays.
    EXPECT_FALSE(model->canDropMimeData(onto.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_FALSE(model->dropMimeData(onto.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_EQ(f.listed(), (QStringList{u"d"_s, u"b"_s, u"c"_s, u"a"_s}));
}

TEST(SiteManager, RemovingOnlyTheReferenceKeepsTheFolderAndClearsInmaster)
{
    SiteFixture f;
    const QString a = f.addComic(u"A"_s, true);
    f.addComic(u"B"_s, true, 3);
    f.manager.discoverComics();
    ASSERT_EQ(f.listed(), (QStringList{u"B"_s, u"A"_s}));
    // The three buttons are answered by index: 0 removes the reference, 1 deletes the folder too,
    // 2 cancels.
    RecordingAlerts alerts(0);
    f.manager._handleDeletionAtIndex(1);
    ASSERT_EQ(alerts.requests.size(), 1);
    EXPECT_EQ(alerts.requests[0].buttons.size(), 3);
    EXPECT_EQ(f.listed(), QStringList{u"B"_s});
    EXPECT_TRUE(QFileInfo(a).exists());
    // The mark is cleared in the comic's own file, so the removal outlasts the list in memory.
    EXPECT_FALSE(f.plistOf(a).value(u"inmaster"_s).toBool());

    // The next apply leaves it out of the order and the page.
    f.manager.apply();
    // Read back from disk, because apply() saves the order in the site's own "site.plist".
    const QStringList ordered = f.plistOf(f.site + u"/site.plist"_s).value(u"orderedComics"_s).toStringList();
    EXPECT_EQ(ordered.size(), 1);
    EXPECT_TRUE(ordered[0].endsWith(u"/B/site.plist"_s));
    QFile page(f.site + u"/index.html"_s);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_FALSE(page.readAll().contains("About A"));

    // Cancel changes nothing.
    RecordingAlerts cancel(2);
    f.manager._handleDeletionAtIndex(0);
    EXPECT_EQ(f.listed(), QStringList{u"B"_s});
}

TEST(SiteManager, DeletingNeverReachesOutsideTheSite)
{
    SiteFixture f;
    // A sentinel folder beside the site, named by every path the site's files can hold.
    const QString sentinel = f.dir.path() + u"/sentinel"_s;
    QDir().mkpath(sentinel);
    QFile keep(sentinel + u"/keep.txt"_s);
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // A complete comic with its mark set, so its content gives no reason to leave it out; the
    // place where it lies has to be the reason.
    ASSERT_TRUE(PropertyList::writePropertyList(
        QVariantMap{{u"comic"_s, u"Sentinel"_s}, {u"inmaster"_s, true}}, sentinel + u"/site.plist"_s));
    // The stored "path" names the sentinel. Discovery has to put the file's real place over it, or
    // deleting Own would remove the sentinel instead.
    const QString own = f.addComic(u"Own"_s, true, 0, {{u"path"_s, sentinel + u"/site.plist"_s}});
    // A link in the site folder to the sentinel, and an order naming it.
    ASSERT_TRUE(QFile::link(sentinel, f.site + u"/Linked"_s));
    // Three entries that must not be followed: a folder outside, the same folder through the link,
    // and the site's own file, whose folder is the whole site.
    f.writeSite({{u"orderedComics"_s, QStringList{sentinel + u"/site.plist"_s, f.site + u"/Linked/site.plist"_s,
                                                  f.site + u"/site.plist"_s}}});
    LogCapture log;
    f.manager.discoverComics();
    ASSERT_EQ(f.listed(), QStringList{u"Own"_s});
    RecordingAlerts alsoDelete(1);
    f.manager._handleDeletionAtIndex(0);
    // Own's folder is really deleted, which shows that the sentinel was not spared merely because
    // nothing happened.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).absolutePath()));
    EXPECT_TRUE(QFileInfo::exists(sentinel + u"/keep.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(sentinel + u"/site.plist"_s));
    EXPECT_TRUE(QFileInfo(f.site).isDir());
    // An empty result means that there is no comic folder to delete. It is given for the site's
    // own settings and for a folder reached through a link.
    EXPECT_EQ(SiteManager::comicFolderInSite(f.site + u"/site.plist"_s), QString());
    EXPECT_EQ(SiteManager::comicFolderInSite(f.site + u"/Linked/site.plist"_s), QString());
}

TEST(SiteManager, ApplyWithNoComicWritesNothing)
{
    SiteFixture f;
    f.manager.discoverComics();
    RecordingAlerts alerts;
    f.manager.apply();
    EXPECT_EQ(alerts.identifiers(), QStringList{u"NothingToExport"_s});
    // Hidden entries are included so that a leftover staging folder, whose name starts with a dot,
    // would be noticed.
    EXPECT_TRUE(QDir(f.site).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

namespace {

// Finds a child by its position among the siblings of the same name: child(body, "div", 1) is the
// second div, whatever stands between. A null element gives null, so calls can be nested without a
// check at each level.
const tinyxml2::XMLElement* child(const tinyxml2::XMLElement* element, const char* name, int index = 0)
{
    for (const tinyxml2::XMLElement* e = element ? element->FirstChildElement(name) : nullptr; e;
         e = e->NextSiblingElement(name)) {
        if (index-- == 0)
            return e;
    }
    return nullptr;
}

} // namespace

TEST(SiteManager, ThePageEscapesTextsAndLinksAndIsWellFormed)
{
    SiteFixture f;
    const QString name = u"Tom & Jerry <b>'s</b> \"best\""_s;
    // A folder name may not hold a slash; everything else is kept.
    f.addComic(u"comic1"_s, true, 0, {{u"comic"_s, name}, {u"description"_s, u"<script>alert(1)</script>"_s},
                                      {u"pages"_s, QStringList{u"p 1.jpg"_s, u"p#2?.jpg"_s, u"p%3.jpg"_s}}});
    f.manager.discoverComics();
    f.manager.setSiteName(u"<My> & \"Site\""_s);
    RecordingAlerts alerts(0);
    f.manager.apply();
    EXPECT_EQ(alerts.identifiers(), QStringList{u"AllDoneWantToView"_s});

    tinyxml2::XMLDocument document;
    // The parser rejects markup that is not well formed, so an unescaped "&" or "<" from the texts
    // would already fail here.
    ASSERT_EQ(document.LoadFile(QFile::encodeName(f.site + u"/index.html"_s).constData()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* html = document.RootElement();
    ASSERT_NE(html, nullptr);
    // GetText() returns the text with its entities resolved. Getting the original back shows that
    // it was escaped exactly once.
    EXPECT_STREQ(child(child(html, "head"), "title")->GetText(), "<My> & \"Site\"");
    const tinyxml2::XMLElement* body = child(child(html, "body"), "div");
    EXPECT_STREQ(child(child(body, "div"), "h1")->GetText(), "<My> & \"Site\"");
    const tinyxml2::XMLElement* book = child(child(body, "div", 1), "div");
    ASSERT_NE(book, nullptr);
    const tinyxml2::XMLElement* heading = child(child(book, "h2"), "a");
    // The name is encoded as a single path segment. The slash in "</b>" becomes %2F, so the one
    // slash left divides the name from the page's file.
    EXPECT_STREQ(heading->Attribute("href"), "Tom%20%26%20Jerry%20%3Cb%3E%27s%3C%2Fb%3E%20%22best%22/p%201.jpg");
    EXPECT_EQ(QString::fromUtf8(heading->Attribute("rel")), u"lightbox["_s + name + u"]"_s);
    EXPECT_EQ(QString::fromUtf8(child(heading, "img")->Attribute("alt")), name);
    EXPECT_STREQ(child(book, "p")->GetText(), "<script>alert(1)</script>");
    // Links for every page after the first.
    const tinyxml2::XMLElement* list = child(book, "ul");
    ASSERT_NE(list, nullptr);
    const tinyxml2::XMLElement* second = child(child(list, "li", 0), "a");
    const tinyxml2::XMLElement* third = child(child(list, "li", 1), "a");
    // Three pages give two entries, as the heading already links to the first.
    EXPECT_EQ(child(list, "li", 2), nullptr);
    // Unencoded, "#" would start a fragment and "?" a query. In the next name the percent sign
    // itself becomes %25, so "p%3" turns into "p%253".
    EXPECT_TRUE(QByteArray(second->Attribute("href")).endsWith("/p%232%3F.jpg"));
    EXPECT_TRUE(QByteArray(third->Attribute("href")).endsWith("/p%253.jpg"));
    // The first entry of the list is page 2.
    EXPECT_EQ(QString::fromUtf8(second->GetText()), LocalizedString(u"PageStringFormat"_s).arg(2));
    // The includes came along.
    EXPECT_TRUE(QFileInfo::exists(f.site + u"/includes/js/lightbox.js"_s));
    EXPECT_TRUE(QFileInfo::exists(f.site + u"/includes/css/style.css"_s));
}

TEST(SiteManager, AFailedApplyKeepsTheOldSite)
{
    SiteFixture f;
    f.addComic(u"A"_s, true);
    f.manager.discoverComics();
    QDir().mkpath(f.site + u"/includes"_s);
    for (const QString& path : {f.site + u"/index.html"_s, f.site + u"/includes/old.css"_s}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // No "htmlincludes" to copy.
    QTemporaryDir emptyResources;
    // An empty resources folder makes the copying of the includes fail. The path holds for the
    // whole process, so it is set back right after apply(), before an assertion could leave the
    // test early.
    setApplicationResourcesPath(emptyResources.path());
    RecordingAlerts alerts(0);
    LogCapture log;
    f.manager.apply();
    setApplicationResourcesPath(QString());
    EXPECT_EQ(alerts.identifiers(), QStringList{u"ProblemCreatingNewSite"_s});
    QFile page(f.site + u"/index.html"_s);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), "old");
    EXPECT_TRUE(QFileInfo::exists(f.site + u"/includes/old.css"_s));
    // No staging folder is left behind.
    EXPECT_TRUE(QDir(f.site).entryList({u".staging*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());

    // Done again with the includes there, the old ones are replaced.
    RecordingAlerts again(0);
    f.manager.apply();
    EXPECT_EQ(again.identifiers(), QStringList{u"AllDoneWantToView"_s});
    // The includes folder is replaced as a whole, not merged, so a file that the new set lacks
    // disappears.
    EXPECT_FALSE(QFileInfo::exists(f.site + u"/includes/old.css"_s));
}

namespace {

class DeleteKeyRecorder : public DeleteKeyTableViewDelegate
{
public:
    void tableViewDidReceiveDeleteKey(DeleteKeyTableView*) override { ++count; }
    int count = 0;
};

} // namespace

TEST(SiteManager, TheDeleteKeysReachTheDelegate)
{
    DeleteKeyTableView table;
    DeleteKeyRecorder recorder;
    // Pressed while no delegate is set: the key must do no harm and is not counted.
    QTest::keyClick(&table, Qt::Key_Delete);
    table.setDeleteKeyDelegate(&recorder);
    QTest::keyClick(&table, Qt::Key_Delete);
    QTest::keyClick(&table, Qt::Key_Backspace);
    QTest::keyClick(&table, Qt::Key_A);
    // Delete and Backspace count, the letter does not.
    EXPECT_EQ(recorder.count, 2);
}

TEST(SiteManager, TheWindowListsAndRemovesWithTheRemoveColumn)
{
    SiteFixture f;
    f.addComic(u"A"_s, true);
    f.addComic(u"B"_s, true, 3);
    // show() does the discovery itself; the two rows below appear without a call to
    // discoverComics().
    f.manager.show();
    ASSERT_NE(f.manager.window(), nullptr);
    EXPECT_TRUE(f.manager.window()->isVisible());
    EXPECT_EQ(f.manager.tableView()->model()->rowCount(), 2);
    // Row 0 is B, three minutes newer than A, so A is the one left after the removal.
    f.manager.tableView()->selectRow(0);
    f.manager.tableView()->setCurrentIndex(f.manager.model()->index(0, 0));
    RecordingAlerts alerts(0);
    QTest::keyClick(f.manager.tableView(), Qt::Key_Delete);
    EXPECT_EQ(alerts.identifiers(), QStringList{u"RemoveFilesToo"_s});
    EXPECT_EQ(f.listed(), QStringList{u"A"_s});
    f.manager.cancel();
    EXPECT_FALSE(f.manager.window()->isVisible());
}
