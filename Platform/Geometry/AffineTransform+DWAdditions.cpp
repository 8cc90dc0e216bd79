/*
 * Builds transforms that scale or rotate about a point, or carry one rectangle or line segment
 * onto another, by chaining simple steps. Each builder first moves its reference point to the
 * origin, scales or rotates there, then moves to the final place, so the order of the steps
 * matters. The remaining functions map a rectangle through a transform and log its coefficients.
 */
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Core/Numbers.h"

#include <QDebug>

namespace {

// A transform made of steps, each acting after the ones before it.
class Steps
{
public:
    Steps& then(const AffineTransform& step)
    {
        _transform.appendTransform(step);
        return *this;
    }
    // Returned by value, because the builders call this on a temporary that dies with the
    // statement.
    AffineTransform result() const { return _transform; }

private:
    AffineTransform _transform;
};

} // namespace

// The given point stays fixed: with sx 2 around x 4, x 10 becomes 6, then 12, then 16.
AffineTransform transformToScaleXBy(float sx, float yBy, Point aroundPoint)
{
    return Steps()
        .then(AffineTransform::translation(-aroundPoint.x, -aroundPoint.y))
        .then(AffineTransform::scaling(sx, yBy))
        .then(AffineTransform::translation(aroundPoint.x, aroundPoint.y))
        .result();
}

// The source needs a nonzero width and height, as both are divisors. From x 10, width 20 to x 100,
// width 40, x 15 becomes 5, then 10, then 110.
AffineTransform transformFromRect(const Rect& source, const Rect& toRect)
{
    return Steps()
        .then(AffineTransform::translation(-source.origin.x, -source.origin.y))
        .then(AffineTransform::scaling(toRect.size.width / source.size.width,
                                       toRect.size.height / source.size.height))
        .then(AffineTransform::translation(toRect.origin.x, toRect.origin.y))
        .result();
}

AffineTransform transformToRotateByDegrees(float degrees, Point aroundPoint)
{
    return Steps()
        .then(AffineTransform::translation(-aroundPoint.x, -aroundPoint.y))
        .then(AffineTransform::rotationByDegrees(degrees))
        .then(AffineTransform::translation(aroundPoint.x, aroundPoint.y))
        .result();
}

AffineTransform transformFromLineFrom(Point from1, Point to1, Point toLineFrom, Point to2)
{
    const float length1 = DWDistanceBetweenPoints(from1, to1);
    const float length2 = DWDistanceBetweenPoints(toLineFrom, to2);
    // Written as negated comparisons so that a NaN length is turned away along with a zero one,
    // before the division below.
    if (!(length1 > 0) || !(length2 > 0))
        return AffineTransform();
    // The angles are measured from +y, so the first segment lies on the y axis while it is
    // stretched: only its length changes.
    return Steps()
        .then(AffineTransform::translation(-from1.x, -from1.y))
        .then(AffineTransform::rotationByDegrees(-DWAngleBetweenPoints(from1, to1)))
        .then(AffineTransform::scaling(1, length2 / length1))
        .then(AffineTransform::rotationByDegrees(DWAngleBetweenPoints(toLineFrom, to2)))
        .then(AffineTransform::translation(toLineFrom.x, toLineFrom.y))
        .result();
}

// Maps the midpoints of the four edges, not the corners. A mirroring scale gives a negative size:
// x 0, width 4 under sx -1 comes out as x 0, width -4.
Rect transformRect(const AffineTransform& transform, const Rect& r)
{
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    const Point left = transform.transformPoint(Point(x, y + h / 2));
    const Point right = transform.transformPoint(Point(x + w, y + h / 2));
    const Point bottom = transform.transformPoint(Point(x + w / 2, y));
    const Point top = transform.transformPoint(Point(x + w / 2, y + h));
    return Rect(left.x, bottom.y, right.x - left.x, top.y - bottom.y);
}

QStringList dump(const AffineTransform& transform)
{
    const QStringList lines = {
        QStringLiteral("transform dump:"),
        QStringLiteral("m11: %1 m12: %2").arg(formatFixed(transform.m11), formatFixed(transform.m12)),
        QStringLiteral("m21: %1 m22: %2").arg(formatFixed(transform.m21), formatFixed(transform.m22)),
        QStringLiteral("tX: %1 tY: %2").arg(formatFixed(transform.tX), formatFixed(transform.tY)),
    };
    // Without noquote, qInfo would put quotation marks around each QString.
    for (const QString& line : lines)
        qInfo().noquote() << line;
    return lines;
}
