// Styled objects on the paths every redraw and every drag take: a style value read through the
// object's overrides and its style, beside a plain property ("frame") read the same way in the
// same run (aim: at most 5 times as slow), and a burst of 1,000 overriding writes on an object
// the comic and the canvas observe, with the event-loop pass that announces the burst once
// (aim: under 10 ms for the whole).
#include "Model/Comic.h"
#include "Model/StyledObject.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"

#include "BenchmarkMain.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A style as full as a balloon's default, and an object with a few overrides of its own.
struct Setup
{
    Setup()
    {
        style = std::make_shared<StyleDef>();
        const QString fragments[] = {u"fill"_s, u"shadow"_s, u"stroke"_s, u"threeD"_s, u"composite"_s, u"shape"_s};
        for (const QString& fragment : fragments)
            for (int i = 0; i < 8; ++i)
                style->setFloatValue(float(i), fragment + u"_value"_s + QString::number(i));
        style->setFloatValue(1, StyleStrokeWidth);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
        style->setBoolValue(false, StyleShadowEnabled);
        object = makeModelObject<StyledObject>(&comic, Rect(0, 0, 100, 50), style);
        object->setFloatValue(3, StyleShadowBlurRadius);
        object->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);
        object->setIntValue(2, StyleFillType);
        QCoreApplication::processEvents();
    }
    ~Setup() { QCoreApplication::processEvents(); }

    Comic comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<StyledObject> object;
};

class Watcher : public KeyValueObserver, public StylePropertyObserver
{
public:
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord& change, void*) override
    {
        benchmark::DoNotOptimize(change.newValue.constData());
        ++count;
    }
    void stylePropertyChanged(const Notification&) override {}
    long long count = 0;
};

// Reference: a declared property through the keyed getter.
void BM_ReadFrameProperty(benchmark::State& state)
{
    Setup setup;
    const QString key = u"frame"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.object->valueForKey(key));
}
BENCHMARK(BM_ReadFrameProperty);

// A style value the object does not override: the override map is searched, then the style.
void BM_ReadStyleValueThroughOverrides(benchmark::State& state)
{
    Setup setup;
    const QString key = StyleStrokeWidth;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.object->valueForKey(key));
}
BENCHMARK(BM_ReadStyleValueThroughOverrides);

// The typed form the drawing code uses.
void BM_ReadStyleFloatThroughOverrides(benchmark::State& state)
{
    Setup setup;
    const QString key = StyleStrokeWidth;
    for (auto _ : state)
        benchmark::DoNotOptimize(setup.object->floatValueForKey(key));
}
BENCHMARK(BM_ReadStyleFloatThroughOverrides);

// 1,000 writes that each store or replace an override, observed as the comic observes (every
// property and style key, new and old values), then the pass that announces the burst.
void BM_ThousandOverridingWritesAndOnePass(benchmark::State& state)
{
    Setup setup;
    Watcher watcher;
    setup.object->addPropertyObserver(&watcher, KeyValueObservingOption::New | KeyValueObservingOption::Old, nullptr);
    const QString key = StyleStrokeWidth;
    float value = 2;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            value = value >= 50 ? 2 : value + 1;
            setup.object->setFloatValue(value, key);
        }
        QCoreApplication::processEvents();
    }
    setup.object->removePropertyObserver(&watcher);
    state.counters["notices"] = benchmark::Counter(double(watcher.count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThousandOverridingWritesAndOnePass)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // A comic's default styles name fonts, which need the GUI application's font database.
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
