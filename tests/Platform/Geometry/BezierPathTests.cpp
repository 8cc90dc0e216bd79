/*
 * Tests BezierPath as a list of move, line, curve and close elements, then as geometry, then as
 * something drawn through Qt. The helpers in the anonymous namespace reduce a path to its element
 * kinds or its signed area, so that structure and direction can be checked without listing
 * coordinates. Some tests read the derived Qt form, change the path and read it again, because
 * that form has to follow edits.
 */
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

using K = BezierPathElement;

std::vector<K> kinds(const BezierPath& path)
{
    std::vector<K> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.push_back(path.elementAtIndex(i));
    return out;
}

// Signed area of the flattened path (positive when counter-clockwise in y-up terms).
double signedArea(const BezierPath& path)
{
    BezierPath fine = path;
    fine.setFlatness(0.01f);
    const BezierPath flat = fine.bezierPathByFlatteningPath();
    double area = 0;
    Point start, prev;
    for (int i = 0; i < flat.elementCount(); ++i) {
        Point pts[3];
        const K k = flat.elementAtIndex(i, pts);
        if (k == K::MoveTo) {
            start = prev = pts[0];
        } else {
            const Point p = k == K::ClosePath ? start : pts[0];
            // Shoelace sum: an edge adds a cross product, and a close counts as the edge back to
            // the subpath start. The square from (0, 0) to (4, 4) adds 0 + 16 + 16 + 0, halved to
            // 16; walked the other way it gives -16. An open subpath gets no closing edge here.
            area += double(prev.x) * p.y - double(p.x) * prev.y;
            prev = p;
        }
    }
    return area / 2;
}

void expectRectNear(const Rect& a, const Rect& b, float tolerance)
{
    EXPECT_NEAR(a.origin.x, b.origin.x, tolerance);
    EXPECT_NEAR(a.origin.y, b.origin.y, tolerance);
    EXPECT_NEAR(a.size.width, b.size.width, tolerance);
    EXPECT_NEAR(a.size.height, b.size.height, tolerance);
}

} // namespace

TEST(BezierPathElements, CloseIsAnElementAndCarriesTheSubpathStart)
{
    BezierPath path;
    path.moveToPoint(Point(1, 2));
    path.lineToPoint(Point(5, 2));
    // The end point is passed first and the two control points after it, but elementAtIndex hands
    // them back in drawing order, with the end point last.
    path.curveToPoint(Point(5, 8), Point(7, 3), Point(7, 7));
    path.closePath();
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(kinds(path), (std::vector<K>{K::MoveTo, K::LineTo, K::CurveTo, K::ClosePath}));

    Point pts[3];
    EXPECT_EQ(path.elementAtIndex(2, pts), K::CurveTo);
    EXPECT_EQ(pts[0], Point(7, 3));
    EXPECT_EQ(pts[1], Point(7, 7));
    EXPECT_EQ(pts[2], Point(5, 8));
    EXPECT_EQ(path.elementAtIndex(3, pts), K::ClosePath);
    EXPECT_EQ(pts[0], Point(1, 2));
    EXPECT_EQ(path.currentPoint(), Point(1, 2));

    // Drawing on after a close starts a new subpath at the closed one's start.
    path.lineToPoint(Point(0, 0));
    EXPECT_EQ(kinds(path), (std::vector<K>{K::MoveTo, K::LineTo, K::CurveTo, K::ClosePath,
                                           K::MoveTo, K::LineTo}));
    EXPECT_EQ(path.elementAtIndex(4, pts), K::MoveTo);
    EXPECT_EQ(pts[0], Point(1, 2));

    // A second close in a row adds nothing.
    path.closePath();
    path.closePath();
    EXPECT_EQ(path.elementCount(), 7);

    // Out of range is logged, never a crash.
    LogCapture log;
    // A bad index also answers ClosePath; one log line per call is what tells it from a real
    // close.
    EXPECT_EQ(path.elementAtIndex(99, pts), K::ClosePath);
    EXPECT_EQ(path.elementAtIndex(-1), K::ClosePath);
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(BezierPathElements, SetAssociatedPointsAndRelativeForms)
{
    BezierPath path;
    path.moveToPoint(Point(10, 10));
    path.relativeLineToPoint(Point(5, 0));
    path.relativeCurveToPoint(Point(0, 10), Point(2, 2), Point(2, 8));
    EXPECT_EQ(path.currentPoint(), Point(15, 20));
    Point pts[3];
    path.elementAtIndex(2, pts);
    EXPECT_EQ(pts[0], Point(17, 12));

    // Taken before the edit so that the Qt form has already been built once. The edit must renew
    // it for later callers and still leave this copy alone.
    const QPainterPath before = path.toQPainterPath();
    const Point moved[3] = {Point(0, 0), Point(1, 1), Point(30, 30)};
    path.setAssociatedPoints(moved, 2);
    path.elementAtIndex(2, pts);
    EXPECT_EQ(pts[2], Point(30, 30));
    // The cached Qt form follows the change.
    const QPainterPath after = path.toQPainterPath();
    EXPECT_EQ(after.currentPosition(), QPointF(30, 30));
    EXPECT_EQ(before.currentPosition(), QPointF(15, 20));

    LogCapture log;
    path.setAssociatedPoints(moved, 3);
    EXPECT_EQ(log.lines().size(), 1);

    // Lines without a current point start the path instead of failing.
    BezierPath fresh;
    fresh.lineToPoint(Point(4, 4));
    EXPECT_EQ(kinds(fresh), std::vector<K>{K::MoveTo});
    EXPECT_EQ(fresh.currentPoint(), Point(4, 4));
}

TEST(BezierPathElements, FactoriesAndAppending)
{
    const BezierPath rect = BezierPath::bezierPathWithRect(Rect(0, 0, 10, 20));
    EXPECT_EQ(kinds(rect), (std::vector<K>{K::MoveTo, K::LineTo, K::LineTo, K::LineTo,
                                           K::ClosePath}));
    const BezierPath oval = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 10, 20));
    EXPECT_EQ(oval.elementCount(), 6);
    expectRectNear(oval.bounds(), Rect(0, 0, 10, 20), 1e-4f);
    EXPECT_GT(signedArea(oval), 0);  // counter-clockwise, like the rectangle
    EXPECT_GT(signedArea(rect), 0);
    // The ellipse area is pi times the half axes 5 and 10, about 157.08; the slack covers both the
    // curve approximation and the flattening.
    EXPECT_NEAR(signedArea(oval), M_PI * 5 * 10, 0.5);

    // The vertical radius 50 is more than half the height, yet the outline has to stay inside the
    // rectangle. With both radii 0 the result has the plain rectangle's five elements.
    const BezierPath rounded = BezierPath::bezierPathWithRoundedRect(Rect(0, 0, 10, 20), 3, 50);
    expectRectNear(rounded.bounds(), Rect(0, 0, 10, 20), 1e-4f);
    EXPECT_FALSE(rounded.containsPoint(Point(0.3f, 0.3f)));
    EXPECT_TRUE(rounded.containsPoint(Point(5, 10)));
    EXPECT_EQ(BezierPath::bezierPathWithRoundedRect(Rect(0, 0, 10, 20), 0, 0).elementCount(), 5);

    BezierPath both = rect;
    both.appendBezierPath(oval);
    // Source and target are the same object, so the 5 + 6 = 11 elements present at the call must
    // be added once, giving 22, without reading the ones being added.
    both.appendBezierPath(both);
    EXPECT_EQ(both.elementCount(), 22);
    EXPECT_EQ(rect.elementCount(), 5);  // copies are independent

    const Point pts[] = {Point(0, 0), Point(4, 0), Point(4, 4)};
    BezierPath poly;
    poly.appendBezierPathWithPoints(pts, 3);
    EXPECT_EQ(kinds(poly), (std::vector<K>{K::MoveTo, K::LineTo, K::LineTo}));
    // With a current point present, the first point is joined by a line; on the empty path above
    // it became a move.
    poly.appendBezierPathWithPoints(pts, 1);
    EXPECT_EQ(poly.elementAtIndex(3), K::LineTo);

    // A counter-clockwise arc from 270 to 0 degrees is a quarter turn ending at angle 0.
    BezierPath arc;
    arc.appendBezierPathWithArcWithCenter(Point(0, 0), 10, 270, 0);
    EXPECT_EQ(kinds(arc), (std::vector<K>{K::MoveTo, K::CurveTo}));
    EXPECT_NEAR(arc.currentPoint().x, 10, 1e-4);
    EXPECT_NEAR(arc.currentPoint().y, 0, 1e-4);
    BezierPath full;
    full.appendBezierPathWithArcWithCenter(Point(0, 0), 10, 0, 360);
    EXPECT_EQ(full.elementCount(), 5);
    BezierPath clockwise;
    // Clockwise from 0 to 90 runs through 270 and 180, so it is three quarter curves after the
    // move and reaches x = -10.
    clockwise.appendBezierPathWithArcWithCenter(Point(0, 0), 10, 0, 90, true);
    EXPECT_EQ(clockwise.elementCount(), 4);  // three quarters the other way
    EXPECT_NEAR(clockwise.bounds().origin.x, -10, 1e-3);

    BezierPath cleared = both;
    cleared.removeAllPoints();
    EXPECT_TRUE(cleared.isEmpty());
    EXPECT_EQ(cleared.bounds(), ZeroRect);
    EXPECT_FALSE(cleared.containsPoint(Point(1, 1)));
}

TEST(BezierPathQt, QPainterPathFormAndContainmentByWindingRule)
{
    // Two nested squares drawn in the same direction.
    BezierPath path = BezierPath::bezierPathWithRect(Rect(0, 0, 30, 30));
    path.appendBezierPathWithRect(Rect(10, 10, 10, 10));
    path.moveToPoint(Point(40, 0));  // an open D-shaped subpath beside them
    path.curveToPoint(Point(40, 40), Point(60, 0), Point(60, 40));

    const QPainterPath q = path.toQPainterPath();
    // Qt has no close elements: each close becomes a line back to the subpath start.
    ASSERT_EQ(q.elementCount(), 5 + 5 + 1 + 3);
    EXPECT_EQ(q.elementAt(4).type, QPainterPath::LineToElement);
    EXPECT_EQ(QPointF(q.elementAt(4)), QPointF(0, 0));
    EXPECT_EQ(q.elementAt(11).type, QPainterPath::CurveToElement);
    EXPECT_EQ(q.fillRule(), Qt::WindingFill);

    struct Case { Point p; bool nonZero; bool evenOdd; };
    // The squares run the same way, so (15, 15) has winding 2: non-zero fills it, even-odd does
    // not. The open curve reaches x = (40 + 180 + 180 + 40) / 8 = 55 at its middle, so (47, 20)
    // lies between it and the implied edge at x = 40.
    const Case cases[] = {
        {Point(15, 15), true, false},   // inside both squares
        {Point(5, 5), true, true},      // inside the outer only
        {Point(35, 5), false, false},   // outside
        {Point(15, 45), false, false},  // outside everything
        {Point(47, 20), true, true},    // inside the open curve, which fills as if closed
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.containsPoint(c.p), c.nonZero) << c.p.x << "," << c.p.y;
    path.setWindingRule(WindingRule::EvenOdd);
    EXPECT_EQ(path.toQPainterPath().fillRule(), Qt::OddEvenFill);
    for (const Case& c : cases)
        EXPECT_EQ(path.containsPoint(c.p), c.evenOdd) << c.p.x << "," << c.p.y;

    // And back from Qt: closed subpaths get their close element.
    const BezierPath back = BezierPath::bezierPathWithQPainterPath(q);
    // Qt's line back to the start stays as element 4 and the close follows it. The curve ends away
    // from its start, so no close comes after it.
    EXPECT_EQ(back.elementAtIndex(5), K::ClosePath);
    EXPECT_EQ(back.elementAtIndex(back.elementCount() - 1), K::CurveTo);
}

TEST(BezierPathGeometry, BoundsAreTightControlPointBoundsAreNot)
{
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.curveToPoint(Point(10, 0), Point(0, 10), Point(10, 10));
    // The curve's height is 30t(1 - t), at most 7.5 at t = 0.5, while its control points lie at
    // 10.
    expectRectNear(path.bounds(), Rect(0, 0, 10, 7.5f), 1e-4f);
    EXPECT_EQ(path.controlPointBounds(), Rect(0, 0, 10, 10));
    const QRectF qt = path.toQPainterPath().boundingRect();
    expectRectNear(path.bounds(), Rect(qt), 1e-3f);
}

TEST(BezierPathGeometry, ReversingKeepsSubpathsAndFlipsDirection)
{
    BezierPath path;
    path.moveToPoint(Point(0, 0));
    path.lineToPoint(Point(10, 0));
    path.curveToPoint(Point(10, 10), Point(12, 3), Point(12, 7));
    path.lineToPoint(Point(0, 10));
    path.closePath();
    path.moveToPoint(Point(20, 0));  // an open second subpath
    path.lineToPoint(Point(30, 5));

    // Each subpath is reversed in its own place in the list. The closed one now starts at its last
    // drawn point, (0, 10), and its old start (0, 0) becomes the target of the last line before
    // the close. A cubic run backwards swaps its control points.
    const BezierPath reversed = path.bezierPathByReversingPath();
    EXPECT_EQ(kinds(reversed), (std::vector<K>{K::MoveTo, K::LineTo, K::CurveTo, K::LineTo,
                                               K::ClosePath, K::MoveTo, K::LineTo}));
    Point pts[3];
    reversed.elementAtIndex(0, pts);
    EXPECT_EQ(pts[0], Point(0, 10));
    reversed.elementAtIndex(2, pts);
    EXPECT_EQ(pts[0], Point(12, 7));
    EXPECT_EQ(pts[1], Point(12, 3));
    EXPECT_EQ(pts[2], Point(10, 0));
    reversed.elementAtIndex(3, pts);
    EXPECT_EQ(pts[0], Point(0, 0));
    reversed.elementAtIndex(5, pts);
    EXPECT_EQ(pts[0], Point(30, 5));

    const BezierPath square = BezierPath::bezierPathWithRect(Rect(0, 0, 4, 4));
    EXPECT_NEAR(signedArea(square.bezierPathByReversingPath()), -signedArea(square), 1e-9);
    EXPECT_TRUE(path.bezierPathByReversingPath().bezierPathByReversingPath().hasSameElements(path));
    EXPECT_TRUE(BezierPath().bezierPathByReversingPath().isEmpty());
}

TEST(BezierPathGeometry, FlatteningStaysWithinTheFlatness)
{
    BezierPath circle = BezierPath::bezierPathWithOvalInRect(Rect(-100, -100, 200, 200));
    for (float flatness : {0.6f, 2.0f}) {
        circle.setFlatness(flatness);
        const BezierPath flat = circle.bezierPathByFlatteningPath();
        int lines = 0;
        for (int i = 0; i < flat.elementCount(); ++i) {
            Point pts[3];
            const K k = flat.elementAtIndex(i, pts);
            ASSERT_NE(k, K::CurveTo);
            if (k == K::LineTo) {
                ++lines;
                // Vertices lie on the Bezier curve, and the usual four-curve circle strays from a
                // true one by just under 0.03 at radius 100; the same margin is allowed below.
                EXPECT_NEAR(std::hypot(pts[0].x, pts[0].y), 100, 0.1);
            }
        }
        // Chord midpoints stay within the flatness of the circle.
        const double chordAngle = 2 * M_PI / lines;
        // Treats the chords as equal: the midpoint of one lies r(1 - cos(a / 2)) inside the
        // circle. With 16 lines the half angle is 11.25 degrees and the gap about 1.92, enough for
        // flatness 2 but not for 0.6.
        EXPECT_LE(100 * (1 - std::cos(chordAngle / 2)), flatness + 0.03);
        EXPECT_GT(lines, 8);
    }
    // Without a flatness of its own a path follows the default.
    const float saved = BezierPath::defaultFlatness();
    BezierPath::setDefaultFlatness(2.0f);
    const int coarse = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 200, 200))
                           .bezierPathByFlatteningPath()
                           .elementCount();
    BezierPath::setDefaultFlatness(saved);
    const int fine = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 200, 200))
                         .bezierPathByFlatteningPath()
                         .elementCount();
    EXPECT_LT(coarse, fine);
}

TEST(BezierPathDrawing, AttributesDashAndDrawing)
{
    BezierPath path = BezierPath::bezierPathWithRect(Rect(10, 10, 20, 20));
    EXPECT_EQ(path.lineWidth(), 1.0f);
    EXPECT_EQ(path.miterLimit(), 10.0f);
    EXPECT_EQ(path.windingRule(), WindingRule::NonZero);

    const float pattern[] = {6, 2, 1};
    path.setLineDash(pattern, 3, 1.5f);
    int count = 0;
    float phase = 0;
    // An output may be null to skip it, so the count can be asked for before a buffer of that size
    // is filled.
    path.getLineDash(nullptr, &count, &phase);
    ASSERT_EQ(count, 3);
    float stored[3];
    path.getLineDash(stored, nullptr, nullptr);
    EXPECT_EQ(stored[2], 1);
    EXPECT_EQ(phase, 1.5f);
    path.setLineWidth(2);
    path.setLineCapStyle(LineCapStyle::Round);
    path.setLineJoinStyle(LineJoinStyle::Bevel);
    // The dash is kept in path units and divided by the line width when the pen is made: 6, 2, 1
    // over 2 gives 3, 1, 0.5, and the phase 1.5 gives 0.75. The odd list is doubled because Qt
    // expects an even number of entries.
    const QPen pen = path.strokePen(QBrush(Qt::red));
    // In line widths, repeated to whole on/off pairs.
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3, 1, 0.5, 3, 1, 0.5}));
    EXPECT_DOUBLE_EQ(pen.dashOffset(), 0.75);
    EXPECT_EQ(pen.capStyle(), Qt::RoundCap);
    EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
    path.setLineDash(nullptr, 0, 0);
    EXPECT_EQ(path.strokePen(QBrush(Qt::red)).style(), Qt::SolidLine);

    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read. The stroke takes its colour
        // from the painter's pen but its width, 4, from the path.
        QPainter painter(&image);
        painter.setBrush(Qt::blue);
        path.fill(painter);
        painter.setPen(QPen(Qt::red));
        path.setLineWidth(4);
        path.stroke(painter);
    }
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(10, 20), QColor(Qt::red));  // on the edge, under the 4-wide stroke
    EXPECT_EQ(image.pixelColor(8, 20), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(5, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 14), QColor(Qt::blue));

    // The stroked outline of a 4-wide stroke reaches 2 beyond the path.
    expectRectNear(Rect(path.strokedQPainterPath().boundingRect()), Rect(8, 8, 24, 24), 0.01f);
}

TEST(BezierPathDrawing, MiterLimitIsMiterLengthOverLineWidth)
{
    // A 30 degree corner: its miter is 1 / sin(15°) ≈ 3.86 line widths long.
    const float h = float(std::tan(15 * M_PI / 180) * 100);
    BezierPath corner;
    corner.moveToPoint(Point(100, h));
    corner.lineToPoint(Point(0, 0));
    corner.lineToPoint(Point(100, -h));
    corner.setLineWidth(10);
    // Half the width over the sine of the half angle, about -19.32. Limit 4 is above 3.86 and
    // keeps this tip; 3.5 is below it, and the bevel then reaches x = -5 * sin(15°), about -1.29.
    const double tip = -5 / std::sin(15 * M_PI / 180);
    corner.setMiterLimit(4);
    EXPECT_NEAR(corner.strokedQPainterPath().boundingRect().left(), tip, 0.01);
    corner.setMiterLimit(3.5f);
    EXPECT_GT(corner.strokedQPainterPath().boundingRect().left(), -2);  // bevelled
}
