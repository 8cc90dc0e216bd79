#include "BrenkPathKit/DWBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const DWBezier kArch(Point(0, 0), Point(0, 100), Point(100, 100), Point(100, 0));

// The length of the curve by a fine polyline in double precision.
double trueLength(const DWBezier& b, double t0 = 0, double t1 = 1)
{
    const Point* p = b.points();
    auto at = [p](double t, double* x, double* y) {
        const double s = 1 - t;
        const double k0 = s * s * s, k1 = 3 * s * s * t, k2 = 3 * s * t * t, k3 = t * t * t;
        *x = k0 * p[0].x + k1 * p[1].x + k2 * p[2].x + k3 * p[3].x;
        *y = k0 * p[0].y + k1 * p[1].y + k2 * p[2].y + k3 * p[3].y;
    };
    const int steps = 20000;
    double length = 0, px, py;
    at(t0, &px, &py);
    for (int i = 1; i <= steps; ++i) {
        double x, y;
        at(t0 + (t1 - t0) * i / steps, &x, &y);
        length += std::hypot(x - px, y - py);
        px = x;
        py = y;
    }
    return length;
}

void expectPoint(Point actual, Point expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(DWBezier, StraightSegmentLengthSplitCopyAndFlag)
{
    DWBezier line = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(3, 0));
    EXPECT_EQ(line.tanFrom(), Point(1, 0));
    EXPECT_EQ(line.tanTo(), Point(2, 0));
    EXPECT_TRUE(line.isStraight());
    EXPECT_FLOAT_EQ(line.arcLength(), 3);
    EXPECT_FLOAT_EQ(line.distanceFromStartToEnd(), 3);

    const auto halves = line.splitAtParameter(0.5f);
    for (const DWBezier& half : halves)
        EXPECT_TRUE(half.isStraight());
    EXPECT_EQ(halves[0].from(), Point(0, 0));
    EXPECT_EQ(halves[0].to(), Point(1.5f, 0));
    EXPECT_EQ(halves[1].from(), Point(1.5f, 0));
    EXPECT_EQ(halves[1].to(), Point(3, 0));
    EXPECT_EQ(halves[1].tanFrom(), Point(2, 0));

    // The library's copy and the reverse drop the flag; a plain C++ copy is the same segment.
    const DWBezier copied = line.copy();
    EXPECT_FALSE(copied.isStraight());
    EXPECT_EQ(copied.tanTo(), line.tanTo());
    EXPECT_FALSE(line.bezierByReversingBezier().isStraight());
    EXPECT_EQ(line.bezierByReversingBezier().from(), Point(3, 0));
    const DWBezier same = line;
    EXPECT_TRUE(same.isStraight());
    line.setFrom(Point(0, 0));
    EXPECT_FALSE(line.isStraight());

    DWBezier scaled = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(3, 0));
    scaled.scale(Size(2, 1));
    EXPECT_TRUE(scaled.isStraight());
    EXPECT_FLOAT_EQ(scaled.arcLength(), 6);
}

TEST(DWBezier, EvaluationTangentNormalAndBounds)
{
    expectPoint(kArch.pointForParameter(0.5f), Point(50, 75));
    expectPoint(kArch.pointForParameter(2), Point(-400, -600)); // not clamped
    EXPECT_EQ(kArch.tangentForParameter(0), Point(0, 100));
    EXPECT_EQ(kArch.tangentForParameter(1), Point(0, -100));
    EXPECT_EQ(kArch.tangentForParameter(-3), kArch.tangentForParameter(0)); // clamped
    expectPoint(kArch.tangentForParameter(0.5f), Point(50, 0));
    expectPoint(kArch.normalForParameter(0.5f), Point(0, 50));

    EXPECT_EQ(kArch.controlBounds(), Rect(0, 0, 100, 100));
    const Rect b = kArch.bounds();
    EXPECT_NEAR(b.origin.x, 0, 1e-5);
    EXPECT_NEAR(b.origin.y, 0, 1e-5);
    EXPECT_NEAR(b.size.width, 100, 1e-4);
    EXPECT_NEAR(b.size.height, 75, 1e-4);
    // A loop sticking out of its end points on both sides in x.
    const DWBezier s(Point(0, 0), Point(400, 0), Point(-300, 100), Point(100, 100));
    const Rect sb = s.bounds();
    EXPECT_LT(sb.origin.x, 0);
    EXPECT_GT(sb.origin.x + sb.size.width, 100);
    for (int i = 0; i <= 100; ++i) {
        const Point p = s.pointForParameter(i / 100.0f);
        EXPECT_GE(p.x, sb.origin.x - 1e-3f);
        EXPECT_LE(p.x, sb.origin.x + sb.size.width + 1e-3f);
    }
    // The bounds are recomputed after a change.
    DWBezier moved = kArch;
    (void)moved.bounds();
    moved.setTo(Point(200, 0));
    EXPECT_NEAR(moved.bounds().size.width, 200, 1e-4);

    EXPECT_TRUE(DWBezier(Point(2, 2), Point(2, 2), Point(2, 2), Point(2, 2)).hasZeroLength());
    EXPECT_FALSE(DWBezier(Point(2, 2), Point(2, 2), Point(2, 2), Point(2, 3)).hasZeroLength());
}

TEST(DWBezier, ArcLengthIsAnUpperBoundCloseToTheTrueLength)
{
    // A control polygon at most 0.1 longer than its chord gives exactly the polygon length.
    const DWBezier flat(Point(0, 0), Point(1, 0.1f), Point(2, 0.1f), Point(3, 0));
    ASSERT_LE(flat.fastArcLength() - flat.distanceFromStartToEnd(), 0.1f);
    EXPECT_EQ(flat.arcLength(), flat.fastArcLength());

    const DWBezier curves[] = {kArch,
                               DWBezier(Point(0, 0), Point(200, 50), Point(-100, 50), Point(100, 100)),
                               DWBezier(Point(10, 10), Point(500, -30), Point(-20, 400), Point(0, 0))};
    for (const DWBezier& c : curves) {
        const double length = trueLength(c);
        EXPECT_GE(c.arcLength(), length - 1e-3);
        EXPECT_LE(c.arcLength(), length * 1.002 + 0.5);
        EXPECT_LE(c.arcLength(), c.fastArcLength());
    }
}

TEST(DWBezier, PointAtArcLengthWalksTheCurveAndContinuesBeyondTheEnds)
{
    const DWBezier line = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(10, 0));
    Point normal(99, 99);
    float t = 99;
    expectPoint(line.pointAtArcLength(-5, &normal, &t), Point(-5, 0));
    EXPECT_EQ(t, 0);
    expectPoint(normal, Point(0, line.tangentForParameter(0).x));
    expectPoint(line.pointAtArcLength(line.arcLength() + 2, &normal, &t), Point(12, 0));
    EXPECT_EQ(t, 1);

    // Beyond the end along the end tangent: the arch ends heading straight down.
    expectPoint(kArch.pointAtArcLength(kArch.arcLength() + 2), Point(100, -2));

    // Inside, the point lies about s along the curve.
    const float L = kArch.arcLength();
    float previous = -1;
    for (float s = 0.5f; s < L; s += 7.25f) {
        float parameter = -1;
        const Point p = kArch.pointAtArcLength(s, nullptr, &parameter);
        EXPECT_GT(parameter, previous);
        previous = parameter;
        expectPoint(p, kArch.pointForParameter(parameter), 1e-3f);
        EXPECT_NEAR(trueLength(kArch, 0, parameter), s, 1.0) << s;
    }
    // An integral s answers the parameter stored for that unit; asking twice gives the same.
    float first = 0, second = 0;
    kArch.pointAtArcLength(40, nullptr, &first);
    kArch.pointAtArcLength(40, nullptr, &second);
    EXPECT_EQ(first, second);
    EXPECT_NEAR(trueLength(kArch, 0, first), 40, 1.0);
}

TEST(DWBezier, IntegralArcLengthsAnswerTheFirstSampleThatReachedThem)
{
    // The table holds, per unit, the parameter of the first of 2L evenly spaced samples whose
    // polyline length reached that unit; an integral s answers that sample itself, so the curve
    // length up to it is s or at most one sample step (here below 0.8) more.
    const float L = kArch.arcLength();
    const float n = std::floor(2 * L);
    for (int s = 1; s < int(L); s += 7) {
        float t = -1;
        kArch.pointAtArcLength(float(s), nullptr, &t);
        EXPECT_NEAR(t * n, std::round(t * n), 1e-2) << s;
        const double length = trueLength(kArch, 0, t);
        EXPECT_GE(length, s - 1e-3) << s;
        EXPECT_LE(length, s + 0.8) << s;

        // Between two units the parameter is interpolated by the fraction of s.
        float next = -1, between = -1;
        kArch.pointAtArcLength(float(s + 1), nullptr, &next);
        kArch.pointAtArcLength(s + 0.3f, nullptr, &between);
        EXPECT_NEAR(between, t + (next - t) * 0.3f, 1e-6) << s;
    }
}

TEST(DWBezier, FirstUnitOfArcLengthStartsAtTheStart)
{
    // On a straight segment the parameter runs linearly with the length, also within the first
    // unit, whose table entry is the segment's start.
    const DWBezier line = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(19, 0));
    for (float s : {0.1f, 0.475f, 0.9f, 1.5f, 18.5f}) {
        float t = -1;
        const Point p = line.pointAtArcLength(s, nullptr, &t);
        EXPECT_NEAR(t, s / 19, 1e-5) << s;
        EXPECT_NEAR(p.x, s, 1e-4) << s;
    }
}

TEST(DWBezier, ZeroTangentsAndZeroLength)
{
    // tanFrom on the start point: the start direction comes from t = 0.001.
    const DWBezier cusp(Point(0, 0), Point(0, 0), Point(10, 10), Point(20, 0));
    const Point direction = cusp.tangentForParameter(0.001f);
    const float scale = 3 / std::hypot(direction.x, direction.y);
    expectPoint(cusp.pointAtArcLength(-3), Point(-direction.x * scale, -direction.y * scale));

    // tanTo on the end point: the end direction comes from t = 0.999 (here down and right,
    // where a zero tangent would give +x), and the outputs describe that direction.
    const DWBezier hook(Point(0, 0), Point(10, 0), Point(20, -10), Point(20, -10));
    const Point endDirection = hook.tangentForParameter(0.999f);
    ASSERT_LT(endDirection.y, 0);
    const float endScale = 2 / std::hypot(endDirection.x, endDirection.y);
    Point endNormal;
    float endT = -1;
    expectPoint(hook.pointAtArcLength(hook.arcLength() + 2, &endNormal, &endT),
                Point(20 + endDirection.x * endScale, -10 + endDirection.y * endScale));
    EXPECT_EQ(endT, 1);
    expectPoint(endNormal, Point(-endDirection.y, endDirection.x));

    // All four points equal: the start point, outputs untouched.
    const DWBezier dot(Point(5, 6), Point(5, 6), Point(5, 6), Point(5, 6));
    for (float s : {-1.0f, 0.0f, 0.5f, 3.0f}) {
        Point normal(7, 7);
        float t = 42;
        EXPECT_EQ(dot.pointAtArcLength(s, &normal, &t), Point(5, 6));
        EXPECT_EQ(normal, Point(7, 7));
        EXPECT_EQ(t, 42);
    }
}

TEST(DWBezier, BendingMovesOnlyTheControlPoints)
{
    struct Case { float t; float at; };
    for (const Case c : {Case{0, 0.1f}, Case{1, 0.9f}, Case{0.5f, 0.5f}, Case{0.3f, 0.3f}}) {
        DWBezier b = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(90, 0));
        b.bendParam(c.t, Point(40, 30));
        EXPECT_FALSE(b.isStraight());
        expectPoint(b.pointForParameter(c.at), Point(40, 30), 1e-3f);
        EXPECT_EQ(b.from(), Point(0, 0));
        EXPECT_EQ(b.to(), Point(90, 0));
    }
    const DWBezier original = kArch;
    const DWBezier bent = original.bezierByBendingParam(0.5f, Point(50, 120));
    expectPoint(bent.pointForParameter(0.5f), Point(50, 120), 1e-3f);
    expectPoint(original.pointForParameter(0.5f), Point(50, 75));
}

TEST(DWBezier, HitTestNearestPointAndDistanceTest)
{
    // Exactly at the tolerance misses; the lower index wins when points overlap.
    const DWBezier b(Point(0, 0), Point(0, 0), Point(10, 0), Point(20, 0));
    EXPECT_EQ(b.hitTestControlPoint(Point(3, 4), 5), -1);
    EXPECT_EQ(b.hitTestControlPoint(Point(3, 3.9f), 5), 0);
    EXPECT_EQ(b.hitTestControlPoint(Point(10, 1), 2), 2);
    EXPECT_EQ(b.hitTestControlPoint(Point(50, 50), 2), -1);

    float t = -1, d = -1;
    expectPoint(kArch.closestPointOnBezier(Point(50, 80), &t, &d), Point(50, 75));
    EXPECT_NEAR(t, 0.5f, 1e-5);
    EXPECT_NEAR(d, 5, 1e-3);
    // Beyond the end: the end point with parameter 1.
    EXPECT_EQ(kArch.closestPointOnBezier(Point(150, -10), &t, &d), Point(100, 0));
    EXPECT_EQ(t, 1);
    // Equidistant from both ends, nothing closer inside: the start.
    EXPECT_EQ(kArch.closestPointOnBezier(Point(50, -1000), &t, &d), Point(0, 0));
    EXPECT_EQ(t, 0);
    // A straight line whose cubic term vanishes is solved at the lower degree.
    const DWBezier line = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(30, 0));
    expectPoint(line.closestPointOnBezier(Point(12, 5), &t, &d), Point(12, 0));
    EXPECT_NEAR(t, 0.4f, 1e-5);
    EXPECT_NEAR(d, 5, 1e-4);

    // The quick reject looks at the sides of the control quadrilateral only.
    EXPECT_FALSE(kArch.point(Point(50, 75), 10));
    EXPECT_TRUE(kArch.point(Point(50, 75), 30));
    EXPECT_FALSE(kArch.point(Point(50, 75), 0));
    EXPECT_TRUE(line.point(Point(12, 5), 5.01f));
    EXPECT_FALSE(line.point(Point(12, 5), d)); // exactly the nearest distance
    EXPECT_FALSE(line.point(Point(12, 5), 4.9f));
}

TEST(DWBezier, HorizontalLineCrossings)
{
    // The arch meets y = 0 at t = 0 (kept) and t = 1 (left to the next segment).
    auto atStart = kArch.intersectionPointsWithYCoordinate(0);
    ASSERT_TRUE(atStart.has_value());
    ASSERT_EQ(atStart->size(), 1u);
    expectPoint(atStart->front(), Point(0, 0));

    auto middle = kArch.intersectionPointsWithYCoordinate(50);
    ASSERT_TRUE(middle.has_value());
    ASSERT_EQ(middle->size(), 2u);
    for (const Point& p : *middle) {
        EXPECT_EQ(p.y, 50);
        float t, d;
        kArch.closestPointOnBezier(p, &t, &d);
        EXPECT_LT(d, 1e-3);
    }
    // Outside the y range of the four points: nothing.
    EXPECT_FALSE(kArch.intersectionPointsWithYCoordinate(101).has_value());
    EXPECT_FALSE(kArch.intersectionPointsWithYCoordinate(-0.5f).has_value());
    // Inside the control range but above the curve, with no real root: nothing.
    EXPECT_FALSE(kArch.intersectionPointsWithYCoordinate(90).has_value());
    // A real root that lies beyond the segment: an empty list.
    const DWBezier hook(Point(0, 0), Point(10, 10), Point(20, 0), Point(30, 0));
    const auto beyond = hook.intersectionPointsWithYCoordinate(8);
    ASSERT_TRUE(beyond.has_value());
    EXPECT_TRUE(beyond->empty());
    // A line touching the curve where y(t) = (t - 0.5)²(t - 2) has its double root: the touch
    // is found once; the simple root at t = 2 lies beyond the segment.
    const DWBezier touching(Point(0, -0.5f), Point(10, 0.25f), Point(20, 0), Point(30, -0.25f));
    const auto touch = touching.intersectionPointsWithYCoordinate(0);
    ASSERT_TRUE(touch.has_value());
    ASSERT_EQ(touch->size(), 1u);
    expectPoint(touch->front(), Point(15, 0));
    // The three crossings of an S curve, in the cubic branch.
    const DWBezier s(Point(0, -40), Point(33, 100), Point(66, -100), Point(100, 40));
    const auto three = s.intersectionPointsWithYCoordinate(0);
    ASSERT_TRUE(three.has_value());
    EXPECT_EQ(three->size(), 3u);
}

TEST(DWBezier, SegmentIntersections)
{
    const DWBezier a = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(10, 10));
    const DWBezier b = DWBezier::bezierWithStraightLineFrom(Point(0, 10), Point(10, 0));
    float ta[9], tb[9];
    ASSERT_EQ(a.intersectWithBezier(b, ta, tb), 1);
    EXPECT_FLOAT_EQ(ta[0], 0.5f);
    EXPECT_FLOAT_EQ(tb[0], 0.5f);
    EXPECT_EQ(a.intersectWithBezier(b, nullptr, tb), 1);
    EXPECT_EQ(a.intersectWithBezier(b, nullptr, nullptr), 1);
    EXPECT_EQ(kArch.intersectWithBezier(kArch, ta, tb), 0);
}

TEST(DWBezier, SplitBlendAndReverse)
{
    const auto halves = kArch.splitAtParameter(0.25f);
    EXPECT_EQ(halves[0].from(), kArch.from());
    EXPECT_EQ(halves[1].to(), kArch.to());
    EXPECT_EQ(halves[0].to(), halves[1].from());
    for (float u : {0.0f, 0.3f, 0.7f, 1.0f}) {
        expectPoint(halves[0].pointForParameter(u), kArch.pointForParameter(0.25f * u), 1e-3f);
        expectPoint(halves[1].pointForParameter(u), kArch.pointForParameter(0.25f + 0.75f * u), 1e-3f);
    }
    const auto mid = kArch.splitAtMidpoint();
    expectPoint(mid[0].to(), Point(50, 75));

    const DWBezier target(Point(10, 10), Point(10, 110), Point(110, 110), Point(110, 10));
    const DWBezier blend = kArch.intermediateBezier(target, 0.5f);
    EXPECT_EQ(blend.from(), Point(5, 5));
    EXPECT_EQ(blend.tanTo(), Point(105, 105));
    EXPECT_FALSE(blend.isStraight());

    const DWBezier reversed = kArch.bezierByReversingBezier();
    expectPoint(reversed.pointForParameter(0.3f), kArch.pointForParameter(0.7f), 1e-3f);

    EXPECT_TRUE(kArch.description().contains("from:{0, 0} tanFrom:{0, 100} tanTo:{100, 100} to:{100, 0}"));
    EXPECT_TRUE(DWBezier::bezierWithStraightLineFrom(Point(1, 2), Point(3, 4))
                    .description()
                    .endsWith("from:{1, 2} to:{3, 4}"));
}

TEST(DWBezier, BrokenAndHugeCoordinatesNeverHangOrCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const DWBezier broken[] = {
        DWBezier(Point(0, 0), Point(nan, 1), Point(2, 2), Point(3, 3)),
        DWBezier(Point(0, 0), Point(inf, 1), Point(2, -inf), Point(3, 3)),
        DWBezier(Point(-1e12f, 0), Point(0, 1e12f), Point(1e12f, -1e12f), Point(1e12f, 1e12f)),
        DWBezier(Point(3e38f, -3e38f), Point(-3e38f, 3e38f), Point(3e38f, 3e38f), Point(-3e38f, -3e38f)),
    };
    for (const DWBezier& b : broken) {
        const float L = b.arcLength();
        Point normal(7, 7);
        float t = 42;
        // Huge or undefined lengths get no table: the start point, outputs untouched.
        EXPECT_EQ(b.pointAtArcLength(L / 2, &normal, &t), b.from());
        EXPECT_EQ(t, 42);
        b.pointAtArcLength(std::numeric_limits<float>::quiet_NaN());
        float d;
        b.closestPointOnBezier(Point(1, 1), &t, &d);
        b.point(Point(1, 1), 3);
        b.bounds();
        float ta[9], tb[9];
        const int n = b.intersectWithBezier(kArch, ta, tb);
        EXPECT_GE(n, 0);
        EXPECT_LE(n, 9);
        b.intersectionPointsWithYCoordinate(1);
    }
    const DWBezier huge = broken[2];
    EXPECT_TRUE(std::isfinite(huge.arcLength()));
    EXPECT_GE(huge.arcLength(), huge.distanceFromStartToEnd());
}

TEST(DWBezier, TransformKeepsTheFlagAndPathsFollowIt)
{
    DWBezier line = DWBezier::bezierWithStraightLineFrom(Point(0, 0), Point(3, 0));
    (void)line.arcLength();
    line.transformUsingAffineTransform(AffineTransform::translation(10, 5));
    EXPECT_TRUE(line.isStraight());
    EXPECT_EQ(line.from(), Point(10, 5));
    EXPECT_EQ(line.tanFrom(), Point(11, 5));
    EXPECT_EQ(line.to(), Point(13, 5));
    EXPECT_FLOAT_EQ(line.arcLength(), 3);

    DWBezier scaled = line;
    scaled.transformUsingAffineTransform(AffineTransform::scaling(2, 2));
    EXPECT_FLOAT_EQ(scaled.arcLength(), 6); // the cache was reset
    EXPECT_FLOAT_EQ(line.arcLength(), 3);   // the copy it came from is unchanged

    const BezierPath straight = line.bezierPath();
    ASSERT_EQ(straight.elementCount(), 2);
    Point points[3];
    EXPECT_EQ(straight.elementAtIndex(0, points), BezierPathElement::MoveTo);
    EXPECT_EQ(points[0], Point(10, 5));
    EXPECT_EQ(straight.elementAtIndex(1, points), BezierPathElement::LineTo);
    EXPECT_EQ(points[0], Point(13, 5));

    const BezierPath curve = kArch.bezierPath();
    ASSERT_EQ(curve.elementCount(), 2);
    EXPECT_EQ(curve.elementAtIndex(1, points), BezierPathElement::CurveTo);
    EXPECT_EQ(points[0], kArch.tanFrom());
    EXPECT_EQ(points[1], kArch.tanTo());
    EXPECT_EQ(points[2], kArch.to());
}
