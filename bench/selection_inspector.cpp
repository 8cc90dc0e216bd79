// The selection column's table of several objects: refilled for a selection of 500 elements
// (the column observes the keys its forms show on each, restacks, and the table lists them
// front-most first; also when one element more is selected, and the table's part alone), and a drag of one row among
// 50 dropped elsewhere (the move in its sheet and its undo recording included). References: the
// same 500 elements sorted by comparing them in pairs, as the element list's own comparison does,
// and the same move made straight on the sheet.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Palettes/MultiSelectionController.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteView.h"
#include "Palettes/SelectionManager.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kElements = 1000;
constexpr int kSelected = 500;
constexpr int kDragged = 50;

class Document : public DocumentServices
{
public:
    UndoManager* undoManager() override { return &undo; }
    UndoManager undo;
};

struct TableBenchFixture
{
    TableBenchFixture()
    {
        comic = makeModelObject<Comic>();
        comic->setDocument(&document);
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s));
        comic->insertSheet(sheet, 0);
        std::vector<Object*> listed;
        for (int i = 0; i < kElements; ++i) {
            auto element = makeModelObject<Element>(Rect(float(i % 20) * 30, float(i / 20) * 30, 25, 25), sheet.get(), style);
            element->setInitialized(true);
            sheet->addElement(element);
            comic->addElement(element);
            elements.push_back(element);
            listed.push_back(element.get());
        }
        list.setObjects(listed);
        container.resize(240, 100);
        column = std::make_unique<SelectionManager>(&container, &selection, &sheetSelection, &document.undo);
        QCoreApplication::processEvents();
    }
    ~TableBenchFixture()
    {
        column.reset();
        sheet->clean();
        comic->clean();
        comic->setDocument(nullptr);
    }
    // count elements from the first.
    QItemSelection selectionOf(int first, int count) const
    {
        return QItemSelection(list.index(first), list.index(first + count - 1));
    }
    MultiSelectionController* table() const
    {
        PaletteController* palette = column->palettesByName().value(SelectionPaletteMultiple).front();
        return qobject_cast<MultiSelectionController*>(palette->view()->findChild<QTableView*>()->model());
    }

    Document document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    std::vector<std::shared_ptr<Element>> elements;
    ObjectListModel list, sheets;
    QItemSelectionModel selection{&list}, sheetSelection{&sheets};
    PaletteView container;
    std::unique_ptr<SelectionManager> column;
};

TableBenchFixture* gFixture = nullptr;

// Switches the column between two selections, one change an iteration.
void alternateSelections(benchmark::State& state, const QItemSelection& first, const QItemSelection& second)
{
    TableBenchFixture& f = *gFixture;
    const QItemSelection* selections[2] = {&first, &second};
    int which = 0;
    for (auto _ : state) {
        f.selection.select(*selections[which], QItemSelectionModel::ClearAndSelect);
        which = 1 - which;
    }
    state.counters["rows"] = f.table()->numberOfRowsInTableView();
}

// 500 other elements: the keys the forms show are observed anew on each of them.
void BM_TableOf500RefilledOnSelectionChange(benchmark::State& state)
{
    alternateSelections(state, gFixture->selectionOf(0, kSelected), gFixture->selectionOf(kElements - kSelected, kSelected));
}
BENCHMARK(BM_TableOf500RefilledOnSelectionChange)->Unit(benchmark::kMillisecond);

// A shift-click: one element more or less in a selection of 500.
void BM_TableOf500RefilledWhenOneMoreIsSelected(benchmark::State& state)
{
    alternateSelections(state, gFixture->selectionOf(0, kSelected), gFixture->selectionOf(0, kSelected + 1));
}
BENCHMARK(BM_TableOf500RefilledWhenOneMoreIsSelected)->Unit(benchmark::kMillisecond);

// The table's own part of a refill: the 500 objects taken again, arranged and listed.
void BM_TableOf500RefilledAlone(benchmark::State& state)
{
    TableBenchFixture& f = *gFixture;
    f.selection.select(f.selectionOf(0, kSelected), QItemSelectionModel::ClearAndSelect);
    MultiSelectionController* table = f.table();
    for (auto _ : state)
        table->reloadData();
    state.counters["rows"] = table->numberOfRowsInTableView();
}
BENCHMARK(BM_TableOf500RefilledAlone)->Unit(benchmark::kMillisecond);

// Reference: the 500 elements put front-most first by comparing them in pairs, each comparison
// finding both in their sheet.
void BM_ReferenceSortByPairwiseComparison(benchmark::State& state)
{
    TableBenchFixture& f = *gFixture;
    ElementList chosen;
    for (int i = 0; i < kSelected; ++i)
        chosen.push_back(f.elements[std::size_t(i)]);
    for (auto _ : state) {
        ElementList sorted = chosen;
        std::stable_sort(sorted.begin(), sorted.end(), [](const std::shared_ptr<Element>& a, const std::shared_ptr<Element>& b) {
            return a->compareReverseContextOrder(*b) < 0;
        });
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_ReferenceSortByPairwiseComparison)->Unit(benchmark::kMillisecond);

// The undo steps of the moves go now and then, outside the timing, so the stack stays small.
void forgetUndo()
{
    QCoreApplication::processEvents();
    gFixture->document.undo.removeAllActions();
}

void forgetUndoNowAndThen(benchmark::State& state, int step)
{
    if (step % 200 != 0)
        return;
    state.PauseTiming();
    forgetUndo();
    state.ResumeTiming();
}

void BM_RestackingDropAmong50Rows(benchmark::State& state)
{
    TableBenchFixture& f = *gFixture;
    f.selection.select(f.selectionOf(0, kDragged), QItemSelectionModel::ClearAndSelect);
    MultiSelectionController* table = f.table();
    int step = 0;
    for (auto _ : state) {
        // The front-most row to the bottom, then the back-most to the top.
        const bool down = step++ % 2 == 0;
        const int row = down ? 0 : kDragged - 1;
        std::unique_ptr<QMimeData> data(table->mimeData({table->index(row, MultiSelectionController::DragColumn)}));
        benchmark::DoNotOptimize(table->dropMimeData(data.get(), Qt::MoveAction, down ? kDragged : 0, 0, QModelIndex()));
        forgetUndoNowAndThen(state, step);
    }
    forgetUndo();
}
BENCHMARK(BM_RestackingDropAmong50Rows)->Unit(benchmark::kMicrosecond);

// Reference: the same moves made straight on the sheet.
void BM_ReferenceMoveOnTheSheet(benchmark::State& state)
{
    TableBenchFixture& f = *gFixture;
    int step = 0;
    for (auto _ : state) {
        Element* element = f.elements[std::size_t(step % kDragged)].get();
        f.sheet->moveElement(element, step % 2 == 0 ? 0 : kElements - 1);
        forgetUndoNowAndThen(state, ++step);
    }
    forgetUndo();
}
BENCHMARK(BM_ReferenceMoveOnTheSheet)->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    int result = 0;
    {
        TableBenchFixture fixture;
        gFixture = &fixture;
        result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
        gFixture = nullptr;
    }
    return result;
}
