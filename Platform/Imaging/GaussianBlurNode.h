// Internal: a Gaussian blur (OpenCV's separable filter) with the framework's radius as the
// standard deviation; it reaches three radii, rounded up to whole pixels, and its extent
// grows by that reach.
#pragma once

#include "Platform/Imaging/ImageNode.h"

class GaussianBlurNode : public ImageNode
{
public:
    GaussianBlurNode(Ref input, float radius);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;
    // How many pixels a blur of this radius reaches on each side.
    static int reach(float radius);

private:
    const float _radius;
    const int _reach;
};
