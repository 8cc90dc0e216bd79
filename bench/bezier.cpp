// Cubic segment measurement, walking, nearest point and intersection: warping, brushes,
// generated tails and the union of outlines ask for these many times per segment. Each case
// reports "allocs", the heap allocations per iteration (0 expected except where a table or a
// result list is made), and the evaluation of one curve point is the reference.
#include "BrenkPathKit/DWBezier.h"
#include "BrenkPathKit/cubicBezierIntersectInter.h"

#include <benchmark/benchmark.h>

#include "AllocationCounter.h"

namespace {

const DWBezier kCurve(Point(0, 0), Point(120, 300), Point(380, -200), Point(500, 100));
const DWBezier kOther(Point(0, 120), Point(200, -150), Point(300, 350), Point(520, -20));

} // namespace

static void BM_Reference_PointForParameter(benchmark::State& state)
{
    float t = 0;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kCurve.pointForParameter(t));
        t = t < 1 ? t + 0.001f : 0;
    }
}
BENCHMARK(BM_Reference_PointForParameter);

static void BM_ArcLengthCold(benchmark::State& state)
{
    DWBezier b = kCurve;
    AllocationCounter count(state);
    for (auto _ : state) {
        b.resetCache();
        benchmark::DoNotOptimize(b.arcLength());
    }
}
BENCHMARK(BM_ArcLengthCold);

static void BM_ArcLengthCached(benchmark::State& state)
{
    const DWBezier b = kCurve;
    (void)b.arcLength();
    AllocationCounter count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(b.arcLength());
}
BENCHMARK(BM_ArcLengthCached);

static void BM_PointAtArcLength(benchmark::State& state)
{
    const DWBezier b = kCurve;
    const float length = b.arcLength();
    (void)b.pointAtArcLength(length / 2); // builds the table once
    float s = 0;
    Point normal;
    float t;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(b.pointAtArcLength(s, &normal, &t));
        s += 1.37f;
        if (s >= length)
            s = 0.5f;
    }
}
BENCHMARK(BM_PointAtArcLength);

static void BM_PointAtArcLengthWithTableBuild(benchmark::State& state)
{
    DWBezier b = kCurve;
    AllocationCounter count(state);
    for (auto _ : state) {
        b.resetCache();
        benchmark::DoNotOptimize(b.pointAtArcLength(200));
    }
}
BENCHMARK(BM_PointAtArcLengthWithTableBuild);

static void BM_ClosestPoint(benchmark::State& state)
{
    const Point probes[] = {Point(250, 80), Point(-40, 10), Point(480, 150), Point(100, 250)};
    int i = 0;
    float t, d;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kCurve.closestPointOnBezier(probes[i], &t, &d));
        i = (i + 1) & 3;
    }
}
BENCHMARK(BM_ClosestPoint);

static void BM_IsCloserThanQuickReject(benchmark::State& state)
{
    AllocationCounter count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(kCurve.point(Point(250, 900), 5));
}
BENCHMARK(BM_IsCloserThanQuickReject);

static void BM_IntersectSegments(benchmark::State& state)
{
    float ta[9], tb[9];
    AllocationCounter count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(kCurve.intersectWithBezier(kOther, ta, tb));
}
BENCHMARK(BM_IntersectSegments);

static void BM_IntersectDisjointSegments(benchmark::State& state)
{
    DWBezier far = kOther;
    far.transformUsingAffineTransform(AffineTransform::translation(0, 1000));
    float ta[9], tb[9];
    AllocationCounter count(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(kCurve.intersectWithBezier(far, ta, tb));
}
BENCHMARK(BM_IntersectDisjointSegments);

static void BM_HorizontalLineRoots(benchmark::State& state)
{
    float y = -50;
    AllocationCounter count(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(kCurve.intersectionPointsWithYCoordinate(y));
        y = y < 150 ? y + 0.7f : -50;
    }
}
BENCHMARK(BM_HorizontalLineRoots);

BENCHMARK_MAIN();
