// The Exporter library: pages rendered and encoded at a resolution, file extensions, temporary
// folders, the save-dialog folder, the lent objects and the page scope.
#include "ExporterTestSupport.h"

#include "Exporter/BitmapImageRep+DWAdditions.h"
#include "Exporter/Exporter.h"
#include "Exporter/ExporterPluginClass.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;


// Renders one page at two resolutions and checks that the pixel size follows the resolution while
// the size in points stays that of the page.
TEST(Exporter, PagesRenderAtTheResolutionAndCarryIt)
{
    PageFixture p;
    for (const int dpi : {72, 150}) {
        SCOPED_TRACE(dpi);
        const QByteArray data = p.exporter.generateImageDataForPage(p.page(), Exporter::PNG, 1.0f, dpi);
        QByteArray format;
        const QImage image = decode(data, &format);
        EXPECT_EQ(format, "png");
        // 612 by 792 points stay 612 by 792 pixels at 72 dpi and become 1275 by 1650 at 150.
        ASSERT_EQ(image.size(), QSize(612 * dpi / 72, int(std::lround(792.0 * dpi / 72))));
        // Pictures keep whole dots per metre.
        EXPECT_NEAR(dpiX(image), dpi, dpi * 2e-4);
        // 150 dpi is 5905.5 dots per metre, stored as 5906 and read back as about 150.012. The
        // allowed error of 150 * 2e-4 = 0.03 covers that rounding.
        EXPECT_NEAR(dpiY(image), dpi, dpi * 2e-4);
        EXPECT_NEAR(widthInPoints(image), 612, 612 * 2e-4);
        // The red block fills the upper left quarter; the rest of the page is not red.
        const QColor inside = image.pixelColor(image.width() / 4, image.height() / 4);
        // A quarter of the way in is the middle of the block: at 72 dpi pixel (153, 198) of a
        // block 306 by 396.
        EXPECT_NEAR(inside.red(), kRed.red(), 3);
        EXPECT_NEAR(inside.green(), kRed.green(), 3);
        EXPECT_NE(image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4), inside);
    }
}

TEST(Exporter, EncodesEveryTypeThisSystemWrites)
{
    PageFixture p;
    // Half of 72 dpi gives a small picture of 306 by 396 pixels, quick to encode six times.
    const QImage page = p.exporter.imageForPage(p.page(), 36);
    ASSERT_FALSE(page.isNull());
    struct Case
    {
        unsigned type;
        QByteArray format;
    };
    // JPEG2000 and the unknown type 9 are both expected to come out as JPEG.
    for (const Case& c : {Case{Exporter::TIFF, "tiff"}, Case{Exporter::BMP, "bmp"}, Case{Exporter::JPEG, "jpeg"},
                          Case{Exporter::PNG, "png"}, Case{Exporter::JPEG2000, "jpeg"}, Case{9, "jpeg"}}) {
        SCOPED_TRACE(c.type);
        QByteArray format;
        const QImage decoded = decode(Exporter::encodeImage(page, c.type, 0.8f), &format);
        // The reader finds the format from the bytes alone, as there is no file name to go by.
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(decoded.size(), page.size());
    }
    // TIFF keeps the resolution too.
    // TIFF stores dots per inch, read back as whole dots per metre.
    EXPECT_NEAR(dpiX(decode(Exporter::encodeImage(page, Exporter::TIFF, 0))), 36, 0.02);
}

TEST(Exporter, JpegQualityChangesTheSizeAndGifGivesNothing)
{
    PageFixture p;
    const QByteArray low = p.exporter.generateImageDataForPage(p.page(), Exporter::JPEG, 0.1f, 72);
    const QByteArray high = p.exporter.generateImageDataForPage(p.page(), Exporter::JPEG, 1.0f, 72);
    // An empty result would also be smaller than the high quality one, so it has to be ruled out
    // first.
    ASSERT_FALSE(low.isEmpty());
    EXPECT_LT(low.size(), high.size());

    LogCapture log;
    // GIF yields empty data and a log entry, not another format in its place.
    EXPECT_TRUE(p.exporter.generateImageDataForPage(p.page(), Exporter::GIF, 1.0f, 72).isEmpty());
    EXPECT_TRUE(log.contains(u"GIF"_s));
}

TEST(Exporter, NothingToRenderAnswersEmptyData)
{
    Exporter exporter;
    LogCapture log;
    // This exporter has neither a view nor a comic. The cases below have both, and fail only for a
    // resolution of 0 or a missing page.
    EXPECT_TRUE(exporter.generateImageDataForPage(nullptr, Exporter::PNG, 1, 72).isEmpty());
    PageFixture p;
    EXPECT_TRUE(p.exporter.generateImageDataForPage(p.page(), Exporter::PNG, 1, 0).isEmpty());
    EXPECT_TRUE(p.exporter.generateImageDataForPage(nullptr, Exporter::PNG, 1, 72).isEmpty());
}

TEST(Exporter, TypeToExtension)
{
    // Raw numbers instead of the named constants, so the mapping is tied to the values themselves.
    // From 5 upwards, the tested numbers give jpg.
    const std::vector<std::pair<unsigned, QString>> cases{{0, u"tiff"_s}, {1, u"bmp"_s}, {2, u"gif"_s}, {3, u"jpg"_s},
                                                          {4, u"png"_s},  {5, u"jpg"_s}, {6, u"jpg"_s}, {1000, u"jpg"_s}};
    for (const auto& [type, extension] : cases)
        EXPECT_EQ(Exporter::typeToExtension(type), extension) << type;
}

TEST(Exporter, ResolutionAccessors)
{
    QImage image(1000, 400, QImage::Format_ARGB32);
    // The two axes get different values, so a setter that also changed the other axis would be
    // noticed. 1000 pixels at 144 dpi are 1000 / 144 * 72 = 500 points.
    setdpiY(image, 72);
    setdpiX(image, 144);
    EXPECT_NEAR(widthInPoints(image), 500, 500 * 2e-4);
    EXPECT_NEAR(heightInPoints(image), 400, 400 * 2e-4);
    EXPECT_NEAR(dpiX(image), 144, 144 * 2e-4);
    EXPECT_NEAR(dpiY(image), 72, 72 * 2e-4);
}

TEST(Exporter, TemporaryFoldersAreNumberedAndBounded)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    {
        // The inner block puts the old TMPDIR back before the second override below saves it.
        TemporaryFolderOverride tmp(base.path());
        EXPECT_EQ(Exporter::tempFolderPathForExporter(u"iWeb"_s), base.path() + u"/iWeb"_s);
        // Each call creates the folder it returns, so the next call finds that name taken and
        // moves on to the next number.
        EXPECT_EQ(Exporter::tempFolderPathForExporter(u"iWeb"_s), base.path() + u"/iWeb 1"_s);
        EXPECT_EQ(Exporter::tempFolderPathForExporter(u"iWeb"_s), base.path() + u"/iWeb 2"_s);
        EXPECT_TRUE(QFileInfo(base.path() + u"/iWeb 2"_s).isDir());
    }
    // A temporary "folder" that is a file: nothing can be made in it, whoever runs the test.
    const QString file = base.filePath(u"not-a-folder"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TemporaryFolderOverride tmp(file);
    LogCapture log;
    // No number can succeed here, so the search has to give up with an empty path and a log entry
    // instead of counting on forever.
    EXPECT_TRUE(Exporter::tempFolderPathForExporter(u"iWeb"_s).isEmpty());
    EXPECT_TRUE(log.contains(u"iWeb"_s));
}

TEST(Exporter, SavePanelFolderIsRememberedElseTheFallback)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // A folder remembered by an earlier run would win over the fallbacks checked next.
    defaults.removeObjectForKey(ExporterDirectoryPreferenceKey);
    // A leading tilde is expanded to the home folder, while an absolute path comes back as it is.
    EXPECT_EQ(Exporter::defaultSavePanelFolder(u"~/Desktop"_s), QDir::homePath() + u"/Desktop"_s);
    EXPECT_EQ(Exporter::defaultSavePanelFolder(u"/srv/comics"_s), u"/srv/comics"_s);
    Exporter::saveDefaultSavePanelFolder(u"/srv/exports"_s);
    EXPECT_EQ(Exporter::defaultSavePanelFolder(u"~/Desktop"_s), u"/srv/exports"_s);
    // Standard defaults are shared by the whole process, so the made-up folder must not stay for
    // other tests.
    defaults.removeObjectForKey(ExporterDirectoryPreferenceKey);

    Exporter::initializeSavePanelFolder();
    EXPECT_TRUE(Exporter::initializedSavePanelFolder());
}

TEST(Exporter, KeepsTheLentObjectsAndForwardsTheEnd)
{
    PageFixture p;
    FakeManager manager;
    QWidget window;
    // The view is a member of the fixture, so the shared pointer gets a deleter that does nothing;
    // the default one would delete an object it does not own.
    auto view = std::shared_ptr<ExporterSDK::ExportView>(&p.f.view, [](ExporterSDK::ExportView*) {});
    Exporter exporter;
    // Pages 2 to 3 do not exist in this comic of one page: the range is kept as given, not checked
    // against the comic.
    EXPECT_TRUE(exporter.exportComic(&p.f.document.comic, u"Name"_s, &window, 2, 3, view, &manager));
    EXPECT_EQ(exporter.comic(), &p.f.document.comic);
    EXPECT_EQ(exporter.mainWindow(), &window);
    EXPECT_EQ(exporter.view(), view);
    EXPECT_EQ(exporter.manager(), &manager);
    EXPECT_EQ(exporter.fromPageNumber(), 2);
    EXPECT_EQ(exporter.toPageNumber(), 3);
    EXPECT_EQ(exporter.pageWithNumber(1), p.page());
    // Page numbers start at 1, so 0 and 2 both lie just outside a comic of one page and give null.
    EXPECT_EQ(exporter.pageWithNumber(0), nullptr);
    EXPECT_EQ(exporter.pageWithNumber(2), nullptr);

    // Set beforehand so that beginExport has something to clear; a stop request from an earlier
    // export must not end the next one.
    exporter.setExportShouldEnd(true);
    exporter.beginExport();
    EXPECT_FALSE(exporter.exportShouldEnd());
    exporter.cancel();
    EXPECT_TRUE(exporter.exportShouldEnd());
    exporter.endExport();
    // Only endExport reached the manager; beginning and cancelling stay within the exporter.
    EXPECT_EQ(manager.calls, QStringList{u"endExport"_s});
}

TEST(Exporter, ThePageScopeReleasesItsTemporaries)
{
    Exporter exporter;
    auto temporary = std::make_shared<QByteArray>(1024, 'x');
    std::weak_ptr<QByteArray> watch = temporary;
    exporter.beginPageExport();
    // Moving hands over the only strong reference. A copy kept here would hold the bytes alive,
    // and the weak pointer could not show when the exporter lets go.
    exporter.keepForPage(std::move(temporary));
    EXPECT_FALSE(watch.expired());
    exporter.endPageExport();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(exporter.pageScopeIsOpen());
}

TEST(Exporter, NeutralAnswersOfAPluginClass)
{
    ExporterPluginClass plugin;
    // The base class declines to initialize and makes no plug-in, yet calls itself available; a
    // plug-in overrides what it needs.
    EXPECT_FALSE(plugin.initializePluginClass(u"/nowhere"_s));
    plugin.terminatePluginClass();
    EXPECT_EQ(plugin.instantiatePlugin(), nullptr);
    EXPECT_EQ(plugin.name(), u"Exporter"_s);
    EXPECT_EQ(plugin.localizedName(), u"Undefined"_s);
    EXPECT_EQ(plugin.keyEquivalent(), QString());
    EXPECT_EQ(plugin.keyEquivalentModifierMask(), 0u);
    EXPECT_TRUE(plugin.available());
}

namespace {

class SettingsExporter : public Exporter
{
public:
    SettingsExporter()
    {
        view = new QWidget;
        // A child of the view, so it is deleted with it, and clean has to look below the accessory
        // view to find its bindings.
        field = new QWidget(view);
        setAccessoryView(view);
    }
    QWidget* view;
    QWidget* field;
};

} // namespace

TEST(Exporter, CleanEndsTheSettingsViewsBindings)
{
    // Held by pointer so that the exporter can be destroyed in the middle of the test.
    auto exporter = std::make_unique<SettingsExporter>();
    Object target;
    // One binding sits on the nested widget and one on the view itself, both observing the
    // exporter, so cleaning only one level would leave a binding behind.
    KeyValueBinding::bind(exporter->field, u"value"_s, KeyValueBindingInfo{exporter.get(), u"fromPageNumber"_s, {}, {}});
    KeyValueBinding::bind(exporter->view, u"enabled"_s, KeyValueBindingInfo{exporter.get(), u"exportShouldEnd"_s, {}, {}});
    exporter->clean();
    EXPECT_TRUE(KeyValueBinding::bindingNames(exporter->field).isEmpty());
    EXPECT_TRUE(KeyValueBinding::bindingNames(exporter->view).isEmpty());
    // The view it made goes with it when no tab took it.
    QPointer<QWidget> view = exporter->view;
    // The view never got a parent, so the exporter still has to delete it. QPointer turns null
    // when its widget is destroyed.
    exporter.reset();
    EXPECT_TRUE(view.isNull());
}
