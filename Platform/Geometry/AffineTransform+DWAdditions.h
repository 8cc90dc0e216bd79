// Transforms the drawing and editing code builds again and again. In each sequence below every
// step is appended to the previous ones, so a point goes through the first step first.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"

#include <QStringList>

// Translate by -aroundPoint, scale by (sx, yBy), translate back.
AffineTransform transformToScaleXBy(float sx, float yBy, Point aroundPoint);
// Maps the source rectangle onto the target one: translate by -source origin, scale by the
// ratio of the sizes, translate by +target origin.
AffineTransform transformFromRect(const Rect& source, const Rect& toRect);
// Translate by -aroundPoint, rotate (positive degrees counter-clockwise when y points up),
// translate back.
AffineTransform transformToRotateByDegrees(float degrees, Point aroundPoint);
// Maps the segment from1-to1 onto toLineFrom-to2 by moving, turning and stretching along the
// segment only (nothing across it). The identity when either segment has no length.
AffineTransform transformFromLineFrom(Point from1, Point to1, Point toLineFrom, Point to2);

// The image of a rectangle taken from the images of its edge midpoints: exact for
// translations and axis scalings (a mirroring gives a negative width or height); not a
// bounding box under rotation.
Rect transformRect(const AffineTransform& transform, const Rect& r);

// Logs the six matrix entries as "transform dump:", "m11: %f m12: %f", "m21: %f m22: %f" and
// "tX: %f tY: %f", and answers those four lines.
QStringList dump(const AffineTransform& transform);
