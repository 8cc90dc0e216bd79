// The cut-out layer of the editing stack: masks (magic mask, chroma key, shapes, painted mask) that remove parts of the photo. Choosing one of its tools makes that tool's element at once.
#pragma once

#include "Nixel/IFLayer.h"

class IFMaskLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerMask"
    IFMaskLayer();
    ~IFMaskLayer() override;
};
