/*
 * Turns SVG artwork into one base outline and stretches a copy of it onto each requested frame.
 * Loading stores the brush first, then derives the outline from it. Both fields share a mutex
 * taken only inside the four accessors.
 */
#include "Styles/SVGShapeResource.h"

#include "BrenkPathKit/AffineTransform+bilb.h"

std::shared_ptr<SVGShapeResource> SVGShapeResource::SVGShapeResourceWithPath(const QString& path)
{
    return makeWithPath<SVGShapeResource>(path);
}

void SVGShapeResource::initWithPath(const QString& path)
{
    // The brush must be stored first, because _initBasePath reads it back through brush().
    setBrush(DWVectorBrush::vectorBrushWithSVGFile(path));
    _initBasePath();
}

void SVGShapeResource::_initBasePath()
{
    BezierPath base;
    // A null brush leaves the base path empty.
    if (const std::shared_ptr<DWVectorBrush> artwork = brush())
        for (const BezierPath& path : artwork->paths())
            base.appendBezierPath(path);
    setBasePath(base);
}

BezierPath SVGShapeResource::shapeForObject(const Object*, const Rect& frame) const
{
    BezierPath path = basePath();
    const Rect b = path.bounds();
    const Point source[3] = {Point(MinX(b), MinY(b)), Point(MinX(b), MaxY(b)), Point(MaxX(b), MaxY(b))};
    const Point dest[3] = {Point(MinX(frame), MinY(frame)), Point(MinX(frame), MaxY(frame)),
                           Point(MaxX(frame), MaxY(frame))};
    // For example, bounds (0, 0)-(10, 20) onto frame (100, 0)-(150, 20) scale x by 5, shift it by
    // 100 and keep y.
    if (const std::optional<AffineTransform> map = transformTranslating3Points(source, dest))
        path.transformUsingAffineTransform(*map);
    return path;
}

std::shared_ptr<DWVectorBrush> SVGShapeResource::brush() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _brush;
}

// Replaces the brush only; the base path stays as it was until _initBasePath runs again.
void SVGShapeResource::setBrush(std::shared_ptr<DWVectorBrush> brush)
{
    std::lock_guard<std::mutex> guard(_lock);
    _brush = std::move(brush);
}

BezierPath SVGShapeResource::basePath() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _basePath;
}

void SVGShapeResource::setBasePath(const BezierPath& basePath)
{
    std::lock_guard<std::mutex> guard(_lock);
    _basePath = basePath;
}
