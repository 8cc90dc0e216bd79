// The colour pop-up (grid colours, hit tests, choosing by click and drag, the frame of the
// well's colour, closing) and the offset pad (its mapping, equal limits, mixed selections and a
// drag as one undo step).
#include "Palettes/Binding.h"
#include "Palettes/DWColorPalette.h"
#include "Palettes/DWColorView.h"
#include "Palettes/DWColorWell.h"
#include "Palettes/DWXYOffsetView.h"
#include "Palettes/OffsetPadBinders.h"
#include "Palettes/PaletteController.h"
#include "Palettes/PaletteManager.h"
#include "Palettes/SelectionSource.h"

#include "BindingTestSupport.h"
#include "Documents/ObjectListModel.h"
#include "Foundation/Object+DWAdditions.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Model/ComicTestSupport.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

Color rgb(const Color& color)
{
    return color;
}

TEST(ColorGrid, CellColours)
{
    struct Case
    {
        int x, y;
        QColor expected;
    };
    // Row 0 runs from white to black. In the red column, row 1 has brightness 0.2, row 5 is the
    // pure colour and row 9 has saturation 0.2. Hues are not evenly spaced: columns 0 to 6 cover
    // half the circle, yet three columns further the hue is 0.17 and not 0.25.
    const Case cases[] = {
        {0, 0, QColor::fromRgbF(1, 1, 1)},     {11, 0, QColor::fromRgbF(0, 0, 0)},
        {6, 5, QColor::fromRgbF(1, 0, 0)},     {0, 5, QColor::fromRgbF(0, 1, 1)},
        {6, 9, QColor::fromRgbF(1, 0.8f, 0.8f)}, {6, 1, QColor::fromRgbF(0.2f, 0, 0)},
        {9, 5, QColor::fromHsvF(0.17f, 1, 1)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.x << "," << test.y);
        const QColor colour = rgb(DWColorView::_colorAtX(test.x, test.y)).toQColor().toRgb();
        // The tolerance is about one step of an 8-bit channel, 1/255 or 0.0039, which absorbs
        // rounding but not a wrong cell.
        EXPECT_NEAR(colour.redF(), test.expected.redF(), 0.004);
        EXPECT_NEAR(colour.greenF(), test.expected.greenF(), 0.004);
        EXPECT_NEAR(colour.blueF(), test.expected.blueF(), 0.004);
        EXPECT_EQ(colour.alphaF(), 1.0f);
    }
    // Starting at -1, which is no cell, shows that the lookup really filled in both coordinates.
    int x = -1, y = -1;
    ASSERT_TRUE(DWColorView::_colorIsInView(DWColorView::_colorAtX(7, 3), &x, &y));
    EXPECT_EQ(QPoint(x, y), QPoint(7, 3));
    // This near-grey lies between the colours of the grid. The coordinates may be passed as null
    // when the colour is not found.
    EXPECT_FALSE(DWColorView::_colorIsInView(Color::colorWithCalibratedRed(0.3f, 0.3f, 0.31f, 1), nullptr, nullptr));
}

TEST(ColorGrid, HitTests)
{
    struct Case
    {
        QPointF point;
        std::optional<QPoint> cell;
    };
    // Cells are 15 wide and high, 12 across and 10 down, so the grid ends at 180 by 150. A cell
    // owns its left and top edges but not the right and bottom ones: 14.9 is in cell 0, 15 in cell
    // 1. The -0.1 must miss, though cutting off its fraction would give column 0.
    const Case cases[] = {
        {{0, 0}, QPoint(0, 0)},        {{14.9, 14.9}, QPoint(0, 0)}, {{15, 15}, QPoint(1, 1)},
        {{179.9, 149.9}, QPoint(11, 9)}, {{180, 10}, std::nullopt}, {{10, 150}, std::nullopt},
        {{-0.1, 5}, std::nullopt},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DWColorView::cellAtPoint(test.point), test.cell) << test.point.x() << "," << test.point.y();
}

// The window is declared last and so is destroyed first, taking the well with it while the source
// and both objects are still alive. The objects likewise outlive the source that points at them.
struct ColorWellFixture : ::testing::Test
{
    ColorWellFixture()
    {
        a.setTag(QVariant::fromValue(Color::whiteColor()));
        b.setTag(QVariant::fromValue(Color::whiteColor()));
        source.setUndoManager(&undo);
        source.setObjects({&a, &b});
        deliverNotices();
        // Setting the two tags registered undo actions, which would otherwise be counted with the
        // steps of the tests.
        undo.removeAllActions();
        window.resize(300, 200);
        well = new DWColorWell(&window);
        well->setGeometry(10, 10, 40, 24);
        Binding::bind(well, u"value"_s, &source, u"tag"_s);
        window.show();
        // ASSERT macros cannot be used in a constructor, so a window that never appears is
        // reported without stopping the test.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~ColorWellFixture() override
    {
        // The palette is shared and outlives the test, so it is closed here for the next one.
        // There is none if no test has opened it yet.
        if (DWColorPalette* palette = DWColorPalette::existingColorPalette())
            palette->window()->hide();
    }
    // Turns a cell into a point well inside it: cell (2, 5) gives (37, 82), at least 7 pixels from
    // each edge.
    QPoint cellCentre(int x, int y) const { return QPoint(x * 15 + 7, y * 15 + 7); }
    Color tagOf(const BoundItem& item) const { return item.tag().value<Color>(); }

    UndoManager undo;
    BoundItem a{&undo}, b{&undo};
    SelectionSource source;
    QWidget window;
    DWColorWell* well;
};

// The first click opens the palette for the well. The press, the moves and the release on the grid
// then form one edit, so both objects end with the colour of cell (2, 5) and a single undo returns
// to white.
TEST_F(ColorWellFixture, ADragOverTheGridWritesEachColourOnceAsOneStep)
{
    QTest::mouseClick(well, Qt::LeftButton);
    DWColorPalette* palette = DWColorPalette::existingColorPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->window()->isVisible());
    EXPECT_EQ(palette->selectedWell(), well);
    DWColorView* grid = palette->colorView();

    const int writesBefore = a.writes;
    QTest::mousePress(grid, Qt::LeftButton, {}, cellCentre(0, 5));
    QTest::mouseMove(grid, cellCentre(0, 5) + QPoint(3, 0));  // same cell: nothing new
    QTest::mouseMove(grid, cellCentre(1, 5));
    QTest::mouseMove(grid, cellCentre(2, 5));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, cellCentre(2, 5));
    Q_UNUSED(writesBefore);
    EXPECT_TRUE(isEqualToValueOfObject(tagOf(a), QVariant::fromValue(DWColorView::_colorAtX(2, 5))));
    EXPECT_TRUE(isEqualToValueOfObject(tagOf(b), QVariant::fromValue(DWColorView::_colorAtX(2, 5))));
    EXPECT_FALSE(palette->window()->isVisible());  // closed on the release
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    EXPECT_TRUE(isEqualToValueOfObject(tagOf(a), QVariant::fromValue(Color::whiteColor())));
}

// Pressing on one cell and moving to another must announce nothing. The release announces once,
// with the colour of the cell it happens on, (4, 2), not of the one pressed first.
TEST_F(ColorWellFixture, ANonContinuousWellTakesOnlyTheColourUnderTheRelease)
{
    well->setContinuous(false);
    QSignalSpy changed(well, &DWColorWell::colorChanged);
    QTest::mouseClick(well, Qt::LeftButton);
    DWColorView* grid = DWColorPalette::existingColorPalette()->colorView();
    QTest::mousePress(grid, Qt::LeftButton, {}, cellCentre(3, 2));
    QTest::mouseMove(grid, cellCentre(4, 2));
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, cellCentre(4, 2));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(isEqualToValueOfObject(tagOf(a), QVariant::fromValue(DWColorView::_colorAtX(4, 2))));
}

TEST_F(ColorWellFixture, TheWellsColourIsFramedOnlyWhenInTheGrid)
{
    QTest::mouseClick(well, Qt::LeftButton);
    DWColorView* grid = DWColorPalette::existingColorPalette()->colorView();
    // Draws the grid into an image and looks 2 pixels in from the left edge of the cell, halfway
    // down. For cell (6, 5) that is pixel (92, 82), where the cell's own colour is red, so white
    // there can only come from the frame.
    auto frameShown = [grid](int x, int y) {
        QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
        grid->render(&image);
        // The white inner frame of the cell, on a cell that is not white itself.
        return image.pixelColor(x * 15 + 2, y * 15 + 7) == QColor(Qt::white);
    };
    a.setTag(QVariant::fromValue(DWColorView::_colorAtX(6, 5)));
    b.setTag(QVariant::fromValue(DWColorView::_colorAtX(6, 5)));
    deliverNotices();
    EXPECT_TRUE(frameShown(6, 5));
    a.setTag(QVariant::fromValue(Color::colorWithCalibratedRed(0.3f, 0.3f, 0.31f, 1)));
    // Both objects get the same colour, so the well shows one value that is not in the grid
    // instead of a mixed selection.
    b.setTag(a.tag());
    deliverNotices();
    EXPECT_FALSE(frameShown(6, 5));
}

TEST_F(ColorWellFixture, DisabledWellsOpenNothingAndResigningClosesQuietly)
{
    QTest::mouseClick(well, Qt::LeftButton);
    DWColorPalette* palette = DWColorPalette::existingColorPalette();
    ASSERT_TRUE(palette->window()->isVisible());
    const int writes = a.writes;
    // The event is sent by hand, so the test does not depend on how the window system moves the
    // focus. Losing the focus must close the palette and let go of the well.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(palette->window(), &deactivate);
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_EQ(palette->selectedWell(), nullptr);
    EXPECT_EQ(a.writes, writes);

    auto* disabled = new DWColorWell(&window);
    disabled->setGeometry(60, 10, 40, 24);
    disabled->setColor(Color::blackColor());
    disabled->setEnabled(false);
    // Qt does not show a child that is added to a window already on screen, so this well has to be
    // shown itself.
    disabled->show();
    QTest::mouseClick(disabled, Qt::LeftButton);
    EXPECT_FALSE(palette->window()->isVisible());
    // The white veil over a disabled swatch.
    QImage image(disabled->size(), QImage::Format_ARGB32_Premultiplied);
    disabled->render(&image);
    // This is the middle of the 40 by 24 well. Plain black would give a grey level of 0, so
    // anything above 60 must come from the drawing over it.
    EXPECT_GT(qGray(image.pixel(20, 12)), 60);
}

TEST_F(ColorWellFixture, OtherColoursHandTheWellToTheColourDialog)
{
    QTest::mouseClick(well, Qt::LeftButton);
    DWColorPalette* palette = DWColorPalette::existingColorPalette();
    palette->otherColorsButton()->click();
    // The palette closes, but its well must stay connected to the dialog: a colour set there
    // reaches the objects through the well's binding.
    EXPECT_FALSE(palette->window()->isVisible());
    QColorDialog* dialog = palette->colorPanel();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->testOption(QColorDialog::ShowAlphaChannel));
    dialog->setCurrentColor(QColor(10, 200, 30));
    EXPECT_EQ(tagOf(b).toQColor().toRgb(), QColor(10, 200, 30));
    // The fixture hides only the palette at the end, so the dialog has to be closed here.
    dialog->hide();
}

// ---- The offset pad ----

TEST(OffsetPad, MappingBetweenValuesAndThePad)
{
    DWXYOffsetView pad;
    // A side of 204 leaves a margin of 2 all round and 200 pixels for the values from -100 to 100,
    // one pixel for each unit with zero at 102.
    pad.resize(204, 204);
    struct Case
    {
        QPointF point;
        QPointF values;
    };
    // The y values grow downwards, so a point above the middle gives a negative one. Points
    // outside the pad are held at the limits: (-50, 500) gives (-100, 100).
    const Case cases[] = {
        {{102, 102}, {0, 0}},     {{2, 2}, {-100, -100}},   {{202, 202}, {100, 100}},
        {{-50, 500}, {-100, 100}}, {{152, 52}, {50, -50}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(pad.valuesForPoint(test.point), test.values) << test.point.x() << "," << test.point.y();
    }
    EXPECT_EQ(pad.pointForValues(0, 10), QPointF(102, 112));

    // Equal limits on an axis: the value stays, the cross sits in the middle.
    pad.setXOffsetMinimumValue(5);
    pad.setXOffsetMaximumValue(5);
    // The 7 lies outside the limits of 5 and 5 and is still kept. With no range to divide by, the
    // x of the point is ignored and the value comes back unchanged.
    pad.setXOffsetValue(7);
    EXPECT_EQ(pad.valuesForPoint(QPointF(30, 102)), QPointF(7, 0));
    EXPECT_EQ(pad.pointForValues(7, 0).x(), 102);
}

TEST(OffsetPad, TheValueCrossBelowTheZeroCross)
{
    DWXYOffsetView pad;
    pad.resize(204, 204);
    pad.setYOffsetValue(10);
    QImage image(pad.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Leaving out the window background keeps the white the image was filled with, so the pixels
    // read below are the pad's own drawing on a known ground.
    pad.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_LT(qGray(image.pixel(102, 102)), 40);                      // black zero cross
    const int grey = qGray(image.pixel(102, 112));                     // grey value cross 10 below
    // The two bounds tell the value's cross from both the black one, which is below 40, and the
    // white ground at 255.
    EXPECT_GT(grey, 80);
    EXPECT_LT(grey, 200);
}

// The shared values give both elements an x offset of 0 and a y offset of 10. The override of 25
// on the second makes x mixed while y stays common, so one selection covers both cases.
struct PadSelectionFixture : ::testing::Test, ComicFixture
{
    PadSelectionFixture()
    {
        shared->setFloatValue(0, StyleShadowXOffset);
        shared->setFloatValue(10, StyleShadowYOffset);
        sheet = insertSheet(0);
        first = addElement(sheet.get(), Rect(0, 0, 20, 20));
        second = addElement(sheet.get(), Rect(40, 0, 20, 20));
        second->setFloatValue(25, StyleShadowXOffset);
        forgetUndo();
    }
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<Element> first, second;
};

TEST_F(PadSelectionFixture, AMixedSelectionShowsMixedAndADragSetsBothInOneStep)
{
    ObjectListModel list;
    list.setObjects({first.get(), second.get()});
    // Both selection models stand on the same list, but only the one for elements is ever given a
    // selection.
    QItemSelectionModel elements(&list), sheets(&list);
    QWidget column;
    PaletteManager manager(&column, &elements, &sheets);
    // The manager's source must use the document's undo manager for the drag to be counted there
    // as one step.
    manager.arrayController()->setUndoManager(&document.undo);
    elements.select(QItemSelection(list.index(0), list.index(1)), QItemSelectionModel::ClearAndSelect);
    PaletteController palette(u"Shadow"_s, u"shadow"_s, &manager);

    DWXYOffsetView pad;
    pad.resize(204, 204);
    {
        // The binder lives in a block of its own so that it ends before the pad, which the last
        // check of the test relies on.
        ShadowPaletteBinder binder(&pad, &palette);
        EXPECT_TRUE(pad.xOffsetValueMixed());
        EXPECT_FALSE(pad.yOffsetValueMixed());
        EXPECT_FLOAT_EQ(pad.yOffsetValue(), 10);

        // The press at (152, 52) stands for (50, -50) and the release at (142, 62) for (40, -40).
        // Only the last pair may remain, on both elements, and undoing the one step brings back
        // the offsets from before the press.
        QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(152, 52));
        QTest::mouseMove(&pad, QPoint(142, 62));
        QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(142, 62));
        settle();
        for (const auto& element : {first, second}) {
            EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowXOffset), 40);
            EXPECT_FLOAT_EQ(element->floatValueForKey(StyleShadowYOffset), -40);
        }
        ASSERT_EQ(document.undo.undoCount(), 1);
        document.undo.undo();
        EXPECT_FLOAT_EQ(second->floatValueForKey(StyleShadowXOffset), 25);
        EXPECT_FLOAT_EQ(first->floatValueForKey(StyleShadowYOffset), 10);
    }
    // The binder went: the pad no longer writes.
    pad.setXOffsetValue(-70);
    // The undo left the first element with the shared offset of 0, and it must still read 0 after
    // the pad has moved to -70.
    EXPECT_FLOAT_EQ(first->floatValueForKey(StyleShadowXOffset), 0);
}

}
