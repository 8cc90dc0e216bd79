// A tail drawn from SVG artwork, warped along the tail's spine.
//
// The artwork's blue paths make the tail. Its base lies on the side of the smallest y and its
// tip at the largest y; when the resource is made, the outline is moved into the tail frame:
// the base from (0, -50) to (0, 50) and the tip at (100, 0). The warp lays that frame along the
// spine, x along the spine and y across it.
#pragma once

#include "Styles/SVGShapeResource.h"
#include "Styles/TailResource.h"

class TailShapeResource : public SVGShapeResource, public TailResource
{
public:
    static std::shared_ptr<TailShapeResource> TailShapeResourceWithPath(const QString& path);

    // The base path warped onto the spine at the size's width, closed, and running with a
    // positive signed area.
    std::optional<BezierPath> tailFrom(Point from, Point to, float size,
                                       const BezierPath* baseLine) const override;
    // A preview: the tail from the middle of the frame's top to the middle of its bottom, a
    // quarter of the frame's width wide.
    BezierPath shapeForObject(const Object* object, const Rect& frame) const override;

protected:
    // Each blue path (red and green below 0.1, blue above 0.9), closed and turned to a positive
    // signed area, then the whole moved into the tail frame. The three-point map is skipped when
    // the outline gives no such map (artwork without area).
    void _initBasePath() override;
};
