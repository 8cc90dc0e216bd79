// The ring's geometry as tables: which items the slots show while paging and turning (also
// backwards past the first item, and with fewer than eight items), how much a picture grows
// near and far from the pointer, and which ring position a point lies over.
#include "Palettes/RingLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace RingLayout;

// Both page functions are held to one rule: a page is eight items, and the new first item is taken
// modulo the item count. Forwards from 8 of 12 gives 16, so 4; backwards from 3 of 20 gives -5, so
// 15.
TEST(RingLayout, PagingForwardsAndBackwardsWrapsWithinTheItems)
{
    struct Case
    {
        const char* name;
        int count;
        int first;
        bool forwards;
        int expectedFirst;
    };
    const std::vector<Case> cases{
        {"twelve, forwards from the start", 12, 0, true, 8},
        {"twelve, forwards again wraps", 12, 8, true, 4},
        {"twelve, backwards from the start wraps to the end", 12, 0, false, 4},
        {"twelve, backwards from page four", 12, 4, false, 8},
        {"five, backwards from the start", 5, 0, false, 2},
        {"five, forwards from the start", 5, 0, true, 3},
        {"eight, a page is the whole ring", 8, 0, false, 0},
        {"twenty, backwards from page three", 20, 3, false, 15},
        {"no items: nothing moves", 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int first = c.forwards ? nextPage(c.first, c.count) : previousPage(c.first, c.count);
        EXPECT_EQ(first, c.expectedFirst);
        // An empty ring has no valid first item, so the range check is left out there and only the
        // expected 0 counts.
        if (c.count > 0) {
            EXPECT_GE(first, 0);
            EXPECT_LT(first, c.count);
        }
    }
}

TEST(RingLayout, SlotsShowTheItemsOfThePageAndTheTurn)
{
    struct Case
    {
        const char* name;
        int count;
        int top;
        int first;
        // The rows work out as first + ((top - slot) mod 8), taken modulo count. With count 12 and
        // first 8, slot 1 at top 0 gives 8 + 7 = 15, so item 3. Items therefore run against the
        // slot numbers, and a short list starts over: with five items, slot 3 shows item 0 again.
        std::vector<int> expected;  // slot 0 first
    };
    const std::vector<Case> cases{
        {"twelve at home", 12, 0, 0, {0, 7, 6, 5, 4, 3, 2, 1}},
        {"twelve, next page: 8 to 11 and 0 to 3", 12, 0, 8, {8, 3, 2, 1, 0, 11, 10, 9}},
        {"twelve, page back from the start", 12, 0, 4, {4, 11, 10, 9, 8, 7, 6, 5}},
        {"turned by one: slot 1's item on top", 12, turnedToNext(0), 0, {7, 6, 5, 4, 3, 2, 1, 0}},
        {"turned back by one: slot 7's item on top", 12, turnedToPrevious(0), 0, {1, 0, 7, 6, 5, 4, 3, 2}},
        {"turned back past the first item of a later page", 12, turnedToPrevious(0), 8, {9, 8, 3, 2, 1, 0, 11, 10}},
        {"five items repeat around the ring", 5, 0, 0, {0, 2, 1, 0, 4, 3, 2, 1}},
        {"five items, one page back", 5, 0, 2, {2, 4, 3, 2, 1, 0, 4, 3}},
        {"one item in every slot", 1, 3, 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"no items: no slots", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(itemsOfSlots(c.top, c.first, c.count), c.expected);
    }
    // Turning eight times in either direction comes home.
    int forwards = 0;
    int backwards = 0;
    // The turn must stay within 0 to 7 on the way, not just end at 0, because a negative top would
    // upset the modulo arithmetic of the slots.
    for (int i = 0; i < kSlots; ++i) {
        forwards = turnedToNext(forwards);
        backwards = turnedToPrevious(backwards);
        EXPECT_GE(forwards, 0);
        EXPECT_GE(backwards, 0);
    }
    EXPECT_EQ(forwards, 0);
    EXPECT_EQ(backwards, 0);
}

TEST(RingLayout, MagnificationNearAndFarFromThePointer)
{
    struct Case
    {
        const char* name;
        int slot;
        float mouseOver;
        bool selected;
        float expectedMagnification;
        float expectedScale;
    };
    // Distance is measured around the ring: slot 0 and pointer 7.6 are 0.4 apart, not 7.6. The
    // scale is 0.4 times the magnification, so 1.3 gives 0.52, except for the selected picture,
    // which stays at 0.9.
    const std::vector<Case> cases{
        {"right under the pointer", 2, 2.0f, false, 1.5f, 0.6f},
        {"opposite the pointer", 6, 2.0f, false, 0.9f, 0.36f},
        {"0.4 positions away", 3, 2.6f, false, 1.3f, 0.52f},
        {"0.4 positions away, across the top", 0, 7.6f, false, 1.3f, 0.52f},
        {"one position away", 3, 2.0f, false, 0.9f, 0.36f},
        {"the selected picture keeps its size", 0, 0.0f, true, 1.5f, 0.9f},
        {"no pointer over the ring", 4, kNoMouseOver, false, 1.0f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(magnification(c.slot, c.mouseOver), c.expectedMagnification);
        EXPECT_FLOAT_EQ(scaleForSlot(c.slot, c.mouseOver, c.selected), c.expectedScale);
    }
    // Everywhere between: steps of 0.05 from the resting 0.9 to the peak 1.5, highest closest.
    for (float mouse = 0.0f; mouse < 8.0f; mouse += 0.05f)
        for (int slot = 0; slot < kSlots; ++slot) {
            const float m = magnification(slot, mouse);
            EXPECT_GE(m, 0.9f);
            EXPECT_LE(m, 1.5f);
            // Multiplying by 20 turns steps of 0.05 into whole numbers, so a value on a step
            // survives the rounding; 1.23 would come back as 1.25 and fail.
            EXPECT_NEAR(std::round(m * 20) / 20, m, 1e-5f);
        }
}

TEST(RingLayout, AngleToIndexAtTheBoundaries)
{
    const Point centre(200, 200);
    struct Case
    {
        const char* name;
        Point point;
        float expected;
    };
    // Indexes count anticlockwise from straight up, one for each 45 degrees. Half a point sideways
    // at a distance of 100 is about 0.005 radians; divided by pi/4 that is the 0.0063662 used on
    // both sides of the wrap.
    const std::vector<Case> cases{
        {"straight up: slot 0", Point(200, 100), 0.0f},
        {"upper left: slot 1", Point(100, 100), 1.0f},
        {"left: slot 2", Point(100, 200), 2.0f},
        {"straight down: slot 4", Point(200, 300), 4.0f},
        {"right: slot 6", Point(300, 200), 6.0f},
        {"just right of up wraps below 8", Point(200.5f, 100), 8.0f - 0.0063662f},
        {"just left of up is a little over 0", Point(199.5f, 100), 0.0063662f},
        {"the centre itself", Point(200, 200), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float index = indexForPoint(c.point, centre);
        EXPECT_NEAR(index, c.expected, 1e-4f);
        EXPECT_GE(index, 0.0f);
        // The upper bound is exclusive: an index of 8 would name a slot past the last, so it has
        // to wrap to 0.
        EXPECT_LT(index, 8.0f);
    }
    EXPECT_NEAR(indexForAngle(2 * std::numbers::pi_v<float>), 0.0f, 1e-5f);
    EXPECT_NEAR(indexForAngle(-std::numbers::pi_v<float> / 4), 7.0f, 1e-5f);
    // Every slot's picture stands where the point of its index lies.
    for (int slot = 0; slot < kSlots; ++slot) {
        const Point at = positionForSlot(slot, centre, 195, 100, 0.4f);
        // Positions are cut to whole points, so the index can't match exactly. One point at radius
        // 170 is about 0.0075 of a slot, which the tolerance of 0.02 covers.
        EXPECT_NEAR(indexForPoint(at, centre), float(slot), 0.02f) << slot;
    }
}

TEST(RingLayout, PicturesStandOnTheCircleFacingOutwards)
{
    struct Case
    {
        int slot;
        Point position;
        float rotation;
    };
    // Ring radius 195, a picture 100 high at scale 0.4: its centre 170 from the centre.
    const std::vector<Case> cases{
        {0, Point(200, 30), 0.0f},  {1, Point(79, 79), 315.0f},  {2, Point(30, 200), 270.0f},
        {4, Point(200, 370), 180.0f}, {6, Point(370, 200), 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        const Point at = positionForSlot(c.slot, Point(200, 200), 195, 100, 0.4f);
        EXPECT_NEAR(at.x, c.position.x, 1.0f);
        EXPECT_NEAR(at.y, c.position.y, 1.0f);
        EXPECT_EQ(at.x, std::trunc(at.x));
        EXPECT_NEAR(rotationForSlot(c.slot), c.rotation, 1e-3f);
    }
}

TEST(RingLayout, FewerThanEightItemsAreRepeatedWhole)
{
    // Counts below eight are doubled until they reach eight, so three goes to 6 and then 12, not
    // to 9. Eight and above stay as they are, and zero stays zero.
    const std::vector<std::pair<int, int>> cases{{0, 0}, {1, 8}, {2, 8}, {3, 12}, {5, 10}, {7, 14}, {8, 8}, {40, 40}};
    for (const auto& [count, expected] : cases)
        EXPECT_EQ(repeatedCount(count), expected) << count;
    // The result takes no sign from the dividend, unlike the % of C++, which gives -3 for -8 % 5.
    // A divisor of zero gives 0 instead of a division error, which the empty ring relies on.
    EXPECT_EQ(modulo(-8, 5), 2);
    EXPECT_EQ(modulo(-13, 12), 11);
    EXPECT_EQ(modulo(7, 0), 0);
}
