// The distortion layer of the editing stack. Each press that no element editor takes places a
// new distortion of the chosen tool there: a vortex, a twirl, a bump or a pinch (circles of a
// radius, the first two with an angle), or the program's own bulge, dent and squeeze (points
// whose reach grows with the picture). Its output never reaches past its input.
#pragma once

#include "Nixel/IFLayer.h"

class IFWarpLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerWarp"
    // The largest vortex and twirl, in image units.
    static constexpr float kTurnMaxSize = 800;

    IFWarpLayer();
    ~IFWarpLayer() override;

    // The base's output, cropped to the input's extent where it differs.
    FilterImage outputImage() const override;

private:
    // The output is asked for often; the same cut of the same picture is one recipe, so those
    // who compare recipes see no change where there is none.
    mutable FilterImage _uncroppedOutput;
    mutable FilterImage _croppedOutput;
};
