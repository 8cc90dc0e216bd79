#include "BrenkPathKit/BezierPath+dwBilb.h"

#include "BrenkPathKit/AffineTransform+bilb.h"
#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BrenkPathKit.h"
#include "Platform/Geometry/DWGeometry.h"

#include <cmath>

namespace {

// A parameter that addresses something: not negative and not NaN. Whole values are corners.
struct BendAddress
{
    int index = -1;
    float fraction = 0;
    bool valid = false;
    bool corner = false;
};

BendAddress addressOf(float parameter)
{
    BendAddress a;
    // Also refuses NaN and values no int can hold.
    if (!(parameter >= 0) || !(parameter < 1e9f))
        return a;
    const float whole = std::floor(parameter);
    a.index = int(whole);
    a.fraction = parameter - whole;
    a.corner = a.fraction == 0;
    a.valid = true;
    return a;
}

Point cornerPoint(const std::vector<DWBezier>& segments, int corner)
{
    if (corner < int(segments.size()))
        return segments[size_t(corner)].from();
    return segments.back().to();
}

float length(Point v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Writes the edited run back into the path, closed exactly when the path was.
void writeBack(BezierPath& path, const std::vector<DWBezier>& segments)
{
    const bool closed = isClosed(path);
    setToBezierArray(path, segments, closed);
}

// Finds previous and next of an existing corner; false when the corner has no segment on one
// side.
bool connectingSegments(const BezierPath& path, int corner, const std::vector<DWBezier>& segments,
                        int* previous, int* next)
{
    _connectingBezierIndexesForCorner(path, corner, segments, previous, next);
    return *previous >= 0 && *next >= 0;
}

} // namespace

float findBendParameterForPoint(const BezierPath& path, Point point, float cornerTolerance,
                                float sideTolerance)
{
    const std::vector<DWBezier> segments = bezierArray(path);
    for (size_t i = 0; i < segments.size(); ++i) {
        const int hit = segments[i].hitTestControlPoint(point, cornerTolerance);
        if (hit == 0)
            return float(i);
        if (hit == 3)
            return float(i + 1);
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        float t = 0;
        float distance = 0;
        segments[i].closestPointOnBezier(point, &t, &distance);
        if (distance < sideTolerance)
            return float(i) + t;
    }
    return -1;
}

bool isBendParameterCorner(const BezierPath&, float parameter)
{
    return parameter - std::floor(parameter) == 0;
}

Point pointForBendParameter(const BezierPath& path, float parameter)
{
    const std::vector<DWBezier> segments = bezierArray(path);
    if (segments.empty())
        return Point();
    if (!(parameter > 0))
        parameter = 0;
    if (parameter >= float(segments.size()))
        return segments.back().to();
    const float whole = std::floor(parameter);
    return segments[size_t(whole)].pointForParameter(parameter - whole);
}

std::optional<BezierPath> bezierPathByBendingParameter(const BezierPath& path, float parameter,
                                                       Point toPoint)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid)
        return std::nullopt;
    if (a.corner)
        return _bendCorner(path, a.index, toPoint);
    return _bendSideParameter(path, parameter, toPoint);
}

std::optional<BezierPath> _bendCorner(const BezierPath& path, int corner, Point toPoint)
{
    std::vector<DWBezier> segments = bezierArray(path);
    if (corner < 0 || corner > int(segments.size()) || segments.empty())
        return std::nullopt;
    int previous = -1;
    int next = -1;
    _connectingBezierIndexesForCorner(path, corner, segments, &previous, &next);

    if (previous >= 0 && previous == next) {
        // A loop of one segment that starts and ends at the corner: turning it about its own
        // (zero-length) chord has no meaning, and collapsing it would lose the outline. Both
        // ends move to the point.
        segments[size_t(previous)].setFrom(toPoint);
        segments[size_t(previous)].setTo(toPoint);
        return bezierPathFromBezierArray(segments, isClosed(path));
    }

    // The control points turn and scale with the side, so the side keeps its shape. A side
    // whose ends coincide has no transform and only has its end moved.
    if (previous >= 0) {
        DWBezier& side = segments[size_t(previous)];
        const Point start = side.from();
        if (const auto t = transformFromScalingLineFromPoint(start, side.to(), start, toPoint))
            side.transformUsingAffineTransform(*t);
        side.setFrom(start);
        side.setTo(toPoint);
    }
    if (next >= 0) {
        DWBezier& side = segments[size_t(next)];
        const Point end = side.to();
        if (const auto t = transformFromScalingLineFromPoint(side.from(), end, toPoint, end))
            side.transformUsingAffineTransform(*t);
        side.setFrom(toPoint);
        side.setTo(end);
    }
    return bezierPathFromBezierArray(segments, isClosed(path));
}

std::optional<BezierPath> _bendSideParameter(const BezierPath& path, float parameter,
                                             Point toPoint)
{
    const BendAddress a = addressOf(parameter);
    std::vector<DWBezier> segments = bezierArray(path);
    if (!a.valid || a.index >= int(segments.size()))
        return std::nullopt;
    segments[size_t(a.index)].bendParam(a.fraction, toPoint);
    return bezierPathFromBezierArray(segments, isClosed(path));
}

void insertCornerPointAtBendingParameter(BezierPath& path, float parameter)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid || a.corner)
        return;
    std::vector<DWBezier> segments = bezierArray(path);
    if (a.index >= int(segments.size()))
        return;
    const auto halves = segments[size_t(a.index)].splitAtParameter(a.fraction);
    segments[size_t(a.index)] = halves[0];
    segments.insert(segments.begin() + a.index + 1, halves[1]);
    writeBack(path, segments);
}

void removeCornerPointAtBendingParameter(BezierPath& path, float parameter)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid || !a.corner)
        return;
    std::vector<DWBezier> segments = bezierArray(path);
    if (segments.empty() || a.index > int(segments.size()))
        return;
    int previous = -1;
    int next = -1;
    // A single segment that both ends and starts at the corner would be joined with itself
    // into nothing, losing the outline.
    if (!connectingSegments(path, a.index, segments, &previous, &next) || previous == next)
        return;

    const DWBezier& before = segments[size_t(previous)];
    const DWBezier& after = segments[size_t(next)];
    DWBezier joined = DWBezier::bezierWithStraightLineFrom(before.from(), after.to());
    if (!(before.isStraight() && after.isStraight())) {
        // Bent so that it still passes through the old corner, at the place the corner had
        // along the two sides.
        const float d1 = before.distanceFromStartToEnd();
        const float d2 = after.distanceFromStartToEnd();
        const float t = d1 + d2 > 0 ? d1 / (d1 + d2) : 0.5f;
        joined.bendParam(t, cornerPoint(segments, a.index));
    }
    segments[size_t(previous)] = joined;
    segments.erase(segments.begin() + next);
    writeBack(path, segments);
}

void straightenSegmentAtBendingParameter(BezierPath& path, float parameter)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid || a.corner)
        return;
    std::vector<DWBezier> segments = bezierArray(path);
    if (a.index >= int(segments.size()))
        return;
    DWBezier& side = segments[size_t(a.index)];
    side.setToStraightLineFrom(side.from(), side.to());
    writeBack(path, segments);
}

void straightenCornerAtBendingParameter(BezierPath& path, float parameter)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid || !a.corner)
        return;
    std::vector<DWBezier> segments = bezierArray(path);
    if (segments.empty() || a.index > int(segments.size()))
        return;
    int previous = -1;
    int next = -1;
    if (!connectingSegments(path, a.index, segments, &previous, &next))
        return;

    DWBezier& before = segments[size_t(previous)];
    DWBezier& after = segments[size_t(next)];
    const Point k = before.to();
    const Point a1(after.tanFrom().x - k.x, after.tanFrom().y - k.y);
    const Point b1(before.tanTo().x - k.x, before.tanTo().y - k.y);
    const float la = length(a1);
    const float lb = length(b1);
    // A handle on its corner has no direction; dividing by its length would write NaN into
    // the outline (and into the saved document).
    if (!(la > 0) || !(lb > 0))
        return;
    Point u(a1.x / la - b1.x / lb, a1.y / la - b1.y / lb);
    const float lu = length(u);
    if (!(lu > 0) || !std::isfinite(lu))
        return;
    u = Point(u.x / lu, u.y / lu);
    before.setTanTo(Point(k.x - lb * u.x, k.y - lb * u.y));
    after.setTanFrom(Point(k.x + la * u.x, k.y + la * u.y));
    writeBack(path, segments);
}

std::optional<BezierPath> bezierPathForSegmentContainingBendParameter(const BezierPath& path,
                                                                      float parameter)
{
    const BendAddress a = addressOf(parameter);
    if (!a.valid || a.corner)
        return std::nullopt;
    const std::vector<DWBezier> segments = bezierArray(path);
    if (a.index >= int(segments.size()))
        return std::nullopt;
    return segments[size_t(a.index)].bezierPath();
}

void _connectingBezierIndexesForCorner(const BezierPath&, int corner,
                                       const std::vector<DWBezier>& bezierArray, int* previous,
                                       int* next)
{
    *previous = -1;
    *next = -1;
    if (bezierArray.empty() || corner < 0 || corner > int(bezierArray.size()))
        return;
    const Point k = cornerPoint(bezierArray, corner);
    for (size_t i = 0; i < bezierArray.size(); ++i) {
        if (*previous < 0 && DWEqualPoints(bezierArray[i].to(), k, kPointEqualTolerance))
            *previous = int(i);
        if (*next < 0 && DWEqualPoints(bezierArray[i].from(), k, kPointEqualTolerance))
            *next = int(i);
    }
}
