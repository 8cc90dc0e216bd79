// Reading the older document dialect: the style string of a typical text run (goal: under 5 µs),
// beside a plain split of the same string into properties and values; and a stylesheet element
// of 200 named styles of every type (goal: under 20 ms), beside making the same 206 styles from
// the built-in values without reading any setting.
#include "Documents/Legacy/Object+XML.h"
#include "Documents/Legacy/Stylesheet+XML.h"

#include "BenchmarkMain.h"

#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/Stylesheet.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QHash>

#include <benchmark/benchmark.h>

#include <tinyxml2.h>

namespace {

using namespace Qt::StringLiterals;

const QByteArray kRunStyle =
    "font: 18 DejaVuSans-Bold normal bold DejaVu Sans; color: 0.1 0.1 0.1 1; text-align: center; letter-spacing: 0.5";

void BM_CssToAttributes(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(cssToAttributes(kRunStyle));
}
BENCHMARK(BM_CssToAttributes);

// Reference: the declarations split into a hash of property and value texts.
void BM_SplitStyleReference(benchmark::State& state)
{
    for (auto _ : state) {
        QHash<QByteArray, QByteArray> declarations;
        for (const QByteArray& declaration : kRunStyle.split(';')) {
            const qsizetype colon = declaration.indexOf(':');
            if (colon > 0)
                declarations.insert(declaration.left(colon).trimmed(), declaration.mid(colon + 1).trimmed());
        }
        benchmark::DoNotOptimize(declarations);
    }
}
BENCHMARK(BM_SplitStyleReference);

const char* const kTypeWords[] = {"Page", "Cell", "Caption", "Bubble", "SFX", "Image"};
const char* const kClasses[] = {"Sheet", "Panel", "Caption", "Balloon", "Lettering", "Image"};

// The element classes of the dialect's types, for the default styles (the real classes register
// themselves when they are built into the library).
void registerStandInClasses()
{
    const QStringList fragments{u"fill"_s, u"font"_s, u"text"_s, u"shadow"_s, u"stroke"_s,
                                u"shape"_s, u"balloon"_s, u"image"_s, u"lettering"_s};
    for (const char* name : kClasses) {
        if (!StyleClassRegistry::isRegistered(QString::fromLatin1(name)))
            StyleClassRegistry::registerClass(QString::fromLatin1(name), {[fragments] { return fragments; }, {}});
    }
    (void)ResourcesManager::sharedResourcesManager();
}

QByteArray stylesheetText(int namedStyles)
{
    QByteArray text = "<stylesheet>";
    auto setting = [](const QByteArray& name, const QByteArray& value) {
        return "<setting name=\"" + name + "\">" + value + "</setting>";
    };
    for (const char* word : kTypeWords)
        text += setting(QByteArray(word) + ".ShadowXOffset", "0.25");
    for (int t = 0; t < 6; ++t) {
        const QByteArray word = kTypeWords[t];
        text += "<styles name=\"" + word + "\">";
        for (int i = t; i < namedStyles; i += 6) {
            text += "<style name=\"Style " + QByteArray::number(i) + "\">";
            text += setting(word + ".FrameColor", "<color r=\"0.5\" g=\"0.25\" b=\"0\" a=\"1\"/>");
            text += setting(word + ".FrameWidth", QByteArray::number(1 + i % 5));
            text += setting(word + ".DrawShadow", "1");
            text += setting(word + ".ShadowYOffset", "0.2");
            text += setting(word + ".BackgroundColor", "<color r=\"1\" g=\"1\" b=\"0.9\" a=\"1\"/>");
            text += setting(word + ".GradientFillColor", "<color r=\"0\" g=\"0\" b=\"1\" a=\"1\"/>");
            text += setting(word + ".Font", "<font name=\"DejaVuSans\" size=\"14\" family=\"DejaVu Sans\" style=\"normal\" weight=\"normal\"/>");
            text += "</style>";
        }
        text += "</styles>";
    }
    return text + "</stylesheet>";
}

void BM_StylesheetOf200NamedStyles(benchmark::State& state)
{
    registerStandInClasses();
    const QByteArray text = stylesheetText(200);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.constData(), size_t(text.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(StylesheetXML::stylesheetFromXML(document.RootElement()));
    state.SetLabel("206 styles, 1406 settings");
}
BENCHMARK(BM_StylesheetOf200NamedStyles)->Unit(benchmark::kMillisecond);

// Reference: the same styles made from the built-in values and filed, without any setting.
void BM_BuiltInStylesReference(benchmark::State& state)
{
    registerStandInClasses();
    for (auto _ : state) {
        auto stylesheet = std::make_shared<Stylesheet>();
        for (int i = 0; i < 206; ++i) {
            const QString type = QString::fromLatin1(kClasses[i % 6]);
            stylesheet->addStyle(Stylesheet::defaultStyleForType(type), type);
        }
        benchmark::DoNotOptimize(stylesheet);
    }
}
BENCHMARK(BM_BuiltInStylesReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    return runBenchmarks(argc, argv, true);
}
