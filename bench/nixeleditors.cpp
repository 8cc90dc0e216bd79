// The element editors of the editing canvas: 200 turned frames over a 1600 x 1000 picture in a
// shown editing window at zoom 1.
//
// Goals: one pointer move among the 200 (the canvas's tracking areas telling the editors under
// the pointer, which hit-test the turned frames and handles) under 0.1 ms; finding the element
// a press hits among them (the layer editor's search, which misses all 200) well under that;
// drawing the 200 editors (one selected, with its handles) into a 1600 x 1000 picture under
// 8 ms while their looks stay (each editor keeps its picture; the frame after a zoom, which
// makes them all anew, is measured for the record); one resize step of a turned element (the
// new rectangle, the element's bounds with its undo registration, the editor's area and its
// redraw) under 0.05 ms.
// References measured in the same run: a pointer move over the same canvas without elements,
// and filling the picture once.
#include "Canvas/CanvasEvent.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFWindow.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/Application.h"
#include "Platform/Runtime/UndoManager.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
constexpr int kColumns = 20;
constexpr int kRows = 10;

class Frame : public IFElement
{
public:
    Frame(IFTool* tool, const Rect& bounds, float angle) : IFElement(tool)
    {
        setBounds(bounds);
        setAngle(angle);
        setEditor(std::make_shared<IFEditor>(this));
    }
    bool canMove() const override { return true; }
    bool canResize() const override { return true; }
    bool canRotate() const override { return true; }
};

// The window with the warp layer shown; 200 frames in a grid of cells 80 x 100, each turned.
struct Editing
{
    explicit Editing(bool withElements)
    {
        QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 120, 150));
        document.setInputImage(FilterImage::imageWithQImage(image));
        layer = document.layers()[2].get();
        auto made = std::make_shared<IFTool>(QStringLiteral("frames"), layer);
        tool = made.get();
        layer->addTool(made);
        window = document.mainWindow();
        window->resize(kWidth + 300, kHeight + 200);
        window->show();
        // The editors' tracking areas count while the window is active.
        window->activateWindow();
        for (int i = 0; i < 100 && !window->isActiveWindow(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        document.setSelectedLayer(layer);
        document.setZoom(1);
        if (withElements) {
            for (int row = 0; row < kRows; ++row)
                for (int column = 0; column < kColumns; ++column) {
                    const Rect bounds(float(column * 80 + 15), float(row * 100 + 25), 50, 40);
                    auto frame = std::make_shared<Frame>(tool, bounds, 0.1f * float(row * kColumns + column));
                    layer->addElement(frame);
                    frames.push_back(frame);
                }
        }
        QCoreApplication::processEvents();
        document.undoManager()->removeAllActions();
    }
    ~Editing()
    {
        document.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    IFLayerView* view() const { return document.layerView(); }
    // A pointer move to a canvas point, as the window delivers it.
    void moveTo(Point p)
    {
        const QPointF at = view()->documentToViewportTransform().map(QPointF(p.x, p.y));
        QMouseEvent event(QEvent::MouseMove, at, view()->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view()->viewport(), &event);
    }

    IFDocument document;
    IFWindow* window = nullptr;
    IFLayer* layer = nullptr;
    IFTool* tool = nullptr;
    std::vector<std::shared_ptr<Frame>> frames;
};

// Points inside frames, on handles and between frames, in turn.
std::vector<Point> pointerPath()
{
    std::vector<Point> points;
    for (int i = 0; i < 64; ++i) {
        const int column = (i * 7) % kColumns, row = (i * 3) % kRows;
        points.emplace_back(float(column * 80 + 15 + (i % 4) * 18), float(row * 100 + 25 + (i % 5) * 12));
    }
    return points;
}

void pointerMoves(benchmark::State& state, bool withElements)
{
    Editing editing(withElements);
    const std::vector<Point> path = pointerPath();
    size_t i = 0;
    for (auto _ : state) {
        editing.moveTo(path[i++ % path.size()]);
        benchmark::ClobberMemory();
    }
    state.counters["tracking_areas"] = double(editing.view()->trackingAreas().size());
}

void BM_PointerMoveWithoutElements(benchmark::State& state)
{
    pointerMoves(state, false);
}
BENCHMARK(BM_PointerMoveWithoutElements)->Unit(benchmark::kMicrosecond);

void BM_PointerMoveAmong200TurnedElements(benchmark::State& state)
{
    pointerMoves(state, true);
}
BENCHMARK(BM_PointerMoveAmong200TurnedElements)->Unit(benchmark::kMicrosecond);

void BM_FindElementAtPointAmong200(benchmark::State& state)
{
    Editing editing(true);
    // Between frames: all 200 are tried.
    const Point miss(4, 4);
    for (auto _ : state)
        benchmark::DoNotOptimize(editing.layer->editor()->_findEditableElementAtPoint(miss));
}
BENCHMARK(BM_FindElementAtPointAmong200)->Unit(benchmark::kMicrosecond);

// The 200 frames in a layer of their own, drawn as the canvas draws them (image coordinates,
// y up).
void drawInto(benchmark::State& state, bool editors, bool anew = false)
{
    IFLayer layer(QStringLiteral("bench"));
    auto tool = std::make_shared<IFTool>(QStringLiteral("frames"), &layer);
    layer.addTool(tool);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            const Rect bounds(float(column * 80 + 15), float(row * 100 + 25), 50, 40);
            layer.addElement(std::make_shared<Frame>(tool.get(), bounds, 0.1f * float(row * kColumns + column)));
        }
    QImage picture(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int frame = 0;
    for (auto _ : state) {
        QPainter painter(&picture);
        painter.fillRect(picture.rect(), QColor(90, 120, 150));
        if (editors) {
            painter.translate(0, kHeight);
            // A scale a hair different each frame: every editor draws its picture anew.
            const double scale = anew && (frame++ % 2) ? 1.0001 : 1.0;
            painter.scale(scale, -scale);
            layer.editor()->drawRect(painter, Rect(0, 0, kWidth, kHeight));
        }
        painter.end();
        benchmark::ClobberMemory();
    }
}

void BM_FillThePicture(benchmark::State& state)
{
    drawInto(state, false);
}
BENCHMARK(BM_FillThePicture)->Unit(benchmark::kMillisecond);

void BM_Draw200Editors(benchmark::State& state)
{
    drawInto(state, true);
}
BENCHMARK(BM_Draw200Editors)->Unit(benchmark::kMillisecond);

// After a zoom step every editor's picture is made again (no goal; for the record).
void BM_Draw200EditorsAnew(benchmark::State& state)
{
    drawInto(state, true, true);
}
BENCHMARK(BM_Draw200EditorsAnew)->Unit(benchmark::kMillisecond);

void BM_ResizeStepOfATurnedElement(benchmark::State& state)
{
    Editing editing(true);
    Frame& frame = *editing.frames[57];
    IFEditor& editor = *frame.editor();
    const Rect b = frame.bounds();
    const Point corner = editor._transform().transformPoint(Point(MaxX(b), MaxY(b)));
    editor.mouseDown(CanvasEvent(), corner);
    int step = 0;
    for (auto _ : state) {
        // Out and back, so the element keeps its size.
        const float d = (step++ % 2) ? -1.0f : 1.0f;
        const Point at = editor.lastLocation();
        editor.mouseDragged(CanvasEvent(), Point(at.x + d, at.y + d));
        if (step % 4096 == 0) {
            state.PauseTiming();
            editing.document.undoManager()->removeAllActions();
            state.ResumeTiming();
        }
    }
    editor.mouseUp(CanvasEvent(), editor.lastLocation());
}
BENCHMARK(BM_ResizeStepOfATurnedElement)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    Application app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/false);
}
