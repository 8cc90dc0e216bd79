#include "Platform/Imaging/FilterAttributes.h"

const QString kCIAttributeFilterName = QStringLiteral("CIAttributeFilterName");
const QString kCIAttributeFilterDisplayName = QStringLiteral("CIAttributeFilterDisplayName");
const QString kCIAttributeFilterCategories = QStringLiteral("CIAttributeFilterCategories");
const QString kCIAttributeClass = QStringLiteral("CIAttributeClass");
const QString kCIAttributeType = QStringLiteral("CIAttributeType");
const QString kCIAttributeDisplayName = QStringLiteral("CIAttributeDisplayName");
const QString kCIAttributeDefault = QStringLiteral("CIAttributeDefault");
const QString kCIAttributeMin = QStringLiteral("CIAttributeMin");
const QString kCIAttributeMax = QStringLiteral("CIAttributeMax");
const QString kCIAttributeSliderMin = QStringLiteral("CIAttributeSliderMin");
const QString kCIAttributeSliderMax = QStringLiteral("CIAttributeSliderMax");
const QString kCIAttributeIdentity = QStringLiteral("CIAttributeIdentity");

const QString kCIAttributeClassNumber = QStringLiteral("NSNumber");
const QString kCIAttributeClassVector = QStringLiteral("CIVector");
const QString kCIAttributeClassColor = QStringLiteral("CIColor");
const QString kCIAttributeClassImage = QStringLiteral("CIImage");
const QString kCIAttributeClassTransform = QStringLiteral("NSAffineTransform");

const QString kCIAttributeTypeScalar = QStringLiteral("CIAttributeTypeScalar");
const QString kCIAttributeTypeDistance = QStringLiteral("CIAttributeTypeDistance");
const QString kCIAttributeTypeAngle = QStringLiteral("CIAttributeTypeAngle");
const QString kCIAttributeTypeBoolean = QStringLiteral("CIAttributeTypeBoolean");
const QString kCIAttributeTypeTime = QStringLiteral("CIAttributeTypeTime");
const QString kCIAttributeTypePosition = QStringLiteral("CIAttributeTypePosition");
const QString kCIAttributeTypeOffset = QStringLiteral("CIAttributeTypeOffset");
const QString kCIAttributeTypeRectangle = QStringLiteral("CIAttributeTypeRectangle");
const QString kCIAttributeTypeOpaqueColor = QStringLiteral("CIAttributeTypeOpaqueColor");
const QString kCIAttributeTypeColor = QStringLiteral("CIAttributeTypeColor");
const QString kCIAttributeTypeImage = QStringLiteral("CIAttributeTypeImage");
const QString kCIAttributeTypeTransform = QStringLiteral("CIAttributeTypeTransform");

const QString kCICategoryDistortionEffect = QStringLiteral("CICategoryDistortionEffect");
const QString kCICategoryGeometryAdjustment = QStringLiteral("CICategoryGeometryAdjustment");
const QString kCICategoryCompositeOperation = QStringLiteral("CICategoryCompositeOperation");
const QString kCICategoryColorAdjustment = QStringLiteral("CICategoryColorAdjustment");
const QString kCICategoryColorEffect = QStringLiteral("CICategoryColorEffect");
const QString kCICategoryTransition = QStringLiteral("CICategoryTransition");
const QString kCICategoryTileEffect = QStringLiteral("CICategoryTileEffect");
const QString kCICategoryGenerator = QStringLiteral("CICategoryGenerator");
const QString kCICategoryGradient = QStringLiteral("CICategoryGradient");
const QString kCICategoryStylize = QStringLiteral("CICategoryStylize");
const QString kCICategorySharpen = QStringLiteral("CICategorySharpen");
const QString kCICategoryBlur = QStringLiteral("CICategoryBlur");
const QString kCICategoryVideo = QStringLiteral("CICategoryVideo");
const QString kCICategoryStillImage = QStringLiteral("CICategoryStillImage");
const QString kCICategoryInterlaced = QStringLiteral("CICategoryInterlaced");
const QString kCICategoryNonSquarePixels = QStringLiteral("CICategoryNonSquarePixels");
const QString kCICategoryHighDynamicRange = QStringLiteral("CICategoryHighDynamicRange");
const QString kCICategoryBuiltIn = QStringLiteral("CICategoryBuiltIn");

const QString kCIInputImageKey = QStringLiteral("inputImage");
const QString kCIInputBackgroundImageKey = QStringLiteral("inputBackgroundImage");
const QString kCIOutputImageKey = QStringLiteral("outputImage");

QVariantMap FilterInputAttributes::dictionary() const
{
    QVariantMap d;
    d.insert(kCIAttributeClass, attributeClass);
    if (!type.isEmpty())
        d.insert(kCIAttributeType, type);
    if (!displayName.isEmpty())
        d.insert(kCIAttributeDisplayName, displayName);
    const std::pair<const QString*, const QVariant*> values[] = {
        {&kCIAttributeDefault, &defaultValue}, {&kCIAttributeMin, &minimum},
        {&kCIAttributeMax, &maximum},          {&kCIAttributeSliderMin, &sliderMinimum},
        {&kCIAttributeSliderMax, &sliderMaximum}, {&kCIAttributeIdentity, &identity},
    };
    for (const auto& [key, value] : values)
        if (value->isValid())
            d.insert(*key, *value);
    return d;
}

const FilterInputAttributes* FilterAttributes::input(const QString& key) const
{
    for (const FilterInputAttributes& in : inputs)
        if (in.key == key)
            return &in;
    return nullptr;
}

QVariantMap FilterAttributes::dictionary() const
{
    QVariantMap d;
    d.insert(kCIAttributeFilterName, name);
    d.insert(kCIAttributeFilterDisplayName, displayName);
    d.insert(kCIAttributeFilterCategories, categories);
    for (const FilterInputAttributes& in : inputs)
        d.insert(in.key, in.dictionary());
    return d;
}
