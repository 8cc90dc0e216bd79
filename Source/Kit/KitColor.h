// The base colour of the kit's controls. A control does not carry a colour of its own: it takes
// the colour of the nearest view around it that answers one, so that the same control looks
// right on the dark palette backgrounds, in the grey document window and in the image-editing
// window. Looked up afresh at every paint; nothing is cached. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

class QWidget;

// A view that gives the controls inside it their base colour (background views, boxes, the tab
// view, tool bars).
class KitColorSource
{
public:
    virtual ~KitColorSource() = default;
    virtual Color color() const = 0;
};

namespace Kit {

// What controls without an answering view paint in: the platform's grey (white 0.5) ...
Color greyFallback();
// ... and, for scrollers, resource wells and image wells, pure green, so that a missing
// background stands out.
Color greenFallback();

// The colour of the first view from `view` upwards (the view itself included) that is a
// KitColorSource; the fallback when none is.
Color colorFromView(const QWidget* view, const Color& fallback);
// The same walk starting at the view's parent: what a control asks about where it sits.
Color ancestorColor(const QWidget* view, const Color& fallback = greyFallback());

} // namespace Kit
