#include "Nixel/DWOwnDistortion.h"

#include <cmath>

using namespace Qt::StringLiterals;

const QString DWOwnDistortion::kInputAmountKey = u"inputAmount"_s;

namespace {

const QString kInputCenterKey = u"inputCenter"_s;
const QString kInputRadiusKey = u"inputRadius"_s;

bool isInnerKey(const QString& key)
{
    return key == kCIInputImageKey || key == kInputCenterKey;
}

}  // namespace

DWOwnDistortion::DWOwnDistortion(const QString& name, const QString& innerFilterName, double radiusFactor)
    : Filter(attributesNamed(name)), _radiusFactor(radiusFactor), _filter(Filter::filterWithName(innerFilterName))
{
    Q_ASSERT(_filter);
}

DWOwnDistortion::~DWOwnDistortion() = default;

FilterAttributes DWOwnDistortion::attributesNamed(const QString& name)
{
    FilterInputAttributes image;
    image.key = kCIInputImageKey;
    image.attributeClass = kCIAttributeClassImage;
    image.type = kCIAttributeTypeImage;
    image.displayName = u"Image"_s;

    FilterInputAttributes center;
    center.key = kInputCenterKey;
    center.attributeClass = kCIAttributeClassVector;
    center.type = kCIAttributeTypePosition;
    center.displayName = u"Center"_s;
    center.defaultValue = QVariant::fromValue(FilterVector{150, 150});

    FilterInputAttributes amount;
    amount.key = kInputAmountKey;
    amount.attributeClass = kCIAttributeClassNumber;
    amount.type = kCIAttributeTypeScalar;
    amount.displayName = u"Amount"_s;
    amount.defaultValue = 0.5;
    amount.identity = 0.0;
    amount.minimum = 0.0;
    amount.maximum = 1.0;
    amount.sliderMinimum = 0.0;
    amount.sliderMaximum = 1.0;

    return FilterAttributes{name, name,
                            {kCICategoryDistortionEffect, kCICategoryVideo, kCICategoryStillImage, kCICategoryInterlaced,
                             kCICategoryNonSquarePixels},
                            {image, center, amount}};
}

void DWOwnDistortion::setDefaults()
{
    Filter::setDefaults();
    _resetInnerFilter();
}

void DWOwnDistortion::_resetInnerFilter()
{
    _filter->setDefaults();
}

QVariant DWOwnDistortion::valueForKey(const QString& key) const
{
    if (isInnerKey(key))
        return _filter->valueForKey(key);
    return Filter::valueForKey(key);
}

void DWOwnDistortion::setValueForKey(const QVariant& value, const QString& key)
{
    if (isInnerKey(key))
        _filter->setValueForKey(value, key);
    else
        Filter::setValueForKey(value, key);
}

float DWOwnDistortion::radiusForAmount(float amount, Size pictureSize, double radiusFactor)
{
    const float diagonal = std::sqrt(pictureSize.width * pictureSize.width + pictureSize.height * pictureSize.height);
    return float(1.0 + double(amount) * (radiusFactor * double(diagonal) - 1.0));
}

void DWOwnDistortion::_updateScale(float) const
{
}

FilterImage DWOwnDistortion::outputImage() const
{
    const FilterImage input = _filter->imageForKey(kCIInputImageKey);
    if (!input || input.isInfinite())
        return FilterImage();
    const float amount = float(numberForKey(kInputAmountKey));
    _filter->setValueForKey(radiusForAmount(amount, input.extent().size, _radiusFactor), kInputRadiusKey);
    _updateScale(amount);
    return _filter->outputImage();
}
