// The top layer of the editing stack: free painting with brushes over the finished picture.
#pragma once

#include "Nixel/IFLayer.h"

class IFPaintLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerPaint"
    IFPaintLayer();
    ~IFPaintLayer() override;
};
