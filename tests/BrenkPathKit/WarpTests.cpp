// Warping a path along a spine: the mapping of source x to arc length and y to the normal,
// closed spines and their seams, folds on the inside of tight bends, and bad input.
#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"
#include "BrenkPathKit/DWBezier.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct ElementInfo
{
    BezierPathElement kind;
    Point end;
};

std::vector<ElementInfo> elementsOf(const BezierPath& path)
{
    std::vector<ElementInfo> result;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point points[3];
        const BezierPathElement kind = path.elementAtIndex(i, points);
        Point end = points[0];
        if (kind == BezierPathElement::CurveTo)
            end = points[2];
        result.push_back({kind, end});
    }
    return result;
}

int countOf(const BezierPath& path, BezierPathElement kind)
{
    int n = 0;
    for (const ElementInfo& e : elementsOf(path))
        n += e.kind == kind;
    return n;
}

// Every point the path passes through, sampled along its curves.
std::vector<Point> sampled(const BezierPath& path, int perCurve = 16)
{
    std::vector<Point> result;
    Point current;
    Point start;
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo:
            current = start = p[0];
            result.push_back(current);
            break;
        case BezierPathElement::LineTo:
            current = p[0];
            result.push_back(current);
            break;
        case BezierPathElement::CurveTo: {
            const DWBezier c(current, p[0], p[1], p[2]);
            for (int k = 1; k <= perCurve; ++k)
                result.push_back(c.pointForParameter(float(k) / float(perCurve)));
            current = p[2];
            break;
        }
        case BezierPathElement::ClosePath:
            current = start;
            break;
        }
    }
    return result;
}

float distanceToSegment(Point p, Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    float u = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    u = std::clamp(u, 0.0f, 1.0f);
    return std::hypot(p.x - (a.x + u * dx), p.y - (a.y + u * dy));
}

// Positions along a segment come from its arc-length table, one entry per unit of length:
// they are good to about half a unit.
constexpr float kAlong = 0.6f;

} // namespace

TEST(MapPointOnBezier, StraightSpineTakesXAsArcLengthAndYAlongTheNormal)
{
    struct Case
    {
        Point spineFrom, spineTo;
        float alongScale;
        Point source;
        Point expected;
        int segment;
    };
    // A spine running towards +x has its normal towards +y; running towards -x, towards -y.
    const Case cases[] = {
        {{0, 0}, {300, 0}, 1, {60, 5}, {60, 5}, 0},
        {{300, 0}, {0, 0}, 1, {60, 5}, {240, -5}, 0},
        {{0, 0}, {300, 0}, 3, {20, 0}, {60, 0}, 0},
        // Beyond either end of an open spine the mapping goes on along the end tangent.
        {{0, 0}, {300, 0}, 1, {350, 2}, {350, 2}, 0},
        {{0, 0}, {300, 0}, 1, {-40, -2}, {-40, -2}, 0},
        {{0, 0}, {0, 100}, 1, {30, 4}, {-4, 30}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<DWBezier> run = {DWBezier::bezierWithStraightLineFrom(c.spineFrom,
                                                                                 c.spineTo)};
        int index = -7;
        EXPECT_POINT_NEAR(mapPointOnBezier(c.source, run, c.alongScale, &index, false),
                          c.expected.x, c.expected.y, kAlong);
        EXPECT_EQ(index, c.segment);
    }
}

TEST(MapPointOnBezier, WalksTheRunAndWrapsOnceOnAClosedRun)
{
    // A counter-clockwise square of side 100: its normals point inwards.
    const BezierPath square = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    bool closed = false;
    int next = 0;
    const std::vector<DWBezier> run = bezierArrayWithNextIndex(square, &next, &closed);
    ASSERT_EQ(run.size(), 4u);
    ASSERT_TRUE(closed);

    int index = -1;
    EXPECT_POINT_NEAR(mapPointOnBezier({150, 10}, run, 1, &index, true), 90, 50, kAlong);
    EXPECT_EQ(index, 1);
    EXPECT_POINT_NEAR(mapPointOnBezier({350, 0}, run, 1, &index, true), 0, 50, kAlong);
    EXPECT_EQ(index, 3);
    // Past the total it wraps to the start, and at or below 0 to the end.
    EXPECT_POINT_NEAR(mapPointOnBezier({430, 0}, run, 1, &index, true), 30, 0, kAlong);
    EXPECT_EQ(index, 0);
    EXPECT_POINT_NEAR(mapPointOnBezier({-30, 0}, run, 1, &index, true), 0, 30, kAlong);
    EXPECT_EQ(index, 3);
    EXPECT_POINT_NEAR(mapPointOnBezier({0, 5}, run, 1, &index, true), 5, 0, 1e-3);
    EXPECT_EQ(index, 3);
    // Open, the same run goes on past its end along the last side.
    EXPECT_POINT_NEAR(mapPointOnBezier({430, 0}, run, 1, &index, false), 0, -30, 1e-3);
    EXPECT_EQ(index, 3);
    EXPECT_POINT_NEAR(mapPointOnBezier({0, 5}, run, 1, &index, false), 0, 5, 1e-3);
    EXPECT_EQ(index, 0);
}

TEST(BezierPathWarp, StraightSourceAlongAStraightSpineIsOneStraightCurve)
{
    const BezierPath source = line({0, 0}, {100, 0});
    const BezierPath spine = line({0, 0}, {200, 0});
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 100, 1, 1, 0);
    const std::vector<ElementInfo> e = elementsOf(warped);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, BezierPathElement::MoveTo);
    EXPECT_POINT_NEAR(e[0].end, 0, 0, 1e-4);
    EXPECT_EQ(e[1].kind, BezierPathElement::CurveTo);
    EXPECT_POINT_NEAR(e[1].end, 200, 0, 1e-3);
    for (Point p : sampled(warped))
        EXPECT_NEAR(p.y, 0, 1e-4);
}

TEST(BezierPathWarp, SourceYScalesAcrossAndXIsNotShiftedByTheBounds)
{
    // A source starting at x = 20 with L = 100 on a spine of length 300 starts 60 along it;
    // y is scaled by width / reference width.
    const BezierPath source = line({20, 4}, {100, 4});
    const BezierPath spine = line({0, 0}, {300, 0});
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 100, 8, 2, 0);
    const std::vector<ElementInfo> e = elementsOf(warped);
    ASSERT_GE(e.size(), 2u);
    EXPECT_EQ(countOf(warped, BezierPathElement::MoveTo), 1);
    EXPECT_POINT_NEAR(e.front().end, 60, 1, kAlong);
    EXPECT_POINT_NEAR(e.back().end, 300, 1, kAlong);
    for (Point p : sampled(warped))
        EXPECT_NEAR(p.y, 1, 1e-4);
}

TEST(BezierPathWarp, ShortFormsTakeTheSourceBounds)
{
    const BezierPath source = polyline({{0, -5}, {50, -5}, {50, 5}, {0, 5}}, true);
    const BezierPath spine = line({0, 0}, {200, 0});
    const Rect a = bezierPathWarpedOnPath(source, spine).bounds();
    EXPECT_NEAR(MinX(a), 0, 1e-3);
    EXPECT_NEAR(MaxX(a), 200, 1e-3);
    EXPECT_NEAR(MinY(a), -5, 1e-3);
    EXPECT_NEAR(MaxY(a), 5, 1e-3);
    const Rect b = bezierPathWarpedOnPath(source, spine, 4).bounds();
    EXPECT_NEAR(MinY(b), -2, 1e-3);
    EXPECT_NEAR(MaxY(b), 2, 1e-3);
    // A flat source keeps its own (zero) height.
    const Rect c = bezierPathWarpedOnPath(line({0, 0}, {10, 0}), spine).bounds();
    EXPECT_NEAR(MaxX(c), 200, 1e-3);
    EXPECT_NEAR(Height(c), 0, 1e-3);
}

TEST(BezierPathWarp, CurvedSpineIsFollowedWithinHalfAUnit)
{
    // A half circle of radius 100 (counter-clockwise, so its normal points inwards) and a
    // straight source 10 units off it: every point of the result lies 90 from the centre.
    BezierPath spine;
    spine.appendBezierPathWithArcWithCenter({0, 0}, 100, 0, 180);
    const BezierPath source = line({0, 10}, {100, 10});
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 100, 1, 1, 0);
    EXPECT_GT(countOf(warped, BezierPathElement::CurveTo), 1);
    for (Point p : sampled(warped))
        EXPECT_NEAR(std::hypot(p.x, p.y), 90, 0.6);
    const std::vector<ElementInfo> e = elementsOf(warped);
    EXPECT_POINT_NEAR(e.front().end, 90, 0, 0.05);
    EXPECT_POINT_NEAR(e.back().end, -90, 0, 0.05);
}

TEST(BezierPathWarp, OffsetShiftsAlongAClosedSpineOnly)
{
    const BezierPath square = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    bool closed = false;
    int next = 0;
    const std::vector<DWBezier> run = bezierArrayWithNextIndex(square, &next, &closed);
    const BezierPath source;

    // Offset 0.25 of L = 100: source x 90 maps like source x 15, scaled by 400 / 100.
    BezierPath target;
    addMove(source, {90, 0}, run, 100, 25, target, 0.01f, true);
    ASSERT_EQ(target.elementCount(), 1);
    EXPECT_POINT_NEAR(target.currentPoint(), 60, 0, 1e-3);

    // The general form ignores the offset on an open spine.
    const BezierPath openSpine = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const BezierPath a = bezierPathWarpedOnPath(line({0, 0}, {50, 0}), openSpine, 100, 1, 1,
                                                0.25f);
    EXPECT_POINT_NEAR(elementsOf(a).front().end, 0, 0, 1e-3);
    const BezierPath b = bezierPathWarpedOnPath(line({0, 0}, {50, 0}), square, 100, 1, 1, 0.25f);
    EXPECT_POINT_NEAR(elementsOf(b).front().end, 100, 0, 1e-3);
}

TEST(BezierPathWarp, EverySourceSubpathAlongEverySpineRun)
{
    BezierPath source = line({10, 0}, {100, 0});
    source.appendBezierPath(line({10, 5}, {100, 5}));
    // Two closed spine subpaths are two runs: the whole source along each, in run order.
    BezierPath spine = polyline({{0, 0}, {100, 0}, {100, 100}}, true);
    spine.appendBezierPath(polyline({{200, 0}, {300, 0}, {300, 100}}, true));
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 100, 1, 1, 0);
    std::vector<Point> moves;
    for (const ElementInfo& e : elementsOf(warped)) {
        if (e.kind == BezierPathElement::MoveTo)
            moves.push_back(e.end);
    }
    // Each run is 100 + 100 + 141.42 long: source x 10 lies 34.14 along it.
    ASSERT_EQ(moves.size(), 4u);
    EXPECT_POINT_NEAR(moves[0], 34.14f, 0, kAlong);
    EXPECT_POINT_NEAR(moves[1], 34.14f, 5, kAlong);
    EXPECT_POINT_NEAR(moves[2], 234.14f, 0, kAlong);
    EXPECT_POINT_NEAR(moves[3], 234.14f, 5, kAlong);

    // Open subpaths without a close are read as one run: the source is laid along it once.
    BezierPath openSpine = line({0, 0}, {100, 0});
    openSpine.appendBezierPath(line({0, 50}, {100, 50}));
    EXPECT_EQ(countOf(bezierPathWarpedOnPath(source, openSpine, 100, 1, 1, 0),
                      BezierPathElement::MoveTo),
              2);
}

TEST(BezierPathWarp, OpenSourceSpanningAClosedSpineClosesIntoABand)
{
    const BezierPath square = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    const BezierPath source = line({0, 0}, {100, 0});
    const BezierPath warped = bezierPathWarpedOnPath(source, square, 100, 1, 1, 0);
    const std::vector<ElementInfo> e = elementsOf(warped);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e.back().kind, BezierPathElement::ClosePath);
    EXPECT_EQ(warped.windingRule(), WindingRule::EvenOdd);
    // The last curve ends where the band began.
    EXPECT_POINT_NEAR(e[e.size() - 2].end, 0, 0, kAlong);

    // A source that does not span L is left open; a closed source keeps the winding rule.
    const BezierPath shorter = bezierPathWarpedOnPath(line({0, 0}, {60, 0}), square, 100, 1, 1, 0);
    EXPECT_NE(elementsOf(shorter).back().kind, BezierPathElement::ClosePath);
    const BezierPath box = polyline({{0, -5}, {100, -5}, {100, 5}, {0, 5}}, true);
    const BezierPath closedBand = bezierPathWarpedOnPath(box, square, 100, 10, 10, 0);
    EXPECT_EQ(closedBand.windingRule(), WindingRule::NonZero);
}

TEST(BezierPathWarp, FoldOnTheInsideOfATightCornerIsCut)
{
    // The spine turns left by a right angle at (100, 0); a stroke 20 above it folds over
    // itself on the inside of the corner from x = 80 on.
    const BezierPath spine = polyline({{0, 0}, {100, 0}, {100, 100}});
    BezierPath source;
    source.moveToPoint({0, 20});
    for (int x = 10; x <= 200; x += 10)
        source.lineToPoint({float(x), 20});
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 200, 1, 1, 0);
    ASSERT_GT(warped.elementCount(), 2);
    // Nothing of the result comes back within 19 of the spine.
    for (Point p : sampled(warped)) {
        const float d = std::min(distanceToSegment(p, {0, 0}, {100, 0}),
                                 distanceToSegment(p, {100, 0}, {100, 100}));
        EXPECT_GT(d, 19.0f) << p.x << ", " << p.y;
    }
    // The stroke goes on along the second side once it is clear of the fold.
    EXPECT_POINT_NEAR(warped.currentPoint(), 80, 100, 0.01);

    // A single segment is halved where the corner bends it; the half before the corner is cut
    // at the fold, and the pieces after it start again once clear of the fold.
    const BezierPath one = bezierPathWarpedOnPath(line({0, 20}, {200, 20}), spine, 200, 1, 1, 0);
    const std::vector<ElementInfo> e = elementsOf(one);
    ASSERT_GE(e.size(), 3u);
    EXPECT_NEAR(e[1].end.y, 20, 0.01);
    EXPECT_GT(e[1].end.x, 79.5f);
    EXPECT_LT(e[1].end.x, 81.0f);
    for (Point p : sampled(one)) {
        const float d = std::min(distanceToSegment(p, {0, 0}, {100, 0}),
                                 distanceToSegment(p, {100, 0}, {100, 100}));
        EXPECT_GT(d, 19.0f) << p.x << ", " << p.y;
    }
    EXPECT_POINT_NEAR(one.currentPoint(), 80, 100, 0.01);
}

TEST(BezierPathWarp, WhereTheFirstFoldingSampleLiesDecidesWhatIsKept)
{
    // The spine turns left by a right angle at (100, 0); 20 above it the strip folds from
    // x = 80.5 on (closer than 19.5 to the second side). One source segment from x = a to
    // x = 100 is sampled at 2 * ceil(length + 1) + 1 places along its length.
    const BezierPath spine = polyline({{0, 0}, {100, 0}, {100, 100}});
    struct Case
    {
        float a;
        int curves;    // curves appended after the move
        float endX;    // where the last one ends
    };
    const Case cases[] = {
        {81, 0, 0},       // the first sample folds: the segment is left out
        {80.3f, 0, 0},    // the second sample folds: the piece before it is left out too
        {70, 1, 80.5f},   // a later sample folds: the piece up to the sample before is kept
    };
    for (const Case& c : cases) {
        const BezierPath warped =
            bezierPathWarpedOnPath(line({c.a, 20}, {100, 20}), spine, 200, 1, 1, 0);
        ASSERT_GE(warped.elementCount(), 1) << c.a;
        EXPECT_POINT_NEAR(elementsOf(warped).front().end, c.a, 20, kAlong);
        EXPECT_EQ(countOf(warped, BezierPathElement::CurveTo), c.curves) << c.a;
        if (c.curves > 0) {
            EXPECT_NEAR(warped.currentPoint().x, c.endX, 0.6) << c.a;
            EXPECT_NEAR(warped.currentPoint().y, 20, 1e-3) << c.a;
        }
    }
}

TEST(BezierPathWarp, DegenerateInputGivesAnEmptyPathOrIsLeftOut)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const BezierPath source = line({0, 0}, {100, 0});
    const BezierPath spine = line({0, 0}, {200, 0});

    // A source of zero width, a spine of zero length, non-finite sizes.
    EXPECT_TRUE(bezierPathWarpedOnPath(line({5, 0}, {5, 10}), spine).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, 0, 1, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, -3, 1, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, nan, 1, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, 100, 0, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, 100, 1, inf, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, spine, 100, 1, 1, nan).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, line({7, 7}, {7, 7}), 100, 1, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, BezierPath(), 100, 1, 1, 0).isEmpty());

    // A spine with non-finite coordinates has no usable length.
    EXPECT_TRUE(bezierPathWarpedOnPath(source, line({0, 0}, {inf, 0}), 100, 1, 1, 0).isEmpty());
    EXPECT_TRUE(bezierPathWarpedOnPath(source, line({0, nan}, {5, 0}), 100, 1, 1, 0).isEmpty());

    // Segments of zero length and non-finite source segments are left out.
    BezierPath withGaps = line({0, 0}, {50, 0});
    withGaps.lineToPoint({50, 0});
    withGaps.lineToPoint({nan, 0});
    withGaps.lineToPoint({100, 0});
    const BezierPath warped = bezierPathWarpedOnPath(withGaps, spine, 100, 1, 1, 0);
    for (Point p : sampled(warped)) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
    EXPECT_EQ(countOf(warped, BezierPathElement::CurveTo), 1);
}

TEST(BezierPathWarp, HugeCoordinatesFinish)
{
    // Single precision cannot meet the half-unit threshold out here: the adaptive splitting
    // must stop by its own bounds and still give finite curves from start to end.
    BezierPath spine;
    spine.moveToPoint({0, 0});
    spine.curveToPoint({3e9f, 0}, {1e9f, 2e9f}, {2e9f, -2e9f});
    BezierPath source;
    source.moveToPoint({0, 0});
    source.curveToPoint({100, 0}, {30, 40}, {60, -40});
    const BezierPath warped = bezierPathWarpedOnPath(source, spine, 100, 1, 1, 0);
    ASSERT_GT(warped.elementCount(), 1);
    for (Point p : sampled(warped, 2))
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}
