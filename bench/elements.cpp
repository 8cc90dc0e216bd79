// Drawing the 30 elements of a sheet (filled, stroked, a third with a shadow, some turned) into a
// 1242 x 810 picture at zoom 1.5: the first draw, which makes every element's cached rendering
// (aim: under 60 ms), beside the redraw from those renderings in the same run (aim: at least 4
// times faster), and beside drawing the same elements directly, as print and export do.
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

#include <mutex>

namespace {

constexpr float kZoom = 1.5f;

struct SheetOfThirty
{
    SheetOfThirty()
    {
        comic.viewSettings()->setScale(kZoom);
        style = std::make_shared<StyleDef>();
        for (const QString& fragment : Stylesheet::allStyleFragments())
            Stylesheet::_setDefaultValuesInStyle(*style, fragment);
        style->setBoolValue(true, StyleFillEnabled);
        style->setIntValue(0, StyleFillType);
        style->setBoolValue(true, StyleStrokeEnabled);
        style->setIntValue(0, StyleStrokeType);
        style->setFloatValue(3, StyleStrokeWidth);
        style->setBoolValue(false, StyleShadowEnabled);
        style->setBoolValue(false, StyleReflectionEnabled);
        style->setBoolValue(false, StyleThreeDEnabled);
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 828, 540), style);
        sheet->setInitialized(true);
        QRandomGenerator random(22);
        for (int i = 0; i < 30; ++i) {
            const Rect frame(float(random.bounded(20, 700)), float(random.bounded(20, 430)),
                             float(random.bounded(40, 120)), float(random.bounded(30, 90)));
            auto element = makeModelObject<Element>(frame, sheet.get(), style);
            element->setInitialized(true);
            element->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(
                                        float(random.bounded(256)) / 255, float(random.bounded(256)) / 255, 0.6f, 1)),
                                    StyleFillColor);
            if (i % 3 == 0)
                element->setBoolValue(true, StyleShadowEnabled);
            if (i % 4 == 0)
                element->setAngle(float(random.bounded(-40, 40)));
            sheet->addElement(element);
        }
        QCoreApplication::processEvents();
        image = QImage(1242, 810, QImage::Format_ARGB32_Premultiplied);
    }
    ~SheetOfThirty()
    {
        sheet->clean();
        QCoreApplication::processEvents();
    }

    void draw(bool toScreen)
    {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, toScreen);
        painter.scale(kZoom, kZoom);
        {
            std::lock_guard lock(sheet->drawLock());
            for (const std::shared_ptr<Element>& element : sheet->elements())
                element->draw(painter);
        }
        PaintingState::forget(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }

    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    QImage image;
};

// The first draw: every element renders its cached layers, then composites them.
void BM_FirstDrawMakingCaches(benchmark::State& state)
{
    SheetOfThirty sheet;
    for (auto _ : state) {
        state.PauseTiming();
        Element::cleanContentCache();
        state.ResumeTiming();
        sheet.draw(true);
    }
}
BENCHMARK(BM_FirstDrawMakingCaches)->Unit(benchmark::kMillisecond);

// The redraw: the renderings are there and only composited.
void BM_RedrawFromCaches(benchmark::State& state)
{
    SheetOfThirty sheet;
    sheet.draw(true);
    for (auto _ : state)
        sheet.draw(true);
}
BENCHMARK(BM_RedrawFromCaches)->Unit(benchmark::kMillisecond);

// Reference: the same elements drawn directly, as output renders do.
void BM_DirectDraw(benchmark::State& state)
{
    SheetOfThirty sheet;
    for (auto _ : state)
        sheet.draw(false);
}
BENCHMARK(BM_DirectDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
