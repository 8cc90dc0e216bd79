// The style column with its five tabs built: switching the selection between a balloon and a
// panel (the controls of every shown palette show the new element), and "update" of a fill
// override of one balloon whose style 100 balloons share (their redraw rectangles and the undo
// recording included). The references, in the same run: every style key of the element read
// once through key-value coding, and the same style change written straight to the style.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ObjectListModel.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Palettes/StyleManager.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Also the list row of the panel: the balloons fill rows 0 to 99 and the panel follows at row 100.
constexpr int kBalloons = 100;

class Document : public DocumentServices
{
public:
    // The style column is given this same manager, so the model's recordings and the column's end
    // up in one undo stack that the benchmarks can empty.
    UndoManager* undoManager() override { return &undo; }
    UndoManager undo;
};

struct StyleColumnBench
{
    StyleColumnBench()
    {
        comic = makeModelObject<Comic>();
        comic->setDocument(&document);
        auto sheetStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), sheetStyle);
        comic->insertSheet(sheet, 0);
        const auto balloonStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Balloon"_s);
        // Raw pointers for the list model; the balloons and panel members keep the objects alive.
        std::vector<Object*> listed;
        for (int i = 0; i < kBalloons; ++i) {
            // A grid of ten columns, with i / 10 divided as integers on purpose: i = 37 lands at x
            // = 7 * 60 = 420, y = 3 * 70 = 210. At 55 x 60 in cells of 60 x 70 the balloons don't
            // overlap, and the last one ends at 595 x 690, inside the 612 x 792 sheet.
            auto balloon = makeModelObject<Balloon>(Rect(float(i % 10) * 60, float(i / 10) * 70, 55, 60), sheet.get(),
                                                    balloonStyle);
            balloon->setInitialized(true);
            sheet->addElement(balloon);
            comic->addElement(balloon);
            balloons.push_back(balloon);
            listed.push_back(balloon.get());
        }
        panel = makeModelObject<Panel>(comic.get(), Rect(10, 10, 300, 200), sheet.get(),
                                       comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s));
        panel->setInitialized(true);
        sheet->addElement(panel);
        comic->addElement(panel);
        // The panel has to be appended after the last balloon, or row kBalloons would no longer
        // select it.
        listed.push_back(panel.get());
        list.setObjects(listed);
        container.resize(280, 100);
        column = std::make_unique<StyleManager>(&container, &selection, &sheetSelection, comic->stylesheet().get(),
                                                &document.undo);
        // Events left from the setup run first and the undo stack is emptied after them, so that
        // anything they record is gone too before the first benchmark.
        QCoreApplication::processEvents();
        document.undo.removeAllActions();
    }
    // The column goes first, because it was built on pointers to the selections, the stylesheet
    // and the undo manager. The comic keeps its document until it has been cleaned.
    ~StyleColumnBench()
    {
        column->clean();
        column.reset();
        sheet->clean();
        comic->clean();
        comic->setDocument(nullptr);
    }
    void selectRow(int row)
    {
        // ClearAndSelect leaves exactly one row selected, so the column never faces a mixed
        // selection of balloon and panel.
        selection.select(list.index(row), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();  // the controls show the new selection
    }

    // The order of the members matters: the undo manager outlives all that record in it, and each
    // list model is built before the selection model that takes its address. The sheets list stays
    // empty.
    Document document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    std::vector<std::shared_ptr<Balloon>> balloons;
    std::shared_ptr<Panel> panel;
    ObjectListModel list, sheets;
    QItemSelectionModel selection{&list}, sheetSelection{&sheets};
    QWidget container;
    std::unique_ptr<StyleManager> column;
};

StyleColumnBench* gBench = nullptr;

void BM_SwitchSelectionBetweenBalloonAndPanel(benchmark::State& state)
{
    StyleColumnBench& b = *gBench;
    int which = 0;
    for (auto _ : state) {
        // Rows 0 and 100 take turns, so one iteration is a single switch, not a round trip.
        b.selectRow(which == 0 ? 0 : kBalloons);
        which = 1 - which;
    }
}
BENCHMARK(BM_SwitchSelectionBetweenBalloonAndPanel)->Unit(benchmark::kMillisecond);

// Reference: every style key of the balloon and of the panel read once.
void BM_ReferenceReadEveryStyleKey(benchmark::State& state)
{
    StyleColumnBench& b = *gBench;
    // The key lists are fetched outside the loop, so only the reads are timed. An iteration reads
    // both elements, while an iteration of the switching benchmark shows just one of them.
    const QStringList balloonKeys = b.balloons.front()->styleKeys();
    const QStringList panelKeys = b.panel->styleKeys();
    for (auto _ : state) {
        for (const QString& key : balloonKeys)
            benchmark::DoNotOptimize(b.balloons.front()->valueForKey(key));
        for (const QString& key : panelKeys)
            benchmark::DoNotOptimize(b.panel->valueForKey(key));
    }
}
BENCHMARK(BM_ReferenceReadEveryStyleKey)->Unit(benchmark::kMillisecond);

void BM_UpdateFillOfAStyleSharedByAHundredBalloons(benchmark::State& state)
{
    StyleColumnBench& b = *gBench;
    b.selectRow(0);
    // The balloon of row 0, the one selected above. The override has to be set on the selected
    // element, since the column's update is called without naming one.
    Balloon& chosen = *b.balloons.front();
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Ten greys in turn, so that successive updates carry a different fill: step 13 gives 13 %
        // 10 = 3, hence 0.3.
        const float grey = float(step++ % 10) / 10.0f;
        chosen.setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(grey, grey, 1, 1)), StyleFillColor);
        // The override's own notices are delivered and its undo recording dropped while the clock
        // is stopped. Otherwise the timed part would include them, and the undo stack would grow
        // with every iteration.
        QCoreApplication::processEvents();
        b.document.undo.removeAllActions();
        state.ResumeTiming();
        b.column->updateStyleForFragment(StyleFragmentFill);
        QCoreApplication::processEvents();  // notices, redraw rectangles, the controls
    }
    b.document.undo.removeAllActions();
}
BENCHMARK(BM_UpdateFillOfAStyleSharedByAHundredBalloons)->Unit(benchmark::kMillisecond);

// Reference: the same change written straight to the shared style.
void BM_ReferenceWriteTheStyleStraight(benchmark::State& state)
{
    StyleColumnBench& b = *gBench;
    b.selectRow(0);
    const std::shared_ptr<StyleDef> style = b.balloons.front()->style();
    int step = 0;
    for (auto _ : state) {
        const float grey = float(step++ % 10) / 10.0f;
        // Goes past the column and the override. Green is fixed at 1 here, while the update
        // benchmark fixes blue; as grey stops at 0.9, the two never write the same colour, and
        // even the first write here is a change.
        style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(grey, 1, grey, 1)), StyleFillColor);
        QCoreApplication::processEvents();
    }
    // Emptied so that the recordings don't carry over into whatever runs next on the shared bench.
    b.document.undo.removeAllActions();
}
BENCHMARK(BM_ReferenceWriteTheStyleStraight)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    // Built after the application because it holds widgets, and destroyed before it. The pointer
    // is cleared first, so nothing reaches the bench during its teardown.
    StyleColumnBench bench;
    gBench = &bench;
    const int status = runBenchmarks(argc, argv, true);
    gBench = nullptr;
    return status;
}
