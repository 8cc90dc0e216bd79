/*
 * Drives a comic document through saving, opening, reverting and interrupted saves, and checks the
 * package folders that end up on disk. Most tests start from a fixture that builds a two-sheet
 * document with three registered pictures, save it with writeToURL, and then read the package back
 * in a fresh document or compare folder snapshots. Pictures are restored after openURL returns, so
 * tests call waitForPictureRestore before they rely on the image store. Two tests run this same
 * executable again as a child process, steered by environment variables, because that process has
 * to be killed or has to give up its user rights.
 */
#include "PackageTestSupport.h"

#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Foundation/DWImage.h"
#include "Model/PageSettings.h"
#include "Model/Panel.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/NotificationCenter.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/OperationQueue.h"
#include "Styles/ResourcesManager.h"

#include <QElapsedTimer>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// A document on the blank template with two sheets: sheet 0 (the template's page) holds two
// elements filled with "red.png", sheet 1 one filled with "blue.png"; "unused.png" is in the
// store but no element uses it.
struct PackageFixture : ::testing::Test
{
    // An ASSERT that fails inside build() returns from build() alone, but GoogleTest still skips
    // the test body after a fatal failure during SetUp. Test bodies can therefore rely on a fully
    // built document.
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        ASSERT_TRUE(folder.isValid());
        build(document);
    }

    // Opens the template first, so the comic already has its page and stylesheet, then adds a
    // sheet, pictures and elements through the builder. The ids that addPicture returns are kept
    // in red, blue and unused, and the tests use them as keys into the image store.
    void build(ComicDocument& doc)
    {
        blankTemplate = scratch.path() + u"/Blank.fyntpl"_s;
        ASSERT_TRUE(BlankTemplate::write(blankTemplate));
        ASSERT_TRUE(doc.openURL(QUrl::fromLocalFile(blankTemplate)));
        // The template's own restore has to end before pictures are added, so that the two do not
        // work on the image store at the same time.
        doc.waitForPictureRestore();
        ComicBuilder builder(doc, doc.sharedComic());
        comic = builder.comic;
        auto first = comic->sheetAtIndex(0);
        auto second = builder.addSheet();
        red = builder.addPicture(scratch.path(), u"red.png"_s, Qt::red);
        blue = builder.addPicture(scratch.path(), u"blue.png"_s, Qt::blue);
        unused = builder.addPicture(scratch.path(), u"unused.png"_s, Qt::green);
        const Point a = first->frame().origin;
        builder.addElement(first.get(), Rect(a.x + 20, a.y + 20, 200, 150), red);
        builder.addElement(first.get(), Rect(a.x + 20, a.y + 300, 200, 150), red);
        const Point b = second->frame().origin;
        // The blue element leaves a margin of 10 on each side: it starts 10 in from the sheet's
        // origin and is 20 smaller in width and height, so a sheet 400 wide gets an element 380
        // wide.
        builder.addElement(second.get(), Rect(b.x + 10, b.y + 10, second->size().width - 20, second->size().height - 20), blue);
        runPasses();
        // Building the content may register undo actions. They are dropped so that a later
        // canUndo() reports what the test did and not this setup, which the revert test depends
        // on.
        doc.undoManager()->removeAllActions();
    }

    QString packagePath(const QString& name = u"Comic.fyn"_s) const { return folder.path() + u'/' + name; }
    QUrl packageURL(const QString& name = u"Comic.fyn"_s) const { return QUrl::fromLocalFile(packagePath(name)); }

    // Goes through writeToURL. Tests that look at fileURL or at the edited state after saving call
    // saveToURL themselves.
    bool save(const QString& name = u"Comic.fyn"_s, QString* error = nullptr)
    {
        return document.writeToURL(packageURL(name), FYDocumentType, error);
    }

    // The order of these members matters. The document is declared after the dates, the alert
    // recorder and both temporary folders, so it is constructed when they exist and destroyed
    // before they go. The shared comic comes after the document and is released first.
    FixedDates dates;
    RecordingAlerts alerts;
    QTemporaryDir scratch;
    QTemporaryDir folder;
    ComicDocument document;
    std::shared_ptr<Comic> comic;
    QString red, blue, unused;
    QString blankTemplate;
};

// Opens a package in a fresh document and waits until its pictures are restored.
std::unique_ptr<ComicDocument> openAndRestore(const QString& path, const QString& type = QString())
{
    // Gives null when openURL refuses the file, so callers assert the pointer before using it. A
    // caller that wants to look at the document while pictures are still on their way has to call
    // openURL itself, as this function returns after the restore.
    auto doc = std::make_unique<ComicDocument>();
    if (!doc->openURL(QUrl::fromLocalFile(path), type))
        return nullptr;
    doc->waitForPictureRestore();
    runPasses();
    return doc;
}

// The file's XML without the revision histories (the comic's and its template's), which grow
// by one entry on every save.
QByteArray withoutRevisions(QByteArray xml)
{
    // Each pass cuts from an opening tag through the first closing tag after it, and the loop ends
    // when either is missing. For "a", the opening tag, "x", the closing tag and "b", start is 1
    // and end is 22; the closing tag has 21 bytes, so 22 + 21 - 1 = 42 bytes go and "ab" remains.
    for (;;) {
        const qsizetype start = xml.indexOf("<fy:RevisionHistory>");
        const qsizetype end = xml.indexOf("</fy:RevisionHistory>", start);
        if (start < 0 || end < 0)
            break;
        xml.remove(start, end + qsizetype(qstrlen("</fy:RevisionHistory>")) - start);
    }
    // A debugging aid that leaves the returned XML as it is. The counter grows with each call in
    // the process, so the two sides of a failed comparison land in files of their own and can be
    // compared with a diff tool.
    if (qEnvironmentVariableIsSet("FRAMBLY_DUMP_XML")) {
        static int n = 0;
        QFile dump(u"/tmp/frambly-xml-%1.xml"_s.arg(n++));
        dump.open(QIODevice::WriteOnly);
        dump.write(xml);
    }
    return xml;
}

// Moves on by one byte after a match, not by the length of the needle, so overlapping matches
// count separately: "aa" is found twice in "aaa". For the tags and ids searched here, which cannot
// overlap themselves, this equals the plain number of occurrences.
int countOf(const QByteArray& haystack, const QByteArray& needle)
{
    int count = 0;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + 1))
        ++count;
    return count;
}

}

// ---- Saving ----

TEST_F(PackageFixture, SavedPackageHoldsItsFiles)
{
    QStringList posted;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        this, FYUpdateRecentComicsNotification, nullptr, [&](const Notification&) { posted << u"recents"_s; });
    QStringList busy;
    QObject::connect(&document, &ComicDocument::busyAnimationStarted, [&] { busy << u"start"_s; });
    QObject::connect(&document, &ComicDocument::busyAnimationStopped, [&] { busy << u"stop"_s; });

    ASSERT_TRUE(save());
    const QString package = packagePath();
    // These are eight bytes. The full-disk test further down relies on that length when it works
    // out how much room is left for the pictures.
    EXPECT_EQ(readAll(package + u"/Contents/PkgInfo"_s), QByteArray("????????"));
    // The picture used twice is copied once; the unused one stays out.
    QStringList top = QDir(package).entryList(QDir::Files | QDir::Hidden);
    // Sorted here so that the comparison does not hang on the order the listing came in. The
    // filter takes files and not folders, which is why Contents, QuickLook and Thumbnails are
    // absent from the expected list.
    top.sort();
    EXPECT_EQ(top, (QStringList{u"blue.png"_s, u"index.xml"_s, u"info.plist"_s, u"red.png"_s}));
    // The store's name for an entry is its file name inside the package. A picture that the save
    // left out still has an empty name afterwards, which is how the two kinds can be told apart.
    EXPECT_EQ(document.imageStore().nameForEntry(red), u"red.png"_s);
    EXPECT_TRUE(document.imageStore().nameForEntry(unused).isEmpty());
    // Thumbnails: TIFF with LZW compression (tag 259 = 5), one per sheet, none for a template.
    for (const QString& name : {u"QuickLook/Thumbnail.tiff"_s, u"Thumbnails/Sheet-000.tiff"_s, u"Thumbnails/Sheet-001.tiff"_s}) {
        const QByteArray tiff = readAll(package + u'/' + name);
        ASSERT_FALSE(tiff.isEmpty()) << name.toStdString();
        EXPECT_EQ(tiffTag(tiff, 259), 5) << name.toStdString();
        EXPECT_FALSE(QImage::fromData(tiff).isNull());
    }
    // The comic was made on a template, so the folder also holds a thumbnail for the template's
    // one sheet, under the ThemeSheet prefix, next to those of the comic's own two sheets.
    EXPECT_EQ(QDir(package + u"/Thumbnails"_s).entryList(QDir::Files),
              (QStringList{u"Sheet-000.tiff"_s, u"Sheet-001.tiff"_s, u"ThemeSheet-000.tiff"_s}));
    const auto info = PropertyList::dictionaryWithContentsOfFile(package + u"/info.plist"_s);
    ASSERT_TRUE(info);
    // The whole dictionary is compared, so an additional key in info.plist fails the test as well
    // as a wrong value.
    EXPECT_EQ(*info, (QVariantMap{{u"hasPanels"_s, false}}));
    const QByteArray xml = readAll(package + u"/index.xml"_s);
    EXPECT_TRUE(xml.contains("<fy:Comic xmlns:fy=\"http://frambly-nixel.org/namespaces/fy\""));
    EXPECT_TRUE(xml.contains("red.png") && xml.contains("blue.png"));
    EXPECT_FALSE(xml.contains("unused.png"));
    // No staging folder is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Comic.fyn"_s});
    EXPECT_EQ(busy, (QStringList{u"start"_s, u"stop"_s}));
    // The notification must not have been delivered by the time the save returns. It comes later
    // from the event loop, so the test turns the loop for up to two seconds and stops as soon as
    // it arrives. Expecting a list with one entry also rules out a second delivery up to that
    // point.
    EXPECT_TRUE(posted.isEmpty());
    QElapsedTimer timer;
    timer.start();
    while (posted.isEmpty() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    EXPECT_EQ(posted, QStringList{u"recents"_s});
    NotificationCenter::defaultCenter().removeObserver(token);
}

// Saves the same document without and with a panel to see the flag in info.plist follow the
// content, then tries two destinations that writeToURL has to turn down quietly.
TEST_F(PackageFixture, HasPanelsBothWaysAndRefusals)
{
    // Pictures but no panel: NO.
    ASSERT_TRUE(save(u"NoPanels.fyn"_s));
    EXPECT_EQ(PropertyList::dictionaryWithContentsOfFile(packagePath(u"NoPanels.fyn"_s) + u"/info.plist"_s)->value(u"hasPanels"_s),
              QVariant(false));
    // A panel on the second sheet: YES.
    auto second = comic->sheetAtIndex(1);
    auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
    auto panel = makeModelObject<Panel>(Rect(second->frame().origin.x + 20, 20, 150, 150), second.get(), style);
    panel->setInitialized(true);
    // The panel has to be entered in both the sheet and the comic, and is later deleted from both.
    // The assertion on panelsInReadOrder makes sure that the sheet really reports a panel before
    // the save is judged by it.
    second->addElement(panel);
    comic->addElement(panel);
    ASSERT_FALSE(second->panelsInReadOrder().empty());
    ASSERT_TRUE(save(u"Panels.fyn"_s));
    EXPECT_EQ(PropertyList::dictionaryWithContentsOfFile(packagePath(u"Panels.fyn"_s) + u"/info.plist"_s)->value(u"hasPanels"_s),
              QVariant(true));
    comic->deleteElement(panel.get());
    second->deleteElement(panel.get());

    // Not a file URL, or another type: refused without an error or an alert.
    QString error = u"x"_s;
    EXPECT_FALSE(document.writeToURL(QUrl(u"https://example.org/a.fyn"_s), FYDocumentType, &error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(document.writeToURL(packageURL(u"T.fyntpl"_s), FYTemplateType, &error));
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// A template package carries thumbnails of its own sheets alone, while a comic made on it carries
// those of its sheets and of the template's. The blank template has one sheet, so ThemeSheet-000
// must exist and ThemeSheet-001 must not.
TEST_F(PackageFixture, ComicOnTemplateWritesTemplateThumbnailsTemplateItselfNone)
{
    const QString blank = folder.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    EXPECT_FALSE(QFileInfo::exists(blank + u"/Thumbnails/ThemeSheet-000.tiff"_s));
    EXPECT_TRUE(QFileInfo::exists(blank + u"/Thumbnails/Sheet-000.tiff"_s));

    auto fromTemplate = openAndRestore(blank);
    ASSERT_TRUE(fromTemplate);
    ASSERT_TRUE(fromTemplate->writeToURL(packageURL(u"OnTemplate.fyn"_s), FYDocumentType));
    const QString made = packagePath(u"OnTemplate.fyn"_s);
    EXPECT_TRUE(QFileInfo::exists(made + u"/Thumbnails/Sheet-000.tiff"_s));
    EXPECT_TRUE(QFileInfo::exists(made + u"/Thumbnails/ThemeSheet-000.tiff"_s));
    EXPECT_FALSE(QFileInfo::exists(made + u"/Thumbnails/ThemeSheet-001.tiff"_s));
}

// A picture that cannot be copied fails the save, names the picture and keeps the old package.
TEST_F(PackageFixture, PictureThatCannotBeCopiedFailsTheSaveAndKeepsTheOldPackage)
{
    ASSERT_TRUE(save());
    const auto before = snapshotFolder(packagePath());
    const QString redFile = document.imageStore().urlForEntry(red).toLocalFile();
    // This is the document's working copy in its temporary folder, not the file in the package.
    // The package from the first save still holds a good red.png, and the save must fail
    // nevertheless and not fall back on it.
    ASSERT_TRUE(QFile::remove(redFile));
    // Gives blue a name that differs from the one in the package. If the failing save handed out
    // names before it gave up, they would show up here, so the check at the end proves that the
    // store's names are put back or never touched.
    document.imageStore().setNameForEntry(blue, u"kept-name.png"_s);

    LogCapture log;
    QString error;
    EXPECT_FALSE(save(u"Comic.fyn"_s, &error));
    EXPECT_TRUE(error.contains(redFile)) << error.toStdString();
    EXPECT_TRUE(log.lines().contains(u"In _copyImagesToPath, newPath is nil"_s));
    EXPECT_TRUE(log.lines().contains(u"In _copyImagesToPath fromPath %1 does not exist."_s.arg(redFile)));
    EXPECT_EQ(snapshotFolder(packagePath()), before);
    EXPECT_EQ(document.imageStore().nameForEntry(blue), u"kept-name.png"_s);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"Comic.fyn"_s});
}

// Saving over the same package links the pictures unchanged since into the new one; a picture
// whose file changed is copied again.
TEST_F(PackageFixture, ResavingLinksUnchangedPicturesAndCopiesChangedOnes)
{
    // Two paths with the same inode number on one file system are the same file, which is how a
    // hard link is told from a copy with equal bytes. lstat is used so that a symbolic link would
    // show its own number and not that of its target. A path that cannot be examined gives 0.
    auto inode = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    ASSERT_TRUE(save());
    const ino_t redBefore = inode(packagePath() + u"/red.png"_s);
    const ino_t blueBefore = inode(packagePath() + u"/blue.png"_s);
    // The blue picture is rewritten in the temporary folder (as an edit would).
    const QString blueCopy = document.imageStore().urlForEntry(blue).toLocalFile();
    // The pause gives the rewritten file a later modification time than the one that was saved, so
    // that a comparison of file times can tell them apart.
    QThread::msleep(10);
    writeTestPicture(blueCopy, Qt::darkBlue);
    ASSERT_TRUE(save());
    EXPECT_EQ(inode(packagePath() + u"/red.png"_s), redBefore);
    EXPECT_NE(inode(packagePath() + u"/blue.png"_s), blueBefore);
    // A new inode alone would also fit a fresh copy of the old picture, so the content is compared
    // with the edited working copy.
    EXPECT_EQ(readAll(packagePath() + u"/blue.png"_s), readAll(blueCopy));
    EXPECT_EQ(QDir(packagePath()).entryList({u"*.png"_s}, QDir::Files), (QStringList{u"blue.png"_s, u"red.png"_s}));

    // Pictures restored from the package count as unchanged too; saving elsewhere copies.
    auto reopened = openAndRestore(packagePath());
    ASSERT_TRUE(reopened);
    // The inode is read again from the package on disk, since the saves above replaced the
    // package. The save over the same path must keep this number, while the save to Elsewhere must
    // give the picture a file of its own with equal bytes.
    const ino_t redNow = inode(packagePath() + u"/red.png"_s);
    ASSERT_TRUE(reopened->writeToURL(packageURL(), FYDocumentType));
    EXPECT_EQ(inode(packagePath() + u"/red.png"_s), redNow);
    ASSERT_TRUE(reopened->writeToURL(packageURL(u"Elsewhere.fyn"_s), FYDocumentType));
    EXPECT_NE(inode(packagePath(u"Elsewhere.fyn"_s) + u"/red.png"_s), redNow);
    EXPECT_EQ(readAll(packagePath(u"Elsewhere.fyn"_s) + u"/red.png"_s), readAll(packagePath() + u"/red.png"_s));
}

// ---- Validity ----

TEST(PackageValidity, SizeBoundaryAndWhatCountsAsIndex)
{
    QTemporaryDir folder;
    auto package = [&](const QString& name) {
        const QString path = folder.path() + u'/' + name;
        QDir().mkpath(path);
        return path;
    };
    auto writeIndex = [](const QString& path, qint64 size) {
        QFile file(path + u"/index.xml"_s);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'x'));
    };
    // The limit lies between these two: an index of 1024 bytes is refused and one of 1025 bytes is
    // accepted. The content is a run of the letter x, so the check goes by size and kind of file
    // and does not parse the XML.
    const QString small = package(u"1024.fyn"_s), big = package(u"1025.fyn"_s);
    writeIndex(small, 1024);
    writeIndex(big, 1025);
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(small));
    EXPECT_TRUE(ComicDocument::_isValidFYNDocFile(big));

    const QString withFolder = package(u"Folder.fyn"_s);
    QDir().mkpath(withFolder + u"/index.xml"_s);
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(withFolder));
    // The link leads to the index that was just accepted, so its size would pass. It is refused
    // for being a link, which means that the check must look at the entry itself and not at what
    // it points to.
    const QString withLink = package(u"Link.fyn"_s);
    ASSERT_TRUE(QFile::link(big + u"/index.xml"_s, withLink + u"/index.xml"_s));
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(withLink));
    const QString withDevice = package(u"Device.fyn"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, withDevice + u"/index.xml"_s));
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(withDevice));
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(package(u"Empty.fyn"_s)));
    // Here the index file is passed where the package folder is expected, and below a path that
    // does not exist. Both must give false.
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(big + u"/index.xml"_s));
    EXPECT_FALSE(ComicDocument::_isValidFYNDocFile(folder.path() + u"/missing.fyn"_s));

    // Reading: the refused package shows the alert; the notices come in pairs on every path.
    RecordingAlerts alerts;
    ComicDocument document;
    QStringList notices;
    QObject::connect(&document, &ComicDocument::willChangeValueForKey, [&](const QString& k) { notices << u"will "_s + k; });
    QObject::connect(&document, &ComicDocument::didChangeValueForKey, [&](const QString& k) { notices << u"did "_s + k; });
    // Both "will" notices come before both "did" notices, so an observer sees the comic and the
    // view settings change as one step. The same four are expected when reading fails, because a
    // "will" without its "did" would leave observers waiting.
    const QStringList pair{u"will comic"_s, u"will viewSettings"_s, u"did comic"_s, u"did viewSettings"_s};
    EXPECT_FALSE(document.readFromURL(QUrl::fromLocalFile(small), FYDocumentType));
    EXPECT_EQ(alerts.identifiers(), QStringList{u"NoOpen"_s});
    EXPECT_EQ(alerts.requests.value(0).buttons, QStringList{u"OK"_s});
    EXPECT_EQ(notices, pair);
    notices.clear();
    EXPECT_FALSE(document.readFromURL(QUrl(u"https://example.org/x.fyn"_s), FYDocumentType));
    EXPECT_EQ(notices, pair);
    // The count is still one: a URL that is not a file is refused without an alert, although the
    // notices were sent.
    EXPECT_EQ(alerts.requests.size(), 1);
    // Valid-looking but holding no comic: the same alert, false, nothing replaced.
    notices.clear();
    EXPECT_FALSE(document.readFromURL(QUrl::fromLocalFile(big), FYDocumentType));
    EXPECT_EQ(alerts.identifiers(), (QStringList{u"NoOpen"_s, u"NoOpen"_s}));
    EXPECT_EQ(notices, pair);
    EXPECT_FALSE(document.comic());
    // A failed read must not leave the document looking busy, so the resources count as loaded and
    // the progress display is gone.
    EXPECT_TRUE(document.resourcesLoaded());
    EXPECT_FALSE(document.openProgressVisible());
}

// ---- Reading ----

TEST_F(PackageFixture, OpenSaveReopenGivesTheSameXML)
{
    ASSERT_TRUE(save());
    const QByteArray first = readAll(packagePath() + u"/index.xml"_s);

    auto reopened = openAndRestore(packagePath());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->fileURL(), packageURL());
    EXPECT_EQ(reopened->comic()->countOfSheets(), 2);
    EXPECT_TRUE(reopened->resourcesLoaded());
    EXPECT_FALSE(reopened->isDocumentEdited());
    EXPECT_FALSE(reopened->undoManager()->canUndo());
    // Pictures are back in the temporary folder under their package names.
    for (const QString& uuid : {red, blue}) {
        const QString copy = reopened->imageStore().urlForEntry(uuid).toLocalFile();
        EXPECT_TRUE(copy.startsWith(reopened->tempFolder())) << copy.toStdString();
        EXPECT_EQ(readAll(copy), readAll(packagePath() + u'/' + reopened->imageStore().nameForEntry(uuid)));
    }
    // The unused picture was not written to the package, so the reopened document knows nothing of
    // it, although the first document still has it registered.
    EXPECT_FALSE(reopened->imageStore().containsEntry(unused));
    // No file with this prefix may remain in the temporary folder once the restore has ended.
    EXPECT_TRUE(QDir(reopened->tempFolder()).entryList({u"--TMPRSRC--*"_s}, QDir::Files).isEmpty());

    ASSERT_TRUE(reopened->saveToURL(packageURL(u"Again.fyn"_s), FYDocumentType));
    const QByteArray second = readAll(packagePath(u"Again.fyn"_s) + u"/index.xml"_s);
    // The indexes cannot be equal byte for byte, since the second save adds to the revision
    // histories. Those are cut out for the comparison, and the larger number of dates checked next
    // shows that the histories did grow.
    EXPECT_EQ(withoutRevisions(second), withoutRevisions(first));
    EXPECT_GT(countOf(second, "<fy:Date>"), countOf(first, "<fy:Date>"));
    EXPECT_EQ(reopened->fileURL(), packageURL(u"Again.fyn"_s));
}

// A save right after opening, while pictures are still on their way, keeps every picture.
TEST_F(PackageFixture, SavingDuringARestoreKeepsEveryPicture)
{
    ASSERT_TRUE(save());
    // Does not use openAndRestore, because that waits for the pictures. The save starts right
    // after openURL, and resourcesLoaded() must be true when it returns, so the save has to see
    // the restore through to its end.
    ComicDocument reader;
    ASSERT_TRUE(reader.openURL(packageURL()));
    ASSERT_TRUE(reader.writeToURL(packageURL(u"Soon.fyn"_s), FYDocumentType));
    EXPECT_TRUE(reader.resourcesLoaded());
    EXPECT_EQ(readAll(packagePath(u"Soon.fyn"_s) + u"/red.png"_s), readAll(packagePath() + u"/red.png"_s));
    EXPECT_EQ(readAll(packagePath(u"Soon.fyn"_s) + u"/blue.png"_s), readAll(packagePath() + u"/blue.png"_s));
}

// Checks the document between openURL and waitForPictureRestore, when the sheets have nothing to
// show but what was read from the thumbnails, and then opens the package again without the
// thumbnail folders, which must cost it no more than the cached pictures.
TEST_F(PackageFixture, OpenShowsThumbnailsAtOnceAndWithoutThemStillOpens)
{
    ASSERT_TRUE(save());
    ComicDocument reader;
    ASSERT_TRUE(reader.openURL(packageURL()));
    // Before any picture is restored, every sheet has its thumbnail and its contents picture.
    for (const auto& sheet : reader.comic()->sheets()) {
        EXPECT_TRUE(sheet->hasFrameContentsCache());
        EXPECT_GT(sheet->realThumbnail().width(), 1);
    }
    // The first sheet's picture as saved: its red elements show in the thumbnail read back.
    const QImage thumbnail = reader.comic()->sheetAtIndex(0)->realThumbnail();
    const QImage saved(packagePath() + u"/Thumbnails/Sheet-000.tiff"_s);
    // Both images are converted to one format first, because QImage treats images of different
    // formats as unequal even when their pixels match.
    EXPECT_EQ(thumbnail.convertToFormat(QImage::Format_ARGB32), saved.convertToFormat(QImage::Format_ARGB32));
    reader.waitForPictureRestore();

    ASSERT_TRUE(QDir(packagePath() + u"/Thumbnails"_s).removeRecursively());
    ASSERT_TRUE(QDir(packagePath() + u"/QuickLook"_s).removeRecursively());
    ComicDocument bare;
    ASSERT_TRUE(bare.openURL(packageURL()));
    EXPECT_EQ(bare.comic()->countOfSheets(), 2);
    for (const auto& sheet : bare.comic()->sheets())
        EXPECT_FALSE(sheet->hasFrameContentsCache());
    bare.waitForPictureRestore();
    EXPECT_TRUE(bare.resourcesLoaded());
}

// Takes the comic's XML right after a save, changes the comic, reverts, and compares the XML of
// the new comic with the one taken. The revert replaces the comic object and does not undo the
// changes in the old one.
TEST_F(PackageFixture, RevertRestoresTheFileAndEmptiesUndo)
{
    ASSERT_TRUE(document.saveToURL(packageURL(), FYDocumentType));
    const QByteArray saved = withoutRevisions(DWXMLArchiver::archivedDataWithRootObject(comic.get()));
    comic->insertSheet(comic->newBlankOnePageSheet(), 0);
    runPasses();
    // Both states are asserted before the revert, since their being false afterwards would prove
    // nothing if the inserted sheet had not set them.
    ASSERT_TRUE(document.undoManager()->canUndo());
    ASSERT_TRUE(document.isDocumentEdited());
    int reverted = 0;
    QObject::connect(&document, &ComicDocument::documentReverted, [&] { ++reverted; });

    ASSERT_TRUE(document.revertToContentsOfURL(packageURL(), FYDocumentType));
    document.waitForPictureRestore();
    EXPECT_EQ(reverted, 1);
    // The fixture's shared pointer keeps the old comic alive, so its address cannot be reused by
    // the new one and the comparison of pointers is reliable. The same pointer allows the old
    // comic to be asked whether it was cleaned up.
    EXPECT_NE(document.comic(), comic.get());
    EXPECT_TRUE(comic->isClean());
    EXPECT_EQ(document.comic()->countOfSheets(), 2);
    EXPECT_FALSE(document.undoManager()->canUndo());
    EXPECT_FALSE(document.isDocumentEdited());
    EXPECT_EQ(withoutRevisions(DWXMLArchiver::archivedDataWithRootObject(document.comic())), saved);
}

// Opening a template makes a new comic with the template as its theme. The document therefore has
// no file URL and takes the type of a comic, so that a later save cannot go to the template by
// itself.
TEST_F(PackageFixture, TemplateOpensUntitledWithItsFirstSheetAndThePageSetup)
{
    const QString blank = folder.path() + u"/Mine.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    ComicDocument doc;
    // The page layout is set before opening, because the new comic takes its page size from it
    // while it is being made. A5 is chosen to check that this size reaches the page settings.
    doc.setPrintInfo(QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait, QMarginsF()));
    int shown = 0, advanced = 0;
    QObject::connect(&doc, &ComicDocument::openProgressShown, [&] { ++shown; });
    QObject::connect(&doc, &ComicDocument::openProgressAdvanced, [&](int) { ++advanced; });
    ASSERT_TRUE(doc.openURL(QUrl::fromLocalFile(blank)));
    doc.waitForPictureRestore();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(advanced, 5);
    EXPECT_TRUE(doc.fileURL().isEmpty());
    EXPECT_EQ(doc.fileType(), FYDocumentType);
    Comic* made = doc.comic();
    ASSERT_TRUE(made);
    EXPECT_FALSE(made->isTheme());
    ASSERT_TRUE(made->theme());
    EXPECT_TRUE(made->theme()->isTheme());
    EXPECT_EQ(made->themeURL(), QUrl::fromLocalFile(blank));
    ASSERT_EQ(made->countOfSheets(), 1);
    // The comic's sheet has to be an object of its own and not the template's, or drawing on the
    // comic would change the template.
    EXPECT_NE(made->sheetAtIndex(0), made->theme()->sheetAtIndex(0));
    if (made->usePageSetup()) {
        const QSizeF a5 = QPageSize(QPageSize::A5).size(QPageSize::Point);
        // Both sizes are in points, and A5 is 420 by 595 of them. The tolerance of one point
        // leaves room for rounding, and the check applies when the comic follows the page setup.
        EXPECT_NEAR(made->pageSettings()->pageSize().width, a5.width(), 1.0);
        EXPECT_NEAR(made->pageSettings()->pageSize().height, a5.height(), 1.0);
    }
    // The template's thumbnail was read for the template's sheet only.
    EXPECT_GT(made->theme()->sheetAtIndex(0)->realThumbnail().width(), 1);
    EXPECT_FALSE(made->theme()->sheetAtIndex(0)->hasFrameContentsCache());
    EXPECT_FALSE(doc.undoManager()->canUndo());
    // The template on disk is untouched by the new comic's save.
    const auto before = snapshotFolder(blank);
    ASSERT_TRUE(doc.saveToURL(QUrl::fromLocalFile(folder.path() + u"/FromTemplate.fyn"_s), FYDocumentType));
    EXPECT_EQ(snapshotFolder(blank), before);
}

// Opens the template from the resources folder given at build time, without the fixture. It would
// show a template that the tests' own BlankTemplate::write could not reveal, since that makes a
// new one.
TEST(PackageTemplates, ShippedBlankTemplateOpens)
{
    RecordingAlerts alerts;
    const QString shipped = QStringLiteral(FRAMBLY_RESOURCES_DIR) + u"/Templates/Basic/Blank.fyntpl"_s;
    ASSERT_TRUE(ComicDocument::_isValidFYNDocFile(shipped));
    auto doc = openAndRestore(shipped);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->comic()->countOfSheets(), 1);
    EXPECT_TRUE(alerts.requests.isEmpty());
}

// ---- Pictures from outside ----

namespace {

// Writes picture entries of its own choosing into the comic's "ImageResources".
class ListingDocument : public ComicDocument
{
public:
    // The save asks imageResourceMap() for the entries to list, so a test can fill this list to
    // have any file name it likes written into index.xml without registering a picture.
    QVariantList entries;
    QVariantList imageResourceMap() override { return entries; }
};

}

TEST_F(PackageFixture, HostileImageResourcesWriteNothingOutsideTheTemporaryFolder)
{
    ListingDocument hostile;
    ComicBuilder builder(hostile);
    auto sheet = builder.addSheet();
    // The position in this list gives the id, so "good.png" at index 8 becomes uuid-8, which is
    // checked at the end. The others try to step out of the folder, give an absolute path, name a
    // folder or a subfolder, lead to something that is no plain file, or are empty.
    const QStringList names{u"../outside.png"_s, u"/etc/hostname"_s, u"."_s, u".."_s, u"sub/inner.png"_s,
                            u"link.png"_s, u"folder.png"_s, u"fifo.png"_s, u"good.png"_s, u""_s};
    QStringList uuids;
    for (const QString& name : names) {
        const QString uuid = u"uuid-%1"_s.arg(uuids.size());
        uuids << uuid;
        hostile.entries.append(QVariantMap{{u"uuid"_s, uuid}, {u"filename"_s, name}});
        builder.addElement(sheet.get(), Rect(sheet->frame().origin, Size(20, 20)), uuid);
    }
    const QString package = packagePath(u"Hostile.fyn"_s);
    ASSERT_TRUE(hostile.writeToURL(QUrl::fromLocalFile(package), FYDocumentType));
    // The files are put in after the save, since the document has no pictures of its own to copy.
    // outside.png lies beside the package so that "../outside.png" and link.png lead to a real
    // picture: leaving them out must come from a check and not from a file that happens to be
    // absent.
    writeTestPicture(package + u"/good.png"_s, Qt::yellow);
    writeTestPicture(folder.path() + u"/outside.png"_s, Qt::black);
    QDir().mkpath(package + u"/sub"_s);
    writeTestPicture(package + u"/sub/inner.png"_s, Qt::black);
    ASSERT_TRUE(QFile::link(folder.path() + u"/outside.png"_s, package + u"/link.png"_s));
    QDir().mkpath(package + u"/folder.png"_s);
    // Opening a named pipe for reading waits until something opens it for writing, so a restore
    // that did not look at the kind of file first would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(package + u"/fifo.png"_s).constData(), 0600), 0);
    // Taken when all the planted files are in place and before the package is opened, so a
    // difference later can come from the opening alone.
    const auto outsideBefore = snapshotFolder(folder.path());

    LogCapture log;
    auto reader = openAndRestore(package);
    ASSERT_TRUE(reader);
    // Only the plain file of the package came in; nothing else was written anywhere.
    const QString temp = reader->tempFolder();
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{u"good.png"_s});
    EXPECT_EQ(snapshotFolder(folder.path()), outsideBefore);
    // This is where "../outside.png" would land if the name were simply joined to the temporary
    // folder.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temp).absolutePath() + u"/outside.png"_s));
    EXPECT_TRUE(reader->imageStore().containsEntry(u"uuid-8"_s));
    EXPECT_EQ(reader->imageStore().count(), 1);
    EXPECT_GE(log.lines().size(), 8);
    EXPECT_TRUE(reader->resourcesLoaded());
    // The user is told of every picture left out, by its name.
    const QVariantList warnings = reader->documentWarnings();
    EXPECT_EQ(warnings.size(), names.size() - 1);
    for (const QString& name : names) {
        const bool named = std::any_of(warnings.begin(), warnings.end(), [&name](const QVariant& warning) {
            // The name is looked for together with its quotation marks. Without them a name like
            // "." would be found in almost any sentence and the empty name in all of them.
            return warning.toMap().value(u"description"_s).toString().contains(u"“%1”"_s.arg(name));
        });
        EXPECT_EQ(named, name != u"good.png"_s) << name.toStdString();
    }
}

// ---- Restoring pictures ----

TEST_F(PackageFixture, SheetsRedrawAsTheirPicturesArrive)
{
    ASSERT_TRUE(save());

    ComicDocument reader;
    QList<Sheet*> restoredSheets;
    bool restoringSeen = false;
    // Connected before openURL so that no signal is missed. When it arrives, the sheet has its
    // pictures but the document as a whole has not finished, which is the order a view relies on
    // to redraw sheet by sheet.
    QObject::connect(&reader, &ComicDocument::sheetPicturesRestored, [&](Sheet* sheet) {
        restoredSheets << sheet;
        EXPECT_FALSE(sheet->restoringImages());
        EXPECT_FALSE(reader.resourcesLoaded());
    });
    int stops = 0;
    QObject::connect(&reader, &ComicDocument::busyAnimationStopped, [&] { ++stops; });
    reader.startBusyAnimation();  // as the window does
    ASSERT_TRUE(reader.openURL(packageURL()));
    // The restore runs alongside this loop, so a quick one may already have cleared a sheet's
    // flag. Either a sheet still marked as restoring or a store with fewer than the two pictures
    // counts as having seen the restore at work.
    for (const auto& sheet : reader.comic()->sheets())
        restoringSeen = restoringSeen || sheet->restoringImages() || reader.imageStore().count() < 2;
    EXPECT_TRUE(restoringSeen);
    reader.waitForPictureRestore();
    runPasses();
    // One signal per sheet is expected, with the first sheet served first, and the busy animation
    // started above must be stopped exactly once.
    ASSERT_EQ(restoredSheets.size(), 2);
    EXPECT_EQ(restoredSheets[0], reader.comic()->sheetAtIndex(0).get());
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(reader.resourcesLoaded());

    // The second sheet's element fills with its blue picture now that it is in the temporary
    // folder and the registry.
    auto element = reader.comic()->sheetAtIndex(1)->elements().at(0);
    QImage canvas(100, 60, QImage::Format_ARGB32_Premultiplied);
    // White has a red part of 255, so a fill that draws nothing fails the check for red below 40.
    // The limits leave some room for scaling and colour conversion of the picture.
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is read, as drawing on an image has
        // to be finished before its pixels are used.
        QPainter painter(&canvas);
        element->drawFillWithPath(painter, BezierPath::bezierPathWithRect(Rect(0, 0, 100, 60)));
    }
    const QColor centre = canvas.pixelColor(50, 30);
    EXPECT_LT(centre.red(), 40);
    EXPECT_GT(centre.blue(), 200);
}

TEST_F(PackageFixture, ClosingDuringARestoreWaitsAndDropsWhatIsLeft)
{
    // Enough pictures that the restore is still running when the document closes.
    ComicDocument big;
    ComicBuilder builder(big);
    // Makes 6 sheets with 4 pictures each, so 24 files of 600 by 600 pixels.
    for (int s = 0; s < 6; ++s) {
        auto sheet = builder.addSheet();
        for (int p = 0; p < 4; ++p) {
            const QString uuid = builder.addPicture(scratch.path(), u"p%1-%2.png"_s.arg(s).arg(p), Qt::darkCyan, {600, 600});
            builder.addElement(sheet.get(), Rect(sheet->frame().origin, Size(30, 30)), uuid);
        }
    }
    ASSERT_TRUE(big.writeToURL(packageURL(u"Big.fyn"_s), FYDocumentType));

    // How far the restore has got at the close differs from run to run, so it is tried three
    // times.
    for (int round = 0; round < 3; ++round) {
        auto reader = std::make_unique<ComicDocument>();
        ASSERT_TRUE(reader->openURL(packageURL(u"Big.fyn"_s)));
        const QString temp = reader->tempFolder();
        reader->close();
        // The number is taken right after close() and not compared with a fixed value, because
        // some pictures may have arrived before. What matters is that running the event passes
        // afterwards adds none and that the shared restore queue is empty.
        const qsizetype count = reader->imageStore().count();
        runPasses();
        // Nothing arrives after the close.
        EXPECT_EQ(reader->imageStore().count(), count);
        EXPECT_EQ(ComicDocument::restoreQueue().operationCount(), 0);
        // The temporary folder goes with the document, so the document is destroyed before the
        // folder is looked for.
        reader.reset();
        runPasses();
        EXPECT_FALSE(QFileInfo::exists(temp));
    }
}

// ---- A save killed at every step ----

namespace {

// These two variables carry the step and the package path from the parent test to its child. If
// either is missing, the child test skips itself, which is what happens in an ordinary run of the
// whole suite.
const char* const KillStepVariable = "FRAMBLY_PACKAGE_KILL_STEP";
const char* const KillPackageVariable = "FRAMBLY_PACKAGE_KILL_PATH";

}

// Runs only as the child of the kill test: opens the package, adds a sheet, saves over it and
// is killed when the named step of the save begins.
TEST(PackageKillChild, SaveUntilKilled)
{
    const QString step = qEnvironmentVariable(KillStepVariable);
    const QString path = qEnvironmentVariable(KillPackageVariable);
    if (step.isEmpty() || path.isEmpty())
        GTEST_SKIP() << "runs only as the child of PackageKill";
    RecordingAlerts alerts;
    auto doc = openAndRestore(path);
    ASSERT_TRUE(doc);
    // The additional sheet marks the new package: 3 sheets mean that the save took effect, 2 that
    // the old package is still there.
    doc->comic()->insertSheet(doc->comic()->newBlankOnePageSheet(), 0);
    ComicDocument::setSaveStepHookForTesting([step](const QString& now) {
        // SIGKILL cannot be caught, so no destructor and no cleanup code runs, much as in a crash
        // or a power cut of the process. The hook is called with the name of each step as it
        // begins.
        if (now == step)
            ::kill(::getpid(), SIGKILL);
    });
    doc->writeToURL(QUrl::fromLocalFile(path), FYDocumentType);
    ComicDocument::setSaveStepHookForTesting(nullptr);
    // Reached when the save has ended without passing the named step. The child then exits
    // normally, and the parent, which expects a crash, reports it, so a renamed step cannot go
    // unnoticed.
    FAIL() << "the save never reached " << step.toStdString();
}

TEST_F(PackageFixture, SaveKilledAtEveryStepLeavesThePreviousPackage)
{
    ASSERT_TRUE(save(u"Reference.fyn"_s));
    // The dividing line is the exchange of the staged package with the old one. A kill up to the
    // start of "exchange" must leave the old package, and from "exchanged" on the new one must be
    // in place, with no state between them.
    const QStringList before{u"stage"_s, u"PkgInfo"_s, u"pictures"_s, u"quicklook"_s, u"thumbnails"_s,
                             u"info"_s, u"index"_s, u"flush"_s, u"exchange"_s};
    const QStringList after{u"exchanged"_s, u"done"_s};
    for (const QString& step : before + after) {
        SCOPED_TRACE(step.toStdString());
        QTemporaryDir place;
        const QString path = place.path() + u"/Comic.fyn"_s;
        // Each step gets a copy of its own, so the leftovers of one kill cannot affect the next.
        // The -a option keeps times and permissions as they are in the reference.
        ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, packagePath(u"Reference.fyn"_s), path}), 0);
        const auto snapshot = snapshotFolder(path);

        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(KillStepVariable), step);
        environment.insert(QString::fromLatin1(KillPackageVariable), path);
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // A killed child cleans nothing up: its temporary files go where this test removes them.
        QTemporaryDir childTemporaries;
        environment.insert(u"TMPDIR"_s, childTemporaries.path());
        child.setProcessEnvironment(environment);
        // Starts this same executable with a filter that picks the one child test. The offscreen
        // platform lets it run without a display.
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PackageKillChild.SaveUntilKilled"_s});
        ASSERT_TRUE(child.waitForFinished(60000));
        // QProcess reports a process ended by a signal as a crash. A child that skipped, failed or
        // finished its save would exit normally and be caught here, with its output as the
        // message.
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

        auto reopened = openAndRestore(path);
        ASSERT_TRUE(reopened);
        if (before.contains(step)) {
            // Compared after the package has been reopened, so this also shows that opening it
            // changes nothing on disk.
            EXPECT_EQ(snapshotFolder(path), snapshot);
            EXPECT_EQ(reopened->comic()->countOfSheets(), 2);
        } else {
            EXPECT_EQ(reopened->comic()->countOfSheets(), 3);
        }
        // A staging folder left behind is hidden, of no document type, and the next save sweeps it.
        for (const QString& name : QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name == u"Comic.fyn"_s)
                continue;
            EXPECT_TRUE(name.startsWith(u"."_s)) << name.toStdString();
            EXPECT_TRUE(ComicDocument::typeForURL(QUrl::fromLocalFile(place.path() + u'/' + name)).isEmpty());
        }
        // Another document's leftover is not this one's to sweep.
        ASSERT_TRUE(QDir().mkpath(place.path() + u"/.Other.fyn.saving-abcdef"_s));
        ASSERT_TRUE(reopened->writeToURL(QUrl::fromLocalFile(path), FYDocumentType));
        EXPECT_EQ(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{u".Other.fyn.saving-abcdef"_s, u"Comic.fyn"_s}));
    }
}

// ---- Pictures that cannot be shown, read-only packages, a full disk ----

namespace {

// The package's file of a picture of the fixture's document.
QString pictureFile(const QString& package, ComicDocument& document, const QString& uuid)
{
    return package + u'/' + document.imageStore().nameForEntry(uuid);
}

// Gives empty bytes for a file that cannot be opened, whether missing or a folder. Equal results
// from two calls then do not show that the file is unchanged, so the damage test compares
// snapshots as well.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Picks the description out of each warning map, in the order the document lists them.
QStringList warningTexts(const ComicDocument& document)
{
    QStringList texts;
    for (const QVariant& warning : document.documentWarnings())
        texts << warning.toMap().value(u"description"_s).toString();
    return texts;
}

// Hidden entries are included on purpose, because a staging folder left behind has a name that
// begins with a dot and would otherwise escape the checks.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

}

// A picture of the package that is missing, no picture, cut short or a folder: the comic opens
// and says which picture it could not show; a save keeps the picture's entry and file as they
// were.
TEST_F(PackageFixture, PicturesThatCannotBeShownAreToldAndKeptBySaves)
{
    ASSERT_TRUE(save(u"Reference.fyn"_s));
    const QString name = document.imageStore().nameForEntry(red);
    const QByteArray png = bytesOf(packagePath(u"Reference.fyn"_s) + u'/' + name);
    // One way of spoiling the picture file: what names the case in a failure message, damage does
    // it to the given path, and reason is a word that the warning must contain. A folder in place
    // of the file is reported like a file that is missing.
    struct Case
    {
        const char* what;
        std::function<void(const QString& file)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [](const QString& file) { QFile::remove(file); }, "missing"},
        {"no picture", [](const QString& file) { writeBytes(file, "these are words, not a picture"); }, "not a picture"},
        {"cut short", [&](const QString& file) { writeBytes(file, png.left(png.size() / 2)); }, "incomplete"},
        {"a folder", [](const QString& file) { QFile::remove(file); QDir().mkdir(file); }, "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir place;
        const QString path = place.path() + u"/Comic.fyn"_s;
        ASSERT_EQ(QProcess::execute(u"cp"_s, {u"-a"_s, packagePath(u"Reference.fyn"_s), path}), 0);
        const QString file = path + u'/' + name;
        c.damage(file);
        // Taken after the damage and before the package is opened, since the damaged state is what
        // a save has to preserve, not the good picture.
        const auto damaged = snapshotFolder(file);
        const QByteArray damagedBytes = bytesOf(file);

        // The second round opens what the first one saved. This shows that the entry and the
        // damaged file survive repeated saves and that the warning comes back each time the comic
        // is opened.
        for (int round = 0; round < 2; ++round) {
            auto reopened = openAndRestore(path);
            ASSERT_TRUE(reopened);
            const QStringList warnings = warningTexts(*reopened);
            ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
            EXPECT_TRUE(warnings.front().contains(name)) << warnings.front().toStdString();
            EXPECT_TRUE(warnings.front().contains(QString::fromUtf8(c.reason))) << warnings.front().toStdString();
            // Saved over, and the next time saved again from the package saved then.
            QString error;
            ASSERT_TRUE(reopened->writeToURL(QUrl::fromLocalFile(path), FYDocumentType, &error)) << error.toStdString();
            const QByteArray xml = bytesOf(path + u"/index.xml"_s);
            // The picture's id must occur as often as in the undamaged reference, so neither its
            // entry nor its use by the elements was dropped from the index.
            EXPECT_EQ(countOf(xml, red.toUtf8()), countOf(bytesOf(packagePath(u"Reference.fyn"_s) + u"/index.xml"_s), red.toUtf8()));
            EXPECT_EQ(snapshotFolder(file), damaged);
            EXPECT_EQ(bytesOf(file), damagedBytes);
            EXPECT_EQ(entriesOf(place.path()), QStringList{u"Comic.fyn"_s});
            reopened->close();
        }
    }
}

// A picture whose package entry is unreadable is kept by a save under another name too.
TEST_F(PackageFixture, AnUnreadPictureGoesAlongWithSaveAs)
{
    ASSERT_TRUE(save());
    // Two kinds of damage at once: blue is there but is no picture, red is gone. Under the new
    // name blue must arrive byte for byte, while red, which has no file to bring along, must keep
    // its id and file name in the index.
    const QString file = pictureFile(packagePath(), document, blue);
    ASSERT_TRUE(writeBytes(file, "not a picture either"));
    ASSERT_TRUE(QFile::remove(pictureFile(packagePath(), document, red)));
    auto reopened = openAndRestore(packagePath());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->documentWarnings().size(), 2);
    ASSERT_TRUE(reopened->writeToURL(packageURL(u"Other.fyn"_s), FYDocumentType));
    EXPECT_EQ(bytesOf(pictureFile(packagePath(u"Other.fyn"_s), document, blue)), QByteArray("not a picture either"));
    const QByteArray xml = bytesOf(packagePath(u"Other.fyn"_s) + u"/index.xml"_s);
    EXPECT_GT(countOf(xml, red.toUtf8()), 0);
    EXPECT_GT(countOf(xml, document.imageStore().nameForEntry(red).toUtf8()), 0);
    reopened->close();
}

// Saving over a package the user made read-only (its folder or its index) is refused with the
// reason; the package stays as it was and nothing is left beside it.
TEST_F(PackageFixture, SavingOverAReadOnlyPackageIsRefused)
{
    ASSERT_TRUE(save());
    // Changes the comic so that a save which went through in spite of the lock would alter the
    // package and show up in the snapshot.
    comic->insertSheet(comic->newBlankOnePageSheet(), 0);
    // Replacing a file takes write permission on the folder around it and not on the file, so the
    // system would not prevent a new package from taking the place of one with a locked index. The
    // refusal has to come from the save itself.
    for (const QString& locked : {packagePath(), packagePath() + u"/index.xml"_s}) {
        SCOPED_TRACE(locked.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(locked).constData(), &info), 0);
        // Clears the write bits of owner, group and others and keeps the rest: 0755 becomes 0555
        // and 0644 becomes 0444. The old mode stays in info and is put back at the end of each
        // round.
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), info.st_mode & ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH)), 0);
        const auto before = snapshotFolder(packagePath());
        QString error;
        EXPECT_FALSE(save(u"Comic.fyn"_s, &error));
        EXPECT_TRUE(error.contains(u"read-only"_s)) << error.toStdString();
        EXPECT_TRUE(error.contains(u"Comic.fyn"_s)) << error.toStdString();
        EXPECT_EQ(snapshotFolder(packagePath()), before);
        EXPECT_EQ(entriesOf(folder.path()), QStringList{u"Comic.fyn"_s});
        ::chmod(QFile::encodeName(locked).constData(), info.st_mode);
    }
    EXPECT_TRUE(save());
}

// A disk that fills up at a chosen byte: the save stops, says that the disk is full and which
// file it stopped at; the package on the disk stays as it was and nothing is left beside it.
TEST_F(PackageFixture, AFullDiskIsSaidWithTheFileTheSaveStoppedAt)
{
    ASSERT_TRUE(save());
    comic->insertSheet(comic->newBlankOnePageSheet(), 0);
    // What a save over the package writes, and how much of it is the index.
    const qint64 plenty = qint64(1) << 40;
    ComicDocument::setDiskRoomForTesting(plenty);
    ASSERT_TRUE(save());
    const qint64 written = plenty - ComicDocument::diskRoomForTesting().value_or(plenty);
    ComicDocument::setDiskRoomForTesting(std::nullopt);
    const qint64 index = QFileInfo(packagePath() + u"/index.xml"_s).size();
    ASSERT_GT(index, 0);
    const qint64 pictures = QFileInfo(document.imageStore().urlForEntry(red).toLocalFile()).size()
                            + QFileInfo(document.imageStore().urlForEntry(blue).toLocalFile()).size();
    const QString full = QString::fromLocal8Bit(std::strerror(ENOSPC));

    struct Case
    {
        const char* destination;
        qint64 room;
        QString stoppedAt;  // a pattern
    };
    // Room 0 stops at the first file. Room 18 holds the 8 bytes of PkgInfo and 10 of the first
    // picture. With both pictures added, the thumbnail is next. The last case leaves out the index
    // but for 10 bytes: if 50000 were written and 8000 of them were index, the room would be
    // 42010.
    const Case cases[] = {
        {"Comic.fyn", 0, u"Contents/PkgInfo"_s},
        {"Copy.fyn", 8 + 10, u"(red|blue)\\.png"_s},
        {"Copy.fyn", 8 + pictures + 10, u"QuickLook/Thumbnail\\.tiff"_s},
        {"Comic.fyn", written - index + 10, u"index\\.xml"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination + std::string(" room ") + std::to_string(c.room));
        const auto before = snapshotFolder(packagePath());
        const QString redName = document.imageStore().nameForEntry(red);
        ComicDocument::setDiskRoomForTesting(c.room);
        QString error;
        const bool saved = save(QString::fromLatin1(c.destination), &error);
        // Switched off before anything is checked, so that the limit cannot reach into the next
        // case or into the checks.
        ComicDocument::setDiskRoomForTesting(std::nullopt);
        EXPECT_FALSE(saved);
        // The file name is put in as a pattern, which is why its dots are escaped. In the second
        // case either picture may come first, so both names are allowed.
        const QRegularExpression said(u"^The disk is full: the save stopped at “%1” \\(%2\\)\\.$"_s.arg(c.stoppedAt, full));
        EXPECT_TRUE(said.match(error).hasMatch()) << error.toStdString();
        EXPECT_EQ(snapshotFolder(packagePath()), before);
        EXPECT_EQ(entriesOf(folder.path()), QStringList{u"Comic.fyn"_s});
        EXPECT_EQ(document.imageStore().nameForEntry(red), redName);
    }
    EXPECT_TRUE(save());
}

// ---- Files the user may not read ----

namespace {

const char* const PermissionsChildVariable = "FRAMBLY_PERMISSIONS_CHILD";

}

// Runs only as the child of the next test, as a user without the right to read everything
// (root first gives its rights up): a picture and then the whole package made unreadable.
TEST(PackagePermissionsChild, UnreadableFiles)
{
    if (!qEnvironmentVariableIsSet(PermissionsChildVariable))
        GTEST_SKIP() << "runs only as the child of PackagePermissions";
    if (::geteuid() == 0) {
        // The order is fixed: groups and group id must go while the process is still root, since
        // it may no longer change them after setuid. All of it comes before any file is made, so
        // that the files belong to the new user, who may then change their modes.
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setgid(65534), 0);
        ASSERT_EQ(::setuid(65534), 0);
    }
    FixedDates dates;
    RecordingAlerts alerts;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    const QString path = scratch.path() + u"/Comic.fyn"_s;
    QString name;
    QByteArray bytes;
    {
        ComicDocument document;
        ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(blank)));
        document.waitForPictureRestore();
        ComicBuilder builder(document, document.sharedComic());
        const QString red = builder.addPicture(scratch.path(), u"red.png"_s, Qt::red);
        const auto sheet = builder.comic->sheetAtIndex(0);
        builder.addElement(sheet.get(), Rect(sheet->frame().origin.x + 20, sheet->frame().origin.y + 20, 200, 150), red);
        runPasses();
        ASSERT_TRUE(document.writeToURL(QUrl::fromLocalFile(path), FYDocumentType));
        name = document.imageStore().nameForEntry(red);
        QFile file(path + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The content is kept before the file is locked, to be compared with the file that the
        // later save leaves in the package.
        bytes = file.readAll();
        document.close();
    }
    const QByteArray picture = QFile::encodeName(path + u'/' + name);
    // Mode 0 takes the right to read from the owner too. Root would still be able to read the
    // file, which is why this test gives up root's rights first.
    ASSERT_EQ(::chmod(picture.constData(), 0), 0);

    // The picture: told why, and kept by a save as it is.
    {
        auto reopened = openAndRestore(path);
        ASSERT_TRUE(reopened);
        ASSERT_EQ(reopened->documentWarnings().size(), 1);
        const QString said = reopened->documentWarnings().front().toMap().value(u"description"_s).toString();
        EXPECT_TRUE(said.contains(name)) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << said.toStdString();
        QString error;
        // The file cannot be read at this point, so the save has to carry it over without reading
        // its content and still succeed.
        EXPECT_TRUE(reopened->writeToURL(QUrl::fromLocalFile(path), FYDocumentType, &error)) << error.toStdString();
        reopened->close();
    }
    ASSERT_EQ(::chmod(picture.constData(), 0644), 0);
    QFile kept(path + u'/' + name);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);

    // The whole package: not "damaged", but why it could not be read.
    const QByteArray index = QFile::encodeName(path + u"/index.xml"_s);
    ASSERT_EQ(::chmod(index.constData(), 0), 0);
    // Cleared so that the refusal below is the one alert on record.
    alerts.requests.clear();
    ComicDocument refused;
    EXPECT_FALSE(refused.openURL(QUrl::fromLocalFile(path)));
    // The identifier is the same as for a damaged package. What differs is the text, which must
    // give the system's reason and not call the package damaged.
    ASSERT_EQ(alerts.identifiers(), QStringList{u"NoOpen"_s});
    const QString told = alerts.requests.front().informativeText;
    EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << told.toStdString();
    EXPECT_FALSE(told.contains(u"damaged"_s)) << told.toStdString();
    ::chmod(index.constData(), 0644);
}

TEST(PackagePermissions, UnreadablePictureAndPackage)
{
    // The child's temporary files go here, where it may write and this test clears them.
    QTemporaryDir place;
    ASSERT_TRUE(place.isValid());
    // QTemporaryDir makes a folder that its owner alone may enter. A child that has changed to
    // another user could not write there without these wider rights.
    ASSERT_EQ(::chmod(QFile::encodeName(place.path()).constData(), 0777), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(PermissionsChildVariable), u"1"_s);
    environment.insert(u"TMPDIR"_s, place.path());
    environment.insert(u"XDG_RUNTIME_DIR"_s, place.path());
    environment.insert(u"HOME"_s, place.path());
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=PackagePermissionsChild.UnreadableFiles"_s});
    ASSERT_TRUE(child.waitForFinished(120000));
    // Both streams are collected before the checks, so that any failure shows what the child
    // printed.
    const std::string output = child.readAllStandardOutput().toStdString() + child.readAllStandardError().toStdString();
    ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A skipped test also ends with exit code 0, so the code alone would accept a child that did
    // nothing. The summary line must say that one test passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
