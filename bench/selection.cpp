// The document's selection at the size of a busy comic: selecting all of 2,000 elements (one
// multi-editor, derived properties once), drawing threads asking whether elements are selected,
// and validating the whole menu bar with everything selected; each beside a plain reference.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QGuiApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <QStringListModel>

#include <random>

using namespace Qt::StringLiterals;

namespace {

// Also the number of rows in the plain model and the count that tells whether everything is
// selected, so the cases and their references stay the same size.
constexpr int kElements = 2000;

// The 54 names are distinct, so the hash in BM_MenuNamesHashLookup gets one entry per item.
const QStringList kMenuActions{
    u"cut:"_s, u"copy:"_s, u"paste:"_s, u"duplicate:"_s, u"pasteAsPlainText:"_s, u"delete:"_s, u"deselectAll:"_s,
    u"selectAllInDocument:"_s, u"selectAll:"_s, u"focus:"_s, u"fyUndo:"_s, u"fyRedo:"_s, u"deletePage:"_s,
    u"toggleContinuousSpellChecking:"_s, u"addPage:"_s, u"addTwoPageSpread:"_s, u"insertThemeSheet:"_s,
    u"addPartToCompoundElement:"_s, u"addPageWithGridLayout:"_s, u"formatComic:"_s, u"addElementToExtras:"_s,
    u"resetElementsToOriginalAspectRatio:"_s, u"resetElementsToOriginalSize:"_s, u"editImageInNixel:"_s,
    u"bringForward:"_s, u"bringToFront:"_s, u"sendBackward:"_s, u"sendToBack:"_s, u"lock:"_s, u"unlock:"_s,
    u"group:"_s, u"ungroup:"_s, u"enableSmartAlignmentGuides:"_s, u"snapToGrid:"_s, u"configureGrid:"_s,
    u"addHorizontalGuide:"_s, u"addVerticalGuide:"_s, u"clearManualGuides:"_s, u"lockManualGuides:"_s,
    u"zoomToActualSize:"_s, u"zoomToFit:"_s, u"zoomIn:"_s, u"zoomOut:"_s, u"zoomToXPercent:"_s, u"showGrid:"_s,
    u"printDocument:"_s, u"export:"_s, u"runFYPageLayout:"_s, u"runPageLayout:"_s, u"saveDocumentAsTemplate:"_s,
    u"saveDocument:"_s, u"saveDocumentAs:"_s, u"newDocument:"_s, u"performClose:"_s};

// The document, its comic and one sheet of elements, built once in main and shared by the
// benchmarks. The selection carries over from one benchmark to the next, so each has to bring
// about the state it needs.
struct SelectionFixture
{
    SelectionFixture()
    {
        // The comic is set on the document before the connecting call, which is given no comic of
        // its own.
        comic = makeModelObject<Comic>();
        document.setComic(comic);
        document._connectComicWithDocumentAndView();
        auto sheetStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Element"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), sheetStyle);
        comic->insertSheet(sheet, 0);
        // The fixed seed repeats the layout from run to run. Positions stay below 560, so with a
        // size of 40 x 30 the elements end before 600 and 590, inside the 612 x 792 sheet.
        std::mt19937 random(38);
        std::uniform_real_distribution<float> place(0, 560);
        for (int i = 0; i < kElements; ++i) {
            auto element = makeModelObject<Element>(Rect(place(random), place(random), 40, 30), sheet.get(), style);
            element->setInitialized(true);
            // Locks indexes 0, 7, ... 1995, that is 286 elements. BM_SelectAll2000 still expects
            // all 2,000 to be selected, so locked ones must count too.
            element->setLocked(i % 7 == 0);
            sheet->addElement(element);
            // The threaded benchmarks take their elements from the comic's list and use its size
            // as a divisor, so it must not be empty.
            comic->addElement(element);
        }
        // Leaves the selection empty, so that the first timed select-all starts from nothing.
        document.deselectAll();
        QStringList rows;
        for (int i = 0; i < kElements; ++i)
            rows << QString::number(i);
        plainModel.setStringList(rows);
    }
    ~SelectionFixture()
    {
        // The selection is dropped while the elements are still intact; only then is the comic
        // detached from the document and cleaned.
        document.deselectAll();
        comic->setDocument(nullptr);
        comic->clean();
    }

    ComicDocument document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    QStringListModel plainModel;
};

// Not owned: it points to a local of main and is valid only while the benchmarks run.
SelectionFixture* gFixture = nullptr;

void BM_SelectAll2000(benchmark::State& state)
{
    ComicDocument& document = gFixture->document;
    for (auto _ : state) {
        document.selectAllInDocument();
        // The check and the deselection are kept out of the time. Without the deselection, later
        // passes would select what is already selected.
        state.PauseTiming();
        if (document.selectedElementCount() != kElements || !document.editorIsMultiEditor())
            state.SkipWithError("not all selected");
        document.deselectAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SelectAll2000)->Unit(benchmark::kMillisecond);

// Reference: the same range selected in a selection model over a plain list.
void BM_PlainSelectionModelSelectAll2000(benchmark::State& state)
{
    QItemSelectionModel selection(&gFixture->plainModel);
    for (auto _ : state) {
        // The rows go in as a single range from row 0 to row 1999, not as 2,000 separate
        // selections.
        selection.select(QItemSelection(gFixture->plainModel.index(0), gFixture->plainModel.index(kElements - 1)),
                         QItemSelectionModel::ClearAndSelect);
        state.PauseTiming();
        selection.clearSelection();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainSelectionModelSelectAll2000)->Unit(benchmark::kMillisecond);

void BM_ElementIsSelected8Threads(benchmark::State& state)
{
    // Only thread 0 changes the selection. The library holds all threads at the start of the timed
    // loop until each has arrived, so the timed look-ups begin after it is complete.
    if (state.thread_index() == 0 && gFixture->document.selectedElementCount() != kElements)
        gFixture->document.selectAllInDocument();
    const auto& elements = gFixture->comic->elements();
    // Threads start 97 entries apart and step by 13, so they read different elements: thread 1
    // takes 97, 110, 123 and wraps from 1995 to 8. As 13 shares no factor with 2,000, a thread
    // visits every entry before repeating one.
    size_t i = size_t(state.thread_index()) * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gFixture->document.elementIsSelected(elements[i % elements.size()].get()));
        i += 13;
    }
}
BENCHMARK(BM_ElementIsSelected8Threads)->Threads(8)->UseRealTime();

// Reference: a shared, never written hash looked up from the same threads.
void BM_QHashLookup8Threads(benchmark::State& state)
{
    // The first thread to arrive fills the table while the others wait, as the language guarantees
    // for a local static. Being const, it is never detached by a look-up. The keys are bare
    // addresses, compared but not followed.
    static const QHash<const void*, bool> table = [] {
        QHash<const void*, bool> t;
        for (const auto& element : gFixture->comic->elements())
            t.insert(element.get(), true);
        return t;
    }();
    const auto& elements = gFixture->comic->elements();
    size_t i = size_t(state.thread_index()) * 97;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.value(elements[i % elements.size()].get()));
        i += 13;
    }
}
BENCHMARK(BM_QHashLookup8Threads)->Threads(8)->UseRealTime();

void BM_ValidateMenuBar2000Selected(benchmark::State& state)
{
    ComicDocument& document = gFixture->document;
    // Whether anything is selected depends on which benchmarks ran before: BM_SelectAll2000 leaves
    // nothing selected, the threaded one leaves everything. The check makes this case work alone
    // under a filter as well.
    if (document.selectedElementCount() != kElements)
        document.selectAllInDocument();
    for (auto _ : state) {
        int enabled = 0;
        // Adds 1 for each enabled item; the total only keeps the validations from being optimized
        // away.
        for (const QString& action : kMenuActions)
            enabled += document.validateMenuItem(action).enabled;
        benchmark::DoNotOptimize(enabled);
    }
}
BENCHMARK(BM_ValidateMenuBar2000Selected)->Unit(benchmark::kMicrosecond);

// Reference: one look-up per menu item in a hash of the item names.
void BM_MenuNamesHashLookup(benchmark::State& state)
{
    QHash<QString, int> names;
    // The size is read before the insertion, so the values are 0 to 53 and each pass below sums to
    // 1431.
    for (const QString& action : kMenuActions)
        names.insert(action, int(names.size()));
    for (auto _ : state) {
        int sum = 0;
        for (const QString& action : kMenuActions)
            sum += names.value(action);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MenuNamesHashLookup)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QGuiApplication app(argc, argv);
    // Made after the application and, as a later local, destroyed before it, so the document and
    // its comic live entirely within the application's lifetime.
    SelectionFixture fixture;
    gFixture = &fixture;
    const int result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
    gFixture = nullptr;
    return result;
}
