// An inspector column over a large selection: a selection change of 200 elements restacking 12
// palettes with about 150 bound controls, and one slider step written to all 200 (their redraw
// rectangles included). The reference is the same selection read by hand: every bound key of
// every element through key-value coding, with no controls and no observation.
#include <QByteArray>

#include "BenchmarkMain.h"

#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Sheet.h"
#include "Palettes/Binding.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/PaletteManager.h"
#include "Palettes/PaletteView.h"
#include "Palettes/SelectionSource.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QSlider>

using namespace Qt::StringLiterals;

namespace {

// Times a column of 12 palettes over 200 of a sheet's 400 elements. One fixture builds the comic,
// lists its elements, registers the palette forms and loads the column, and main publishes it
// through gFixture while the benchmarks run. One benchmark switches the selection between the two
// halves, and another writes stroke widths through the column's SelectionSource. Two references
// read and write the elements directly. The timed loops that change something also run the event
// loop, so the work a change posts is counted with it.
constexpr int kElements = 400;  // two selections of 200 to switch between
constexpr int kSelected = 200;
constexpr int kPalettes = 12;

const QStringList& boundKeys()
{
    // Built on the first call, so it does not depend on the order in which globals elsewhere are
    // initialised. The 14 keys here are the ones the fixture's style gives values to, so a key
    // added here needs a value there too.
    static const QStringList keys{
        StyleFillEnabled,      StyleFillType,          StyleFillColor,         StyleShadowEnabled,
        StyleShadowOpacity,    StyleShadowBlurRadius,  StyleShadowXOffset,     StyleShadowYOffset,
        StyleStrokeEnabled,    StyleStrokeWidth,       StyleStrokeJoinStyle,   StyleStrokeCapStyle,
        StyleReflectionEnabled, StyleReflectionLength,
    };
    return keys;
}

class Document : public DocumentServices
{
public:
    UndoManager* undoManager() override { return &undo; }
    UndoManager undo;
};

class BenchPalette : public PaletteController
{
public:
    using PaletteController::PaletteController;
    // Any non-empty selection shows every palette, so switching between the halves never hides
    // one, while an empty selection does not ask for any.
    bool shouldShowPaletteForObjects(const std::vector<Object*>& objects) const override { return !objects.empty(); }
};

class BenchColumn : public PaletteManager
{
public:
    using PaletteManager::PaletteManager;
    PaletteFactory paletteControllerFactory() const override
    {
        return [](const QString& name, const QString& type, PaletteManager* manager) -> PaletteController* {
            return new BenchPalette(name, type, manager);
        };
    }
    // The fixture registers the forms and the types under these same names, BenchPalette0 to
    // BenchPalette11, so a change of pattern has to be made in all three places.
    QStringList orderedPaletteNames() const override
    {
        QStringList names;
        for (int i = 0; i < kPalettes; ++i)
            names << u"BenchPalette%1"_s.arg(i);
        return names;
    }
};

// About 12 controls a palette: the keys a palette of that fragment would show.
PaletteFormObjects benchForm(int index)
{
    PaletteFormObjects objects;
    objects.paletteView = new QWidget;
    objects.paletteView->resize(250, 120);
    const QStringList& keys = boundKeys();
    // Even palettes get 12 controls and odd ones 13, which makes 6 * 12 + 6 * 13 = 150. Each
    // palette starts one key further along and wraps round the 14 keys: control 12 of palette 5
    // takes key (5 + 12) % 14 = 3, StyleShadowEnabled.
    for (int i = 0; i < 12 + (index % 2); ++i) {
        const QString key = keys.at((index + i) % keys.size());
        const QString name = u"control%1"_s.arg(i);
        QWidget* control = nullptr;
        // This test comes first, so an on/off key gets a check box even where i is a multiple of
        // 3.
        if (key.endsWith(u"_enabled"_s)) {
            control = new QCheckBox(objects.paletteView);
        } else if (i % 3 == 0) {
            auto* slider = new QSlider(Qt::Horizontal, objects.paletteView);
            slider->setRange(0, 1000);
            control = slider;
        } else {
            control = new QDoubleSpinBox(objects.paletteView);
        }
        control->setObjectName(name);
        // Control names start again at control0 in every palette, so a name identifies a control
        // only within its own paletteView.
        objects.bindings.push_back({name, u"value"_s, key});
        // Controls 1, 5 and 9 get a second binding, for their enabled state, so a form asks for 15
        // or 16 bindings and the 12 forms together for 186.
        if (i % 4 == 1)
            objects.bindings.push_back({name, u"enabled"_s, StyleShadowEnabled});
    }
    return objects;
}

struct PaletteBenchFixture
{
    PaletteBenchFixture()
    {
        comic = makeModelObject<Comic>();
        comic->setDocument(&document);
        style = std::make_shared<StyleDef>();
        style->setName(u"Bench"_s);
        style->setBoolValue(true, StyleFillEnabled);
        style->setIntValue(0, StyleFillType);
        style->setValueForKey(QVariant::fromValue(Color::whiteColor()), StyleFillColor);
        style->setBoolValue(true, StyleShadowEnabled);
        style->setFloatValue(0.5f, StyleShadowOpacity);
        style->setFloatValue(4, StyleShadowBlurRadius);
        style->setFloatValue(3, StyleShadowXOffset);
        style->setFloatValue(3, StyleShadowYOffset);
        style->setBoolValue(true, StyleStrokeEnabled);
        style->setFloatValue(2, StyleStrokeWidth);
        style->setIntValue(0, StyleStrokeJoinStyle);
        style->setIntValue(0, StyleStrokeCapStyle);
        style->setBoolValue(false, StyleReflectionEnabled);
        style->setFloatValue(0.5f, StyleReflectionLength);
        comic->stylesheet()->addStyle(style, u"Element"_s);
        auto sheetStyle = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 612, 792), sheetStyle);
        comic->insertSheet(sheet, 0);
        std::vector<Object*> listed;
        for (int i = 0; i < kElements; ++i) {
            // Twenty to a row, 30 units apart: element 45 lands at (150, 60). The last one ends at
            // 595 on both axes, inside the 612 x 792 sheet, and the 25-unit squares never overlap.
            auto element = makeModelObject<Element>(Rect(float(i % 20) * 30, float(i / 20) * 30, 25, 25), sheet.get(), style);
            element->setInitialized(true);
            sheet->addElement(element);
            comic->addElement(element);
            elements.push_back(element);
            listed.push_back(element.get());
        }
        list.setObjects(listed);
        // The index is captured by value because the form is built after this loop variable is
        // gone. Forms and types are both in place before loadPalettes runs.
        for (int i = 0; i < kPalettes; ++i)
            PaletteForms::registerForm(u"BenchPalette%1"_s.arg(i), [i](PaletteController&) { return benchForm(i); });
        container.resize(260, 100);
        column = std::make_unique<BenchColumn>(&container, &selection, &sheetSelection);
        column->arrayController()->setUndoManager(&document.undo);
        for (int i = 0; i < kPalettes; ++i)
            column->typesByPaletteName().insert(u"BenchPalette%1"_s.arg(i), {u"all"_s});
        column->loadPalettes(column->orderedPaletteNames());
        // Lets the work posted while loading finish here, outside any timed loop.
        QCoreApplication::processEvents();
    }
    ~PaletteBenchFixture()
    {
        // The column was given pointers to the container and both selection models, so it goes
        // first, while they and the model objects are still whole. The sheet is then cleaned
        // before the comic that holds it, and the comic lets go of the document last.
        column.reset();
        sheet->clean();
        comic->clean();
        comic->setDocument(nullptr);
    }
    QItemSelection half(int which) const
    {
        // Both ends of the range are included, hence the - 1: half 0 is rows 0 to 199 and half 1
        // is rows 200 to 399.
        return QItemSelection(list.index(which * kSelected), list.index(which * kSelected + kSelected - 1));
    }

    // Members are destroyed in reverse order, so the document and its undo manager outlast the
    // model objects, and the lists outlast the selection models built on them.
    Document document;
    std::shared_ptr<Comic> comic;
    std::shared_ptr<StyleDef> style;
    std::shared_ptr<Sheet> sheet;
    std::vector<std::shared_ptr<Element>> elements;
    ObjectListModel list, sheets;
    QItemSelectionModel selection{&list}, sheetSelection{&sheets};
    PaletteView container;
    std::unique_ptr<BenchColumn> column;
};

// Set only while main's fixture is alive. The benchmarks use it without a null check, so they must
// run inside that span.
PaletteBenchFixture* gFixture = nullptr;

int countBindings()
{
    return int(gFixture->container.findChildren<Binding*>().size());
}

void BM_SelectionChangeRestacksTwelvePalettes(benchmark::State& state)
{
    PaletteBenchFixture& f = *gFixture;
    int which = 0;
    for (auto _ : state) {
        f.selection.select(f.half(which), QItemSelectionModel::ClearAndSelect);
        QCoreApplication::processEvents();  // the controls show the new selection
        // Selecting the same rows again would report no change, so each step takes the other half.
        which = 1 - which;
    }
    state.counters["bindings"] = countBindings();
    state.counters["selected"] = double(f.column->selectedObjects().size());
}
BENCHMARK(BM_SelectionChangeRestacksTwelvePalettes)->Unit(benchmark::kMillisecond);

// Reference: every bound key of every selected element read once, as a hand-made inspector would.
void BM_ReferenceReadEveryKeyOfTheSelection(benchmark::State& state)
{
    PaletteBenchFixture& f = *gFixture;
    // One iteration makes 200 * 14 = 2800 reads.
    for (auto _ : state)
        for (int i = 0; i < kSelected; ++i)
            for (const QString& key : boundKeys())
                benchmark::DoNotOptimize(f.elements[std::size_t(i)]->valueForKey(key));
}
BENCHMARK(BM_ReferenceReadEveryKeyOfTheSelection)->Unit(benchmark::kMillisecond);

void BM_SliderStepWrittenToTheSelection(benchmark::State& state)
{
    PaletteBenchFixture& f = *gFixture;
    // The selection is made and its events are handled before timing starts, so the loop holds
    // only the steps.
    f.selection.select(f.half(0), QItemSelectionModel::ClearAndSelect);
    QCoreApplication::processEvents();
    SelectionSource* source = f.column->arrayController();
    source->beginContinuousEdit();  // a drag: the steps gather into one undo step
    float width = 2;
    for (auto _ : state) {
        // Every step differs from the one before: 2.5, 3 and so on up to 40, then back to 2.
        // Halves are exact in a float, so the limit is met exactly.
        width = width >= 40 ? 2 : width + 0.5f;
        source->setValueForKey(width, StyleStrokeWidth);
        QCoreApplication::processEvents();  // notices, redraw rectangles, controls
    }
    source->endContinuousEdit();
    // The edit is closed first, then its undo record is dropped so that it does not pile up from
    // one run to the next.
    f.document.undo.removeAllActions();
}
BENCHMARK(BM_SliderStepWrittenToTheSelection)->Unit(benchmark::kMillisecond);

// Reference: the same step written straight to each element, no palette involved: the model's
// own cost of the change (notices, undo recording, redraw rectangles).
void BM_ReferenceStepWrittenStraightToEachElement(benchmark::State& state)
{
    PaletteBenchFixture& f = *gFixture;
    // With nothing selected, the palettes have no elements to follow and the writes below cost
    // only what the model itself does.
    f.selection.clear();
    QCoreApplication::processEvents();
    // One group is held open over all the iterations, the counterpart of the continuous edit
    // above, and it must be closed before the actions are removed.
    f.document.undo.beginUndoGrouping();
    float width = 2;
    for (auto _ : state) {
        width = width >= 40 ? 2 : width + 0.5f;
        for (int i = 0; i < kSelected; ++i)
            f.elements[std::size_t(i)]->setValueForKey(width, StyleStrokeWidth);
        QCoreApplication::processEvents();
    }
    f.document.undo.endUndoGrouping();
    f.document.undo.removeAllActions();
}
BENCHMARK(BM_ReferenceStepWrittenStraightToEachElement)->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    // Comes before the application object, since Qt picks its platform plugin when that is
    // constructed.
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    int result = 0;
    {
        // Lives in an inner scope so that its widgets are destroyed while the QApplication still
        // exists.
        PaletteBenchFixture fixture;
        gFixture = &fixture;
        result = runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
        gFixture = nullptr;
    }
    return result;
}
