// Warping is on the drag path of balloons, tails and lettering, and brushes warp their artwork
// on every redraw of a brushed outline. Each case runs beside a reference in the same run:
// warping against reading the same source into segments with their arc lengths, the brush
// against stroking the same path with a plain pen into the same image.
#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"
#include "BrenkPathKit/DWVectorBrush.h"

#include "BenchmarkMain.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A closed band 1000 long and 40 high whose edges wave: 100 curves along the top, 100 back
// along the bottom.
BezierPath wavyBand()
{
    BezierPath path;
    path.moveToPoint({0, 20});
    for (int i = 0; i < 100; ++i) {
        const float x = float(i) * 10;
        path.curveToPoint({x + 10, 20}, {x + 3, 26}, {x + 7, 14});
    }
    path.lineToPoint({1000, -20});
    for (int i = 99; i >= 0; --i) {
        const float x = float(i) * 10;
        path.curveToPoint({x, -20}, {x + 7, -26}, {x + 3, -14});
    }
    path.closePath();
    return path;
}

// An open spine of ten curves meandering across a page.
BezierPath meanderingSpine()
{
    BezierPath path;
    path.moveToPoint({50, 400});
    for (int i = 0; i < 10; ++i) {
        const float x = 50 + float(i) * 90;
        const float swing = i % 2 == 0 ? 150 : -150;
        path.curveToPoint({x + 90, 400}, {x + 30, 400 + swing}, {x + 60, 400 + swing});
    }
    return path;
}

// A path of 1000 points winding over a 1024 x 1024 image.
BezierPath winding1000()
{
    BezierPath path;
    for (int i = 0; i < 1000; ++i) {
        const double t = double(i) / 999.0;
        const Point p(float(60 + 900 * t), float(512 + 380 * std::sin(t * 6 * M_PI)
                                                     * std::cos(t * 1.5 * M_PI)));
        if (i == 0)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
    }
    return path;
}

// Three coloured pieces of artwork, as brushes in the resource folder look: a band with
// curved edges and two marks on it.
DWVectorBrush threeColourBrush()
{
    DWVectorBrush brush;
    BezierPath band;
    band.moveToPoint({0, -8});
    band.curveToPoint({100, -8}, {30, -12}, {70, -4});
    band.lineToPoint({100, 8});
    band.curveToPoint({0, 8}, {70, 12}, {30, 4});
    band.closePath();
    brush.addPath(band, Color::colorWithCalibratedRed(0.1f, 0.1f, 0.1f, 1));
    brush.addPath(BezierPath::bezierPathWithOvalInRect(Rect(20, -4, 20, 8)),
                  Color::colorWithCalibratedRed(1, 0.3f, 0, 1));
    brush.addPath(BezierPath::bezierPathWithRect(Rect(60, -3, 25, 6)),
                  Color::colorWithCalibratedRed(0, 0.4f, 1, 0.8f));
    brush.center();
    brush.setWidth(16);
    return brush;
}

void BM_ReadSourceSegments_Reference(benchmark::State& state)
{
    const BezierPath source = wavyBand();
    for (auto _ : state) {
        std::vector<DWBezier> segments = bezierArray(source);
        float total = 0;
        for (const DWBezier& s : segments)
            total += s.arcLength();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ReadSourceSegments_Reference)->Unit(benchmark::kMicrosecond);

void BM_Warp200SegmentsAlong10SegmentSpine(benchmark::State& state)
{
    const BezierPath source = wavyBand();
    const BezierPath spine = meanderingSpine();
    int elements = 0;
    for (auto _ : state) {
        const BezierPath warped = bezierPathWarpedOnPath(source, spine, 1000, 40, 30, 0);
        elements = warped.elementCount();
        benchmark::DoNotOptimize(elements);
    }
    state.counters["elements"] = elements;
}
BENCHMARK(BM_Warp200SegmentsAlong10SegmentSpine)->Unit(benchmark::kMicrosecond);

void BM_StrokePathWithPen_Reference(benchmark::State& state)
{
    const QPainterPath path = winding1000().toQPainterPath();
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(path, QPen(QColor(30, 30, 30), 16));
    }
}
BENCHMARK(BM_StrokePathWithPen_Reference)->Unit(benchmark::kMillisecond);

void BM_BrushAlong1000PointPath(benchmark::State& state)
{
    const BezierPath path = winding1000();
    const DWVectorBrush brush = threeColourBrush();
    QImage image(1024, 1024, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        brush.fillPath(painter, path);
    }
}
BENCHMARK(BM_BrushAlong1000PointPath)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
