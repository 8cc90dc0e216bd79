#include "Nixel/FilterImage+DWAdditions.h"

#include "Nixel/DWMirrorFilter.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"

FilterImage imageWithAffineClamp(const FilterImage& image)
{
    if (!image)
        return image;
    const std::shared_ptr<Filter> clamp = Filter::filterWithName(QStringLiteral("CIAffineClamp"));
    clamp->setValueForKey(QVariant::fromValue(AffineTransform()), QStringLiteral("inputTransform"));
    clamp->setValueForKey(QVariant::fromValue(image), kCIInputImageKey);
    return clamp->outputImage();
}

FilterImage imageWithInfiniteExtent(const FilterImage& image)
{
    if (!image)
        return image;
    // Made directly rather than by name: the picture is tiled whether or not the mode has
    // started.
    DWMirrorFilter mirror;
    mirror.setDefaults();
    mirror.setValueForKey(QVariant::fromValue(image), kCIInputImageKey);
    return mirror.outputImage();
}
