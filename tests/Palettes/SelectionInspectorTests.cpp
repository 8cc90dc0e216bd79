// The selection column: which palette each selection gets, the alignment choice, the divider
// above the column, the table of several objects (order, deselecting, restacking by drag and
// the drops it refuses), and each palette's form as drawn and as edited.
#include "Palettes/DWColorWell.h"
#include "Palettes/MultiSelectionController.h"
#include "Palettes/OrderedElementsArrayController.h"
#include "Palettes/PaletteView.h"
#include "Palettes/SelectionManager.h"
#include "Palettes/SelectionPaletteController.h"
#include "Palettes/SelectionSource.h"
#include "Palettes/TextFieldWithUnits.h"

#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicWindow.h"
#include "Documents/CommandsTestSupport.h"
#include "Documents/ObjectListModel.h"
#include "Documents/PreferencesController.h"
#include "GoldenImages.h"
#include "Model/Balloon.h"
#include "Model/Caption.h"
#include "Model/Image.h"
#include "Model/Lettering.h"
#include "Model/ViewSettings.h"
#include "Model/LetteringPart.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A document with two sheets, its selection column, and elements of every class the column
// knows on the first sheet.
struct InspectorSetup : CommandsFixture
{
    // The stored unit is read in the initialiser list, before the body overwrites it, so that the
    // destructor can put it back. Fixing the unit keeps the fields from depending on what the
    // machine had stored.
    InspectorSetup() : CommandsFixture(2), _savedUnits(UserDefaults::standardUserDefaults().objectForKey(UnitsPreference))
    {
        UserDefaults::standardUserDefaults().setInteger(2, UnitsPreference);
        column.resize(240, 10);
        manager = std::make_unique<SelectionManager>(&column, document.get());
    }
    ~InspectorSetup()
    {
        // The manager goes first, while the column and the document it was given as plain pointers
        // still exist, and before the unit preference changes under its fields.
        manager.reset();
        UserDefaults::standardUserDefaults().setObject(_savedUnits, UnitsPreference);
    }

    // Makes an element with the default style of its class and puts it in front of those already
    // in the container. The style is looked up by the Qt class name, so T needs its own Q_OBJECT;
    // otherwise the name of its base class would be used.
    template <class T>
    std::shared_ptr<T> make(const QString& name, ElementContext* into = nullptr, Rect frame = Rect(20, 20, 60, 40))
    {
        ElementContext* container = into ? into : sheet.get();
        const auto classStyle = comic->stylesheet()->styleWithName(StyleNameDefault, QString::fromLatin1(T::staticMetaObject.className()));
        std::shared_ptr<T> element;
        // The two kinds have different constructors: containers take the comic first. The choice
        // has to be made at compile time, since for a given T the other call need not compile.
        if constexpr (std::is_base_of_v<ElementContext, T>)
            element = makeModelObject<T>(comic.get(), frame, container, classStyle);
        else
            element = makeModelObject<T>(frame, container, classStyle);
        element->setObjectName(name);
        element->setInitialized(true);
        // The element is entered twice: in its container, whose elements() give the stacking order
        // that stacking() reads, and in the comic as a whole.
        container->addElement(element);
        comic->addElement(element);
        return element;
    }

    // Selects through the document's selection model, as a list view would, replacing what was
    // selected. The order of the arguments carries no meaning for the tables, and an empty list
    // clears the selection.
    void select(std::initializer_list<Element*> elements)
    {
        QItemSelection selection;
        for (Element* element : elements) {
            const int row = document->elementsList()->indexOf(element);
            selection.select(document->elementsList()->index(row), document->elementsList()->index(row));
        }
        document->elementsController()->select(selection, QItemSelectionModel::ClearAndSelect);
        settle();  // the controls show the new selection once per pass
    }
    // Changes the sheet selection only through its own model. Elements win over sheets when both
    // are selected, so a test that wants a sheet palette must first clear the elements with
    // select({}).
    void selectSheets(std::initializer_list<Sheet*> sheets)
    {
        QItemSelection selection;
        for (Sheet* s : sheets) {
            const int row = document->sheetsList()->indexOf(s);
            selection.select(document->sheetsList()->index(row), document->sheetsList()->index(row));
        }
        document->sheetsController()->select(selection, QItemSelectionModel::ClearAndSelect);
        settle();
    }

    // The palettes the column shows, as "name/type".
    QStringList shown() const
    {
        // A palette counts only if its view hangs in the column and isn't hidden there.
        // isVisibleTo() asks about the state relative to the column, so this also works in tests
        // that never show the column on screen; isVisible() would be false for each view there.
        // Palettes without a type end in a bare slash.
        QStringList names;
        for (const QString& name : manager->orderedPaletteNames())
            for (PaletteController* palette : manager->palettesByName().value(name))
                if (palette->view() && palette->view()->parentWidget() == &column && palette->view()->isVisibleTo(&column))
                    names << name + u"/"_s + palette->type();
        return names;
    }
    // Several palettes can share a name and differ by type, as those for balloons, captions and
    // panels do. Leaving the type out finds the palette whose type is empty, since Qt treats null
    // and empty strings as equal; no match gives null.
    PaletteController* palette(const QString& name, const QString& type = QString()) const
    {
        for (PaletteController* candidate : manager->palettesByName().value(name))
            if (candidate->type() == type)
                return candidate;
        return nullptr;
    }
    // Finds a control by its object name inside one palette, whether or not that palette is
    // showing. The result is null if the palette, its view or a child of this type and name is
    // absent.
    template <class W>
    W* control(const QString& paletteName, const QString& name, const QString& type = QString()) const
    {
        PaletteController* owner = palette(paletteName, type);
        return owner && owner->view() ? owner->view()->findChild<W*>(name) : nullptr;
    }
    // Goes through the view to its model, so a test gets the table in use at that moment. Tests
    // ask again after a new selection instead of keeping the old pointer.
    MultiSelectionController* table(const QString& paletteName = SelectionPaletteMultiple) const
    {
        auto* view = control<QTableView>(paletteName, u"selectionTable"_s);
        return view ? qobject_cast<MultiSelectionController*>(view->model()) : nullptr;
    }
    // Names from the top row down, which is front-most first within a container. The palette must
    // have a table, as the result of table() is used unchecked.
    QStringList rows(const QString& paletteName = SelectionPaletteMultiple) const
    {
        QStringList names;
        for (Object* object : table(paletteName)->arrayController()->arrangedObjects())
            names << object->objectName();
        return names;
    }
    // Back-most first, the reverse of what rows() gives: panels made as e0 and then e1 read e0, e1
    // here and e1, e0 in the table.
    QStringList stacking(ElementContext* context) const { return names(context->elements()); }

    // Declared before the manager, which holds a pointer to it, so that the column is also
    // destroyed after the manager.
    PaletteView column;
    std::unique_ptr<SelectionManager> manager;

private:
    QVariant _savedUnits;
};

// The setup is kept apart from the test class so that a test can build a second one as a local
// variable and have two documents with their columns side by side.
struct InspectorFixture : ::testing::Test, InspectorSetup
{
};

// ---- Which palette shows ----

using SelectionChoice = InspectorFixture;

// Makes one element of each kind first and then only changes the selection, so the cases also show
// that each palette replaces the one before it.
TEST_F(SelectionChoice, OnePaletteForEachKindOfSelection)
{
    const auto balloon = make<Balloon>(u"balloon"_s);
    const auto caption = make<Caption>(u"caption"_s);
    const auto panel = make<Panel>(u"panel"_s);
    const auto image = make<Image>(u"image"_s);
    const auto lettering = make<Lettering>(u"lettering"_s);
    const auto plain = make<Element>(u"plain"_s);
    const auto second = comic->sheetAtIndex(1);
    const auto elsewhere = make<Caption>(u"elsewhere"_s, second.get());
    const auto a = make<Caption>(u"a"_s);
    const auto b = make<Caption>(u"b"_s);
    select({a.get(), b.get()});
    // Grouping acts on the selection and leaves the new group as the only selected object, which
    // is how the test gets hold of it. The captions a and b exist only for this.
    document->group();
    ASSERT_EQ(document->selectedObjects().size(), 1u);
    Element* group = document->selectedObjects().front().get();
    ASSERT_TRUE(group->isGroup());

    struct Case
    {
        const char* what;
        std::function<void()> choose;
        QStringList expected;
    };
    // Balloon, caption and panel share one palette name and are told apart by type, while image,
    // lettering and group have names of their own. Elements on two sheets get the same palette as
    // two selected sheets, and a plain Element leaves the column empty.
    const Case cases[] = {
        {"nothing", [&] { select({}); }, {u"SelectionPaletteNone/"_s}},
        {"balloon", [&] { select({balloon.get()}); }, {u"SelectionPaletteElement/Balloon"_s}},
        {"caption", [&] { select({caption.get()}); }, {u"SelectionPaletteElement/Caption"_s}},
        {"panel", [&] { select({panel.get()}); }, {u"SelectionPaletteElement/Panel"_s}},
        {"image", [&] { select({image.get()}); }, {u"SelectionPaletteImage/Image"_s}},
        {"lettering", [&] { select({lettering.get()}); }, {u"SelectionPaletteLettering/Lettering"_s}},
        {"group", [&] { select({group}); }, {u"SelectionPaletteGroup/GroupElement"_s}},
        {"a class without a palette", [&] { select({plain.get()}); }, {}},
        {"one sheet", [&] { select({}); selectSheets({sheet.get()}); }, {u"SelectionPaletteSheet/Sheet"_s}},
        {"two sheets", [&] { select({}); selectSheets({sheet.get(), second.get()}); }, {u"SelectionPaletteMultiSheet/"_s}},
        {"two elements on one sheet", [&] { select({balloon.get(), image.get()}); }, {u"SelectionPaletteMultiple/"_s}},
        {"elements on two sheets", [&] { select({balloon.get(), elsewhere.get()}); }, {u"SelectionPaletteMultiSheet/"_s}},
        {"elements and sheets: the elements", [&] { selectSheets({sheet.get(), second.get()}); select({panel.get()}); },
         {u"SelectionPaletteElement/Panel"_s}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Only the sheets are cleared between cases. Elements selected by the case before stay
        // selected, which is why the sheet cases begin with select({}).
        selectSheets({});
        test.choose();
        EXPECT_EQ(shown(), test.expected);
    }
    // The shown palette hangs below the header, 10 points left of the column's edge, and the
    // column is as tall as both.
    select({caption.get()});
    QWidget* form = palette(SelectionPaletteElement, u"Caption"_s)->view();
    EXPECT_EQ(form->pos(), QPoint(-10, int(manager->managerViewHeight())));
    EXPECT_EQ(column.height(), int(manager->managerViewHeight()) + form->height());
    EXPECT_EQ(manager->paletteNameOfType(u"Panel"_s), SelectionPaletteElement);
    // Only the shown palette's keys are watched on the selection.
    EXPECT_GT(caption->observerCount(u"width"_s), 0);
    // Brightness belongs to the image form, so a caption that is showing its own form must have no
    // observer for it.
    EXPECT_EQ(caption->observerCount(StyleImageBrightness), 0);
    select({image.get()});
    EXPECT_GT(image->observerCount(StyleImageBrightness), 0);
    // The same check after switching: the image is now watched for brightness, but not for the
    // spacing that the lettering form edits.
    EXPECT_EQ(image->observerCount(StyleLetteringSpacing), 0);
    // The lookup climbs from a control deep in a form to the palette that owns it. It works for
    // the caption's form although the image's is showing by now.
    EXPECT_EQ(manager->_paletteControllerForView(control<QWidget>(SelectionPaletteElement, u"widthField"_s, u"Caption"_s)),
              palette(SelectionPaletteElement, u"Caption"_s));
}

// Each row is cell, horizontal option, vertical option. Cells 1 to 3 form the row with vertical 0,
// 4 and 5 the outer cells of the middle row, and 6 to 8 the row with vertical 2. The centre is
// cell 0, with 4 and 1; numbers outside 0 to 8, such as 9 and -1, fall back to it.
TEST(SelectionAlignment, CellsGiveTheOptionsTheAlignCommandsTake)
{
    const int expected[][3] = {{0, 4, 1}, {1, 3, 0}, {2, 4, 0}, {3, 5, 0}, {4, 3, 1}, {5, 5, 1},
                               {6, 3, 2}, {7, 4, 2}, {8, 5, 2}, {9, 4, 1}, {-1, 4, 1}};
    PaletteView column;
    QItemSelectionModel none;
    // One empty selection model serves for both elements and sheets: the alignment choice needs
    // neither a document nor a selection.
    SelectionManager manager(&column, &none, &none);
    EXPECT_EQ(manager.alignOptions(), 0);
    for (const auto& [cell, horizontal, vertical] : expected) {
        SCOPED_TRACE(cell);
        manager.setAlignOptions(cell);
        EXPECT_EQ(manager.horizontalAlignmentOption(), horizontal);
        EXPECT_EQ(manager.verticalAlignmentOption(), vertical);
    }
}

// The manager takes part in the divider's movement as the splitter's delegate. The test asks the
// rule directly first and then drags the divider, so that the rule and its use are both covered.
TEST(SelectionSplit, TheDividerCollapsesTheColumnNearTheBottom)
{
    PaneSplitView split(Qt::Vertical);
    split.resize(200, 400);
    auto* upper = new QWidget;
    auto* lower = new QWidget;
    lower->setMinimumHeight(60);
    split.addWidget(upper);
    split.addWidget(lower);
    split.setSizes({300, 100});
    // The column must be inside the splitter before the manager is made: the manager is handed
    // only the column, yet ends up as the delegate of the splitter around it.
    auto* column = new PaletteView(lower);
    QItemSelectionModel none;
    {
        SelectionManager manager(column, &none, &none);
        ASSERT_EQ(split.delegate(), &manager);
        EXPECT_EQ(SelectionManager::constrainSplitPosition(split, 250), 250);
        // Position 250 leaves 150 below the divider and stands. Position 301 leaves 99, which is
        // too little, so the divider goes to 400, the full height, and nothing remains below.
        EXPECT_EQ(SelectionManager::constrainSplitPosition(split, 301), 400);

        split.dragDivider(0, 250);
        EXPECT_EQ(split.sizes().at(1), 400 - 250 - split.handleWidth());
        // Position 320 would leave about 80, more than the lower widget's minimum of 60. The
        // collapse to 0 therefore comes from the manager's rule and not from the splitter's own
        // minimum size.
        split.dragDivider(0, 320);
        EXPECT_EQ(split.sizes().at(1), 0);
        // A collapsed column isn't stuck: dragging the divider up again reopens it at the height
        // asked for.
        split.dragDivider(0, 200);
        EXPECT_EQ(split.sizes().at(1), 400 - 200 - split.handleWidth());
        manager.clean();
    }
    // The splitter outlives the manager here, so it must not keep a pointer to it; the next drag
    // would call a destroyed object.
    EXPECT_EQ(split.delegate(), nullptr);
}

// ---- The table of several objects ----

struct TableFixture : InspectorFixture
{
    // Five panels on the first sheet, e0 at the back and e4 at the front. The expected orders
    // below all start from this stacking.
    TableFixture()
    {
        for (const QString& name : {u"e0"_s, u"e1"_s, u"e2"_s, u"e3"_s, u"e4"_s})
            elements.push_back(make<Panel>(name));
        settle();
    }
    Element* e(int i) const { return elements[std::size_t(i)].get(); }
    // Drags the row and drops it at the position (0 above the first row).
    bool drag(int row, int to, MultiSelectionController* into = nullptr)
    {
        // Drives the model without a view, in the order a view would use: fetch the data, ask
        // whether the drop is possible, then drop. The invalid parent index means a place between
        // rows, and a position equal to the row count means below the last row. The caller owns
        // what mimeData() returns, hence the unique_ptr.
        MultiSelectionController* source = table();
        std::unique_ptr<QMimeData> data(source->mimeData({source->index(row, MultiSelectionController::DragColumn)}));
        EXPECT_TRUE(data);
        MultiSelectionController* target = into ? into : source;
        if (!target->canDropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex()))
            return false;
        const bool accepted = target->dropMimeData(data.get(), Qt::MoveAction, to, 0, QModelIndex());
        settle();
        return accepted;
    }

    std::vector<std::shared_ptr<Element>> elements;
};

TEST_F(TableFixture, RowsFollowTheStackingFrontMostFirst)
{
    // Selected out of order on purpose: the rows must follow the stacking, e3, e1, e0, and not the
    // order of selection.
    select({e(0), e(3), e(1)});
    ASSERT_EQ(shown(), QStringList{u"SelectionPaletteMultiple/"_s});
    EXPECT_EQ(rows(), (QStringList{u"e3"_s, u"e1"_s, u"e0"_s}));
    EXPECT_EQ(control<QLabel>(SelectionPaletteMultiple, u"summaryLabel"_s)->text(), u"3 objects selected"_s);
    MultiSelectionController* model = table();
    EXPECT_EQ(model->data(model->index(0, MultiSelectionController::DeselectColumn), Qt::CheckStateRole).toInt(), Qt::Checked);
    // The name column shows the kind of object. The object names e0 to e4 exist only for the
    // tests.
    EXPECT_EQ(model->data(model->index(1, MultiSelectionController::NameColumn)).toString(), u"Panel"_s);
    EXPECT_FALSE(model->data(model->index(0, MultiSelectionController::DragColumn), Qt::DecorationRole).value<QImage>().isNull());
    // Rows refuse drops on themselves, which leaves only the gaps between them as places to drop.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsDropEnabled);

    document->bringToFront();  // the restacking shows once the selection is taken again
    select({e(0), e(1)});
    // The three were brought forward together and kept their order among themselves, so e1 is
    // still in front of e0.
    EXPECT_EQ(rows(), (QStringList{u"e1"_s, u"e0"_s}));
}

TEST_F(TableFixture, UncheckingARowDeselectsThatElementOnly)
{
    select({e(0), e(2), e(4)});
    MultiSelectionController* model = table();
    // The rows are e4, e2, e0, so row 1 is e2. The change goes through the check box role, as a
    // click in the view would, and has to reach the document's selection as well as the table.
    ASSERT_TRUE(model->setData(model->index(1, MultiSelectionController::DeselectColumn), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(names(document->selectedObjects()), (QStringList{u"e0"_s, u"e4"_s}));
    EXPECT_EQ(rows(), (QStringList{u"e4"_s, u"e0"_s}));
    // Down to one: the element's own palette, and its editor.
    select({e(0), e(2), e(4)});
    model = table();
    // The opposite of unchecking: the chosen row stays and the others are deselected. Row 1 is e2
    // again.
    model->selectOnlyRow(1);
    EXPECT_EQ(names(document->selectedObjects()), QStringList{u"e2"_s});
    select({e(0), e(4)});
    model = table();
    // Row 0 is e4, so only e0 is left. With one element selected the table has no further use: the
    // column changes to the panel's form, and the document takes up the editor of e0.
    model->setData(model->index(0, MultiSelectionController::DeselectColumn), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(names(document->selectedObjects()), QStringList{u"e0"_s});
    EXPECT_EQ(shown(), QStringList{u"SelectionPaletteElement/Panel"_s});
    EXPECT_EQ(document->editor(), e(0)->editor());
}

TEST_F(TableFixture, DraggingARowRestacksItAsOneUndoStep)
{
    select({e(0), e(1), e(2), e(3)});
    ASSERT_EQ(rows(), (QStringList{u"e3"_s, u"e2"_s, u"e1"_s, u"e0"_s}));
    // Both are noted before the first drag: the stacking to compare with after the undo, and the
    // number of undo steps to show that one drag adds exactly one.
    const QStringList before = stacking(sheet.get());
    const int steps = undo().undoCount();

    // The last row above the first: the front-most of those listed.
    EXPECT_TRUE(drag(3, 0));
    // e0 lands directly in front of e3, the former top row, and stays behind e4, which isn't
    // selected. Above the first row means in front of the listed elements, not of the whole sheet.
    EXPECT_EQ(stacking(sheet.get()), (QStringList{u"e1"_s, u"e2"_s, u"e3"_s, u"e0"_s, u"e4"_s}));
    EXPECT_EQ(rows(), (QStringList{u"e0"_s, u"e3"_s, u"e2"_s, u"e1"_s}));
    EXPECT_EQ(undo().undoCount(), steps + 1);
    undo().undo();
    settle();
    EXPECT_EQ(stacking(sheet.get()), before);

    // The first row below the last: directly behind the last one listed.
    EXPECT_TRUE(drag(0, 4));
    // The undo brought the old rows back, so row 0 is e3 again. Position 4 is the row count, below
    // e0, and e3 goes directly behind it.
    EXPECT_EQ(stacking(sheet.get()), (QStringList{u"e3"_s, u"e0"_s, u"e1"_s, u"e2"_s, u"e4"_s}));
    // A row between two others.
    EXPECT_TRUE(drag(3, 1));
    // The rows were e2, e1, e0, e3. Row 3 dropped at position 1 puts e3 between e2 and e1.
    EXPECT_EQ(rows(), (QStringList{u"e2"_s, u"e3"_s, u"e1"_s, u"e0"_s}));
}

TEST_F(TableFixture, TheTableViewHandsADropItsPlaceBetweenRows)
{
    // Unlike the tests that call the model directly, this one needs real row rectangles, so the
    // column gets a usable height and is shown before positions are read.
    column.resize(240, 600);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    select({e(0), e(1), e(2), e(3)});
    auto* view = control<QTableView>(SelectionPaletteMultiple, u"selectionTable"_s);
    ASSERT_TRUE(view && view->isVisible());
    MultiSelectionController* model = table();
    // Sends the drag events to the viewport, where an item view receives them, and returns whether
    // the drop was accepted. The data is owned here because the events only point to it; it has to
    // live until the last one is handled.
    const auto dropAt = [&](int draggedRow, QPoint point) {
        std::unique_ptr<QMimeData> data(model->mimeData({model->index(draggedRow, MultiSelectionController::DragColumn)}));
        // As a drag arrives: it enters the table, moves over it, and is dropped.
        QDragEnterEvent enter(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &enter);
        QDragMoveEvent move(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &move);
        QDropEvent drop(point, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->viewport(), &drop);
        settle();
        return drop.isAccepted();
    };
    // The back-most row dropped on the upper part of the first row: it goes to the front.
    const QRect first = view->visualRect(model->index(0, MultiSelectionController::NameColumn));
    // Two points below the top edge still belongs to the upper part of row 0, so the view passes
    // position 0. Row 3 is e0.
    EXPECT_TRUE(dropAt(3, QPoint(first.center().x(), first.top() + 2)));
    EXPECT_EQ(rows(), (QStringList{u"e0"_s, u"e3"_s, u"e2"_s, u"e1"_s}));
    // The middle of a row is no place to drop onto: its lower half means below it.
    const QRect second = view->visualRect(model->index(1, MultiSelectionController::NameColumn));
    // Just under the middle of row 1 becomes position 2. Row 0 is e0 by now, and it goes between
    // e3 and e2.
    EXPECT_TRUE(dropAt(0, QPoint(second.center().x(), second.center().y() + 3)));
    EXPECT_EQ(rows(), (QStringList{u"e3"_s, u"e0"_s, u"e2"_s, u"e1"_s}));
}

TEST_F(TableFixture, ARowLandsNextToTheListedElementEvenPastUnlistedOnes)
{
    // e1 and e3 are not listed: the dragged element goes directly in front of the element
    // listed below the drop line, not merely somewhere above the one listed above it.
    select({e(0), e(2), e(4)});
    ASSERT_EQ(rows(), (QStringList{u"e4"_s, u"e2"_s, u"e0"_s}));
    EXPECT_TRUE(drag(2, 1));  // e0 between e4 and e2
    // The gap lies between e4 and e2, with the unlisted e3 somewhere in it. e0 goes directly in
    // front of e2 and so stays behind e3.
    EXPECT_EQ(stacking(sheet.get()), (QStringList{u"e1"_s, u"e2"_s, u"e0"_s, u"e3"_s, u"e4"_s}));
    EXPECT_TRUE(drag(0, 3));  // e4 below the last
    // The rows are now e4, e0, e2. Below the last row means directly behind e2, and so still in
    // front of the unlisted e1.
    EXPECT_EQ(stacking(sheet.get()), (QStringList{u"e1"_s, u"e4"_s, u"e2"_s, u"e0"_s, u"e3"_s}));
}

TEST_F(TableFixture, DropsThatChangeNothingOrComeFromElsewhere)
{
    select({e(0), e(1), e(2)});
    const QStringList before = stacking(sheet.get());
    const int steps = undo().undoCount();
    MultiSelectionController* model = table();

    // On its own upper or lower edge: accepted, nothing moves, no undo step.
    EXPECT_TRUE(drag(1, 1));
    // Positions 1 and 2 are the gaps directly above and below row 1, so both leave the order as it
    // was. They are accepted all the same, but an undo step for them would undo nothing visible.
    EXPECT_TRUE(drag(1, 2));
    EXPECT_EQ(stacking(sheet.get()), before);
    EXPECT_EQ(undo().undoCount(), steps);

    // Onto a row rather than between rows.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(2, 0)}));
    // Row and column of -1 with a valid parent is how Qt describes a drop on an item itself. The
    // question, the drop and validateDrop() must agree in refusing it.
    EXPECT_FALSE(model->canDropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->index(0, 0)));
    EXPECT_FALSE(model->validateDrop(data.get(), 0, MultiSelectionController::DropOperation::On));

    // Rows of another comic's inspector, and data that is no rows of this table.
    InspectorSetup other;
    // The second setup saves the unit the first one set and puts it back when it goes out of
    // scope, so the two nest without losing the value stored originally.
    const auto x = other.make<Panel>(u"x"_s);
    const auto y = other.make<Panel>(u"y"_s);
    other.select({x.get(), y.get()});
    std::unique_ptr<QMimeData> foreign(other.table()->mimeData({other.table()->index(1, 0)}));
    ASSERT_TRUE(foreign);
    // The foreign data has the right format, and its row 1 exists in this table too. The table
    // must therefore recognise where the rows come from, or it would move an element of its own.
    EXPECT_FALSE(model->canDropMimeData(foreign.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_FALSE(model->dropMimeData(foreign.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    QMimeData garbage;
    // This is the right format with a content that can't be read as rows, so checking the format
    // alone isn't enough.
    garbage.setData(MultiSelectionController::kRowIndexesPBoardType, "not rows");
    EXPECT_FALSE(model->dropMimeData(&garbage, Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(stacking(sheet.get()), before);
    EXPECT_EQ(undo().undoCount(), steps);
}

TEST_F(TableFixture, RowsOfSeveralSheetsDeselectButDoNotMoveAcross)
{
    const auto second = comic->sheetAtIndex(1);
    const auto away = make<Panel>(u"away"_s, second.get());
    select({e(0), e(1), away.get()});
    ASSERT_EQ(shown(), QStringList{u"SelectionPaletteMultiSheet/"_s});
    // The rows are grouped by sheet: e1 and e0 in stacking order, and then the panel on the other
    // sheet.
    EXPECT_EQ(rows(SelectionPaletteMultiSheet), (QStringList{u"e1"_s, u"e0"_s, u"away"_s}));
    // Elements of several containers stay grouped by container, front-most first in each.
    EXPECT_EQ(OrderedElementsArrayController::arrangeObjects({e(0), away.get(), e(3), e(1)}),
              (std::vector<Object*>{e(3), e(1), e(0), away.get()}));
    const QStringList before = stacking(sheet.get());
    MultiSelectionController* model = table(SelectionPaletteMultiSheet);
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(2, 0)}));
    // Row 2 is the panel on the second sheet. At position 0 it would have to join the stacking of
    // the first sheet, so the drop is refused and that stacking stays as it was.
    EXPECT_FALSE(model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(stacking(sheet.get()), before);
    // Deselecting, on the other hand, works across sheets. Without the far panel the rest lies on
    // one sheet, and the column changes to the palette for several elements.
    model->setData(model->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    EXPECT_EQ(shown(), QStringList{u"SelectionPaletteMultiple/"_s});
}

// ---- The forms ----

// The form as drawn, without its text (which depends on the fonts installed).
QImage renderWithoutText(QWidget* form)
{
    // findChildren() doesn't include the form itself, so it is added. The transparent text colours
    // stay on the widgets afterwards, so a form drawn this way is no longer fit for a check of how
    // its text looks.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        QPalette palette = widget->palette();
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                         QPalette::PlaceholderText, QPalette::BrightText, QPalette::HighlightedText})
            palette.setColor(role, Qt::transparent);
        widget->setPalette(palette);
    }
    QImage image(form->size(), QImage::Format_ARGB32_Premultiplied);
    // Only the children flag is passed to render(), so the form's own background isn't filled in.
    // The fixed grey stands there instead and keeps the picture independent of the system's window
    // colour.
    image.fill(QColor(200, 200, 200));
    form->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

using SelectionForms = InspectorFixture;

TEST_F(SelectionForms, EachFormDrawnForATypicalSelection)
{
    const auto panel = make<Panel>(u"panel"_s, nullptr, Rect(20, 20, 200, 120));
    const auto image = make<Image>(u"image"_s, nullptr, Rect(40, 200, 80, 60));
    const auto lettering = make<Lettering>(u"lettering"_s, nullptr, Rect(30, 300, 160, 60));
    const auto second = comic->sheetAtIndex(1);
    const auto away = make<Panel>(u"away"_s, second.get());
    const auto a = make<Panel>(u"a"_s, nullptr, Rect(300, 20, 40, 40));
    const auto b = make<Panel>(u"b"_s, nullptr, Rect(360, 20, 40, 40));
    // The group is made before the cases run, because grouping changes the selection. The pointer
    // stays good as the document keeps the group.
    select({a.get(), b.get()});
    document->group();
    Element* group = document->selectedObjects().front().get();

    struct Case
    {
        const char* golden;
        std::function<void()> choose;
        QString palette;
        QString type;
    };
    const Case cases[] = {
        {"selection-none.png", [&] { select({}); }, SelectionPaletteNone, QString()},
        {"selection-multiple.png", [&] { select({panel.get(), image.get()}); }, SelectionPaletteMultiple, QString()},
        {"selection-multisheet.png", [&] { select({panel.get(), away.get()}); }, SelectionPaletteMultiSheet, QString()},
        {"selection-group.png", [&] { select({group}); }, SelectionPaletteGroup, u"GroupElement"_s},
        {"selection-element.png", [&] { select({panel.get()}); }, SelectionPaletteElement, u"Panel"_s},
        {"selection-image.png", [&] { select({image.get()}); }, SelectionPaletteImage, u"Image"_s},
        {"selection-sheet.png", [&] { select({}); selectSheets({sheet.get()}); }, SelectionPaletteSheet, u"Sheet"_s},
        {"selection-lettering.png", [&] { select({lettering.get()}); }, SelectionPaletteLettering, u"Lettering"_s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.golden);
        selectSheets({});
        test.choose();
        settle();
        PaletteController* shownPalette = palette(test.palette, test.type);
        // A missing palette ends the test here, as the lines below use the pointer.
        ASSERT_TRUE(shownPalette);
        // The column must show exactly this palette. Without the check a form that is hidden, or
        // filled for an earlier selection, could be drawn and compared.
        ASSERT_EQ(shown(), QStringList{test.palette + u"/"_s + test.type});
        expectMatchesGolden(renderWithoutText(shownPalette->view()), u"palettes/"_s + QString::fromLatin1(test.golden));
    }
}

TEST_F(SelectionForms, AWidthTypedInCentimetresSetsTheFrameInPoints)
{
    // The unit changes after the manager was made, but before the selection. The field has to
    // follow the preference: 100 points are 100 / 72 * 2.54 = 3.53 cm.
    UserDefaults::standardUserDefaults().setInteger(1, UnitsPreference);
    const auto caption = make<Caption>(u"caption"_s, nullptr, Rect(20, 20, 100, 50));
    select({caption.get()});
    auto* width = control<TextFieldWithUnits>(SelectionPaletteElement, u"widthField"_s, u"Caption"_s);
    ASSERT_TRUE(width);
    EXPECT_EQ(width->text(), u"3.53 cm"_s);
    width->setFocus();
    // With the old text selected, the typed 5 replaces it. It carries no unit, so it counts as
    // centimetres.
    width->selectAll();
    QTest::keyClicks(width, u"5"_s);
    QTest::keyClick(width, Qt::Key_Return);
    settle();
    // Centimetres are kept to two decimals.
    EXPECT_NEAR(caption->width(), 5 / 2.54 * 72, 0.02);
    EXPECT_NEAR(caption->height(), 50, 0.01);

    // Locking the element turns its geometry fields off.
    control<QAbstractButton>(SelectionPaletteElement, u"lockedBox"_s, u"Caption"_s)->click();
    settle();
    EXPECT_TRUE(caption->locked());
    EXPECT_FALSE(width->isEnabled());
    // A single undo takes back the lock and not the width typed before it. The fields must come
    // back on from the model's change, as nobody clicks the box this time.
    undo().undo();
    settle();
    EXPECT_FALSE(caption->locked());
    EXPECT_TRUE(width->isEnabled());
}

TEST_F(SelectionForms, ThePhotoResetWritesTheStyleDefaultsAsOneStep)
{
    const auto image = make<Image>(u"image"_s);
    const auto other = make<Image>(u"other"_s);
    // Two images get the same unusual values, but only one will be selected; the other shows that
    // the reset keeps to the selection. These writes come before the undo steps are counted.
    for (Image* photo : {image.get(), other.get()}) {
        photo->setValueForKey(0.2f, StyleImageBrightness);
        photo->setValueForKey(3.0f, StyleImageContrast);
        photo->setValueForKey(0.9f, StyleImageExposure);
    }
    select({image.get()});
    settle();
    auto* brightness = control<QSlider>(SelectionPaletteImage, u"brightnessSlider"_s, u"Image"_s);
    ASSERT_TRUE(brightness);
    // The slider works in hundredths, so a brightness of 0.2 stands at 20.
    EXPECT_EQ(brightness->value(), 20);
    const int steps = undo().undoCount();
    control<QPushButton>(SelectionPaletteImage, u"resetButton"_s, u"Image"_s)->click();
    settle();
    // The reset covers five values although only three were changed. Exposure rests at 0.5 and
    // saturation and contrast at 1, so writing zero everywhere would be wrong.
    const std::pair<QString, float> defaults[] = {{StyleImageBrightness, 0.0f}, {StyleImageSaturation, 1.0f},
                                                  {StyleImageContrast, 1.0f},   {StyleImageExposure, 0.5f},
                                                  {StyleImageSharpness, 0.0f}};
    for (const auto& [key, value] : defaults)
        EXPECT_FLOAT_EQ(image->valueForKey(key).toFloat(), value) << key.toStdString();
    EXPECT_EQ(brightness->value(), 0);
    EXPECT_FLOAT_EQ(other->valueForKey(StyleImageContrast).toFloat(), 3.0f);
    // Five values written, one undo step: a single undo has to bring back the three earlier values
    // together.
    EXPECT_EQ(undo().undoCount(), steps + 1);
    undo().undo();
    settle();
    EXPECT_FLOAT_EQ(image->valueForKey(StyleImageBrightness).toFloat(), 0.2f);
    EXPECT_FLOAT_EQ(image->valueForKey(StyleImageContrast).toFloat(), 3.0f);
    EXPECT_FLOAT_EQ(image->valueForKey(StyleImageExposure).toFloat(), 0.9f);
}

TEST_F(SelectionForms, TheSheetFormShowsThePagesAndEditsTheBackground)
{
    // The document already has two single sheets, pages 1 and 2, so the added spread covers pages
    // 3 and 4 and its label gives a range.
    const auto spread = addSheet(true);
    selectSheets({spread.get()});
    EXPECT_EQ(control<QLabel>(SelectionPaletteSheet, u"pageLabel"_s, u"Sheet"_s)->text(), u"3–4"_s);
    EXPECT_EQ(control<QLabel>(SelectionPaletteSheet, u"pageTypeLabel"_s, u"Sheet"_s)->text(), u"Two-page spread"_s);
    selectSheets({sheet.get()});
    EXPECT_EQ(control<QLabel>(SelectionPaletteSheet, u"pageLabel"_s, u"Sheet"_s)->text(), u"1"_s);
    EXPECT_EQ(control<QLabel>(SelectionPaletteSheet, u"pageTypeLabel"_s, u"Sheet"_s)->text(), u"Single page"_s);
    auto* width = control<TextFieldWithUnits>(SelectionPaletteSheet, u"sheetWidthField"_s, u"Sheet"_s);
    // Compares the value behind the field instead of its text, so the check doesn't depend on how
    // the number is written out.
    EXPECT_NEAR(width->objectValue().toDouble(), sheet->frame().size.width, 0.01);

    auto* well = control<DWColorWell>(SelectionPaletteSheet, u"backgroundWell"_s, u"Sheet"_s);
    ASSERT_TRUE(well);
    // The three calls play the part of a user in the colour chooser without opening one: begin,
    // pick a colour, finish.
    well->beginChoosing();
    well->chooseColor(Color::redColor());
    well->endChoosing();
    settle();
    // toRgb() is needed because QColor also compares the colour model; the same red stored in
    // another model would count as different.
    EXPECT_EQ(sheet->valueForKey(StyleFillColor).value<Color>().toQColor().toRgb(), QColor(Qt::red));
}

TEST_F(SelectionForms, TheLetteringFormEditsItsTextAndEffects)
{
    const auto lettering = make<Lettering>(u"lettering"_s, nullptr, Rect(20, 20, 160, 60));
    select({lettering.get()});
    auto* text = control<QLineEdit>(SelectionPaletteLettering, u"letteringTextField"_s, u"Lettering"_s);
    ASSERT_TRUE(text);
    // The starting text is taken from the model, so the test doesn't depend on what new lettering
    // contains.
    const QString original = lettering->letteringParts().front()->text().string();
    EXPECT_EQ(text->text(), original);
    text->setFocus();
    text->selectAll();
    QTest::keyClicks(text, u"BOOM"_s);
    QTest::keyClick(text, Qt::Key_Return);
    settle();
    EXPECT_EQ(lettering->letteringParts().front()->text().string(), u"BOOM"_s);
    undo().undo();
    settle();
    EXPECT_EQ(lettering->letteringParts().front()->text().string(), original);
    // The field must follow the undo too. A form that only writes to the model would still show
    // BOOM here.
    EXPECT_EQ(text->text(), original);

    auto* spacing = control<QDoubleSpinBox>(SelectionPaletteLettering, u"spacingField"_s, u"Lettering"_s);
    // Setting the value in code sends the same change signal as the arrows do, so neither focus
    // nor the Return key is needed.
    spacing->setValue(12);
    settle();
    EXPECT_FLOAT_EQ(lettering->valueForKey(StyleLetteringSpacing).toFloat(), 12);
}

TEST_F(SelectionForms, TheAlignmentGridAndTheGroupForm)
{
    const auto a = make<Panel>(u"a"_s);
    const auto b = make<Panel>(u"b"_s, nullptr, Rect(100, 100, 40, 40));
    select({a.get(), b.get()});
    // The click on the grid has to arrive at the manager as cell 7, which stands for horizontal 4
    // and vertical 2.
    control<QAbstractButton>(SelectionPaletteMultiple, u"alignCell7"_s)->click();
    EXPECT_EQ(manager->alignOptions(), 7);
    EXPECT_EQ(manager->horizontalAlignmentOption(), 4);
    EXPECT_EQ(manager->verticalAlignmentOption(), 2);
    EXPECT_TRUE(control<QPushButton>(SelectionPaletteMultiple, u"alignVerticallyButton"_s)->isEnabled());

    document->group();
    ASSERT_EQ(shown(), QStringList{u"SelectionPaletteGroup/GroupElement"_s});
    // A plain pointer is enough while the group is in the document. It isn't used again once the
    // ungroup button has been clicked.
    Element* group = document->selectedObjects().front().get();
    auto* angle = control<QDoubleSpinBox>(SelectionPaletteGroup, u"angleField"_s, u"GroupElement"_s);
    angle->setValue(30);
    settle();
    EXPECT_FLOAT_EQ(group->angle(), 30);
    control<QPushButton>(SelectionPaletteGroup, u"ungroupButton"_s, u"GroupElement"_s)->click();
    settle();
    EXPECT_FALSE(shown().contains(u"SelectionPaletteGroup/GroupElement"_s));
    // Both panels are back directly on the sheet, in the order they had before grouping.
    EXPECT_EQ(stacking(sheet.get()), (QStringList{u"a"_s, u"b"_s}));
}

// ---- In the document window ----

TEST(SelectionInspectorWindow, TheWindowsPaneIsTheColumnAndAnswersTheAlignment)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString blank = scratch.path() + u"/Blank.fyntpl"_s;
    ASSERT_TRUE(BlankTemplate::write(blank));
    AppController::setComicChooserActions([] {}, [] {});
    // The pane is registered before the window is built, as the window is asked for it below. Like
    // the chooser actions, this is global state and is taken back at the end.
    SelectionManager::registerPane();
    auto document = std::make_unique<ComicDocument>();
    ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
    document->waitForPictureRestore();
    // Details are switched on before the window exists. The test needs the inspector open, since
    // it checks its width and later clicks inside it.
    document->comic()->viewSettings()->setDetailsShown(true);
    auto window = std::make_unique<ComicWindow>(document.get());
    window->resize(1200, 800);
    window->windowControllerDidLoadNib();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    auto* column = dynamic_cast<SelectionManager*>(window->paneController(WindowPane::SelectionInspector));
    ASSERT_TRUE(column);
    EXPECT_TRUE(window->paneHost(WindowPane::SelectionInspector)->isAncestorOf(column->containerView()));
    EXPECT_GT(column->managerView()->width(), 100);
    column->setAlignOptions(3);
    // The same controller seen through the pane interface, which is how the rest of the window can
    // ask for the alignment. Cell 3 stands for horizontal 5 and vertical 0.
    const auto* pane = dynamic_cast<const SelectionInspectorPane*>(window->paneController(WindowPane::SelectionInspector));
    EXPECT_EQ(pane->horizontalAlignmentOption(), 5);
    EXPECT_EQ(pane->verticalAlignmentOption(), 0);

    // A caption selected in the document shows its palette; a click on its lock box locks it.
    auto sheet = document->comic()->sheetAtIndex(0);
    auto caption = makeModelObject<Caption>(Rect(40, 40, 120, 60), sheet.get(),
                                            document->comic()->stylesheet()->styleWithName(StyleNameDefault, u"Caption"_s));
    caption->setInitialized(true);
    sheet->addElement(caption);
    document->comic()->addElement(caption);
    // Here the document's own change of state makes the selection, where the tests above use the
    // selection models. The events are then processed so that the column can catch up.
    document->_changeFromState(document->_currentState(), 1, caption.get());
    QCoreApplication::processEvents();
    PaletteController* palette = nullptr;
    for (PaletteController* candidate : column->palettesByName().value(SelectionPaletteElement))
        if (candidate->type() == u"Caption"_s)
            palette = candidate;
    ASSERT_TRUE(palette && palette->view());
    // isVisible() is the right question here, because the window really is on screen; it also
    // fails if something around the palette is hidden.
    EXPECT_TRUE(palette->view()->isVisible());
    auto* lock = palette->view()->findChild<QAbstractButton*>(u"lockedBox"_s);
    ASSERT_TRUE(lock);
    auto* scroll = window->paneHost(WindowPane::SelectionInspector)->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    // The form can be taller than its pane, so the box is scrolled into view before it is clicked.
    scroll->ensureWidgetVisible(lock);
    QCoreApplication::processEvents();
    // Clicks near the left edge at half height, where a check box has its mark. The middle of a
    // stretched box can lie beyond its label, where a click does nothing.
    QTest::mouseClick(lock, Qt::LeftButton, {}, QPoint(8, lock->height() / 2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(caption->locked());

    window->close();
    // The window holds a pointer to the document and so must go first. The pane is unregistered
    // only when no window uses it any more.
    window.reset();
    document->close();
    document.reset();
    SelectionManager::unregisterPane();
    AppController::setComicChooserActions({}, {});
    // The shared controller outlives this test, so it must not be left pointing to the document
    // destroyed above.
    AppController::sharedAppController().setCurrentDocument(nullptr);
}

}
