/*
 * Works out where a ring picture stands between two placements and whether a point hits it. Hit
 * tests map the view point back through the inverse of the wanted placement's transform and
 * compare it with an upright rectangle, so turned and scaled pictures need no special case.
 */
#include "Palettes/ActiveAreaLayer.h"

#include <algorithm>
#include <cmath>

namespace {

float mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

// All four edges count as inside.
bool insideRect(const Rect& rect, const QPointF& point)
{
    return point.x() >= rect.origin.x && point.y() >= rect.origin.y && point.x() <= rect.origin.x + rect.size.width
        && point.y() <= rect.origin.y + rect.size.height;
}

}  // namespace

LayerPlacement LayerPlacement::interpolated(const LayerPlacement& from, const LayerPlacement& to, float t)
{
    LayerPlacement result;
    result.position = Point(mix(from.position.x, to.position.x, t), mix(from.position.y, to.position.y, t));
    result.scale = mix(from.scale, to.scale, t);
    // Brings the turn into -180 to 180 degrees. From 350 to 10 the difference is -340, which
    // becomes 20, so halfway the rotation is 360 rather than 180.
    float turn = std::fmod(to.rotation - from.rotation, 360.0f);
    if (turn > 180.0f)
        turn -= 360.0f;
    else if (turn < -180.0f)
        turn += 360.0f;
    result.rotation = from.rotation + turn * t;
    result.opacity = mix(from.opacity, to.opacity, t);
    // The higher depth holds until the move ends, so a picture going back does not drop behind
    // others midway.
    result.zPosition = t < 1.0f ? std::max(from.zPosition, to.zPosition) : to.zPosition;
    return result;
}

static QTransform placementTransform(const Size& size, const LayerPlacement& placement, float extraScale)
{
    // The calls apply to a point in reverse order: centre on the origin, scale, turn, then move.
    // With size 100 by 50, scale 0.5, no turn and position (200, 100), the top-left corner lands
    // on (175, 87.5).
    QTransform transform;
    transform.translate(placement.position.x, placement.position.y);
    transform.rotate(placement.rotation);
    const qreal scale = qreal(placement.scale) * extraScale;
    transform.scale(scale, scale);
    transform.translate(-size.width / 2.0, -size.height / 2.0);
    return transform;
}

QTransform ActiveAreaLayer::transform(const LayerPlacement& placement, float extraScale) const
{
    return placementTransform(_size, placement, extraScale);
}

bool ActiveAreaLayer::activeAreaContains(Point viewPoint) const
{
    // An invisible picture cannot be picked, and a zero scale would have no inverse.
    if (_placement.opacity <= 0.0f || _placement.scale <= 0.0f)
        return false;
    bool invertible = false;
    const QTransform inverse = transform(_placement).inverted(&invertible);
    return invertible && insideRect(_activeArea, inverse.map(QPointF(viewPoint.x, viewPoint.y)));
}

// Same test as activeAreaContains(), but against the whole picture.
bool ActiveAreaLayer::contains(Point viewPoint) const
{
    if (_placement.opacity <= 0.0f || _placement.scale <= 0.0f)
        return false;
    bool invertible = false;
    const QTransform inverse = transform(_placement).inverted(&invertible);
    return invertible && insideRect(Rect(ZeroPoint, _size), inverse.map(QPointF(viewPoint.x, viewPoint.y)));
}
