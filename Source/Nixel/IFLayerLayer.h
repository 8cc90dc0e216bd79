// The tab of one layer in the image-editing window's chrome.
//
// Main thread only.
#pragma once

#include "Nixel/IFChromeLayer.h"
#include "Nixel/IFLayer.h"

#include <QPointer>

class IFLayerLayer : public IFChromeLayer
{
public:
    explicit IFLayerLayer(IFLayer* layer) : _iflayer(layer) {}

    // Not owned; none once the layer is gone.
    IFLayer* iflayer() const { return _iflayer.data(); }

    // The parts the window view changes.
    IFChromeLayer* highlightLayer = nullptr;
    IFChromeLayer* textLayer = nullptr;

private:
    QPointer<IFLayer> _iflayer;
};
