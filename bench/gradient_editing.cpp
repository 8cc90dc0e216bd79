// One drag step of a stop on a 16-stop gradient with the repaints it causes (the strip, the
// position editor and the well the panel edits), against the same repaints without the edit;
// and the colour grid's hit test, against a bare division of the point by the cell size.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Palettes/DWColorView.h"
#include "Palettes/DWGradientColorEditor.h"
#include "Palettes/DWGradientPanel.h"
#include "Palettes/DWGradientPositionEditor.h"
#include "Palettes/DWGradientWell.h"
#include "Styles/DWGradient.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Holds one drag open for its whole lifetime: the constructor presses the button on the strip and
// the destructor releases it, so moves sent in between belong to the same drag.
struct PanelOnWell
{
    PanelOnWell()
    {
        window.resize(200, 100);
        well = new DWGradientWell(&window);
        well->setGeometry(10, 10, 48, 28);
        auto gradient = std::make_shared<DWGradient>();
        gradient->setType(DWGradient::Linear);
        // Adds 14 stops strictly between the ends, from 1/15 to 14/15. Hues stop at 13/14, because
        // hue 1 would be the same red as hue 0.
        for (int i = 0; i < 14; ++i)
            gradient->addColorStopWithColor(Color::colorWithCalibratedHue(float(i) / 14, 1, 1, 1), float(i + 1) / 15);
        well->setGradient(gradient);
        window.show();
        well->activate();
        // Fetched only after activate(), since the lines below rely on a panel being there.
        panel = DWGradientPanel::existingGradientPanel();
        strip = panel->colorEditor();
        QCoreApplication::processEvents();
        press(QEvent::MouseButtonPress, strip->width() / 2.0);
    }
    ~PanelOnWell() { press(QEvent::MouseButtonRelease, strip->width() / 2.0); }
    void press(QEvent::Type type, qreal x)
    {
        // The buttons argument gives the state after the event, so it is empty for a release and
        // holds the left button otherwise.
        QMouseEvent event(type, QPointF(x, 30), strip->mapToGlobal(QPointF(x, 30)), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &event);
    }
    void repaint()
    {
        strip->repaint();
        panel->positionEditor()->repaint();
        well->repaint();
    }

    // The window owns the well as its child; the other pointers are borrowed and not deleted here.
    QWidget window;
    DWGradientWell* well;
    DWGradientPanel* panel;
    DWGradientColorEditor* strip;
};

void BM_DragStepOfAStopWithRepaints(benchmark::State& state)
{
    PanelOnWell setup;
    int i = 0;
    for (auto _ : state) {
        // x runs from 20 to 219 and then jumps back to 20, so successive moves differ in position.
        setup.press(QEvent::MouseMove, 20 + (i++ % 200));
        setup.repaint();
    }
}
BENCHMARK(BM_DragStepOfAStopWithRepaints)->Unit(benchmark::kMicrosecond);

void BM_ReferenceRepaintsOnly(benchmark::State& state)
{
    // The same setup also holds the button down here, so only the moves set the two benchmarks
    // apart.
    PanelOnWell setup;
    for (auto _ : state)
        setup.repaint();
}
BENCHMARK(BM_ReferenceRepaintsOnly)->Unit(benchmark::kMicrosecond);

void BM_ColorGridHitTest(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // The multipliers scatter the points over 0 to 189 across and 0 to 159 down: i = 6 gives
        // (32, 158).
        benchmark::DoNotOptimize(DWColorView::cellAtPoint(QPointF((i * 37) % 190, (i * 53) % 160)));
        ++i;
    }
}
BENCHMARK(BM_ColorGridHitTest);

void BM_ReferenceDivision(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        // Uses the same points as the hit test; (32, 158) becomes cell (2, 10), as int() drops the
        // fraction.
        benchmark::DoNotOptimize(QPoint(int(((i * 37) % 190) / 15.0), int(((i * 53) % 160) / 15.0)));
        ++i;
    }
}
BENCHMARK(BM_ReferenceDivision);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
