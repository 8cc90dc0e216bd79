// The program's own distortion "DWSqueezeDistortion": a pinch of scale 1.414 x amount, its radius
// 0.215 of the picture's diagonal at amount 1 (see DWOwnDistortion).
#pragma once

#include "Nixel/DWOwnDistortion.h"

class DWSqueezeDistortion : public DWOwnDistortion
{
public:
    static const QString kName;  // "DWSqueezeDistortion"
    static constexpr double kRadiusFactor = 0.215;

    DWSqueezeDistortion();
    ~DWSqueezeDistortion() override;

    // Registers the filter by name; later calls do nothing.
    static void registerFilter();
    static constexpr float kScaleFactor = 1.414f;

protected:
    void _updateScale(float amount) const override;
};
