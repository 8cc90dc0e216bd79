/*
 * Packs small archives of an older comic, opens them through ComicDocument and checks what arrives
 * in the new model: the sheet, pictures, balloon text, page settings and stylesheet. ImportFixture
 * writes the shared sample comic into a temporary folder and archives it; the tests for refused or
 * absent content craft their entries directly. RecordingAlerts and LogCapture are created before
 * the import runs, so that its questions and log lines are caught. The fixture also replaces the
 * application's resources path, which is shared state, so it must exist before a document is
 * opened.
 */
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/Tarchive.h"

#include "../DocumentsTestSupport.h"
#include "CraftedArchive.h"

#include "Foundation/DWImageRep.h"
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/Panel.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Styles/Stylesheet.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An older comic of one page: a panel holding a picture, a balloon with its bubble, and a
// picture whose file the archive lacks.
const QByteArray kComicData =
    "<comic><attributes><setting name=\"pageSize\">{400, 500}</setting></attributes><pages>"
    "<element oid=\"pg\"><elements>"
    "<element type=\"panel\" oid=\"1\" x=\"10\" y=\"10\" w=\"200\" h=\"150\"><elements>"
    "<element type=\"image\" oid=\"2\" x=\"20\" y=\"20\" w=\"60\" h=\"40\"><attributes>"
    "<setting name=\"imageName\">red.png</setting></attributes></element></elements></element>"
    "<element type=\"image\" oid=\"3\" x=\"20\" y=\"300\" w=\"60\" h=\"40\"><attributes>"
    "<setting name=\"imageName\">gone.png</setting></attributes></element>"
    "<element type=\"balloon\" oid=\"4\" x=\"220\" y=\"20\" w=\"120\" h=\"80\"/>"
    "<element type=\"subballoon\" oid=\"5\" x=\"220\" y=\"20\" w=\"120\" h=\"60\"><attributes>"
    "<setting name=\"master\">4</setting></attributes><text><tspan style=\"\">Hi</tspan></text></element>"
    "</elements></element></pages></comic>";

// Picture bytes encoded in memory (tests run in parallel; no shared scratch file).
QByteArray encoded(const QImage& image, const char* format)
{
    // The buffer writes straight into bytes, so bytes must be declared first and outlive it. The
    // format name picks the encoder, because there is no file suffix for QImage to go by.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture of one flat colour, 24 x 16. Its sides stand 3 to 2, as do those of the 60 x 40 frame
// in kComicData, which the aspect ratio check depends on.
QByteArray pngBytes(QColor colour)
{
    QImage image(24, 16, QImage::Format_ARGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

// Stands in for a page thumbnail. At 30 x 40 its proportions differ from the 400 x 500 page, so a
// thumbnail of this size can be told from one rendered from the page.
QByteArray tiffBytes()
{
    QImage image(30, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    return encoded(image, "TIFF");
}

// Holds the scratch folder and the changed resources path for one test. The path is put back in
// the destructor, so a test that leaves early through an ASSERT does not pass it on to the next
// one.
struct ImportFixture
{
    QTemporaryDir dir;
    // Initialised before the constructor body runs, and so still holds the path from before the
    // change.
    QString savedResources = applicationResourcesPath();
    ImportFixture() { setApplicationResourcesPath(resourcesPath()); }
    ~ImportFixture() { setApplicationResourcesPath(savedResources); }

    // A legacy archive written by our own writer from a folder of the layout.
    QString writeArchive(const QString& name, const QString& dataName, bool thumbnails)
    {
        // Each name has a source folder and an archive of its own: "Old" gives Old.src, packed
        // into Old.frambly beside it.
        const QString source = dir.filePath(name + u".src"_s);
        QDir(source).mkpath(u"Images"_s);
        QFile data(source + u'/' + dataName);
        data.open(QIODevice::WriteOnly);
        data.write(kComicData);
        // Closed before packing, so that the buffered comic data is on disk when the archiver
        // reads the folder.
        data.close();
        // Only red.png is written. kComicData also names gone.png, which stays absent so that each
        // archive made here covers the missing picture too.
        writeBytes(source + u"/Images/red.png"_s, pngBytes(Qt::red));
        if (thumbnails) {
            QDir(source).mkpath(u"Thumbnails"_s);
            writeBytes(source + u"/Thumbnails/Page_1.tif"_s, tiffBytes());
        }
        const QString archive = dir.filePath(name + u".frambly"_s);
        EXPECT_TRUE(Tarchive::archivePath(source, archive));
        return archive;
    }
};

// Finds a picture by where it sits, not by its file name: with inPanel true, the first image whose
// context is a Panel, otherwise the first one outside any panel. In kComicData that is red.png for
// true and gone.png for false. Null when there is no such image, so callers assert on the result.
std::shared_ptr<Image> imageNamed(Comic& comic, bool inPanel)
{
    for (const auto& element : comic.elements())
        if (auto image = std::dynamic_pointer_cast<Image>(element))
            if ((dynamic_cast<Panel*>(image->context()) != nullptr) == inPanel)
                return image;
    return nullptr;
}

} // namespace

TEST(LegacyImportTests, ArchivesOfEveryShapeImport)
{
    // One shape of archive: dataName is the file the comic data is stored under, and plainTar asks
    // for the leading header to be cut off after writing.
    struct Case
    {
        const char* what;
        const char* dataName;
        bool thumbnails;
        bool plainTar;
    };
    const Case cases[] = {
        {"with the header", "ComicData.fyc", true, false},
        {"plain tar", "ComicData.fyc", true, true},
        {"only the backup comic file", "ComicData~.fyc", true, false},
        {"no thumbnails", "ComicData.fyc", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so the same name "Old" never meets files of the case
        // before.
        ImportFixture f;
        QString archive = f.writeArchive(u"Old"_s, QString::fromLatin1(c.dataName), c.thumbnails);
        if (c.plainTar) {
            QFile file(archive);
            file.open(QIODevice::ReadOnly);
            // The tar data starts right after the first kHeaderSize bytes, so dropping them leaves
            // a bare tar archive. The file is read whole and closed before the same path is
            // written again.
            const QByteArray bytes = file.readAll().mid(Tarchive::kHeaderSize);
            file.close();
            writeBytes(archive, bytes);
        }
        RecordingAlerts alerts;
        LogCapture log;
        ComicDocument document;
        ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(archive)));
        Comic* comic = document.comic();
        ASSERT_TRUE(comic);
        EXPECT_TRUE(alerts.requests.isEmpty());
        EXPECT_TRUE(document.fileURL().isEmpty());   // untitled
        EXPECT_TRUE(document.resourcesLoaded());
        EXPECT_TRUE(document.convertedFromFY1());
        ASSERT_EQ(comic->countOfSheets(), 1);
        EXPECT_EQ(comic->sheetAtIndex(0)->size(), Size(400, 500));

        // The picture that came along is the document's picture, from inside its own folder.
        const auto red = imageNamed(*comic, true);
        ASSERT_TRUE(red);
        ASSERT_FALSE(red->imageID().isEmpty());
        const QUrl url = document.imageStore().urlForEntry(red->imageID());
        // The slash is part of the prefix, so a sibling folder whose name merely begins like the
        // temporary folder's does not pass.
        EXPECT_TRUE(url.toLocalFile().startsWith(document.tempFolder() + u'/')) << url.toString().toStdString();
        EXPECT_TRUE(QFile::exists(url.toLocalFile()));
        // The one named but missing has no picture.
        const auto gone = imageNamed(*comic, false);
        ASSERT_TRUE(gone);
        EXPECT_TRUE(gone->imageID().isEmpty());
        EXPECT_TRUE(log.contains(u"gone.png"_s));

        // Converting measured the picture by its header: nothing was decoded for it.
        EXPECT_FALSE(DWImageRep::imagesCache().objectForKey(DWImageRep::cacheKeyForURL(url)).has_value());
        // 60 x 40 points of a 24 x 16 picture: not its size, its proportions.
        EXPECT_FALSE(red->atOriginalSize());
        // 60 / 40 and 24 / 16 are both 1.5.
        EXPECT_TRUE(red->atOriginalAspectRatio());

        // Calling through StyledObject:: picks that class's version, even where a derived class
        // has a thumbnail() of its own. With thumbnails packed it must be the 30 x 40 TIFF;
        // without them any result but that size will do.
        const QImage thumbnail = comic->sheetAtIndex(0)->StyledObject::thumbnail();
        if (c.thumbnails)
            EXPECT_EQ(thumbnail.size(), QSize(30, 40));
        else
            EXPECT_TRUE(thumbnail.isNull() || thumbnail.size() != QSize(30, 40));
        document.close();
    }
}

TEST(LegacyImportTests, ArchiveWithoutComicDataFailsAndLeavesNothingBehind)
{
    ImportFixture f;
    const QString archive = f.dir.filePath(u"Empty.frambly"_s);
    // The only entry is a picture, so the archive can be read to its end and still gives no comic
    // to convert.
    writeBytes(archive, craftArchive({{"Images/a.png", AE_IFREG, "x", {}, {}}}, true));
    RecordingAlerts alerts;
    LogCapture log;
    ComicDocument document;
    EXPECT_FALSE(document.readFromURL(QUrl::fromLocalFile(archive), FY1DocumentType));
    // A URL that is not a local file is refused as well, again without a question.
    EXPECT_FALSE(document.readFromURL(QUrl(u"https://example.org/a.frambly"_s), FY1DocumentType));
    // A complete archive without the comic is no damaged one: nothing is asked.
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.identifiers().join(u',').toStdString();
    EXPECT_TRUE(log.contains(u"older document without its comic data"_s));
    // The failed import's folder is gone again.
    EXPECT_TRUE(QDir(document.tempFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).filter(u"Legacy"_s).isEmpty());
    document.close();
}

TEST(LegacyImportTests, HostileArchiveImportsOnlyItsLegacyFiles)
{
    ImportFixture f;
    const QString archive = f.dir.filePath(u"Hostile.frambly"_s);
    // One usable entry and two to refuse: a symbolic link under a name the layout allows, and a
    // regular file whose name climbs out of the folder.
    writeBytes(archive, craftArchive({{"ComicData.fyc", AE_IFREG, kComicData, {}, {}},
                                      {"Images/red.png", AE_IFLNK, {}, "/etc/passwd", {}},
                                      {"../../escaped.png", AE_IFREG, "x", {}, {}}},
                                     true));
    RecordingAlerts alerts;
    LogCapture log;
    ComicDocument document;
    ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(archive)));
    // The refused entries are skipped and logged, not taken for a damaged archive: no question.
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.identifiers().join(u',').toStdString();
    EXPECT_TRUE(log.contains(u"archive entry skipped (link): Images/red.png"_s));
    EXPECT_TRUE(log.contains(u"archive entry skipped (name outside the document's layout): ../../escaped.png"_s));
    const auto red = imageNamed(*document.comic(), true);
    ASSERT_TRUE(red);
    // The comic still names red.png, but the link of that name was skipped, so the image element
    // arrives without a picture.
    EXPECT_TRUE(red->imageID().isEmpty());
    EXPECT_EQ(document.imageStore().count(), 0);
    // Unpacked in a folder directly inside the temporary folder, ../../escaped.png would land one
    // level above the temporary folder, which is the place looked at here.
    EXPECT_FALSE(QFile::exists(QDir(document.tempFolder()).filePath(u"../escaped.png"_s)));
    document.close();
}

TEST(LegacyImportTests, ImportedComicSavedAsPackageKeepsElementsAndPictures)
{
    ImportFixture f;
    const QString archive = f.writeArchive(u"Old"_s, u"ComicData.fyc"_s, true);
    RecordingAlerts alerts;
    LogCapture log;
    const QString package = f.dir.filePath(u"New.fyn"_s);
    int elements = 0;
    {
        // The scope ends the first document before the package is opened again, so what is found
        // later comes from disk and not from a live document.
        ComicDocument document;
        ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(archive)));
        elements = int(document.comic()->countOfElements());
        ASSERT_TRUE(document.saveToURL(QUrl::fromLocalFile(package), FYDocumentType));
        document.close();
    }
    EXPECT_TRUE(alerts.requests.isEmpty()) << alerts.identifiers().join(u',').toStdString();
    ComicDocument reopened;
    ASSERT_TRUE(reopened.openURL(QUrl::fromLocalFile(package)));
    // Pictures are restored apart from opening, so the image store is read only after this wait.
    reopened.waitForPictureRestore();
    Comic* comic = reopened.comic();
    ASSERT_TRUE(comic);
    EXPECT_EQ(comic->countOfElements(), elements);
    const auto red = imageNamed(*comic, true);
    ASSERT_TRUE(red);
    ASSERT_FALSE(red->imageID().isEmpty());
    const QImage picture(reopened.imageStore().urlForEntry(red->imageID()).toLocalFile());
    ASSERT_FALSE(picture.isNull());
    // The pixel lies well inside the 24 x 16 picture. PNG is lossless, so the red must come back
    // exactly.
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(Qt::red));
    bool hasBubble = false;
    // The sample has one balloon, and its bubble is a separate element in the old file, tied to it
    // by the master setting "4". Exactly one bubble with the text "Hi" shows that the link and the
    // text both survived.
    for (const auto& element : comic->elements())
        if (auto balloon = std::dynamic_pointer_cast<Balloon>(element))
            hasBubble = balloon->bubbles().size() == 1 && balloon->bubbles().front()->text().string() == u"Hi"_s;
    EXPECT_TRUE(hasBubble);
    reopened.close();
}

// A converted comic is built on the blank template: its settings and stylesheet are the template's.
TEST(LegacyImportTests, ConvertedComicCarriesTheBlankTemplatesSettingsAndStylesheet)
{
    ImportFixture f;
    const QString templatePath = AppController::blankComicTemplatePath();
    ASSERT_FALSE(templatePath.isEmpty());
    // The template is opened as a document of its own to compare with. It stays open to the end,
    // since reference points into it.
    ComicDocument blank;
    ASSERT_TRUE(blank.openURL(QUrl::fromLocalFile(templatePath)));
    Comic* reference = blank.comic();
    ASSERT_TRUE(reference && reference->stylesheet());

    const QString archive = f.writeArchive(u"Old"_s, u"ComicData.fyc"_s, false);
    RecordingAlerts alerts;
    LogCapture log;
    ComicDocument document;
    ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(archive)));
    Comic* comic = document.comic();
    ASSERT_TRUE(comic);
    EXPECT_TRUE(alerts.requests.isEmpty());
    EXPECT_FALSE(log.contains(u"could not be read"_s)) << log.lines().join(u'\n').toStdString();
    EXPECT_EQ(comic->themeURL(), QUrl::fromLocalFile(templatePath));
    ASSERT_TRUE(comic->theme());
    ASSERT_TRUE(comic->stylesheet());
    EXPECT_EQ(comic->stylesheet()->name(), reference->stylesheet()->name());
    EXPECT_EQ(comic->stylesheet()->styles().size(), reference->stylesheet()->styles().size());
    // The number of styles is compared type by type, as equal totals of types could hide a style
    // missing from one of them.
    for (const QString& type : reference->stylesheet()->styles().keys())
        EXPECT_EQ(comic->stylesheet()->styles().value(type).size(), reference->stylesheet()->styles().value(type).size())
            << type.toStdString();
    // The page settings the older file does not name (it names only the page size) are the
    // template's as stored in it.
    const auto mine = comic->pageSettings(), theirs = comic->theme()->pageSettings();
    ASSERT_TRUE(mine && theirs);
    for (const char* key : {"leftMargin", "rightMargin", "topMargin", "bottomMargin", "orientation"})
        EXPECT_EQ(mine->valueForKey(QString::fromLatin1(key)), theirs->valueForKey(QString::fromLatin1(key))) << key;
    EXPECT_EQ(comic->usePageSetup(), comic->theme()->usePageSetup());
    EXPECT_EQ(comic->stylesheet()->name(), comic->theme()->stylesheet()->name());
    document.close();
    blank.close();
}
