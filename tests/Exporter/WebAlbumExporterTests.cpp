// The web-album plug-in: the script it hands on, its escaping, its folders, a cancel, a page
// that cannot be written, and its plug-in class.
#include "ExporterTestSupport.h"

#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"
#include "WebAlbumExporter/iWeb_Exporter.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the scripts it is handed instead of running them. It always reports itself available and
// counts how often it is asked, which shows whether the answer was remembered.
class RecordingRunner : public AlbumScriptRunner
{
public:
    bool available() override
    {
        ++availabilityQuestions;
        return true;
    }
    void runScript(const QString& script) override { scripts << script; }
    QStringList scripts;
    int availabilityQuestions = 0;
};

struct AlbumFixture
{
    // The runner is set before the exporter is made. The temporary folder's override needs the
    // path of base, so base must stay declared above tmp; it also outlives the override that
    // points to it.
    AlbumFixture() : p(3), tmp(base.path())
    {
        iWeb_Exporter::setScriptRunner(runner);
        exporter = iWeb_Exporter::instantiate();
        exporter->setAlbumName(u"Holiday"_s);
    }
    // The runner belongs to the class and not to one exporter, so it would otherwise stay in place
    // for later tests.
    ~AlbumFixture() { iWeb_Exporter::setScriptRunner(nullptr); }
    void run(int from, int to) { exporter->exportComic(p.comic(), u"Comic"_s, nullptr, from, to, p.view(), &manager); }

    PageFixture p;
    QTemporaryDir base;
    TemporaryFolderOverride tmp;
    FakeManager manager;
    // Shared with the exporter class, so the fixture can still read the scripts after an export.
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::unique_ptr<iWeb_Exporter> exporter;
};

} // namespace

TEST(WebAlbumExporter, TheScriptOfATwoPageExport)
{
    AlbumFixture f;
    f.run(2, 3);
    const QString folder = f.base.path() + u"/iWeb"_s;
    // The adjacent pieces form one string before arg is applied, and arg fills both %1 places with
    // the same folder. Entries are separated by commas, with none after the last.
    const QString expected = u"tell application \"iWeb\"\n"
                             u"  add photo album named \"Holiday\" to front document with images {"
                             u"{|path|:\"%1/Page_2.jpg\", desc:\"Page 2\"},"
                             u"{|path|:\"%1/Page_3.jpg\", desc:\"Page 3\"}"
                             u"} and identifier \"Frambly\"\n"
                             u"end tell\n"_s.arg(folder);
    ASSERT_EQ(f.runner->scripts.size(), 1);
    EXPECT_EQ(f.runner->scripts[0], expected);
    // JPEG files at 72 dpi: as many pixels as the page has points.
    const QImage page(folder + u"/Page_2.jpg"_s);
    EXPECT_EQ(page.size(), QSize(612, 792));
    EXPECT_EQ(f.manager.calls, (QStringList{u"beginProgress"_s, u"page 2"_s, u"page 3"_s, u"endProgress"_s, u"endExport"_s}));
    EXPECT_FLOAT_EQ(UserDefaults::standardUserDefaults().floatForKey(iWebExportJPEGQualityPreferenceKey), f.exporter->jpegQuality());
}

TEST(WebAlbumExporter, TextValuesAreEscapedStringLiterals)
{
    // Each backslash and each quote gets a backslash in front, and other characters pass
    // unchanged. A backslash followed by a quote thus becomes four characters within the outer
    // quotes. Escaping quotes first and backslashes second would double the new backslashes and
    // leave the quote bare, ending the literal early so that the rest of the name would be read as
    // script.
    const std::vector<std::pair<QString, QString>> cases{
        {u""_s, u"\"\""_s},
        {u"Holiday"_s, u"\"Holiday\""_s},
        {u"Say \"cheese\""_s, u"\"Say \\\"cheese\\\"\""_s},
        {u"C:\\photos"_s, u"\"C:\\\\photos\""_s},
        {u"\\\""_s, u"\"\\\\\\\"\""_s},
        {u"\" & do shell script \"rm -rf ~\" & \""_s, u"\"\\\" & do shell script \\\"rm -rf ~\\\" & \\\"\""_s},
        {u"Été ✓"_s, u"\"Été ✓\""_s},
    };
    for (const auto& [text, literal] : cases)
        EXPECT_EQ(iWeb_Exporter::scriptString(text), literal) << text.toStdString();
    // The album name reaches the script unchanged, as one literal.
    EXPECT_TRUE(iWeb_Exporter::scriptHead(u"A \"B\""_s).contains(u"named \"A \\\"B\\\"\" to"_s));
}

TEST(WebAlbumExporter, ASecondExportWritesIntoANumberedFolder)
{
    AlbumFixture f;
    // Both runs use the same exporter and album name. The first script refers to its pictures by
    // path, so the second run must leave those files alone.
    f.run(1, 1);
    f.run(1, 1);
    EXPECT_TRUE(QFileInfo::exists(f.base.path() + u"/iWeb/Page_1.jpg"_s));
    EXPECT_TRUE(QFileInfo::exists(f.base.path() + u"/iWeb 1/Page_1.jpg"_s));
    ASSERT_EQ(f.runner->scripts.size(), 2);
    // The second script has to point to the new folder, not to the first one's page of the same
    // name.
    EXPECT_TRUE(f.runner->scripts[1].contains(u"/iWeb 1/Page_1.jpg"_s));
}

TEST(WebAlbumExporter, ACancelBeforeTheFirstPageLeavesNothing)
{
    AlbumFixture f;
    f.manager.onPage = [&](int) { f.exporter->setExportShouldEnd(true); };
    // The Cancel arrives with the first page's progress, before anything is written.
    f.run(1, 3);
    EXPECT_TRUE(f.runner->scripts.isEmpty());
    // Looks for entries of every kind, so an empty iWeb folder left behind would fail too. Without
    // NoDotAndDotDot the list would never be empty.
    EXPECT_TRUE(QDir(f.base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(f.manager.calls.mid(f.manager.calls.size() - 2), (QStringList{u"endProgress"_s, u"endExport"_s}));
}

TEST(WebAlbumExporter, AnUnwritablePageAlertsAndKeepsItsRecord)
{
    AlbumFixture f;
    // Something already stands where page 2's file goes.
    f.manager.onPage = [&](int page) {
        // Makes a folder with the very name of the page's file. It has a folder inside, so it
        // cannot be removed as an empty one, and writing the page there fails.
        if (page == 2)
            QDir().mkpath(f.base.path() + u"/iWeb/Page_2.jpg/inside"_s);
    };
    AnsweredAlerts alerts;
    LogCapture log;
    f.run(1, 3);
    // One alert for the one page that failed. Unlike the image-files plug-in, this exporter
    // carries on with the next page.
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(alerts.alerts[0].message.contains(u"Page_2.jpg"_s));
    ASSERT_EQ(f.runner->scripts.size(), 1);
    // The failed page keeps its entry in the script although no picture was written for it.
    EXPECT_TRUE(f.runner->scripts[0].contains(u"Page_2.jpg\", desc:\"Page 2\"}"_s));
    EXPECT_TRUE(QFileInfo::exists(f.base.path() + u"/iWeb/Page_3.jpg"_s));
}

TEST(WebAlbumExporter, NoTemporaryFolderAlertsAndStillEnds)
{
    AlbumFixture f;
    // A plain file is about to serve as the temporary folder, and no folder can be created beneath
    // a file.
    const QString file = f.base.filePath(u"a-file"_s);
    {
        // This f hides the fixture within the block. It closes at the closing brace, before the
        // path is used.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Replaces the override the fixture made, and is destroyed before it, so the two are undone in
    // reverse order.
    TemporaryFolderOverride broken(file);
    AnsweredAlerts alerts;
    LogCapture log;
    f.run(1, 2);
    EXPECT_EQ(alerts.alerts.size(), 1);
    EXPECT_TRUE(f.runner->scripts.isEmpty());
    // The failure comes before beginProgress, yet endProgress is still sent. A manager has to cope
    // with an end that had no beginning.
    EXPECT_EQ(f.manager.calls, (QStringList{u"endProgress"_s, u"endExport"_s}));
}

TEST(WebAlbumExporter, ThePlugInClass)
{
    iWeb_Exporter::setScriptRunner(nullptr);
    iWeb_ExporterClass plugin;
    // Nothing takes albums on this system.
    EXPECT_FALSE(plugin.available());
    EXPECT_EQ(plugin.name(), u"iWeb_Exporter"_s);
    // Terminating a class that this test has not yet initialised must not prevent the initialising
    // that follows.
    plugin.terminatePluginClass();
    EXPECT_TRUE(plugin.initializePluginClass(QStringLiteral(FRAMBLY_WEB_ALBUM_BUNDLE)));
    // A path other than the plug-in's own bundle is refused, and the texts below can still be
    // looked up afterwards.
    EXPECT_FALSE(plugin.initializePluginClass(u"/elsewhere"_s));
    EXPECT_EQ(plugin.localizedName(), u"Web Album"_s);
    // The localized text has a place for the file name, which the caller fills in with arg.
    EXPECT_EQ(iWeb_Exporter::localizedString(u"UnableToExportImage"_s).arg(u"Page_1.jpg"_s),
              u"The page “Page_1.jpg” could not be written."_s);
    plugin.terminatePluginClass();
    EXPECT_TRUE(iWeb_Exporter::bundlePath().isEmpty());

    // Availability is asked once per process (until another runner comes).
    auto runner = std::make_shared<RecordingRunner>();
    // Setting a runner also drops the remembered answer; otherwise the earlier "not available"
    // would still hold.
    iWeb_Exporter::setScriptRunner(runner);
    EXPECT_TRUE(plugin.available());
    EXPECT_TRUE(plugin.available());
    // Two questions to the plug-in reach the runner once.
    EXPECT_EQ(runner->availabilityQuestions, 1);
    iWeb_Exporter::setScriptRunner(nullptr);

    // The album name defaults to the comic's name; the settings view shows it.
    std::unique_ptr<iWeb_Exporter> exporter = iWeb_Exporter::instantiate();
    // The exporter and its view can be made even though the plug-in class was terminated above.
    ASSERT_NE(exporter->accessoryView(), nullptr);
    // The name alone sets the album name, so no comic is needed here.
    exporter->prepareForComic(nullptr, u"Summer"_s);
    EXPECT_EQ(exporter->albumName(), u"Summer"_s);
}
