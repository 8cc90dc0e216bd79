// Internal: an input's edge pixels repeated without end (the clamp of the affine clamp).
#pragma once

#include "Platform/Imaging/ImageNode.h"

class ClampNode : public ImageNode
{
public:
    explicit ClampNode(Ref input);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;

private:
    // The nearest rectangle of input pixels to r (never empty while the input has pixels).
    PixelRect clampedToInput(const PixelRect& r) const;
};
