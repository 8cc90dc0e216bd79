// Smart guides and grid on a drag step: a rectangle among 200 unselected elements where nothing
// matches, so every test runs, spacing included (aim: under 1 ms); a point step (aim: under
// 0.3 ms); grid snapping of a rectangle (aim: under 5 microseconds); drawing the grid of a
// 1242 x 810 spread at zoom 4 into a 1280 x 860 viewport (aim: under 3 ms); the manual-line hit
// test among 50 lines (aim: under 10 microseconds). References measured in the same run: the
// neighbours of a step gathered and sorted nearest first, the four sheet look-ups of a rectangle,
// a fill of the viewport picture, one sheet look-up.
#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/SmartGuideLiner.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchDocumentBase.h"
#include "BenchmarkMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

class BenchDocument : public BenchDocumentBase
{
public:
    GridSnapper* grid() override { return gridSnapper; }
    SmartGuideLiner* sgl() override { return liner; }

    GridSnapper* gridSnapper = nullptr;
    SmartGuideLiner* liner = nullptr;
};

// A 1242 x 810 spread with 200 elements 50 x 30 on a 60 x 40 lattice, its grid and smart
// guides on, 25 horizontal and 25 vertical manual lines; x figures measured from the sheet's
// left edge, which is where the canvas puts it.
struct Snapping
{
    Snapping()
    {
        auto style = std::make_shared<StyleDef>();
        for (const QString& fragment : Stylesheet::allStyleFragments())
            Stylesheet::_setDefaultValuesInStyle(*style, fragment);
        document.comic.setDocument(&document);
        sheet = makeModelObject<Sheet>(Size(1242, 810), &document.comic, style);
        sheet->setLeftPage(std::make_shared<Page>());
        sheet->setRightPage(std::make_shared<Page>());
        sheet->setInitialized(true);
        document.comic.addSheet(sheet);
        document.sheets.push_back(sheet);
        left = sheet->frame().origin.x;
        for (int row = 0; row < 10; ++row)
            for (int column = 0; column < 20; ++column) {
                auto element = makeModelObject<Element>(Rect(left + float(60 * column + 10), float(40 * row + 5), 50, 30),
                                                        sheet.get(), style);
                element->setInitialized(true);
                sheet->addElement(element);
            }
        settings = document.comic.viewSettings();
        settings->setSglEnabled(true);
        settings->setSnapEnabled(true);
        settings->setGridEnabled(true);
        settings->setGridSpacingInterval(18);
        for (int i = 0; i < 25; ++i) {
            settings->addHorizontalGuide(QVariant(float(500 + 11 * i)));
            settings->addVerticalGuide(QVariant(left + float(900 + 13 * i)));
        }
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(1280, 860);
        view->show();
        view->setDelegate(&document);
        view->adjustBoundsIfNeeded();
        liner = std::make_unique<SmartGuideLiner>(view.get(), settings);
        grid = std::make_unique<GridSnapper>(view.get(), settings);
        document.liner = liner.get();
        document.gridSnapper = grid.get();
        for (int i = 0; i < 20; ++i) {
            MainThread::runPendingCalls();
            QCoreApplication::processEvents();
        }
        sheet->cancelAllOperations();
    }
    ~Snapping()
    {
        document.liner = nullptr;
        document.gridSnapper = nullptr;
        view.reset();
        sheet->cancelAllOperations();
        sheet->clean();
        QCoreApplication::processEvents();
        document.comic.setDocument(nullptr);
    }

    BenchDocument document;
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<ViewSettings> settings;
    std::unique_ptr<ComicView> view;
    std::unique_ptr<SmartGuideLiner> liner;
    std::unique_ptr<GridSnapper> grid;
    float left = 0;
};

// Inside the element of column 6, row 5: no edge, centre or gap lines up within 5 points.
const Rect kDragged(382, 212, 11, 4);
const Point kPoint(387, 214);

void BM_GuideRectStepAmong200(benchmark::State& state)
{
    Snapping s;
    if (s.liner->guideDragOfRect(kDragged, Point(0, 0), DWCenterOfRect(kDragged)) != Point(0, 0)
        || s.liner->showsAnyGuide()) {
        state.SkipWithError("the rectangle snapped");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.liner->guideDragOfRect(kDragged, Point(0, 0), DWCenterOfRect(kDragged)));
}
BENCHMARK(BM_GuideRectStepAmong200)->Unit(benchmark::kMicrosecond);

void BM_GuidePointStepAmong200(benchmark::State& state)
{
    Snapping s;
    if (s.liner->guideDragOfPoint(kPoint, Point(0, 0)) != Point(0, 0) || s.liner->showsAnyGuide()) {
        state.SkipWithError("the point snapped");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(s.liner->guideDragOfPoint(kPoint, Point(0, 0)));
}
BENCHMARK(BM_GuidePointStepAmong200)->Unit(benchmark::kMicrosecond);

// Reference: the neighbours of a step gathered and sorted nearest first.
void BM_ReferenceNeighboursSorted(benchmark::State& state)
{
    Snapping s;
    const Point center = DWCenterOfRect(kDragged);
    for (auto _ : state) {
        auto neighbours = s.sheet->unselectedElements();
        std::stable_sort(neighbours.begin(), neighbours.end(), [&](const auto& a, const auto& b) {
            return DWDistanceBetweenPoints(a->center(), center) < DWDistanceBetweenPoints(b->center(), center);
        });
        benchmark::DoNotOptimize(neighbours.data());
    }
}
BENCHMARK(BM_ReferenceNeighboursSorted)->Unit(benchmark::kMicrosecond);

void BM_GridSnapRect(benchmark::State& state)
{
    Snapping s;
    const Rect r(100.3f, 200.7f, 57, 33);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.grid->guideDragOfRect(r, Point(3.2f, -1.4f)));
}
BENCHMARK(BM_GridSnapRect)->Unit(benchmark::kMicrosecond);

// Reference: the four sheet look-ups a rectangle's corners need.
void BM_ReferenceFourSheetLookups(benchmark::State& state)
{
    Snapping s;
    const Rect r(100.3f, 200.7f, 57, 33);
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.view->sheetAtPointInView(Point(MinX(r), MinY(r))).get());
        benchmark::DoNotOptimize(s.view->sheetAtPointInView(Point(MaxX(r), MinY(r))).get());
        benchmark::DoNotOptimize(s.view->sheetAtPointInView(Point(MinX(r), MaxY(r))).get());
        benchmark::DoNotOptimize(s.view->sheetAtPointInView(Point(MaxX(r), MaxY(r))).get());
    }
}
BENCHMARK(BM_ReferenceFourSheetLookups)->Unit(benchmark::kMicrosecond);

// The grid of the spread at zoom 4 into the viewport, its middle in view.
void BM_DrawGridZoom4(benchmark::State& state)
{
    Snapping s;
    QImage image(1280, 860, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    auto draw = [&] {
        QPainter painter(&image);
        painter.scale(4, 4);
        painter.translate(-(621.0 - 160.0) - qreal(s.left), -(405.0 - 107.5));
        s.grid->drawGridOnSheet(painter, s.sheet.get(), 4);
    };
    draw();
    // About 18 vertical lines of 860 pixels, a third of each dotted dark.
    int dark = 0;
    for (int x = 0; x < image.width(); ++x)
        dark += qGray(image.pixel(x, 431)) < 230 ? 1 : 0;
    if (dark < 10) {
        state.SkipWithError("no grid drawn");
        return;
    }
    for (auto _ : state) {
        draw();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawGridZoom4)->Unit(benchmark::kMillisecond);

// Reference: a fill of the same picture.
void BM_ReferenceFillViewport(benchmark::State& state)
{
    QImage image(1280, 860, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReferenceFillViewport)->Unit(benchmark::kMillisecond);

// A point on no line: every one of the 50 is tried.
void BM_ManualLineHitAmong50(benchmark::State& state)
{
    Snapping s;
    const Point p(300, 300);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.liner->pointOnGuideLine(p));
}
BENCHMARK(BM_ManualLineHitAmong50)->Unit(benchmark::kMicrosecond);

void BM_ReferenceOneSheetLookup(benchmark::State& state)
{
    Snapping s;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.view->sheetAtPointInView(Point(300, 300)).get());
}
BENCHMARK(BM_ReferenceOneSheetLookup)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication application(argc, argv);
    return runBenchmarks(argc, argv, true);
}
