// An outline resource of one of the 26 smart shapes: its outline is computed for each frame
// from the shape style values of the object it is drawn for.
#pragma once

#include "Styles/ShapeResource.h"

#include <cstdint>

class SmartShapeResource : public ShapeResource
{
public:
    explicit SmartShapeResource(int type);
    static std::shared_ptr<SmartShapeResource> smartShapeResourceWithType(int type);

    BezierPath shapeForObject(const Object* object, const Rect& frame) const override;

    int shape_type() const { return _shape_type; }

private:
    const std::int32_t _shape_type;
};
