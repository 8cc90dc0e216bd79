#include "Platform/Imaging/ImageNode.h"

#include "Platform/Imaging/RenderControl.h"

#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <map>
#include <mutex>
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
    // A cancelled render's pixels are thrown away: the rest of its tile is not worth the time.
    // (Transparent rather than left unset, for the kernels that still read them.)
    if (RenderControl::currentIsCancelled()) {
        out.clear();
        return;
    }
    const PixelRect inner = out.rect.intersected(_pixelExtent);
    if (inner.isEmpty()) {
        out.clear();
        return;
    }
    out.clearOutside(inner);
    renderInside(out.sub(inner));
}

void ImageNode::renderReduced(const PixelBuffer& out, int factorX, int factorY) const
{
    if (out.rect.isEmpty())
        return;
    if (factorX == 1 && factorY == 1) {
        render(out);
        return;
    }
    ScratchBuffer scratch(PixelRect(out.rect.x * factorX, out.rect.y * factorY, out.rect.w * factorX, out.rect.h * factorY));
    const PixelBuffer& in = scratch.buffer();
    render(in);
    const cv::Mat src(in.rect.h, in.rect.w, CV_32FC4, in.data, std::size_t(in.stride) * sizeof(float));
    cv::Mat dst(out.rect.h, out.rect.w, CV_32FC4, out.data, std::size_t(out.stride) * sizeof(float));
    cv::resize(src, dst, dst.size(), 0, 0, cv::INTER_AREA);
}

namespace {

// Pooled blocks never exceed this in total; after a render the pool keeps at most kKeptBytes.
constexpr std::size_t kPoolLimit = std::size_t(256) << 20;
constexpr std::size_t kGranule = std::size_t(64) << 10;

struct Pool
{
    std::mutex mutex;  // guards blocks and bytes
    std::multimap<std::size_t, void*> blocks;
    std::size_t bytes = 0;
};

Pool& pool()
{
    static Pool* shared = new Pool;  // lives for the process
    return *shared;
}

// A few blocks each thread keeps for itself, so that the many small tiles of a render do not
// queue on the pool's lock.
constexpr std::size_t kLocalBlocks = 4;
constexpr std::size_t kLocalBytes = std::size_t(8) << 20;

struct LocalBlocks
{
    std::pair<std::size_t, void*> blocks[kLocalBlocks] = {};
    std::size_t bytes = 0;
    ~LocalBlocks()
    {
        for (auto& [size, memory] : blocks)
            std::free(memory);
    }
    void* take(std::size_t wanted, std::size_t* size)
    {
        for (auto& block : blocks) {
            if (block.second && block.first >= wanted && block.first <= 2 * wanted) {
                void* memory = block.second;
                *size = block.first;
                bytes -= block.first;
                block = {0, nullptr};
                return memory;
            }
        }
        return nullptr;
    }
    bool keep(void* memory, std::size_t size)
    {
        if (bytes + size > kLocalBytes)
            return false;
        for (auto& block : blocks) {
            if (!block.second) {
                block = {size, memory};
                bytes += size;
                return true;
            }
        }
        return false;
    }
};

thread_local LocalBlocks localBlocks;

}

ScratchMemory::ScratchMemory(std::size_t floats)
{
    if (floats == 0)
        return;
    const std::size_t wanted = (floats * sizeof(float) + kGranule - 1) / kGranule * kGranule;
    if (void* memory = localBlocks.take(wanted, &_bytes)) {
        _memory = static_cast<float*>(memory);
        return;
    }
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        // A block up to twice the size will do; larger ones are kept for larger needs.
        const auto it = p.blocks.lower_bound(wanted);
        if (it != p.blocks.end() && it->first <= 2 * wanted) {
            _bytes = it->first;
            _memory = static_cast<float*>(it->second);
            p.bytes -= it->first;
            p.blocks.erase(it);
            return;
        }
    }
    _memory = static_cast<float*>(std::aligned_alloc(64, wanted));
    if (!_memory)
        throw std::bad_alloc();
    _bytes = wanted;
}

ScratchMemory::~ScratchMemory()
{
    if (!_memory)
        return;
    if (localBlocks.keep(_memory, _bytes))
        return;
    Pool& p = pool();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.bytes + _bytes <= kPoolLimit) {
            p.blocks.emplace(_bytes, _memory);
            p.bytes += _bytes;
            return;
        }
    }
    std::free(_memory);
}

void ScratchMemory::trim(std::size_t keepBytes)
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    while (p.bytes > keepBytes && !p.blocks.empty()) {
        const auto largest = std::prev(p.blocks.end());
        p.bytes -= largest->first;
        std::free(largest->second);
        p.blocks.erase(largest);
    }
}

std::size_t ScratchMemory::pooledBytes()
{
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    return p.bytes;
}

ScratchBuffer::ScratchBuffer(const PixelRect& rect)
    : _memory(std::size_t(rect.area()) * 4)
{
    _buffer.rect = rect;
    _buffer.stride = std::ptrdiff_t(rect.w) * 4;
    _buffer.data = _memory.data();
}

ScratchBuffer::~ScratchBuffer() = default;
