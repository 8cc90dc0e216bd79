// The editing canvas with a 4000 x 3000 photo in a 1600 x 1000 viewport.
//
// Goals: a frame at fit zoom (render on the worker and taking it in) under 16 ms; a zoom step
// exactly one render ("renders_per_step" = 1); a slide frame under 4 ms (it moves two snapshots
// and renders nothing); a stale render cancelled within 50 ms ("ms_to_cancel": from the newer
// change to the newer picture shown, the stale one being a blurred photo at zoom 1).
// Each goal is set beside a reference measured in the same run: painting the shown frame once.
#include "Nixel/IFLayerView.h"
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UndoManager.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <QImage>
#include <QPainter>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

const QImage& photo()
{
    static const QImage picture = makeBenchPhoto(kWidth, kHeight);
    return picture;
}

class PhotoDelegate : public IFLayerViewDelegate
{
public:
    FilterImage picture = FilterImage::imageWithQImage(photo());
    Size documentSize() const override { return Size(kWidth, kHeight); }
    FilterImage composedImage() const override { return picture; }
    UndoManager* undoManager() const override { return nullptr; }
    void mouseDown(const CanvasEvent&, Point) override {}
    void mouseDragged(const CanvasEvent&, Point) override {}
    void mouseUp(const CanvasEvent&, Point) override {}
    bool keyDown(const CanvasEvent&) override { return false; }
    void resetCursorRects(IFLayerView&) override {}
    void updateTrackingAreas(IFLayerView&) override {}
    void drawRect(QPainter&, const Rect&) override {}
};

struct Canvas
{
    Canvas()
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(1600, 1000);
        view.show();
        view.setDelegate(&delegate);
        view.setZoom(fitZoom());
        view.waitForFrame();
    }
    static float fitZoom() { return std::min(1600.0f / kWidth, 1000.0f / kHeight); }

    PhotoDelegate delegate;
    IFLayerView view;
};

int64_t nanosecondsNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_PaintShownFrame(benchmark::State& state)
{
    Canvas canvas;
    QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        canvas.view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintShownFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FrameAtFitZoom(benchmark::State& state)
{
    Canvas canvas;
    for (auto _ : state) {
        canvas.view.setNeedsDisplay(true);
        canvas.view.waitForFrame();
    }
}
BENCHMARK(BM_FrameAtFitZoom)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomStep(benchmark::State& state)
{
    Canvas canvas;
    int steps = 0;
    const int before = canvas.view.renderCount();
    for (auto _ : state) {
        canvas.view.zoomViewByFactor(steps % 2 ? 1 / 1.25f : 1.25f);
        canvas.view.waitForFrame();
        ++steps;
    }
    state.counters["renders_per_step"] = double(canvas.view.renderCount() - before) / steps;
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SlideFrame(benchmark::State& state)
{
    Canvas canvas;
    QImage target(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    int renders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!canvas.view.isSliding()) {
            canvas.view.startTransition(1);
            canvas.view.waitForFrame();
        }
        renders = canvas.view.renderCount();
        state.ResumeTiming();
        canvas.view.viewport()->render(&target);
        benchmark::DoNotOptimize(target.constBits());
        state.PauseTiming();
        if (canvas.view.renderCount() != renders)
            state.SkipWithError("a slide frame rendered the picture");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SlideFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CancelStaleRender(benchmark::State& state)
{
    Canvas canvas;
    canvas.view.setZoom(1);
    canvas.view.waitForFrame();
    // Long enough to be caught running: three blurs over the visible part of the photo.
    const FilterImage heavy =
        FilterImage::imageWithQImage(photo()).imageByGaussianBlur(20).imageByGaussianBlur(20).imageByGaussianBlur(20);
    // The newer picture covers the visible area, so that showing it waits for the stale render
    // to give the worker back; a plain colour renders in next to no time.
    const FilterImage light =
        FilterImage::imageWithColor(FilterColor(0.2, 0.4, 0.6, 1)).imageByCroppingToRect(Rect(0, 0, kWidth, kHeight));
    double worst = 0;
    for (auto _ : state) {
        canvas.delegate.picture = heavy;
        canvas.view.setNeedsDisplay(true);
        canvas.view.waitForFrame(0);   // starts it
        QElapsedTimer running;
        running.start();
        while (running.elapsed() < 10)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!canvas.view.isRendering()) {
            state.SkipWithError("the stale render ended before the change");
            break;
        }
        canvas.delegate.picture = light;
        const int64_t changed = nanosecondsNow();
        canvas.view.setNeedsDisplay(true);
        canvas.view.waitForFrame();
        worst = std::max(worst, double(nanosecondsNow() - changed) * 1e-6);
        if (canvas.view.frame().isNull() || canvas.view.frame().pixel(800, 500) != qRgb(51, 102, 153)) {
            state.SkipWithError("the newer picture is not the one shown");
            break;
        }
    }
    state.counters["ms_to_cancel"] = worst;
}
BENCHMARK(BM_CancelStaleRender)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    photo();
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
