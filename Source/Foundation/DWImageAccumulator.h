// The image-editing mode's accumulator: each update is painted over the current content, and a
// second accumulator with the same content (the secondary) is rendered into memory right after
// each change, so that the layers can read the secondary's picture cheaply.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/ImageAccumulator.h"
#include "Platform/Imaging/RenderContext.h"

#include <memory>

class DWImageAccumulator : public ImageAccumulator
{
public:
    // A new accumulator of that extent and pixel format.
    static std::shared_ptr<DWImageAccumulator> imageAccumulatorWithExtent(const Rect& extent, PixelFormat format);
    // The accumulator and its secondary, both empty.
    DWImageAccumulator(const Rect& extent, PixelFormat format);
    ~DWImageAccumulator() override;

    // The content becomes the image, in this accumulator and in the secondary; not yet rendered.
    void setImage(const FilterImage& image) override;
    using ImageAccumulator::setImage;
    // Paints the image over the content inside the dirty rectangle: first the secondary, which is
    // then rendered into memory over the rectangle (the whole extent for the infinite rectangle),
    // then this accumulator. No image (nil) changes nothing, with one logged line.
    void updateImage(const FilterImage& image, const Rect& dirtyRect);
    // The secondary's picture; the first call after a change renders the rectangle of it into
    // memory first, later calls do no work until the next change.
    FilterImage forceRenderingToMemoryFromRect(const Rect& rect);
    FilterImage forceRenderingToMemory();
    // The shared context that renders into memory.
    static RenderContext& bitmapContext();
    // A new accumulator of the same extent and format with this one's picture and this one's
    // secondary picture (which may differ), sharing their tiles copy-on-write.
    std::shared_ptr<DWImageAccumulator> copy() const;

    std::shared_ptr<ImageAccumulator> secondary() const { return _secondary; }
    void setSecondary(std::shared_ptr<ImageAccumulator> secondary) { _secondary = std::move(secondary); }
    bool rendered() const { return _rendered; }
    void setRendered(bool rendered) { _rendered = rendered; }

private:
    bool _rendered = false;
    std::shared_ptr<ImageAccumulator> _secondary;
};
