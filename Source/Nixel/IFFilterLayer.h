// The blur layer of the editing stack: a zoom blur about a point, and a motion blur and a
// Gaussian blur of the whole picture. Choosing one of its tools makes that tool's element at
// once. Its output never reaches past its input, however far a blur spreads the picture.
#pragma once

#include "Nixel/IFLayer.h"

class IFFilterLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerFilter"
    IFFilterLayer();
    ~IFFilterLayer() override;

    // The input without elements; otherwise the last element's output cropped to the input's
    // extent.
    FilterImage outputImage() const override;

private:
    // The output is asked for often; the same cut of the same picture is one recipe, so those
    // who compare recipes see no change where there is none.
    mutable FilterImage _uncroppedOutput;
    mutable FilterImage _croppedOutput;
};
