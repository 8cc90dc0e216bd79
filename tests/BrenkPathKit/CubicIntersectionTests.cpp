#include "BrenkPathKit/cubicBezierIntersectInter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct Segment
{
    double x[4];
    double y[4];
};

Segment line(double x0, double y0, double x1, double y1)
{
    return {{x0, x0 + (x1 - x0) / 3, x0 + 2 * (x1 - x0) / 3, x1},
            {y0, y0 + (y1 - y0) / 3, y0 + 2 * (y1 - y0) / 3, y1}};
}

double bezier(const double* p, double t)
{
    const double s = 1 - t;
    return s * s * s * p[0] + 3 * s * s * t * p[1] + 3 * s * t * t * p[2] + t * t * t * p[3];
}

struct Result
{
    int count;
    double tA[9], tB[9], px[9], py[9];
};

Result intersect(const Segment& a, const Segment& b)
{
    Result r{};
    r.count = cubicBezierIntersectInter(a.x, a.y, b.x, b.y, r.tA, r.tB, r.px, r.py);
    return r;
}

bool onGrid(double t)
{
    const double k = t / 1e-8;
    return std::fabs(k - std::round(k)) < 1e-6;
}

} // namespace

TEST(CubicIntersection, TwoCrossingLinesMeetHalfway)
{
    const Result r = intersect(line(0, 0, 10, 10), line(0, 10, 10, 0));
    ASSERT_EQ(r.count, 1);
    EXPECT_NEAR(r.tA[0], 0.5, 1e-8);
    EXPECT_NEAR(r.tB[0], 0.5, 1e-8);
    EXPECT_NEAR(r.px[0], 5, 1e-6);
    EXPECT_NEAR(r.py[0], 5, 1e-6);
}

TEST(CubicIntersection, CurveCrossingALineReportsEveryCrossingOnBothSegments)
{
    // An S curve through (0, 0), crossing y = 0 again in the middle and ending on it.
    const Segment s = {{0, 33, 66, 100}, {-40, 100, -100, 40}};
    const Segment horizontal = line(-10, 0, 110, 0);
    const Result r = intersect(s, horizontal);
    ASSERT_EQ(r.count, 3);
    for (int i = 0; i < r.count; ++i) {
        EXPECT_TRUE(onGrid(r.tA[i])) << r.tA[i];
        EXPECT_TRUE(onGrid(r.tB[i])) << r.tB[i];
        EXPECT_GE(r.tA[i], 0);
        EXPECT_LT(r.tA[i], 1);
        // Both parameters name the same point, and the point output is the first segment's.
        EXPECT_NEAR(bezier(s.x, r.tA[i]), bezier(horizontal.x, r.tB[i]), 1e-5);
        EXPECT_NEAR(bezier(s.y, r.tA[i]), 0, 1e-5);
        EXPECT_NEAR(r.px[i], bezier(s.x, r.tA[i]), 1e-9);
        EXPECT_NEAR(r.py[i], bezier(s.y, r.tA[i]), 1e-9);
    }
    // The middle crossing lies at t = 0.5 by symmetry.
    bool middle = false;
    for (int i = 0; i < r.count; ++i)
        middle = middle || std::fabs(r.tA[i] - 0.5) < 1e-7;
    EXPECT_TRUE(middle);
}

TEST(CubicIntersection, SharedEndPointsCountOnlyAtTheStartOfBoth)
{
    struct Case
    {
        const char* name;
        Segment a, b;
        int expected;
        double tA, tB;
    };
    const Case cases[] = {
        {"both start at the meeting", line(0, 0, 10, 5), line(0, 0, -3, 10), 1, 0, 0},
        {"end of the first", line(-10, -5, 0, 0), line(0, 0, -3, 10), 0, 0, 0},
        {"end of the second", line(0, 0, 10, 5), line(-3, 10, 0, 0), 0, 0, 0},
        {"end of both", line(10, 5, 0, 0), line(-3, 10, 0, 0), 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Result r = intersect(c.a, c.b);
        ASSERT_GE(r.count, c.expected) << c.name;
        if (c.expected == 0) {
            EXPECT_EQ(r.count, 0) << c.name;
            continue;
        }
        // Neighbouring candidates are not merged, so a meeting may be reported more than once,
        // always at the same parameters.
        for (int i = 0; i < r.count; ++i) {
            EXPECT_EQ(r.tA[i], c.tA) << c.name;
            EXPECT_EQ(r.tB[i], c.tB) << c.name;
        }
    }
}

TEST(CubicIntersection, IdenticalOrOverlappingSegmentsReportNothing)
{
    const Segment curve = {{0, 10, 40, 50}, {0, 60, -20, 30}};
    EXPECT_EQ(intersect(curve, curve).count, 0);
    // Two stretches of one straight line that overlap from x = 5 to x = 10.
    EXPECT_EQ(intersect(line(0, 0, 10, 10), line(5, 5, 20, 20)).count, 0);
    // Disjoint boxes never cross.
    EXPECT_EQ(intersect(line(0, 0, 1, 1), line(5, 0, 6, 1)).count, 0);
}

TEST(CubicIntersection, BrokenCoordinatesEndWithoutCrossings)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Segment a = {{0, nan, 2, 3}, {0, 1, 2, 3}};
    const Segment b = {{0, 1, inf, 3}, {3, 2, 1, 0}};
    const Segment good = line(0, 3, 3, 0);
    double tA[9], tB[9];
    EXPECT_EQ(cubicBezierIntersectInter(a.x, a.y, good.x, good.y, tA, tB), 0);
    const int count = cubicBezierIntersectInter(b.x, b.y, good.x, good.y, tA, tB);
    EXPECT_GE(count, 0);
    EXPECT_LE(count, 9);
    // Huge coordinates still find the crossing of two lines.
    const Result r = intersect(line(-1e12, -1e12, 1e12, 1e12), line(-1e12, 1e12, 1e12, -1e12));
    ASSERT_GE(r.count, 1);
    EXPECT_NEAR(r.tA[0], 0.5, 1e-7);
}

TEST(CubicIntersection, SplittingPointsAreSortedDistinctAndFramed)
{
    // x' vanishes nowhere; y' vanishes at 0.5 (a symmetric arch): pieces [0, 0.5, 1].
    double xm[4], ym[4], params[6];
    const double archX[4] = {0, 0, 100, 100}, archY[4] = {0, 100, 100, 0};
    _convertBezierToMonomial(archX, archY, xm, ym);
    // x(t) = 300t² - 200t³: the derivative vanishes at t = 0 and t = 1, which are not kept.
    int n = _findSplittingPoints(xm, ym, params);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(params[0], 0);
    EXPECT_DOUBLE_EQ(params[1], 0.5);
    EXPECT_EQ(params[2], 1);

    // A loop-free S curve whose x and y turn at the same parameters keeps each value once.
    const double sx[4] = {0, 100, -100, 0}, sy[4] = {0, 100, -100, 0};
    _convertBezierToMonomial(sx, sy, xm, ym);
    n = _findSplittingPoints(xm, ym, params);
    ASSERT_EQ(n, 4);
    for (int i = 1; i < n; ++i)
        EXPECT_LT(params[i - 1], params[i]);

    double roots[2];
    EXPECT_EQ(_solveQuadratic(0, 0, 1, roots), 0);
    ASSERT_EQ(_solveQuadratic(0, 2, -1, roots), 1);
    EXPECT_EQ(roots[0], 0.5);
    ASSERT_EQ(_solveQuadratic(1, -3, 2, roots), 2);
    EXPECT_EQ(roots[0], 1);
    EXPECT_EQ(roots[1], 2);
    ASSERT_EQ(_solveQuadratic(1, -2, 1, roots), 1);
    EXPECT_EQ(roots[0], 1);
    EXPECT_EQ(_solveQuadratic(1, 0, 1, roots), 0);
}

TEST(CubicIntersection, AxisParallelLinesCrossACurveAtKnownParameters)
{
    // The arch x(t) = 300t² - 200t³, y(t) = 300t(1 - t): x = 50 at t = 0.5 (its top, where the
    // arch is cut into monotone pieces), y = 48 at t = 0.2 and t = 0.8 (x = 10.4 and 89.6).
    const Segment arch = {{0, 0, 100, 100}, {0, 100, 100, 0}};
    struct Case
    {
        const char* name;
        Segment other;
        bool archFirst;
        int count;
        double tArch[2], tLine[2];
    };
    const Case cases[] = {
        {"vertical line upwards", line(50, -10, 50, 110), true, 1, {0.5}, {85.0 / 120}},
        {"vertical line downwards", line(50, 110, 50, -10), true, 1, {0.5}, {35.0 / 120}},
        {"vertical line first", line(50, -10, 50, 110), false, 1, {0.5}, {85.0 / 120}},
        {"vertical line off the top", line(10.4, 0, 10.4, 100), true, 1, {0.2}, {0.48}},
        {"horizontal line", line(-10, 48, 110, 48), true, 2, {0.2, 0.8}, {0.17, 0.83}},
        {"horizontal line leftwards", line(110, 48, -10, 48), false, 2, {0.2, 0.8}, {0.83, 0.17}},
    };
    for (const Case& c : cases) {
        const Result r = c.archFirst ? intersect(arch, c.other) : intersect(c.other, arch);
        ASSERT_EQ(r.count, c.count) << c.name;
        const double* tArch = c.archFirst ? r.tA : r.tB;
        const double* tLine = c.archFirst ? r.tB : r.tA;
        for (int i = 0; i < c.count; ++i) {
            // Report order follows the subdivision; match each expected crossing by its arch
            // parameter.
            int k = 0;
            while (k < c.count && std::fabs(tArch[k] - c.tArch[i]) > 1e-7)
                ++k;
            ASSERT_LT(k, c.count) << c.name << " t = " << c.tArch[i];
            EXPECT_NEAR(tArch[k], c.tArch[i], 1e-8) << c.name;
            EXPECT_NEAR(tLine[k], c.tLine[i], 1e-8) << c.name;
        }
    }
}

TEST(CubicIntersection, NearlyParallelCurvesCrossOnce)
{
    // A curve and the same curve turned about its middle point by tiny angles: they cross there
    // and nowhere else, however close they run.
    const Segment s = {{0, 30, 70, 100}, {0, 25, 20, 5}};
    const double mx = bezier(s.x, 0.5), my = bezier(s.y, 0.5);
    for (double angle : {1e-2, 1e-3, 1e-4, -1e-5}) {
        Segment turned;
        for (int i = 0; i < 4; ++i) {
            const double x = s.x[i] - mx, y = s.y[i] - my;
            turned.x[i] = mx + std::cos(angle) * x - std::sin(angle) * y;
            turned.y[i] = my + std::sin(angle) * x + std::cos(angle) * y;
        }
        const Result r = intersect(s, turned);
        ASSERT_EQ(r.count, 1) << angle;
        // Where curves meet at a glance the place along them is ill-defined; the two parameters
        // still name points that lie together, near the true crossing.
        EXPECT_NEAR(r.px[0], mx, 0.05) << angle;
        EXPECT_NEAR(r.py[0], my, 0.05) << angle;
        EXPECT_NEAR(bezier(turned.x, r.tB[0]), r.px[0], 1e-3) << angle;
        EXPECT_NEAR(bezier(turned.y, r.tB[0]), r.py[0], 1e-3) << angle;
    }
    // Moved apart by a thousandth: no crossing at all.
    Segment moved = s;
    for (double& y : moved.y)
        y += 1e-3;
    EXPECT_EQ(intersect(s, moved).count, 0);
}
