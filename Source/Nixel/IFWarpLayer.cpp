#include "Nixel/IFWarpLayer.h"

#include "Nixel/IFToolFilter.h"
#include "Nixel/IFToolSmudge.h"
#include "Nixel/NixelMode.h"
#include "Platform/Coding/ClassRegistry.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFWarpLayer);

const QString IFWarpLayer::kName = QStringLiteral("layerWarp");

IFWarpLayer::IFWarpLayer() : IFLayer(kName)
{
    // The program's own distortions are registered before any of their tools is made.
    NixelMode::startUp();
    setToolsShouldCreateNewElementAtMouseDown(true);
    const struct
    {
        QString name, filter;
        bool turns;
    } tools[] = {
        {u"toolVortex"_s, u"CIVortexDistortion"_s, true},    {u"toolTwirl"_s, u"CITwirlDistortion"_s, true},
        {u"toolBump"_s, u"CIBumpDistortion"_s, false},       {u"toolPinch"_s, u"CIPinchDistortion"_s, false},
        {u"toolBulge"_s, u"DWBulgeDistortion"_s, false},     {u"toolDent"_s, u"DWDentDistortion"_s, false},
        {u"toolSqueeze"_s, u"DWSqueezeDistortion"_s, false},
    };
    for (const auto& t : tools) {
        const auto tool = std::make_shared<IFToolFilter>(t.name, t.filter, this);
        if (t.turns) {
            tool->setMaxSize(Size(kTurnMaxSize, kTurnMaxSize));
            // The remembered radius keeps within the new limit.
            tool->setValueForKey(tool->valueForKey(u"inputRadius"_s), u"inputRadius"_s);
        }
        addTool(tool);
    }
    // The smudge tool keeps one element for all its strokes, made when the tool is chosen.
    auto smudge = std::make_shared<IFToolSmudge>(u"toolSmudge"_s, this);
    smudge->setShouldCreateNewElementAtMouseDown(false);
    addTool(smudge);
}

IFWarpLayer::~IFWarpLayer() = default;

FilterImage IFWarpLayer::outputImage() const
{
    const FilterImage output = IFLayer::outputImage();
    if (!output || !inputImage() || output.extent() == inputImage().extent())
        return output;
    if (output != _uncroppedOutput) {
        _uncroppedOutput = output;
        _croppedOutput = output.imageByCroppingToRect(inputImage().extent());
    }
    return _croppedOutput;
}
