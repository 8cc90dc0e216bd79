// Internal: an input of finite extent rendered once, whole, the first time any of its pixels is
// needed, and served from memory after that. Used where many tiles would otherwise each render
// a large region of the same small image (the reduced picture of a very wide blur).
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <mutex>
#include <vector>

class CacheNode : public ImageNode
{
public:
    explicit CacheNode(Ref input);
    void renderInside(const PixelBuffer& out) const override;
    void prepare() const override;

private:
    void fill() const;

    mutable std::once_flag _filled;
    mutable std::vector<float> _pixels;  // rows bottom to top over pixelExtent(); empty on failure
};
