// The first layer of the editing stack: colour and tone adjustments and the crop. Choosing one of its tools makes that tool's element at once.
#pragma once

#include "Nixel/IFLayer.h"

class IFImageLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerImage"
    IFImageLayer();
    ~IFImageLayer() override;
};
