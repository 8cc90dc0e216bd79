// Internal: an input limited to a rectangle. Cropping is a matter of extent alone: a node is
// only ever asked for pixels inside its extent.
#pragma once

#include "Platform/Imaging/ImageNode.h"

class CropNode : public ImageNode
{
public:
    CropNode(Ref input, const Rect& rect);
    void renderInside(const PixelBuffer& out) const override;
};
