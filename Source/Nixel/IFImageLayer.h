// The first layer of the editing stack: six colour and tone adjustments of the whole picture
// and the crop. Choosing one of its tools makes that tool's element at once.
#pragma once

#include "Nixel/IFLayer.h"

class IFImageLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerImage"
    static const QString kCropToolName;  // "toolCrop"
    IFImageLayer();
    ~IFImageLayer() override;
};
