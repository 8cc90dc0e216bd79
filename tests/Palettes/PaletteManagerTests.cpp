// An inspector column: which objects it edits for each selection, which palettes it stacks and
// where, and its forms' bindings reaching the selection.
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteForms.h"
#include "Palettes/PaletteManager.h"
#include "Palettes/PaletteView.h"
#include "Palettes/SelectionSource.h"

#include "BindingTestSupport.h"
#include "Documents/ObjectListModel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Shows for selections of at least `minimum` objects; "Any" shows for every selection.
class CountingPalette : public PaletteController
{
public:
    CountingPalette(const QString& name, const QString& type, PaletteManager* manager)
        : PaletteController(name, type, manager)
    {
    }
    // The type is read as a number: "2" shows the palette for two or more objects, "1" for one or
    // more.
    bool shouldShowPaletteForObjects(const std::vector<Object*>& objects) const override
    {
        return type() == u"Any"_s || int(objects.size()) >= type().toInt();
    }
};

class StyleLikePalette : public CountingPalette
{
public:
    using CountingPalette::CountingPalette;
    // This frame has a header above the form. It adds 24 to the height, so a form of 30 makes a
    // palette of 54.
    QString _nibName() const override { return PaletteForms::StylePaletteFrame; }
};

class TestColumn : public PaletteManager
{
public:
    using PaletteManager::PaletteManager;
    // The factory chooses the class by name, so only "TestStyled" gets the frame with a header.
    PaletteFactory paletteControllerFactory() const override
    {
        return [](const QString& name, const QString& type, PaletteManager* manager) -> PaletteController* {
            if (name == u"TestStyled"_s)
                return new StyleLikePalette(name, type, manager);
            return new CountingPalette(name, type, manager);
        };
    }
    // Also the order in which the palettes are stacked from top to bottom.
    QStringList orderedPaletteNames() const override { return {u"TestWidth"_s, u"TestStyled"_s, u"TestNoForm"_s}; }
};

// A form of the given height with a width field bound to "width".
PaletteFormObjects widthForm(int height)
{
    PaletteFormObjects objects;
    objects.paletteView = new QWidget;
    objects.paletteView->resize(250, height);
    auto* spin = new QDoubleSpinBox(objects.paletteView);
    // The binding finds the field by this object name, so the two strings must agree.
    spin->setObjectName(u"widthField"_s);
    // A QDoubleSpinBox ends at 99.99 by default and would cut the sheets' width of 500.
    spin->setRange(0, 1000);
    objects.bindings.push_back({u"widthField"_s, u"value"_s, u"width"_s});
    return objects;
}

struct ColumnFixture : ::testing::Test
{
    ColumnFixture()
    {
        // The forms have to be registered before loadPalettes() below, which builds the palettes
        // from them.
        PaletteForms::registerForm(u"TestWidth"_s, [](PaletteController&) { return widthForm(40); });
        PaletteForms::registerForm(u"TestStyled"_s, [](PaletteController&) { return widthForm(30); });
        for (int i = 0; i < 3; ++i) {
            // The elements get widths 10, 20 and 30 and the sheets 500, so a value shows which
            // objects it came from.
            elements.push_back(std::make_shared<BoundItem>(&undo, 10 * (i + 1)));
            sheets.push_back(std::make_shared<BoundItem>(&undo, 500));
        }
        std::vector<Object*> elementObjects, sheetObjects;
        for (int i = 0; i < 3; ++i) {
            // The lists are given plain pointers; the shared pointers in the fixture keep the
            // objects alive.
            elementObjects.push_back(elements[i].get());
            sheetObjects.push_back(sheets[i].get());
        }
        elementList.setObjects(elementObjects);
        sheetList.setObjects(sheetObjects);
        container.resize(240, 10);
        header.resize(240, 22);
        column = std::make_unique<TestColumn>(&container, &elementSelection, &sheetSelection);
        column->arrayController()->setUndoManager(&undo);
        column->setManagerView(&header);
        // One palette is made for each type listed under a name, so this must be filled in before
        // loading. An empty list gives a name without palettes.
        column->typesByPaletteName() = {
            {u"TestWidth"_s, {u"Any"_s, u"2"_s}},
            {u"TestStyled"_s, {u"1"_s}},
            {u"TestNoForm"_s, {}},
        };
        column->loadPalettes(column->orderedPaletteNames());
    }
    ~ColumnFixture() override
    {
        // The column goes first, while the forms and the selections it follows are still there.
        // The form registry outlives the test, so the two entries are then reset.
        column.reset();
        PaletteForms::registerForm(u"TestWidth"_s, nullptr);
        PaletteForms::registerForm(u"TestStyled"_s, nullptr);
    }
    void selectElements(std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (int row : rows)
            selection.select(elementList.index(row), elementList.index(row));
        // All rows are applied in one call, so the column sees one change of selection with no
        // states in between. The former selection is replaced.
        elementSelection.select(selection, QItemSelectionModel::ClearAndSelect);
    }
    void selectSheets(std::initializer_list<int> rows)
    {
        QItemSelection selection;
        for (int row : rows)
            selection.select(sheetList.index(row), sheetList.index(row));
        sheetSelection.select(selection, QItemSelectionModel::ClearAndSelect);
    }
    PaletteController* palette(const QString& name, int index) const
    {
        // at() throws for an index that does not exist, so a missing palette fails the test
        // instead of giving a stray pointer.
        return column->palettesByName().value(name).at(std::size_t(index));
    }
    std::vector<PaletteController*> shown() const
    {
        std::vector<PaletteController*> result;
        for (const QString& name : column->orderedPaletteNames())
            for (PaletteController* palette : column->palettesByName().value(name))
                if (palette->view() && palette->view()->isVisibleTo(&container) && palette->view()->parentWidget() == &container)
                    result.push_back(palette);
        return result;
    }

    // The column is declared last and so destroyed first, before the selections, lists, items and
    // undo manager it was built on.
    UndoManager undo;
    std::vector<std::shared_ptr<BoundItem>> elements, sheets;
    ObjectListModel elementList, sheetList;
    QItemSelectionModel elementSelection{&elementList}, sheetSelection{&sheetList};
    PaletteView container;
    QWidget header;
    std::unique_ptr<TestColumn> column;
};

TEST_F(ColumnFixture, ThePalettesOfEachNameFollowTheirTypes)
{
    EXPECT_EQ(column->palettesByName().value(u"TestWidth"_s).size(), 2u);
    EXPECT_EQ(column->palettesByName().value(u"TestStyled"_s).size(), 1u);
    // value() gives an empty list for an unknown name too; only contains() shows that the name was
    // loaded.
    ASSERT_TRUE(column->palettesByName().contains(u"TestNoForm"_s));
    EXPECT_TRUE(column->palettesByName().value(u"TestNoForm"_s).empty());
    EXPECT_EQ(palette(u"TestWidth"_s, 1)->type(), u"2"_s);
    EXPECT_EQ(palette(u"TestWidth"_s, 0)->arrayController(), column->arrayController());
}

TEST_F(ColumnFixture, WhatTheColumnEditsForEachSelection)
{
    // Nothing selected: element mode, empty.
    column->selectionChanged();
    EXPECT_TRUE(column->elementsMode());
    EXPECT_TRUE(column->selectedObjects().empty());
    EXPECT_EQ(shown(), std::vector<PaletteController*>{palette(u"TestWidth"_s, 0)});

    selectSheets({0, 2});
    EXPECT_FALSE(column->elementsMode());
    EXPECT_EQ(column->selectedObjects(), (std::vector<Object*>{sheets[0].get(), sheets[2].get()}));

    // The sheets chosen above are still selected: selected elements take precedence over them.
    selectElements({1});
    EXPECT_TRUE(column->elementsMode());
    EXPECT_EQ(column->selectedObjects(), std::vector<Object*>{elements[1].get()});
}

TEST_F(ColumnFixture, ShownPalettesStackBelowTheHeaderWithoutGaps)
{
    // Two objects satisfy "Any", "2" and "1", so all three palettes are shown.
    selectElements({0, 1});
    const std::vector<PaletteController*> expected{palette(u"TestWidth"_s, 0), palette(u"TestWidth"_s, 1),
                                                   palette(u"TestStyled"_s, 0)};
    ASSERT_EQ(shown(), expected);
    // The tops come out at 22, 62 and 102, and the last palette ends at 156, which is the
    // container's height.
    int y = header.height();
    for (PaletteController* palette : expected) {
        EXPECT_EQ(palette->view()->pos(), QPoint(-10, y));
        y += int(palette->height());
    }
    EXPECT_EQ(container.height(), 22 + 40 + 40 + (24 + 30));
    EXPECT_EQ(container.width(), 240);

    // With one object the "2" palette is hidden and the styled one moves up from 102 to 62, so no
    // gap is left.
    selectElements({2});
    EXPECT_EQ(shown(), (std::vector<PaletteController*>{palette(u"TestWidth"_s, 0), palette(u"TestStyled"_s, 0)}));
    EXPECT_EQ(palette(u"TestStyled"_s, 0)->view()->pos(), QPoint(-10, 22 + 40));
    EXPECT_EQ(container.height(), 22 + 40 + 54);
}

TEST_F(ColumnFixture, AFrameWithoutAHeaderHasTheHeightOfItsFormAlone)
{
    PaletteController* plain = palette(u"TestWidth"_s, 0);
    // Without a header there is no controls view, and the form starts at the very top of the
    // frame.
    EXPECT_EQ(plain->controlsView(), nullptr);
    EXPECT_EQ(plain->height(), 40);
    EXPECT_EQ(plain->paletteView()->pos(), QPoint(0, 0));
    EXPECT_EQ(plain->containerView()->height(), 40);

    PaletteController* styled = palette(u"TestStyled"_s, 0);
    ASSERT_NE(styled->controlsView(), nullptr);
    EXPECT_EQ(styled->height(), 24 + 30);
    EXPECT_EQ(styled->paletteView()->pos(), QPoint(0, 24));
    EXPECT_NE(styled->controlsView()->findChild<QCheckBox*>(u"enabledBox"_s), nullptr);
}

TEST_F(ColumnFixture, FormsEditTheSelectionAndMixedValuesShowMixed)
{
    selectElements({0, 1});
    auto* field = palette(u"TestWidth"_s, 0)->paletteView()->findChild<QDoubleSpinBox*>(u"widthField"_s);
    ASSERT_NE(field, nullptr);
    EXPECT_FALSE(field->specialValueText().isEmpty());  // 10 and 20: mixed
    // Setting the value writes it to both selected elements in one undo step; the third, which is
    // not selected, keeps its 30.
    field->setValue(77);
    EXPECT_DOUBLE_EQ(elements[0]->width(), 77);
    EXPECT_DOUBLE_EQ(elements[1]->width(), 77);
    EXPECT_DOUBLE_EQ(elements[2]->width(), 30);
    EXPECT_EQ(undo.undoCount(), 1);
}

TEST_F(ColumnFixture, CleanLetsGoOfTheSelectionAndStopsFollowingIt)
{
    selectElements({0});
    // Shows that the selected element is really being observed, so the zero further down means
    // something.
    EXPECT_GT(elements[0]->observerCount(u"width"_s), 0);
    // The palettes are cleaned before the column, as their bindings reach the selection through
    // the column's array controller.
    for (const QString& name : column->orderedPaletteNames())
        for (PaletteController* palette : column->palettesByName().value(name))
            palette->clean();
    column->clean();
    EXPECT_TRUE(column->selectedObjects().empty());
    EXPECT_EQ(elements[0]->observerCount(u"width"_s), 0);
    // The selection model still changes, but a cleaned column must not pick up objects from it
    // again.
    selectElements({1, 2});
    EXPECT_TRUE(column->selectedObjects().empty());
}

}
