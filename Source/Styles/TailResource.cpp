/*
 * Computes the curve a tail follows when no baseline is given, with a sideways bend.
 */
#include "Styles/TailResource.h"

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"

#include <cmath>

TailResource::~TailResource() = default;

BezierPath TailResource::defaultSpine(Point from, Point to, float size)
{
    const AffineTransform turn =
        AffineTransform::rotationByDegrees(DWAngleBetweenPoints(from, to) - 90.0f);

    // The side the spine bends to.
    float k = 4 * size;
    if ((from.y > to.y && from.x > to.x) || (from.y < to.y && from.x < to.x))
        k = -k;
    const float dx = std::fabs(to.x - from.x);
    const float dy = std::fabs(to.y - from.y);
    // Handled apart to avoid dividing by zero below.
    if (dx == 0 || dy == 0) {
        k = 0;
    } else {
        // With size 10, dx 30 and dy 60, k shrinks from 40 to 20. Equal distances divide by 1 and
        // leave it at 40.
        if (dy >= dx)
            k /= dy / dx;
        if (dx >= dy)
            k /= dx / dy;
    }

    const Point c = DWOffsetPoint(turn.transformPoint(Point(0, -size - k)), from);
    BezierPath spine;
    spine.moveToPoint(from);
    spine.curveToPoint(to, DWPointAlongLine(c, to, 0.5f), DWPointAlongLine(c, to, 0.75f));
    return spine;
}
