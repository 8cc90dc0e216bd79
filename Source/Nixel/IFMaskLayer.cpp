#include "Nixel/IFMaskLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFMaskLayer);

const QString IFMaskLayer::kName = QStringLiteral("layerMask");

IFMaskLayer::IFMaskLayer() : IFLayer(kName)
{
    setToolsShouldCreateElementWhenSelected(true);
}

IFMaskLayer::~IFMaskLayer() = default;
