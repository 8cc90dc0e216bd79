#include "Nixel/IFWarpLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFWarpLayer);

const QString IFWarpLayer::kName = QStringLiteral("layerWarp");

IFWarpLayer::IFWarpLayer() : IFLayer(kName)
{
    setToolsShouldCreateNewElementAtMouseDown(true);
}

IFWarpLayer::~IFWarpLayer() = default;
