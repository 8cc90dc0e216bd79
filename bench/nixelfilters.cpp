// Distortions over a 4000 x 3000 photo: ten distortion elements of mixed kinds in the
// distortion layer, each over the mirror-tiled picture that reaches it.
//
// Goals: the layer's output rendered in full under 400 ms; while one element's side handle is
// dragged, each canvas frame at fit zoom in a 1600 x 1000 viewport under 30 ms. Each is set
// beside a reference measured in the same run: the plain photo rendered in full, and a canvas
// frame of the layer without elements.
#include "Canvas/CanvasEvent.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFWindow.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Runtime/Application.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kWarpLayer = 2;

const QImage& photo()
{
    static const QImage picture = makeBenchPhoto(kWidth, kHeight);
    return picture;
}

// A fresh recipe of the photo each time, so that no render reuses another's work.
FilterImage freshPhoto()
{
    return FilterImage::imageWithQImage(photo().copy());
}

// The ten distortions: kinds, places (some near the edges, where the mirror tiling shows) and
// radii of a photo retoucher's range.
struct Placed
{
    const char* tool;
    float x, y, radius;
};
constexpr Placed kDistortions[] = {
    {"toolVortex", 600, 500, 250},   {"toolTwirl", 3600, 2600, 300},  {"toolBump", 2000, 1500, 400},
    {"toolPinch", 150, 2800, 350},   {"toolBulge", 1200, 2200, 0},   {"toolDent", 3000, 800, 0},
    {"toolSqueeze", 2500, 2900, 0},  {"toolVortex", 3900, 100, 200},  {"toolBump", 800, 1400, 500},
    {"toolPinch", 3300, 1700, 250},
};

IFLayer* fillWarpLayer(IFDocument& document)
{
    IFLayer* layer = document.layers()[kWarpLayer].get();
    for (const Placed& p : kDistortions) {
        const std::shared_ptr<IFElement> element = layer->toolWithName(QString::fromLatin1(p.tool))->createElement();
        const float side = p.radius > 0 ? 2 * p.radius : 1;
        element->setBounds(Rect(p.x - side / 2, p.y - side / 2, side, side));
        if (p.radius == 0)
            element->setValueForKey(0.8, QStringLiteral("inputAmount"));
        layer->addElement(element);
    }
    return layer;
}

void BM_PlainPhotoInFull(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const FilterImage picture = freshPhoto();
        state.ResumeTiming();
        const QImage out = RenderContext().createImage(picture);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_PlainPhotoInFull)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TenDistortionsInFull(benchmark::State& state)
{
    IFDocument document;
    document.setInputImage(freshPhoto());
    IFLayer* layer = fillWarpLayer(document);
    for (auto _ : state) {
        state.PauseTiming();
        layer->setInputImage(freshPhoto());
        const FilterImage output = layer->outputImage();
        state.ResumeTiming();
        const QImage out = RenderContext().createImage(output);
        benchmark::DoNotOptimize(out.constBits());
    }
}
BENCHMARK(BM_TenDistortionsInFull)->Unit(benchmark::kMillisecond)->UseRealTime();

// The shown editing window with its canvas 1600 x 1000 at fit zoom.
struct Window
{
    explicit Window(bool withDistortions)
    {
        document.setInputImage(freshPhoto());
        layer = withDistortions ? fillWarpLayer(document) : document.layers()[kWarpLayer].get();
        QDialog* window = document.mainWindow();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->show();
        view = document.layerView();
        // The editing window keeps its own size; the canvas is made the size asked for.
        view->setFixedSize(view->width() + 1600 - view->viewport()->width(), view->height() + 1000 - view->viewport()->height());
        document.setSelectedLayer(layer);
        QCoreApplication::processEvents();
        document.fitToSize();
        view->waitForFrame();
    }
    ~Window() { document.close(); }

    IFDocument document;
    IFLayer* layer = nullptr;
    IFLayerView* view = nullptr;
};

void BM_CanvasFrameWithoutElements(benchmark::State& state)
{
    Window window(false);
    for (auto _ : state) {
        window.view->setNeedsDisplay(true);
        window.view->waitForFrame();
    }
    state.counters["viewport_w"] = window.view->viewport()->width();
    state.counters["viewport_h"] = window.view->viewport()->height();
}
BENCHMARK(BM_CanvasFrameWithoutElements)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragHandleFrame(benchmark::State& state)
{
    Window window(true);
    IFLayerEditor* editor = window.layer->editor().get();
    // The first vortex's right-hand side handle, dragged outwards and back a step a frame.
    IFElement* vortex = window.layer->elements().front().get();
    editor->setSelectedElement(vortex);
    const Rect bounds = vortex->bounds();
    Point handle(MaxX(bounds), MidY(bounds));
    CanvasEvent event;
    event.type = CanvasEvent::Type::MouseDown;
    editor->mouseDown(event, handle);
    event.type = CanvasEvent::Type::MouseDragged;
    int step = 0;
    for (auto _ : state) {
        handle.x += (step++ / 20) % 2 ? -4 : 4;
        editor->mouseDragged(event, handle);
        window.view->waitForFrame();
    }
    event.type = CanvasEvent::Type::MouseUp;
    editor->mouseUp(event, handle);
    state.counters["radius"] = vortex->valueForKey(QStringLiteral("inputRadius")).toDouble();
}
BENCHMARK(BM_DragHandleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    photo();
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
