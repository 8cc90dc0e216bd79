// The document's commands at the size of a busy comic: the four room values the canvas asks
// around the sheets over 5,000 elements, the Delete command on 1,000 selected elements and its
// undo, and a page divided into a 10 x 10 grid of panels; each beside a plain reference doing
// the same amount of work on plain values.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Canvas/ComicView.h"
#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>

#include <algorithm>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// The elements in the shared fixture that the room benchmarks use.
constexpr int kRoomElements = 5000;
// The elements deleted, restored or moved in each round of the Delete benchmarks and their
// reference.
constexpr int kDeleted = 1000;

// A connected document with four blank sheets and a canvas that never appears on screen. Most
// benchmarks make their own, so they start without elements and with no history from another.
struct Fixture
{
    Fixture()
    {
        comic = makeModelObject<Comic>();
        document = std::make_unique<ComicDocument>();
        document->setComic(comic);
        document->_connectComicWithDocumentAndView();
        for (int i = 0; i < 4; ++i)
            comic->insertSheet(comic->newBlankOnePageSheet(), i);
        style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(800, 600);
        // The canvas joins after the sheets were inserted, so it has to be told about them in the
        // next step.
        document->setComicView(view.get());
        view->comicDidAddSheets(comic->sheets());
    }
    ~Fixture()
    {
        // Editing ends and the connections are undone while everything is still alive. Then the
        // document lets go of the canvas and is destroyed, and the comic is cleaned. The canvas
        // itself goes later, with the members, so the document never points to a destroyed one.
        document->_endEditing();
        document->_disconnectComicWithDocumentAndView();
        document->setComicView(nullptr);
        document.reset();
        comic->clean();
    }
    // Elements spread over the sheets, one in fifty hanging wholly outside its sheet.
    void fill(int count, unsigned seed)
    {
        // The canvas adjusts its bounds once, after the whole set-up.
        view->setDragInProgress(true);
        // The same seed gives the same places, so repeated rounds get equal elements.
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> place(0, 560);
        const auto sheets = comic->sheets();
        for (int i = 0; i < count; ++i) {
            // The elements are dealt out in turn: of 1,000, each of the four sheets gets 250.
            const auto& sheet = sheets[size_t(i) % sheets.size()];
            const Rect s = sheet->frame();
            Rect frame(MinX(s) + place(random), place(random), 40, 30);
            // The new y lies between -60 and -116, so with a height of 30 the element ends at -30
            // or higher. Of 1,000 elements 20 are moved, and as 50 leaves a remainder of 2 by 4,
            // they fall on the first and third sheets alone.
            if (i % 50 == 0)
                frame.origin.y = -60 - place(random) / 10;
            auto element = makeModelObject<Element>(frame, sheet.get(), style);
            element->setInitialized(true);
            sheet->addElement(element);
            comic->addElement(element);
        }
        // Leaves nothing selected, so that callers choose their own selection.
        document->deselectAll();
        view->setDragInProgress(false);
    }

    std::shared_ptr<Comic> comic;
    std::unique_ptr<ComicDocument> document;
    std::unique_ptr<ComicView> view;
    std::shared_ptr<StyleDef> style;
};

// Shared by the two room benchmarks and made by whichever runs first; main deletes it.
Fixture* gFixture = nullptr;

// Delete and its undo, each timed alone; the comic has 1,000 elements, all selected.
void BM_Delete1000Selected(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        // The last round deleted everything, so the comic is filled again, off the clock.
        f.fill(kDeleted, 7);
        // The delayed work of filling is finished first, or it would be left for the timed Delete
        // or the events after it.
        QCoreApplication::processEvents();
        f.document->selectAllInDocument();
        state.ResumeTiming();
        f.document->delete_();
        state.PauseTiming();
        if (f.comic->countOfElements() != 0)
            state.SkipWithError("not deleted");
        QCoreApplication::processEvents();
        // Deleted elements live on in the history for undo. Clearing it keeps memory and work the
        // same from round to round.
        f.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
}
// The number of rounds is fixed because the library would choose it from the measured time alone,
// and here much of the work is the unmeasured refilling.
BENCHMARK(BM_Delete1000Selected)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_UndoDelete1000(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        state.PauseTiming();
        f.fill(kDeleted, 7);
        QCoreApplication::processEvents();
        f.document->selectAllInDocument();
        // The same command as in the benchmark above, but off the clock: here it only prepares the
        // step to be undone.
        f.document->delete_();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        f.document->undoManager()->undo();
        state.PauseTiming();
        if (f.comic->countOfElements() != kDeleted)
            state.SkipWithError("not restored");
        f.document->deselectAll();
        // Empties the comic through the model instead of the command. Each sheet's list is copied
        // first, because deleting an element changes the list being walked.
        for (const auto& sheet : f.comic->sheets())
            for (const auto& element : std::vector(sheet->elements())) {
                sheet->deleteElement(element.get());
                f.comic->deleteElement(element.get());
            }
        QCoreApplication::processEvents();
        // Drops both the undone Delete and anything the removals above recorded.
        f.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoDelete1000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Reference: 1,000 shared objects taken out of a list and put back.
void BM_PlainListRemoveAndRestore1000(benchmark::State& state)
{
    std::vector<std::shared_ptr<int>> list;
    for (int i = 0; i < kDeleted; ++i)
        list.push_back(std::make_shared<int>(i));
    for (auto _ : state) {
        std::vector<std::shared_ptr<int>> removed;
        // Taking from the front moves all the remaining items each time: 999, then 998, down to 0,
        // about half a million moves.
        while (!list.empty()) {
            removed.push_back(list.front());
            list.erase(list.begin());
        }
        // Put back from last to first, each at the front, so 0 to 999 stand in their old order and
        // the next round starts with the same list.
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            list.insert(list.begin(), *it);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_PlainListRemoveAndRestore1000)->Unit(benchmark::kMillisecond);

void BM_GridPage10x10(benchmark::State& state)
{
    Fixture f;
    for (auto _ : state) {
        const auto sheet = f.document->addPageWithGrid(10, 10, 5);
        state.PauseTiming();
        // Ten rows of ten give 100 panels. A missing sheet is caught first, before its elements
        // are counted.
        if (!sheet || sheet->countOfElements() != 100)
            state.SkipWithError("no grid");
        // Returns the comic to its four sheets, so that no round adds a page to a longer comic
        // than the last.
        f.comic->deleteSheet(sheet.get());
        QCoreApplication::processEvents();
        f.document->undoManager()->removeAllActions();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GridPage10x10)->Unit(benchmark::kMillisecond)->Iterations(20);

// Reference: 100 panels made without joining a sheet or the comic.
void BM_Make100Panels(benchmark::State& state)
{
    // Only lends its comic and its Panel style; the panels never join it.
    Fixture f;
    const auto style = f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
    for (auto _ : state) {
        std::vector<std::shared_ptr<Panel>> panels;
        for (int i = 0; i < 100; ++i)
            panels.push_back(makeModelObject<Panel>(f.comic.get(), Rect(float(i), 0, 50, 50), nullptr, style));
        state.PauseTiming();
        // Each panel is cleaned before its last reference goes. Both steps are off the clock, so
        // only the making is timed.
        for (const auto& panel : panels)
            panel->clean();
        panels.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Make100Panels)->Unit(benchmark::kMillisecond)->Iterations(20);

// Made on first use, after the other programs ran: the elements' pending delayed work would
// otherwise weigh on every delayed request those make.
Fixture& roomFixture()
{
    if (!gFixture) {
        gFixture = new Fixture;
        // Filling ends with nothing selected, so the selection has to follow it. It takes the
        // elements 0, 997, 1,994, 2,991 and 3,988, all below 5,000.
        gFixture->fill(kRoomElements, 39);
        // A few selected.
        for (int i = 0; i < 5; ++i)
            gFixture->document->_changeFromState(gFixture->document->_currentState(), 3,
                                                 gFixture->comic->elements()[size_t(i) * 997].get());
    }
    return *gFixture;
}

void BM_RoomValues5000(benchmark::State& state)
{
    // Called here so that the fixture exists before it is used and its making stays outside the
    // timed loop.
    roomFixture();
    ComicDocument& document = *gFixture->document;
    for (auto _ : state) {
        // Added up so that all four values are needed and none can be optimized away.
        float sum = document.spaceLeftOfSheets() + document.spaceAboveSheets() + document.spaceRightOfSheets()
                    + document.spaceBelowSheets();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RoomValues5000)->Unit(benchmark::kMicrosecond);

// Reference: the four extremes over 5,000 plain rectangles, four passes.
void BM_PlainExtremesOf5000Rects(benchmark::State& state)
{
    // The frames are copied out before the loop, which then reads plain memory without touching an
    // element.
    std::vector<Rect> rects;
    for (const auto& element : roomFixture().comic->elements())
        rects.push_back(element->frame());
    for (auto _ : state) {
        float sum = 0;
        for (int pass = 0; pass < 4; ++pass) {
            // Starts at 0, so elements that do not reach beyond it add nothing. Even passes look
            // for the highest top edge, where a y of -90 counts as 90, and odd ones for the
            // furthest right edge.
            float extreme = 0;
            for (const Rect& r : rects)
                extreme = std::max(extreme, pass % 2 ? MaxX(r) : -MinY(r));
            sum += extreme;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainExtremesOf5000Rects)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    // Deleted while the application still exists, because it holds a widget. If no room benchmark
    // ran, the pointer is null and deleting it does nothing.
    delete gFixture;
    gFixture = nullptr;
    return result;
}
