#include "Platform/Imaging/ImageNode.h"

#include <cstdlib>
#include <new>

ImageNode::ImageNode(std::vector<Ref> inputs)
    : _inputs(std::move(inputs))
{
}

ImageNode::~ImageNode() = default;

Rect ImageNode::regionOfInterest(int, const Rect& dest) const
{
    return dest;
}

PixelRect ImageNode::inputRegion(int input, const PixelRect& dest) const
{
    return pixelsCovering(regionOfInterest(input, dest.toRect()));
}

void ImageNode::setExtent(const Rect& extent)
{
    _extent = IsEmptyRect(extent) ? ZeroRect : extent;
    _pixelExtent = pixelsInside(_extent);
}

void ImageNode::render(const PixelBuffer& out) const
{
    if (out.rect.isEmpty())
        return;
    const PixelRect inner = out.rect.intersected(_pixelExtent);
    if (inner.isEmpty()) {
        out.clear();
        return;
    }
    out.clearOutside(inner);
    renderInside(out.sub(inner));
}

ScratchBuffer::ScratchBuffer(const PixelRect& rect)
{
    _buffer.rect = rect;
    _buffer.stride = std::ptrdiff_t(rect.w) * 4;
    if (rect.isEmpty())
        return;
    // 64-byte alignment keeps rows friendly to vector loads.
    const std::size_t bytes = (std::size_t(rect.area()) * 4 * sizeof(float) + 63) & ~std::size_t(63);
    _memory = static_cast<float*>(std::aligned_alloc(64, bytes));
    if (!_memory)
        throw std::bad_alloc();
    _buffer.data = _memory;
}

ScratchBuffer::~ScratchBuffer()
{
    std::free(_memory);
}
