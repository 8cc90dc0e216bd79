// The blur and filter layer of the editing stack. Choosing one of its tools makes that tool's element at once.
#pragma once

#include "Nixel/IFLayer.h"

class IFFilterLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerFilter"
    IFFilterLayer();
    ~IFFilterLayer() override;
};
