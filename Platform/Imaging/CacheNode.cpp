#include "Platform/Imaging/CacheNode.h"

#include "Platform/Imaging/RenderEngine.h"

#include <cstring>
#include <new>

CacheNode::CacheNode(Ref input)
    : ImageNode({input})
{
    setExtent(inputs().front()->extent());
}

void CacheNode::fill() const
{
    const PixelRect& area = pixelExtent();
    std::vector<float> pixels;
    try {
        pixels.resize(std::size_t(area.area()) * 4);
    } catch (const std::bad_alloc&) {
        return;  // served as transparent
    }
    const std::ptrdiff_t stride = std::ptrdiff_t(area.w) * 4;
    const bool done = RenderEngine::shared().renderTiles(*inputs().front(), area, [&](const PixelBuffer& tile) {
        for (int y = tile.rect.y; y < tile.rect.maxY(); ++y)
            std::memcpy(pixels.data() + (y - area.y) * stride + std::ptrdiff_t(tile.rect.x - area.x) * 4, tile.row(y),
                        std::size_t(tile.rect.w) * 4 * sizeof(float));
    });
    if (done)
        _pixels = std::move(pixels);
}

void CacheNode::prepare() const
{
    std::call_once(_filled, [this] { fill(); });
}

void CacheNode::renderInside(const PixelBuffer& out) const
{
    std::call_once(_filled, [this] { fill(); });
    if (_pixels.empty()) {
        out.clear();
        return;
    }
    const PixelRect& area = pixelExtent();
    PixelBuffer cached;
    cached.rect = area;
    cached.stride = std::ptrdiff_t(area.w) * 4;
    cached.data = _pixels.data();
    out.copyFrom(cached);
}
