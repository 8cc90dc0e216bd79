// Export: the image-files plug-in writing 24 pages, a web site of 200 comics discovered and its
// page generated, a page with three photos rendered at 300 dpi and encoded as PNG, a 24-page export's
// memory, the export sheet opened on 24 pages and one progress step.
//
// The comic: 24 pages of the blank template's size, each with a grid of three panels holding a
// generated photo (bench/PhotoComic.h), shown on a canvas of its own.
#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Exporter/Exporter.h"
#include "ImageFilesExporter/ImageFilesExporter.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/ExportManager.h"
#include "Starters/SiteManager.h"

#include "PhotoComic.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>

#include "BenchmarkMain.h"
#include "WindowBenchSupport.h"

using namespace Qt::StringLiterals;

namespace {

constexpr int kPages = 24;

// Reports progress and nothing else.
class QuietManager : public ExporterSDK::ExportManager
{
public:
    void beginProgress() override {}
    void showProgressForPageNumber(int) override {}
    void endProgress() override {}
    void endExport() override {}
    Rect printBounds() const override { return ZeroRect; }
    Rect printFrame() const override { return ZeroRect; }
    QPageLayout printInfo() const override { return QPageLayout(); }
};

struct ExportComicFixture
{
    ExportComicFixture()
    {
        Alerts::setShared(&alerts);
        const QString blank = folder.filePath(u"Blank.fyntpl"_s);
        if (!BlankTemplate::write(blank) || !document.openURL(QUrl::fromLocalFile(blank)))
            return;
        document.waitForPictureRestore();
        const QString photo = folder.filePath(u"photo.jpg"_s);
        if (!photocomic::makePhoto(QSize(1600, 1200), 7).save(photo, "JPEG", 88))
            return;
        Comic* comic = document.comic();
        const std::vector<std::shared_ptr<Sheet>> blankSheets = comic->sheets();
        for (int s = 0; s < kPages; ++s) {
            const std::shared_ptr<Sheet> sheet = document.addPageWithGrid(3, 1, 12);
            if (!sheet)
                return;
            std::vector<Rect> panels;
            for (const std::shared_ptr<Element>& element : sheet->elements())
                panels.push_back(element->frame());
            for (const Rect& panel : panels) {
                if (!document.addImageAtPath(photo, Point(MidX(panel), MidY(panel)), sheet.get(), false))
                    return;
            }
            QCoreApplication::processEvents();
        }
        for (const std::shared_ptr<Sheet>& sheet : blankSheets)
            comic->deleteSheet(sheet.get());
        // The sheets' contents images, as the open window has them.
        for (const std::shared_ptr<Sheet>& sheet : comic->sheets())
            sheet->frameContentsCache();
        canvas.resize(1200, 900);
        document.setComicView(&canvas);
        document._connectComicWithDocumentAndView();
        canvas.adjustBoundsIfNeeded();
        QCoreApplication::processEvents();
        exporter.setComic(comic);
        exporter.setView(std::shared_ptr<ExporterSDK::ExportView>(&canvas, [](ExporterSDK::ExportView*) {}));
        exporter.setManager(&manager);
        ok = comic->countOfPages() == unsigned(kPages);
        std::fprintf(stderr, "export comic: %u pages of %.0f x %.0f points, three photos each\n", comic->countOfPages(),
                     comic->pageSize().width, comic->pageSize().height);
    }
    ~ExportComicFixture()
    {
        document._disconnectComicWithDocumentAndView();
        document.setComicView(nullptr);
        document.close();
        Alerts::setShared(nullptr);
    }
    ExporterSDK::ExportPage* page(int number) { return exporter.pageWithNumber(number); }

    SilentAlerts alerts;
    QTemporaryDir folder;
    ComicDocument document;
    ComicView canvas{nullptr, 72};
    QuietManager manager;
    Exporter exporter;
    bool ok = false;
};

ExportComicFixture* gComic = nullptr;

// Reference: one page at 72 dpi, for the ratio of the 300-dpi page to it.
void BM_RenderPageAt72Dpi(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(gComic->exporter.imageForPage(gComic->page(1), 72));
}
BENCHMARK(BM_RenderPageAt72Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 400 ms.
void BM_RenderPageAt300Dpi(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(gComic->exporter.imageForPage(gComic->page(1), 300));
}
BENCHMARK(BM_RenderPageAt300Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 600 ms more than the rendering.
void BM_EncodePageAt300DpiAsPng(benchmark::State& state)
{
    const QImage image = gComic->exporter.imageForPage(gComic->page(1), 300);
    for (auto _ : state)
        benchmark::DoNotOptimize(Exporter::encodeImage(image, Exporter::PNG, 1.0f));
    state.counters["pixels"] = double(image.width()) * image.height();
}
BENCHMARK(BM_EncodePageAt300DpiAsPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: memory stays flat over 24 pages (one page at a time): the growth after the first page.
void BM_Export24PagesMemory(benchmark::State& state)
{
    Exporter& exporter = gComic->exporter;
    double afterFirst = 0;
    double peak = 0;
    for (auto _ : state) {
        exporter.beginExport();
        for (int page = 1; page <= kPages; ++page) {
            exporter.beginPageExport();
            const QByteArray data = exporter.generateImageDataForPage(gComic->page(page), Exporter::PNG, 1.0f, 150);
            benchmark::DoNotOptimize(data);
            exporter.endPageExport();
            const double rss = residentMegabytes();
            if (page == 1)
                afterFirst = rss;
            peak = std::max(peak, rss);
        }
    }
    state.counters["rssAfterFirstPageMB"] = afterFirst;
    state.counters["rssGrowthMB"] = peak - afterFirst;
}
BENCHMARK(BM_Export24PagesMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Goal: under 100 ms, with the thumbnails of all 24 pages.
void BM_OpenSheetWith24Thumbnails(benchmark::State& state)
{
    for (auto _ : state) {
        auto* manager = new ExportManager(&gComic->document);
        manager->show();
        state.PauseTiming();
        manager->clean();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenSheetWith24Thumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 5 ms: the estimate, the strip's filters and the pending events of one page.
void BM_ProgressStep(benchmark::State& state)
{
    auto* manager = new ExportManager(&gComic->document);
    manager->show();
    manager->beginProgress();
    int page = 0;
    for (auto _ : state) {
        page = page % kPages + 1;
        manager->showProgressForPageNumber(page);
    }
    manager->endProgress();
    manager->clean();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(BM_ProgressStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 10 s for 24 pages as PNG files at 150 dpi, through the image-files plug-in.
void BM_ImageFilesExport24PagesPng150(benchmark::State& state)
{
    QTemporaryDir out;
    std::unique_ptr<ImageFilesExporter> exporter = ImageFilesExporter::instantiate();
    exporter->setFormat(Exporter::PNG);
    exporter->setResolution(150);
    exporter->setFolderChooser([&](QWidget*, const QString&) { return out.path(); });
    // Each run replaces the last one's files without asking.
    Exporter::setAlertHandler([](const ExporterAlert&) { return 0; });
    for (auto _ : state)
        exporter->exportComic(gComic->document.comic(), u"Bench"_s, nullptr, 1, kPages, gComic->exporter.view(),
                              &gComic->manager);
    Exporter::setAlertHandler({});
}
BENCHMARK(BM_ImageFilesExport24PagesPng150)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A site folder of 200 exported comics, 12 pages each, half of them already ordered.
struct SiteFixture
{
    SiteFixture()
    {
        site = folder.path() + u"/site"_s;
        QStringList ordered;
        for (int n = 0; n < 200; ++n) {
            const QString comic = u"Comic %1"_s.arg(n);
            QDir().mkpath(site + u'/' + comic);
            QStringList pages;
            for (int p = 1; p <= 12; ++p)
                pages.append(u"page_%1.jpg"_s.arg(p));
            const QString path = site + u'/' + comic + u"/site.plist"_s;
            PropertyList::writePropertyList(QVariantMap{{u"comic"_s, comic},
                                                        {u"description"_s, u"The adventures of <%1> & co."_s.arg(n)},
                                                        {u"thumbnail"_s, u"thumbnail.jpg"_s},
                                                        {u"pages"_s, pages},
                                                        {u"inmaster"_s, true}},
                                            path);
            if (n % 2 == 0)
                ordered.append(path);
        }
        PropertyList::writePropertyList(QVariantMap{{u"name"_s, u"Bench Site"_s}, {u"orderedComics"_s, ordered}},
                                        site + u"/site.plist"_s);
        UserDefaults::standardUserDefaults().setString(site, SiteManager::kSiteFolderDefaultsKey);
    }
    ~SiteFixture() { UserDefaults::standardUserDefaults().removeObjectForKey(SiteManager::kSiteFolderDefaultsKey); }
    QTemporaryDir folder;
    QString site;
};

// Goal: under 100 ms.
void BM_DiscoverSite200(benchmark::State& state)
{
    SiteFixture site;
    SiteManager manager;
    for (auto _ : state)
        manager.discoverComics();
    state.counters["comics"] = double(manager.exportedComics().size());
}
BENCHMARK(BM_DiscoverSite200)->Unit(benchmark::kMillisecond)->UseRealTime();

// Goal: under 50 ms.
void BM_GenerateSitePage200(benchmark::State& state)
{
    SiteFixture site;
    SiteManager manager;
    manager.discoverComics();
    for (auto _ : state)
        benchmark::DoNotOptimize(manager.siteHTML());
    state.counters["bytes"] = double(manager.siteHTML().toUtf8().size());
}
BENCHMARK(BM_GenerateSitePage200)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    AppController::initialize();
    // No plug-ins: the sheet's own cost.
    QTemporaryDir noPlugIns;
    setApplicationPlugInsPath(noPlugIns.path());
    ExportComicFixture fixture;
    if (!fixture.ok)
        return 1;
    gComic = &fixture;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gComic = nullptr;
    return result;
}
