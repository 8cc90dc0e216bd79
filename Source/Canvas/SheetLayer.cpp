/*
 * Slides a rectangle linearly from where it is shown to a target; setTargetFrame fixes both ends,
 * and setSlideProgress then computes the shown one.
 */
#include "Canvas/SheetLayer.h"

#include <algorithm>

void SheetLayer::setFrame(const Rect& frame)
{
    _from = frame;
    _to = frame;
    _shown = frame;
}

void SheetLayer::setTargetFrame(const Rect& frame)
{
    _from = _shown;
    _to = frame;
}

void SheetLayer::setSlideProgress(float progress)
{
    // From x 100 to 200, progress 0.25 shows 125, and 1.5 counts as 1.
    const float t = std::clamp(progress, 0.0f, 1.0f);
    auto between = [t](float a, float b) { return a + (b - a) * t; };
    _shown = Rect(between(_from.origin.x, _to.origin.x), between(_from.origin.y, _to.origin.y),
                  between(_from.size.width, _to.size.width), between(_from.size.height, _to.size.height));
}
