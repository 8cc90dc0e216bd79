#include "Platform/Imaging/FloatBitmapNode.h"

#include <cstring>

FloatBitmapNode::FloatBitmapNode(std::shared_ptr<const FloatBitmap> bitmap, int originX, int originY)
    : _bitmap(std::move(bitmap)), _originX(originX), _originY(originY)
{
    setExtent(Rect(float(originX), float(originY), float(_bitmap->width()), float(_bitmap->height())));
}

void FloatBitmapNode::renderInside(const PixelBuffer& out) const
{
    const int topRow = _bitmap->height() - 1;
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        const int row = topRow - (y - _originY);
        std::memcpy(out.row(y), _bitmap->pixel(out.rect.x - _originX, row),
                    std::size_t(out.rect.w) * 4 * sizeof(float));
    }
}
