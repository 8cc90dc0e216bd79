// The style browser's pane for a stylesheet of 60 styles (15 each of balloons, captions,
// lettering and panels): built with every card's picture rendered, and one style value changed
// until its card shows the change. The references, in the same run: the same 60 prototypes made
// and drawn one after another on the calling thread, and the one balloon drawn straight into a
// picture on the calling thread. The counter "gui_blocked_ms" is how long the build keeps the main thread; the
// pictures arrive afterwards while the event loop runs.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ComicDocument.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/Sheet.h"
#include "Palettes/StyleBrowser.h"
#include "Palettes/StyleBrowserItemView.h"
#include "Platform/Drawing/Color.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Counts the style a new stylesheet already holds for each type, so the constructor adds only
// numbers 1 to 14: 4 types of 15 make the 60 in the benchmark names. It must stay at 4 or more,
// because two benchmarks look up "Balloon3".
constexpr int kStylesPerType = 15;
const QStringList kTypes{u"Balloon"_s, u"Caption"_s, u"Lettering"_s, u"Panel"_s};

struct BrowserBench
{
    // The comic is handed to the document before the two are connected. The styles are then added
    // straight to the comic's stylesheet, before any browser exists, so each browser is built from
    // the full set.
    BrowserBench()
    {
        comic = makeModelObject<Comic>();
        document = std::make_unique<ComicDocument>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        for (const QString& type : kTypes)
            for (int i = 1; i < kStylesPerType; ++i) {
                auto style = Stylesheet::defaultStyleForType(type);
                // Names run from "Balloon1" to "Balloon14" and likewise for the other types. The
                // card and single-balloon benchmarks find their style by this name.
                style->setName(type + QString::number(i));
                // The hue spreads the styles over the colour circle so that their fills differ: i
                // = 3 gives 3 / 15 = 0.2, and i = 14 gives about 0.93.
                style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedHue(float(i) / kStylesPerType, 0.6f, 0.9f, 1)),
                                      StyleFillColor);
                comic->stylesheet()->addStyle(style, type);
            }
        pane.setLayout(new QVBoxLayout);
        pane.resize(300, 900);
    }
    // The document lets go of the comic before the comic is cleaned. Relying on the members' own
    // destruction would drop the document without the comic ever being cleaned.
    ~BrowserBench()
    {
        document.reset();
        comic->clean();
    }

    std::shared_ptr<Comic> comic;
    std::unique_ptr<ComicDocument> document;
    QWidget pane;
};

// Set by main only while the benchmarks run. The bench owns a QWidget, which needs a QApplication,
// so it can't be a static object built before main.
BrowserBench* gBench = nullptr;

void BM_BuildBrowserFor60StylesWithEveryPicture(benchmark::State& state)
{
    // Sum over the iterations in milliseconds, divided by their number at the end: three builds of
    // 12 ms give 36 / 3 = 12.
    double blocked = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto browser = std::make_unique<StyleBrowser>(gBench->document.get(), &gBench->pane, &gBench->pane,
                                                      gBench->comic->stylesheet().get());
        // Read before the wait for pictures, so it covers the constructor alone, while the
        // benchmark's own time also includes the pictures' arrival.
        blocked += double(timer.nsecsElapsed()) / 1e6;
        if (!browser->waitForPictures(10000))
            state.SkipWithError("pictures did not come");
        benchmark::DoNotOptimize(browser->itemViews().size());
        // Teardown stays outside the timing. Deferred deletions are sent explicitly because
        // processEvents doesn't deliver them reliably outside a running event loop, and leftover
        // widgets would pile up in the pane that all iterations share.
        state.PauseTiming();
        browser->clean();
        browser.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["gui_blocked_ms"] = benchmark::Counter(blocked / double(state.iterations()));
}
// Wall-clock time is needed here: the pictures are drawn off the main thread, and the main
// thread's CPU time would leave that work out.
BENCHMARK(BM_BuildBrowserFor60StylesWithEveryPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMakeAndDraw60PrototypesSerially(benchmark::State& state)
{
    for (auto _ : state) {
        // One sheet serves all 60 prototypes of an iteration. Each element is cleaned right after
        // its drawing and before the sheet it was made on.
        auto sheet = makeModelObject<Sheet>(Size(500, 500), gBench->comic.get(), nullptr);
        for (const QString& type : kTypes) {
            for (const auto& style : *gBench->comic->stylesheet()->stylesForType(type)) {
                std::shared_ptr<Element> element = StyleBrowser::makePrototypeElement(type, style, sheet.get());
                benchmark::DoNotOptimize(StyleBrowser::renderPicture(*element, 1.0).constBits());
                element->clean();
            }
        }
        sheet->clean();
        // Events queued by making and cleaning the prototypes are handled within the iteration, so
        // they don't build up over the run.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ReferenceMakeAndDraw60PrototypesSerially)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StyleValueChangeRedrawsItsCard(benchmark::State& state)
{
    StyleBrowser browser(gBench->document.get(), &gBench->pane, &gBench->pane, gBench->comic->stylesheet().get());
    browser.waitForPictures(10000);
    const auto style = gBench->comic->stylesheet()->styleWithName(u"Balloon3"_s, u"Balloon"_s);
    StyleBrowserItemView* card = nullptr;
    // Matched by the identity of the style object, not by its name: the card wanted is the one
    // whose prototype uses the very style that is changed below.
    for (StyleBrowserItemView* candidate : browser.itemViews())
        if (candidate->object()->style() == style)
            card = candidate;
    if (!card) {
        state.SkipWithError("no card");
        return;
    }
    // Red and blue alternate so that each write really changes the value. Writing the same colour
    // again might give no new picture to wait for.
    bool red = false;
    for (auto _ : state) {
        red = !red;
        // Must be taken before the write. The copy shares the old picture's cache key, and a
        // different key later shows that the card has received another image.
        const QImage before = card->picture();
        style->setValueForKey(QVariant::fromValue(red ? Color::colorWithCalibratedRed(1, 0, 0, 1)
                                                      : Color::colorWithCalibratedRed(0, 0, 1, 1)),
                              StyleFillColor);
        // The change reaches the prototype on the next pass; its card is drawn again off the
        // main thread and shown when it comes.
        QElapsedTimer timer;
        timer.start();
        // Events run first so that the change can reach the prototype and start a drawing, and
        // only then is there a picture to wait for. The 2000 ms limit is checked between passes
        // and ends the loop if the key never changes.
        while (card->picture().cacheKey() == before.cacheKey() && timer.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            browser.waitForPictures(2000);
        }
    }
    browser.clean();
}
BENCHMARK(BM_StyleValueChangeRedrawsItsCard)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceDrawOneBalloonStraight(benchmark::State& state)
{
    auto sheet = makeModelObject<Sheet>(Size(500, 500), gBench->comic.get(), nullptr);
    auto balloon = makeModelObject<Balloon>(Rect(ZeroPoint, Balloon::preferedSizeForBrowser()), sheet.get(),
                                            gBench->comic->stylesheet()->styleWithName(u"Balloon3"_s, u"Balloon"_s));
    // The balloon is prepared once, outside the loop, so an iteration times the drawing alone,
    // without the making of a prototype or any passing between threads.
    balloon->setInitialized(true);
    balloon->recalcRedrawRect();
    for (auto _ : state)
        benchmark::DoNotOptimize(StyleBrowser::renderPicture(*balloon, 1.0).constBits());
    balloon->clean();
    sheet->clean();
}
BENCHMARK(BM_ReferenceDrawOneBalloonStraight)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // The platform has to be chosen before QApplication is constructed, since the application
    // loads it then. The bench comes after the application and is therefore destroyed before it,
    // as its widget requires.
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    BrowserBench bench;
    gBench = &bench;
    const int status = runBenchmarks(argc, argv, true);
    gBench = nullptr;
    return status;
}
