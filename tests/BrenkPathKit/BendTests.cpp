// Outline bending: the bend parameter, hit testing, corner and side drags, inserting,
// removing, straightening and smoothing corners.
#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwBilb.h"
#include "BrenkPathKit/DWBezier.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The closed square (0, 0), (100, 0), (100, 100), (0, 100): read back it has four straight
// sides, the fourth the closing side from (0, 100) to (0, 0).
BezierPath square()
{
    BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({100, 0});
    path.lineToPoint({100, 100});
    path.lineToPoint({0, 100});
    path.closePath();
    return path;
}

// A closed outline of four quarter-circle curves of radius 100 around (0, 0).
BezierPath circle()
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(Rect(-100, -100, 200, 200));
    return path;
}

void expectSameSegments(const std::vector<DWBezier>& a, const std::vector<DWBezier>& b,
                        float tolerance = 1e-3f)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(a[i].points()[k].x, b[i].points()[k].x, tolerance) << i << "/" << k;
            EXPECT_NEAR(a[i].points()[k].y, b[i].points()[k].y, tolerance) << i << "/" << k;
        }
    }
}

bool allFinite(const BezierPath& path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        Point p[3];
        path.elementAtIndex(i, p);
        for (const Point& q : p) {
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                return false;
        }
    }
    return true;
}

} // namespace

TEST(OutlineBending, FindsCornersBeforeSidesOnASquare)
{
    const BezierPath path = square();
    struct Case
    {
        Point point;
        float expected;
    };
    const Case cases[] = {
        {{1, 1}, 0},            // corner 0, also near sides 0 and 3
        {{99, -2}, 1},          // the end of side 0 is corner 1
        {{101, 99}, 2},
        {{2, 98}, 3},
        {{50, 2}, 0.5f},        // sides: i + t
        {{102, 25}, 1.25f},
        {{25, 97}, 2.75f},
        {{-3, 50}, 3.5f},       // the closing side runs from (0, 100) back to (0, 0)
        {{50, 50}, -1},         // inside, far from everything
        {{200, 200}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(findBendParameterForPoint(path, c.point, 5, 5), c.expected, 1e-4)
            << c.point.x << ", " << c.point.y;
    }
    // Strictly within the tolerances: a point exactly 5 from a side is not on it.
    EXPECT_EQ(findBendParameterForPoint(path, {50, 5}, 5, 5), -1);
    EXPECT_EQ(findBendParameterForPoint(BezierPath(), {0, 0}, 5, 5), -1);
}

TEST(OutlineBending, ControlPointsAreNeverHitAndSideEndsAreCorners)
{
    // The control point (0, 100) lies 25 or more from the curve.
    BezierPath arch;
    arch.moveToPoint({0, 0});
    arch.curveToPoint({100, 0}, {0, 100}, {100, 100});
    EXPECT_EQ(findBendParameterForPoint(arch, {0, 100}, 5, 5), -1);
    EXPECT_NEAR(findBendParameterForPoint(arch, {50, 76}, 5, 5), 0.5f, 0.01);

    // Beyond the end of a side, with no corner tolerance, the side's end answers: a whole
    // number, so a corner.
    const float beyond = findBendParameterForPoint(square(), {103, -3}, 0, 10);
    EXPECT_EQ(beyond, 1.0f);
    EXPECT_TRUE(isBendParameterCorner(square(), beyond));
}

TEST(OutlineBending, CornerTestAndPointForParameter)
{
    const BezierPath path = square();
    EXPECT_TRUE(isBendParameterCorner(path, 0));
    EXPECT_TRUE(isBendParameterCorner(path, 3));
    EXPECT_TRUE(isBendParameterCorner(path, -1));
    EXPECT_FALSE(isBendParameterCorner(path, 2.5f));
    EXPECT_FALSE(isBendParameterCorner(path, NAN));

    struct Case
    {
        float parameter;
        Point expected;
    };
    const Case cases[] = {
        {0, {0, 0}},   {1.5f, {100, 50}}, {2, {100, 100}}, {3.25f, {0, 75}},
        {4, {0, 0}},   {9, {0, 0}},       {-3, {0, 0}},    {NAN, {0, 0}},
        {0.75f, {75, 0}},
    };
    for (const Case& c : cases)
        EXPECT_POINT_NEAR(pointForBendParameter(path, c.parameter), c.expected.x, c.expected.y,
                          1e-3);
    EXPECT_POINT_NEAR(pointForBendParameter(BezierPath(), 0.5f), 0, 0, 0);
}

TEST(OutlineBending, DraggingTheFirstCornerMovesBothSidesMeetingThere)
{
    const BezierPath path = square();
    const std::optional<BezierPath> bent = bezierPathByBendingParameter(path, 0, {-10, -20});
    ASSERT_TRUE(bent.has_value());
    const std::vector<DWBezier> s = bezierArray(*bent);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_POINT_NEAR(s[0].from(), -10, -20, 1e-3);
    EXPECT_POINT_NEAR(s[0].to(), 100, 0, 1e-3);
    EXPECT_POINT_NEAR(s[3].from(), 0, 100, 1e-3);
    EXPECT_POINT_NEAR(s[3].to(), -10, -20, 1e-3);
    // The control points turned and scaled with the sides: still on thirds of the chord.
    EXPECT_POINT_NEAR(s[0].tanFrom(), -10 + 110.0f / 3, -20 + 20.0f / 3, 1e-3);
    EXPECT_TRUE(isClosed(*bent));
    // The path asked is unchanged; the last corner (the segment count) is the same corner.
    expectSameSegments(bezierArray(path), bezierArray(square()));
    const std::optional<BezierPath> same = bezierPathByBendingParameter(path, 4, {-10, -20});
    ASSERT_TRUE(same.has_value());
    expectSameSegments(bezierArray(*same), s);
}

TEST(OutlineBending, DraggingACornerKeepsTheShapeOfCurvedSides)
{
    const BezierPath path = circle();
    const std::vector<DWBezier> before = bezierArray(path);
    ASSERT_EQ(before.size(), 4u);
    const Point corner = before[1].from();
    // Doubling the distance of corner 1 from the next corner's opposite: each side keeps its
    // shape, turned and scaled onto its new chord.
    const Point target(corner.x * 2, corner.y * 2);
    const std::optional<BezierPath> bent = bezierPathByBendingParameter(path, 1, target);
    ASSERT_TRUE(bent.has_value());
    const std::vector<DWBezier> after = bezierArray(*bent);
    ASSERT_EQ(after.size(), 4u);
    for (int side : {0, 1}) {
        const DWBezier& a = before[size_t(side)];
        const DWBezier& b = after[size_t(side)];
        const float ratio = b.distanceFromStartToEnd() / a.distanceFromStartToEnd();
        // The bulge (distance of the curve's middle from the chord) scales with the chord.
        auto bulge = [](const DWBezier& s) {
            const Point m = s.pointForParameter(0.5f);
            const Point c((s.from().x + s.to().x) / 2, (s.from().y + s.to().y) / 2);
            return std::hypot(m.x - c.x, m.y - c.y);
        };
        EXPECT_NEAR(bulge(b), bulge(a) * ratio, 0.05);
    }
    EXPECT_POINT_NEAR(after[0].to(), target.x, target.y, 0.01);
    EXPECT_POINT_NEAR(after[1].from(), target.x, target.y, 0.01);
    expectSameSegments({after[2], after[3]}, {before[2], before[3]}, 0.01f);
}

TEST(OutlineBending, DraggingTheCornerOfAOneSegmentLoopMovesTheLoop)
{
    // The side both ends and starts at the corner; its chord has no length to turn about.
    BezierPath loop;
    loop.moveToPoint({0, 0});
    loop.curveToPoint({0, 0}, {100, 100}, {-100, 100});
    loop.closePath();
    const std::optional<BezierPath> bent = bezierPathByBendingParameter(loop, 0, {10, -10});
    ASSERT_TRUE(bent.has_value());
    const std::vector<DWBezier> s = bezierArray(*bent);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_POINT_NEAR(s[0].from(), 10, -10, 1e-3);
    EXPECT_POINT_NEAR(s[0].to(), 10, -10, 1e-3);
    EXPECT_POINT_NEAR(s[0].tanFrom(), 100, 100, 1e-3);
    EXPECT_TRUE(allFinite(*bent));

    // A side of coincident ends next to an ordinary one: the ordinary side turns, the other
    // only has its end moved.
    BezierPath path;
    path.moveToPoint({0, 0});
    path.lineToPoint({100, 0});
    path.curveToPoint({100, 0}, {150, 50}, {150, -50});
    const std::optional<BezierPath> moved = bezierPathByBendingParameter(path, 1, {100, 10});
    ASSERT_TRUE(moved.has_value());
    EXPECT_TRUE(allFinite(*moved));
    const std::vector<DWBezier> m = bezierArray(*moved);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_POINT_NEAR(m[0].to(), 100, 10, 1e-3);
    EXPECT_POINT_NEAR(m[1].from(), 100, 10, 1e-3);
    EXPECT_POINT_NEAR(m[1].tanFrom(), 150, 50, 1e-3);
    EXPECT_POINT_NEAR(m[1].to(), 100, 0, 1e-3);
}

TEST(OutlineBending, DraggingASidePointBendsThatSide)
{
    const std::optional<BezierPath> bent = bezierPathByBendingParameter(square(), 0.5f, {50, -30});
    ASSERT_TRUE(bent.has_value());
    const std::vector<DWBezier> s = bezierArray(*bent);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_POINT_NEAR(s[0].pointForParameter(0.5f), 50, -30, 1e-3);
    EXPECT_POINT_NEAR(s[0].from(), 0, 0, 0);
    EXPECT_POINT_NEAR(s[0].to(), 100, 0, 0);
    expectSameSegments({s[1], s[2], s[3]}, {bezierArray(square())[1], bezierArray(square())[2],
                                            bezierArray(square())[3]});

    // Nothing for a negative parameter or an index out of range.
    EXPECT_FALSE(bezierPathByBendingParameter(square(), -1, {0, 0}).has_value());
    EXPECT_FALSE(bezierPathByBendingParameter(square(), 5, {0, 0}).has_value());
    EXPECT_FALSE(bezierPathByBendingParameter(square(), 4.5f, {0, 0}).has_value());
    EXPECT_FALSE(bezierPathByBendingParameter(square(), NAN, {0, 0}).has_value());
    EXPECT_FALSE(bezierPathByBendingParameter(BezierPath(), 0, {0, 0}).has_value());
}

TEST(OutlineBending, InsertThenRemoveACornerGivesTheSameOutline)
{
    BezierPath path = square();
    const std::vector<DWBezier> original = bezierArray(path);
    insertCornerPointAtBendingParameter(path, 2.5f);
    const std::vector<DWBezier> five = bezierArray(path);
    ASSERT_EQ(five.size(), 5u);
    EXPECT_POINT_NEAR(pointForBendParameter(path, 3), 50, 100, 1e-3);
    EXPECT_TRUE(isClosed(path));
    EXPECT_EQ(findBendParameterForPoint(path, {50, 100}, 5, 5), 3);

    removeCornerPointAtBendingParameter(path, 3);
    const std::vector<DWBezier> back = bezierArray(path);
    expectSameSegments(back, original);
    for (const DWBezier& s : back)
        EXPECT_TRUE(s.isStraight());
    EXPECT_TRUE(isClosed(path));
}

TEST(OutlineBending, RemovingACornerBetweenCurvesKeepsTheCurveThroughIt)
{
    BezierPath path = circle();
    const Point corner = bezierArray(path)[2].from();
    removeCornerPointAtBendingParameter(path, 2);
    const std::vector<DWBezier> s = bezierArray(path);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FALSE(s[1].isStraight());
    // The two sides were equally long, so the joined side passes the corner at its middle.
    EXPECT_POINT_NEAR(s[1].pointForParameter(0.5f), corner.x, corner.y, 0.01);
}

TEST(OutlineBending, ChangesOutsideTheirParametersDoNothing)
{
    const std::vector<DWBezier> original = bezierArray(square());
    struct Case
    {
        void (*operation)(BezierPath&, float);
        float parameter;
    };
    const Case cases[] = {
        {insertCornerPointAtBendingParameter, 2},   {insertCornerPointAtBendingParameter, -0.5f},
        {insertCornerPointAtBendingParameter, 4.5f}, {insertCornerPointAtBendingParameter, NAN},
        {removeCornerPointAtBendingParameter, 1.5f}, {removeCornerPointAtBendingParameter, -1},
        {removeCornerPointAtBendingParameter, 5},    {straightenSegmentAtBendingParameter, 1},
        {straightenSegmentAtBendingParameter, 4.2f}, {straightenSegmentAtBendingParameter, -2.5f},
        {straightenCornerAtBendingParameter, 1.5f},  {straightenCornerAtBendingParameter, 7},
    };
    for (const Case& c : cases) {
        BezierPath path = square();
        c.operation(path, c.parameter);
        EXPECT_TRUE(path.hasSameElements(square())) << c.parameter;
    }

    // An open outline's first corner has no side before it.
    BezierPath open;
    open.moveToPoint({0, 0});
    open.lineToPoint({100, 0});
    open.lineToPoint({100, 100});
    BezierPath copy = open;
    removeCornerPointAtBendingParameter(copy, 0);
    EXPECT_TRUE(copy.hasSameElements(open));
    straightenCornerAtBendingParameter(copy, 2);
    EXPECT_TRUE(copy.hasSameElements(open));

    // A closed outline of one segment would be joined with itself into nothing.
    BezierPath loop;
    loop.moveToPoint({0, 0});
    loop.curveToPoint({0, 0}, {100, 100}, {-100, 100});
    loop.closePath();
    BezierPath loopCopy = loop;
    removeCornerPointAtBendingParameter(loopCopy, 0);
    EXPECT_TRUE(loopCopy.hasSameElements(loop));
}

TEST(OutlineBending, EditingKeepsOnlyTheFirstSubpath)
{
    BezierPath path = square();
    path.appendBezierPathWithRect(Rect(200, 200, 10, 10));
    insertCornerPointAtBendingParameter(path, 0.5f);
    EXPECT_EQ(bezierArray(path).size(), 5u);
    int index = 0;
    bool closed = false;
    bezierArrayWithNextIndex(path, &index, &closed);
    EXPECT_TRUE(bezierArrayWithNextIndex(path, &index, &closed).empty());
    EXPECT_LE(MaxX(path.bounds()), 100.01f);
}

TEST(OutlineBending, StraighteningASide)
{
    BezierPath path = circle();
    straightenSegmentAtBendingParameter(path, 1.3f);
    const std::vector<DWBezier> s = bezierArray(path);
    ASSERT_EQ(s.size(), 4u);
    EXPECT_TRUE(s[1].isStraight());
    EXPECT_FALSE(s[0].isStraight());
    EXPECT_FALSE(s[2].isStraight());
    const std::vector<DWBezier> before = bezierArray(circle());
    EXPECT_POINT_NEAR(s[1].from(), before[1].from().x, before[1].from().y, 0.01);
    EXPECT_POINT_NEAR(s[1].to(), before[1].to().x, before[1].to().y, 0.01);
}

TEST(OutlineBending, SmoothingACornerLinesUpItsHandles)
{
    // A curve into the corner (100, 0) from below-left and one leaving upwards.
    BezierPath path;
    path.moveToPoint({0, 0});
    path.curveToPoint({100, 0}, {30, 0}, {80, -20});
    path.curveToPoint({100, 100}, {120, 10}, {100, 80});
    straightenCornerAtBendingParameter(path, 1);
    const std::vector<DWBezier> s = bezierArray(path);
    ASSERT_EQ(s.size(), 2u);
    const Point k = s[0].to();
    const Point in(s[0].tanTo().x - k.x, s[0].tanTo().y - k.y);
    const Point out(s[1].tanFrom().x - k.x, s[1].tanFrom().y - k.y);
    // Opposite directions, the lengths kept.
    EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 1e-2);
    EXPECT_LT(in.x * out.x + in.y * out.y, 0);
    EXPECT_NEAR(std::hypot(in.x, in.y), std::hypot(20.0f, 20.0f), 1e-3);
    EXPECT_NEAR(std::hypot(out.x, out.y), std::hypot(20.0f, 10.0f), 1e-3);
}

TEST(OutlineBending, SmoothingACornerWithoutDirectionLeavesIt)
{
    // A handle lying on its corner, and two handles pointing the same way.
    BezierPath onCorner;
    onCorner.moveToPoint({0, 0});
    onCorner.curveToPoint({100, 0}, {30, 30}, {100, 0});
    onCorner.curveToPoint({100, 100}, {120, 10}, {100, 80});
    BezierPath sameWay;
    sameWay.moveToPoint({0, 0});
    sameWay.curveToPoint({100, 0}, {30, 30}, {120, 0});
    sameWay.curveToPoint({200, 50}, {110, 0}, {150, 50});
    for (const BezierPath& original : {onCorner, sameWay}) {
        BezierPath path = original;
        straightenCornerAtBendingParameter(path, 1);
        EXPECT_TRUE(path.hasSameElements(original));
        EXPECT_TRUE(allFinite(path));
    }
}

TEST(OutlineBending, SegmentPathForASideParameter)
{
    const std::optional<BezierPath> side = bezierPathForSegmentContainingBendParameter(square(), 1.5f);
    ASSERT_TRUE(side.has_value());
    ASSERT_EQ(side->elementCount(), 2);
    Point p[3];
    EXPECT_EQ(side->elementAtIndex(0, p), BezierPathElement::MoveTo);
    EXPECT_POINT_NEAR(p[0], 100, 0, 0);
    EXPECT_EQ(side->elementAtIndex(1, p), BezierPathElement::LineTo);
    EXPECT_POINT_NEAR(p[0], 100, 100, 0);
    EXPECT_FALSE(bezierPathForSegmentContainingBendParameter(square(), 1).has_value());
    EXPECT_FALSE(bezierPathForSegmentContainingBendParameter(square(), -0.5f).has_value());
    EXPECT_FALSE(bezierPathForSegmentContainingBendParameter(square(), 4.5f).has_value());
}

TEST(OutlineBending, ConnectingSegmentsOfACorner)
{
    const std::vector<DWBezier> s = bezierArray(square());
    int previous = 7;
    int next = 7;
    _connectingBezierIndexesForCorner(square(), 0, s, &previous, &next);
    EXPECT_EQ(previous, 3);
    EXPECT_EQ(next, 0);
    _connectingBezierIndexesForCorner(square(), 2, s, &previous, &next);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 2);
    _connectingBezierIndexesForCorner(square(), 9, s, &previous, &next);
    EXPECT_EQ(previous, -1);
    EXPECT_EQ(next, -1);
}
