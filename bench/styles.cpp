// Style reads as drawing does them (typed and colour values of a full default style) beside a
// plain QVariantMap look-up, and the default stylesheet of a new comic beside filling plain
// maps with as many values.
#include <QByteArray>

#include "AllocationCounter.h"
#include "BenchmarkMain.h"

#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "Platform/Drawing/Color.h"

#include <QGuiApplication>

namespace {

const QStringList kAllFragments{StyleFragmentFill,      StyleFragmentFont,       StyleFragmentText,
                                StyleFragmentShadow,    StyleFragmentStroke,     StyleFragmentThreeD,
                                StyleFragmentComposite, StyleFragmentReflection, StyleFragmentShape,
                                StyleFragmentBalloon,   StyleFragmentImage,      StyleFragmentLettering};

// The seven types of a new comic, with fragments like theirs.
const std::vector<std::pair<QString, QStringList>>& comicTypes()
{
    static const std::vector<std::pair<QString, QStringList>> types{
        {QStringLiteral("BenchSheet"), {StyleFragmentFill}},
        {QStringLiteral("BenchBalloon"), {StyleFragmentFill, StyleFragmentFont, StyleFragmentText, StyleFragmentShadow,
                                          StyleFragmentStroke, StyleFragmentThreeD, StyleFragmentComposite,
                                          StyleFragmentReflection, StyleFragmentShape, StyleFragmentBalloon}},
        {QStringLiteral("BenchCaption"), {StyleFragmentFill, StyleFragmentFont, StyleFragmentText, StyleFragmentShadow,
                                          StyleFragmentStroke, StyleFragmentComposite, StyleFragmentShape}},
        {QStringLiteral("BenchGroupElement"), {StyleFragmentShadow, StyleFragmentComposite, StyleFragmentReflection}},
        {QStringLiteral("BenchImage"), {StyleFragmentShadow, StyleFragmentStroke, StyleFragmentComposite,
                                        StyleFragmentReflection, StyleFragmentImage, StyleFragmentShape}},
        {QStringLiteral("BenchLettering"), {StyleFragmentFill, StyleFragmentFont, StyleFragmentShadow, StyleFragmentStroke,
                                            StyleFragmentThreeD, StyleFragmentComposite, StyleFragmentLettering}},
        {QStringLiteral("BenchPanel"), {StyleFragmentFill, StyleFragmentShadow, StyleFragmentStroke,
                                        StyleFragmentComposite, StyleFragmentShape}},
    };
    return types;
}

void registerTypes()
{
    static const bool registered = [] {
        StyleClassRegistry::registerClass(QStringLiteral("BenchEverything"), {[] { return kAllFragments; }, {}});
        for (const auto& [name, fragments] : comicTypes()) {
            const QStringList list = fragments;
            StyleClassRegistry::registerClass(name, {[list] { return list; }, {}});
        }
        (void)ResourcesManager::sharedResourcesManager();
        return true;
    }();
    (void)registered;
}

std::shared_ptr<StyleDef> fullStyle()
{
    registerTypes();
    static const std::shared_ptr<StyleDef> style = Stylesheet::defaultStyleForType(QStringLiteral("BenchEverything"));
    return style;
}

void BM_StyleFloatRead(benchmark::State& state)
{
    const auto style = fullStyle();
    const QString key = StyleStrokeWidth;
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(style->floatValueForKey(key));
}
BENCHMARK(BM_StyleFloatRead);

void BM_StyleBoolRead(benchmark::State& state)
{
    const auto style = fullStyle();
    const QString key = StyleShadowEnabled;
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(style->boolValueForKey(key));
}
BENCHMARK(BM_StyleBoolRead);

void BM_StyleColorRead(benchmark::State& state)
{
    const auto style = fullStyle();
    const QString key = StyleStrokeColor;
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(style->valueForKey(key).value<Color>());
}
BENCHMARK(BM_StyleColorRead);

void BM_ReferenceQVariantMapLookup(benchmark::State& state)
{
    QVariantMap map;
    const auto style = fullStyle();
    for (const QString& key : style->keys())
        map.insert(key, style->valueForUndefinedKey(key));
    const QString key = StyleStrokeWidth;
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(map.value(key).toFloat());
}
BENCHMARK(BM_ReferenceQVariantMapLookup);

void BM_DefaultStylesheetForNewComic(benchmark::State& state)
{
    registerTypes();
    QStringList types;
    for (const auto& entry : comicTypes())
        types << entry.first;
    AllocationCounter allocations(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(Stylesheet::defaultStylesheetForTypes(types));
}
BENCHMARK(BM_DefaultStylesheetForNewComic)->Unit(benchmark::kMicrosecond);

// As many values of the same kinds put into plain maps, one per type.
void BM_ReferenceFillingPlainMaps(benchmark::State& state)
{
    registerTypes();
    std::vector<std::vector<std::pair<QString, QVariant>>> values;
    for (const auto& entry : comicTypes()) {
        const auto style = Stylesheet::defaultStyleForType(entry.first);
        std::vector<std::pair<QString, QVariant>> list;
        for (const QString& key : style->keys())
            list.emplace_back(key, style->valueForUndefinedKey(key));
        values.push_back(std::move(list));
    }
    AllocationCounter allocations(state);
    for (auto _ : state) {
        std::vector<QVariantMap> maps(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            for (const auto& [key, value] : values[i])
                maps[i].insert(key, value);
        benchmark::DoNotOptimize(maps);
    }
}
BENCHMARK(BM_ReferenceFillingPlainMaps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
