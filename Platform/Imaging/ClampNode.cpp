#include "Platform/Imaging/ClampNode.h"

#include "Platform/Imaging/FilterImage.h"

#include <algorithm>
#include <cstring>

ClampNode::ClampNode(Ref input)
    : ImageNode({input})
{
    setExtent(input->pixelExtent().isEmpty() ? ZeroRect : InfiniteRect());
}

PixelRect ClampNode::clampedToInput(const PixelRect& r) const
{
    const PixelRect& p = inputs().front()->pixelExtent();
    if (p.isEmpty() || r.isEmpty())
        return PixelRect();
    const int x0 = std::clamp(r.x, p.x, p.maxX() - 1);
    const int x1 = std::clamp(r.maxX() - 1, p.x, p.maxX() - 1);
    const int y0 = std::clamp(r.y, p.y, p.maxY() - 1);
    const int y1 = std::clamp(r.maxY() - 1, p.y, p.maxY() - 1);
    return PixelRect(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

Rect ClampNode::regionOfInterest(int, const Rect& dest) const
{
    return clampedToInput(pixelsCovering(dest)).toRect();
}

void ClampNode::renderInside(const PixelBuffer& out) const
{
    const ImageNode& input = *inputs().front();
    if (input.pixelExtent().contains(out.rect)) {
        input.render(out);
        return;
    }
    const PixelRect source = clampedToInput(out.rect);
    ScratchBuffer scratch(source);
    const PixelBuffer& in = scratch.buffer();
    input.render(in);
    // Columns of out that lie left of, over and right of the source.
    const int left = std::clamp(source.x - out.rect.x, 0, out.rect.w);
    const int right = std::clamp(out.rect.maxX() - source.maxX(), 0, out.rect.w - left);
    const int middle = out.rect.w - left - right;
    const int middleStart = std::max(out.rect.x, source.x);
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        const int sy = std::clamp(y, source.y, source.maxY() - 1);
        const float* first = in.pixel(source.x, sy);
        const float* last = in.pixel(source.maxX() - 1, sy);
        float* dst = out.row(y);
        for (int i = 0; i < left; ++i)
            std::memcpy(dst + 4 * i, first, 4 * sizeof(float));
        if (middle > 0)
            std::memcpy(dst + 4 * left, in.pixel(middleStart, sy), std::size_t(middle) * 4 * sizeof(float));
        for (int i = left + middle; i < out.rect.w; ++i)
            std::memcpy(dst + 4 * i, last, 4 * sizeof(float));
    }
}
