// Painting in the editing mode on a 4000 x 3000 photo.
//
// Goals: a mask stroke of 200 dabs of size 40, with the copy its undo keeps, under 30 ms; a
// smudge stroke of 500 steps of size 15 under 50 ms; replaying 50 such strokes under 1 s; the
// cut-out layer's output with three shapes and a painted mask rendered in full under 200 ms.
// References in the same run: copying the whole mask's memory (what an undo copy that copies
// everything costs at least), and rendering the photo alone in full.
#include "Canvas/CanvasEvent.h"
#include "Foundation/DWImageAccumulator.h"
#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementSmudge.h"
#include "Nixel/IFMaskLayer.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolMaskShape.h"
#include "Nixel/IFToolPaint.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Runtime/Application.h"

#include "BenchPhoto.h"
#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
const Rect kExtent(0, 0, kWidth, kHeight);

const QImage& photo()
{
    static const QImage picture = makeBenchPhoto(kWidth, kHeight);
    return picture;
}

struct MaskDocument
{
    MaskDocument()
    {
        document.setInputImage(FilterImage::imageWithQImage(photo()));
        layer = static_cast<IFMaskLayer*>(document.layers()[1].get());
        document.setSelectedLayer(layer);
        paint = static_cast<IFToolPaint*>(layer->toolWithName(QStringLiteral("toolPaint")));
        paint->setSize(40);
    }
    // 200 dabs of size 40: a press and a drag 1600 units long at a spacing of 8.
    void stroke(float y)
    {
        CanvasEvent event;
        document.undoManager()->beginUndoGrouping();
        paint->editor()->mouseDown(event, Point(100, y));
        paint->editor()->mouseDragged(event, Point(100 + 199 * 8, y));
        paint->editor()->mouseUp(event, Point(100 + 199 * 8, y));
        document.undoManager()->endUndoGrouping();
    }
    IFDocument document;
    IFMaskLayer* layer = nullptr;
    IFToolPaint* paint = nullptr;
};

void BM_WholeMaskCopyReference(benchmark::State& state)
{
    std::vector<uint32_t> mask(size_t(kWidth) * kHeight, 0xff000000u), copy(mask.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), mask.data(), mask.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_WholeMaskCopyReference)->Unit(benchmark::kMillisecond);

void BM_MaskStrokeWithUndoCopy(benchmark::State& state)
{
    MaskDocument d;
    d.stroke(500);   // the mask exists and holds paint
    int strokes = 0;
    for (auto _ : state) {
        d.stroke(float(200 + (strokes * 37) % 2600));
        if (++strokes % 16 == 0) {
            state.PauseTiming();
            d.document.undoManager()->removeAllActions();
            state.ResumeTiming();
        }
    }
    state.counters["dabs"] = 200;
}
BENCHMARK(BM_MaskStrokeWithUndoCopy)->Unit(benchmark::kMillisecond);

std::shared_ptr<IFSmudgeDataElement> smudgeStroke(int i)
{
    // 500 steps: a 300 x 400 drag.
    const Point from(float(500 + (i * 61) % 3000), float(300 + (i * 43) % 2200));
    return IFSmudgeDataElement::smudgeDataElementFrom(from, Point(from.x + 300, from.y + 400), 15, 0.75f, 1, 0.6f);
}

void BM_SmudgeStroke(benchmark::State& state)
{
    IFElementSmudge element;
    element.setInputImage(FilterImage::imageWithQImage(photo()));
    element.insertObjectInDataAtIndex(smudgeStroke(0), 0);   // the picture is in memory
    int i = 1;
    for (auto _ : state) {
        element.insertObjectInDataAtIndex(smudgeStroke(i++), element.countOfData());
        benchmark::DoNotOptimize(element.outputImage());
    }
    state.counters["steps"] = IFElementSmudge::stepCount(smudgeStroke(0)->from(), smudgeStroke(0)->to());
}
BENCHMARK(BM_SmudgeStroke)->Unit(benchmark::kMillisecond);

void BM_Replay50SmudgeStrokes(benchmark::State& state)
{
    IFElementSmudge element;
    element.setInputImage(FilterImage::imageWithQImage(photo()));
    for (int i = 0; i < 50; ++i)
        element.insertObjectInDataAtIndex(smudgeStroke(i), i);
    for (auto _ : state)
        element.reapply();
}
BENCHMARK(BM_Replay50SmudgeStrokes)->Unit(benchmark::kMillisecond);

void BM_PhotoRenderedInFullReference(benchmark::State& state)
{
    const FilterImage picture = FilterImage::imageWithQImage(photo());
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderContext().createImage(picture, kExtent));
}
BENCHMARK(BM_PhotoRenderedInFullReference)->Unit(benchmark::kMillisecond);

void BM_CutOutWithThreeShapesAndPaintRendered(benchmark::State& state)
{
    MaskDocument d;
    auto* shapes = static_cast<IFToolMaskShape*>(d.layer->toolWithName(QStringLiteral("toolShape")));
    const Rect boxes[] = {Rect(200, 200, 1500, 1200), Rect(1800, 600, 1800, 1600), Rect(900, 1500, 1400, 1300)};
    for (const Rect& box : boxes) {
        const auto element = shapes->createElement();
        element->setBounds(box);
        element->setAngle(0.3f);
        d.layer->addElement(element);
    }
    for (int i = 0; i < 5; ++i)
        d.stroke(float(400 + i * 500));
    d.layer->imageAccumulator()->renderToMemory();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderContext().createImage(d.layer->outputImage(), kExtent));
}
BENCHMARK(BM_CutOutWithThreeShapesAndPaintRendered)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
