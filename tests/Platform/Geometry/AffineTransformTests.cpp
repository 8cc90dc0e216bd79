/*
 * Checks that a step called on an AffineTransform acts on the point before the steps already in
 * it, and holds that order against QTransform. The later tests rely on the same rule for
 * appending, prepending, inverting and mapping a path. Points are compared within a tolerance
 * because sines, cosines and float products round.
 */
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <cmath>
#include <numbers>

namespace {

void expectNear(Point actual, Point expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(AffineTransform, StepsActOnThePointBeforeTheStepsAlreadyThere)
{
    AffineTransform t;
    t.translateXBy(10, 0);
    t.rotateByDegrees(90);
    // The rotation acts first, then the translation.
    expectNear(t.transformPoint(Point(1, 0)), Point(10, 1));

    // Mirroring within a rectangle (y from 5 to 25), in the order image code writes it.
    AffineTransform flip;
    // Read from the last call to the first: y = 5 becomes 0, stays 0 when negated, then 25, while
    // y = 25 becomes 20, then -20, then 5.
    flip.translateXBy(0, 25);
    flip.scaleXBy(1, -1);
    flip.translateXBy(0, -5);
    expectNear(flip.transformPoint(Point(3, 5)), Point(3, 25));
    expectNear(flip.transformPoint(Point(3, 25)), Point(3, 5));

    // Same composition as QTransform's own stepwise operations.
    QTransform q;
    q.translate(4, -2);
    q.rotate(30);
    q.scale(2, 3);
    AffineTransform ours;
    ours.translateXBy(4, -2);
    ours.rotateByDegrees(30);
    ours.scaleXBy(2, 3);
    const QPointF mapped = q.map(QPointF(1.5, -0.5));
    expectNear(ours.transformPoint(Point(1.5f, -0.5f)), Point(float(mapped.x()), float(mapped.y())));
    const QTransform back = ours.toQTransform();
    EXPECT_NEAR(back.m11(), q.m11(), 1e-6);
    EXPECT_NEAR(back.m21(), q.m21(), 1e-6);
    EXPECT_NEAR(back.dx(), q.dx(), 1e-5);
    // Exact equality holds because widening a float entry to double and narrowing it again loses
    // nothing.
    EXPECT_EQ(AffineTransform(back), ours);
}

TEST(AffineTransform, AppendPrependAndRotationForms)
{
    // Appending acts after what is there: (1, 1) moves to (11, 1) and then doubles to (22, 2).
    // Prepending, below, doubles first and then moves, which gives (12, 2).
    AffineTransform a = AffineTransform::translation(10, 0);
    a.appendTransform(AffineTransform::scaling(2, 2));
    expectNear(a.transformPoint(Point(1, 1)), Point(22, 2));

    AffineTransform b = AffineTransform::translation(10, 0);
    b.prependTransform(AffineTransform::scaling(2, 2));
    expectNear(b.transformPoint(Point(1, 1)), Point(12, 2));

    AffineTransform byDegrees;
    byDegrees.rotateByDegrees(90);
    // Quarter turns are exact.
    EXPECT_EQ(byDegrees, AffineTransform(0, 1, -1, 0, 0, 0));
    AffineTransform byRadians;
    byRadians.rotateByRadians(float(std::numbers::pi / 6));
    AffineTransform thirty;
    thirty.rotateByDegrees(30);
    expectNear(byRadians.transformPoint(Point(3, 4)), thirty.transformPoint(Point(3, 4)));

    AffineTransform uniform;
    uniform.scaleBy(3);
    // The scale was set first, so it acts last: the origin moves to (1, 1) and is then tripled.
    uniform.translateXBy(1, 1);
    expectNear(uniform.transformPoint(Point(0, 0)), Point(3, 3));
    // Sizes do not move.
    const Size s = uniform.transformSize(Size(2, 5));
    EXPECT_FLOAT_EQ(s.width, 6);
    EXPECT_FLOAT_EQ(s.height, 15);
}

TEST(AffineTransform, InvertAndSingularMatrices)
{
    AffineTransform t;
    t.translateXBy(5, -7);
    t.rotateByDegrees(33);
    t.scaleXBy(2, 0.5f);
    AffineTransform inverse = t;
    ASSERT_TRUE(inverse.invert());
    const Point p(12.5f, -3);
    expectNear(inverse.transformPoint(t.transformPoint(p)), p, 1e-3f);

    // In each case invert() must fail and leave the matrix as it was: a zero scale, a determinant
    // of 1 * 4 - 2 * 2 = 0, a NaN entry, and a scale whose reciprocal 1e39 is above the float
    // limit of about 3.4e38.
    const AffineTransform singulars[] = {
        AffineTransform::scaling(0, 1),
        AffineTransform(1, 2, 2, 4, 3, 3),
        AffineTransform(NAN, 0, 0, 1, 0, 0),
        AffineTransform(1e-39f, 0, 0, 1e-39f, 0, 0),  // inverse out of float range
    };
    for (const AffineTransform& s : singulars) {
        AffineTransform copy = s;
        EXPECT_FALSE(copy.invert());
        EXPECT_FALSE(s.inverted().has_value());
        // Unchanged (NaN compares unequal, so compare the finite entries).
        EXPECT_EQ(copy.m22, s.m22);
        EXPECT_EQ(copy.tX, s.tX);
    }
}

TEST(AffineTransform, TransformsPaths)
{
    BezierPath path = BezierPath::bezierPathWithRect(Rect(0, 0, 10, 20));
    path.setLineWidth(3);
    AffineTransform t = AffineTransform::translation(5, 5);
    t.scaleBy(2);
    const BezierPath moved = t.transformBezierPath(path);
    // The doubling acts before the shift, so the corner (10, 20) lands on (25, 45). Line width is
    // an attribute, not geometry, and stays 3.
    EXPECT_EQ(moved.bounds(), Rect(5, 5, 20, 40));
    EXPECT_EQ(moved.lineWidth(), 3);
    EXPECT_EQ(moved.elementCount(), path.elementCount());
    EXPECT_EQ(path.bounds(), Rect(0, 0, 10, 20));  // the source is unchanged
}
