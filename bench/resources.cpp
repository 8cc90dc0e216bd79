// The resource registry sits on every drawing path: each element resolves its outline, tail,
// brush and dash by uuid whenever it draws, and a tail drag rebuilds the tail at every step.
// Each case runs beside a reference in the same run: the look-up beside a QHash look-up of as
// many entries, the tails beside building their default spine alone, the start-up registration
// beside listing the bundle folders it reads.
#include "Styles/ResourcesManager.h"
#include "Styles/SmartTailResource.h"
#include "Styles/TailResource.h"

#include "Platform/Core/Bundle.h"

#include "AllocationCounter.h"
#include "BenchmarkMain.h"

#include <QGuiApplication>
#include <QHash>

#include <benchmark/benchmark.h>

namespace {

ResourcesManager& registry()
{
    return ResourcesManager::sharedResourcesManager();
}

// A bent spine of one drag step: from a bubble at the origin to a head below and to the right.
BezierPath bentSpine()
{
    BezierPath spine;
    spine.moveToPoint({0, 0});
    spine.curveToPoint({160, 220}, {120, 10}, {40, 180});
    return spine;
}

void BM_LookupCachedTail(benchmark::State& state)
{
    const QString uuid = QStringLiteral("Tail 18.svg");
    registry().tailForResourceUUID(uuid);  // read the artwork once
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(registry().resourceForResourceUUID(uuid, kResourceTypeTail));
}
BENCHMARK(BM_LookupCachedTail);

void BM_ReferenceQHashLookup(benchmark::State& state)
{
    // As many entries as the tail list holds, each holding a shared object.
    QHash<QString, std::shared_ptr<int>> table;
    for (const auto& record : registry().tails())
        table.insert(record->uuid(), std::make_shared<int>(0));
    const QString uuid = QStringLiteral("Tail 18.svg");
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(table.value(uuid));
}
BENCHMARK(BM_ReferenceQHashLookup);

void BM_SVGTailOnBentSpine(benchmark::State& state)
{
    const std::shared_ptr<TailResource> tail = registry().tailForResourceUUID(QStringLiteral("Tail 18.svg"));
    const BezierPath spine = bentSpine();
    for (auto _ : state)
        benchmark::DoNotOptimize(tail->tailFrom(Point(), Point(), 30, &spine));
}
BENCHMARK(BM_SVGTailOnBentSpine)->Unit(benchmark::kMicrosecond);

void BM_ThoughtTail(benchmark::State& state)
{
    const std::shared_ptr<TailResource> tail = registry().tailForResourceUUID(QStringLiteral("smartTail0"));
    for (auto _ : state)
        benchmark::DoNotOptimize(tail->tailFrom(Point(0, 0), Point(160, 220), 30, nullptr));
}
BENCHMARK(BM_ThoughtTail)->Unit(benchmark::kMicrosecond);

void BM_ReferenceDefaultSpine(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TailResource::defaultSpine(Point(0, 0), Point(160, 220), 30));
}
BENCHMARK(BM_ReferenceDefaultSpine)->Unit(benchmark::kMicrosecond);

void BM_StartUpRegistration(benchmark::State& state)
{
    for (auto _ : state) {
        ResourcesManager manager;
        benchmark::DoNotOptimize(manager.bubbles().size());
    }
}
BENCHMARK(BM_StartUpRegistration)->Unit(benchmark::kMillisecond);

void BM_ReferenceListingTheFolders(benchmark::State& state)
{
    const Bundle& bundle = Bundle::mainBundle();
    for (auto _ : state) {
        for (const char* folder : {"bubble", "tail", "brush"})
            benchmark::DoNotOptimize(bundle.pathsForResourcesOfType(QStringLiteral("svg"), QString::fromLatin1(folder)));
        for (const char* folder : {"filter", "nixelTexture"})
            benchmark::DoNotOptimize(bundle.pathsForResourcesOfType(QString(), QString::fromLatin1(folder)));
    }
}
BENCHMARK(BM_ReferenceListingTheFolders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
