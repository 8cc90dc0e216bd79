// Export: a page with three photos rendered at 300 dpi and encoded as PNG, a 24-page export's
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
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"
#include "Starters/ExportManager.h"

#include "PhotoComic.h"

#include <QApplication>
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
