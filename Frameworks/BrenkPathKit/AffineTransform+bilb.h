// Transforms that fit one triangle or line onto another: outline bending turns and scales a
// side's control points with the side, and shape and tail artwork is placed between three
// points with them.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"

#include <optional>

// The affine transform taking source[i] to dest[i] for i = 0, 1, 2. Three source points on
// one line have no such transform: the answer is then nothing, and callers skip the step.
std::optional<AffineTransform> transformTranslating3Points(const Point source[3],
                                                           const Point dest[3]);

// The same with the six points given one by one.
std::optional<AffineTransform> transformTranslatingSourcePoint1(Point sourcePoint1,
                                                                Point sourcePoint2,
                                                                Point sourcePoint3,
                                                                Point destPoint1,
                                                                Point destPoint2,
                                                                Point destPoint3);

// The transform taking a to c and b to d by translation, rotation and uniform scaling: a point
// one unit to the left of the line a-b lands |d - c| / |b - a| units to the left of c-d.
// Nothing when a and b coincide.
std::optional<AffineTransform> transformFromScalingLineFromPoint(Point a, Point b, Point c,
                                                                 Point d);
