// What a filter publishes about itself: its name, display name, categories and, per input, the
// class of value it takes, its kind, default, limits, slider range and identity value. The keys
// and values are the filter framework's own strings, because files (".iFilter" looks, image
// editing packages) store them.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// Attribute keys.
extern const QString kCIAttributeFilterName;         // "CIAttributeFilterName"
extern const QString kCIAttributeFilterDisplayName;  // "CIAttributeFilterDisplayName"
extern const QString kCIAttributeFilterCategories;   // "CIAttributeFilterCategories"
extern const QString kCIAttributeClass;              // "CIAttributeClass"
extern const QString kCIAttributeType;               // "CIAttributeType"
extern const QString kCIAttributeDisplayName;        // "CIAttributeDisplayName"
extern const QString kCIAttributeDefault;            // "CIAttributeDefault"
extern const QString kCIAttributeMin;                // "CIAttributeMin"
extern const QString kCIAttributeMax;                // "CIAttributeMax"
extern const QString kCIAttributeSliderMin;          // "CIAttributeSliderMin"
extern const QString kCIAttributeSliderMax;          // "CIAttributeSliderMax"
extern const QString kCIAttributeIdentity;           // "CIAttributeIdentity"

// Classes of input values and what carries them in a QVariant.
extern const QString kCIAttributeClassNumber;     // "NSNumber": a number (double)
extern const QString kCIAttributeClassVector;     // "CIVector": FilterVector
extern const QString kCIAttributeClassColor;      // "CIColor": FilterColor
extern const QString kCIAttributeClassImage;      // "CIImage": FilterImage
extern const QString kCIAttributeClassTransform;  // "NSAffineTransform": AffineTransform

// Kinds of inputs.
extern const QString kCIAttributeTypeScalar;       // "CIAttributeTypeScalar"
extern const QString kCIAttributeTypeDistance;     // "CIAttributeTypeDistance"
extern const QString kCIAttributeTypeAngle;        // "CIAttributeTypeAngle"
extern const QString kCIAttributeTypeBoolean;      // "CIAttributeTypeBoolean"
extern const QString kCIAttributeTypeTime;         // "CIAttributeTypeTime"
extern const QString kCIAttributeTypePosition;     // "CIAttributeTypePosition"
extern const QString kCIAttributeTypeOffset;       // "CIAttributeTypeOffset"
extern const QString kCIAttributeTypeRectangle;    // "CIAttributeTypeRectangle"
extern const QString kCIAttributeTypeOpaqueColor;  // "CIAttributeTypeOpaqueColor"
extern const QString kCIAttributeTypeColor;        // "CIAttributeTypeColor"
extern const QString kCIAttributeTypeImage;        // "CIAttributeTypeImage"
extern const QString kCIAttributeTypeTransform;    // "CIAttributeTypeTransform"

// Categories.
extern const QString kCICategoryDistortionEffect;   // "CICategoryDistortionEffect"
extern const QString kCICategoryGeometryAdjustment; // "CICategoryGeometryAdjustment"
extern const QString kCICategoryCompositeOperation; // "CICategoryCompositeOperation"
extern const QString kCICategoryColorAdjustment;    // "CICategoryColorAdjustment"
extern const QString kCICategoryColorEffect;        // "CICategoryColorEffect"
extern const QString kCICategoryTransition;         // "CICategoryTransition"
extern const QString kCICategoryTileEffect;         // "CICategoryTileEffect"
extern const QString kCICategoryGenerator;          // "CICategoryGenerator"
extern const QString kCICategoryGradient;           // "CICategoryGradient"
extern const QString kCICategoryStylize;            // "CICategoryStylize"
extern const QString kCICategorySharpen;            // "CICategorySharpen"
extern const QString kCICategoryBlur;               // "CICategoryBlur"
extern const QString kCICategoryVideo;              // "CICategoryVideo"
extern const QString kCICategoryStillImage;         // "CICategoryStillImage"
extern const QString kCICategoryInterlaced;         // "CICategoryInterlaced"
extern const QString kCICategoryNonSquarePixels;    // "CICategoryNonSquarePixels"
extern const QString kCICategoryHighDynamicRange;   // "CICategoryHighDynamicRange"
extern const QString kCICategoryBuiltIn;            // "CICategoryBuiltIn"

// The keys of the images going in and out.
extern const QString kCIInputImageKey;            // "inputImage"
extern const QString kCIInputBackgroundImageKey;  // "inputBackgroundImage"
extern const QString kCIOutputImageKey;           // "outputImage"

// One input. Limits, slider range and identity are invalid QVariants where there are none.
struct FilterInputAttributes
{
    QString key;
    QString attributeClass;
    QString type;
    QString displayName;
    QVariant defaultValue;
    QVariant minimum;
    QVariant maximum;
    QVariant sliderMinimum;
    QVariant sliderMaximum;
    QVariant identity;

    // The framework's dictionary of this input.
    QVariantMap dictionary() const;
};

struct FilterAttributes
{
    QString name;
    QString displayName;
    QStringList categories;
    std::vector<FilterInputAttributes> inputs;  // in the order inputKeys lists them

    // The input of that key, or nullptr.
    const FilterInputAttributes* input(const QString& key) const;
    // The framework's attribute dictionary: name, display name, categories, and one
    // dictionary per input under its key.
    QVariantMap dictionary() const;
};
