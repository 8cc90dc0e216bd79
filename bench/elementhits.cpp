// Elements on the paths of every click and every restyle: finding the element under the mouse
// among 200 turned smart-shape elements (aim: under 1 ms a query), beside testing the same
// points against the 200 turned frames only; and working out the redraw rectangles of all 200
// with stroke, shadow and reflection on (aim: under 2 ms), beside the turned frames' bounds.
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"

#include "BenchmarkMain.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kElementCount = 200;
constexpr int kQueryCount = 256;

struct Setup
{
    Setup()
    {
        style = std::make_shared<StyleDef>();
        style->setBoolValue(true, StyleFillEnabled);
        style->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
        style->setBoolValue(true, StyleStrokeEnabled);
        style->setFloatValue(3, StyleStrokeWidth);
        style->setIntValue(0, StyleStrokeJoinStyle);
        style->setIntValue(0, StyleStrokeCapStyle);
        style->setBoolValue(true, StyleShadowEnabled);
        style->setFloatValue(5, StyleShadowBlurRadius);
        style->setFloatValue(4, StyleShadowXOffset);
        style->setFloatValue(6, StyleShadowYOffset);
        style->setBoolValue(true, StyleReflectionEnabled);
        style->setFloatValue(0.5f, StyleReflectionLength);
        style->setIntValue(3, StyleReflectionOffset);
        style->setBoolValue(false, StyleThreeDEnabled);

        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 1224, 792), style);
        std::mt19937 random(2112);
        std::uniform_real_distribution<float> x(0, 1100), y(0, 700), size(30, 140), turn(-45, 45);
        // Every smart shape in turn, those with varieties among them.
        for (int i = 0; i < kElementCount; ++i) {
            auto element = makeModelObject<Element>(Rect(x(random), y(random), size(random), size(random)),
                                                    sheet.get(), style);
            element->setValueForKey(u"smartShape%1"_s.arg(i % 26), StyleShapeID);
            element->setAngle(turn(random));
            element->setInitialized(true);
            sheet->addElement(element);
            elements.push_back(element);
        }
        for (int i = 0; i < kQueryCount; ++i)
            queries.push_back(Point(x(random), y(random)));
        QCoreApplication::processEvents();
    }
    ~Setup()
    {
        sheet->clean();
        QCoreApplication::processEvents();
    }

    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    std::vector<std::shared_ptr<Element>> elements;
    std::vector<Point> queries;
};

Setup& setup()
{
    static Setup* shared = new Setup();
    return *shared;
}

// Reference: the same points tested against the 200 turned frames, front to back.
void BM_PointInTurnedFrames(benchmark::State& state)
{
    Setup& s = setup();
    size_t next = 0;
    for (auto _ : state) {
        const Point p = s.queries[next++ % s.queries.size()];
        const Element* hit = nullptr;
        for (auto it = s.elements.rbegin(); it != s.elements.rend() && !hit; ++it)
            if (PointInRect((*it)->convertPoint(p), (*it)->frame()))
                hit = it->get();
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_PointInTurnedFrames)->Unit(benchmark::kMicrosecond);

void BM_ElementAtPoint(benchmark::State& state)
{
    Setup& s = setup();
    size_t next = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.sheet->elementAtPoint(s.queries[next++ % s.queries.size()]));
}
BENCHMARK(BM_ElementAtPoint)->Unit(benchmark::kMicrosecond);

// Reference: the turned frames' bounds of all 200.
void BM_TurnedBoundsOfAll(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        for (const auto& element : s.elements)
            benchmark::DoNotOptimize(element->boundsOfRotatedFrame());
}
BENCHMARK(BM_TurnedBoundsOfAll)->Unit(benchmark::kMicrosecond);

void BM_RecalcRedrawRectOfAll(benchmark::State& state)
{
    Setup& s = setup();
    for (auto _ : state)
        for (const auto& element : s.elements)
            element->recalcRedrawRect();
}
BENCHMARK(BM_RecalcRedrawRectOfAll)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
