// The distortion layer of the editing stack. Each press that no element editor takes makes a new distortion.
#pragma once

#include "Nixel/IFLayer.h"

class IFWarpLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerWarp"
    IFWarpLayer();
    ~IFWarpLayer() override;
};
