// The 3-D look is drawn for lettering and balloons on every redraw of a sheet, and smart shapes
// are rebuilt on every drag step of a panel or balloon. Each case runs beside a reference in the
// same run: building and drawing the extrusion of a word against a plain fill and stroke of the
// same outline into the same image; the smart shapes against the platform's own rectangle.
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ThreeDPathRenderer.h"

#include "BenchmarkMain.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPen>

#include <benchmark/benchmark.h>

namespace {

// Twenty glyphs of DejaVu Sans fitted to 1000 wide.
const BezierPath& word()
{
    static const BezierPath path = [] {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(100);
        return *bezierPathFromString(QStringLiteral("ExtrudedComicLetters"), &font,
                                     Rect(0, 40, 1000, 200), true);
    }();
    return path;
}

void setUp(ThreeDPathRenderer& renderer)
{
    renderer.setPath(word());
    renderer.setColor(Color::colorWithCalibratedRed(1.0f, 0.9f, 0.5f, 1.0f));
    renderer.setEdgesColor(Color::blackColor());
    renderer.setLightAngle(30);
}

void BM_PlainFillAndStroke_Reference(benchmark::State& state)
{
    QImage image(1000, 300, QImage::Format_ARGB32_Premultiplied);
    const BezierPath& path = word();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(255, 230, 128));
        path.fill(painter);
        painter.setPen(QPen(Qt::black));
        path.stroke(painter);
    }
}
BENCHMARK(BM_PlainFillAndStroke_Reference)->Unit(benchmark::kMillisecond);

void BM_ThreeDWordBuildAndFirstDraw(benchmark::State& state)
{
    QImage image(1000, 300, QImage::Format_ARGB32_Premultiplied);
    size_t faces = 0;
    for (auto _ : state) {
        image.fill(Qt::white);
        ThreeDPathRenderer renderer;
        setUp(renderer);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.draw(painter);
        faces = renderer.faces().size();
    }
    state.counters["faces"] = double(faces);
}
BENCHMARK(BM_ThreeDWordBuildAndFirstDraw)->Unit(benchmark::kMillisecond);

void BM_ThreeDWordRedrawCachedFaces(benchmark::State& state)
{
    QImage image(1000, 300, QImage::Format_ARGB32_Premultiplied);
    ThreeDPathRenderer renderer;
    setUp(renderer);
    renderer.bounds();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.draw(painter);
    }
}
BENCHMARK(BM_ThreeDWordRedrawCachedFaces)->Unit(benchmark::kMillisecond);

// The style's built-in shape values.
SmartShapeValues styleValues(int count)
{
    SmartShapeValues values;
    values.insetX = 10;
    values.insetY = 10;
    values.handleX = 40;
    values.handleY = 40;
    values.pointCount = count;
    values.pointOffset = 40;
    return values;
}

void BM_PlatformRectangle_Reference(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BezierPath::bezierPathWithRect(Rect(0, 0, 200, 100)));
}
BENCHMARK(BM_PlatformRectangle_Reference)->Unit(benchmark::kMicrosecond);

void BM_SmartShape200x100(benchmark::State& state)
{
    const int type = int(state.range(0));
    const SmartShapeValues values = styleValues(5);
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithSmartShapeRect(Rect(0, 0, 200, 100), values, type));
}
BENCHMARK(BM_SmartShape200x100)->DenseRange(0, kSmartShapeTypeCount - 1)->Unit(benchmark::kMicrosecond);

void BM_Cloud12At200x100(benchmark::State& state)
{
    const SmartShapeValues values = styleValues(12);
    for (auto _ : state)
        benchmark::DoNotOptimize(bezierPathWithSmartShapeRect(Rect(0, 0, 200, 100), values, 20));
}
BENCHMARK(BM_Cloud12At200x100)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
