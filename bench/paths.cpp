// Union of closed outlines (balloons are merged from their parts on every change) and path-data
// text (every path of a document is written and read this way). Each is measured beside a
// reference in the same run: Qt's own path union, and the bare number formatting and parsing.
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/BezierPath+dwSVG.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Geometry/AffineTransform.h"

#include <benchmark/benchmark.h>

#include <cmath>

static BezierPath oval(Point centre, float rx, float ry, int segments)
{
    const double step = 2 * 3.14159265358979323846 / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double angle, double along) {
        const double c = std::cos(angle), s = std::sin(angle);
        return Point(float(centre.x + rx * (c - s * along)), float(centre.y + ry * (s + c * along)));
    };
    BezierPath path;
    path.moveToPoint(at(0, 0));
    for (int i = 0; i < segments; ++i)
        path.curveToPoint(at((i + 1) * step, 0), at(i * step, k), at((i + 1) * step, -k));
    path.closePath();
    return path;
}

static const std::vector<BezierPath>& twoOvals()
{
    static const std::vector<BezierPath> paths = {oval(Point(0, 0), 120, 80, 64), oval(Point(90, 30), 100, 70, 64)};
    return paths;
}

static void BM_UnionOfTwo64SegmentOvals(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(combineBezierPaths(twoOvals()));
}
BENCHMARK(BM_UnionOfTwo64SegmentOvals)->Unit(benchmark::kMicrosecond);

// Reference: Qt's union of the same two outlines.
static void BM_ReferenceQtUnitedOfTwo64SegmentOvals(benchmark::State& state)
{
    const QPainterPath a = twoOvals()[0].toQPainterPath();
    const QPainterPath b = twoOvals()[1].toQPainterPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.united(b));
}
BENCHMARK(BM_ReferenceQtUnitedOfTwo64SegmentOvals)->Unit(benchmark::kMicrosecond);

// A wobbly oval: the radius swings by a tenth around the oval's, five times round, so the outline
// bends both ways. n segments through points of the curve, with tangents from its derivative.
static BezierPath wobblyOval(Point centre, float rx, float ry, int segments, double phase)
{
    const double step = 2 * 3.14159265358979323846 / segments;
    auto radius = [&](double a) { return 1 + 0.1 * std::sin(5 * a + phase); };
    auto dRadius = [&](double a) { return 0.5 * std::cos(5 * a + phase); };
    auto at = [&](double a) {
        return Point(float(centre.x + rx * radius(a) * std::cos(a)), float(centre.y + ry * radius(a) * std::sin(a)));
    };
    auto control = [&](double a, double along) {
        const double dx = rx * (dRadius(a) * std::cos(a) - radius(a) * std::sin(a));
        const double dy = ry * (dRadius(a) * std::sin(a) + radius(a) * std::cos(a));
        const Point p = at(a);
        return Point(float(p.x + dx * along), float(p.y + dy * along));
    };
    BezierPath path;
    path.moveToPoint(at(0));
    for (int i = 0; i < segments; ++i)
        path.curveToPoint(at((i + 1) * step), control(i * step, step / 3), control((i + 1) * step, -step / 3));
    path.closePath();
    return path;
}

static const std::vector<BezierPath>& twoWobblyOvals()
{
    static const std::vector<BezierPath> paths = {wobblyOval(Point(0, 0), 120, 80, 64, 0),
                                                  wobblyOval(Point(90, 30), 100, 70, 64, 1)};
    return paths;
}

static void BM_UnionOfTwo64SegmentWobblyOvals(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(combineBezierPaths(twoWobblyOvals()));
}
BENCHMARK(BM_UnionOfTwo64SegmentWobblyOvals)->Unit(benchmark::kMicrosecond);

static void BM_ReferenceQtUnitedOfTwo64SegmentWobblyOvals(benchmark::State& state)
{
    const QPainterPath a = twoWobblyOvals()[0].toQPainterPath();
    const QPainterPath b = twoWobblyOvals()[1].toQPainterPath();
    for (auto _ : state)
        benchmark::DoNotOptimize(a.united(b));
}
BENCHMARK(BM_ReferenceQtUnitedOfTwo64SegmentWobblyOvals)->Unit(benchmark::kMicrosecond);

// A near-coincident pair: a wobbly oval and the same oval moved (argument > 0: by that many
// thousandths of a unit on both axes) or turned about its centre (argument < 0: by that many
// hundred-thousandths of a radian), as when a part is duplicated and nudged.
static std::vector<BezierPath> nearCoincidentPair(int argument)
{
    const BezierPath base = wobblyOval(Point(200, 150), 120, 80, 64, 0.4);
    AffineTransform move;
    if (argument > 0) {
        move = AffineTransform::translation(float(argument) * 0.001f, float(argument) * 0.001f);
    } else {
        move = AffineTransform::translation(-200, -150);
        move.appendTransform(AffineTransform::rotationByRadians(float(-argument) * 1e-5f));
        move.appendTransform(AffineTransform::translation(200, 150));
    }
    return {base, move.transformBezierPath(base)};
}

static void BM_UnionOfNearCoincidentPair(benchmark::State& state)
{
    const std::vector<BezierPath> paths = nearCoincidentPair(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(combineBezierPaths(paths));
}
BENCHMARK(BM_UnionOfNearCoincidentPair)->Arg(1)->Arg(10)->Arg(100)->Arg(-1)->Arg(-10)->Arg(-100)->Unit(benchmark::kMicrosecond);

// A balloon: three overlapping bubbles and four curved tails whose bases lie inside them, each
// of positive area, as the balloon hands its parts to the union.
static std::vector<BezierPath> balloonParts()
{
    std::vector<BezierPath> parts = {oval(Point(0, 0), 60, 40, 4), oval(Point(70, 10), 50, 35, 4),
                                     oval(Point(130, -5), 45, 30, 4)};
    const Point tails[4][3] = {{{-10, 20}, {-60, 90}, {10, 25}},
                               {{60, 30}, {50, 110}, {80, 28}},
                               {{125, 15}, {190, 80}, {140, 10}},
                               {{75, -15}, {100, -90}, {90, -10}}};
    for (const auto& t : tails) {
        BezierPath tail;
        tail.moveToPoint(t[0]);
        const Point bend((t[0].x + t[1].x) / 2 - 10, (t[0].y + t[1].y) / 2);
        tail.curveToPoint(t[1], bend, bend);
        const Point back((t[2].x + t[1].x) / 2 + 5, (t[2].y + t[1].y) / 2);
        tail.curveToPoint(t[2], back, back);
        tail.closePath();
        parts.push_back(tail);
    }
    for (BezierPath& part : parts) {
        if (area(part) < 0)
            part = part.bezierPathByReversingPath();
    }
    return parts;
}

static void BM_OutlineOfBalloonOf3BubblesAnd4Tails(benchmark::State& state)
{
    const std::vector<BezierPath> parts = balloonParts();
    for (auto _ : state)
        benchmark::DoNotOptimize(combineBezierPaths(parts));
}
BENCHMARK(BM_OutlineOfBalloonOf3BubblesAnd4Tails)->Unit(benchmark::kMicrosecond);

static void BM_ReferenceQtUnitedOfBalloon(benchmark::State& state)
{
    std::vector<QPainterPath> parts;
    for (const BezierPath& part : balloonParts())
        parts.push_back(part.toQPainterPath());
    for (auto _ : state) {
        QPainterPath united;
        for (const QPainterPath& part : parts)
            united = united.united(part);
        benchmark::DoNotOptimize(united);
    }
}
BENCHMARK(BM_ReferenceQtUnitedOfBalloon)->Unit(benchmark::kMicrosecond);

// A cloud's outline: an oval and a ring of n overlapping circles, merged without holes. Many
// circles overlap each other, so the merge traces thousands of crossings.
static std::vector<BezierPath> cloudCircles(int n)
{
    std::vector<BezierPath> paths = {oval(Point(0, 0), 40, 40, 4)};
    for (int i = 0; i < n; ++i) {
        const double angle = 2 * 3.14159265358979323846 * i / n;
        const float radius = (100.0f / float(n) + 20 + 10 * float((i * 37) % 100) / 100.0f) / 2;
        paths.push_back(oval(Point(float(30 * std::cos(angle)), float(30 * std::sin(angle))), radius, radius, 4));
    }
    return paths;
}

static void BM_OutlineOfCloudCircles(benchmark::State& state)
{
    const std::vector<BezierPath> paths = cloudCircles(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(outlineBezierPaths(paths));
}
BENCHMARK(BM_OutlineOfCloudCircles)->Arg(16)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// Reference: Qt's union of the same circles, one after the other.
static void BM_ReferenceQtUnitedOfCloudCircles(benchmark::State& state)
{
    std::vector<QPainterPath> paths;
    for (const BezierPath& path : cloudCircles(int(state.range(0))))
        paths.push_back(path.toQPainterPath());
    for (auto _ : state) {
        QPainterPath united;
        for (const QPainterPath& path : paths)
            united = united.united(path);
        benchmark::DoNotOptimize(united);
    }
}
BENCHMARK(BM_ReferenceQtUnitedOfCloudCircles)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

// 10,000 segments: lines and curves in several closed subpaths.
static const BezierPath& tenThousandSegments()
{
    static const BezierPath path = [] {
        BezierPath p;
        p.moveToPoint(Point(0, 0));
        for (int i = 1; i <= 10000; ++i) {
            const float x = float(i % 500) * 1.25f, y = float(i / 500) * 20.5f;
            if (i % 2)
                p.lineToPoint(Point(x, y + 3.75f));
            else
                p.curveToPoint(Point(x, y), Point(x - 0.625f, y + 10), Point(x - 0.3125f, y - 10));
            if (i % 1000 == 0) {
                p.closePath();
                p.moveToPoint(Point(x, y));
            }
        }
        return p;
    }();
    return path;
}

static void BM_WritePathText10000Segments(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(stringFromBezierPath(tenThousandSegments()));
}
BENCHMARK(BM_WritePathText10000Segments)->Unit(benchmark::kMillisecond);

static void BM_ReadPathText10000Segments(benchmark::State& state)
{
    const QString text = stringFromBezierPath(tenThousandSegments());
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathFromString(text));
}
BENCHMARK(BM_ReadPathText10000Segments)->Unit(benchmark::kMillisecond);

// Reference: formatting and scanning the same count of numbers (four per segment on average)
// with the C-locale number helpers alone.
static void BM_ReferenceNumbersOf10000Segments(benchmark::State& state)
{
    for (auto _ : state) {
        QString text;
        for (int i = 0; i < 40000; ++i) {
            text += formatFixed(double(i) * 0.3125);
            text += QLatin1Char(' ');
        }
        double sum = 0;
        QStringView view(text);
        while (!view.isEmpty()) {
            double v = 0;
            const qsizetype used = scanNumber(view, &v);
            sum += v;
            view = view.mid(used + 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReferenceNumbersOf10000Segments)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
