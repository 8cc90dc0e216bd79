// A picture of the image-editing window's chrome that never takes the pointer (the glow and the
// window's body).
//
// Main thread only.
#pragma once

#include "Nixel/IFChromeLayer.h"

class IFInactiveLayer : public IFChromeLayer
{
public:
    bool containsPoint(const QPointF&) const override { return false; }
    IFChromeLayer* hitTest(const QPointF&) override { return nullptr; }
};
