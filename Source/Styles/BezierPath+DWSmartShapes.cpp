/*
 * Builds shape outlines sized to a rectangle, from plain polygons to stars, arrows, clouds and
 * hearts. Each shape has an append function that adds to a caller's path, and a second function
 * that runs the same append on an empty path. Round shapes are worked out as unit points that are
 * turned by an angle and then scaled by the radii, starting in most cases from (0, -1), the middle
 * of the minY side. Counts are clamped before use. Shapes drawn at a size of their own are fitted
 * to the rectangle as local paths and only then appended.
 */
#include "Styles/BezierPath+DWAdditions.h"

#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Core/Util.h"
#include "Platform/Geometry/AffineTransform.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Each jittered shape starts its own generator from its constant here, so equal arguments repeat
// the same outline on each call. Changing a seed changes how existing shapes look.
constexpr std::uint32_t kCloudSeed = 100;
constexpr std::uint32_t kExclaim2Seed = 150;
constexpr std::uint32_t kRoughOvalSeed = 275;
constexpr std::uint32_t kExclaimSeed = 301;

int clampedCount(int count)
{
    // The callers divide by the count, so 0 or -3 becomes 1. The upper limit bounds their loops,
    // whose length grows with the count.
    return std::clamp(count, 1, kMaxSmartShapeCount);
}

// The point turned by the degrees counter-clockwise (from +x towards +y).
Point turned(double degrees, double x, double y)
{
    const double a = degrees * std::numbers::pi / 180.0;
    // (0, -1) turned by 90 gives (1, 0) and by 180 gives (0, 1), so growing angles run from the
    // minY side by way of maxX to maxY.
    const double c = std::cos(a), s = std::sin(a);
    return Point(float(x * c - y * s), float(x * s + y * c));
}

// A unit-space point scaled by the radii and moved to the centre.
Point mapped(Point centre, float rx, float ry, Point p)
{
    return Point(centre.x + rx * p.x, centre.y + ry * p.y);
}

// Both forms of a shape share one body this way: a change to the append function reaches the
// returning function as well.
template <typename Append, typename... Args>
BezierPath newPath(Append append, Args... args)
{
    BezierPath path;
    append(path, args...);
    return path;
}

} // namespace

// ---- polygons

void appendBezierPathWithDiamondInRect(BezierPath& path, const Rect& r)
{
    path.moveToPoint(Point(MidX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MidY(r)));
    path.lineToPoint(Point(MidX(r), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MidY(r)));
    path.closePath();
}

BezierPath bezierPathWithDiamondInRect(const Rect& r)
{
    return newPath(appendBezierPathWithDiamondInRect, r);
}

void appendBezierPathWithTriangleInRect(BezierPath& path, const Rect& r)
{
    path.moveToPoint(Point(MidX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithTriangleInRect(const Rect& r)
{
    return newPath(appendBezierPathWithTriangleInRect, r);
}

void appendBezierPathWithHedronInRect(BezierPath& path, const Rect& r, int count)
{
    const int n = clampedCount(count);
    const Point centre(MidX(r), MidY(r));
    const float rx = Width(r) / 2, ry = Height(r) / 2;
    path.moveToPoint(Point(MidX(r), MinY(r)));
    // The vertex for i = 0 is the point already placed, so the loop adds the other n - 1. A count
    // of 4 puts them at 90, 180 and 270 degrees, the same corners as the diamond; counts of 1 and
    // 2 enclose no area.
    for (int i = 1; i < n; ++i)
        path.lineToPoint(mapped(centre, rx, ry, turned(i * 360.0 / n, 0, -1)));
    path.closePath();
}

BezierPath bezierPathWithHedronInRect(const Rect& r, int count)
{
    return newPath(appendBezierPathWithHedronInRect, r, count);
}

void appendBezierPathWithRightTriangleInRect(BezierPath& path, const Rect& r)
{
    path.moveToPoint(Point(MinX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithRightTriangleInRect(const Rect& r)
{
    return newPath(appendBezierPathWithRightTriangleInRect, r);
}

// ---- curved simple shapes

void appendBezierPathWithArcInRect(BezierPath& path, const Rect& r)
{
    path.moveToPoint(Point(MinX(r), MinY(r)));
    // The end point comes first, then the two controls. These are the midpoints of the minY and
    // maxX sides, so the curve leaves along one side and arrives along the other; in a 100 by 100
    // rectangle at the origin its middle is (68.75, 31.25).
    path.curveToPoint(Point(MaxX(r), MaxY(r)), Point(MidX(r), MinY(r)), Point(MaxX(r), MidY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithArcInRect(const Rect& r)
{
    return newPath(appendBezierPathWithArcInRect, r);
}

void appendBezierPathWithSemiOvalInRect(BezierPath& path, const Rect& r)
{
    // Controls a third of the height beyond minY put the curve's middle exactly on minY.
    const float controlY = MinY(r) - Height(r) / 3;
    // With minY 0 and height 30 the controls lie at -10, and the curve's middle is (2 * 30 + 6 *
    // -10) / 8 = 0.
    path.moveToPoint(Point(MinX(r), MaxY(r)));
    path.curveToPoint(Point(MaxX(r), MaxY(r)), Point(MinX(r), controlY), Point(MaxX(r), controlY));
    path.closePath();
}

BezierPath bezierPathWithSemiOvalInRect(const Rect& r)
{
    return newPath(appendBezierPathWithSemiOvalInRect, r);
}

void appendBezierPathWithBulgingRect(BezierPath& path, const Rect& r, float bulge)
{
    // The cap keeps the inner rectangle at least 4 units each way however large the bulge is: 60
    // by 40 with bulge 50 gives d = 18.
    const float d = std::min({bulge, Height(r) / 2 - 2, Width(r) / 2 - 2});
    const Rect I = InsetRect(r, d, d);
    const Rect Q = InsetRect(r, Width(r) / 4, Height(r) / 4);
    path.moveToPoint(Point(MaxX(I), MinY(I)));
    // The ends are corners of I, while the controls lie on a side of r, a quarter and three
    // quarters along it. The middle of the curve therefore stops d / 4 short of that side: with d
    // = 20 the ends are 20 inside and the middle 5.
    path.curveToPoint(Point(MaxX(I), MaxY(I)), Point(MaxX(r), MinY(Q)), Point(MaxX(r), MaxY(Q)));
    path.curveToPoint(Point(MinX(I), MaxY(I)), Point(MaxX(Q), MaxY(r)), Point(MinX(Q), MaxY(r)));
    path.curveToPoint(Point(MinX(I), MinY(I)), Point(MinX(r), MaxY(Q)), Point(MinX(r), MinY(Q)));
    path.curveToPoint(Point(MaxX(I), MinY(I)), Point(MinX(Q), MinY(r)), Point(MaxX(Q), MinY(r)));
    path.closePath();
}

BezierPath bezierPathWithBulgingRect(const Rect& r, float bulge)
{
    return newPath(appendBezierPathWithBulgingRect, r, bulge);
}

void appendBezierPathWithTrapezoidInRect(BezierPath& path, const Rect& r, float inset)
{
    // Only the minY side is shortened, by the inset at both ends. The cap leaves it at least 4
    // units long, so the slanted sides cannot cross.
    const Rect I = InsetRect(r, std::min(inset, Width(r) / 2 - 2), 0);
    path.moveToPoint(Point(MinX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithTrapezoidInRect(const Rect& r, float inset)
{
    return newPath(appendBezierPathWithTrapezoidInRect, r, inset);
}

// ---- rectangles with treated corners

namespace {

float cornerRadius(const Rect& r, float radius)
{
    // Two corners share each side, so the radius stays 2 below half the shorter side and at least
    // 4 units remain between them. Width 40, height 20 and radius 15 give min(15, 18, 8) = 8.
    return std::min({radius, Width(r) / 2 - 2, Height(r) / 2 - 2});
}

} // namespace

void appendBezierPathWithInsetRoundedRect(BezierPath& path, const Rect& r, float radius)
{
    const float rho = cornerRadius(r, radius);
    path.moveToPoint(Point(MidX(r), MaxY(r)));
    // Centring the arcs on the rectangle's own corners makes them bite inwards. Each begins on the
    // side where the one before ended, so their order and direction belong together: this one runs
    // from (maxX - rho, maxY) to (maxX, maxY - rho).
    path.appendBezierPathWithArcWithCenter(Point(MaxX(r), MaxY(r)), rho, 180, 270);
    path.appendBezierPathWithArcWithCenter(Point(MaxX(r), MinY(r)), rho, 90, 180);
    path.appendBezierPathWithArcWithCenter(Point(MinX(r), MinY(r)), rho, 0, 90);
    path.appendBezierPathWithArcWithCenter(Point(MinX(r), MaxY(r)), rho, 270, 0);
    path.closePath();
}

BezierPath bezierPathWithInsetRoundedRect(const Rect& r, float radius)
{
    return newPath(appendBezierPathWithInsetRoundedRect, r, radius);
}

void appendBezierPathWithBeveledRect(BezierPath& path, const Rect& r, float radius)
{
    const float rho = cornerRadius(r, radius);
    const Rect I = InsetRect(r, rho, rho);
    path.moveToPoint(Point(MidX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MinY(I)));
    path.lineToPoint(Point(MaxX(r), MaxY(I)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(I)));
    path.lineToPoint(Point(MinX(r), MinY(I)));
    path.lineToPoint(Point(MinX(I), MinY(r)));
    path.closePath();
}

BezierPath bezierPathWithBeveledRect(const Rect& r, float radius)
{
    return newPath(appendBezierPathWithBeveledRect, r, radius);
}

void appendBezierPathWithInsetSquareRect(BezierPath& path, const Rect& r, float radius)
{
    const float rho = cornerRadius(r, radius);
    const Rect I = InsetRect(r, rho, rho);
    path.moveToPoint(Point(MinX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(I), MinY(I)));
    path.lineToPoint(Point(MaxX(r), MinY(I)));
    path.lineToPoint(Point(MaxX(r), MaxY(I)));
    path.lineToPoint(Point(MaxX(I), MaxY(I)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(I), MaxY(I)));
    path.lineToPoint(Point(MinX(r), MaxY(I)));
    path.lineToPoint(Point(MinX(r), MinY(I)));
    path.lineToPoint(Point(MinX(I), MinY(I)));
    path.closePath();
}

BezierPath bezierPathWithInsetSquareRect(const Rect& r, float radius)
{
    return newPath(appendBezierPathWithInsetSquareRect, r, radius);
}

void appendBezierPathWithSkewedRect(BezierPath& path, const Rect& r, float radius)
{
    // Only the width limits the slant: a low rectangle may lean as far as a tall one.
    const float rho = std::min(radius, Width(r) / 2 - 2);
    const Rect I = InsetRect(r, rho, rho);
    path.moveToPoint(Point(MinX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithSkewedRect(const Rect& r, float radius)
{
    return newPath(appendBezierPathWithSkewedRect, r, radius);
}

void appendBezierPathWithTwistedRect(BezierPath& path, const Rect& r, float radius)
{
    const float rho = cornerRadius(r, radius);
    const Rect I = InsetRect(r, rho, rho);
    // Each corner slides by rho along the side that follows it, all in the same turning sense,
    // which tilts the figure inside the rectangle. With rho = 0 it would be the plain rectangle.
    path.moveToPoint(Point(MinX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MinY(I)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(I)));
    path.closePath();
}

BezierPath bezierPathWithTwistedRect(const Rect& r, float radius)
{
    return newPath(appendBezierPathWithTwistedRect, r, radius);
}

// ---- stars and cogs

namespace {

// Two ellipses around one centre; star, cog and exclaim outlines step between them.
struct StarRadii
{
    Point centre;
    float outerX, outerY, innerX, innerY;
};

StarRadii starRadii(const Rect& r, float offset)
{
    // The offset is a percentage of the half size: 0 makes both ellipses equal and 100 shrinks the
    // inner one to the centre. Width 200 with offset 40 insets by 40, so innerX is 60 and outerX
    // 100.
    const Rect I = InsetRect(r, Width(r) / 2 * offset / 100, Height(r) / 2 * offset / 100);
    return {Point(MidX(r), MidY(r)), Width(r) / 2, Height(r) / 2, Width(I) / 2, Height(I) / 2};
}

// Odd points lie on the inner ellipse, even ones on the outer.
Point starPoint(const StarRadii& radii, int i, Point unit)
{
    return (i % 2) ? mapped(radii.centre, radii.innerX, radii.innerY, unit)
                   : mapped(radii.centre, radii.outerX, radii.outerY, unit);
}

} // namespace

void appendBezierPathWithStarInRect(BezierPath& path, const Rect& r, float offset, int count)
{
    const int n = clampedCount(count);
    const StarRadii radii = starRadii(r, offset);
    // Tips and inner corners take turns, so a count of 5 gives 10 points 36 degrees apart, with
    // tips at multiples of 72.
    const double step = 360.0 / (2 * n);
    path.moveToPoint(Point(MidX(r), MinY(r)));
    for (int i = 1; i < 2 * n; ++i)
        path.lineToPoint(starPoint(radii, i, turned(i * step, 0, -1)));
    path.closePath();
}

BezierPath bezierPathWithStarInRect(const Rect& r, float offset, int count)
{
    return newPath(appendBezierPathWithStarInRect, r, offset, count);
}

void appendBezierPathWithCogInRect(BezierPath& path, const Rect& r, float offset, int count)
{
    const int n = clampedCount(count);
    const StarRadii radii = starRadii(r, offset);
    const double step = 360.0 / (2 * n);
    // On the unit circle each of the 2 * n places has about 3.14 / n of the rim. A flat takes 2 /
    // n of it and the slanted flank the rest, a share that holds for larger counts because both
    // shrink with n.
    const double halfWidth = 1.0 / n;
    for (int i = 0; i < 2 * n; ++i) {
        // Two steps make one whole tooth, so adding 2 moves only the starting point and a tooth
        // still sits at the middle of the minY side. With 8 teeth the step is 22.5 and drawing
        // starts at 45 degrees.
        const double theta = (i + 2) * step;
        // a and b are the ends of one flat, a tooth top for even i and a gap floor for odd i; the
        // line from b to the next a is the flank.
        const Point a = starPoint(radii, i, turned(theta, -halfWidth, -1));
        const Point b = starPoint(radii, i, turned(theta, halfWidth, -1));
        if (i == 0)
            path.moveToPoint(a);
        else
            path.lineToPoint(a);
        path.lineToPoint(b);
    }
    path.closePath();
}

BezierPath bezierPathWithCogInRect(const Rect& r, float offset, int count)
{
    return newPath(appendBezierPathWithCogInRect, r, offset, count);
}

// ---- arrows

void appendBezierPathWithArrowInRect(BezierPath& path, const Rect& r, Point inset)
{
    // inset.x is the length of the head and may take the whole width. inset.y is the margin beside
    // the shaft, capped so the shaft stays at least 4 thick. A 100 by 40 arrow with inset (30, 10)
    // has a head 30 long and a shaft 20 thick.
    const Rect I = InsetRect(r, std::min(inset.x, Width(r)), std::min(inset.y, Height(r) / 2 - 2));
    path.moveToPoint(Point(MinX(r), MinY(I)));
    path.lineToPoint(Point(MaxX(I), MinY(I)));
    path.lineToPoint(Point(MaxX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MidY(r)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MaxX(I), MaxY(I)));
    path.lineToPoint(Point(MinX(r), MaxY(I)));
    path.closePath();
}

BezierPath bezierPathWithArrowInRect(const Rect& r, Point inset)
{
    return newPath(appendBezierPathWithArrowInRect, r, inset);
}

void appendBezierPathWithDoubleArrowInRect(BezierPath& path, const Rect& r, Point inset)
{
    // Two heads share the width here, so each is held to 2 less than half of it, which leaves a
    // shaft at least 4 long.
    const Rect I = InsetRect(r, std::min(inset.x, Width(r) / 2 - 2),
                             std::min(inset.y, Height(r) / 2 - 2));
    path.moveToPoint(Point(MinX(r), MidY(r)));
    path.lineToPoint(Point(MinX(I), MinY(r)));
    path.lineToPoint(Point(MinX(I), MinY(I)));
    path.lineToPoint(Point(MaxX(I), MinY(I)));
    path.lineToPoint(Point(MaxX(I), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MidY(r)));
    path.lineToPoint(Point(MaxX(I), MaxY(r)));
    path.lineToPoint(Point(MaxX(I), MaxY(I)));
    path.lineToPoint(Point(MinX(I), MaxY(I)));
    path.lineToPoint(Point(MinX(I), MaxY(r)));
    path.closePath();
}

BezierPath bezierPathWithDoubleArrowInRect(const Rect& r, Point inset)
{
    return newPath(appendBezierPathWithDoubleArrowInRect, r, inset);
}

void appendBezierPathWithArrowheadInRect(BezierPath& path, const Rect& r, float inset)
{
    path.moveToPoint(Point(MinX(r), MinY(r)));
    path.lineToPoint(Point(MaxX(r), MidY(r)));
    path.lineToPoint(Point(MinX(r), MaxY(r)));
    // The inset is the depth of the notch in the back edge: 0 leaves a plain triangle, and at the
    // full width the notch reaches the tip.
    path.lineToPoint(Point(MinX(r) + std::min(Width(r), inset), MidY(r)));
    path.closePath();
}

BezierPath bezierPathWithArrowheadInRect(const Rect& r, float inset)
{
    return newPath(appendBezierPathWithArrowheadInRect, r, inset);
}

// ---- shapes with random jitter

void appendBezierPathWithCloudInRect(BezierPath& path, const Rect& r, int count)
{
    const int n = clampedCount(count);
    RandomGenerator generator(kCloudSeed);
    std::vector<BezierPath> circles;
    circles.reserve(size_t(n) + 1);
    // This circle of radius 40 fills the middle, which the ring of smaller circles might leave
    // open.
    circles.push_back(BezierPath::bezierPathWithOvalInRect(Rect(-40, -40, 80, 80)));
    for (int i = 0; i < n; ++i) {
        const float f = generator.nextFraction();
        // Fewer puffs are made larger to span the ring: before jitter 10 puffs are 30 wide and 5
        // are 40. With centres 30 from the origin they reach at least 40 + 50 / n, so each shows
        // beyond the middle circle.
        const float diameter = 100.0f / n + 20 + 10 * f;
        const Point c = turned(i * 360.0 / n, 30, 0);
        circles.push_back(BezierPath::bezierPathWithOvalInRect(
            Rect(c.x - diameter / 2, c.y - diameter / 2, diameter, diameter)));
    }
    BezierPath outline = outlineBezierPaths(circles);
    // Only the proportions above matter, since the size is set here. The fitting works on a local
    // path because fitting the caller's path would also move what it already holds.
    fitPathToRect(outline, r);
    path.appendBezierPath(outline);
}

BezierPath bezierPathWithCloudInRect(const Rect& r, int count)
{
    return newPath(appendBezierPathWithCloudInRect, r, count);
}

void appendBezierPathWithExclaimInRect(BezierPath& path, const Rect& r, float offset, int count)
{
    const int n = clampedCount(count);
    const StarRadii radii = starRadii(r, offset);
    const double step = 360.0 / (2 * n);
    RandomGenerator generator(kExclaimSeed);
    path.moveToPoint(Point(MidX(r), MinY(r)));
    double angle = 0;
    for (int i = 1; i < 2 * n; ++i) {
        angle += step;
        // The length is drawn before the angle; swapping the two draws would give a different
        // outline from the same seed. No fitting follows, so with an outer radius of 100 a tip can
        // reach 110.
        const float s = Util::randomFloatFrom(generator, 0.9f, 1.1f);
        // The jitter stays in the running angle, so the points wander a little around the rim.
        angle += Util::randomFloatFrom(generator, -2, 2);
        path.lineToPoint(starPoint(radii, i, turned(angle, 0, -s)));
    }
    path.closePath();
}

BezierPath bezierPathWithExclaimInRect(const Rect& r, float offset, int count)
{
    return newPath(appendBezierPathWithExclaimInRect, r, offset, count);
}

void appendBezierPathWithExclaim2InRect(BezierPath& path, const Rect& r, float offset, int count)
{
    // The odd total makes the last index even: a count of 8 gives indices 0 to 16, a start point
    // followed by 8 pairs of control and rim point.
    const int m = 2 * clampedCount(count) + 1;
    // The mean distance of the controls from the centre, as a share of the radius: offset 40 gives
    // 0.6, jittered between 0.5 and 0.7.
    const float t = (100 - offset) / 100;
    const Point centre(MidX(r), MidY(r));
    const float rx = Width(r) / 2, ry = Height(r) / 2;
    RandomGenerator generator(kExclaim2Seed);
    Point first, control;
    for (int i = 0; i < m; ++i) {
        const float s = (i % 2) ? Util::randomFloatFrom(generator, t - 0.1f, t + 0.1f)
                                : Util::randomFloatFrom(generator, 0.9f, 1.1f);
        const Point p = mapped(centre, rx, ry, turned(i * 360.0 / m, s, 0));
        if (i == 0) {
            first = p;
            path.moveToPoint(p);
        } else if (i % 2) {
            // Kept for the next, even step, which uses it as both controls of its curve and so
            // pulls the rim inwards between two points.
            control = p;
        } else {
            // The last curve returns to the first point, closing the rim smoothly.
            path.curveToPoint(i == m - 1 ? first : p, control, control);
        }
    }
    path.closePath();
}

BezierPath bezierPathWithExclaim2InRect(const Rect& r, float offset, int count)
{
    return newPath(appendBezierPathWithExclaim2InRect, r, offset, count);
}

void appendBezierPathWithRoughOvalInRect(BezierPath& path, const Rect& r, int roughness)
{
    // Leaves some room for the wobble, as the controls can lie at 1.1 times the radius.
    const Rect I = InsetRect(r, 5, 5);
    const float rx = Width(I) / 2, ry = Height(I) / 2;
    const Point centre(MidX(r), MidY(r));
    const int N = 2 * clampedCount(roughness);
    const double step = 360.0 / N;
    // Sets how far the controls trail the end point of their curve, 3 * q and q in unit space.
    // With N = 20 that is 0.1125 and 0.0375, against about 0.314 of rim for each step.
    const double q = 0.75 / N;
    RandomGenerator generator(kRoughOvalSeed);
    // i = N is included because its angle is 360 degrees, which brings the last curve back to the
    // starting point.
    for (int i = 0; i <= N; ++i) {
        // The two draws made at i = 0 go unused but still advance the generator, so skipping them
        // would change every later curve.
        const float a = Util::randomFloatFrom(generator, -1.1f, -0.9f);
        const float b = Util::randomFloatFrom(generator, -1.1f, -0.9f);
        const double angle = i * step;
        const Point c1 = mapped(centre, rx, ry, turned(angle, -3 * q, a));
        const Point c2 = mapped(centre, rx, ry, turned(angle, -q, b));
        const Point p = mapped(centre, rx, ry, turned(angle, 0, -1));
        if (i == 0)
            path.moveToPoint(p);
        else
            path.curveToPoint(p, c1, c2);
    }
}

BezierPath bezierPathWithRoughOvalInRect(const Rect& r, int roughness)
{
    return newPath(appendBezierPathWithRoughOvalInRect, r, roughness);
}

// ---- shapes built in a frame of their own

void appendBezierPathWithSpaceOvalInRect(BezierPath& path, const Rect& r)
{
    // One quarter of the outline around the origin: a corner ornament and the bulge that follows
    // it. The other three are the same points turned.
    static constexpr Point P[11] = {{-38, -25}, {-38, -38}, {-25, -25}, {-25, -38},
                                    {-13, -50}, {13, -50},  {25, -38},  {-35, -35},
                                    {-35, -27}, {-27, -27}, {-27, -35}};
    BezierPath shape;
    shape.moveToPoint(P[0]);
    for (int quarter = 0; quarter < 4; ++quarter) {
        Point Q[11];
        for (int i = 0; i < 11; ++i)
            Q[i] = turned(quarter * 90.0, P[i].x, P[i].y);
        shape.curveToPoint(Q[1], Q[8], Q[7]);
        shape.lineToPoint(Q[1]);
        shape.lineToPoint(Q[2]);
        shape.curveToPoint(Q[3], Q[9], Q[10]);
        // Q[6] is also Q[0] of the next quarter: (-38, -25) turned by 90 degrees is (25, -38). The
        // quarters join without a move, and the fourth ends at P[0]. Edits to P must keep this
        // match.
        shape.curveToPoint(Q[6], Q[4], Q[5]);
    }
    shape.closePath();
    fitPathToRect(shape, r);
    path.appendBezierPath(shape);
}

BezierPath bezierPathWithSpaceOvalInRect(const Rect& r)
{
    return newPath(appendBezierPathWithSpaceOvalInRect, r);
}

void appendBezierPathWithHeartInRect(BezierPath& path, const Rect& r, float inset)
{
    const float x = MinX(r), y = MinY(r), w = Width(r), h = Height(r);
    // The notch goes no deeper than half the height.
    const float d = std::min(h / 2, inset);
    const Point tip(MidX(r), MaxY(r));
    const Point notch(MidX(r), y + d);
    // Each half passes through its lobe's side at a quarter and its top at three quarters.
    Point leftC1 = tip, leftC2 = notch, rightC1 = notch, rightC2 = tip;
    // These fixed parameters make the solver succeed, so the starting values of the controls are
    // replaced. In a 100 by 100 rectangle at the origin the left half passes through (0, 60) and
    // (10, 0).
    findBezierTangents(tip, notch, 0.25f, 0.75f, Point(x, y + 0.6f * h),
                       Point(MidX(r) - 0.4f * w, y), &leftC1, &leftC2);
    // This half is drawn from notch to tip, so it meets the top point first, at 0.25, and the side
    // point at 0.75, mirroring the left half.
    findBezierTangents(notch, tip, 0.25f, 0.75f, Point(MidX(r) + 0.4f * w, y),
                       Point(MaxX(r), y + 0.6f * h), &rightC1, &rightC2);
    BezierPath heart;
    heart.moveToPoint(tip);
    heart.curveToPoint(notch, leftC1, leftC2);
    heart.curveToPoint(tip, rightC1, rightC2);
    heart.closePath();
    // The curves swing out past the points they pass through: in that 100 by 100 rectangle the
    // left one is at x = -10 halfway along. Fitting brings the whole heart back inside.
    fitPathToRect(heart, r);
    path.appendBezierPath(heart);
}

BezierPath bezierPathWithHeartInRect(const Rect& r, float inset)
{
    return newPath(appendBezierPathWithHeartInRect, r, inset);
}

// Finds the two controls of a cubic from p0 to p3 that passes through q1 at t1 and q2 at t2. On
// false the outputs are left as they were, and either pointer may be null.
bool findBezierTangents(Point p0, Point p3, float t1, float t2, Point q1, Point q2, Point* c1,
                        Point* c2)
{
    // Written as a negated test so that NaN parameters are refused too.
    if (!(t1 > 0 && t1 < 1 && t2 > 0 && t2 < 1 && t1 < t2))
        return false;
    const double T1 = t1, T2 = t2, U1 = 1 - T1, U2 = 1 - T2;
    // The weights of the two controls at each parameter; e and f below are those of the end
    // points. For 0.25 a1 is about 0.422 and b1 about 0.141.
    const double a1 = 3 * U1 * U1 * T1, b1 = 3 * U1 * T1 * T1;
    const double a2 = 3 * U2 * U2 * T2, b2 = 3 * U2 * T2 * T2;
    // Equals 9 * T1 * U1 * T2 * U2 * (T2 - T1), so it nears zero as the parameters approach each
    // other or the ends. For 0.25 and 0.75 it is about 0.158.
    const double det = a1 * b2 - b1 * a2;
    if (det == 0)
        return false;
    const double e1 = U1 * U1 * U1, f1 = T1 * T1 * T1, e2 = U2 * U2 * U2, f2 = T2 * T2 * T2;
    // What remains of each target once the end points' share is taken off; the controls must
    // supply it. The two equations are then solved by Cramer's rule, separately for x and y.
    const double r1x = q1.x - e1 * p0.x - f1 * p3.x, r1y = q1.y - e1 * p0.y - f1 * p3.y;
    const double r2x = q2.x - e2 * p0.x - f2 * p3.x, r2y = q2.y - e2 * p0.y - f2 * p3.y;
    if (c1)
        *c1 = Point(float((b2 * r1x - b1 * r2x) / det), float((b2 * r1y - b1 * r2y) / det));
    if (c2)
        *c2 = Point(float((a1 * r2x - a2 * r1x) / det), float((a1 * r2y - a2 * r1y) / det));
    return true;
}
