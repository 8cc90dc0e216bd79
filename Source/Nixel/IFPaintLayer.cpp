/*
 * Registers the layer type and hands the base layer its fixed name; all other behaviour is
 * inherited.
 */
#include "Nixel/IFPaintLayer.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFPaintLayer);

const QString IFPaintLayer::kName = QStringLiteral("layerPaint");

IFPaintLayer::IFPaintLayer() : IFLayer(kName)
{
}

IFPaintLayer::~IFPaintLayer() = default;
