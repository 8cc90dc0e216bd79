#include "BrenkPathKit/AffineTransform+bilb.h"

#include <cmath>

namespace {

// The transform taking (0, 0), (1, 0) and (0, 1) to p0, p1 and p2.
AffineTransform unitTriangleTo(Point p0, Point p1, Point p2)
{
    return AffineTransform(p1.x - p0.x, p1.y - p0.y, p2.x - p0.x, p2.y - p0.y, p0.x, p0.y);
}

bool isFinite(const AffineTransform& t)
{
    return std::isfinite(t.m11) && std::isfinite(t.m12) && std::isfinite(t.m21)
        && std::isfinite(t.m22) && std::isfinite(t.tX) && std::isfinite(t.tY);
}

} // namespace

std::optional<AffineTransform> transformTranslating3Points(const Point source[3],
                                                           const Point dest[3])
{
    const std::optional<AffineTransform> fromSource =
        unitTriangleTo(source[0], source[1], source[2]).inverted();
    if (!fromSource || !isFinite(*fromSource))
        return std::nullopt;
    AffineTransform result = unitTriangleTo(dest[0], dest[1], dest[2]);
    result.prependTransform(*fromSource);
    if (!isFinite(result))
        return std::nullopt;
    return result;
}

std::optional<AffineTransform> transformTranslatingSourcePoint1(Point sourcePoint1,
                                                                Point sourcePoint2,
                                                                Point sourcePoint3,
                                                                Point destPoint1,
                                                                Point destPoint2,
                                                                Point destPoint3)
{
    const Point source[3] = {sourcePoint1, sourcePoint2, sourcePoint3};
    const Point dest[3] = {destPoint1, destPoint2, destPoint3};
    return transformTranslating3Points(source, dest);
}

std::optional<AffineTransform> transformFromScalingLineFromPoint(Point a, Point b, Point c,
                                                                 Point d)
{
    // The third point of each triangle stands a quarter turn counter-clockwise from the line.
    const Point source[3] = {a, b, Point(a.x - (b.y - a.y), a.y + (b.x - a.x))};
    const Point dest[3] = {c, d, Point(c.x - (d.y - c.y), c.y + (d.x - c.x))};
    return transformTranslating3Points(source, dest);
}
