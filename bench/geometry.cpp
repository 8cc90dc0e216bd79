// Text forms of geometry values are read and written for every element of a document.
#include "Platform/Geometry/Geometry.h"

#include <benchmark/benchmark.h>

static void BM_RectTextRoundTrip(benchmark::State& state)
{
    const Rect r(12.5f, -340.25f, 800, 600.75f);
    for (auto _ : state) {
        const QString text = StringFromRect(r);
        benchmark::DoNotOptimize(RectFromString(text));
    }
}
BENCHMARK(BM_RectTextRoundTrip);

BENCHMARK_MAIN();
