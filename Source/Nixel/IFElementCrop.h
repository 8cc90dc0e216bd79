// The crop rectangle of the adjustment layer: the picture cut to the element's bounds (image
// coordinates), or left whole while the bounds are empty. The rectangle never reaches past the
// picture: the element takes its input as it is, not mirror-tiled, so a rectangle dragged
// beyond the edge keeps only what the picture has.
#pragma once

#include "Nixel/IFElementFilter.h"

class IFElementCrop : public IFElementFilter
{
    Q_OBJECT

public:
    IFElementCrop(const QString& filterName, IFTool* tool);
    explicit IFElementCrop(Coder& coder);
    ~IFElementCrop() override;

    bool wantsInfiniteInput() const override { return false; }
    // The input unchanged while the bounds are empty.
    FilterImage outputImage() const override;
};
