#include "Styles/BubbleShapeResource.h"
#include "Styles/SmartTailResource.h"
#include "Styles/TailShapeResource.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/PathTestSupport.h"
#include "Platform/Core/Log.h"
#include "TestSupport.h"

#include <cmath>

namespace {

// The centres and diameters of the ovals of a path of separate closed ovals.
std::vector<std::pair<Point, float>> ovals(const BezierPath& path)
{
    std::vector<std::pair<Point, float>> found;
    int index = 0;
    while (index < path.elementCount()) {
        bool closed = false;
        const int start = index;
        const std::vector<DWBezier> run = bezierArrayWithNextIndex(path, &index, &closed);
        if (index == start)
            break;
        BezierPath loop = bezierPathFromBezierArray(run);
        const Rect b = loop.bounds();
        found.push_back({Point(MidX(b), MidY(b)), Width(b)});
    }
    return found;
}

} // namespace

TEST(TailResources, DefaultSpine)
{
    struct Case { Point from, to; float size; Point control1, control2; };
    // A = the direction from T to F (0 along +y, counter-clockwise); C = F + R(A - 90)(0, -s - k);
    // the control points lie at 0.5 and 0.75 of the way from C to T.
    const Case cases[] = {
        // Vertical: k = 0 (dx = 0); A = 180, so C is F moved across by the size.
        {{60, 0}, {60, 120}, 30, {75, 60}, {67.5f, 90}},
        // fy < ty and fx < tx: k = -40, divided by 100 / 50 gives -20; -s - k = 10; A = 116.57.
        {{0, 0}, {100, 50}, 10, {47.764f, 29.472f}, {73.882f, 39.736f}},
        // Horizontal: k = 0 (dy = 0); A = 270, C = (0, 10).
        {{0, 0}, {-80, 0}, 10, {-40, 5}, {-60, 2.5f}},
        // fx > tx, fy < ty keeps k = 40 / 2 = 20; -s - k = -30; A = 243.43, C = (13.42, 26.83).
        {{0, 0}, {-100, 50}, 10, {-43.292f, 38.416f}, {-71.646f, 44.208f}},
        // Steep: k = -40 / (90 / 30); -s - k = 3.33; A = 161.57, C = (-3.16, 1.05).
        {{0, 0}, {30, 90}, 10, {13.419f, 45.527f}, {21.709f, 67.764f}},
    };
    for (const Case& c : cases) {
        const BezierPath spine = TailResource::defaultSpine(c.from, c.to, c.size);
        ASSERT_EQ(spine.elementCount(), 2);
        Point p[3];
        ASSERT_EQ(spine.elementAtIndex(0, p), BezierPathElement::MoveTo);
        EXPECT_POINT_NEAR(p[0], c.from.x, c.from.y, 1e-4);
        ASSERT_EQ(spine.elementAtIndex(1, p), BezierPathElement::CurveTo);
        EXPECT_POINT_NEAR(p[0], c.control1.x, c.control1.y, 2e-3);
        EXPECT_POINT_NEAR(p[1], c.control2.x, c.control2.y, 2e-3);
        EXPECT_POINT_NEAR(p[2], c.to.x, c.to.y, 1e-4);
    }
    // Start and end in one place: no bend and no NaN.
    const BezierPath same = TailResource::defaultSpine(Point(5, 5), Point(5, 5), 10);
    Point p[3];
    same.elementAtIndex(1, p);
    for (const Point& q : p)
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(TailResources, ThoughtTail)
{
    // s = 20 on a straight spine of length 100: six ovals from the end back towards the start.
    const std::vector<std::pair<Point, float>> found =
        ovals(SmartTailResource::_thoughtTailOnPath(line(Point(0, 0), Point(100, 0)), 20));
    const float positions[] = {100, 90, 77.142f, 60.612f, 39.359f, 12.033f};
    const float diameters[] = {5, 6.429f, 8.265f, 10.627f, 13.663f, 15};
    ASSERT_EQ(found.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_POINT_NEAR(found[i].first, positions[i], 0, 0.02);
        EXPECT_NEAR(found[i].second, diameters[i], 0.02);
    }
    // Every oval runs with a positive signed area.
    const BezierPath tail = SmartTailResource::_thoughtTailOnPath(line(Point(0, 0), Point(0, 100)), 20);
    int index = 0;
    while (index < tail.elementCount()) {
        bool closed = false;
        const int start = index;
        const std::vector<DWBezier> run = bezierArrayWithNextIndex(tail, &index, &closed);
        if (index == start)
            break;
        EXPECT_GT(area(bezierPathFromBezierArray(run)), 0);
    }

    // s = 2 on a spine of length 3: one oval of diameter 1 at the end.
    const auto small = ovals(SmartTailResource::_thoughtTailOnPath(line(Point(0, 0), Point(3, 0)), 2));
    ASSERT_EQ(small.size(), 1u);
    EXPECT_POINT_NEAR(small[0].first, 3, 0, 1e-3);
    EXPECT_NEAR(small[0].second, 1, 1e-3);

    // A head far beyond any page: the ovals keep their spacing up to the bubble, and those
    // further from it than the largest page reaches are left out, however far the head is.
    for (float far : {3.7e5f, 9e5f}) {
        SCOPED_TRACE(far);
        const auto chain = ovals(SmartTailResource::_thoughtTailOnPath(line(Point(0, 0), Point(far, 0)), 20));
        ASSERT_GT(chain.size(), 500u);
        EXPECT_LT(chain.size(), 2100u);
        EXPECT_LT(chain.front().first.x, 20500);
        EXPECT_GT(chain.back().first.x, 0);
        EXPECT_LT(chain.back().first.x, 31);
        // Arc lengths along a segment this long are found to within a point.
        for (size_t i = 1; i < chain.size(); ++i) {
            const float step = chain[i - 1].first.x - chain[i].first.x;
            EXPECT_NEAR(step, 2 * chain[i - 1].second, 1.0f);
        }
    }
    // Beyond the length a segment can be measured along, the ovals fall on its start: at most one
    // is made.
    for (float far : {3.7e6f, 1e30f})
        EXPECT_LE(ovals(SmartTailResource::_thoughtTailOnPath(line(Point(0, 0), Point(far, 0)), 20)).size(), 1u);

    // No length, no ovals.
    EXPECT_TRUE(SmartTailResource::_thoughtTailOnPath(line(Point(4, 4), Point(4, 4)), 20).isEmpty());
    EXPECT_TRUE(SmartTailResource::_thoughtTailOnPath(BezierPath(), 20).isEmpty());
}

TEST(TailResources, LightningTail)
{
    // On a straight spine as long as the polygon, the polygon comes out where it was drawn.
    // (The warp moves the two corners at x = 14, where the outline turns back along the
    // spine, by up to half a unit.)
    const BezierPath tail = SmartTailResource::_lightningTailOnPath(line(Point(0, 0), Point(20, 0)), 10);
    const std::vector<Point> corners = cornerPoints(tail);
    const Point expected[] = {{0, 5}, {0, -5}, {16, -7.5f}, {14, 2.5f}, {20, 0}, {12, 7.5f}, {14, -2.5f}};
    ASSERT_EQ(corners.size(), std::size(expected));
    for (const Point& e : expected) {
        const bool found = std::any_of(corners.begin(), corners.end(), [&](Point q) {
            return std::fabs(q.x - e.x) < 0.6f && std::fabs(q.y - e.y) < 0.05f;
        });
        EXPECT_TRUE(found) << e.x << "," << e.y;
    }

    SmartTailResource lightning(1);
    const std::optional<BezierPath> along = lightning.tailFrom(Point(0, 0), Point(0, 200), 10, nullptr);
    ASSERT_TRUE(along.has_value());
    // The x values are fixed: stretched along a spine of 200, the polygon spans it.
    EXPECT_NEAR(Height(along->bounds()), 200, 0.5);

    EXPECT_FALSE(SmartTailResource(2).tailFrom(Point(0, 0), Point(0, 100), 10, nullptr).has_value());
    EXPECT_FALSE(SmartTailResource(-1).tailFrom(Point(0, 0), Point(0, 100), 10, nullptr).has_value());
}

TEST(TailResources, AuthoredTailIsMovedIntoTheTailFrame)
{
    const auto tail = TailShapeResource::TailShapeResourceWithPath(fixturePath(QStringLiteral("tail-blue-with-black-mark.svg")));
    const BezierPath base = tail->basePath();
    // Only the blue wedge: three corners, base from (0, -50) to (0, 50), tip at (100, 0).
    EXPECT_EQ(cornerPoints(base).size(), 3u);
    float distance = 0;
    for (const Point target : {Point(0, -50), Point(0, 50), Point(100, 0)}) {
        closestPoint(base, target, &distance);
        EXPECT_LT(distance, 0.01f) << target.x << "," << target.y;
    }

    // Warped tails are closed and run with a positive area in both directions.
    for (const auto& [from, to] : {std::pair{Point(0, 0), Point(200, 120)}, std::pair{Point(200, 0), Point(0, 120)},
                                   std::pair{Point(100, 100), Point(100, 0)}}) {
        const std::optional<BezierPath> warped = tail->tailFrom(from, to, 30, nullptr);
        ASSERT_TRUE(warped.has_value());
        EXPECT_TRUE(isClosed(*warped));
        EXPECT_GT(area(*warped), 0);
        // The tip reaches the head, the base sits at the bubble.
        closestPoint(*warped, to, &distance);
        EXPECT_LT(distance, 0.5f);
        closestPoint(*warped, from, &distance);
        EXPECT_LT(distance, 0.5f);
    }

    // The preview: a tail from the middle of the frame's top to the middle of its bottom, a
    // quarter of the frame's width wide at its base.
    const BezierPath preview = tail->shapeForObject(nullptr, Rect(0, 0, 120, 80));
    closestPoint(preview, Point(60, 80), &distance);
    EXPECT_LT(distance, 0.5f);
    closestPoint(preview, Point(60, 0), &distance);
    EXPECT_LT(distance, 0.5f);
}

TEST(TailResources, ArtworkWithoutAreaStaysFinite)
{
    // A file that cannot be read: an empty outline, an empty tail, no NaN.
    LogCapture log;
    const auto missing = TailShapeResource::TailShapeResourceWithPath(fixturePath(QStringLiteral("no-such-tail.svg")));
    EXPECT_TRUE(missing->basePath().isEmpty());
    const std::optional<BezierPath> tail = missing->tailFrom(Point(0, 0), Point(0, 100), 20, nullptr);
    ASSERT_TRUE(tail.has_value());
    EXPECT_TRUE(cornerPoints(*tail).empty());
    EXPECT_FALSE(log.lines().isEmpty());
}

TEST(ShapeResources, ArtworkWithoutAreaGivesNoNaN)
{
    auto finite = [](const BezierPath& path) {
        Point p[3];
        for (int i = 0; i < path.elementCount(); ++i) {
            const int n = path.elementAtIndex(i, p) == BezierPathElement::CurveTo ? 3 : 1;
            for (int k = 0; k < n; ++k)
                if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y))
                    return false;
        }
        return true;
    };
    // No three-point map takes a line onto a frame: the outline is answered where it lies.
    const auto bubble = BubbleShapeResource::BubbleShapeResourceWithPath(fixturePath(QStringLiteral("artwork-flat-line.svg")));
    const BezierPath outline = bubble->shapeForObject(nullptr, Rect(0, 0, 50, 50));
    EXPECT_FALSE(outline.isEmpty());
    EXPECT_TRUE(finite(outline));
    // Nor into the tail frame: the tail keeps its artwork as it is and still warps finitely.
    const auto tail = TailShapeResource::TailShapeResourceWithPath(fixturePath(QStringLiteral("artwork-flat-line.svg")));
    EXPECT_TRUE(finite(tail->basePath()));
    const std::optional<BezierPath> warped = tail->tailFrom(Point(0, 0), Point(50, 80), 20, nullptr);
    ASSERT_TRUE(warped.has_value());
    EXPECT_TRUE(finite(*warped));
}

TEST(ShapeResources, BubbleKeepsTheBlackOutlineOnly)
{
    const auto bubble = BubbleShapeResource::BubbleShapeResourceWithPath(
        fixturePath(QStringLiteral("bubble-black-with-gray-highlight.svg")));
    const BezierPath base = bubble->basePath();
    EXPECT_TRUE(isClosed(base));
    EXPECT_EQ(base.bounds(), Rect(0, 0, 100, 50));

    // Stretched onto the frame without keeping its proportions.
    const BezierPath framed = bubble->shapeForObject(nullptr, Rect(10, 20, 60, 90));
    const Rect b = framed.bounds();
    EXPECT_NEAR(MinX(b), 10, 1e-3);
    EXPECT_NEAR(MinY(b), 20, 1e-3);
    EXPECT_NEAR(Width(b), 60, 1e-3);
    EXPECT_NEAR(Height(b), 90, 1e-3);

    // The plain SVG resource keeps every path.
    const auto all = SVGShapeResource::SVGShapeResourceWithPath(
        fixturePath(QStringLiteral("bubble-black-with-gray-highlight.svg")));
    EXPECT_EQ(all->basePath().bounds(), Rect(0, 0, 140, 50));

    // The base outline resource is the frame's rectangle.
    EXPECT_TRUE(ShapeResource().shapeForObject(nullptr, Rect(1, 2, 3, 4)).hasSameElements(
        BezierPath::bezierPathWithRect(Rect(1, 2, 3, 4))));
}
