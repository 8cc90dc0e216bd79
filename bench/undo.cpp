// Every observed model change registers its inverse with the undo manager, so a drag that
// moves a few elements registers hundreds of actions. The reference case stores the same
// callback in a plain vector: the ratio between the two is the manager's own cost.
#include "Platform/UndoManager.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {
struct Target
{
    int value = 0;
};
}

static void BM_UndoRegistration(benchmark::State& state)
{
    UndoManager undo;
    Target target;
    undo.beginUndoGrouping();   // a drag's group
    int registered = 0;
    for (auto _ : state) {
        const int old = registered;
        undo.registerUndo(&target, [&target, old] { target.value = old; });
        if (++registered == 4096) {
            state.PauseTiming();
            undo.removeAllActions();
            registered = 0;
            state.ResumeTiming();
        }
    }
    undo.endUndoGrouping();
}
BENCHMARK(BM_UndoRegistration);

// Reference: the same callback stored in a vector.
static void BM_ReferenceStoreCallback(benchmark::State& state)
{
    Target target;
    std::vector<std::pair<const void*, std::function<void()>>> actions;
    int registered = 0;
    for (auto _ : state) {
        const int old = registered;
        actions.emplace_back(&target, [&target, old] { target.value = old; });
        if (++registered == 4096) {
            state.PauseTiming();
            actions.clear();
            registered = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(actions.data());
}
BENCHMARK(BM_ReferenceStoreCallback);

// One registration through the automatic per-event group, closed by the event loop.
static void BM_UndoRegistrationPerEvent(benchmark::State& state)
{
    UndoManager undo;
    Target target;
    for (auto _ : state) {
        undo.registerUndo(&target, [&target] { target.value = 0; });
        state.PauseTiming();
        QCoreApplication::processEvents();
        if (undo.undoCount() > 4096)
            undo.removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoRegistrationPerEvent);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
