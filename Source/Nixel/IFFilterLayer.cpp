/*
 * Offers three blur tools and shows the last element's output, or the input when there are no
 * elements. The result is cut to the input's extent, because a blur can spread beyond it.
 */
#include "Nixel/IFFilterLayer.h"

#include "Nixel/IFElement.h"
#include "Nixel/IFToolFilter.h"
#include "Nixel/IFToolGlobalFilter.h"
#include "Nixel/NixelMode.h"
#include "Platform/Coding/ClassRegistry.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFFilterLayer);

const QString IFFilterLayer::kName = QStringLiteral("layerFilter");

IFFilterLayer::IFFilterLayer() : IFLayer(kName)
{
    NixelMode::startUp();
    setToolsShouldCreateElementWhenSelected(true);
    addTool(std::make_shared<IFToolFilter>(u"toolZoomBlur"_s, u"CIZoomBlur"_s, this));
    addTool(std::make_shared<IFToolGlobalFilter>(u"toolMotionBlur"_s, u"CIMotionBlur"_s, this));
    addTool(std::make_shared<IFToolGlobalFilter>(u"toolGaussianBlur"_s, u"CIGaussianBlur"_s, this));
}

IFFilterLayer::~IFFilterLayer() = default;

FilterImage IFFilterLayer::outputImage() const
{
    if (elements().empty())
        return inputImage();
    const FilterImage output = elements().back()->outputImage();
    // Output already within the input needs no crop: a picture 100 wide blurred to 120 goes on to
    // be cropped, one still 100 wide is returned directly.
    if (!output || !inputImage() || ContainsRect(inputImage().extent(), output.extent()))
        return output;
    if (output != _uncroppedOutput) {
        _uncroppedOutput = output;
        _croppedOutput = output.imageByCroppingToRect(inputImage().extent());
    }
    return _croppedOutput;
}
