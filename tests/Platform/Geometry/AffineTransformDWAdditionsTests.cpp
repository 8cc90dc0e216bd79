/*
 * Checks the helpers that build transforms from a pivot, a pair of rectangles or a pair of line
 * segments, mostly by mapping chosen points and comparing the results within a float tolerance.
 * Rectangle mapping and the logged dump are covered as well. The dump test temporarily replaces
 * the process-wide Qt message handler, so it has to put the old one back.
 */
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

void expectPoint(Point actual, Point expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Qt takes a plain function pointer as message handler, which cannot capture a local list, so the
// destination is passed through this pointer. While it is null, messages are dropped.
QStringList* capturedLines = nullptr;

void captureMessages(QtMsgType, const QMessageLogContext&, const QString& message)
{
    if (capturedLines)
        capturedLines->append(message);
}

} // namespace

TEST(AffineTransformDWAdditions, ScaleAndRotateAboutAPoint)
{
    // Only the distance from the pivot is scaled: (11, 12) is (1, 2) away, which becomes (2, 6)
    // and lands on (12, 16).
    const AffineTransform scale = transformToScaleXBy(2, 3, Point(10, 10));
    expectPoint(scale.transformPoint(Point(10, 10)), Point(10, 10));
    expectPoint(scale.transformPoint(Point(11, 12)), Point(12, 16));

    const AffineTransform rotate = transformToRotateByDegrees(90, Point(5, 5));
    expectPoint(rotate.transformPoint(Point(5, 5)), Point(5, 5));
    // Counter-clockwise with y up: a point to the right of the pivot moves above it.
    expectPoint(rotate.transformPoint(Point(6, 5)), Point(5, 6));
}

TEST(AffineTransformDWAdditions, RectangleOntoRectangle)
{
    // The scale is 2 across and 0.5 up. The centre (60, 45) is (50, 25) from the source origin, so
    // it maps to (100, 12.5).
    const AffineTransform t = transformFromRect(Rect(10, 20, 100, 50), Rect(0, 0, 200, 25));
    expectPoint(t.transformPoint(Point(10, 20)), Point(0, 0));
    expectPoint(t.transformPoint(Point(110, 70)), Point(200, 25));
    expectPoint(t.transformPoint(Point(60, 45)), Point(100, 12.5f));
}

TEST(AffineTransformDWAdditions, LineOntoLineStretchesAlongTheLineOnly)
{
    // The segment f1 to t1 is mapped onto f2 to t2. The first row both turns and doubles it, from
    // length 10 to 20.
    struct Case { Point f1, t1, f2, t2; };
    const Case cases[] = {
        {Point(0, 0), Point(10, 0), Point(0, 0), Point(0, 20)},
        {Point(1, 2), Point(4, 6), Point(-3, 5), Point(7, -2)},
        {Point(0, 0), Point(0, 5), Point(10, 10), Point(10, 0)},
    };
    for (const Case& c : cases) {
        const AffineTransform t = transformFromLineFrom(c.f1, c.t1, c.f2, c.t2);
        expectPoint(t.transformPoint(c.f1), c.f2, 1e-3f);
        expectPoint(t.transformPoint(c.t1), c.t2, 1e-3f);
        // Across the line lengths are kept: a unit step sideways stays a unit step.
        const float dx = c.t1.x - c.f1.x, dy = c.t1.y - c.f1.y;
        const float length = std::hypot(dx, dy);
        // Swapping the direction's parts and negating one gives a perpendicular; dividing by the
        // length makes the step exactly one unit.
        const Point side(c.f1.x - dy / length, c.f1.y + dx / length);
        const Point mapped = t.transformPoint(side);
        EXPECT_NEAR(std::hypot(mapped.x - c.f2.x, mapped.y - c.f2.y), 1, 1e-4);
    }
    // A segment of no length on either side gives the identity.
    EXPECT_TRUE(transformFromLineFrom(Point(1, 1), Point(1, 1), Point(0, 0), Point(3, 3)).isIdentity());
    EXPECT_TRUE(transformFromLineFrom(Point(0, 0), Point(3, 3), Point(2, 2), Point(2, 2)).isIdentity());
}

TEST(AffineTransformDWAdditions, TransformRectUsesEdgeMidpoints)
{
    // The scale acts on points before the translation: (1, 1) becomes (2, 3), then (7, -2). The
    // other order would also scale the offset.
    AffineTransform move = AffineTransform::translation(5, -5);
    move.scaleXBy(2, 3);
    const Rect r = transformRect(move, Rect(1, 1, 10, 4));
    EXPECT_EQ(r, Rect(7, -2, 20, 12));
    // Mirroring gives a negative width.
    EXPECT_EQ(transformRect(AffineTransform::scaling(-1, 1), Rect(1, 1, 10, 4)).size.width, -10);
    // A quarter turn collapses the rectangle.
    const Rect turned = transformRect(transformToRotateByDegrees(90, Point(0, 0)), Rect(0, 0, 10, 4));
    // The left and right midpoints (0, 2) and (10, 2) turn to (-2, 0) and (-2, 10), which share an
    // x, so the width is 0. The bottom and top midpoints likewise end at the same y.
    EXPECT_NEAR(turned.size.width, 0, 1e-4);
    EXPECT_NEAR(turned.size.height, 0, 1e-4);
}

TEST(AffineTransformDWAdditions, DumpLogsTheSixEntries)
{
    QStringList lines;
    capturedLines = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessages);
    const QStringList answered = dump(AffineTransform(1, 0.5f, -2, 1, 10.25f, -3));
    // The handler is restored and the pointer cleared before the checks, so no later message can
    // reach the local list once it is gone.
    qInstallMessageHandler(previous);
    capturedLines = nullptr;
    const QStringList expected = {"transform dump:", "m11: 1.000000 m12: 0.500000",
                                  "m21: -2.000000 m22: 1.000000", "tX: 10.250000 tY: -3.000000"};
    EXPECT_EQ(answered, expected);
    EXPECT_EQ(lines, expected);
}
