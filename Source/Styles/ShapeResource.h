// Outline resources: what the registry answers for the style key "shape_shapeID" (panels,
// captions, balloon bodies). An outline resource gives the outline of an element or part for a
// frame. Resources are shared by every element that uses them and keep no per-element state.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <memory>

class Object;

class ShapeResource
{
public:
    ShapeResource() = default;
    ShapeResource(const ShapeResource&) = delete;
    ShapeResource& operator=(const ShapeResource&) = delete;
    virtual ~ShapeResource();

    // A new outline for the object in the frame, in the frame's coordinate space. The object
    // answers the shape style values (valueForKey); it may be null. Here: the frame's rectangle.
    virtual BezierPath shapeForObject(const Object* object, const Rect& frame) const;
};
