// Union and outline of closed paths, signed area, nearest point and the subpath machinery.
#include "BrenkPathKit/BezierPath+dwIntersect.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include "PathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <random>
#include <set>

namespace {

constexpr double kPi = 3.14159265358979323846;

int subpathCount(const BezierPath& path)
{
    int count = 0;
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i)
        count += path.elementAtIndex(i, p) == BezierPathElement::MoveTo;
    return count;
}

std::set<std::pair<float, float>> cornerSet(const BezierPath& path)
{
    std::set<std::pair<float, float>> set;
    for (Point p : cornerPoints(path))
        set.insert({p.x, p.y});
    return set;
}

// Distance from p to the outline of the path, measured on a finely flattened copy.
class OutlineDistance
{
public:
    explicit OutlineDistance(const std::vector<BezierPath>& paths)
    {
        for (const BezierPath& path : paths) {
            const QPainterPath q = path.toQPainterPath();
            for (const QPolygonF& polygon : q.toSubpathPolygons()) {
                for (int i = 0; i + 1 < polygon.size(); ++i)
                    _edges.push_back({polygon[i], polygon[i + 1]});
                if (!polygon.isEmpty())
                    _edges.push_back({polygon.last(), polygon.first()});
            }
        }
    }

    double operator()(Point p) const
    {
        double best = 1e30;
        const QPointF q = p.toQPointF();
        for (const auto& [a, b] : _edges) {
            const QPointF d = b - a;
            const double len2 = QPointF::dotProduct(d, d);
            double u = len2 > 0 ? QPointF::dotProduct(q - a, d) / len2 : 0;
            u = std::clamp(u, 0.0, 1.0);
            const QPointF c = a + d * u - q;
            best = std::min(best, std::hypot(c.x(), c.y()));
        }
        return best;
    }

private:
    std::vector<std::pair<QPointF, QPointF>> _edges;
};

// Checks that the union covers exactly what the inputs cover (non-zero winding of the result
// against "inside any input") at random points that are not within margin of an input outline.
// Answers the number of disagreements.
int disagreements(const std::vector<BezierPath>& inputs, const BezierPath& result, std::mt19937& random,
                  int samples, float margin, QString* where)
{
    Rect box;
    for (const BezierPath& path : inputs)
        box = UnionRect(box, path.controlPointBounds());
    box = InsetRect(box, -10, -10);
    std::uniform_real_distribution<float> x(MinX(box), MaxX(box));
    std::uniform_real_distribution<float> y(MinY(box), MaxY(box));
    const OutlineDistance distance(inputs);
    int wrong = 0;
    for (int i = 0; i < samples; ++i) {
        const Point p(x(random), y(random));
        if (distance(p) < margin)
            continue;
        bool inside = false;
        for (const BezierPath& path : inputs)
            inside = inside || path.containsPoint(p);
        if (inside != result.containsPoint(p)) {
            ++wrong;
            if (where && where->isEmpty())
                *where = StringFromPoint(p) + (inside ? " inside the inputs" : " outside the inputs");
        }
    }
    return wrong;
}

// Inputs the way the application hands them over: every path of positive area.
BezierPath positive(BezierPath path)
{
    return area(path) < 0 ? path.bezierPathByReversingPath() : path;
}

// An oval of n cubic segments.
BezierPath oval(Point centre, float rx, float ry, int n, float rotation = 0)
{
    const double step = 2 * kPi / n;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto at = [&](double angle, double radiusScale, double tangent) {
        const double c = std::cos(angle), s = std::sin(angle);
        double px = rx * c * radiusScale, py = ry * s * radiusScale;
        // Tangent direction of the ellipse at angle.
        const double tx = -rx * s, ty = ry * c;
        px += tx * tangent;
        py += ty * tangent;
        const double cr = std::cos(rotation), sr = std::sin(rotation);
        return Point(float(centre.x + px * cr - py * sr), float(centre.y + px * sr + py * cr));
    };
    BezierPath path;
    path.moveToPoint(at(0, 1, 0));
    for (int i = 0; i < n; ++i) {
        const double a0 = i * step, a1 = (i + 1) * step;
        path.curveToPoint(at(a1, 1, 0), at(a0, 1, k), at(a1, 1, -k));
    }
    path.closePath();
    return path;
}

BezierPath rotatedSquare(Point centre, float side, float angle)
{
    BezierPath path;
    for (int i = 0; i < 4; ++i) {
        const double a = angle + kPi / 4 + i * kPi / 2;
        const Point p(float(centre.x + side / std::sqrt(2.0) * std::cos(a)),
                      float(centre.y + side / std::sqrt(2.0) * std::sin(a)));
        if (i == 0)
            path.moveToPoint(p);
        else
            path.lineToPoint(p);
    }
    path.closePath();
    return path;
}

} // namespace

TEST(PathArea, SignedAreaOfControlPolygons)
{
    const BezierPath unit = square(1, 1, 1);
    EXPECT_FLOAT_EQ(area(unit), -1);
    EXPECT_FLOAT_EQ(area(unit.bezierPathByReversingPath()), 1);
    EXPECT_FLOAT_EQ(area(polyline({{1, 1}, {2, 1}, {2, 2}, {1, 2}})), -1.5f);
    EXPECT_FLOAT_EQ(area(BezierPath::bezierPathWithRect(Rect(0, 0, 1, 1))), -1);
    EXPECT_FLOAT_EQ(area(BezierPath()), 0);

    // The subpath's area has no closing term but reads the closing segment of the array.
    DWBezierSubpath subpath(bezierArray(unit));
    EXPECT_FLOAT_EQ(subpath.area(), -1);
}

TEST(PathNearestPoint, PathAndArrayForms)
{
    const BezierPath path = square(0, 0, 10);
    float distance = 0;
    const Point nearest = closestPoint(path, Point(5, -3), &distance);
    EXPECT_NEAR(nearest.x, 5, 1e-3);
    EXPECT_NEAR(nearest.y, 0, 1e-3);
    EXPECT_NEAR(distance, 3, 1e-3);

    EXPECT_EQ(closestPoint(BezierPath(), Point(5, 5), &distance), Point(0, 0));
    EXPECT_EQ(distance, 1e10f);

    // The path form is inclusive, the segment form strict.
    EXPECT_TRUE(point(path, Point(5, -3), 3));
    EXPECT_FALSE(bezierArray(path)[0].point(Point(5, -3), 3));
    EXPECT_FALSE(point(path, Point(5, -3), 2.9f));
    EXPECT_FALSE(point(Point(0, 0), 100, {}));
}

TEST(PathContainment, VerticesNearTheOutlineDoNotCount)
{
    const BezierPath big = square(0, 0, 10);
    EXPECT_TRUE(containsBezier(big, square(2, 2, 6)));
    // Every vertex within 1.0 of the outline: not contained.
    EXPECT_FALSE(containsBezier(big, square(0.5f, 0.5f, 9)));
    EXPECT_FALSE(containsBezier(big, square(20, 20, 2)));
}

TEST(Subpaths, StretchesBetweenParameters)
{
    DWBezierSubpath subpath(bezierArray(square(0, 0, 4)));
    ASSERT_EQ(subpath.bezierCount(), 4);

    // From the middle of segment 0 round the loop to its first quarter.
    std::shared_ptr<DWBezierSubpath> stretch = subpath.subpathFromParameter(0.5, 0.25);
    ASSERT_TRUE(stretch);
    ASSERT_EQ(stretch->bezierCount(), 5);
    EXPECT_EQ(stretch->bezierAtIndex(0).from(), Point(2, 0));
    EXPECT_EQ(stretch->bezierAtIndex(1).from(), Point(4, 0));
    EXPECT_EQ(stretch->bezierAtIndex(3).to(), Point(0, 0));
    EXPECT_EQ(stretch->bezierAtIndex(4).to(), Point(1, 0));

    // Within one segment.
    stretch = subpath.subpathFromParameter(1.25, 1.75);
    ASSERT_EQ(stretch->bezierCount(), 1);
    EXPECT_EQ(stretch->bezierAtIndex(0).from(), Point(4, 1));
    EXPECT_EQ(stretch->bezierAtIndex(0).to(), Point(4, 3));

    // Beyond the last segment: nothing.
    EXPECT_FALSE(subpath.subpathFromParameter(4.0, 1.0));
    EXPECT_FALSE(subpath.subpathFromParameter(1.0, 4.5));

    // Appending joins pieces end to start: a start 0.01 or more away from the previous end is
    // moved onto it; a closer one is kept as it is.
    DWBezierSubpath joined;
    joined.addBezier(DWBezier::bezierWithStraightLineFrom({0, 0}, {1, 0}));
    joined.addBezier(DWBezier::bezierWithStraightLineFrom({1.005f, 0}, {2, 0}));
    joined.addBezier(DWBezier::bezierWithStraightLineFrom({2.02f, 0}, {3, 0}));
    EXPECT_EQ(joined.bezierAtIndex(1).from(), Point(1.005f, 0));
    EXPECT_EQ(joined.bezierAtIndex(2).from(), Point(2, 0));
    EXPECT_FALSE(joined.bezierAtIndex(2).isStraight());
}

TEST(Subpaths, WindingAgreesWithThePlatformPath)
{
    // Two loops of one orientation (one of curves), a reversed one, and a loop with a gap of more
    // than 0.5 that the platform path closes on its own.
    DWBezierSubpath loops(bezierArray(square(0, 0, 40)));
    loops.addBezierSubPath(DWBezierSubpath(bezierArray(oval({20, 20}, 15, 9, 5, 0.3f))));
    loops.addBezierSubPath(DWBezierSubpath(bezierArray(square(50, 0, 10).bezierPathByReversingPath())));
    std::vector<DWBezier> gap = bezierArray(polyline({{70, 0}, {80, 0}, {80, 10}}));
    gap.push_back(DWBezier::bezierWithStraightLineFrom({79, 12}, {70, 12}));
    loops.addBezierSubPath(DWBezierSubpath(gap));
    EXPECT_EQ(loops.windingNumber({5, 5}), 1);
    EXPECT_EQ(loops.windingNumber({20, 20}), 2);
    EXPECT_EQ(loops.windingNumber({55, 5}), -1);
    EXPECT_EQ(loops.windingNumber({-1, 5}), 0);

    const BezierPath platform = loops._quartzPath();
    std::mt19937 random(11);
    std::uniform_real_distribution<float> x(-5, 85), y(-5, 45);
    const OutlineDistance distance({platform});
    for (int i = 0; i < 3000; ++i) {
        const Point p(x(random), y(random));
        if (distance(p) > 0.05) {
            EXPECT_EQ(loops.containsPoint(p), platform.containsPoint(p)) << StringFromPoint(p).toStdString();
        }
    }
}

TEST(Subpaths, AddedLoopsStaySeparateWhenTheyTouch)
{
    // The second loop starts where the first ends: still two closed loops, not one figure.
    DWBezierSubpath loops(bezierArray(square(0, 0, 10)));
    loops.addBezierSubPath(DWBezierSubpath(bezierArray(polygon({{0, 0}, {0, -10}, {-10, -10}, {-10, 0}}))));
    ASSERT_EQ(loops.bezierAtIndex(4).from(), loops.bezierAtIndex(3).to());
    EXPECT_EQ(loops.loopStarts(), (std::vector<int>{0, 4}));
    EXPECT_EQ(subpathCount(loops._quartzPath()), 2);
    EXPECT_TRUE(isClosed(loops._quartzPath()));
    EXPECT_NE(loops.windingNumber({5, 5}), 0);
    EXPECT_NE(loops.windingNumber({-5, -5}), 0);
    EXPECT_EQ(loops.windingNumber({5, -5}), 0);
}

TEST(Subpaths, CrossingRecordsInParameterOrder)
{
    DWBezierSubpath subpath(bezierArray(square(0, 0, 4)));
    DWBezierSubpath other;
    EXPECT_EQ(subpath.nextIntersectionFromParameter(0), nullptr);
    subpath.addIntersectionForParameter(2.5, &other, 0.5);
    subpath.addIntersectionForParameter(0.5, &other, 1.5);
    subpath.addIntersectionForParameter(1.5, &other, 2.5);
    EXPECT_EQ(subpath.nextIntersectionFromParameter(0)->param(), 0.5);
    EXPECT_EQ(subpath.nextIntersectionFromParameter(0.5)->param(), 1.5);
    // Past the last record: the first.
    EXPECT_EQ(subpath.nextIntersectionFromParameter(2.5)->param(), 0.5);
    EXPECT_EQ(subpath.nextIntersectionFromParameter(3.9)->otherParam(), 1.5);
    EXPECT_EQ(subpath.nextIntersectionFromParameter(3.9)->otherSubpath(), &other);

    subpath.nextIntersectionFromParameter(1)->setVisited(true);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(1)->param(), 2.5);
    subpath.nextIntersectionFromParameter(2)->setVisited(true);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(1)->param(), 0.5);
    subpath.nextIntersectionFromParameter(0)->setVisited(true);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(1), nullptr);
}

TEST(Subpaths, RecordsOfOneParamArePassedTogether)
{
    // Going on from a visited record skips every record of the same param, and the search goes
    // round the loop once from where it started.
    DWBezierSubpath subpath(bezierArray(square(0, 0, 4)));
    DWBezierSubpath other;
    for (double param : {3.0, 1.0, 2.0, 1.0, 0.5})
        subpath.addIntersectionForParameter(param, &other, param + 10 * double(subpath.intersections().size()));
    auto record = [&subpath](double param, double otherParam) {
        for (const auto& r : subpath.intersections()) {
            if (r->param() == param && r->otherParam() == otherParam)
                return r.get();
        }
        return static_cast<DWSubpathIntersection*>(nullptr);
    };
    // Of equal params, the record added first comes first.
    ASSERT_EQ(subpath.nextUnvisitedIntersectionFromParameter(0.7), record(1.0, 11.0));
    record(1.0, 11.0)->setVisited(true);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(0.7), record(2.0, 22.0));
    record(2.0, 22.0)->setVisited(true);
    record(3.0, 3.0)->setVisited(true);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(0.7), record(0.5, 40.5));
    record(0.5, 40.5)->setVisited(true);
    // The second record of param 1 is passed over with the first, whatever the start.
    EXPECT_FALSE(record(1.0, 31.0)->visited());
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(0.7), nullptr);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(1.0), nullptr);
    EXPECT_EQ(subpath.nextUnvisitedIntersectionFromParameter(5.0), nullptr);
}

TEST(Union, TwoOverlappingSquaresBecomeOneLoop)
{
    std::vector<BezierPath> paths = {square(0, 0, 4), square(2, 2, 4)};
    LogCapture capture;
    const BezierPath result = combineBezierPaths(paths);
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join("; ").toStdString();
    EXPECT_EQ(subpathCount(result), 1);
    EXPECT_TRUE(isClosed(result));
    const std::set<std::pair<float, float>> expected = {{0, 0}, {4, 0}, {4, 2}, {6, 2},
                                                        {6, 6}, {2, 6}, {2, 4}, {0, 4}};
    EXPECT_EQ(cornerSet(result), expected);
    EXPECT_NEAR(area(result), -28, 1e-3);
    // Same answer for the outline, and for the other input order.
    std::vector<BezierPath> swapped = {square(2, 2, 4), square(0, 0, 4)};
    EXPECT_EQ(cornerSet(outlineBezierPaths(swapped)), expected);
}

TEST(Union, HolesAreKeptOrDropped)
{
    const BezierPath outer = square(0, 0, 10);
    const BezierPath hole = square(3, 3, 4).bezierPathByReversingPath();
    const std::vector<BezierPath> paths = {outer, hole};
    const BezierPath combined = combineBezierPaths(paths);
    EXPECT_EQ(subpathCount(combined), 2);
    EXPECT_FALSE(combined.containsPoint(Point(5, 5)));
    EXPECT_TRUE(combined.containsPoint(Point(1, 1)));
    const BezierPath outline = outlineBezierPaths(paths);
    EXPECT_EQ(subpathCount(outline), 1);
    EXPECT_TRUE(outline.containsPoint(Point(5, 5)));

    // A square of the same orientation inside: dropped by both.
    const std::vector<BezierPath> nested = {outer, square(3, 3, 4)};
    EXPECT_EQ(subpathCount(combineBezierPaths(nested)), 1);
    EXPECT_EQ(subpathCount(outlineBezierPaths(nested)), 1);

    // Disjoint squares stay two loops.
    const std::vector<BezierPath> apart = {square(0, 0, 4), square(10, 0, 4)};
    EXPECT_EQ(subpathCount(combineBezierPaths(apart)), 2);
}

TEST(Union, HoleInTheUnionOfARing)
{
    // Four bars around an open middle: the middle is a hole of the union, kept or filled.
    auto box = [](float x0, float y0, float x1, float y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); };
    const std::vector<BezierPath> bars = {box(0, 0, 120, 20), box(100, -10, 125, 120), box(-10, 100, 120, 125),
                                          box(-5, 5, 20, 110)};
    LogCapture capture;
    const BezierPath combined = combineBezierPaths(bars);
    EXPECT_EQ(subpathCount(combined), 2);
    EXPECT_FALSE(combined.containsPoint(Point(60, 60)));
    EXPECT_TRUE(combined.containsPoint(Point(10, 60)));
    const BezierPath outline = outlineBezierPaths(bars);
    EXPECT_EQ(subpathCount(outline), 1);
    EXPECT_TRUE(outline.containsPoint(Point(60, 60)));
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join("; ").toStdString();
}

TEST(Union, StretchCoveredOnceInsideOverlapsIsNoHole)
{
    // A ring of bars inside a big square: the middle is covered once (by the square), the ring
    // twice. The ring's inner edge is traced as a loop of the opposite orientation inside the
    // result, but it is no hole of the union: the square covers it.
    auto box = [](float x0, float y0, float x1, float y1) { return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}); };
    const std::vector<BezierPath> paths = {box(0, 0, 100, 100), box(10, 10, 90, 20), box(80, 8, 92, 88),
                                           box(12, 80, 91, 92), box(8, 12, 20, 85)};
    LogCapture capture;
    const BezierPath combined = combineBezierPaths(paths);
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join("; ").toStdString();
    EXPECT_TRUE(combined.containsPoint(Point(50, 50)));
    EXPECT_EQ(subpathCount(combined), 1);
    EXPECT_EQ(cornerSet(combined), cornerSet(box(0, 0, 100, 100)));
}

TEST(Union, NearlyEqualShapesLeaveNoInnerOutline)
{
    // Every vertex of the overlap of two nearly equal shapes lies within 1.0 of the union's
    // outline, so the containment test alone keeps it: a stroked balloon would show an outline
    // inside, and kept loops make every later containment test slower.
    auto ovals = [](int count, float step) {
        std::vector<BezierPath> paths;
        for (int i = 0; i < count; ++i)
            paths.push_back(positive(oval({float(i) * step, 0}, 10, 5, 4)));
        return paths;
    };
    const std::vector<std::pair<const char*, std::vector<BezierPath>>> cases = {
        {"identical squares", {square(0, 0, 10), square(0, 0, 10), square(0, 0, 10)}},
        {"square moved by 0.5", {square(0, 0, 10), square(0.5f, 0.5f, 10)}},
        {"two ovals 0.5 apart", ovals(2, 0.5f)},
        {"thirty ovals 0.5 apart", ovals(30, 0.5f)},
    };
    std::mt19937 random(5);
    for (const auto& [name, paths] : cases) {
        LogCapture capture;
        const BezierPath result = combineBezierPaths(paths);
        EXPECT_TRUE(capture.lines().isEmpty()) << name << ": " << capture.lines().join("; ").toStdString();
        EXPECT_EQ(subpathCount(result), 1) << name;
        QString where;
        EXPECT_EQ(disagreements(paths, result, random, 1500, 0.5f, &where), 0) << name << ": " << where.toStdString();
    }

    // A loop of the same orientation inside a hole is an island, even near the hole's edge.
    const std::vector<BezierPath> island = {square(0, 0, 100), square(20, 20, 60).bezierPathByReversingPath(),
                                            square(40, 40, 20), square(20.5f, 20.5f, 9.5f)};
    const BezierPath combined = combineBezierPaths(island);
    EXPECT_EQ(subpathCount(combined), 4);
    EXPECT_TRUE(combined.containsPoint(Point(50, 50)));
    EXPECT_TRUE(combined.containsPoint(Point(25, 25)));
    EXPECT_FALSE(combined.containsPoint(Point(35, 70)));
    EXPECT_EQ(subpathCount(outlineBezierPaths(island)), 1);
}

TEST(Union, FewInputs)
{
    std::vector<BezierPath> none;
    EXPECT_TRUE(combineBezierPaths(none).isEmpty());

    // One path: that path, closed in place when it was open.
    std::vector<BezierPath> one = {polyline({{0, 0}, {4, 0}, {4, 4}})};
    const BezierPath result = combineBezierPaths(one);
    EXPECT_TRUE(isClosed(one[0]));
    EXPECT_TRUE(result.hasSameElements(one[0]));

    // An empty first path does not hide the outline of the path that holds the only subpath.
    std::vector<BezierPath> emptyFirst = {BezierPath(), square(0, 0, 4)};
    EXPECT_TRUE(combineBezierPaths(emptyFirst).hasSameElements(square(0, 0, 4)));
    std::vector<BezierPath> allEmpty = {BezierPath(), BezierPath()};
    EXPECT_TRUE(combineBezierPaths(allEmpty).isEmpty());
}

TEST(Union, FlatLoopsTakePartInNoCrossing)
{
    // A loop of area 0 across a square records no crossing and stays a loop of its own.
    const std::vector<BezierPath> paths = {square(0, 0, 4), polygon({{-2, 2}, {6, 2}})};
    const BezierPath result = combineBezierPaths(paths);
    EXPECT_EQ(subpathCount(result), 2);
    EXPECT_EQ(cornerSet(result).count({4, 4}), 1u);
}

TEST(Union, CrossingAtTheVeryEndOfALongOutline)
{
    // A square drawn with 5000 short sides, whose last side ends at the origin; the other square's
    // left side crosses that last side a hundred-thousandth before its end. As "index + t" in
    // single precision that crossing would land on index 5000, past the last segment, and a
    // stretch of the outline would be lost.
    BezierPath many;
    many.moveToPoint(Point(0, 0));
    const int perSide = 1250;
    const float step = 100.0f / perSide;
    for (int i = 1; i <= perSide; ++i)
        many.lineToPoint(Point(0, i * step));
    for (int i = 1; i <= perSide; ++i)
        many.lineToPoint(Point(i * step, 100));
    for (int i = 1; i <= perSide; ++i)
        many.lineToPoint(Point(100, 100 - i * step));
    for (int i = 1; i < perSide; ++i)
        many.lineToPoint(Point(100 - i * step, 0));
    many.closePath();
    ASSERT_EQ(bezierArray(many).size(), 5000u);
    ASSERT_GT(area(many), 0);

    const float x = step * 1e-5f;
    const BezierPath other = polygon({{x, -50}, {x, 50}, {50, 50}, {50, -50}});
    ASSERT_GT(area(other), 0);
    // The crossing is recorded just short of the end, on the last segment.
    std::vector<std::shared_ptr<DWBezierSubpath>> a = _bezierSubpathsOfClosedSubpaths(many);
    std::vector<std::shared_ptr<DWBezierSubpath>> b = _bezierSubpathsOfClosedSubpaths(other);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    _intersectSubpath(*a[0], *b[0]);
    ASSERT_EQ(a[0]->intersections().size(), 2u);
    bool nearEnd = false;
    for (const auto& record : a[0]->intersections()) {
        EXPECT_LT(record->param(), 5000.0);
        nearEnd = nearEnd || record->param() > 4999.9999;
        EXPECT_TRUE(a[0]->subpathFromParameter(record->param(), record->param()));
    }
    EXPECT_TRUE(nearEnd);

    std::vector<BezierPath> paths = {many, other};
    LogCapture capture;
    const BezierPath result = combineBezierPaths(paths);
    EXPECT_TRUE(capture.lines().isEmpty()) << capture.lines().join("; ").toStdString();
    EXPECT_EQ(subpathCount(result), 1);
    EXPECT_NEAR(area(result), 12500, 1);
    std::mt19937 random(7);
    QString where;
    EXPECT_EQ(disagreements(paths, result, random, 2000, 0.5f, &where), 0) << where.toStdString();
}

TEST(Union, FailuresAnswerTheLoopsUnmerged)
{
    // An outline with a coordinate that is not finite cannot be merged: the line is logged and
    // every other loop comes back as it was, instead of an empty path.
    BezierPath broken = square(20, 20, 4);
    Point p[3];
    broken.elementAtIndex(1, p);
    p[0].x = std::nanf("");
    broken.setAssociatedPoints(p, 1);
    std::vector<BezierPath> paths = {square(0, 0, 4), square(2, 2, 4), broken};
    LogCapture capture;
    const BezierPath result = combineBezierPaths(paths);
    ASSERT_EQ(capture.lines().size(), 1);
    EXPECT_TRUE(capture.lines()[0].startsWith("Error while merging paths : ")) << capture.lines()[0].toStdString();
    EXPECT_EQ(subpathCount(result), 2);
    EXPECT_TRUE(result.containsPoint(Point(1, 1)));
    EXPECT_TRUE(result.containsPoint(Point(5, 5)));
}

TEST(UnionRobustness, RandomShapesKeepTheirCoverage)
{
    // Seeded random squares, circles and balloon-like ovals with a tail triangle. At random points
    // away from the outlines, the winding of the union must agree with "inside any input".
    int fallbacks = 0;
    for (unsigned seed = 1; seed <= 120; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> unit(0, 1);
        auto between = [&](float a, float b) { return a + (b - a) * unit(random); };
        std::vector<BezierPath> inputs;
        const int count = 2 + int(random() % 3);
        for (int i = 0; i < count; ++i) {
            const Point centre(between(0, 120), between(0, 120));
            switch ((seed + unsigned(i)) % 3) {
            case 0:
                inputs.push_back(positive(rotatedSquare(centre, between(20, 80), between(0, float(kPi)))));
                break;
            case 1:
                inputs.push_back(positive(oval(centre, between(10, 50), between(10, 50), 4 + int(random() % 13))));
                break;
            default: {
                const float rx = between(25, 60), ry = between(15, 40);
                inputs.push_back(positive(oval(centre, rx, ry, 8, between(0, 1))));
                const float angle = between(0, 2 * float(kPi));
                const Point tip(centre.x + std::cos(angle) * rx * 1.8f, centre.y + std::sin(angle) * ry * 1.8f);
                const Point b1(centre.x + std::cos(angle + 0.3f) * rx * 0.6f, centre.y + std::sin(angle + 0.3f) * ry * 0.6f);
                const Point b2(centre.x + std::cos(angle - 0.3f) * rx * 0.6f, centre.y + std::sin(angle - 0.3f) * ry * 0.6f);
                inputs.push_back(positive(polygon({b1, tip, b2})));
                break;
            }
            }
        }
        LogCapture capture;
        const BezierPath result = combineBezierPaths(inputs);
        fallbacks += capture.lines().isEmpty() ? 0 : 1;
        QString where;
        EXPECT_EQ(disagreements(inputs, result, random, 2500, 0.5f, &where), 0)
            << "seed " << seed << ": " << where.toStdString();
        // The outline covers at least what the inputs cover.
        const BezierPath outline = outlineBezierPaths(inputs);
        const OutlineDistance distance(inputs);
        for (int k = 0; k < 200; ++k) {
            const Point p(between(-20, 160), between(-20, 160));
            bool inside = false;
            for (const BezierPath& path : inputs)
                inside = inside || path.containsPoint(p);
            if (inside && distance(p) > 0.5) {
                EXPECT_TRUE(outline.containsPoint(p)) << "seed " << seed << " " << StringFromPoint(p).toStdString();
            }
        }
    }
    // Generic inputs merge; only degenerate ones may fall back to the unmerged loops.
    EXPECT_EQ(fallbacks, 0);
}

TEST(UnionRobustness, NearCoincidentOutlines)
{
    const std::vector<std::pair<const char*, std::vector<BezierPath>>> cases = {
        {"identical squares", {square(0, 0, 10), square(0, 0, 10)}},
        {"moved by 1e-9", {square(0, 0, 10), square(1e-9f, 1e-9f, 10)}},
        {"moved by 1e-6", {square(0, 0, 10), square(1e-6f, -1e-6f, 10)}},
        {"moved by 1e-4", {square(0, 0, 10), square(1e-4f, 1e-4f, 10)}},
        {"moved by 0.01", {square(0, 0, 10), square(0.01f, 0.01f, 10)}},
        {"moved by 0.5", {square(0, 0, 10), square(0.5f, 0.5f, 10)}},
        {"shared edge", {square(0, 0, 10), square(10, 0, 10)}},
        {"partly shared edge", {square(0, 0, 10), square(10, 5, 10)}},
        {"shared corner", {square(0, 0, 10), square(10, 10, 10)}},
        {"vertex on an edge", {square(0, 0, 10), rotatedSquare(Point(10 + 5 * float(std::sqrt(2.0)), 5), 10, float(kPi / 4))}},
        {"touching circles", {positive(oval({0, 0}, 10, 10, 8)), positive(oval({20, 0}, 10, 10, 8))}},
        {"circles touching inside", {positive(oval({0, 0}, 10, 10, 8)), positive(oval({5, 0}, 5, 5, 8))}},
        {"circles 1e-9 apart", {positive(oval({0, 0}, 10, 10, 8)), positive(oval({1e-9f, 0}, 10, 10, 8))}},
        {"circle in a square, touching", {square(-10, -10, 20), positive(oval({0, 0}, 10, 10, 4))}},
        {"three squares on one edge", {square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)}},
    };
    std::mt19937 random(3);
    for (const auto& [name, inputs] : cases) {
        for (bool keepHoles : {true, false}) {
            std::vector<BezierPath> paths;
            for (const BezierPath& path : inputs)
                paths.push_back(positive(path));
            LogCapture capture;
            const BezierPath result = keepHoles ? combineBezierPaths(paths) : outlineBezierPaths(paths);
            EXPECT_FALSE(result.isEmpty()) << name;
            EXPECT_TRUE(capture.lines().isEmpty()) << name << ": " << capture.lines().join("; ").toStdString();
            QString where;
            EXPECT_EQ(disagreements(paths, result, random, 1500, 0.5f, &where), 0) << name << ": " << where.toStdString();
        }
    }
}

TEST(UnionRobustness, GridAlignedShapesWithSharedEdges)
{
    // Rectangles and ovals on a coarse grid share edges, corners and tangents all the time, where
    // the crossings of two outlines are found only in part.
    int fallbacks = 0;
    const int retriesBefore = _mergeRetryCount();
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 random(seed);
        std::vector<BezierPath> inputs;
        const int count = 2 + int(random() % 4);
        for (int i = 0; i < count; ++i) {
            const float x0 = float(random() % 8) * 5, y0 = float(random() % 8) * 5;
            const float w = float(1 + random() % 6) * 5, h = float(1 + random() % 6) * 5;
            if (random() % 3 == 0)
                inputs.push_back(positive(oval({x0 + w / 2, y0 + h / 2}, w / 2, h / 2, 4)));
            else
                inputs.push_back(positive(polygon({{x0, y0}, {x0 + w, y0}, {x0 + w, y0 + h}, {x0, y0 + h}})));
        }
        LogCapture capture;
        const BezierPath result = combineBezierPaths(inputs);
        fallbacks += capture.lines().isEmpty() ? 0 : 1;
        QString where;
        EXPECT_EQ(disagreements(inputs, result, random, 1000, 0.5f, &where), 0)
            << "seed " << seed << ": " << where.toStdString();
    }
    EXPECT_EQ(fallbacks, 0);
    std::cout << "grid-aligned shapes: " << (_mergeRetryCount() - retriesBefore) << " of 300 sets needed the retry\n";
}

namespace {

// An outline for the near-coincident corpus: a wobbly oval of curves, an irregular polygon, a
// rounded rectangle of lines and curves, or a rectangle, of positive area.
BezierPath corpusOutline(std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const Point centre(float(100 + 200 * unit(random)), float(100 + 200 * unit(random)));
    switch (random() % 4) {
    case 3: {
        // A rectangle, every side a line.
        const float w = float(40 + 120 * unit(random)), h = float(40 + 120 * unit(random));
        return positive(polygon({{centre.x, centre.y}, {centre.x + w, centre.y}, {centre.x + w, centre.y + h},
                                 {centre.x, centre.y + h}}));
    }
    case 0: {
        const int n = 4 << (random() % 4);
        const double rx = 30 + 90 * unit(random), ry = 30 + 90 * unit(random);
        const double wobble = 0.15 * unit(random), phase = 6 * unit(random);
        const int waves = 2 + int(random() % 5);
        const double step = 2 * kPi / n;
        auto radius = [&](double a) { return 1 + wobble * std::sin(waves * a + phase); };
        auto dRadius = [&](double a) { return wobble * waves * std::cos(waves * a + phase); };
        auto at = [&](double a, double along) {
            const double dx = rx * (dRadius(a) * std::cos(a) - radius(a) * std::sin(a));
            const double dy = ry * (dRadius(a) * std::sin(a) + radius(a) * std::cos(a));
            return Point(float(centre.x + rx * radius(a) * std::cos(a) + dx * along),
                         float(centre.y + ry * radius(a) * std::sin(a) + dy * along));
        };
        BezierPath path;
        path.moveToPoint(at(0, 0));
        for (int i = 0; i < n; ++i)
            path.curveToPoint(at((i + 1) * step, 0), at(i * step, step / 3), at((i + 1) * step, -step / 3));
        path.closePath();
        return positive(path);
    }
    case 1: {
        const int n = 5 + int(random() % 8);
        BezierPath path;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * (i + 0.3 * unit(random)) / n;
            const double r = 40 + 80 * unit(random);
            const Point p(float(centre.x + r * std::cos(a)), float(centre.y + r * std::sin(a)));
            if (i == 0)
                path.moveToPoint(p);
            else
                path.lineToPoint(p);
        }
        path.closePath();
        return positive(path);
    }
    default: {
        const float w = float(60 + 120 * unit(random)), h = float(60 + 120 * unit(random));
        const float r = float(5 + 25 * unit(random));
        const float x0 = centre.x - w / 2, y0 = centre.y - h / 2, x1 = x0 + w, y1 = y0 + h;
        const float k = r * 0.5523f;
        BezierPath path;
        path.moveToPoint(Point(x0 + r, y0));
        path.lineToPoint(Point(x1 - r, y0));
        path.curveToPoint(Point(x1, y0 + r), Point(x1 - r + k, y0), Point(x1, y0 + r - k));
        path.lineToPoint(Point(x1, y1 - r));
        path.curveToPoint(Point(x1 - r, y1), Point(x1, y1 - r + k), Point(x1 - r + k, y1));
        path.lineToPoint(Point(x0 + r, y1));
        path.curveToPoint(Point(x0, y1 - r), Point(x0 + r - k, y1), Point(x0, y1 - r + k));
        path.lineToPoint(Point(x0, y0 + r));
        path.curveToPoint(Point(x0 + r, y0), Point(x0, y0 + r - k), Point(x0 + r - k, y0));
        path.closePath();
        return positive(path);
    }
    }
}

enum class NearKind { Shifted, Turned, SharedSegmentGrown, SharedSegmentShrunk, OtherStart };

// The second outline of a near-coincident pair.
BezierPath nearCoincidentPartner(const BezierPath& base, NearKind kind, std::mt19937& random)
{
    std::uniform_real_distribution<double> unit(0, 1);
    const std::vector<DWBezier> beziers = bezierArray(base);
    const Rect bounds = base.controlPointBounds();
    const Point centre(MidX(bounds), MidY(bounds));
    std::vector<DWBezier> moved;
    auto transformed = [&](auto&& map) {
        for (const DWBezier& b : beziers) {
            if (b.isStraight())
                moved.push_back(DWBezier::bezierWithStraightLineFrom(map(b.from()), map(b.to())));
            else
                moved.emplace_back(map(b.from()), map(b.tanFrom()), map(b.tanTo()), map(b.to()));
        }
    };
    switch (kind) {
    case NearKind::Shifted: {
        const double d = 0.001 * std::pow(100.0, unit(random)), a = 2 * kPi * unit(random);
        transformed([&](Point p) { return Point(float(p.x + d * std::cos(a)), float(p.y + d * std::sin(a))); });
        break;
    }
    case NearKind::Turned: {
        const double angle = (random() % 2 ? 1 : -1) * 1e-5 * std::pow(100.0, unit(random));
        const double c = std::cos(angle), s = std::sin(angle);
        transformed([&](Point p) {
            const double x = p.x - centre.x, y = p.y - centre.y;
            return Point(float(centre.x + c * x - s * y), float(centre.y + s * x + c * y));
        });
        break;
    }
    case NearKind::SharedSegmentGrown:
    case NearKind::SharedSegmentShrunk: {
        // Every point but those of one segment moves away from or towards the centre.
        const size_t shared = random() % beziers.size();
        const double g = 0.05 + 0.25 * unit(random);
        const double factor = kind == NearKind::SharedSegmentGrown ? 1 + g : 1 - g;
        const DWBezier keep = beziers[shared];
        auto scale = [&](Point p) {
            if (p == keep.from() || p == keep.to())
                return p;
            return Point(float(centre.x + (p.x - centre.x) * factor), float(centre.y + (p.y - centre.y) * factor));
        };
        for (size_t i = 0; i < beziers.size(); ++i) {
            const DWBezier& b = beziers[i];
            if (i == shared)
                moved.push_back(b);
            else if (b.isStraight())
                moved.push_back(DWBezier::bezierWithStraightLineFrom(scale(b.from()), scale(b.to())));
            else
                moved.emplace_back(scale(b.from()), scale(b.tanFrom()), scale(b.tanTo()), scale(b.to()));
        }
        break;
    }
    case NearKind::OtherStart: {
        const size_t first = 1 + random() % (beziers.size() - 1);
        for (size_t i = 0; i < beziers.size(); ++i)
            moved.push_back(beziers[(first + i) % beziers.size()]);
        break;
    }
    }
    // Written point for point, not rounded to hundredths as a path made from an array would be.
    BezierPath path;
    path.moveToPoint(moved.front().from());
    for (const DWBezier& b : moved) {
        if (b.isStraight())
            path.lineToPoint(b.to());
        else
            path.curveToPoint(b.to(), b.tanFrom(), b.tanTo());
    }
    path.closePath();
    return path;
}

bool insideAny(const std::vector<BezierPath>& paths, Point p)
{
    for (const BezierPath& path : paths) {
        if (path.containsPoint(p))
            return true;
    }
    return false;
}

// Segments of the result along which both sides are covered by the inputs (or neither): an edge
// left inside the union, or one that bounds nothing. Answers the count and the first place.
int innerEdges(const std::vector<BezierPath>& inputs, const BezierPath& result, QString* where)
{
    const OutlineDistance distance(inputs);
    int count = 0;
    for (const auto& loop : _bezierSubpathsOfClosedSubpaths(result)) {
        for (const DWBezier& b : loop->bezierArray()) {
            if (b.distanceFromStartToEnd() < 1)
                continue;
            const Point middle = b.pointForParameter(0.5f);
            const Point normal = b.normalForParameter(0.5f);
            const float length = std::hypot(normal.x, normal.y);
            if (!(length > 0))
                continue;
            const Point left(middle.x + normal.x / length * 0.3f, middle.y + normal.y / length * 0.3f);
            const Point right(middle.x - normal.x / length * 0.3f, middle.y - normal.y / length * 0.3f);
            if (distance(left) < 0.1 || distance(right) < 0.1)
                continue;
            if (insideAny(inputs, left) == insideAny(inputs, right)) {
                if (where->isEmpty())
                    *where = StringFromPoint(middle);
                ++count;
            }
        }
    }
    return count;
}

} // namespace

TEST(Union, SharedStretchesAreLeftOnce)
{
    // Outlines that share edges: the result is one loop of the union's area, with no edge inside
    // and no loop counted twice.
    struct Case
    {
        const char* name;
        std::vector<BezierPath> paths;
        float area;
    };
    const Case cases[] = {
        {"squares side by side", {square(0, 0, 10), square(10, 0, 10)}, 200},
        {"partly shared side", {square(0, 0, 10), square(10, 5, 10)}, 200},
        {"shared side, the rest grown", {square(0, 0, 10), polygon({{0, 0}, {12, 0}, {12, 12}, {-2, 12}, {-2, 10}, {0, 10}})}, 148},
        {"shared side, the rest shrunk", {square(0, 0, 10), polygon({{0, 0}, {8, 2}, {8, 8}, {0, 10}})}, 100},
        {"same square from another corner", {square(0, 0, 10), polygon({{10, 10}, {0, 10}, {0, 0}, {10, 0}})}, 100},
        {"three in a row", {square(0, 0, 10), square(10, 0, 10), square(20, 0, 10)}, 300},
        {"circle and its copy from another point",
         {positive(oval({0, 0}, 10, 10, 8)),
          [] {
              const std::vector<DWBezier> b = bezierArray(positive(oval({0, 0}, 10, 10, 8)));
              BezierPath path;
              path.moveToPoint(b[3].from());
              for (size_t i = 0; i < b.size(); ++i)
                  path.curveToPoint(b[(i + 3) % b.size()].to(), b[(i + 3) % b.size()].tanFrom(), b[(i + 3) % b.size()].tanTo());
              path.closePath();
              return path;
          }()},
         0},
    };
    for (const Case& c : cases) {
        std::vector<BezierPath> paths;
        for (const BezierPath& path : c.paths)
            paths.push_back(positive(path));
        LogCapture capture;
        const int retries = _mergeRetryCount();
        const BezierPath result = combineBezierPaths(paths);
        EXPECT_TRUE(capture.lines().isEmpty()) << c.name << ": " << capture.lines().join("; ").toStdString();
        // Merged as they are: no retry on grown copies, which would move the corners.
        EXPECT_EQ(_mergeRetryCount(), retries) << c.name;
        EXPECT_EQ(subpathCount(result), 1) << c.name << ": " << describe(result).toStdString();
        if (c.area > 0) {
            EXPECT_NEAR(std::fabs(area(result)), c.area, 0.01) << c.name << ": " << describe(result).toStdString();
        }
        BezierPath evenOdd = result;
        evenOdd.setWindingRule(WindingRule::EvenOdd);
        std::mt19937 random(1);
        std::uniform_real_distribution<float> coordinate(-12, 32);
        for (int i = 0; i < 500; ++i) {
            const Point p(coordinate(random), coordinate(random));
            EXPECT_EQ(result.containsPoint(p), evenOdd.containsPoint(p)) << c.name << " " << StringFromPoint(p).toStdString();
        }
        QString where;
        EXPECT_EQ(disagreements(paths, result, random, 1000, 0.3f, &where), 0) << c.name << ": " << where.toStdString();
        where.clear();
        EXPECT_EQ(innerEdges(paths, result, &where), 0) << c.name << ": " << where.toStdString();
    }
}

TEST(Union, CornersOnOutlinesNeedNoRetry)
{
    // A corner of one outline on the other: the outlines touch there (and stay apart) or cross
    // there, which the segments that meet at the corner cannot tell alone.
    struct Case
    {
        const char* name;
        std::vector<BezierPath> paths;
        int loops;
    };
    const Case cases[] = {
        {"corners touching", {square(0, 0, 10), square(10, 10, 10)}, 2},
        {"corner on a side, outside", {square(0, 0, 10), polygon({{10, 5}, {20, 0}, {20, 10}})}, 2},
        {"side through a corner", {square(0, 0, 10), polygon({{5, 5}, {15, 5}, {15, 15}})}, 1},
        {"corner on a side, inside", {square(0, 0, 10), polygon({{10, 5}, {2, 2}, {2, 8}})}, 1},
        {"corner on a curve", {positive(oval({0, 0}, 10, 10, 4)), polygon({{10, 0}, {20, -5}, {20, 5}})}, 2},
    };
    for (const Case& c : cases) {
        std::vector<BezierPath> paths;
        for (const BezierPath& path : c.paths)
            paths.push_back(positive(path));
        LogCapture capture;
        const int retries = _mergeRetryCount();
        const BezierPath result = combineBezierPaths(paths);
        EXPECT_TRUE(capture.lines().isEmpty()) << c.name << ": " << capture.lines().join("; ").toStdString();
        EXPECT_EQ(_mergeRetryCount(), retries) << c.name;
        EXPECT_EQ(subpathCount(result), c.loops) << c.name << ": " << describe(result).toStdString();
        std::mt19937 random(2);
        QString where;
        EXPECT_EQ(disagreements(paths, result, random, 1000, 0.3f, &where), 0) << c.name << ": " << where.toStdString();
    }
}

TEST(UnionRobustness, NearCoincidentCorpus)
{
    // Seeded pairs of an outline and a near copy of it: moved by 0.001 to 0.1, turned by 1e-5 to
    // 1e-3 radians, sharing one exact segment with the rest grown or shrunk, or the same outline
    // started at another vertex. Every answer covers exactly the union, fills the same under both
    // winding rules (no loop counted twice), keeps no edge inside and never falls back.
    const std::pair<NearKind, const char*> kinds[] = {{NearKind::Shifted, "shifted"},
                                                      {NearKind::Turned, "turned"},
                                                      {NearKind::SharedSegmentGrown, "shared segment, grown"},
                                                      {NearKind::SharedSegmentShrunk, "shared segment, shrunk"},
                                                      {NearKind::OtherStart, "other start"}};
    const int retriesBefore = _mergeRetryCount();
    int failures = 0;
    for (const auto& [kind, name] : kinds) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            std::mt19937 random(seed * 7919 + unsigned(kind));
            const BezierPath base = corpusOutline(random);
            const std::vector<BezierPath> inputs = {base, positive(nearCoincidentPartner(base, kind, random))};
            const std::string label = std::string(name) + ", seed " + std::to_string(seed);
            LogCapture capture;
            const BezierPath result = combineBezierPaths(inputs);
            const int before = failures;
            EXPECT_TRUE(capture.lines().isEmpty()) << label << ": " << capture.lines().join("; ").toStdString();
            failures += capture.lines().isEmpty() ? 0 : 1;
            QString where;
            const int wrong = disagreements(inputs, result, random, 600, 0.5f, &where);
            EXPECT_EQ(wrong, 0) << label << ": " << where.toStdString();
            BezierPath evenOdd = result;
            evenOdd.setWindingRule(WindingRule::EvenOdd);
            const Rect box = InsetRect(result.controlPointBounds(), -5, -5);
            std::uniform_real_distribution<float> x(MinX(box), MaxX(box)), y(MinY(box), MaxY(box));
            int doubled = 0;
            for (int i = 0; i < 300; ++i) {
                const Point p(x(random), y(random));
                doubled += result.containsPoint(p) != evenOdd.containsPoint(p);
            }
            EXPECT_EQ(doubled, 0) << label;
            where.clear();
            EXPECT_EQ(innerEdges(inputs, result, &where), 0) << label << ": " << where.toStdString();
            failures += (wrong != 0 || doubled != 0) && failures == before ? 1 : 0;
        }
    }
    EXPECT_EQ(failures, 0);
    // The retry on grown copies, which moves written corners, is a last resort.
    const int retries = _mergeRetryCount() - retriesBefore;
    std::cout << "near-coincident corpus: " << retries << " of 200 pairs needed the retry\n";
    EXPECT_LE(retries, 4);
}
