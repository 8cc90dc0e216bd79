// The page strip among 200 one-page sheets with contents images of their real size (half the
// sheet's size, as the sheets render them), in a viewport of 1200 x 120:
// - a repaint of the visible part (aim: under 4 ms), against filling the viewport alone;
// - one drag update (destination slot, acceptance, proposal and the start of the slide) with
//   the pointer going back and forth between two slots (aim: under 0.5 ms), against copying the
//   200 slots once, the least an update does;
// - one frame of the slide of 200 slots, moving them and repainting the viewport (aim: under
//   4 ms), against filling the viewport alone.
#include "Canvas/Overview.h"
#include "Canvas/OverviewDelegate.h"
#include "Canvas/SheetLayer.h"
#include "Foundation/DWImage.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"

#include "BenchmarkMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

class BenchDocument : public OverviewDelegate, public DocumentServices
{
public:
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override { return comic->sheetAtIndex(index); }
    qsizetype indexOfSheet(const Sheet* sheet) override { return comic->indexOfSheet(sheet); }
    void selectSheet(Sheet*) override {}
    void moveSheetAtIndex(qsizetype, qsizetype) override {}
    void prepareSheetForAddition(Sheet*) override {}
    void insertSheet(const std::shared_ptr<Sheet>&, qsizetype) override {}
    void openStyleCarrouselForSheet(Sheet*) override {}
    std::shared_ptr<PageSettings> pageSettings() override { return comic->pageSettings(); }
    std::shared_ptr<Sheet> selectedSheet() override { return comic->sheetAtIndex(3); }
    QItemSelectionModel* sheetsController() override { return nullptr; }
    bool dragReorderAllowed() override { return true; }
    std::vector<std::shared_ptr<Page>> pages() override { return comic->pages(); }
    qsizetype countOfPages() override { return qsizetype(comic->countOfPages()); }
    qsizetype countOfSheets() override { return comic->countOfSheets(); }

    std::shared_ptr<Comic> comic = makeModelObject<Comic>();
};

struct Strip
{
    Strip()
    {
        document.comic->setDocument(&document);
        for (int i = 0; i < 200; ++i) {
            std::shared_ptr<Sheet> sheet = document.comic->newBlankOnePageSheet();
            sheet->setRestoringImages(true);
            document.comic->insertSheet(sheet, i);
            const Size size = sheet->size();
            auto image = std::make_shared<DWImage>(Size(size.width / 2, size.height / 2));
            if (QPainter* painter = image->lockFocus()) {
                painter->fillRect(QRectF(0, 0, qreal(size.width), qreal(size.height)), QColor(40 + i % 200, 120, 200));
                painter->fillRect(QRectF(20, 20, 100, 80), Qt::white);
                image->unlockFocus();
            }
            image->setSize(size);
            sheet->setFrameContentsCache(image);
        }
        strip.setAttribute(Qt::WA_DontShowOnScreen);
        strip.resize(1200, 120);
        strip.show();
        strip.setDelegate(&document);
        strip.delayedAwakeFromNib();
        QCoreApplication::processEvents();
        target = QImage(strip.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    ~Strip()
    {
        strip.stopObserving();
        document.comic->clean();
        document.comic->setDocument(nullptr);
    }

    // The visible part drawn as the paint event draws it: background, then the strip.
    void paint()
    {
        QPainter painter(&target);
        painter.fillRect(target.rect(), QColor(58, 61, 70));
        painter.setTransform(strip.contentToViewportTransform());
        strip.drawRect(painter, strip.documentVisibleRect());
    }

    BenchDocument document;
    Overview strip;
    QImage target;
};

void fillViewport(QImage& target)
{
    QPainter painter(&target);
    painter.fillRect(target.rect(), QColor(58, 61, 70));
}

// Arg 1: the strip's repaint; arg 0: filling the viewport, the reference.
void BM_PaintStrip(benchmark::State& state)
{
    Strip s;
    s.strip.scrollPoint(Point(2000, -8));
    s.paint();
    for (auto _ : state) {
        if (state.range(0))
            s.paint();
        else
            fillViewport(s.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintStrip)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 1: a drag update moving the drop position; arg 0: copying the slots, the reference.
void BM_DragUpdate(benchmark::State& state)
{
    Strip s;
    s.strip.setSheetInFlight(s.document.comic->sheetAtIndex(100));
    s.strip.setDropZoneIndex(-1);
    s.strip._switchOnLayers();
    const Rect visible = s.strip.documentVisibleRect();
    const Point a(MinX(visible) + 300, 40);
    const Point b(MinX(visible) + 700, 40);
    int i = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            benchmark::DoNotOptimize(s.strip._draggingUpdatedAtPoint((i++ & 1) ? a : b));
        } else {
            std::vector<std::shared_ptr<SheetLayer>> copy = s.strip.sheetLayers();
            benchmark::DoNotOptimize(copy.data());
        }
    }
    s.strip._switchOffLayers();
}
BENCHMARK(BM_DragUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arg 1: one frame of the slide (200 slots moved, the viewport painted); arg 0: filling the
// viewport, the reference.
void BM_SlideFrame(benchmark::State& state)
{
    Strip s;
    s.strip.setSheetInFlight(s.document.comic->sheetAtIndex(1));
    s.strip._switchOnLayers();
    s.strip._draggingUpdatedAtPoint(Point(600, 40));
    int i = 0;
    for (auto _ : state) {
        if (state.range(0)) {
            s.strip._setSlideProgress(float(i++ % 16) / 16.0f);
            s.paint();
        } else {
            fillViewport(s.target);
        }
        benchmark::ClobberMemory();
    }
    s.strip._switchOffLayers();
}
BENCHMARK(BM_SlideFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
