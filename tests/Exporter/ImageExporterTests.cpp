// The image exporter's settings and page loop, and the image-files plug-in end to end.
#include "ExporterTestSupport.h"

#include "Exporter/ImageExporter.h"
#include "ImageFilesExporter/ImageFilesExporter.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records the hooks.
class HookedImageExporter : public ImageExporter
{
public:
    // Hook calls in the order they arrive. A page adds its path, 1 or 0 for the last-page flag,
    // and whether its data held any bytes, so one list comparison checks order, naming and flag
    // together.
    QStringList hooks;

protected:
    bool prepareForExport() override
    {
        hooks << u"prepare"_s;
        return true;
    }
    // Nothing is written to disk here, so the tests can use a folder such as /F that need not
    // exist.
    void exportImageData(const QByteArray& data, const QString& path, bool isLastPage) override
    {
        hooks << u"%1 %2 %3"_s.arg(path).arg(isLastPage).arg(data.isEmpty() ? u"empty"_s : u"data"_s);
    }
    void finishExport() override { hooks << u"finish"_s; }
    void cleanUpExportFolder() override { hooks << u"cleanUp"_s; }
};

// Removes the exporters' stored settings at both ends of a test, so that it neither sees values
// left by an earlier one nor leaves its own behind. Values are deleted, not saved and put back.
struct DefaultsSandbox
{
    DefaultsSandbox() { clear(); }
    ~DefaultsSandbox() { clear(); }
    static void clear()
    {
        for (const QString& key : {ImageExportFormatPreferenceKey, ImageExportDPIPreferenceKey,
                                   ImageExportJPEGQualityPreferenceKey, ExporterDirectoryPreferenceKey})
            UserDefaults::standardUserDefaults().removeObjectForKey(key);
    }
};

// Plain files only, sorted by name with capitals before small letters: "Page_9.png" comes before
// "notes.txt". Expected lists must follow that order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(ImageExporter, SettingsComeFromTheDefaultsByTheirRules)
{
    struct Case
    {
        QVariantMap stored;
        int format, resolution;
        float quality;
    };
    // A stored resolution of 0 counts as no resolution and gives 300, but a stored quality of 0 is
    // kept as 0. A missing quality must therefore be told apart from zero to get its 0.5.
    const std::vector<Case> cases{
        {{}, Exporter::TIFF, 300, 0.5f},
        {{{ImageExportDPIPreferenceKey, 0}}, Exporter::TIFF, 300, 0.5f},
        {{{ImageExportDPIPreferenceKey, 150}}, Exporter::TIFF, 150, 0.5f},
        // Values read back from the store in a later session are text.
        {{{ImageExportDPIPreferenceKey, u"600"_s}, {ImageExportFormatPreferenceKey, u"4"_s}}, Exporter::PNG, 600, 0.5f},
        {{{ImageExportFormatPreferenceKey, 3}, {ImageExportJPEGQualityPreferenceKey, 0.8}}, Exporter::JPEG, 300, 0.8f},
        {{{ImageExportJPEGQualityPreferenceKey, 0}}, Exporter::TIFF, 300, 0.0f},
    };
    DefaultsSandbox sandbox;
    for (const Case& c : cases) {
        // The sandbox clears only when it is made and destroyed, so each case needs its own
        // clearing. Without it the 600 dpi of the fourth case would still be stored in the fifth,
        // which expects 300.
        DefaultsSandbox::clear();
        for (auto it = c.stored.begin(); it != c.stored.end(); ++it)
            UserDefaults::standardUserDefaults().setObject(it.value(), it.key());
        // A new exporter for each case, woken after the values are stored, because it takes its
        // settings from them.
        HookedImageExporter exporter;
        exporter.awakeFromNib();
        EXPECT_EQ(exporter.format(), c.format);
        EXPECT_EQ(exporter.resolution(), c.resolution);
        EXPECT_FLOAT_EQ(exporter.jpegQuality(), c.quality);
    }
}

TEST(ImageExporter, TheLoopNamesThePagesAndMarksOnlyTheLastOne)
{
    DefaultsSandbox sandbox;
    PageFixture p(5);
    FakeManager manager;
    HookedImageExporter exporter;
    exporter.awakeFromNib();
    exporter.setFormat(Exporter::PNG);
    // 18 differs from the default of 300, so the check of the remembered resolution below cannot
    // pass by accident. At a quarter of 72 dpi the pages also stay small.
    exporter.setResolution(18);
    // This call starts no pages. They run from savePanelDidEnd, which is why the folder can still
    // be set in between.
    exporter.exportComic(p.comic(), u"Comic"_s, nullptr, 3, 5, p.view(), &manager);
    exporter.setFolder(u"/F"_s);
    // A result of 0 means the panel was cancelled: the manager hears nothing, and the same job can
    // still be started by the result 1 below.
    exporter.savePanelDidEnd(0);
    EXPECT_TRUE(manager.calls.isEmpty());
    exporter.savePanelDidEnd(1);
    // Files carry the comic's own page numbers, so the range 3 to 5 starts at Page_3, not Page_1.
    // The flag is 1 for page 5 alone.
    EXPECT_EQ(exporter.hooks, (QStringList{u"prepare"_s, u"/F/Page_3.png 0 data"_s, u"/F/Page_4.png 0 data"_s,
                                           u"/F/Page_5.png 1 data"_s, u"finish"_s}));
    EXPECT_EQ(manager.calls, (QStringList{u"beginProgress"_s, u"page 3"_s, u"page 4"_s, u"page 5"_s,
                                          u"endProgress"_s, u"endExport"_s}));
    // The settings are remembered when an export starts.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(ImageExportFormatPreferenceKey), Exporter::PNG);
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerForKey(ImageExportDPIPreferenceKey), 18);
    // JPEG 2000 files are named ".jpg".
    exporter.setFormat(Exporter::JPEG2000);
    // The path is worked out from the current folder and format on request, so the new format
    // shows at once, even for page 2, which was not in the exported range.
    EXPECT_EQ(exporter.pathForPage(2), u"/F/Page_2.jpg"_s);
}

TEST(ImageExporter, ACancelCleansUpAndStillEndsTheProgress)
{
    DefaultsSandbox sandbox;
    PageFixture p(5);
    FakeManager manager;
    HookedImageExporter exporter;
    exporter.awakeFromNib();
    exporter.setResolution(18);
    // The callback runs inside the page loop, so the request to end arrives while the export is
    // busy with page 4.
    manager.onPage = [&](int page) {
        if (page == 4)
            exporter.setExportShouldEnd(true);
    };
    exporter.exportComic(p.comic(), u"Comic"_s, nullptr, 3, 5, p.view(), &manager);
    exporter.setFolder(u"/F"_s);
    exporter.savePanelDidEnd(1);
    // Page 4 was under way when the Cancel came: it finishes, page 5 never starts.
    EXPECT_EQ(exporter.hooks.size(), 4);
    // The four hooks are prepare, page 3, page 4 and cleanUp. On a cancel cleanUp takes the place
    // of finish.
    EXPECT_EQ(exporter.hooks.last(), u"cleanUp"_s);
    EXPECT_FALSE(exporter.hooks.contains(u"finish"_s));
    // Picks the last two calls: a cancelled export closes the progress before it reports its end,
    // just as a complete one does.
    EXPECT_EQ(manager.calls.mid(manager.calls.size() - 2), (QStringList{u"endProgress"_s, u"endExport"_s}));
    EXPECT_FALSE(manager.calls.contains(u"page 5"_s));
}

TEST(ImageExporter, FormatIsJpegFollowsTheFormat)
{
    HookedImageExporter exporter;
    exporter.setFormat(Exporter::JPEG);
    EXPECT_TRUE(exporter.formatIsJPEG());
    EXPECT_TRUE(exporter.valueForKey(u"formatIsJPEG"_s).toBool());
    exporter.setFormat(Exporter::PNG);
    EXPECT_FALSE(exporter.formatIsJPEG());
    // Tells whoever observes formatIsJPEG by key that a change of format changes it too.
    EXPECT_EQ(exporter.keyPathsForValuesAffectingValueForKey(u"formatIsJPEG"_s), QStringList{u"format"_s});
    // A callback that returns nullptr makes the whole instantiation return nullptr, so callers
    // have to check the result.
    EXPECT_EQ(ImageExporter::instantiatePluginWithClass<HookedImageExporter>([](ImageExporter&) { return nullptr; }),
              nullptr);
}

// ---- The image-files plug-in ----

namespace {

// Member order matters. The sandbox comes first, so the defaults are clear before the constructor
// body makes the exporter. The exporter follows the pages and the manager it works with, so it is
// destroyed before them.
struct FilesFixture
{
    FilesFixture() : p(3)
    {
        exporter = ImageFilesExporter::instantiate();
        exporter->setFormat(Exporter::PNG);
        exporter->setResolution(36);
        // Answers in place of a folder dialog and notes where the dialog would have opened. The
        // lambda keeps a pointer to this fixture, so the fixture must not be copied or moved.
        exporter->setFolderChooser([this](QWidget*, const QString& start) {
            startFolders << start;
            return chosen;
        });
    }
    // The chooser answers at once, so the whole export runs within this call and the files can be
    // checked as soon as it returns.
    void run(int from, int to) { exporter->exportComic(p.comic(), u"Comic"_s, nullptr, from, to, p.view(), &manager); }

    DefaultsSandbox sandbox;
    PageFixture p;
    FakeManager manager;
    std::unique_ptr<ImageFilesExporter> exporter;
    QTemporaryDir out;
    // Reads out, so it must stay declared below it.
    QString chosen = out.path();
    QStringList startFolders;
};

} // namespace

TEST(ImageFilesExporter, WritesEachPageAtItsResolution)
{
    FilesFixture f;
    f.run(1, 3);
    EXPECT_EQ(filesIn(f.out.path()), (QStringList{u"Page_1.png"_s, u"Page_2.png"_s, u"Page_3.png"_s}));
    const QImage first(f.out.filePath(u"Page_1.png"_s));
    // At 36 dpi a page of 612 x 792 points gives 306 x 396 pixels.
    EXPECT_EQ(first.size(), QSize(612 * 36 / 72, 792 * 36 / 72));
    EXPECT_EQ(f.manager.calls.last(), u"endExport"_s);
    // The folder is remembered for the next dialog.
    EXPECT_EQ(Exporter::defaultSavePanelFolder(u"~"_s), f.out.path());
    // Page_1.png exists from the first run, so the second one asks before replacing it. The answer
    // 0 agrees.
    AnsweredAlerts replace(0);
    f.run(1, 1);
    EXPECT_EQ(f.startFolders.last(), f.out.path());
}

TEST(ImageFilesExporter, AsksOnceBeforeReplacingPageFiles)
{
    FilesFixture f;
    // Two of the three pages to export already have files, each holding the three bytes "old".
    for (const QString& name : {u"Page_1.png"_s, u"Page_2.png"_s}) {
        QFile file(f.out.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    {
        // The answer 1 declines. The block ends this set of answers before the next one is made.
        AnsweredAlerts cancel(1);
        f.run(1, 3);
        ASSERT_EQ(cancel.alerts.size(), 1);
        // The message names the second clash, so the range is checked beyond the first file found.
        EXPECT_TRUE(cancel.alerts[0].message.contains(u"Page_2.png"_s));
        // Declining stops the export before any progress begins, so not even endExport is sent.
        EXPECT_TRUE(f.manager.calls.isEmpty());
        EXPECT_EQ(QFileInfo(f.out.filePath(u"Page_1.png"_s)).size(), 3);
        EXPECT_FALSE(QFileInfo::exists(f.out.filePath(u"Page_3.png"_s)));
    }
    AnsweredAlerts replace(0);
    f.run(1, 3);
    EXPECT_EQ(replace.alerts.size(), 1);
    // The text "old" is no image, so a picture that loads proves the file was replaced.
    EXPECT_FALSE(QImage(f.out.filePath(u"Page_1.png"_s)).isNull());
    EXPECT_FALSE(QImage(f.out.filePath(u"Page_3.png"_s)).isNull());
}

TEST(ImageFilesExporter, ACancelRemovesOnlyThisExportsFiles)
{
    FilesFixture f;
    // Page_9.png is named like an exported page but lies outside the range 1 to 3. Cleaning up by
    // name pattern would wrongly delete it.
    for (const QString& name : {u"notes.txt"_s, u"Page_9.png"_s}) {
        QFile file(f.out.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    f.manager.onPage = [&](int page) {
        if (page == 2)
            f.exporter->setExportShouldEnd(true);
    };
    f.run(1, 3);
    EXPECT_EQ(filesIn(f.out.path()), (QStringList{u"Page_9.png"_s, u"notes.txt"_s}));
    EXPECT_EQ(f.manager.calls.mid(f.manager.calls.size() - 2), (QStringList{u"endProgress"_s, u"endExport"_s}));
}

TEST(ImageFilesExporter, AFailedWriteAlertsOnceAndEndsTheExport)
{
    FilesFixture f;
    // The folder does not exist and is not created for the export, so the first page's write
    // fails.
    f.chosen = f.out.filePath(u"missing/folder"_s);
    AnsweredAlerts alerts;
    LogCapture log;
    f.run(1, 3);
    EXPECT_EQ(alerts.alerts.size(), 1);
    // The first failure ends the loop, which is why three pages give one alert and not three.
    EXPECT_FALSE(f.manager.calls.contains(u"page 2"_s));
    EXPECT_EQ(f.manager.calls.mid(f.manager.calls.size() - 2), (QStringList{u"endProgress"_s, u"endExport"_s}));
}

TEST(ImageFilesExporter, ACancelledFolderDialogStartsNothing)
{
    FilesFixture f;
    // An empty path from the chooser means that the dialog was cancelled.
    f.chosen.clear();
    f.run(1, 3);
    EXPECT_TRUE(f.manager.calls.isEmpty());
    EXPECT_TRUE(filesIn(f.out.path()).isEmpty());
}

TEST(ImageFilesExporter, TheSettingsViewEditsTheSettings)
{
    DefaultsSandbox sandbox;
    std::unique_ptr<ImageFilesExporter> exporter = ImageFilesExporter::instantiate();
    ASSERT_NE(exporter, nullptr);
    QWidget* view = exporter->accessoryView();
    // The controls are looked up by object name, so renaming one in the view makes this test stop
    // at the check below.
    auto* format = view->findChild<QComboBox*>(u"format"_s);
    auto* quality = view->findChild<QSlider*>(u"jpegQuality"_s);
    ASSERT_TRUE(format && quality);
    // Only what this system writes.
    EXPECT_EQ(format->count(), 4);
    // With cleared defaults the format is TIFF, and the quality applies to JPEG alone.
    EXPECT_FALSE(quality->isEnabled());
    // Looked up by the stored format value, so the test does not depend on the order of the
    // entries.
    format->setCurrentIndex(format->findData(int(Exporter::JPEG)));
    EXPECT_EQ(exporter->format(), Exporter::JPEG);
    EXPECT_TRUE(quality->isEnabled());
    // The slider counts in hundredths: 80 becomes a quality of 0.8.
    quality->setValue(80);
    EXPECT_FLOAT_EQ(exporter->jpegQuality(), 0.8f);
    // A remembered GIF shows, and is used, as PNG.
    UserDefaults::standardUserDefaults().setInteger(Exporter::GIF, ImageExportFormatPreferenceKey);
    EXPECT_EQ(ImageFilesExporter::instantiate()->format(), Exporter::PNG);
}
