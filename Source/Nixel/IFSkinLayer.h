// The texture layer of the editing stack: a texture painted over the photo.
#pragma once

#include "Nixel/IFLayer.h"

class IFSkinLayer : public IFLayer
{
    Q_OBJECT
public:
    static const QString kName;   // "layerSkins"
    IFSkinLayer();
    ~IFSkinLayer() override;
};
