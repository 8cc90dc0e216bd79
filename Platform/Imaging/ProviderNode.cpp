#include "Platform/Imaging/ProviderNode.h"

ProviderNode::ProviderNode(const Rect& extent, std::function<void(const PixelBuffer&)> provide)
    : _provide(std::move(provide))
{
    setExtent(extent);
}

void ProviderNode::renderInside(const PixelBuffer& out) const
{
    if (_provide)
        _provide(out);
    else
        out.clear();
}
