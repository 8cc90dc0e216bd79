// Internal to the imaging layer: the nodes of an image recipe. Each node knows its extent, the
// region of each input it needs, and how to fill a pixel buffer. Nodes are immutable and are
// rendered from several threads at once.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/PixelBuffer.h"

#include <memory>
#include <vector>

class PointKernelNode;

class ImageNode
{
public:
    using Ref = std::shared_ptr<const ImageNode>;

    explicit ImageNode(std::vector<Ref> inputs = {});
    virtual ~ImageNode();
    ImageNode(const ImageNode&) = delete;
    ImageNode& operator=(const ImageNode&) = delete;

    const Rect& extent() const { return _extent; }
    // The pixels the extent shows (centres inside it).
    const PixelRect& pixelExtent() const { return _pixelExtent; }
    const std::vector<Ref>& inputs() const { return _inputs; }

    // The part of input i needed for dest. Default: dest.
    virtual Rect regionOfInterest(int input, const Rect& dest) const;
    PixelRect inputRegion(int input, const PixelRect& dest) const;

    // Fills any buffer: transparent outside the extent.
    void render(const PixelBuffer& out) const;
    // Fills a buffer that lies inside pixelExtent().
    virtual void renderInside(const PixelBuffer& out) const = 0;

    // Fills out with this image averaged down by whole factors: out's pixel (x, y) is the mean
    // of the pixels [x fx, (x + 1) fx) x [y fy, (y + 1) fy), transparent outside the extent
    // counting as such. The default renders those pixels and averages them; sources that hold
    // narrower pixels than floats average them as they read, without the full-size floats.
    virtual void renderReduced(const PixelBuffer& out, int factorX, int factorY) const;

    // Work to do once before the tiles of a render start (a cache fills itself here, with the
    // whole pool, rather than from inside one tile). Called for each node once, inputs first.
    virtual void prepare() const {}

    // Point kernel nodes answer themselves, so that runs of them can be fused.
    virtual const PointKernelNode* asPointKernelNode() const { return nullptr; }

protected:
    void setExtent(const Rect& extent);

private:
    std::vector<Ref> _inputs;
    Rect _extent;
    PixelRect _pixelExtent;
};

// Working memory of renders, uninitialised. Blocks come from a small cache of each thread (at
// most 8 MB) and a process-wide pool, so that the tiles of a render reuse memory instead of
// mapping fresh pages for every tile.
class ScratchMemory
{
public:
    explicit ScratchMemory(std::size_t floats);
    ~ScratchMemory();
    ScratchMemory(const ScratchMemory&) = delete;
    ScratchMemory& operator=(const ScratchMemory&) = delete;
    float* data() const { return _memory; }

    // Gives pooled blocks back to the system until the pool holds at most keepBytes (the
    // threads' own small caches stay).
    static void trim(std::size_t keepBytes);
    // The bytes the pool holds for reuse.
    static std::size_t pooledBytes();

private:
    float* _memory = nullptr;
    std::size_t _bytes = 0;
};

// Working memory for one buffer of a render, uninitialised.
class ScratchBuffer
{
public:
    explicit ScratchBuffer(const PixelRect& rect);
    ~ScratchBuffer();
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    const PixelBuffer& buffer() const { return _buffer; }

private:
    ScratchMemory _memory;
    PixelBuffer _buffer;
};
