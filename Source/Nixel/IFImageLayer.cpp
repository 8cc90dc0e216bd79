/*
 * Sets up the adjustment layer's tools and editor once, in the constructor, and leaves the feeding
 * of the picture through the elements to the base layer.
 */
#include "Nixel/IFImageLayer.h"

#include "Nixel/IFImageLayerEditor.h"
#include "Nixel/IFToolCrop.h"
#include "Nixel/IFToolGlobalFilter.h"
#include "Nixel/NixelMode.h"
#include "Platform/Coding/ClassRegistry.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFImageLayer);

const QString IFImageLayer::kName = QStringLiteral("layerImage");
const QString IFImageLayer::kCropToolName = QStringLiteral("toolCrop");

IFImageLayer::IFImageLayer() : IFLayer(kName)
{
    NixelMode::startUp();
    // Replaces the plain editor that the base constructor made; setEditor cleans that one.
    setEditor(std::make_shared<IFImageLayerEditor>(this));
    setToolsShouldCreateElementWhenSelected(true);
    const std::pair<QString, QString> adjustments[] = {
        {u"toolColorControl"_s, u"CIColorControls"_s}, {u"toolSharpenLuminance"_s, u"CISharpenLuminance"_s},
        {u"toolExposure"_s, u"CIExposureAdjust"_s},    {u"toolHue"_s, u"CIHueAdjust"_s},
        {u"toolColorInvert"_s, u"CIColorInvert"_s},    {u"toolMonochrome"_s, u"CIColorMonochrome"_s},
    };
    // The tools are listed in this order, with the crop last. addElement binds elements to them by
    // these names.
    for (const auto& [name, filter] : adjustments)
        addTool(std::make_shared<IFToolGlobalFilter>(name, filter, this));
    addTool(std::make_shared<IFToolCrop>(kCropToolName, u"CICrop"_s, this));
}

IFImageLayer::~IFImageLayer() = default;
