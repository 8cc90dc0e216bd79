#include "Nixel/IFImageLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFImageLayer);

const QString IFImageLayer::kName = QStringLiteral("layerImage");

IFImageLayer::IFImageLayer() : IFLayer(kName)
{
    setToolsShouldCreateElementWhenSelected(true);
}

IFImageLayer::~IFImageLayer() = default;
