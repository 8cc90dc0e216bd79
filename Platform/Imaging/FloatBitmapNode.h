// Internal: a source node over a float bitmap (shared) at a whole-pixel origin.
#pragma once

#include "Platform/Imaging/FloatBitmap.h"
#include "Platform/Imaging/ImageNode.h"

class FloatBitmapNode : public ImageNode
{
public:
    FloatBitmapNode(std::shared_ptr<const FloatBitmap> bitmap, int originX, int originY);
    void renderInside(const PixelBuffer& out) const override;

private:
    const std::shared_ptr<const FloatBitmap> _bitmap;
    const int _originX;
    const int _originY;
};
