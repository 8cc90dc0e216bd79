// Balloon and lettering outlines on the paths a redraw after an edit takes:
// - the outline of a balloon of 3 bubbles, 2 connection tails and 2 plain tails with every
//   tail outline made anew (aim: under 5 ms), beside the union of the 3 bubble outlines alone;
// - 20 glyphs of lettering warped into a bent envelope (aim: under 5 ms), beside the same
//   glyphs fitted into the envelope's bounds without warping;
// - the outline of a thought balloon whose tail's head lies 1,000 to 3,700,000 points away (aim:
//   bounded, not growing with the distance beyond the largest page).
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/Comic.h"
#include "Model/ConnectionTailPart.h"
#include "Model/Lettering.h"
#include "Model/LetteringPart.h"
#include "Model/Sheet.h"
#include "Model/TailPart.h"
#include "Platform/Drawing/Color.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"

#include "BenchmarkMain.h"

#include <QFont>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Scene
{
    Scene()
    {
        style = std::make_shared<StyleDef>();
        style->setBoolValue(true, StyleFillEnabled);
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        style->setValueForKey(registry.defaultResourceOfType(kResourceTypeBubble), StyleShapeID);
        style->setValueForKey(registry.defaultResourceOfType(kResourceTypeTail), StyleBalloonTailID);
        QFont font(u"DejaVu Sans"_s);
        font.setPointSizeF(24);
        style->setValueForKey(QVariant::fromValue(font), StyleFontFont);
        sheet = makeModelObject<Sheet>(&comic, Rect(0, 0, 612, 792), style);
    }
    ~Scene() { sheet->clean(); }
    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
};

struct ThreeBubbles : Scene
{
    ThreeBubbles()
    {
        balloon = makeModelObject<Balloon>(Rect(100, 100, 200, 120), sheet.get(), style);
        for (const Rect& r : {Rect(180, -40, 140, 80), Rect(340, -10, 120, 90)})
            balloon->addPart(std::make_shared<BubblePart>(balloon.get(), AttributedString(u"more"_s), r));
        auto second = std::make_shared<TailPart>(balloon.get(), Rect());
        second->setBubble(std::dynamic_pointer_cast<BubblePart>(balloon->parts()[2]));
        second->setHead(Point(260, 160));
        balloon->addPart(second);
    }
    ~ThreeBubbles() { balloon->clean(); }
    std::shared_ptr<Balloon> balloon;
};

// Reference: the union of the three bubble outlines alone.
void BM_UnionOfThreeBubbles(benchmark::State& state)
{
    ThreeBubbles scene;
    std::vector<BezierPath> bodies;
    for (const auto& part : scene.balloon->parts())
        if (qobject_cast<BubblePart*>(part.get()))
            bodies.push_back(part->transformedPath());
    for (auto _ : state) {
        const BezierPath united = combineBezierPaths(bodies);
        benchmark::DoNotOptimize(united.elementCount());
    }
}
BENCHMARK(BM_UnionOfThreeBubbles)->Unit(benchmark::kMicrosecond);

void BM_BalloonOutlineUncached(benchmark::State& state)
{
    ThreeBubbles scene;
    int tails = 0;
    for (const auto& part : scene.balloon->parts())
        tails += qobject_cast<TailPart*>(part.get()) ? 1 : 0;
    for (auto _ : state) {
        for (const auto& part : scene.balloon->parts())
            if (auto* tail = qobject_cast<TailPart*>(part.get()))
                tail->_dropCachedPath();
        const BezierPath outline = scene.balloon->_calcOutlinePath();
        benchmark::DoNotOptimize(outline.elementCount());
    }
    state.counters["tails"] = tails;
}
BENCHMARK(BM_BalloonOutlineUncached)->Unit(benchmark::kMicrosecond);

// A thought balloon whose head is dragged the benchmark's argument in points down and across.
void BM_ThoughtBalloonFarTail(benchmark::State& state)
{
    Scene scene;
    const auto balloon = makeModelObject<Balloon>(Rect(100, 100, 200, 120), scene.sheet.get(), scene.style);
    const auto tail = balloon->tails().front();
    tail->setValueForKey(u"smartTail0"_s, StyleBalloonTailID);
    const float distance = float(state.range(0));
    tail->setHead(Point(distance * 0.6f, distance * 0.8f));
    int ovals = 0;
    for (auto _ : state) {
        tail->_dropCachedPath();
        const BezierPath outline = balloon->_calcOutlinePath();
        ovals = 0;
        for (int i = 0; i < outline.elementCount(); ++i)
            ovals += outline.elementAtIndex(i) == BezierPathElement::MoveTo ? 1 : 0;
        benchmark::DoNotOptimize(outline.elementCount());
    }
    state.counters["loops"] = ovals;
    balloon->clean();
}
BENCHMARK(BM_ThoughtBalloonFarTail)->Arg(1000)->Arg(5000)->Arg(20000)->Arg(370000)->Arg(3700000)
    ->Unit(benchmark::kMillisecond);

struct BentLettering : Scene
{
    BentLettering()
    {
        lettering = makeModelObject<Lettering>(Rect(50, 50, 400, 120), AttributedString(u"KAPOW!! WHAM! BLAM!!"_s),
                                               sheet.get(), style);
        BezierPath envelope;
        envelope.moveToPoint(Point(0, 30));
        envelope.curveToPoint(Point(400, 0), Point(120, -30), Point(280, 50));
        envelope.curveToPoint(Point(380, 150), Point(430, 60), Point(360, 110));
        envelope.curveToPoint(Point(20, 120), Point(260, 190), Point(120, 90));
        envelope.lineToPoint(Point(0, 30));
        envelope.closePath();
        part = std::dynamic_pointer_cast<LetteringPart>(lettering->parts().front());
        part->setBilbedPath(envelope);
    }
    ~BentLettering() { lettering->clean(); }
    std::shared_ptr<Lettering> lettering;
    std::shared_ptr<LetteringPart> part;
};

// Reference: the glyphs only fitted into the envelope's bounds.
void BM_LetteringFittedNotWarped(benchmark::State& state)
{
    BentLettering scene;
    const BezierPath glyphs = scene.part->_unbilbedOutlinePath();
    const Rect bounds = scene.part->path().bounds();
    for (auto _ : state) {
        BezierPath fitted = glyphs;
        fitPathToRect(fitted, bounds);
        benchmark::DoNotOptimize(fitted.elementCount());
    }
}
BENCHMARK(BM_LetteringFittedNotWarped)->Unit(benchmark::kMicrosecond);

void BM_LetteringWarpedIntoBentEnvelope(benchmark::State& state)
{
    BentLettering scene;
    int glyphs = 0;
    for (auto _ : state) {
        const std::vector<BezierPath> warped = scene.part->transformedGlyphs();
        glyphs = int(warped.size());
        benchmark::DoNotOptimize(warped.data());
    }
    state.counters["glyphs"] = glyphs;
}
BENCHMARK(BM_LetteringWarpedIntoBentEnvelope)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
