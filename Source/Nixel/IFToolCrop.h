// The crop tool of the adjustment layer: its one element is the crop rectangle, which starts
// empty (the picture uncut) until a rectangle is dragged.
#pragma once

#include "Nixel/IFToolFilter.h"

class IFToolCrop : public IFToolFilter
{
    Q_OBJECT

public:
    IFToolCrop(const QString& name, const QString& filterName, IFLayer* layer);
    ~IFToolCrop() override;

    // A crop element with the tool's values and empty bounds.
    std::shared_ptr<IFElement> createElement() override;
};
