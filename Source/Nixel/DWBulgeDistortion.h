// The program's own distortion "DWBulgeDistortion": a bump that swells the picture at its centre; its scale stays 0.5, its radius
// 0.75 of the picture's diagonal at amount 1 (see DWOwnDistortion).
#pragma once

#include "Nixel/DWOwnDistortion.h"

class DWBulgeDistortion : public DWOwnDistortion
{
public:
    static const QString kName;  // "DWBulgeDistortion"
    static constexpr double kRadiusFactor = 0.75;

    DWBulgeDistortion();
    ~DWBulgeDistortion() override;

    // Registers the filter by name; later calls do nothing.
    static void registerFilter();
    static constexpr float kScale = 0.5f;

protected:
    void _resetInnerFilter() override;
};
