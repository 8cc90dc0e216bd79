// The font palette opened over 500 installed families (its samples made only as they are
// painted), against a plain list of the same names shown in the same run; and a keystroke of
// the resource palette's search over 500 resources, against putting the full list back alone.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "../tests/Palettes/FakeFontSource.h"
#include "Foundation/DWImage.h"
#include "Kit/DWCollectionViews.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Palettes/DWFontPalette.h"
#include "Palettes/ResourcePalette.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ResourcesProvider.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QKeyEvent>

namespace {

constexpr int kFamilies = 500;

// Since 7919 shares no factor with 1000, the 500 values of i give 500 different names in scattered
// order: i = 1 gives "Family 919", i = 2 gives "Family 838", i = 3 gives "Family 757".
std::shared_ptr<FakeFontSource> fiveHundredFamilies()
{
    std::vector<FakeFontSource::Family> families;
    std::array<QStringList, 4> lists;
    for (int i = 0; i < kFamilies; ++i) {
        // Seeded, realistic spread of names: the palette sorts them.
        const QString name = QStringLiteral("Family %1").arg((i * 7919) % 1000, 3, 10, QLatin1Char('0'));
        families.push_back({name, i % 2 ? QStringLiteral("DejaVu Serif") : QStringLiteral("DejaVu Sans"),
                            {QStringLiteral("Regular"), QStringLiteral("Bold")}});
        // The first 80 families are dealt out in turn, so each of the four lists gets 20 names; i
        // = 0, 4, 8 and so on up to 76 go to the first.
        if (i < 80)
            lists[size_t(i % 4)].append(name);
    }
    return std::make_shared<FakeFontSource>(std::move(families), std::move(lists));
}

void BM_OpeningTheFontPaletteOver500Families(benchmark::State& state)
{
    // The fake source has to be current before the palette and the font are asked for, so that the
    // lookup below goes to it and not to the fonts of the machine.
    FontSource::setCurrent(fiveHundredFamilies());
    DWFontPalette& palette = DWFontPalette::sharedFontPaletteForFontWell(nullptr);
    const QFont font = FontSource::current().fontWithName(QStringLiteral("Family 500"), 14);
    for (auto _ : state) {
        palette.showFontPaletteExpectingTab(4, font);
        // repaint() paints before it returns, which keeps the painting inside the timed part;
        // update() would only queue it.
        palette.window()->repaint();  // shown and painted
        QCoreApplication::processEvents();
        // Closing is left out of the time, and its events are handled before the clock restarts,
        // so each round begins with the palette closed and no leftover work.
        state.PauseTiming();
        palette.done();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    FontSource::setCurrent(nullptr);
}
BENCHMARK(BM_OpeningTheFontPaletteOver500Families)->Unit(benchmark::kMillisecond);

void BM_ReferenceShowingAPlainListOf500Names(benchmark::State& state)
{
    QStringList names;
    for (int i = 0; i < kFamilies; ++i)
        names.append(QStringLiteral("Family %1").arg(i, 3, 10, QLatin1Char('0')));
    DWTitlelessKeyWindow window;
    window.resize(320, 500);
    // The window owns the list as its child. The model stays on the stack, because setModel() does
    // not take ownership.
    auto* list = new QListView(&window);
    list->resize(300, 480);
    QStringListModel model;
    list->setModel(&model);
    for (auto _ : state) {
        model.setStringList(names);
        window.show();
        window.repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        window.hide();
        // Emptying the model while the clock is stopped makes the next round pay for filling the
        // list again.
        model.setStringList({});
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReferenceShowingAPlainListOf500Names)->Unit(benchmark::kMillisecond);

// Answers every reference with the same small icon or image, so drawing and filtering are measured
// with hardly any cost from the provider.
class BenchProvider : public ResourcesProvider
{
public:
    QString providerID() const override { return QStringLiteral("bench-resources"); }
    QImage iconForReference(const QString&, const QString&) override
    {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::darkCyan);
        return icon;
    }
    QVariant resourceForReference(const QString&, const QString&) override
    {
        return QVariant::fromValue(std::make_shared<DWImage>(Size(4, 4)));
    }
    QUrl resourceURLForReference(const QString&, const QString&) override { return {}; }
    void resourceChangedForReference(const QString&, const QString&) override {}
};

// Keeps the 500 resources registered and the palette open for the lifetime of one benchmark. The
// member initialisers at the end run before the constructor body, which is why the body can
// already use the provider and the palette.
struct FiveHundredResources
{
    FiveHundredResources()
    {
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        const char* words[] = {"Cloud", "Spike", "Whisper", "Shout", "Thought", "Burst", "Round", "Square"};
        // The words repeat every eight resources and the number keeps names and references
        // distinct: i = 9 becomes "Spike 9" with reference "9".
        for (int i = 0; i < kFamilies; ++i)
            registry.addResourceWithType(QStringLiteral("benchSwatch"),
                                         QStringLiteral("%1 %2").arg(QLatin1String(words[i % 8])).arg(i), provider,
                                         QString::number(i));
        palette.setResourcesType(QStringLiteral("benchSwatch"));
        palette.showResourcePalette();
        QCoreApplication::processEvents();
    }
    // The provider is still alive here, as members are destroyed after this body. Taking its
    // resources out lets the next benchmark register the same references afresh.
    ~FiveHundredResources()
    {
        palette.done();
        ResourcesManager::sharedResourcesManager().removeResourcesFromProvider(*provider);
    }
    std::shared_ptr<BenchProvider> provider = std::make_shared<BenchProvider>();
    ResourcePalette& palette = ResourcePalette::sharedResourcePalette();
};

void BM_ResourceSearchKeystrokeOver500(benchmark::State& state)
{
    FiveHundredResources resources;
    ResourcePalette& palette = resources.palette;
    for (auto _ : state) {
        // The reset is timed along with the key, because each round must start from the full list.
        // The reference below times the same reset, so the difference between the two is the
        // keystroke.
        palette.setFilter(kFilterAllFamilies);
        palette.searchField()->clear();
        // "Cloud", "Shout", "Burst", "Round", "Square": five of eight names stay.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_U, Qt::NoModifier, QStringLiteral("u"));
        // sendEvent() hands the key straight to the field and returns once it is handled, so
        // neither keyboard focus nor the event loop is needed.
        QCoreApplication::sendEvent(palette.searchField(), &press);
        palette.collectionView()->viewport()->repaint();
        benchmark::DoNotOptimize(palette.filteredResourceExemplars().size());
    }
}
BENCHMARK(BM_ResourceSearchKeystrokeOver500)->Unit(benchmark::kMicrosecond);

void BM_ReferenceRestoringTheFullList(benchmark::State& state)
{
    FiveHundredResources resources;
    ResourcePalette& palette = resources.palette;
    for (auto _ : state) {
        palette.setFilter(kFilterAllFamilies);
        palette.searchField()->clear();
        palette.collectionView()->viewport()->repaint();
        benchmark::DoNotOptimize(palette.filteredResourceExemplars().size());
    }
}
BENCHMARK(BM_ReferenceRestoringTheFullList)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    // This must come before the QApplication, whose constructor loads the platform plugin.
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
