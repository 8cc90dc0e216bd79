/*
 * Computes the outline afresh on each call from the frame, the object's values and the type fixed
 * at construction; nothing is cached.
 */
#include "Styles/SmartShapeResource.h"

#include "Styles/BezierPath+DWAdditions.h"

SmartShapeResource::SmartShapeResource(int type)
    : _shape_type(type)
{
}

std::shared_ptr<SmartShapeResource> SmartShapeResource::smartShapeResourceWithType(int type)
{
    return std::make_shared<SmartShapeResource>(type);
}

BezierPath SmartShapeResource::shapeForObject(const Object* object, const Rect& frame) const
{
    return bezierPathWithSmartShapeRect(frame, object, _shape_type);
}
