// ImageAccumulator: pixels that build up over time (paint strokes, masks). It holds a picture
// of a fixed extent in memory and takes updates: a new image for the whole extent or for a
// dirty rectangle only. Updates are lazy like the rest of the layer: an update is rendered into
// memory when the next update comes, when renderToMemory asks for it, or never if the content is
// replaced first; image() always shows the current content.
//
// The memory is tiled and copy-on-write: image() answers an immutable snapshot that costs no
// pixel copy, and a later update copies only the tiles it changes while a snapshot still uses
// them. One thread at a time may change an accumulator; its snapshots render from any thread.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// How an accumulator keeps its pixels: 8-bit premultiplied ARGB or premultiplied float RGBA.
enum class PixelFormat { ARGB8, RGBAf };

class ImageAccumulator
{
public:
    // The extent is made whole pixels (the pixels whose centres lie inside it); an infinite or
    // empty extent gives an accumulator with no pixels, with one logged line.
    ImageAccumulator(const Rect& extent, PixelFormat format);
    virtual ~ImageAccumulator();
    ImageAccumulator(const ImageAccumulator&) = delete;
    ImageAccumulator& operator=(const ImageAccumulator&) = delete;

    Rect extent() const;
    PixelFormat format() const { return _format; }

    // The current content (transparent where nothing was put), an immutable snapshot.
    FilterImage image() const;
    // The content becomes the image (cropped to the extent; transparent where it has no pixels).
    virtual void setImage(const FilterImage& image);
    // Within the dirty rectangle (whole pixels touched by it) the content becomes the image's;
    // outside it stays. The infinite rectangle means the whole extent.
    virtual void setImage(const FilterImage& image, const Rect& dirtyRect);
    // Transparent everywhere.
    void clear();

    // A new accumulator with this one's content, pending update included, that shares its
    // tiles: whichever of the two changes later copies only the tiles it writes. What an undo
    // keeps of a stroke is then the tiles the stroke touched, not the whole picture.
    std::shared_ptr<ImageAccumulator> copy() const;
    // The content becomes other's in the same way. Another extent or format cannot share
    // tiles: other's picture is then set as an update, with one logged line.
    void shareContentOf(const ImageAccumulator& other);
    // How many tiles of pixels the two accumulators hold in the same memory (tests and tuning).
    int tilesSharedWith(const ImageAccumulator& other) const;
    // How many tiles hold pixels (transparent tiles take no memory).
    int filledTileCount() const;

    // Renders what is still pending within the rectangle into memory, in parallel tiles.
    void renderToMemory(const Rect& rect);
    void renderToMemory() { renderToMemory(extent()); }
    // Whether some update is not yet in memory.
    bool hasPendingUpdates() const;
    // How many pixels have been rendered into memory so far (a measure for tests and tuning).
    int64_t renderedPixelCount() const;

    struct Content;  // the tiles of one moment (internal)
    struct Pending;  // an update not yet in memory (internal)

private:
    static std::shared_ptr<const Pending> newPending(const FilterImage& image, const PixelRect& region);
    void renderPending(const PixelRect& region);

    mutable std::mutex _mutex;  // guards everything below
    PixelFormat _format;
    std::shared_ptr<Content> _content;
    std::shared_ptr<const Pending> _pending;
    int64_t _renderedPixels = 0;
};
