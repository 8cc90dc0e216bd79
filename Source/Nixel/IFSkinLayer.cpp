/*
 * Registers the layer type and hands the base layer its fixed name; nothing in the base is
 * overridden.
 */
#include "Nixel/IFSkinLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFSkinLayer);

const QString IFSkinLayer::kName = QStringLiteral("layerSkins");

IFSkinLayer::IFSkinLayer() : IFLayer(kName)
{
}

IFSkinLayer::~IFSkinLayer() = default;
