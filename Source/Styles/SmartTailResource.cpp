#include "Styles/SmartTailResource.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"

#include <algorithm>

SmartTailResource::SmartTailResource(int type)
    : _tail_type(type)
{
}

std::shared_ptr<SmartTailResource> SmartTailResource::smartTailResourceWithType(int type)
{
    return std::make_shared<SmartTailResource>(type);
}

BezierPath SmartTailResource::_thoughtTailOnPath(const BezierPath& spine, float size)
{
    const std::vector<DWBezier> segments = bezierArray(spine);
    float length = 0;
    for (const DWBezier& segment : segments)
        length += segment.arcLength();

    float r = 0.5f * size;
    if (double(r) > 0.33 * double(length))
        r = float(0.33 * double(length));
    float c = std::max(2.0f, r);
    const float cmax = 3 * c;
    const float g = (length - c) / (length - 3 * c);

    BezierPath result;
    float d = length;
    while (d > 0) {
        // The segment holding the arc-length position d, and the position on it.
        size_t index = 0;
        float before = 0;
        for (; index < segments.size(); ++index) {
            const float segmentLength = segments[index].arcLength();
            if (before + segmentLength >= d || index + 1 == segments.size())
                break;
            before += segmentLength;
        }
        const Point p = segments[index].pointAtArcLength(d - before);
        BezierPath oval = BezierPath::bezierPathWithOvalInRect(
            Rect(p.x - 0.25f * c, p.y - 0.25f * c, 0.5f * c, 0.5f * c));
        result.appendBezierPath(area(oval) < 0 ? oval.bezierPathByReversingPath() : oval);

        d -= c;
        if (d <= 0)
            break;
        c = std::min(cmax, c * g);
        if (c < 1.0f)
            break;
    }
    return result;
}

BezierPath SmartTailResource::_lightningTailOnPath(const BezierPath& spine, float size)
{
    const float h = 0.5f * size;
    const Point points[] = {Point(0, h),       Point(0, -h),  Point(16, -1.5f * h), Point(14, 0.5f * h),
                            Point(20, 0),      Point(12, 1.5f * h), Point(14, -0.5f * h)};
    BezierPath zigzag;
    zigzag.appendBezierPathWithPoints(points, int(std::size(points)));
    zigzag.closePath();
    if (area(zigzag) < 0)
        zigzag = zigzag.bezierPathByReversingPath();
    return bezierPathWarpedOnPath(zigzag, spine);
}

std::optional<BezierPath> SmartTailResource::_bezierPathWarpedOnPath(const BezierPath& spine,
                                                                     float size) const
{
    switch (_tail_type) {
    case 0:
        return _thoughtTailOnPath(spine, size);
    case 1:
        return _lightningTailOnPath(spine, size);
    default:
        return std::nullopt;
    }
}

std::optional<BezierPath> SmartTailResource::tailFrom(Point from, Point to, float size,
                                                      const BezierPath* baseLine) const
{
    return _bezierPathWarpedOnPath(baseLine ? *baseLine : defaultSpine(from, to, size), size);
}
