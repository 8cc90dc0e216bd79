/*
 * Pins down the conventions of the DW geometry functions by numeric examples: angles from +y,
 * strict tolerances, halves rounded away from zero, and FLT_MAX where there is no gap or no point.
 * Coordinates are read with y upwards, also by the pixel lookup, which is why its row numbers run
 * against those of QImage. The random checks seed std::rand themselves, so they do not depend on
 * which tests ran before.
 */
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Core/Util.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

void expectRect(const Rect& actual, const Rect& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(actual.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(actual.size.height, expected.size.height, tolerance);
}

} // namespace

TEST(DWGeometry, InvalidPointIsTheFloatMaximum)
{
    EXPECT_EQ(kInvalidPoint.x, 3.4028235e38f);
    EXPECT_EQ(kInvalidPoint.y, FLT_MAX);
    // Invalid means both coordinates are the maximum; one alone still counts as a valid point.
    EXPECT_FALSE(DWPointIsValid(kInvalidPoint));
    EXPECT_TRUE(DWPointIsValid(Point(FLT_MAX, 0)));
    EXPECT_TRUE(DWPointIsValid(Point(0, 0)));
    EXPECT_TRUE(DWPointIsValid(Point(-FLT_MAX, -FLT_MAX)));
}

TEST(DWGeometry, AngleIsMeasuredFromPlusYCounterClockwise)
{
    struct Case { Point p1, p2; float degrees; };
    // The direction runs from p2 to p1, so (5, 7) seen from (4, 6) points along (1, 1) and gives
    // 315. Coinciding points give the same 270 as the +x direction.
    const Case cases[] = {
        {Point(0, 1), Point(0, 0), 0},
        {Point(-1, 0), Point(0, 0), 90},
        {Point(0, -1), Point(0, 0), 180},
        {Point(1, 0), Point(0, 0), 270},
        {Point(3, 3), Point(3, 3), 270},
        {Point(5, 7), Point(4, 6), 315},
        {Point(-1, 1), Point(0, 0), 45},
    };
    for (const Case& c : cases) {
        const float angle = DWAngleBetweenPoints(c.p1, c.p2);
        EXPECT_NEAR(angle, c.degrees, 1e-3) << c.p1.x << "," << c.p1.y;
        EXPECT_GE(angle, 0);
        EXPECT_LT(angle, 360);
    }
}

TEST(DWGeometry, PointFunctions)
{
    EXPECT_FLOAT_EQ(DWDistanceBetweenPoints(Point(1, 1), Point(4, 5)), 5);
    EXPECT_EQ(DWPointAlongLine(Point(0, 0), Point(10, 20), 0.25f), Point(2.5f, 5));
    // The fraction is not clamped, so -1 lands as far behind the start as the end lies ahead.
    EXPECT_EQ(DWPointAlongLine(Point(0, 0), Point(10, 20), -1), Point(-10, -20));
    EXPECT_EQ(DWDeltaBetweenPoints(Point(5, 7), Point(1, 2)), Point(4, 5));
    EXPECT_EQ(DWOffsetPoint(Point(5, 7), Point(-1, 2)), Point(4, 9));
    EXPECT_EQ(DWRoundPoint(Point(0.5f, -0.5f)), Point(1, -1));
    EXPECT_EQ(DWRoundPoint(Point(1.49f, -2.51f)), Point(1, -3));
    // At 0.5 the weights are 1, 3, 3, 1 over 8: x = (300 + 100) / 8 = 50 and y = (300 + 300) / 8 =
    // 75. A parameter of 2, below, runs on past the end.
    EXPECT_EQ(DWPointOnBezierCurve(Point(0, 0), Point(0, 100), Point(100, 100), Point(100, 0), 0.5f),
              Point(50, 75));
    EXPECT_EQ(DWPointOnBezierCurve(Point(0, 0), Point(1, 1), Point(2, 2), Point(3, 3), 2),
              Point(6, 6));

    // Tolerances are strict: a difference equal to the tolerance is not equal.
    EXPECT_FALSE(DWEqualPoints(Point(0, 0), Point(0.5f, 0), 0.5f));
    EXPECT_TRUE(DWEqualPoints(Point(0, 0), Point(0.49f, -0.49f), 0.5f));
    // Strictness means that with tolerance 0 even identical points are unequal.
    EXPECT_FALSE(DWEqualPoints(Point(1, 1), Point(1, 1), 0));
    EXPECT_FALSE(DWEqualSizes(Size(1, 2), Size(1, 3), 1));
    EXPECT_TRUE(DWEqualSizes(Size(1, 2), Size(1.5f, 2.5f), 1));
    EXPECT_TRUE(DWEqualRects(Rect(0, 0, 10, 10), Rect(0.1f, -0.1f, 10.1f, 9.9f), 0.2f));
    EXPECT_FALSE(DWEqualRects(Rect(0, 0, 10, 10), Rect(0, 0, 10, 10.25f), 0.25f));
}

TEST(DWGeometry, RectangleConstructionAndCorners)
{
    EXPECT_EQ(DWMakeRectFromCenterAndSize(Point(10, 10), Size(4, 6)), Rect(8, 7, 4, 6));
    EXPECT_EQ(DWMakeRectFromPoints(Point(5, -1), Point(2, 3)), Rect(2, -1, 3, 4));
    EXPECT_EQ(DWCenterOfRect(Rect(2, 4, 10, 20)), Point(7, 14));
    EXPECT_EQ(DWScaleRect(Rect(1, 2, 3, 4), 2), Rect(2, 4, 6, 8));
    EXPECT_FLOAT_EQ(DWCalcAspectRatio(Rect(0, 0, 200, 100)), 2);
    EXPECT_TRUE(std::isinf(DWCalcAspectRatio(Rect(0, 0, 200, 0))));

    Point a, b, c, d;
    // Corners come row by row: lower left, lower right, upper left, upper right, with y upwards.
    DWRectCornersAsPoints(Rect(1, 2, 3, 4), &a, &b, &c, &d);
    EXPECT_EQ(a, Point(1, 2));
    EXPECT_EQ(b, Point(4, 2));
    EXPECT_EQ(c, Point(1, 6));
    EXPECT_EQ(d, Point(4, 6));

    // Far edges follow the unrounded far edges.
    EXPECT_EQ(DWRoundRect(Rect(0.5f, 0.5f, 1, 1)), Rect(1, 1, 1, 1));
    // The left edge -0.5 rounds to -1 and the right edge 1.5 to 2, so the width becomes 3 although
    // it was 2.
    EXPECT_EQ(DWRoundRect(Rect(-0.5f, 0, 2, 2)), Rect(-1, 0, 3, 2));
    EXPECT_EQ(DWRoundRect(Rect(0.4f, 0.6f, 10.2f, 3.3f)), Rect(0, 1, 11, 3));
}

TEST(DWGeometry, FittingRectanglesIntoRectangles)
{
    expectRect(DWMakeCenteredRectInRectWithAspectRatio(Rect(0, 0, 200, 100), 1), Rect(50, 0, 100, 100));
    expectRect(DWMakeCenteredRectInRectWithAspectRatio(Rect(0, 0, 200, 100), 4), Rect(0, 25, 200, 50));

    const Rect wide(7, 9, 2, 1); // 2:1, origin ignored
    // With false the smaller scale wins, 100 / 2 = 50, and the result fits inside; with true the
    // larger, 100 / 1 = 100, covers the target and sticks out 50 on either side.
    expectRect(DWFitRectInRect(wide, Rect(0, 0, 100, 100), false), Rect(0, 25, 100, 50));
    expectRect(DWFitRectInRect(wide, Rect(0, 0, 100, 100), true), Rect(-50, 0, 200, 100));
    const Rect tall(0, 0, 1, 2);
    expectRect(DWFitRectInRect(tall, Rect(10, 10, 100, 100), false), Rect(35, 10, 50, 100));
    expectRect(DWFitRectInRect(tall, Rect(10, 10, 100, 100), true), Rect(10, -40, 100, 200));
    // Same ratio: both give the target.
    expectRect(DWFitRectInRect(Rect(0, 0, 3, 3), Rect(1, 2, 30, 30), false), Rect(1, 2, 30, 30));
    expectRect(DWFitRectInRect(Rect(0, 0, 3, 3), Rect(1, 2, 30, 30), true), Rect(1, 2, 30, 30));

    // Centring never enlarges; too large sizes shrink uniformly.
    expectRect(DWCenterInRect(Rect(0, 0, 100, 100), Rect(500, 500, 10, 10)), Rect(45, 45, 10, 10));
    expectRect(DWCenterInRect(Rect(0, 0, 100, 100), Rect(0, 0, 400, 200)), Rect(0, 25, 100, 50));
    // Height decides: 300 shrinks to 100, so 50 becomes 16.6667, placed at (100 - 16.6667) / 2 =
    // 41.6667.
    expectRect(DWCenterInRect(Rect(0, 0, 100, 100), Rect(0, 0, 50, 300)), Rect(41.6667f, 0, 16.6667f, 100), 1e-3f);
}

TEST(DWGeometry, RotatedBoundsAndGaps)
{
    // A quarter turn of a 4 x 2 rectangle about its centre stands it on end.
    expectRect(DWBoundsOfRotatedRect(Rect(0, 0, 4, 2), 90), Rect(1, -1, 2, 4));
    // A square of side 2 turned by 45 degrees spans its diagonal, 2√2, about the unmoved centre
    // (1, 1).
    expectRect(DWBoundsOfRotatedRect(Rect(0, 0, 2, 2), 45),
               Rect(1 - std::sqrt(2.0f), 1 - std::sqrt(2.0f), 2 * std::sqrt(2.0f), 2 * std::sqrt(2.0f)));
    // Positive degrees turn counter-clockwise (y up): (1, 0) about the origin goes to (0, 1).
    expectRect(DWBoundsOfRotatedRectAroundPoint(Rect(1, 0, 1, 0), 90, Point(0, 0)), Rect(0, 1, 0, 1));

    // The flag picks the axis, false for horizontal and true for vertical, and swapping the
    // rectangles gives the same gap.
    EXPECT_FLOAT_EQ(DWDistanceBetweenRects(Rect(0, 0, 10, 10), Rect(15, 0, 5, 5), false), 5);
    EXPECT_FLOAT_EQ(DWDistanceBetweenRects(Rect(15, 0, 5, 5), Rect(0, 0, 10, 10), false), 5);
    EXPECT_FLOAT_EQ(DWDistanceBetweenRects(Rect(0, 0, 10, 10), Rect(0, 13, 5, 5), true), 3);
    // Touching or overlapping on that axis is no gap, reported as FLT_MAX rather than 0.
    EXPECT_EQ(DWDistanceBetweenRects(Rect(0, 0, 10, 10), Rect(10, 0, 5, 5), false), FLT_MAX);
    EXPECT_EQ(DWDistanceBetweenRects(Rect(0, 0, 10, 10), Rect(5, 0, 10, 5), false), FLT_MAX);
    EXPECT_EQ(DWDistanceBetweenRects(Rect(0, 0, 10, 10), Rect(0, 10, 5, 5), true), FLT_MAX);
}

TEST(DWGeometry, RoundValueAndRandomFloats)
{
    EXPECT_FLOAT_EQ(roundValue(1.25f, 1), 1.3f);
    // Negative places round to the left of the point: -2 means whole hundreds.
    EXPECT_FLOAT_EQ(roundValue(1234, -2), 1200);
    EXPECT_FLOAT_EQ(roundValue(-2.5f, 0), -3);
    EXPECT_FLOAT_EQ(roundValue(3.14159f, 3), 3.142f);

    std::srand(12345);
    std::set<float> seen;
    for (int i = 0; i < 5000; ++i) {
        const float v = Util::randomFloatFrom(2, 3);
        EXPECT_GE(v, 2);
        EXPECT_LT(v, 3);
        const float k = (v - 2) * 100;
        EXPECT_NEAR(k, std::round(k), 1e-3);
        seen.insert(v);
    }
    // The values lie on a grid of 0.01 with the upper bound left out, so there are 100 of them. In
    // 5000 draws each is expected about 50 times, which makes a missing one very unlikely.
    EXPECT_EQ(seen.size(), 100u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(Util::randomFloatFrom(4.5f, 4.5f), 4.5f);
    // The same seed gives the same sequence.
    std::srand(99);
    const float first = Util::randomFloatFrom(0, 1);
    std::srand(99);
    EXPECT_EQ(Util::randomFloatFrom(0, 1), first);
}

TEST(DWGeometry, PixelAlphaCountsRowsFromTheBottom)
{
    // 4 x 2: the top row opaque, the bottom row transparent except its last pixel at half.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgba(255, 0, 0, 255));
    // QImage row 1 is the bottom row here, the one pixelAlpha calls y = 0.
    image.setPixel(3, 1, qRgba(0, 0, 0, 128));

    EXPECT_FLOAT_EQ(pixelAlpha(image, 4, 2, 0, 1), 1);
    EXPECT_FLOAT_EQ(pixelAlpha(image, 4, 2, 0, 0), 0);
    EXPECT_NEAR(pixelAlpha(image, 4, 2, 3, 0), 128 / 255.0f, 1e-6);
    // Outside: 0 without drawing.
    EXPECT_EQ(pixelAlpha(image, 4, 2, 4, 0), 0);
    EXPECT_EQ(pixelAlpha(image, 4, 2, 0, 2), 0);
    EXPECT_EQ(pixelAlpha(image, 4, 2, -1, 0), 0);
    EXPECT_EQ(pixelAlpha(QImage(), 4, 2, 0, 0), 0);
    // An image without alpha is opaque everywhere.
    QImage rgb(3, 3, QImage::Format_RGB32);
    rgb.fill(Qt::black);
    EXPECT_EQ(pixelAlpha(rgb, 3, 3, 1, 1), 1);

    // Drawn at twice its size: pixel rows still map from the bottom.
    EXPECT_NEAR(pixelAlpha(image, 8, 4, 1, 3), 1, 1e-6);
    EXPECT_NEAR(pixelAlpha(image, 8, 4, 1, 0), 0, 1e-6);
    EXPECT_NEAR(pixelAlpha(image, 8, 4, 7, 0), 128 / 255.0f, 0.01);
}
