// Every observed model change registers its inverse with the undo manager, so a drag that
// moves a few elements registers hundreds of actions. The reference case stores the same
// callback in a plain vector: the ratio between the two is the manager's own cost.
#include "Platform/Runtime/UndoManager.h"

#include "BenchmarkMain.h"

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

// One event's first registration, which opens the automatic group, and the pass of the event
// loop that closes it; the reference is the same pass with nothing registered.
static void BM_UndoRegistrationPerEvent(benchmark::State& state)
{
    UndoManager undo;
    undo.setLevelsOfUndo(4096);
    Target target;
    for (auto _ : state) {
        undo.registerUndo(&target, [&target] { target.value = 0; });
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_UndoRegistrationPerEvent);

static void BM_ReferenceEmptyEventPass(benchmark::State& state)
{
    for (auto _ : state)
        QCoreApplication::processEvents();
}
BENCHMARK(BM_ReferenceEmptyEventPass);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
