// Transforms fitting one triangle or line onto another.
#include "BrenkPathKit/AffineTransform+bilb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void expectMaps(const AffineTransform& t, Point from, Point to, float tolerance = 1e-3f)
{
    const Point p = t.transformPoint(from);
    EXPECT_NEAR(p.x, to.x, tolerance) << "from " << from.x << ", " << from.y;
    EXPECT_NEAR(p.y, to.y, tolerance) << "from " << from.x << ", " << from.y;
}

} // namespace

TEST(AffineTransformBilb, ThreePointsGoToTheirDestinations)
{
    struct Case
    {
        Point source[3];
        Point dest[3];
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {0, 1}}, {{0, 0}, {1, 0}, {0, 1}}},
        {{{0, 0}, {1, 0}, {0, 1}}, {{10, 20}, {12, 20}, {10, 25}}},
        {{{3, 4}, {10, -2}, {-5, 7}}, {{100, 100}, {90, 130}, {140, 60}}},
        // A destination on one line is fine: it flattens the plane.
        {{{0, 0}, {4, 0}, {0, 4}}, {{1, 1}, {2, 2}, {3, 3}}},
    };
    for (const Case& c : cases) {
        const std::optional<AffineTransform> t = transformTranslating3Points(c.source, c.dest);
        ASSERT_TRUE(t.has_value());
        for (int i = 0; i < 3; ++i)
            expectMaps(*t, c.source[i], c.dest[i]);
        const std::optional<AffineTransform> u = transformTranslatingSourcePoint1(
            c.source[0], c.source[1], c.source[2], c.dest[0], c.dest[1], c.dest[2]);
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(*t, *u);
    }
}

TEST(AffineTransformBilb, CollinearSourcePointsHaveNoTransform)
{
    const Point dest[3] = {{0, 0}, {1, 0}, {0, 1}};
    const Point onALine[3] = {{0, 0}, {1, 1}, {2, 2}};
    const Point together[3] = {{5, 5}, {5, 5}, {5, 5}};
    const Point notFinite[3] = {{0, 0}, {NAN, 0}, {0, 1}};
    EXPECT_FALSE(transformTranslating3Points(onALine, dest).has_value());
    EXPECT_FALSE(transformTranslating3Points(together, dest).has_value());
    EXPECT_FALSE(transformTranslating3Points(notFinite, dest).has_value());
    EXPECT_FALSE(transformFromScalingLineFromPoint({3, 3}, {3, 3}, {0, 0}, {1, 0}).has_value());
}

TEST(AffineTransformBilb, LineTransformTurnsAndScalesUniformly)
{
    const Point a(1, 1), b(4, 5);     // length 5
    const Point c(10, 0), d(10, 10);  // length 10
    const std::optional<AffineTransform> t = transformFromScalingLineFromPoint(a, b, c, d);
    ASSERT_TRUE(t.has_value());
    expectMaps(*t, a, c);
    expectMaps(*t, b, d);
    // One unit to the left of a-b (a quarter turn counter-clockwise from its direction)
    // lands |d - c| / |b - a| = 2 units to the left of c-d, at the same place along it.
    const Point left(a.x - 4.0f / 5, a.y + 3.0f / 5);
    expectMaps(*t, left, Point(c.x - 2, c.y));
    const Point midLeft((a.x + b.x) / 2 - 4.0f / 5, (a.y + b.y) / 2 + 3.0f / 5);
    expectMaps(*t, midLeft, Point(8, 5));

    // A destination line of zero length collapses everything onto its point.
    const std::optional<AffineTransform> z = transformFromScalingLineFromPoint(a, b, c, c);
    ASSERT_TRUE(z.has_value());
    expectMaps(*z, midLeft, c);
}
