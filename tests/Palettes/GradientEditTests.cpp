// The gradient editing model: stop geometry and hit tests, dragging (pinned ends, off the strip
// to delete, copies), adding, deleting, a selection past the end, reversing, the angle with
// Shift snapping and the reset of the position editor.
#include "Palettes/GradientEdit.h"

#include "Styles/DWGradient.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A strip 224 wide (a 200-point length from x = 12) and 40 high: bar above y = 20, markers below.
const QSizeF kStrip(224, 40);

// Gives the strip point of an offset, for example 0.25 at x = 62. The default y of 30 is the
// middle of the marker half, where a press can hit a stop.
QPointF atOffset(float offset, qreal y = 30)
{
    return QPointF(12 + 200 * offset, y);
}

// A linear gradient with a stop of a distinct grey at each offset, in this list order.
std::shared_ptr<DWGradient> gradientWithOffsets(const std::vector<float>& offsets)
{
    auto gradient = std::make_shared<DWGradient>();
    // A new gradient may bring stops of its own, and these would shift every index the tests use.
    while (gradient->countOfColorStops() > 0)
        gradient->removeObjectFromColorStopsAtIndex(0);
    gradient->setType(DWGradient::Linear);
    // Stop i gets a white of i / 10, so 0, 0.1, 0.2 and so on. The grey identifies a stop after
    // its offset has changed, and it stays within the range of white for up to eleven stops.
    for (size_t i = 0; i < offsets.size(); ++i)
        gradient->addColorStopWithColor(Color::colorWithCalibratedWhite(float(i) / 10, 1), offsets[i]);
    return gradient;
}

// The offsets come in list order and not sorted, because the selection is an index into that list.
std::vector<float> offsetsOf(const DWGradient& gradient)
{
    std::vector<float> offsets;
    for (const auto& stop : gradient.colorStops())
        offsets.push_back(stop->offset());
    return offsets;
}

// The edit works on the gradient it is given and not on a copy, so tests can check the caller's
// pointer afterwards. The strip size has to be set before points can be turned into offsets.
GradientEdit editOf(const std::shared_ptr<DWGradient>& gradient)
{
    GradientEdit edit(gradient);
    edit.setStripSize(kStrip);
    return edit;
}

TEST(GradientEdit, StripGeometryOffsetsAndHitTestsInListOrder)
{
    // List order differs from offset order; two stops share 0.5.
    const auto gradient = gradientWithOffsets({1.0f, 0.0f, 0.5f, 0.5f});
    const GradientEdit edit = editOf(gradient);
    EXPECT_EQ(edit.barRect(), QRectF(12, 0, 200, 20));
    // Offset 0.5 lies at x = 112, and the 12-wide marker is centred on it, so it runs from 106 to
    // 118 in the lower half.
    EXPECT_EQ(edit.rectForColorStop(*gradient->colorStops()[2]), QRectF(106, 20, 12, 20));

    struct Case
    {
        QPointF point;
        float offset;
        int stop;
        bool off;
    };
    // Marker edges count on the left and the top but not at the bottom: x = 6 hits the stop at 0
    // and 5.9 misses, y = 20 hits and y = 40 misses. Where stops 2 and 3 share 0.5, the lower
    // index wins. At x = 117.9 the offset is 105.9 / 200 = 0.5295. Only the height decides whether
    // a point is off the strip: x = 400 is still on it and clamps to 1, while y = -0.1 and y =
    // 40.1 are off.
    const Case cases[] = {
        {{12, 30}, 0.0f, 1, false},     {{6, 30}, 0.0f, 1, false},   {{5.9, 30}, 0.0f, GradientEdit::kNoSelection, false},
        {{112, 30}, 0.5f, 2, false},    {{117.9, 39.9}, 0.5295f, 2, false}, {{212, 20}, 1.0f, 0, false},
        {{400, 30}, 1.0f, GradientEdit::kNoSelection, false},
        {{112, 19.9}, 0.5f, GradientEdit::kNoSelection, false},  // the bar, not a marker
        {{112, 40}, 0.5f, GradientEdit::kNoSelection, false},    {{112, -0.1}, 0.5f, GradientEdit::kNoSelection, true},
        {{-30, 40.1}, 0.0f, GradientEdit::kNoSelection, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.point.x() << "," << test.point.y());
        EXPECT_FLOAT_EQ(edit.offsetAtPoint(test.point), test.offset);
        EXPECT_EQ(edit.colorStopAtPoint(test.point), test.stop);
        EXPECT_EQ(edit.isOffStrip(test.point), test.off);
    }

    // A strip with no length puts every point at the start instead of dividing by zero.
    GradientEdit narrow(gradient);
    // The margins of 12 on each side take more than the whole width of 20, so no length is left to
    // divide by.
    narrow.setStripSize(QSizeF(20, 40));
    EXPECT_EQ(narrow.offsetAtPoint(QPointF(15, 30)), 0.0f);
}

TEST(GradientEdit, DraggingStops)
{
    struct Case
    {
        const char* name;
        std::vector<float> offsets;
        QPointF press;
        bool addCopy;
        std::vector<QPointF> moves;  // the last one is where the button goes up
        std::vector<float> expected;
        int selected;
        bool deleted;
    };
    // The selected index is the one after the release, and a deletion does not move it: with the
    // last of three stops gone it is still 2, past the end. A copy is added at the end of the
    // list, so it becomes stop 2 of a two-stop gradient, and dragging it off leaves the original
    // two. A stop brought back onto the strip takes the offset under the pointer, so x = 300 gives
    // 1.
    const Case cases[] = {
        {"past the right end pins at 1", {0, 0.5f, 1}, atOffset(0.5f), false, {atOffset(0.7f), QPointF(500, 30)}, {0, 1, 1}, 1, false},
        {"past the left end pins at 0", {0, 0.5f, 1}, atOffset(0.5f), false, {QPointF(-50, 35)}, {0, 0, 1}, 1, false},
        {"keeps the list order across others", {0.2f, 0.8f}, atOffset(0.2f), false, {atOffset(0.9f)}, {0.9f, 0.8f}, 0, false},
        {"released below deletes", {0, 0.5f, 1}, atOffset(0.5f), false, {atOffset(0.6f), QPointF(124, 90)}, {0, 1}, 1, true},
        {"released above deletes", {0, 0.5f, 1}, atOffset(1.0f), false, {QPointF(212, -5)}, {0, 0.5f}, 2, true},
        {"back before the release keeps it", {0, 0.5f, 1}, atOffset(0.5f), false, {QPointF(124, 90), atOffset(0.25f)}, {0, 0.25f, 1}, 1, false},
        {"off the strip it waits for the pointer", {0, 0.5f, 1}, atOffset(0.5f), false, {atOffset(0.4f), QPointF(300, 90), QPointF(300, 30)}, {0, 1, 1}, 1, false},
        {"the only stop is never deleted", {0.3f}, atOffset(0.3f), false, {QPointF(72, 90)}, {0.3f}, 0, false},
        {"a copy is dragged, the pressed stop stays", {0, 1}, atOffset(1.0f), true, {atOffset(0.6f)}, {0, 1, 0.6f}, 2, false},
        {"a copy dragged off goes again", {0, 1}, atOffset(0.0f), true, {QPointF(12, 90)}, {0, 1}, 2, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto gradient = gradientWithOffsets(test.offsets);
        GradientEdit edit = editOf(gradient);
        // The colour is read before the press, while the list still holds only the original stops.
        const QColor pressedColour = gradient->colorStops()[size_t(edit.colorStopAtPoint(test.press))]->color().toQColor();
        ASSERT_TRUE(edit.pressStop(test.press, test.addCopy));
        // A drag that has not yet left the press point must not move or lose the stop.
        edit.dragTo(test.press);
        for (const QPointF& point : test.moves) {
            edit.dragTo(point);
            // A stop is hidden while the pointer is off the strip and shown again when it returns.
            // This holds even for an only stop, which is hidden during the drag but survives the
            // release.
            EXPECT_EQ(edit.isColorStopShown(edit.selectedColorStop()), !edit.isOffStrip(point));
        }
        EXPECT_EQ(edit.endDrag(), test.deleted);
        // Ending the drag clears the off-strip state whether or not a stop was deleted; otherwise
        // the kept stop would stay hidden.
        EXPECT_FALSE(edit.isDraggedOff());
        const std::vector<float> offsets = offsetsOf(*gradient);
        ASSERT_EQ(offsets.size(), test.expected.size());
        for (size_t i = 0; i < offsets.size(); ++i)
            EXPECT_NEAR(offsets[i], test.expected[i], 1e-6) << i;
        EXPECT_EQ(edit.selectedColorStop(), test.selected);
        if (test.addCopy && !test.deleted) {
            EXPECT_EQ(gradient->colorStops().back()->color().toQColor(), pressedColour);  // the twin's colour
        }
    }
}

TEST(GradientEdit, APressOutsideTheStopsSelectsNothingAndChangesNothing)
{
    const auto gradient = gradientWithOffsets({0, 1});
    GradientEdit edit = editOf(gradient);
    // A stop is selected beforehand, so the press in the empty space has a selection to clear.
    edit.setSelectedColorStop(1);
    EXPECT_FALSE(edit.pressStop(atOffset(0.5f), false));
    EXPECT_EQ(edit.selectedColorStop(), GradientEdit::kNoSelection);
    // With nothing selected, a drag and its end report that nothing was done, so a caller can pass
    // on every mouse event without checking first.
    EXPECT_FALSE(edit.dragTo(atOffset(0.7f)));
    EXPECT_FALSE(edit.endDrag());
    EXPECT_EQ(offsetsOf(*gradient), (std::vector<float>{0, 1}));
}

TEST(GradientEdit, DoubleClickAddsAStopOfTheWellsColourAtTheOffset)
{
    const auto gradient = gradientWithOffsets({0, 1});
    GradientEdit edit = editOf(gradient);
    // The point lies in the bar above the markers, and its offset is (62 - 12) / 200 = 0.25.
    ASSERT_TRUE(edit.addColorStopAtPoint(QPointF(62, 10), Color::redColor()));
    ASSERT_EQ(gradient->countOfColorStops(), 3);
    // The new stop goes to the end of the list, although its offset lies between the other two,
    // and it becomes the selection. The indices of the existing stops therefore stay as they were.
    EXPECT_FLOAT_EQ(gradient->colorStops()[2]->offset(), 0.25f);
    EXPECT_EQ(gradient->colorStops()[2]->color().toQColor(), Color::redColor().toQColor());
    EXPECT_EQ(edit.selectedColorStop(), 2);
}

TEST(GradientEdit, DeletingAndASelectionPastTheEnd)
{
    struct Case
    {
        const char* name;
        std::vector<float> offsets;
        int selected;
        bool deleted;
        std::vector<float> expected;
        bool stillSelects;  // the same index names a stop afterwards
    };
    // Deleting stop 1 of three leaves index 1 on the former stop 2. Deleting stop 2 leaves index 2
    // with no stop behind it. The index itself stays the same in each case, so code that needs a
    // stop has to ask selectedStop(), which gives null when the index names none.
    const Case cases[] = {
        {"the middle stop: its successor takes the index", {0, 0.5f, 1}, 1, true, {0, 1}, true},
        {"the last stop: nothing is selected", {0, 0.5f, 1}, 2, true, {0, 0.5f}, false},
        {"the only stop stays", {0.5f}, 0, false, {0.5f}, true},
        {"no selection", {0, 1}, GradientEdit::kNoSelection, false, {0, 1}, false},
        {"an index past the end", {0, 1}, 2, false, {0, 1}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto gradient = gradientWithOffsets(test.offsets);
        GradientEdit edit = editOf(gradient);
        edit.setSelectedColorStop(test.selected);
        EXPECT_EQ(edit.deleteSelectedColorStop(), test.deleted);
        EXPECT_EQ(offsetsOf(*gradient), test.expected);
        EXPECT_EQ(edit.selectedColorStop(), test.selected);
        EXPECT_EQ(edit.selectedStop() != nullptr, test.stillSelects);
    }

    // A selection past the end, after a delete or under a shorter gradient set from outside,
    // selects nothing for colour changes, drags and drawing.
    const auto three = gradientWithOffsets({0, 0.5f, 1});
    GradientEdit edit = editOf(three);
    edit.setSelectedColorStop(2);
    // The new gradient has two stops, so the index 2 kept from the old one now names nothing.
    edit.setGradient(gradientWithOffsets({0.2f, 0.8f}));
    EXPECT_EQ(edit.selectedStop(), nullptr);
    EXPECT_FALSE(edit.setSelectedColor(Color::redColor()));
    EXPECT_FALSE(edit.deleteSelectedColorStop());
    EXPECT_FALSE(edit.dragTo(atOffset(0.5f)));
    // Index 2 has no stop here and still counts as shown, because only a stop being dragged off is
    // hidden.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(edit.isColorStopShown(i));
    EXPECT_EQ(offsetsOf(*edit.gradient()), (std::vector<float>{0.2f, 0.8f}));

    edit.setSelectedColorStop(1);
    EXPECT_TRUE(edit.setSelectedColor(Color::redColor()));
    EXPECT_EQ(edit.gradient()->colorStops()[1]->color().toQColor(), Color::redColor().toQColor());
    // A negative index is turned into kNoSelection at once, unlike an index past the end, which is
    // kept as given.
    edit.setSelectedColorStop(-3);
    EXPECT_EQ(edit.selectedColorStop(), GradientEdit::kNoSelection);
}

TEST(GradientEdit, ReverseMirrorsOffsetsInPlaceAndTwiceGivesThemBack)
{
    const auto gradient = gradientWithOffsets({0.1f, 1, 0.25f});
    // This is a copy of the list, so it can show afterwards that reversing changed the offsets and
    // neither replaced nor reordered the stops.
    const auto stops = gradient->colorStops();
    GradientEdit edit = editOf(gradient);
    ASSERT_TRUE(edit.reverse());
    const std::vector<float> reversed = offsetsOf(*gradient);
    // Each offset becomes 1 minus itself: 0.1 gives 0.9, 1 gives 0 and 0.25 gives 0.75.
    EXPECT_NEAR(reversed[0], 0.9f, 1e-6);
    EXPECT_NEAR(reversed[1], 0.0f, 1e-6);
    EXPECT_NEAR(reversed[2], 0.75f, 1e-6);
    EXPECT_EQ(gradient->colorStops(), stops);  // the same stops in the same order
    edit.reverse();
    const std::vector<float> back = offsetsOf(*gradient);
    EXPECT_NEAR(back[0], 0.1f, 1e-6);
    EXPECT_NEAR(back[1], 1.0f, 1e-6);
    EXPECT_NEAR(back[2], 0.25f, 1e-6);
    // Drawing sorts a copy; the list is left as it was.
    const QGradientStops drawn = gradient->gradient();
    // The list holds 0.1, 1 and 0.25 again, so the first two drawn stops are in rising order only
    // because the drawing copy was sorted; 0.25 comes before 1 there.
    EXPECT_LT(drawn[0].first, drawn[1].first);
    EXPECT_EQ(gradient->colorStops(), stops);
}

TEST(GradientEdit, AnglesFromThePointerWithShiftSnapping)
{
    const QPointF centre(50, 50);
    struct Case
    {
        qreal degrees;  // the direction of the pointer from the centre, +x towards +y (down)
        bool snap;
        float angle;
    };
    // Snapping goes to the nearest multiple of 15: 50 / 15 is 3.33 and gives 45, while 53 / 15 is
    // 3.53 and gives 60. Between 7 and 8 the result changes from 0 to 15, and negative angles
    // round the same way, -96 to -90 and -82 to -75.
    const Case cases[] = {
        {0, false, 0},     {90, false, 90},  {-90, false, -90}, {180, false, 180},
        {50, false, 50},   {50, true, 45},   {53, true, 60},    {-96, true, -90},
        {-82, true, -75},  {7, true, 0},     {8, true, 15},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.degrees << (test.snap ? " snapped" : ""));
        const qreal radians = test.degrees * M_PI / 180;
        const QPointF point = centre + 40 * QPointF(std::cos(radians), std::sin(radians));
        float angle = GradientEdit::angleForPoint(centre, point, test.snap);
        // The same direction whatever turn it is written in.
        angle = std::fmod(angle - test.angle + 720.0f, 360.0f);
        EXPECT_NEAR(std::min(angle, 360.0f - angle), 0.0f, 1e-3);
    }

    const auto gradient = gradientWithOffsets({0, 1});
    GradientEdit edit(gradient);
    const QRectF bounds(0, 0, 160, 100);  // square: 30...130 by 0...100, half side 50
    // The side is the shorter dimension, 100, and the square is centred, so (160 - 100) / 2 = 30
    // is left on each side.
    EXPECT_EQ(GradientEdit::squareWithinBounds(bounds), QRectF(30, 0, 100, 100));
    // The square's centre is (80, 50), so this point is straight below it, which is 90 degrees
    // with y growing downwards.
    ASSERT_TRUE(edit.movePosition(QPointF(80, 95), bounds, false));
    EXPECT_NEAR(gradient->angle(), 90, 1e-3);
    ASSERT_TRUE(edit.resetPosition());
    // The reset of a linear gradient gives -90, which points straight up, and not 0.
    EXPECT_EQ(gradient->angle(), -90);
}

TEST(GradientEdit, RadialCentresFollowThePointerBeyondTheCircleAndResetToTheMiddle)
{
    const auto gradient = gradientWithOffsets({0, 1});
    GradientEdit edit(gradient);
    ASSERT_TRUE(edit.setType(DWGradient::Radial));
    // An unusual angle, so that any write to it by a move or by the reset would be seen.
    gradient->setAngle(33);
    const QRectF bounds(0, 0, 160, 100);
    struct Case
    {
        QPointF point;
        Point offset;
    };
    // The offset is the distance from the centre (80, 50) in units of the half side, 50. The point
    // (105, 75) gives 25 / 50 = 0.5 both ways, and (230, 50) gives 150 / 50 = 3, so values beyond
    // 1 are kept and not clamped.
    const Case cases[] = {
        {{80, 50}, {0, 0}},     {{130, 0}, {1, -1}},   {{105, 75}, {0.5f, 0.5f}},
        {{230, 50}, {3, 0}},    {{80, -100}, {0, -3}},
    };
    for (const Case& test : cases) {
        ASSERT_TRUE(edit.movePosition(test.point, bounds, true));
        EXPECT_FLOAT_EQ(gradient->offset().x, test.offset.x);
        EXPECT_FLOAT_EQ(gradient->offset().y, test.offset.y);
    }
    EXPECT_EQ(gradient->angle(), 33);  // a radial gradient's angle is left alone
    ASSERT_TRUE(edit.resetPosition());
    EXPECT_EQ(gradient->offset(), Point(0, 0));
    EXPECT_EQ(gradient->angle(), 33);

    // An empty view moves nothing.
    EXPECT_FALSE(edit.movePosition(QPointF(5, 5), QRectF(0, 0, 0, 50), false));
}

TEST(GradientEdit, WithoutAGradientNothingHappens)
{
    GradientEdit edit;
    // The strip has a usable size, so the refusals below come from the missing gradient and not
    // from missing geometry.
    edit.setStripSize(kStrip);
    EXPECT_FALSE(edit.pressStop(atOffset(0), false));
    EXPECT_FALSE(edit.addColorStopAtPoint(atOffset(0.5f), Color::redColor()));
    EXPECT_FALSE(edit.reverse());
    EXPECT_FALSE(edit.setType(DWGradient::Radial));
    EXPECT_FALSE(edit.movePosition(QPointF(1, 1), QRectF(0, 0, 10, 10), false));
    EXPECT_FALSE(edit.resetPosition());
    EXPECT_EQ(edit.colorStopAtPoint(atOffset(0)), GradientEdit::kNoSelection);
}

}
