/*
 * Checks the outlines of the smart shapes by text, by distance from the centre, by bounds and by
 * containment, because the shapes differ in how far their points can be predicted. Fully
 * determined shapes are turned into one string by rounded() and compared whole. Shapes with turned
 * or varied points go through endPoints() and ellipseLevel(), which measure a point in units of
 * the radii. Later tests reach the same builders through a type number and an object's properties,
 * and compare the result with a direct call. Paths and value objects are local to their test, so
 * the order of the tests does not matter.
 */
#include "Styles/BezierPath+DWAdditions.h"

#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/PathTestSupport.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/Object.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <thread>

namespace {

// The elements with every coordinate rounded to 1/1000, so that turned points compare as text.
QString rounded(const BezierPath& path)
{
    // Works in double so that the division by 1000 adds no float noise: an x of 103.30127 becomes
    // 103.301, and a whole number such as 60 prints without decimals.
    auto num = [](float v) {
        double r = std::round(double(v) * 1000) / 1000;
        // A value such as -0.0004 rounds to negative zero, which compares equal to 0; assigning
        // plain 0 drops the sign.
        if (r == 0)
            r = 0;  // no "-0"
        return QString::number(r, 'g', 10);
    };
    auto pt = [&](Point p) { return num(p.x) + QLatin1Char(',') + num(p.y); };
    QStringList parts;
    // One buffer serves all elements and has room for the largest, a curve, which fills it with
    // two control points and then the end point. Move and line use p[0] alone, so the other
    // entries may still hold an earlier curve's points.
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo:
            parts << QLatin1Char('M') + pt(p[0]);
            break;
        case BezierPathElement::LineTo:
            parts << QLatin1Char('L') + pt(p[0]);
            break;
        case BezierPathElement::CurveTo:
            parts << QLatin1Char('C') + pt(p[0]) + QLatin1Char(' ') + pt(p[1]) + QLatin1Char(' ')
                         + pt(p[2]);
            break;
        case BezierPathElement::ClosePath:
            parts << QStringLiteral("Z");
            break;
        }
    }
    // An empty path gives an empty string; otherwise the parts are parted by single spaces, as in
    // "M10,20 L110,80 L10,80 Z".
    return parts.join(QLatin1Char(' '));
}

// Every point of every element, control points included.
std::vector<Point> allPoints(const BezierPath& path)
{
    std::vector<Point> points;
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        // A close has no point of its own, so it adds nothing; the size of the result is moves
        // plus lines plus three per curve.
        switch (path.elementAtIndex(i, p)) {
        case BezierPathElement::MoveTo:
        case BezierPathElement::LineTo:
            points.push_back(p[0]);
            break;
        case BezierPathElement::CurveTo:
            points.insert(points.end(), {p[0], p[1], p[2]});
            break;
        case BezierPathElement::ClosePath:
            break;
        }
    }
    return points;
}

// The end points of the elements (move, line and curve ends), in order.
std::vector<Point> endPoints(const BezierPath& path)
{
    // Unlike allPoints(), this leaves out the curve controls, which usually lie off the outline
    // and would fail a test for points on an ellipse. The first entry is the start point of the
    // first subpath.
    std::vector<Point> points;
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const BezierPathElement kind = path.elementAtIndex(i, p);
        if (kind == BezierPathElement::CurveTo)
            points.push_back(p[2]);
        else if (kind != BezierPathElement::ClosePath)
            points.push_back(p[0]);
    }
    return points;
}

bool endsWithClose(const BezierPath& path)
{
    // The count is tested first, so an empty path answers false and is never asked for element -1.
    return path.elementCount() > 0
           && path.elementAtIndex(path.elementCount() - 1) == BezierPathElement::ClosePath;
}

// ((x − cx) / rx)² + ((y − cy) / ry)²: 1 on the ellipse of those radii.
float ellipseLevel(Point p, Point c, float rx, float ry)
{
    // The result is the square of the scale: a point 0.9 of the way out gives 0.81, which is why
    // callers that check a range take the root. Both radii must be non-zero. With centre (60, 50)
    // and radii 50 and 30, the point (110, 50) gives 1 + 0 = 1.
    const float u = (p.x - c.x) / rx, v = (p.y - c.y) / ry;
    return u * u + v * v;
}

// The half sizes, 50 and 30, differ and the origin is not zero, so a builder that mixed up the
// axes or forgot the origin would give other numbers.
const Rect kRect(10, 20, 100, 60);

// An element's stand-in: the six shape values as properties, and a record of the keys asked.
class ShapeValuesObject : public Object
{
    Q_OBJECT
    Q_PROPERTY(float shape_insetX MEMBER insetX)
    Q_PROPERTY(float shape_insetY MEMBER insetY)
    Q_PROPERTY(float shape_handleX MEMBER handleX)
    Q_PROPERTY(float shape_handleY MEMBER handleY)
    Q_PROPERTY(int shape_pointCount MEMBER pointCount)
    Q_PROPERTY(float shape_pointOffset MEMBER pointOffset)

public:
    QVariant valueForKey(const QString& key) const override
    {
        // The key is noted before the normal lookup, so the list shows the order of the questions,
        // repeats included. The lookup itself then finds the Q_PROPERTY of that name.
        asked << key;
        return Object::valueForKey(key);
    }

    // The two insets differ from each other, and so do the two handle values, so a shape built
    // from the wrong one of a pair comes out with another outline.
    float insetX = 12;
    float insetY = 7;
    float handleX = 30;
    float handleY = 10;
    int pointCount = 6;
    float pointOffset = 30;
    // Mutable because valueForKey() is const and still has to record. It grows until a test clears
    // it.
    mutable QStringList asked;
};  // minX 10, midX 60, maxX 110; minY 20, midY 50, maxY 80

// One row of the exact table: the name labels a failure, build is run inside the loop, and
// expected is written in the notation of rounded().
struct ExactCase
{
    const char* name;
    std::function<BezierPath()> build;
    const char* expected;
};

} // namespace

// Shapes whose every point the construction fixes, as exact outlines.
TEST(SmartShapes, OutlinesOfTheFixedShapes)
{
    // The rows with oversized values pin down the limits. Where half a side is the limit, 2 is
    // kept back: a bulge of 50 in a height of 60 becomes 60 / 2 − 2 = 28, so its corners sit at x
    // 110 − 28 = 82 and y 20 + 28 = 48. A trapezoid inset of 90 becomes 100 / 2 − 2 = 48, leaving
    // a top edge from 58 to 62. The arrowhead's notch may instead use the full width, and the skew
    // of 40 passes unchanged because the height does not limit it.
    const ExactCase cases[] = {
        {"diamond", [] { return bezierPathWithDiamondInRect(kRect); },
         "M60,20 L110,50 L60,80 L10,50 Z"},
        {"triangle", [] { return bezierPathWithTriangleInRect(kRect); },
         "M60,20 L110,80 L10,80 Z"},
        {"right triangle", [] { return bezierPathWithRightTriangleInRect(kRect); },
         "M10,20 L110,80 L10,80 Z"},
        {"regular polygon of 4 is the diamond", [] { return bezierPathWithHedronInRect(kRect, 4); },
         "M60,20 L110,50 L60,80 L10,50 Z"},
        {"regular polygon of 3, apex on top", [] { return bezierPathWithHedronInRect(kRect, 3); },
         "M60,20 L103.301,65 L16.699,65 Z"},
        {"arc", [] { return bezierPathWithArcInRect(kRect); },
         "M10,20 C60,20 110,50 110,80 L10,80 Z"},
        {"semi-oval", [] { return bezierPathWithSemiOvalInRect(kRect); },
         "M10,80 C10,0 110,0 110,80 Z"},
        {"bulging", [] { return bezierPathWithBulgingRect(kRect, 10); },
         "M100,30 C110,35 110,65 100,70 C85,80 35,80 20,70 C10,65 10,35 20,30 C35,20 85,20 100,30 Z"},
        {"bulge limited by the height", [] { return bezierPathWithBulgingRect(kRect, 50); },
         "M82,48 C110,35 110,65 82,52 C85,80 35,80 38,52 C10,65 10,35 38,48 C35,20 85,20 82,48 Z"},
        {"trapezoid", [] { return bezierPathWithTrapezoidInRect(kRect, 10); },
         "M20,20 L100,20 L110,80 L10,80 Z"},
        {"trapezoid inset limited by the width", [] { return bezierPathWithTrapezoidInRect(kRect, 90); },
         "M58,20 L62,20 L110,80 L10,80 Z"},
        {"bevelled", [] { return bezierPathWithBeveledRect(kRect, 10); },
         "M60,20 L100,20 L110,30 L110,70 L100,80 L20,80 L10,70 L10,30 L20,20 Z"},
        {"inset square", [] { return bezierPathWithInsetSquareRect(kRect, 10); },
         "M20,20 L100,20 L100,30 L110,30 L110,70 L100,70 L100,80 L20,80 L20,70 L10,70 L10,30 L20,30 Z"},
        {"skewed", [] { return bezierPathWithSkewedRect(kRect, 10); },
         "M20,20 L110,20 L100,80 L10,80 Z"},
        {"skewed: only the width limits the slant", [] { return bezierPathWithSkewedRect(kRect, 40); },
         "M50,20 L110,20 L70,80 L10,80 Z"},
        {"twisted", [] { return bezierPathWithTwistedRect(kRect, 10); },
         "M20,20 L110,30 L100,80 L10,70 Z"},
        {"twisted radius limited by the height", [] { return bezierPathWithTwistedRect(kRect, 40); },
         "M38,20 L110,48 L82,80 L10,52 Z"},
        {"arrowhead", [] { return bezierPathWithArrowheadInRect(kRect, 10); },
         "M10,20 L110,50 L10,80 L20,50 Z"},
        {"arrowhead notch limited by the width", [] { return bezierPathWithArrowheadInRect(kRect, 500); },
         "M10,20 L110,50 L10,80 L110,50 Z"},
        {"arrow: shaft 10 to 30, head 30 long",
         [] { return bezierPathWithArrowInRect(Rect(0, 0, 100, 40), Point(30, 10)); },
         "M0,10 L70,10 L70,0 L100,20 L70,40 L70,30 L0,30 Z"},
        {"arrow: a handle beyond the width makes the head the full width",
         [] { return bezierPathWithArrowInRect(Rect(0, 0, 100, 40), Point(150, 10)); },
         "M0,10 L0,10 L0,0 L100,20 L0,40 L0,30 L0,30 Z"},
        {"arrow: the shaft keeps 2 either side of the middle",
         [] { return bezierPathWithArrowInRect(Rect(0, 0, 100, 40), Point(30, 50)); },
         "M0,18 L70,18 L70,0 L100,20 L70,40 L70,22 L0,22 Z"},
        {"double arrow",
         [] { return bezierPathWithDoubleArrowInRect(Rect(0, 0, 100, 40), Point(30, 10)); },
         "M0,20 L30,0 L30,10 L70,10 L70,0 L100,20 L70,40 L70,30 L30,30 L30,40 Z"},
        {"double arrow heads limited by half the width",
         [] { return bezierPathWithDoubleArrowInRect(Rect(0, 0, 100, 40), Point(80, 10)); },
         "M0,20 L48,0 L48,10 L52,10 L52,0 L100,20 L52,40 L52,30 L48,30 L48,40 Z"},
    };
    for (const ExactCase& c : cases) {
        // Names the row in a failure message. The comparison below does not stop the test, so one
        // wrong outline does not hide the others.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rounded(c.build()), QString::fromLatin1(c.expected));
    }
}

TEST(SmartShapes, AppendFormsAddTheSameOutlineAfterWhatIsThere)
{
    // The square lies wholly outside kRect, so its elements cannot be confused with those of the
    // shape added after it.
    BezierPath path = BezierPath::bezierPathWithRect(Rect(0, 0, 5, 5));
    const QString before = describe(path);
    appendBezierPathWithStarInRect(path, kRect, 40, 5);
    // Old text, one space, new text: the append form must neither alter the earlier elements nor
    // put a joining element between the two outlines.
    EXPECT_EQ(describe(path), before + QLatin1Char(' ') + describe(bezierPathWithStarInRect(kRect, 40, 5)));

    // The cloud is scaled to its rectangle after it is built. Had that scaling taken in the whole
    // path, the square would have moved too and the union, from (0, 0) to (110, 80), would not be
    // the bounds.
    BezierPath cloud = BezierPath::bezierPathWithRect(Rect(0, 0, 5, 5));
    appendBezierPathWithCloudInRect(cloud, kRect, 6);
    EXPECT_EQ(describe(cloud), before + QLatin1Char(' ') + describe(bezierPathWithCloudInRect(kRect, 6)));
    // The earlier subpath stays where it was: only the new outline is fitted.
    EXPECT_EQ(UnionRect(Rect(0, 0, 5, 5), kRect), cloud.bounds());
}

TEST(SmartShapes, StarPointsLieOnTheOuterAndInnerEllipses)
{
    const Point centre(60, 50);
    // The inner fraction is 1 − offset / 100: 40 gives 0.6, 0 puts the inner points on the outer
    // ellipse, and 100 collapses them into the centre.
    struct Case
    {
        float offset;
        float innerFraction;
    } cases[] = {{40, 0.6f}, {0, 1.0f}, {100, 0.0f}, {25, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const BezierPath star = bezierPathWithStarInRect(kRect, c.offset, 5);
        const std::vector<Point> points = endPoints(star);
        // Five tips and five inner points. The check is an ASSERT because points[0] is read right
        // after it.
        ASSERT_EQ(points.size(), 10u);
        EXPECT_TRUE(endsWithClose(star));
        EXPECT_EQ(points[0], Point(60, 20));
        for (size_t i = 0; i < points.size(); ++i) {
            // Tips have even indexes and inner points odd ones, starting from the tip at the top
            // of the rectangle.
            if (i % 2 == 0) {
                EXPECT_NEAR(ellipseLevel(points[i], centre, 50, 30), 1.0f, 1e-4);
            } else if (c.innerFraction == 0) {
                // An inner fraction of 0 would make both radii zero and ellipseLevel() divide by
                // zero, so these points are compared with the centre itself.
                EXPECT_POINT_NEAR(points[i], 60, 50, 1e-4);
            } else {
                EXPECT_NEAR(ellipseLevel(points[i], centre, 50 * c.innerFraction, 30 * c.innerFraction),
                            1.0f, 1e-4);
            }
        }
    }
}

TEST(SmartShapes, CogTeethAndGapsHaveFlatTops)
{
    // Four teeth in a wide rectangle keep the expected numbers short: the half width of a flat top
    // is radius / n, here 30 / 4 = 7.5 either side of y 50.
    const int n = 4;
    const BezierPath cog = bezierPathWithCogInRect(kRect, 40, n);
    const std::vector<Point> points = endPoints(cog);
    // A tooth and a gap have two corners each, so n teeth give 4n end points, 16 here.
    ASSERT_EQ(points.size(), size_t(4 * n));
    EXPECT_TRUE(endsWithClose(cog));
    EXPECT_EQ(cog.elementAtIndex(0), BezierPathElement::MoveTo);
    // The first tooth is turned to face +x: a flat top at maxX from 42.5 to 57.5.
    EXPECT_POINT_NEAR(points[0], 110, 42.5, 1e-4);
    EXPECT_POINT_NEAR(points[1], 110, 57.5, 1e-4);
    // The next, a gap at 60 % of the radii turned a further 45 degrees: both corners at the
    // same distance from the centre in the unit frame.
    const Point c(60, 50);
    // The radii are 60 % of 50 and 30. Equal levels mean that the flat of the gap is centred on
    // its direction, whatever the angle it was turned to.
    EXPECT_NEAR(ellipseLevel(points[2], c, 30, 18), ellipseLevel(points[3], c, 30, 18), 1e-4);
    // In the unit frame a corner lies at 1 along its direction and 1 / n to the side, so its
    // squared distance is 1 + 1 / 16 = 1.0625, slightly outside the ellipse.
    EXPECT_NEAR(ellipseLevel(points[2], c, 30, 18), 1 + 1.0f / (n * n), 1e-4);
}

TEST(SmartShapes, InsetRoundedRectangleCutsQuarterCirclesOutOfTheCorners)
{
    const Rect r(0, 0, 100, 60);
    const BezierPath path = bezierPathWithInsetRoundedRect(r, 10);
    EXPECT_TRUE(endsWithClose(path));
    // The outline starts in the middle of the maxY edge, away from any corner, so the start point
    // does not count towards an arc.
    EXPECT_EQ(endPoints(path).front(), Point(50, 60));
    const Point corners[4] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}};
    for (Point corner : corners) {
        // The corner itself and the points near it are cut away; the arc runs at radius 10.
        EXPECT_FALSE(path.containsPoint(DWPointAlongLine(corner, Point(50, 30), 0.05f)));
        // An arc has at least its two ends at distance 10 from the corner. More are allowed, so
        // the test does not depend on how many curves draw one arc.
        int onArc = 0;
        for (Point p : endPoints(path))
            if (std::abs(DWDistanceBetweenPoints(p, corner) - 10) < 1e-3f)
                ++onArc;
        EXPECT_GE(onArc, 2);
    }
    EXPECT_TRUE(path.containsPoint(Point(50, 30)));
    // One unit in from the middle of two edges: the sides still reach the rectangle and only the
    // corners lose area.
    EXPECT_TRUE(path.containsPoint(Point(50, 1)));
    EXPECT_TRUE(path.containsPoint(Point(1, 30)));
    // The absolute value makes the direction of the outline irrelevant. Four quarter circles of
    // radius 10 add up to one whole circle, so the expected area is 6000 − 314.16, about 5685.8.
    EXPECT_NEAR(std::abs(area(path.bezierPathByFlatteningPath())), 100 * 60 - 4 * (std::numbers::pi_v<float> * 100 / 4), 20.0f);  // chords of the flattening
    // The rounded rectangle of the platform keeps the corners' quarters instead.
    EXPECT_TRUE(BezierPath::bezierPathWithRoundedRect(r, 10, 10).containsPoint(Point(5, 5)));
    // The point (5, 5) is about 7.07 from the corner and also about 7.07 from (10, 10), the centre
    // of a rounded corner. It is therefore inside the bite taken here, yet inside the platform's
    // rounded rectangle, and tells the two shapes apart.
    EXPECT_FALSE(path.containsPoint(Point(5, 5)));
}

TEST(SmartShapes, CloudIsOneClosedOutlineFillingTheRectangle)
{
    // Count 1 is the smallest cloud and 12 a crowded one; the same rules must hold for both and
    // for those between.
    for (int count : {1, 3, 8, 12}) {
        SCOPED_TRACE(count);
        const BezierPath cloud = bezierPathWithCloudInRect(kRect, count);
        EXPECT_TRUE(endsWithClose(cloud));
        // The comparison adds 1 for a move and 0 otherwise. A single move means that the lobes
        // have become one outline and are not separate overlapping ovals.
        int moves = 0;
        for (int i = 0; i < cloud.elementCount(); ++i)
            moves += cloud.elementAtIndex(i) == BezierPathElement::MoveTo;
        EXPECT_EQ(moves, 1);
        // Compared with a tolerance because the outline reaches the rectangle by scaling, which
        // leaves small float errors.
        EXPECT_TRUE(DWEqualRects(cloud.bounds(), kRect, 1e-3f));
        EXPECT_TRUE(cloud.containsPoint(Point(60, 50)));
        // A second build with the same arguments must give the same elements, so a cloud does not
        // change its look between two drawings.
        EXPECT_TRUE(bezierPathWithCloudInRect(kRect, count).hasSameElements(cloud));
    }
    // Count 1: the base oval and one circle to its right, so the outline reaches further right
    // of the centre than left, and the centre of the fitted bounds is not the oval's.
    const BezierPath one = bezierPathWithCloudInRect(Rect(0, 0, 100, 100), 1);
    // The fit fills the bounds but leaves the corners empty, so this point next to the origin is
    // outside.
    EXPECT_FALSE(one.containsPoint(Point(1, 1)));
    EXPECT_TRUE(one.containsPoint(Point(99, 50)));
}

TEST(SmartShapes, ExclamationsAreClosedJaggedRims)
{
    const Point c(60, 50);
    const BezierPath burst = bezierPathWithExclaimInRect(kRect, 40, 6);
    const std::vector<Point> points = endPoints(burst);
    // Six outer and six inner points, taken in turn. The loop below relies on this alternation.
    ASSERT_EQ(points.size(), 12u);
    EXPECT_TRUE(endsWithClose(burst));
    // The first point sits exactly at the top without variation, which is why the loop starts at
    // index 1.
    EXPECT_EQ(points[0], Point(60, 20));
    for (size_t i = 1; i < points.size(); ++i) {
        // Odd points belong to the inner ring at 1 − 40 / 100 = 0.6 of the radii, even ones to the
        // outer ring.
        const float scale = i % 2 ? 0.6f : 1.0f;
        // The root turns the squared level into a plain scale, so the bounds below read as a
        // variation of a tenth either way. For an inner point that means 0.54 to 0.66 of the full
        // radii.
        const float level = std::sqrt(ellipseLevel(points[i], c, 50 * scale, 30 * scale));
        EXPECT_GE(level, 0.9f - 1e-4f);
        EXPECT_LT(level, 1.1f);
    }

    const int n = 5;
    const BezierPath rim = bezierPathWithExclaim2InRect(kRect, 40, n);
    EXPECT_TRUE(endsWithClose(rim));
    // A move, then one curve per pair of points; the last curve returns to the first point.
    ASSERT_EQ(rim.elementCount(), 1 + n + 1);
    // Room for three points each: element 0 is a move and fills one, element n is a curve and
    // fills three.
    Point first[3], last[3];
    rim.elementAtIndex(0, first);
    // Index 0 is the move and n + 1 the close, so n is the last curve. Its end must equal the
    // start exactly, or the close would draw a short extra line.
    ASSERT_EQ(rim.elementAtIndex(n, last), BezierPathElement::CurveTo);
    EXPECT_EQ(last[2], first[0]);
    for (int i = 1; i <= n; ++i) {
        Point p[3];
        rim.elementAtIndex(i, p);
        EXPECT_EQ(p[0], p[1]);  // both controls at the pending point
        // The controls lie about (100 − offset) % of the way out.
        const float level = std::sqrt(ellipseLevel(p[0], c, 50, 30));
        // Offset 40 centres the controls on 0.6, with 0.1 allowed either side. This is measured
        // against the full radii, so the band is wider than that of the inner points of the burst
        // above.
        EXPECT_GE(level, 0.5f - 1e-4f);
        EXPECT_LT(level, 0.7f);
    }
}

TEST(SmartShapes, RoughOvalIsOpenAndEndsOnItsStart)
{
    for (int k : {1, 4, 10}) {
        SCOPED_TRACE(k);
        const BezierPath rough = bezierPathWithRoughOvalInRect(kRect, k);
        EXPECT_FALSE(endsWithClose(rough));
        // A move and 2k further elements with no close: k = 4 gives 9.
        ASSERT_EQ(rough.elementCount(), 2 * k + 1);
        const std::vector<Point> points = endPoints(rough);
        // Near and not equal, because the last point is reached by calculation and may miss the
        // start by a rounding error.
        EXPECT_POINT_NEAR(points.back(), points.front().x, points.front().y, 1e-3);
        EXPECT_POINT_NEAR(points.front(), 60, 25, 1e-4);  // top of the oval inset by 5
        // The radii are 50 − 5 and 30 − 5. Only end points are held to the oval; the roughness may
        // show in the curves between them.
        for (Point p : points)
            EXPECT_NEAR(ellipseLevel(p, Point(60, 50), 45, 25), 1.0f, 1e-3);
    }
}

TEST(SmartShapes, SpaceOvalIsFittedWithNotchedCorners)
{
    const BezierPath oval = bezierPathWithSpaceOvalInRect(kRect);
    EXPECT_TRUE(endsWithClose(oval));
    // One move, four groups of five elements and one close, 22 in all.
    EXPECT_EQ(oval.elementCount(), 1 + 4 * 5 + 1);
    EXPECT_TRUE(DWEqualRects(oval.bounds(), kRect, 1e-3f));
    EXPECT_TRUE(oval.containsPoint(Point(60, 50)));
    // One unit in from the corner: the bounds fill the rectangle, but the outline does not.
    EXPECT_FALSE(oval.containsPoint(Point(11, 21)));
}

TEST(SmartShapes, HeartHasItsTipBelowAndItsNotchAtTheInset)
{
    const Rect r(0, 0, 100, 80);
    const BezierPath flat = bezierPathWithHeartInRect(r, 0);
    EXPECT_TRUE(endsWithClose(flat));
    EXPECT_TRUE(DWEqualRects(flat.bounds(), r, 1e-3f));
    ASSERT_EQ(flat.elementCount(), 4);
    // The buffers fit their elements: the move at index 0 fills one point, while the curve at
    // index 1 fills three, with the notch as its end in notch[2].
    Point tip[1], notch[3];
    flat.elementAtIndex(0, tip);
    flat.elementAtIndex(1, notch);
    EXPECT_NEAR(tip[0].x, 50, 1e-3);
    EXPECT_NEAR(tip[0].y, 80, 1e-3);
    EXPECT_NEAR(notch[2].x, 50, 1e-3);
    // The lobes' tops rise a little above the notch before the heart is fitted to the
    // rectangle, so the notch ends just below minY.
    EXPECT_NEAR(notch[2].y, 0, 0.05 * 80);
    // One point in the middle of either lobe, then one low at the side, where the heart has
    // already narrowed towards its tip.
    EXPECT_TRUE(flat.containsPoint(Point(25, 30)));
    EXPECT_TRUE(flat.containsPoint(Point(75, 30)));
    EXPECT_FALSE(flat.containsPoint(Point(5, 75)));

    const BezierPath deep = bezierPathWithHeartInRect(r, 20);
    deep.elementAtIndex(1, notch);
    // The depth asked for is 20, but the final fit shifts the notch a little, so a lower bound of
    // 15 is tested. The point (50, 5) above the notch must then be outside.
    EXPECT_GT(notch[2].y, 15);
    EXPECT_FALSE(deep.containsPoint(Point(50, 5)));
    // The notch is at most half the height deep.
    bezierPathWithHeartInRect(r, 1000).elementAtIndex(1, notch);
    // Half of 80 is 40; the extra 5 leaves room for the shift of the fit.
    EXPECT_LT(notch[2].y, 45);
}

TEST(SmartShapes, RandomShapesAreTheSameEveryTimeAndOnEveryThread)
{
    // Gathers the shapes whose points vary, with fixed arguments, so two calls may differ only if
    // the variation itself does.
    auto buildAll = [] {
        std::vector<BezierPath> shapes;
        shapes.push_back(bezierPathWithCloudInRect(kRect, 12));
        shapes.push_back(bezierPathWithExclaimInRect(kRect, 40, 7));
        shapes.push_back(bezierPathWithExclaim2InRect(kRect, 30, 9));
        shapes.push_back(bezierPathWithRoughOvalInRect(kRect, 6));
        return shapes;
    };
    const std::vector<BezierPath> reference = buildAll();
    std::srand(12345);  // the C library's generator plays no part
    const std::vector<BezierPath> again = buildAll();
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_TRUE(again[i].hasSameElements(reference[i])) << i;

    // Both workers add to this counter, hence atomic. It is tested after the joins, on the main
    // thread.
    std::atomic<int> mismatches{0};
    // The workers share reference, which nobody writes after it is built. Variation drawn from
    // state shared between calls would be mixed up by two overlapping threads and show as
    // mismatches.
    auto worker = [&] {
        for (int round = 0; round < 20; ++round) {
            const std::vector<BezierPath> built = buildAll();
            for (size_t i = 0; i < reference.size(); ++i)
                if (!built[i].hasSameElements(reference[i]))
                    ++mismatches;
        }
    };
    // Both must be joined before the locals they captured by reference go out of scope.
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(mismatches.load(), 0);
}

TEST(SmartShapes, CountsAreClampedToAUsefulRange)
{
    using Build = std::function<BezierPath(int)>;
    // The other arguments stay fixed, so a builder here depends on its count alone.
    const Build builds[] = {
        [](int n) { return bezierPathWithHedronInRect(kRect, n); },
        [](int n) { return bezierPathWithStarInRect(kRect, 40, n); },
        [](int n) { return bezierPathWithCogInRect(kRect, 40, n); },
        [](int n) { return bezierPathWithExclaimInRect(kRect, 40, n); },
        [](int n) { return bezierPathWithExclaim2InRect(kRect, 40, n); },
        [](int n) { return bezierPathWithRoughOvalInRect(kRect, n); },
        [](int n) { return bezierPathWithCloudInRect(kRect, n); },
    };
    for (size_t i = 0; i < std::size(builds); ++i) {
        SCOPED_TRACE(i);
        const BezierPath one = builds[i](1);
        // Zero and negative counts act as 1, so no builder divides by a count of zero or returns
        // an empty outline for it.
        EXPECT_TRUE(builds[i](0).hasSameElements(one));
        EXPECT_TRUE(builds[i](-7).hasSameElements(one));
        // Two thousand million fits an int, but twice that does not, and a path of that many
        // points could hardly be held. Equality with kMaxSmartShapeCount shows that the count is
        // cut before it is used.
        EXPECT_TRUE(builds[i](2000000000).hasSameElements(builds[i](kMaxSmartShapeCount)));
    }
}

TEST(SmartShapes, FindBezierTangentsPassesThroughBothPoints)
{
    // The curve runs from p0 to p3 and must pass q1 at t1 and q2 at t2. The last row has equal
    // ends and parameters only 0.05 apart, where the equations for the controls are most
    // sensitive.
    struct Case
    {
        Point p0, p3, q1, q2;
        float t1, t2;
    } cases[] = {
        {{0, 0}, {100, 0}, {20, 30}, {80, 30}, 0.25f, 0.75f},
        {{50, 80}, {50, 0}, {0, 48}, {10, 0}, 0.25f, 0.75f},
        {{-3, 7}, {12, -40}, {100, 100}, {-50, 20}, 0.1f, 0.9f},
        {{0, 0}, {0, 0}, {1, 1}, {2, 2}, 0.4f, 0.45f},
    };
    for (const Case& c : cases) {
        Point c1(-1, -1), c2(-1, -1);
        ASSERT_TRUE(findBezierTangents(c.p0, c.p3, c.t1, c.t2, c.q1, c.q2, &c1, &c2));
        // Checks by the reverse route: the controls found are put into a curve, which is evaluated
        // at both parameters and must return the points asked for.
        const Point at1 = DWPointOnBezierCurve(c.p0, c1, c2, c.p3, c.t1);
        const Point at2 = DWPointOnBezierCurve(c.p0, c1, c2, c.p3, c.t2);
        EXPECT_POINT_NEAR(at1, c.q1.x, c.q1.y, 1e-3);
        EXPECT_POINT_NEAR(at2, c.q2.x, c.q2.y, 1e-3);
    }
    // Refused parameters leave the outputs as they were.
    const float refused[][2] = {{0, 0.5f}, {0.5f, 1}, {0.6f, 0.4f}, {0.5f, 0.5f}, {-0.2f, 0.5f}, {0.3f, 1.5f}};
    // A pair is accepted only if 0 < t1 < t2 < 1. The rows break this in turn by t1 at 0, t2 at 1,
    // wrong order, equality, a negative t1 and a t2 above 1.
    for (const auto& t : refused) {
        // Distinct starting values, so a write to either output shows, even one that only swapped
        // them.
        Point c1(7, 7), c2(8, 8);
        EXPECT_FALSE(findBezierTangents(Point(0, 0), Point(1, 1), t[0], t[1], Point(2, 2),
                                        Point(3, 3), &c1, &c2));
        EXPECT_EQ(c1, Point(7, 7));
        EXPECT_EQ(c2, Point(8, 8));
    }
}

TEST(SmartShapes, EachTypeBuildsItsShapeWithTheValuesOfItsHandle)
{
    ShapeValuesObject object;
    const Point handle(object.handleX, object.handleY);
    const float inset = object.insetX, offset = object.pointOffset;
    const int count = object.pointCount;
    const Rect r = kRect;
    // The index is the type number, so the order of this list is part of the test: index 4 is the
    // regular polygon, 17 the arrow, 25 the heart. A new type must be added at its own number,
    // since a missing entry would be an empty path.
    const BezierPath expected[kSmartShapeTypeCount] = {
        BezierPath::bezierPathWithRect(r),
        BezierPath::bezierPathWithOvalInRect(r),
        bezierPathWithDiamondInRect(r),
        bezierPathWithTriangleInRect(r),
        bezierPathWithHedronInRect(r, count),
        bezierPathWithRightTriangleInRect(r),
        bezierPathWithArcInRect(r),
        bezierPathWithSemiOvalInRect(r),
        bezierPathWithBulgingRect(r, inset),
        bezierPathWithTrapezoidInRect(r, inset),
        BezierPath::bezierPathWithRoundedRect(r, inset, inset),
        bezierPathWithInsetRoundedRect(r, inset),
        bezierPathWithBeveledRect(r, inset),
        bezierPathWithInsetSquareRect(r, inset),
        bezierPathWithSkewedRect(r, inset),
        bezierPathWithStarInRect(r, offset, count),
        bezierPathWithCogInRect(r, offset, count),
        bezierPathWithArrowInRect(r, handle),
        bezierPathWithDoubleArrowInRect(r, handle),
        bezierPathWithArrowheadInRect(r, inset),
        bezierPathWithCloudInRect(r, count),
        bezierPathWithExclaimInRect(r, offset, count),
        bezierPathWithExclaim2InRect(r, offset, count),
        bezierPathWithRoughOvalInRect(r, count),
        bezierPathWithSpaceOvalInRect(r),
        bezierPathWithHeartInRect(r, object.insetY),
    };
    // All six keys are asked for in this order whatever the type, even by shapes such as the
    // diamond that use none of the values.
    const QStringList order = {"shape_insetX", "shape_insetY", "shape_handleX",
                               "shape_handleY", "shape_pointCount", "shape_pointOffset"};
    for (int type = 0; type < kSmartShapeTypeCount; ++type) {
        SCOPED_TRACE(type);
        // Without this the record would still hold the keys asked for the type before.
        object.asked.clear();
        const BezierPath built = bezierPathWithSmartShapeRect(r, &object, type);
        EXPECT_EQ(describe(built), describe(expected[type]));
        EXPECT_EQ(object.asked, order);
        // Closed, except the rough oval.
        EXPECT_EQ(endsWithClose(built), type != 23);
    }
}

TEST(SmartShapes, TypesReadOnlyTheKeyTheirHandleWrites)
{
    // Because a build asks for all six keys, the record cannot show which value matters. This test
    // changes one property at a time and watches whether the outline follows.
    ShapeValuesObject object;
    const Rect r(0, 0, 100, 60);
    object.insetX = 10;
    // Type 10 is the platform's rounded rectangle; type 11 cuts the corners out instead.
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, &object, 10)
                    .hasSameElements(BezierPath::bezierPathWithRoundedRect(r, 10, 10)));
    EXPECT_FALSE(bezierPathWithSmartShapeRect(r, &object, 11).containsPoint(Point(5, 5)));
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, &object, 10).containsPoint(Point(5, 5)));

    // The heart reads the height inset only; the arrows the handle only.
    object.insetY = 0;
    // Both outlines are taken while insetX is 10; after it rises to 35 they must be unchanged.
    const BezierPath heart = bezierPathWithSmartShapeRect(r, &object, 25);
    const BezierPath arrow = bezierPathWithSmartShapeRect(r, &object, 17);
    object.insetX = 35;
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, &object, 25).hasSameElements(heart));
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, &object, 17).hasSameElements(arrow));
    object.handleX = 5;
    // The counter-check: moving handleX from 30 to 5 shortens the arrow's head, so the equality
    // above is not simply an arrow that ignores all values.
    EXPECT_FALSE(bezierPathWithSmartShapeRect(r, &object, 17).hasSameElements(arrow));

    // The nearest numbers on either side of the valid range 0 to 25. Both give the plain rectangle
    // and a logged line.
    for (int type : {-1, 26}) {
        // A new capture per round, so a line logged for -1 cannot count for 26.
        LogCapture log;
        EXPECT_TRUE(bezierPathWithSmartShapeRect(r, &object, type)
                        .hasSameElements(BezierPath::bezierPathWithRect(r)));
        EXPECT_TRUE(log.contains(QStringLiteral("unknown smart shape type: %1").arg(type)));
    }
}

TEST(SmartShapes, EveryTypeInADegenerateRectangleGivesFinitePoints)
{
    // The insets and offsets keep their defaults, which are larger than these rectangles, so the
    // limits are exercised together with the sizes.
    ShapeValuesObject object;
    object.pointCount = 0;
    // No width, no height, neither, and a side of 3, where half the side less 2 is −0.5, so a
    // limit calculated that way turns negative.
    for (const Rect& r : {Rect(5, 5, 0, 40), Rect(5, 5, 40, 0), Rect(5, 5, 0, 0), Rect(5, 5, 3, 3)}) {
        for (int type = 0; type < kSmartShapeTypeCount; ++type) {
            SCOPED_TRACE(type);
            // Control points are included, since a division by a zero size may leave an infinite
            // or undefined control between finite ends.
            for (Point p : allPoints(bezierPathWithSmartShapeRect(r, &object, type)))
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        }
    }
}

#include "SmartShapeTests.moc"
