// The gradient well, the shared gradient panel (editing its own copy, sending every change to the
// well and along its binding, following the selection, keys, type, reverse, export) and the
// presets pop-up (the shipped presets, choosing by click and drag, opening the panel).
#include "Palettes/Binding.h"
#include "Palettes/DWColorWell.h"
#include "Palettes/DWGradientColorEditor.h"
#include "Palettes/DWGradientPanel.h"
#include "Palettes/DWGradientPositionEditor.h"
#include "Palettes/DWGradientWell.h"
#include "Palettes/DWGradientsPalette.h"
#include "Palettes/DWGradientsView.h"
#include "Palettes/SelectionSource.h"

#include "BindingTestSupport.h"
#include "../Documents/DocumentsTestSupport.h"
#include "GoldenImages.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Platform/Core/Bundle.h"
#include "Styles/DWGradient.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The result holds exactly the given stops, in the given order. That order is kept as it stands
// even when the offsets do not rise, so a test can tell list order from drawing order.
std::shared_ptr<DWGradient> linearGradient(const std::vector<std::pair<float, Color>>& stops, float angle = 0)
{
    auto gradient = std::make_shared<DWGradient>();
    // A new gradient may bring stops of its own. Without this loop they would stay in front of the
    // given ones, and every index and count in the tests would be off.
    while (gradient->countOfColorStops() > 0)
        gradient->removeObjectFromColorStopsAtIndex(0);
    gradient->setType(DWGradient::Linear);
    gradient->setAngle(angle);
    // The pair holds the offset first, while addColorStopWithColor() takes the colour first.
    for (const auto& [offset, color] : stops)
        gradient->addColorStopWithColor(color, offset);
    return gradient;
}

// Reads the offsets in list order, unsorted, so a moved or added stop shows up at its own index.
std::vector<float> offsetsOf(const DWGradient& gradient)
{
    std::vector<float> offsets;
    for (const auto& stop : gradient.colorStops())
        offsets.push_back(stop->offset());
    return offsets;
}

// Compares contents, not identity, so that a copy passes. Colours are compared as 8-bit RGBA,
// which hides rounding finer than 1/255.
void expectSameGradient(const DWGradient& a, const DWGradient& b)
{
    EXPECT_EQ(a.type(), b.type());
    EXPECT_FLOAT_EQ(a.angle(), b.angle());
    EXPECT_EQ(a.offset(), b.offset());
    // The loop indexes both lists by a's count, so a difference must stop here. ASSERT leaves only
    // this helper; the calling test goes on.
    ASSERT_EQ(a.countOfColorStops(), b.countOfColorStops());
    for (int i = 0; i < a.countOfColorStops(); ++i) {
        EXPECT_FLOAT_EQ(a.colorStops()[size_t(i)]->offset(), b.colorStops()[size_t(i)]->offset()) << i;
        EXPECT_EQ(a.colorStops()[size_t(i)]->color().toQColor().rgba(), b.colorStops()[size_t(i)]->color().toQColor().rgba()) << i;
    }
}

// Tests compare the returned pointer as well as the contents, to tell a value that was replaced
// from one that was edited in place.
std::shared_ptr<DWGradient> tagGradient(const BoundItem& item)
{
    return gradientFromVariant(item.tag());
}

// Two selected items with one gradient, a well bound to them in a window.
struct GradientWellFixture : ::testing::Test
{
    // The order matters: the items get their values and become the selection first, then the undo
    // list is emptied, and only then is the well bound. Step counts in the tests therefore start
    // at 0.
    GradientWellFixture()
    {
        const auto start = linearGradient({{0, Color::redColor()}, {0.5f, Color::greenColor()}, {1, Color::blueColor()}});
        // Both tags come from the same object, so the selection has one common value and not a
        // mixed one.
        a.setTag(variantFromObject(start));
        b.setTag(variantFromObject(start));
        source.setUndoManager(&undo);
        source.setObjects({&a, &b});
        // Pending notices go out before the undo list is cleared, so nothing left over from the
        // setup can reach a test.
        deliverNotices();
        undo.removeAllActions();
        window.resize(300, 200);
        well = new DWGradientWell(&window);
        well->setGeometry(10, 10, 48, 28);
        Binding::bind(well, u"value"_s, &source, u"tag"_s);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // The panel and the pop-up are found through static accessors and can outlive a test, so they
    // are put away here. This body runs before the members are destroyed, while the well still
    // exists.
    ~GradientWellFixture() override
    {
        if (DWGradientPanel* panel = DWGradientPanel::existingGradientPanel())
            panel->close();
        if (DWGradientsPalette* palette = DWGradientsPalette::existingGradientsPalette())
            palette->window()->hide();
    }
    // Activating the well is what brings the panel up, so the lookup has to come second. The check
    // does not stop the test; a null panel would still be returned.
    DWGradientPanel* openPanel()
    {
        well->activate();
        DWGradientPanel* panel = DWGradientPanel::existingGradientPanel();
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // A point of the strip at the offset, in the markers' half.
    static QPoint stripPoint(DWGradientColorEditor* strip, float offset, int y = 30)
    {
        // Offsets 0 to 1 run between margins of 12 pixels at each end. On a strip 224 wide, 0.5
        // gives 12 + 0.5 * 200 = 112. The result is cut to a whole pixel, which is why dragged
        // offsets are compared with a tolerance.
        return QPoint(int(12 + offset * (strip->width() - 24)), y);
    }

    // Members are destroyed from last to first: the window, and the well in it, go before the
    // selection source and the items they are bound to, and the undo manager that the items point
    // to goes last.
    UndoManager undo;
    BoundItem a{&undo}, b{&undo};
    SelectionSource source;
    QWidget window;
    // Owned by the window, its parent, so it is not deleted here.
    DWGradientWell* well;
};

// Three separate objects hold the gradient: the items' value, the well's copy and the panel's
// copy. Each must be equal to the others and yet not the same object, or an edit in one would
// change another unannounced.
TEST_F(GradientWellFixture, TheWellKeepsACopyAndThePanelEditsAnotherOne)
{
    const auto model = tagGradient(a);
    ASSERT_NE(model, nullptr);
    EXPECT_NE(well->gradient(), model);
    expectSameGradient(*well->gradient(), *model);

    DWGradientPanel* panel = openPanel();
    EXPECT_TRUE(well->isActive());
    EXPECT_EQ(panel->gradientWell(), well);
    EXPECT_NE(panel->gradient(), well->gradient());
    expectSameGradient(*panel->gradient(), *model);
    EXPECT_EQ(panel->typeControl()->selectedSegment(), 0);

    // Another well takes the panel over; the first one is let go.
    auto* other = new DWGradientWell(&window);
    other->activate();
    EXPECT_FALSE(well->isActive());
    EXPECT_TRUE(other->isActive());
    EXPECT_EQ(panel->gradientWell(), other);
    // Deleting the well that the panel edits must clear both its well and its target; a kept
    // pointer would lead later changes to a dead object.
    delete other;
    EXPECT_EQ(panel->gradientWell(), nullptr);
    EXPECT_EQ(panel->target(), nullptr);

    // Nil shows the default gradient.
    well->setGradient(nullptr);
    EXPECT_EQ(well->gradient()->type(), unsigned(DWGradient::Radial));
    EXPECT_EQ(well->gradient()->countOfColorStops(), 2);
}

TEST_F(GradientWellFixture, DraggingAStopWritesEveryStepToTheSelectionAsOneUndoStep)
{
    DWGradientPanel* panel = openPanel();
    DWGradientColorEditor* strip = panel->colorEditor();
    // One pixel is worth 1 / (width - 24) of the range, about 0.005 on a strip 224 wide. A very
    // narrow strip could not meet the 0.01 tolerance below.
    ASSERT_GT(strip->width(), 100);
    // Holding the old value keeps it alive after the items get new ones, so that it can be checked
    // for changes afterwards.
    const auto original = tagGradient(a);

    QTest::mousePress(strip, Qt::LeftButton, {}, stripPoint(strip, 0.5f));
    EXPECT_EQ(strip->selectedColorStop(), 1);
    // The panel's colour well shows the pressed stop's colour.
    EXPECT_EQ(panel->colorWell()->color()->toQColor().rgba(), Color::greenColor().toQColor().rgba());
    QTest::mouseMove(strip, stripPoint(strip, 0.7f));
    EXPECT_NEAR(tagGradient(a)->colorStops()[1]->offset(), 0.7f, 0.01f);  // sent at once
    QTest::mouseMove(strip, stripPoint(strip, 0.25f));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, stripPoint(strip, 0.25f));
    for (const BoundItem* item : {&a, &b}) {
        const auto gradient = tagGradient(*item);
        EXPECT_NEAR(gradient->colorStops()[1]->offset(), 0.25f, 0.01f);
        EXPECT_NE(gradient, panel->gradient());  // the panel keeps editing its own copy
    }
    // The old value was not edited in place.
    EXPECT_FLOAT_EQ(original->colorStops()[1]->offset(), 0.5f);
    // The list order is the user's, though the drawn gradient is sorted.
    EXPECT_EQ(offsetsOf(*panel->gradient())[0], 0.0f);
    // The press, two moves and the release wrote several values to two items, yet they count as a
    // single undo step.
    ASSERT_EQ(undo.undoCount(), 1);
    undo.undo();
    // The panel is checked only after the pending notices have gone out, since it follows the
    // selection through them.
    deliverNotices();
    EXPECT_FLOAT_EQ(tagGradient(b)->colorStops()[1]->offset(), 0.5f);
    // Undoing changes the selection's gradient, which the open panel shows.
    EXPECT_FLOAT_EQ(panel->gradient()->colorStops()[1]->offset(), 0.5f);
}

TEST_F(GradientWellFixture, DraggingOffDeletesAndDeleteKeysRemoveTheSelectedStop)
{
    DWGradientPanel* panel = openPanel();
    DWGradientColorEditor* strip = panel->colorEditor();
    QTest::mousePress(strip, Qt::LeftButton, {}, stripPoint(strip, 1.0f));
    // The pointer leaves the strip downwards at the same x, so only the y of 120 can mark the stop
    // for deletion.
    QTest::mouseMove(strip, stripPoint(strip, 1.0f, 120));
    EXPECT_EQ(offsetsOf(*tagGradient(a)).size(), 3u);  // hidden, not yet gone
    QTest::mouseRelease(strip, Qt::LeftButton, {}, stripPoint(strip, 1.0f, 120));
    EXPECT_EQ(offsetsOf(*tagGradient(a)), (std::vector<float>{0, 0.5f}));
    // The index now lies past the end: colour changes do nothing.
    EXPECT_EQ(strip->selectedColorStop(), 2);
    // Two stops remain, at indexes 0 and 1, while the selected index is still 2. The change must
    // neither reach past the list nor fall on the last remaining stop.
    panel->colorWell()->setColor(Color::blackColor());
    EXPECT_EQ(tagGradient(a)->colorStops()[1]->color().toQColor().rgba(), Color::greenColor().toQColor().rgba());

    // The click selects the stop at 0, so the key has a valid index to delete again; only 0.5 is
    // left.
    QTest::mouseClick(strip, Qt::LeftButton, {}, stripPoint(strip, 0.0f));
    QTest::keyClick(panel, Qt::Key_Delete);
    EXPECT_EQ(offsetsOf(*tagGradient(b)), (std::vector<float>{0.5f}));
    QTest::mouseClick(strip, Qt::LeftButton, {}, stripPoint(strip, 0.5f));
    QTest::keyClick(panel, Qt::Key_Backspace);  // the last stop stays
    EXPECT_EQ(offsetsOf(*tagGradient(b)), (std::vector<float>{0.5f}));

    // A double click beside the stops adds one in the colour well's colour.
    panel->colorWell()->setColorValue(QVariant::fromValue(Color::yellowColor()));
    QTest::mouseDClick(strip, Qt::LeftButton, {}, stripPoint(strip, 0.25f));
    ASSERT_EQ(tagGradient(a)->countOfColorStops(), 2);
    // The new stop is at index 1 although 0.25 comes before 0.5: added stops go to the end of the
    // list.
    EXPECT_NEAR(tagGradient(a)->colorStops()[1]->offset(), 0.25f, 0.01f);
    EXPECT_EQ(tagGradient(a)->colorStops()[1]->color().toQColor().rgba(), Color::yellowColor().toQColor().rgba());
}

TEST_F(GradientWellFixture, TypeReverseAndAngleGoToTheSelection)
{
    DWGradientPanel* panel = openPanel();
    panel->reverse();
    // Down the list, 0, 0.5, 1 now reads 1, 0.5, 0.
    EXPECT_EQ(offsetsOf(*tagGradient(a)), (std::vector<float>{1, 0.5f, 0}));

    DWGradientPositionEditor* position = panel->positionEditor();
    const QPoint centre = position->rect().center();
    // The point (40, 38) lies at about 43.5 degrees, and Shift pulls it to 45. The angle is
    // positive below the centre, as widget y grows downwards.
    QTest::mousePress(position, Qt::LeftButton, Qt::ShiftModifier, centre + QPoint(40, 38));
    QTest::mouseRelease(position, Qt::LeftButton, Qt::ShiftModifier, centre + QPoint(40, 38));
    EXPECT_NEAR(tagGradient(a)->angle(), 45, 1e-3);
    // The point itself lies at 0 degrees, so the -90 comes from the double click and not from the
    // pointer's place.
    QTest::mouseDClick(position, Qt::LeftButton, {}, centre + QPoint(40, 0));
    EXPECT_FLOAT_EQ(tagGradient(b)->angle(), -90);

    // setType() takes no argument and goes by the selected segment, so the segment has to be set
    // first. Segment 0 is linear, 1 radial.
    panel->typeControl()->setSelectedSegment(1);
    panel->setType();
    EXPECT_EQ(tagGradient(a)->type(), unsigned(DWGradient::Radial));
    QTest::mousePress(position, Qt::LeftButton, {}, centre);
    // The pointer ends a full width from the centre, about twice the half-width. An offset held to
    // the circle would stop near 1 and miss the 1.5 below.
    QTest::mouseMove(position, centre + QPoint(position->width(), 0));
    QTest::mouseRelease(position, Qt::LeftButton, {}, centre + QPoint(position->width(), 0));
    EXPECT_GT(tagGradient(a)->offset().x, 1.5f);  // beyond the circle
    // One step each for the reverse, the turn with Shift, the double click, the type and the moved
    // centre.
    EXPECT_EQ(undo.undoCount(), 5);
}

TEST_F(GradientWellFixture, ANewSelectionIsShownInTheOpenPanel)
{
    DWGradientPanel* panel = openPanel();
    const auto other = linearGradient({{0.2f, Color::blackColor()}}, 30);
    // Both items get the new gradient before the notices go out, so the selection again has one
    // common value when the panel is checked.
    a.setTag(variantFromObject(other));
    b.setTag(variantFromObject(other));
    deliverNotices();
    expectSameGradient(*panel->gradient(), *other);
    EXPECT_NE(panel->gradient(), other);
}

TEST_F(GradientWellFixture, ExportWritesTheGradientFileThatReadsBackEqual)
{
    DWGradientPanel* panel = openPanel();
    // These edits go straight to the panel's copy, which is what gets exported. The half degree
    // and the half alpha would show an angle cut to a whole number or a lost alpha channel.
    panel->gradient()->setAngle(12.5f);
    panel->gradient()->colorStops()[1]->setColor(Color::colorWithCalibratedRed(0.25f, 0.5f, 0.75f, 0.5f));

    // The dialog comes back while still open, so its settings can be read and it can be dismissed
    // here.
    QFileDialog* dialog = panel->exportGradient();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), u"gradient"_s);
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().value(0)).fileName(), u"New Gradient.gradient"_s);
    dialog->reject();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A result of 0 means cancelled: it returns false and the folder stays empty. 1 means a file
    // was chosen.
    EXPECT_FALSE(panel->gradientSavePanelDidEnd(0, folder.filePath(u"Cancelled"_s)));
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
    // The name is given without a suffix, yet the file is read back as "Mine.gradient", so the
    // suffix is added on writing.
    ASSERT_TRUE(panel->gradientSavePanelDidEnd(1, folder.filePath(u"Mine"_s)));
    const auto read = DWGradient::gradientWithContentsOfFile(folder.filePath(u"Mine.gradient"_s));
    ASSERT_NE(read, nullptr);
    expectSameGradient(*read, *panel->gradient());

    // A place that cannot be written says so and leaves nothing.
    RecordingAlerts alerts;
    // The folder "missing" does not exist and must not be created for the sake of the export.
    EXPECT_FALSE(panel->gradientSavePanelDidEnd(1, folder.filePath(u"missing/Mine.gradient"_s)));
    EXPECT_EQ(alerts.identifiers(), QStringList{u"GradientExportFailed"_s});
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(u"missing"_s)));

    EXPECT_EQ(DWGradientPanel::toolbarDefaultItemIdentifiers(),
              (QStringList{u"GradientTypeItem"_s, u"NSToolbarFlexibleSpaceItem"_s, u"GradientSaveItem"_s}));
    EXPECT_NE(panel->itemForItemIdentifier(u"GradientSaveItem"_s), nullptr);
    EXPECT_EQ(panel->itemForItemIdentifier(u"Other"_s), nullptr);
}

TEST_F(GradientWellFixture, ThePanelsPictures)
{
    DWGradientPanel* panel = openPanel();
    // Fixed sizes keep the layout of the panel out of the stored picture.
    panel->colorEditor()->setFixedSize(224, 40);
    panel->positionEditor()->setFixedSize(100, 100);
    QTest::mouseClick(panel->colorEditor(), Qt::LeftButton, {}, QPoint(112, 30));  // selects the middle stop
    QImage image(224, 250, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren without the window background leaves the white fill visible around the
    // controls.
    panel->colorEditor()->render(&image, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    // The same position editor is drawn twice side by side: first linear at -45 degrees, then
    // radial with a moved centre. Each change must come before its render() call.
    panel->gradient()->setAngle(-45);
    panel->positionEditor()->render(&image, QPoint(10, 45), QRegion(), QWidget::DrawChildren);
    panel->gradient()->setType(DWGradient::Radial);
    panel->gradient()->setOffset(Point(0.5f, -0.25f));
    panel->positionEditor()->render(&image, QPoint(114, 45), QRegion(), QWidget::DrawChildren);
    // The well that the panel edits.
    well->render(&image, QPoint(10, 160), QRegion(), QWidget::DrawChildren);
    expectMatchesGolden(image, u"palettes/gradient-panel.png"_s);
}

// ---- The presets ----

TEST(GradientPresets, TheGridShowsTheShippedPresetsThenTheDefault)
{
    DWGradientsView view;
    const QStringList files = Bundle::mainBundle().pathsForResourcesOfType(u"gradient"_s, u"gradients"_s);
    // With at least 12 presets the grid of ten columns runs into a second row, so the row
    // arithmetic below is exercised too.
    ASSERT_GE(files.size(), 12);
    ASSERT_EQ(int(view.gradients().size()), files.size());
    // Presets fill the grid row by row: number 11 is at column 1, row 1. The order is that of the
    // resource list.
    for (int i = 0; i < files.size(); ++i)
        expectSameGradient(*view._gradientAtX(i % 10, i / 10), *DWGradient::gradientWithContentsOfFile(files[i]));
    // The first cell after the last preset; with 12 files that is column 2, row 1.
    const auto pastTheEnd = view._gradientAtX(files.size() % 10, files.size() / 10);
    EXPECT_EQ(pastTheEnd, view._gradientAtX(9, 9));  // one shared default
    EXPECT_EQ(pastTheEnd->type(), unsigned(DWGradient::Radial));
}

TEST(GradientPresets, AnEmptyOrMissingFolderShowsTheDefaultEverywhere)
{
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    // Set before the view is made, so that the view finds no presets there.
    setApplicationResourcesPath(resources.path());
    {
        DWGradientsView view;
        EXPECT_TRUE(view.gradients().empty());
        EXPECT_EQ(view._gradientAtX(0, 0), view._gradientAtX(5, 7));
    }
    // The path outlives this test, so it must not go on naming a temporary folder that is deleted
    // on return.
    setApplicationResourcesPath(QString());
}

TEST_F(GradientWellFixture, DraggingOverThePresetsGivesEachOnceAsOneStep)
{
    QTest::mouseClick(well, Qt::LeftButton);
    DWGradientsPalette* palette = DWGradientsPalette::existingGradientsPalette();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->window()->isVisible());
    EXPECT_EQ(palette->selectedWell(), well);
    DWGradientsView* grid = palette->gradientsView();
    const int writes = [&] {
        // Each value the items get, counted once however often it is shown again.
        int count = 0;
        std::shared_ptr<DWGradient> last = tagGradient(a);
        // The grid is the context object, which lets disconnect() remove just this connection. The
        // lambda holds references to the two locals, so it must be gone before they are.
        QObject::connect(well, &DWGradientWell::gradientValueChanged, grid, [&] {
            // Compares pointers, so a signal that comes again with the same value is not counted.
            if (tagGradient(a) != last)
                ++count, last = tagGradient(a);
        });
        // The drag crosses three cells: (0, 0) at the press, (1, 0) at x 31 and (1, 1) at (31,
        // 31). The move to (14, 12) stays in the first cell and x 250 is beyond the tenth column,
        // hence three writes.
        QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(grid, QPoint(14, 12));  // the same cell: nothing new
        QTest::mouseMove(grid, QPoint(31, 10));
        QTest::mouseMove(grid, QPoint(250, 10));  // outside the cells: nothing
        QTest::mouseMove(grid, QPoint(31, 31));
        QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(31, 31));
        QObject::disconnect(well, &DWGradientWell::gradientValueChanged, grid, nullptr);
        return count;
    }();
    EXPECT_EQ(writes, 3);
    expectSameGradient(*tagGradient(a), *grid->_gradientAtX(1, 1));
    expectSameGradient(*tagGradient(b), *grid->_gradientAtX(1, 1));
    // The release both closes the pop-up and clears its gradient.
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_EQ(palette->gradient(), nullptr);
    ASSERT_EQ(undo.undoCount(), 1);

    // Opened again, no cell is marked; the button opens the panel on the well.
    QTest::mouseClick(well, Qt::LeftButton);
    // A point far outside the grid stands for no marked cell, so the last choice does not show on
    // reopening.
    EXPECT_EQ(grid->curPoint(), QPointF(-100, -100));
    palette->gradientPanelButton()->click();
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_TRUE(well->isActive());
    expectSameGradient(*DWGradientPanel::existingGradientPanel()->gradient(), *grid->_gradientAtX(1, 1));

    // Losing the active window closes the pop-up without changing the well.
    QTest::mouseClick(well, Qt::LeftButton);
    // The event is sent by hand, so the result does not depend on how the window system hands out
    // activation.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(palette->window(), &deactivate);
    EXPECT_FALSE(palette->window()->isVisible());
    EXPECT_EQ(undo.undoCount(), 1);
}

}
