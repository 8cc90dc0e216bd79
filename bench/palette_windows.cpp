// Placing a pop-up palette beside its anchor (a pure computation, against a plain rectangle
// intersection as reference) and showing a palette window again after it was hidden.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Kit/DWTitlelessKeyWindow.h"

#include <QApplication>
#include <QPushButton>

namespace {

void BM_PlacementBesideAnAnchor(benchmark::State& state)
{
    const QRect available(0, 0, 1920, 1080);
    int i = 0;
    for (auto _ : state) {
        // Multiplying by 37 and 53 and wrapping scatters the anchors, so successive calls meet
        // different positions, some over the right edge: i = 51 gives x = 1887, and 1887 + 40
        // passes 1920.
        const QRect anchor((i * 37) % 1900, (i * 53) % 1060, 40, 20);
        benchmark::DoNotOptimize(DWTitlelessKeyWindow::placementNextToRect(anchor, QSize(240, 180), available));
        ++i;
    }
}
BENCHMARK(BM_PlacementBesideAnAnchor);

void BM_ReferenceRectangleIntersection(benchmark::State& state)
{
    const QRect available(0, 0, 1920, 1080);
    int i = 0;
    for (auto _ : state) {
        // Same walk with a palette-sized rectangle, so some results are clipped: at i = 50, x =
        // 1850 and only 70 of the 240 columns remain.
        const QRect anchor((i * 37) % 1900, (i * 53) % 1060, 240, 180);
        benchmark::DoNotOptimize(anchor.intersected(available));
        ++i;
    }
}
BENCHMARK(BM_ReferenceRectangleIntersection);

void BM_ShowingAPaletteAgain(benchmark::State& state)
{
    QWidget document;
    document.setGeometry(100, 100, 800, 600);
    auto* anchor = new QPushButton(QStringLiteral("Open"), &document);
    anchor->setGeometry(20, 20, 80, 24);
    document.show();
    DWTitlelessKeyWindow palette;
    palette.resize(240, 180);
    // The palette owns these buttons. The last starts at 10 + 11 * 13 = 153 and ends at 165,
    // inside the height of 180.
    for (int i = 0; i < 12; ++i)
        (new QPushButton(QStringLiteral("Choice %1").arg(i), &palette))->setGeometry(10, 10 + i * 13, 200, 12);
    // The first showing stays outside the loop, so its one-time setup is not timed.
    palette.displayNextToView(anchor);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        palette.hide();
        palette.displayNextToView(anchor);
        QCoreApplication::processEvents();  // shown and painted
    }
}
BENCHMARK(BM_ShowingAPaletteAgain)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Must precede the QApplication, whose constructor loads the platform plugin.
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
