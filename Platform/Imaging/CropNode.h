// Internal: an input limited to a rectangle. Cropping is a matter of extent alone: a node is
// only ever asked for pixels inside its extent.
#pragma once

#include "Platform/Imaging/ImageNode.h"

class CropNode : public ImageNode
{
public:
    CropNode(Ref input, const Rect& rect);
    void renderInside(const PixelBuffer& out) const override;
    // Reduced pixels whose blocks lie wholly inside the crop are the input's reduction; only
    // those on the crop's edge are averaged from full-size pixels.
    void renderReduced(const PixelBuffer& out, int factorX, int factorY) const override;
};
