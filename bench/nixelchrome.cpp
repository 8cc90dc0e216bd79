// The image-editing window's chrome with the buttons of all six layers made (26 tools) and one
// button pulsing under the pointer.
//
// Goals: one animation frame (the whole chrome drawn while the buttons fly) under 4 ms; a pulse
// frame (the pulsing button's area drawn at a new intensity) under 0.5 ms, blurring nothing
// ("blurs_per_frame" = 0: the picture is blurred once per hover). Each is set beside a reference
// measured in the same run: drawing the window's body picture once.
#include "Nixel/IFDocument.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolLayer.h"
#include "Nixel/IFWindowView.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Runtime/Application.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Chrome
{
    Chrome()
    {
        // The tools of the six layers, as many as the real ones have.
        const QStringList names[] = {
            {"toolColorControl", "toolSharpenLuminance", "toolExposure", "toolHue", "toolColorInvert", "toolMonochrome", "toolCrop"},
            {"toolNixelMask", "toolChroma", "toolShape", "toolPaint", "toolEraser"},
            {"toolBulge", "toolDent", "toolSqueeze", "toolPinch", "toolTwirl", "toolVortex", "toolBump", "toolSmudge"},
            {"toolPaint", "toolEraser"},
            {"toolGaussianBlur", "toolMotionBlur", "toolZoomBlur"},
            {"toolRoundBrush"},
        };
        for (int i = 0; i < IFDocument::kLayerCount; ++i) {
            IFLayer* layer = document.layers()[size_t(i)].get();
            for (const QString& name : names[i])
                layer->addTool(std::make_shared<IFTool>(name, layer));
        }
        document.mainWindow();
        view = document.windowView();
        for (int i = IFDocument::kLayerCount - 1; i >= 0; --i) {
            document.setSelectedLayer(document.layers()[size_t(i)].get());
            view->finishAnimations();
        }
        image = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        // The pointer over the warp layer's fourth button.
        document.setSelectedLayer(document.layers()[2].get());
        view->finishAnimations();
        const IFToolLayer* button = view->buttonForTool(document.layers()[2]->tools()[3].get());
        view->mouseMovedTo(button->imageLayer->transformToRoot().map(QPointF(35, 35)));
    }

    IFDocument document;
    IFWindowView* view = nullptr;
    QImage image;
};

// Made after the application and gone before it.
std::unique_ptr<Chrome> shared;

Chrome& chrome()
{
    return *shared;
}

void BM_DrawBodyReference(benchmark::State& state)
{
    const QImage body = applicationImageNamed(QStringLiteral("FY2_gfx_nixel_window_body"));
    QImage target(IFWindowView::kViewSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.drawImage(0, 0, body);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DrawBodyReference)->Unit(benchmark::kMillisecond);

void BM_AnimationFrame(benchmark::State& state)
{
    Chrome& c = chrome();
    // The filter layer's tools fly in while the warp layer's fly out.
    c.document.setSelectedLayer(c.document.layers()[4].get());
    QElapsedTimer flying;
    flying.start();
    for (auto _ : state) {
        state.PauseTiming();
        // Let the animations take their next step (they restart when they end).
        QCoreApplication::processEvents();
        if (flying.elapsed() > IFWindowView::kToolsAnimationMs - 100) {
            c.document.setSelectedLayer(c.document.layers()[c.document.selectedLayer() == c.document.layers()[4].get() ? 2 : 4].get());
            flying.restart();
        }
        state.ResumeTiming();
        QPainter painter(&c.image);
        c.view->renderChrome(painter);
        benchmark::DoNotOptimize(c.image.constBits());
    }
    c.view->finishAnimations();
}
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMillisecond);

void BM_PulseFrame(benchmark::State& state)
{
    Chrome& c = chrome();
    c.document.setSelectedLayer(c.document.layers()[2].get());
    c.view->finishAnimations();
    const IFToolLayer* button = c.view->buttonForTool(c.document.layers()[2]->tools()[3].get());
    c.view->mouseMovedTo(button->imageLayer->transformToRoot().map(QPointF(35, 35)));
    IFChromeLayer* pulsing = c.view->pulsingToolLayer();
    if (!pulsing) {
        state.SkipWithError("no button pulses");
        return;
    }
    IFChromeBloom& pulse = c.view->toolPulse();
    {
        // The hover's one blur.
        QPainter painter(&c.image);
        c.view->renderChrome(painter);
    }
    const QRect area = pulsing->transformToRoot().mapRect(pulse.rect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    const int blursBefore = pulse.blurCount();
    float intensity = 0;
    for (auto _ : state) {
        intensity = intensity >= IFWindowView::kPulseIntensity ? 0 : intensity + 0.05f;
        pulse.setIntensity(intensity);
        QPainter painter(&c.image);
        c.view->renderChrome(painter, area);
        benchmark::DoNotOptimize(c.image.constBits());
    }
    state.counters["blurs_per_frame"] = double(pulse.blurCount() - blursBefore) / double(state.iterations());
}
BENCHMARK(BM_PulseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    shared = std::make_unique<Chrome>();
    const int status = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
    shared.reset();
    return status;
}
