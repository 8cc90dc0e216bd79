#include "Foundation/DWImageAccumulator.h"

#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Core/Log.h"

#include <mutex>

namespace {

// The one source-over filter all accumulators share. Its inputs are set and its output taken
// under a lock, so accumulators on different threads do not mix their inputs.
FilterImage sourceOver(const FilterImage& image, const FilterImage& background)
{
    static std::mutex filterMutex;
    static const std::shared_ptr<Filter> filter = Filter::filterWithName(QStringLiteral("CISourceOverCompositing"));
    std::lock_guard<std::mutex> lock(filterMutex);
    filter->setValueForKey(QVariant::fromValue(background), kCIInputBackgroundImageKey);
    filter->setValueForKey(QVariant::fromValue(image), kCIInputImageKey);
    const FilterImage output = filter->outputImage();
    // The filter keeps no pictures alive between uses.
    filter->setValueForKey(QVariant(), kCIInputBackgroundImageKey);
    filter->setValueForKey(QVariant(), kCIInputImageKey);
    return output;
}

}

std::shared_ptr<DWImageAccumulator> DWImageAccumulator::imageAccumulatorWithExtent(const Rect& extent, PixelFormat format)
{
    return std::make_shared<DWImageAccumulator>(extent, format);
}

DWImageAccumulator::DWImageAccumulator(const Rect& extent, PixelFormat format)
    : ImageAccumulator(extent, format), _secondary(std::make_shared<ImageAccumulator>(extent, format))
{
}

DWImageAccumulator::~DWImageAccumulator() = default;

void DWImageAccumulator::setImage(const FilterImage& image)
{
    ImageAccumulator::setImage(image);
    _secondary->setImage(image);  // images are immutable: the same image is a copy
    _rendered = false;
}

void DWImageAccumulator::updateImage(const FilterImage& image, const Rect& dirtyRect)
{
    // Painting nothing changes nothing; the dirty rectangle must not come out transparent.
    if (!image) {
        logFailure(QStringLiteral("no image to paint into the accumulator; its content is kept"));
        return;
    }
    _rendered = false;
    _secondary->setImage(sourceOver(image, _secondary->image()), dirtyRect);
    const Rect region = IsInfiniteRect(dirtyRect) ? extent() : dirtyRect;
    forceRenderingToMemoryFromRect(region);
    ImageAccumulator::setImage(sourceOver(image, this->image()), region);
}

FilterImage DWImageAccumulator::forceRenderingToMemoryFromRect(const Rect& rect)
{
    if (!_rendered) {
        _rendered = true;
        _secondary->renderToMemory(rect);
    }
    // Taken after rendering, the picture reads from memory.
    return _secondary->image();
}

FilterImage DWImageAccumulator::forceRenderingToMemory()
{
    return forceRenderingToMemoryFromRect(_secondary->extent());
}

RenderContext& DWImageAccumulator::bitmapContext()
{
    static RenderContext context;
    return context;
}

std::shared_ptr<DWImageAccumulator> DWImageAccumulator::copy() const
{
    // Both pictures share their tiles with this accumulator's: a paint stroke on the copy
    // copies only the tiles it touches.
    auto result = std::make_shared<DWImageAccumulator>(extent(), format());
    result->shareContentOf(*this);
    result->_secondary->shareContentOf(*_secondary);
    result->_rendered = _rendered;
    return result;
}
