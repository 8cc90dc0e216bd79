/*
 * Answers the filter's kept result once the bounds have an area and the plain input before that,
 * so a rectangle of zero width still shows the whole picture.
 */
#include "Nixel/IFElementCrop.h"

#include "Platform/Coding/ClassRegistry.h"

REGISTER_CODING_CLASS(IFElementCrop);

IFElementCrop::IFElementCrop(const QString& filterName, IFTool* tool)
    : IFElementFilter(filterName, tool, Editing::CropEditor)
{
    setWantsInfiniteInput(false);
}

IFElementCrop::IFElementCrop(Coder& coder) : IFElementFilter(coder, Editing::CropEditor)
{
}

IFElementCrop::~IFElementCrop() = default;

FilterImage IFElementCrop::outputImage() const
{
    if (IsEmptyRect(bounds()))
        return inputImage();
    return IFElementFilter::outputImage();
}
