/*
 * Gives outline resources without their own override the plain frame rectangle.
 */
#include "Styles/ShapeResource.h"

ShapeResource::~ShapeResource() = default;

BezierPath ShapeResource::shapeForObject(const Object*, const Rect& frame) const
{
    return BezierPath::bezierPathWithRect(frame);
}
