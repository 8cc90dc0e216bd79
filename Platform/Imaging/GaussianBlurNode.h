// Internal: a Gaussian blur (separable, vectorised) with the framework's radius as the
// standard deviation; it reaches three radii, rounded up to whole pixels, and its extent
// grows by that reach.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <vector>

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
    const std::vector<float> _kernel;
};
