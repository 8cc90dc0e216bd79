#include "Nixel/IFFilterLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFFilterLayer);

const QString IFFilterLayer::kName = QStringLiteral("layerFilter");

IFFilterLayer::IFFilterLayer() : IFLayer(kName)
{
    setToolsShouldCreateElementWhenSelected(true);
}

IFFilterLayer::~IFFilterLayer() = default;
