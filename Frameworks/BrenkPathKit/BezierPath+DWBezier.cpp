#include "BrenkPathKit/BezierPath+DWBezier.h"

#include <cmath>
#include <span>

bool isClosed(const BezierPath& path)
{
    Point points[3];
    for (int i = path.elementCount() - 1; i >= 0; --i) {
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            continue;
        case BezierPathElement::ClosePath:
            return true;
        case BezierPathElement::LineTo:
        case BezierPathElement::CurveTo:
            return false;
        }
    }
    return false;
}

std::vector<DWBezier> bezierArrayWithNextIndex(const BezierPath& path, int* index, bool* closed)
{
    std::vector<DWBezier> result;
    int i = index ? *index : 0;
    if (closed)
        *closed = false;
    const int count = path.elementCount();
    if (i < 0 || i >= count)
        return result;
    result.reserve(size_t(count - i));

    Point current;
    Point start;
    Point points[3];
    for (; i < count; ++i) {
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            current = start = points[0];
            break;
        case BezierPathElement::LineTo: {
            DWBezier segment = DWBezier::bezierWithStraightLineFrom(current, points[0]);
            if (!segment.hasZeroLength())
                result.push_back(segment);
            current = points[0];
            break;
        }
        case BezierPathElement::CurveTo: {
            DWBezier segment = DWBezier::bezierWithPointFrom(current, points[0], points[1], points[2]);
            if (!segment.hasZeroLength())
                result.push_back(segment);
            current = points[2];
            break;
        }
        case BezierPathElement::ClosePath:
            if (std::fabs(current.x - start.x) >= 0.001f || std::fabs(current.y - start.y) >= 0.001f)
                result.push_back(DWBezier::bezierWithStraightLineFrom(current, start));
            if (closed)
                *closed = true;
            if (index)
                *index = i + 1;
            return result;
        }
    }
    if (index)
        *index = count;
    return result;
}

std::vector<DWBezier> bezierArray(const BezierPath& path)
{
    return bezierArrayWithNextIndex(path, nullptr, nullptr);
}

BezierPath bezierPathFromBezierArray(const std::vector<DWBezier>& array, bool close)
{
    BezierPath path;
    setToBezierArray(path, array, close);
    return path;
}

void setToBezierArray(BezierPath& path, const std::vector<DWBezier>& array, bool close)
{
    path.removeAllPoints();
    addBezierArray(path, array, close);
}

static float roundToHundredths(float v)
{
    // Half away from zero, as roundf does. Dividing the whole number of hundredths by 100 gives
    // the float nearest to the hundredth; multiplying by 0.01f is often one step off, so points
    // already on hundredths would move when written.
    return std::round(v * 100.0f) / 100.0f;
}

void addBezierArray(BezierPath& path, const std::vector<DWBezier>& array, bool close)
{
    addBezierArray(path, array.data(), array.size(), close);
}

void addBezierArray(BezierPath& path, const DWBezier* first, size_t count, bool close)
{
    Point previousEnd(-1e10f, -1e10f);
    bool drawn = false;
    for (const DWBezier& segment : std::span<const DWBezier>(first, count)) {
        // Segments without length are left out; the control polygon is as long as the curve is
        // (both are zero, or NaN, together) and costs no subdivision.
        const float length = segment.fastArcLength();
        if (!(length > 0) && !std::isnan(length))
            continue;
        const Point from(roundToHundredths(segment.from().x), roundToHundredths(segment.from().y));
        const Point to(roundToHundredths(segment.to().x), roundToHundredths(segment.to().y));
        if (!(std::fabs(from.x - previousEnd.x) < 0.5f) || !(std::fabs(from.y - previousEnd.y) < 0.5f)) {
            if (drawn)
                path.closePath();
            path.moveToPoint(from);
        }
        if (segment.isStraight())
            path.lineToPoint(to);
        else
            path.curveToPoint(to, segment.tanFrom(), segment.tanTo());
        previousEnd = to;
        drawn = true;
    }
    if (close && drawn)
        path.closePath();
}

std::vector<Point> cornerPoints(const BezierPath& path)
{
    std::vector<Point> corners;
    Point start;
    Point last;
    Point points[3];
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        Point p;
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            corners.push_back(points[0]);
            start = last = points[0];
            continue;
        case BezierPathElement::LineTo:
            p = points[0];
            break;
        case BezierPathElement::CurveTo:
            p = points[2];
            break;
        case BezierPathElement::ClosePath:
            continue;
        }
        if (!(p == last) && !(p == start)) {
            corners.push_back(p);
            last = p;
        }
    }
    return corners;
}
