// The program's own distortion "DWDentDistortion": a bump pushed in, of scale -2 x amount, its radius
// 0.425 of the picture's diagonal at amount 1 (see DWOwnDistortion).
#pragma once

#include "Nixel/DWOwnDistortion.h"

class DWDentDistortion : public DWOwnDistortion
{
public:
    static const QString kName;  // "DWDentDistortion"
    static constexpr double kRadiusFactor = 0.425;

    DWDentDistortion();
    ~DWDentDistortion() override;

    // Registers the filter by name; later calls do nothing.
    static void registerFilter();
    static constexpr float kScaleFactor = -2.0f;

protected:
    void _updateScale(float amount) const override;
};
