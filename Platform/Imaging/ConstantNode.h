// Internal: one premultiplied colour over an extent (infinite for a constant colour image).
#pragma once

#include "Platform/Imaging/ImageNode.h"

class ConstantNode : public ImageNode
{
public:
    // The colour is premultiplied RGBA.
    ConstantNode(const float rgba[4], const Rect& extent);
    void renderInside(const PixelBuffer& out) const override;

private:
    float _rgba[4];
};
