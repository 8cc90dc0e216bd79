// One named style: a set of style values ("fill_enabled", "shadow_xOffset", ...) that every object
// drawn with it reads, and the vocabulary of style keys the whole program shares.
//
// A style key is a fragment name, "_" and a value name; the fragment of a key is the text before
// its first "_". Every store posts StyleValueWillChangeNotification before and
// StyleValueChangedNotification after the change, with the style as object and the user info
// {"keyPath": key, "old": value before (the null object when none), "new": value after (the
// null object for nil)}; the comic turns the second into an undo step and the styled objects
// redraw. Nothing else about a style is observed key by key.
//
// Values are stored on the main thread and read by the drawing threads too, so the settings are
// guarded by a reader-writer lock, which is never held while a notification is posted.
#pragma once

#include "Styles/StyleAccess.h"

#include "Platform/Runtime/Object.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>

class Coder;

// ---- Fragments, in the order the stylesheet builds their defaults ----
extern const QString StyleFragmentFill;         // "fill"
extern const QString StyleFragmentFont;         // "font"
extern const QString StyleFragmentText;         // "text"
extern const QString StyleFragmentShadow;       // "shadow"
extern const QString StyleFragmentStroke;       // "stroke"
extern const QString StyleFragmentThreeD;       // "threeD"
extern const QString StyleFragmentComposite;    // "composite"
extern const QString StyleFragmentReflection;   // "reflection"
extern const QString StyleFragmentShape;        // "shape"
extern const QString StyleFragmentBalloon;      // "balloon"
extern const QString StyleFragmentImage;        // "image"
extern const QString StyleFragmentLettering;    // "lettering"

// ---- Keys, by fragment ----
// fill
extern const QString StyleFillEnabled;            // "fill_enabled", boolean
extern const QString StyleFillType;               // "fill_type", integer
extern const QString StyleFillColor;              // "fill_color", colour
extern const QString StyleFillGradient;           // "fill_gradient", DWGradient
extern const QString StyleFillImageID;            // "fill_imageID", resource uuid ("image")
extern const QString StyleFillImageMode;          // "fill_imageMode", integer
extern const QString StyleFillImageTintOpacity;   // "fill_imageTintOpacity", float
// font
extern const QString StyleFontFont;               // "font_font", font
extern const QString StyleFontColor;              // "font_color", colour
// text
extern const QString StyleTextVerticalJustification;     // "text_verticalJustification", integer
extern const QString StyleTextHorizontalJustification;   // "text_horizontalJustification", integer
extern const QString StyleTextMargin;                    // "text_margin", float
// shadow
extern const QString StyleShadowEnabled;      // "shadow_enabled", boolean
extern const QString StyleShadowColor;        // "shadow_color", colour
extern const QString StyleShadowOpacity;      // "shadow_opacity", float
extern const QString StyleShadowBlurRadius;   // "shadow_blurRadius", float
extern const QString StyleShadowXOffset;      // "shadow_xOffset", float
extern const QString StyleShadowYOffset;      // "shadow_yOffset", float
// stroke
extern const QString StyleStrokeEnabled;        // "stroke_enabled", boolean
extern const QString StyleStrokeType;           // "stroke_type", integer
extern const QString StyleStrokeBrushID;        // "stroke_brushID", resource uuid ("brush")
extern const QString StyleStrokeDashID;         // "stroke_dashID", resource uuid ("dash")
extern const QString StyleStrokeBrushNoColor;   // "stroke_brushNoColor", boolean
extern const QString StyleStrokeBrushStart;     // "stroke_brushStart", float
extern const QString StyleStrokeColor;          // "stroke_color", colour
extern const QString StyleStrokeWidth;          // "stroke_width", float
extern const QString StyleStrokeJoinStyle;      // "stroke_joinStyle", integer
extern const QString StyleStrokeCapStyle;       // "stroke_capStyle", integer
// threeD
extern const QString StyleThreeDEnabled;       // "threeD_enabled", boolean
extern const QString StyleThreeDColor;         // "threeD_color", colour
extern const QString StyleThreeDEdgesColor;    // "threeD_edgesColor", colour
extern const QString StyleThreeDShouldShade;   // "threeD_shouldShade", boolean
extern const QString StyleThreeDShowEdges;     // "threeD_showEdges", boolean
extern const QString StyleThreeDXOffset;       // "threeD_xOffset", float
extern const QString StyleThreeDYOffset;       // "threeD_yOffset", float
extern const QString StyleThreeDLightAngle;    // "threeD_lightAngle", float
extern const QString StyleThreeDPerspective;   // "threeD_perspective", float
extern const QString StyleThreeDDepth;         // "threeD_depth", float
// composite
extern const QString StyleCompositeEnabled;   // "composite_enabled", boolean
extern const QString StyleCompositeOpacity;   // "composite_opacity", float
extern const QString StyleCompositeMode;      // "composite_mode", integer
// reflection
extern const QString StyleReflectionEnabled;   // "reflection_enabled", boolean
extern const QString StyleReflectionOpacity;   // "reflection_opacity", float
extern const QString StyleReflectionOffset;    // "reflection_offset", integer
extern const QString StyleReflectionLength;    // "reflection_length", float
// shape
extern const QString StyleShapeID;            // "shape_shapeID", resource uuid ("shape" or another outline type)
extern const QString StyleShapeHandleX;       // "shape_handleX", float
extern const QString StyleShapeHandleY;       // "shape_handleY", float
extern const QString StyleShapeInsetX;        // "shape_insetX", float
extern const QString StyleShapeInsetY;        // "shape_insetY", float
extern const QString StyleShapePointCount;    // "shape_pointCount", integer
extern const QString StyleShapePointOffset;   // "shape_pointOffset", float
// balloon
extern const QString StyleBalloonTailID;   // "balloon_tailID", resource uuid ("tail")
// image
extern const QString StyleImageEnabled;      // "image_enabled", boolean
extern const QString StyleImageFilterID;     // "image_filterID", resource uuid ("filter")
extern const QString StyleImageInvert;       // "image_invert", boolean
extern const QString StyleImageColorize;     // "image_colorize", boolean
extern const QString StyleImageColor;        // "image_color", colour
extern const QString StyleImageBrightness;   // "image_brightness", float
extern const QString StyleImageContrast;     // "image_contrast", float
extern const QString StyleImageSharpness;    // "image_sharpness", float
extern const QString StyleImageSaturation;   // "image_saturation", float
extern const QString StyleImageExposure;     // "image_exposure", float
// lettering
extern const QString StyleLetteringJoined;            // "lettering_joined", boolean
extern const QString StyleLetteringSpacing;           // "lettering_spacing", float
extern const QString StyleLetteringBaseline;          // "lettering_baseline", float
extern const QString StyleLetteringOutlineCount;      // "lettering_outlineCount", integer
extern const QString StyleLetteringOutlineAltColor;   // "lettering_outlineAltColor", colour

// ---- Other names ----
extern const QString StyleFragmentSeparator;   // "_"
extern const QString StyleNameDefault;         // "default": the built-in style of an element type
extern const QString StyleValueWillChangeNotification;          // "FYStyleValueWillChangeNotification"
extern const QString StyleValueChangedNotification;             // "FYStyleValueChangedNotification"
extern const QString StyleValueChangedNotificationKeyPathKey;   // "keyPath"
extern const QString StyleValueChangedNotificationOldValueKey;  // "old"
extern const QString StyleValueChangedNotificationNewValueKey;  // "new"

class StyleDef : public Object, public StyleAccess
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QString uuid READ uuid)
    Q_PROPERTY(bool inUse READ inUse WRITE setInUse)
    Q_PROPERTY(QString localizedName READ localizedName)
    Q_PROPERTY(QStringList keys READ keys)
    Q_PROPERTY(QStringList styleFragments READ styleFragments)

public:
    // An empty style with a new uuid, no name, not in use.
    StyleDef();
    // Reads "name", "uuid" and "settings", then brings styles of older files up to date (each
    // change announced like any store).
    explicit StyleDef(Coder& coder);
    ~StyleDef() override;

    void encodeWithCoder(Coder& coder) const override;
    // Class name, address, localized name and settings.
    QString description() const override;

    QString name() const;
    void setName(const QString& name);
    QString uuid() const { return _uuid; }
    // The comic sets it; a style named "default" is always in use.
    bool inUse() const;
    void setInUse(bool inUse);
    // "Default" localized for the built-in style, else the name.
    QString localizedName() const;
    // Every key the style holds, in no particular order.
    QStringList keys() const;
    // Whether the style holds key; no list of the keys is made.
    bool hasKey(const QString& key) const;
    // The fragments of the keys held, in no particular order; kept up to date as keys are added.
    QStringList styleFragments() const override;
    bool includesFragmentNamed(const QString& fragment) const;

    // A style is observed through its two notifications, never property by property: these do
    // nothing.
    void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context);
    void removePropertyObserver(KeyValueObserver* observer);

    // The declared properties, else the style value of the key.
    QVariant valueForKey(const QString& key) const override;

    // ---- StyleAccess ----

    // "<fragment>_valid": a boolean telling whether the style holds that fragment (inspectors
    // enable their controls with it); any other key: its value, nil when absent.
    QVariant valueForUndefinedKey(const QString& key) const override;
    int intValueForKey(const QString& key) const override;
    float floatValueForKey(const QString& key) const override;
    bool boolValueForKey(const QString& key) const override;
    // Stores the value (nil as the null object), announced by the two notifications; posted for
    // every store, also when the value does not change.
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    void setIntValue(int value, const QString& key) override;
    void setFloatValue(float value, const QString& key) override;
    void setBoolValue(bool value, const QString& key) override;

    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

private:
    void _noteFragmentOfKey(const QString& key);   // with _settingsLock held for writing
    void _recomputeFragments();                    // likewise

    std::atomic<bool> _inUse{false};
    QString _name;           // guarded by _settingsLock
    const QString _uuid;
    QVariantMap _settings;   // guarded by _settingsLock
    // The same values hashed, for the reads (every drawing and redraw rectangle reads many);
    // kept with _settings, guarded by _settingsLock.
    QHash<QString, QVariant> _lookup;
    QStringList _fragments;  // guarded by _settingsLock
    mutable std::shared_mutex _settingsLock;
};

// The style a value holds, nil for anything else.
std::shared_ptr<StyleDef> styleFromVariant(const QVariant& value);

// Moves on at every store of a style value anywhere: a style's settings, an object's own values,
// an object's style. A reader that remembers values for a moment (the scope in which one object
// works its redraw rectangle out) forgets them when it has moved. Main thread.
std::uint64_t styleValuesGeneration();
void noteStyleValuesChanged();
