// Smoothness of an editor's drag: a recorded drag (tests/fixtures/drag-replay.txt, timed pointer
// positions) replayed as mouse events over a sheet of 30 elements with smart guides and grid on,
// each step timed from the event to the finished repaint of what it dirtied, at zoom 1. Reported:
// the slowest step (aim: under 16 ms) and the 95th percentile (aim: under 8 ms); the reference
// replays the same pointer positions over the canvas without a press. The events are sent the way
// the window delivers them (a hidden canvas has no window for QTest's synthetic input).
#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

#include "CanvasBenchSupport.h"

namespace {

void sendMouse(ComicView& view, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* vp = view.viewport();
    QMouseEvent event(type, position, vp->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &event);
}

struct Sample
{
    QPointF position;
};

std::vector<Sample> recordedDrag()
{
    std::vector<Sample> samples;
    QFile file(QStringLiteral(FRAMBLY_RESOURCES_DIR "/../tests/fixtures/drag-replay.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return samples;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        const std::optional<double> x = parseNumber(fields[1]);
        const std::optional<double> y = parseNumber(fields[2]);
        if (x && y)
            samples.push_back({QPointF(*x, *y)});
    }
    return samples;
}

// Arg 1: the drag replayed with the press on an element; arg 0: the same moves without a press.
void BM_DragReplay(benchmark::State& state)
{
    const std::vector<Sample> samples = recordedDrag();
    if (samples.size() < 3) {
        state.SkipWithError("no recorded drag");
        return;
    }
    Canvas canvas(1);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    auto& recorder = static_cast<DirtyRecordingView&>(view);
    const std::shared_ptr<ViewSettings> settings = canvas.document.comic.viewSettings();
    settings->setGridSpacingInterval(10);
    settings->setSnapEnabled(true);
    canvas.document.gridSnapper = std::make_unique<GridSnapper>(&view, settings);
    canvas.document.liner = std::make_unique<SmartGuideLiner>(&view, settings);
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const bool press = state.range(0) != 0;
    // The set-up is no step of its own: each replay is undone alone.
    QCoreApplication::processEvents();
    canvas.document.undo.removeAllActions();

    // The recording is replayed from the middle of one of the elements.
    const std::shared_ptr<Element>& element = canvas.elements[5];
    canvas.document.currentEditor = dynamic_cast<Editor*>(element->editor().get());

    std::vector<double> steps;
    for (auto _ : state) {
        steps.clear();
        const Rect frameInViewport = view.convertRectToViewport(view.convertElementFrameToView(element.get()));
        const QPointF shift = QPointF(MidX(frameInViewport), MidY(frameInViewport)) - samples.front().position;
        const QPointF start = samples.front().position + shift;
        if (press)
            sendMouse(view, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        if (press && !view.inDragSession()) {
            state.SkipWithError("the press started no drag");
            return;
        }
        QElapsedTimer timer;
        for (size_t i = 1; i + 1 < samples.size(); ++i) {
            timer.start();
            recorder.dirty = QRegion();
            sendMouse(view, QEvent::MouseMove, samples[i].position + shift, Qt::NoButton,
                      press ? Qt::LeftButton : Qt::NoButton);
            const QRegion dirty = recorder.dirty.intersected(all);
            if (!dirty.isEmpty())
                view.viewport()->render(&canvas.image, dirty.boundingRect().topLeft(), dirty);
            benchmark::DoNotOptimize(canvas.image.constBits());
            steps.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
        if (press) {
            sendMouse(view, QEvent::MouseButtonRelease, samples.back().position + shift, Qt::LeftButton, Qt::NoButton);
            // Back where it started for the next replay.
            canvas.document.undo.undo();
            // The element's own editor follows its frame; this small one is told.
            canvas.document.currentEditor->recalcRedrawRect();
        }
    }
    std::sort(steps.begin(), steps.end());
    state.counters["slowest_ms"] = steps.back();
    state.counters["p95_ms"] = steps[size_t(double(steps.size() - 1) * 0.95)];
    state.counters["median_ms"] = steps[steps.size() / 2];
    canvas.document.currentEditor = nullptr;
}
BENCHMARK(BM_DragReplay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
