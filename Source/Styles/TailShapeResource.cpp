/*
 * Normalises the artwork into one base outline, then warps that outline along a spine for each
 * requested tail. _initBasePath stores the outline and tailFrom only reads it, so it must be set
 * before a tail is drawn.
 */
#include "Styles/TailShapeResource.h"

#include "BrenkPathKit/AffineTransform+bilb.h"
#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "BrenkPathKit/BezierPath+dwWarp.h"

std::shared_ptr<TailShapeResource> TailShapeResource::TailShapeResourceWithPath(const QString& path)
{
    return makeWithPath<TailShapeResource>(path);
}

void TailShapeResource::_initBasePath()
{
    BezierPath base;
    if (const std::shared_ptr<DWVectorBrush> artwork = brush()) {
        const std::vector<BezierPath>& paths = artwork->paths();
        const std::vector<Color>& colors = artwork->colors();
        // Stops at the shorter list, so a path without a colour is ignored.
        for (size_t i = 0; i < paths.size() && i < colors.size(); ++i) {
            const Color& c = colors[i];
            if (!(c.redComponent() < 0.1f && c.blueComponent() > 0.9f && c.greenComponent() < 0.1f))
                continue;
            // A copy, so closing it leaves the brush's artwork unchanged.
            BezierPath path = paths[i];
            path.closePath();
            base.appendBezierPath(area(path) < 0 ? path.bezierPathByReversingPath() : path);
        }
    }

    // The outline points nearest the corners of the base side become the base's ends, the one
    // nearest the middle of the far side the tip.
    const Rect b = base.bounds();
    const Point source[3] = {closestPoint(base, Point(MinX(b), MinY(b))),
                             closestPoint(base, Point(MaxX(b), MinY(b))),
                             closestPoint(base, Point(MidX(b), MaxY(b)))};
    const Point dest[3] = {Point(0, -50), Point(0, 50), Point(100, 0)};
    // An empty outline has no points to map and is stored as it is.
    if (!base.isEmpty())
        if (const std::optional<AffineTransform> map = transformTranslating3Points(source, dest))
            base.transformUsingAffineTransform(*map);
    setBasePath(base);
}

std::optional<BezierPath> TailShapeResource::tailFrom(Point from, Point to, float size,
                                                      const BezierPath* baseLine) const
{
    const BezierPath spine = baseLine ? *baseLine : defaultSpine(from, to, size);
    BezierPath tail = bezierPathWarpedOnPath(basePath(), spine, size);
    if (!isClosed(tail))
        tail.closePath();
    // Reversing changes the direction of the outline, not its shape.
    if (area(tail) < 0)
        return tail.bezierPathByReversingPath();
    return tail;
}

BezierPath TailShapeResource::shapeForObject(const Object*, const Rect& frame) const
{
    const float x = MinX(frame);
    const float y = MinY(frame);
    const float w = Width(frame);
    // A frame at (0, 0), 80 wide and 100 high, gives a tail from (40, 0) to (40, 100) of size 20.
    // Both ends share one x, so the default spine is straight.
    return tailFrom(Point(x + 0.5f * w, y), Point(x + 0.5f * w, y + Height(frame)), 0.25f * w,
                    nullptr)
        .value_or(BezierPath());
}
