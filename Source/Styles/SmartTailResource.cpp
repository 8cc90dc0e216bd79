#include "Styles/SmartTailResource.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"

#include <algorithm>
#include <cmath>

namespace {

// The largest page is 14400 points square: no oval further than its diagonal from the bubble
// along the spine can share a page with it. A head dragged or read far away thus costs no more
// ovals, nor outline work in the balloon, than a tail across the largest page.
constexpr double kFarthestOval = 20400;

// Walks the oval positions d and steps c of a thought tail forward without making ovals, to the
// first position within reach of the spine's start. The steps grow by g up to cmax, so the
// skipped stretch is summed in closed form: a head any distance away takes constant time.
void skipOvalsBeyond(double reach, float& d, float& c, float cmax, float g)
{
    double position = d;
    double step = c;
    if (step < cmax && g > 1) {
        // k steps while growing cover step (g^k - 1) / (g - 1), and keep growing while
        // step g^k stays within cmax.
        const double growth = std::log(double(g));
        const double growing = std::floor(std::log(double(cmax) / step) / growth);
        const double fitting = std::floor(std::log1p((position - reach) * (double(g) - 1) / step) / growth);
        const double k = std::max(0.0, std::min(growing, fitting));
        position -= step * std::expm1(k * growth) / (double(g) - 1);
        step *= std::exp(k * growth);
        if (k == growing && position - step > reach) {
            position -= step;
            step = cmax;
        }
    }
    // Steps that no longer grow: the remainder of the stretch is all that counts.
    if ((step >= cmax || g <= 1) && position > reach)
        position = reach + std::fmod(position - reach, step);
    d = float(position);
    c = float(step);
}

} // namespace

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
    if (!std::isfinite(length))
        return result;
    float d = length;
    Point previous;
    if (double(d) > kFarthestOval)
        skipOvalsBeyond(kFarthestOval, d, c, cmax, g);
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
        // Along a segment too long to measure, positions fall on its start: one oval there is
        // enough (a stack of equal ones would only cost the outline time).
        if (result.isEmpty() || !(p == previous)) {
            BezierPath oval = BezierPath::bezierPathWithOvalInRect(
                Rect(p.x - 0.25f * c, p.y - 0.25f * c, 0.5f * c, 0.5f * c));
            result.appendBezierPath(area(oval) < 0 ? oval.bezierPathByReversingPath() : oval);
        }
        previous = p;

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
