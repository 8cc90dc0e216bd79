// The object runtime on the paths every drag and every redraw take: a setter with observers
// (the comic, the canvas and an editor watch each element), the same setter unobserved, and a
// style key read through the undefined-key hook. Each case reports the heap allocations it made
// per iteration; the unobserved setter must make none.
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include "AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace Qt::StringLiterals;

namespace {

class Element : public Object
{
    Q_OBJECT
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(float angle READ angle WRITE setAngle)

public:
    Rect frame() const { return _frame; }
    void setFrame(const Rect& frame)
    {
        PropertyChange change(this, u"frame"_s);
        _frame = frame;
    }
    float angle() const { return _angle; }
    void setAngle(float angle)
    {
        PropertyChange change(this, u"angle"_s);
        _angle = angle;
    }
    void setStyleValue(const QString& key, const QVariant& value) { _overrides.insert(key, value); }

    // Style keys: the object's override, else its style's value.
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        auto it = _overrides.constFind(key);
        if (it != _overrides.constEnd())
            return *it;
        return _style.value(key);
    }
    QHash<QString, QVariant> _style;

private:
    Rect _frame;
    float _angle = 0;
    QHash<QString, QVariant> _overrides;
};

class Watcher : public KeyValueObserver
{
public:
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord& change, void*) override
    {
        benchmark::DoNotOptimize(change.newValue.constData());
        ++count;
    }
    long long count = 0;
};

// Reference: the same setter with nothing observing.
void BM_SetterUnobserved(benchmark::State& state)
{
    Element element;
    float angle = 0;
    AllocationCounter allocations(state, "allocs/iter");
    for (auto _ : state)
        element.setAngle(angle += 1);
    allocations.report();
}
BENCHMARK(BM_SetterUnobserved);

// Three observers asking for old and new values, as the comic does; one iteration is one set,
// that is three notifications.
void BM_SetterThreeObservers(benchmark::State& state)
{
    Element element;
    Watcher comic, canvas, editor;
    const auto options = KeyValueObservingOption::New | KeyValueObservingOption::Old;
    element.addObserver(&comic, u"frame"_s, options);
    element.addObserver(&canvas, u"frame"_s, options);
    element.addObserver(&editor, u"frame"_s, options);
    element.addObserver(&comic, u"angle"_s, options);  // the element is observed under other keys too
    Rect frame(0, 0, 100, 50);
    AllocationCounter allocations(state, "allocs/iter");
    for (auto _ : state) {
        frame.origin.x += 1;
        element.setFrame(frame);
    }
    allocations.report();
    state.counters["notifications"] = benchmark::Counter(double(comic.count + canvas.count + editor.count),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetterThreeObservers);

// Reference: the style table lookup itself.
void BM_StyleLookupDirect(benchmark::State& state)
{
    Element element;
    element._style.insert(u"fill_enabled"_s, true);
    const QString key = u"fill_enabled"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(element.valueForUndefinedKey(key));
}
BENCHMARK(BM_StyleLookupDirect);

// A style key read the way palettes, drawing and undo read it: valueForKey misses the
// properties and reaches the undefined-key hook.
void BM_StyleKeyThroughUndefinedKeyHook(benchmark::State& state)
{
    Element element;
    for (const char* name : {"fill_color", "fill_type", "stroke_width", "shadow_xOffset", "shadow_yOffset"})
        element._style.insert(QString::fromLatin1(name), 1.0f);
    element._style.insert(u"fill_enabled"_s, true);
    const QString key = u"fill_enabled"_s;
    AllocationCounter allocations(state, "allocs/iter");
    for (auto _ : state)
        benchmark::DoNotOptimize(element.valueForKey(key));
    allocations.report();
}
BENCHMARK(BM_StyleKeyThroughUndefinedKeyHook);

// A declared property read through key-value coding.
void BM_PropertyThroughValueForKey(benchmark::State& state)
{
    Element element;
    const QString key = u"angle"_s;
    for (auto _ : state)
        benchmark::DoNotOptimize(element.valueForKey(key));
}
BENCHMARK(BM_PropertyThroughValueForKey);

} // namespace

BENCHMARK_MAIN();

#include "runtime.moc"
