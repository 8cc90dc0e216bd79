// Internal: a source node whose pixels a callback supplies region by region.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <functional>

class ProviderNode : public ImageNode
{
public:
    ProviderNode(const Rect& extent, std::function<void(const PixelBuffer&)> provide);
    void renderInside(const PixelBuffer& out) const override;

private:
    const std::function<void(const PixelBuffer&)> _provide;
};
