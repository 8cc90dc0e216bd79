// An outline resource drawn from SVG artwork: the artwork's outline (the base path) is
// stretched onto each frame without keeping its proportions.
//
// Made in two steps so that subclasses choose which of the artwork's paths make the outline:
// the factory reads the file into a vector brush, then asks the (most derived) _initBasePath.
#pragma once

#include "Styles/ShapeResource.h"

#include "BrenkPathKit/DWVectorBrush.h"

#include <QString>

#include <mutex>

class SVGShapeResource : public ShapeResource
{
public:
    SVGShapeResource() = default;

    // Reads the SVG file; a file that cannot be read (one logged line) gives an empty outline.
    static std::shared_ptr<SVGShapeResource> SVGShapeResourceWithPath(const QString& path);

    // Copies the base path and maps its bounds' corners (minX, minY), (minX, maxY) and
    // (maxX, maxY) onto the frame's. Artwork without area along an axis cannot be mapped by
    // three points: it is answered where it lies.
    BezierPath shapeForObject(const Object* object, const Rect& frame) const override;

    std::shared_ptr<DWVectorBrush> brush() const;
    void setBrush(std::shared_ptr<DWVectorBrush> brush);
    // The artwork's outline in the file's coordinates (after the subclass's choice).
    BezierPath basePath() const;
    void setBasePath(const BezierPath& basePath);

protected:
    // Reads the file into the brush, then builds the base path with _initBasePath.
    void initWithPath(const QString& path);
    // Every path of the brush, appended in order.
    virtual void _initBasePath();

    template <class T>
    static std::shared_ptr<T> makeWithPath(const QString& path)
    {
        auto resource = std::make_shared<T>();
        resource->initWithPath(path);
        return resource;
    }

private:
    mutable std::mutex _lock;  // guards _brush and _basePath
    std::shared_ptr<DWVectorBrush> _brush;
    BezierPath _basePath;
};
