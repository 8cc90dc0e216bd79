/*
 * Holds the style vocabulary and the values of one style, kept in three forms that must agree: an
 * ordered map for saving and listing, a hash for reading, and the list of fragments present. Typed
 * setters go through the keyed setter to setValueForUndefinedKey, which posts a notification,
 * changes all three under the exclusive lock, releases it and posts again. Typed getters take the
 * way back through valueForKey and turn what they find into a number. The lock is not recursive,
 * so code holding it must not call a method that takes it. A program-wide counter moves at each
 * store, letting readers drop remembered values.
 */
#include "Styles/StyleDef.h"

#include "Foundation/String+DWAdditions.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <algorithm>
#include <limits>
#include <mutex>

using namespace Qt::StringLiterals;

// These strings are prefixes of the keys below and the names that styleFragments() reports, so a
// changed fragment name has to be changed in its keys as well.
const QString StyleFragmentFill = u"fill"_s;
const QString StyleFragmentFont = u"font"_s;
const QString StyleFragmentText = u"text"_s;
const QString StyleFragmentShadow = u"shadow"_s;
const QString StyleFragmentStroke = u"stroke"_s;
const QString StyleFragmentThreeD = u"threeD"_s;
const QString StyleFragmentComposite = u"composite"_s;
const QString StyleFragmentReflection = u"reflection"_s;
const QString StyleFragmentShape = u"shape"_s;
const QString StyleFragmentBalloon = u"balloon"_s;
const QString StyleFragmentImage = u"image"_s;
const QString StyleFragmentLettering = u"lettering"_s;

// Key strings are written into documents as they stand: with a changed literal, a value saved
// under the old one is no longer found. Being globals built at start-up, they cannot be relied on
// by static initialisers of other source files, whose order is not fixed.
const QString StyleFillEnabled = u"fill_enabled"_s;
const QString StyleFillType = u"fill_type"_s;
const QString StyleFillColor = u"fill_color"_s;
const QString StyleFillGradient = u"fill_gradient"_s;
const QString StyleFillImageID = u"fill_imageID"_s;
const QString StyleFillImageMode = u"fill_imageMode"_s;
const QString StyleFillImageTintOpacity = u"fill_imageTintOpacity"_s;

const QString StyleFontFont = u"font_font"_s;
const QString StyleFontColor = u"font_color"_s;

const QString StyleTextVerticalJustification = u"text_verticalJustification"_s;
const QString StyleTextHorizontalJustification = u"text_horizontalJustification"_s;
const QString StyleTextMargin = u"text_margin"_s;

const QString StyleShadowEnabled = u"shadow_enabled"_s;
const QString StyleShadowColor = u"shadow_color"_s;
const QString StyleShadowOpacity = u"shadow_opacity"_s;
const QString StyleShadowBlurRadius = u"shadow_blurRadius"_s;
const QString StyleShadowXOffset = u"shadow_xOffset"_s;
const QString StyleShadowYOffset = u"shadow_yOffset"_s;

const QString StyleStrokeEnabled = u"stroke_enabled"_s;
const QString StyleStrokeType = u"stroke_type"_s;
const QString StyleStrokeBrushID = u"stroke_brushID"_s;
const QString StyleStrokeDashID = u"stroke_dashID"_s;
const QString StyleStrokeBrushNoColor = u"stroke_brushNoColor"_s;
const QString StyleStrokeBrushStart = u"stroke_brushStart"_s;
const QString StyleStrokeColor = u"stroke_color"_s;
const QString StyleStrokeWidth = u"stroke_width"_s;
const QString StyleStrokeJoinStyle = u"stroke_joinStyle"_s;
const QString StyleStrokeCapStyle = u"stroke_capStyle"_s;

const QString StyleThreeDEnabled = u"threeD_enabled"_s;
const QString StyleThreeDColor = u"threeD_color"_s;
const QString StyleThreeDEdgesColor = u"threeD_edgesColor"_s;
const QString StyleThreeDShouldShade = u"threeD_shouldShade"_s;
const QString StyleThreeDShowEdges = u"threeD_showEdges"_s;
const QString StyleThreeDXOffset = u"threeD_xOffset"_s;
const QString StyleThreeDYOffset = u"threeD_yOffset"_s;
const QString StyleThreeDLightAngle = u"threeD_lightAngle"_s;
const QString StyleThreeDPerspective = u"threeD_perspective"_s;
const QString StyleThreeDDepth = u"threeD_depth"_s;

const QString StyleCompositeEnabled = u"composite_enabled"_s;
const QString StyleCompositeOpacity = u"composite_opacity"_s;
const QString StyleCompositeMode = u"composite_mode"_s;

const QString StyleReflectionEnabled = u"reflection_enabled"_s;
const QString StyleReflectionOpacity = u"reflection_opacity"_s;
const QString StyleReflectionOffset = u"reflection_offset"_s;
const QString StyleReflectionLength = u"reflection_length"_s;

const QString StyleShapeID = u"shape_shapeID"_s;
const QString StyleShapeHandleX = u"shape_handleX"_s;
const QString StyleShapeHandleY = u"shape_handleY"_s;
const QString StyleShapeInsetX = u"shape_insetX"_s;
const QString StyleShapeInsetY = u"shape_insetY"_s;
const QString StyleShapePointCount = u"shape_pointCount"_s;
const QString StyleShapePointOffset = u"shape_pointOffset"_s;

const QString StyleBalloonTailID = u"balloon_tailID"_s;

const QString StyleImageEnabled = u"image_enabled"_s;
const QString StyleImageFilterID = u"image_filterID"_s;
const QString StyleImageInvert = u"image_invert"_s;
const QString StyleImageColorize = u"image_colorize"_s;
const QString StyleImageColor = u"image_color"_s;
const QString StyleImageBrightness = u"image_brightness"_s;
const QString StyleImageContrast = u"image_contrast"_s;
const QString StyleImageSharpness = u"image_sharpness"_s;
const QString StyleImageSaturation = u"image_saturation"_s;
const QString StyleImageExposure = u"image_exposure"_s;

const QString StyleLetteringJoined = u"lettering_joined"_s;
const QString StyleLetteringSpacing = u"lettering_spacing"_s;
const QString StyleLetteringBaseline = u"lettering_baseline"_s;
const QString StyleLetteringOutlineCount = u"lettering_outlineCount"_s;
const QString StyleLetteringOutlineAltColor = u"lettering_outlineAltColor"_s;

const QString StyleFragmentSeparator = u"_"_s;
const QString StyleNameDefault = u"default"_s;
const QString StyleValueWillChangeNotification = u"FYStyleValueWillChangeNotification"_s;
const QString StyleValueChangedNotification = u"FYStyleValueChangedNotification"_s;
const QString StyleValueChangedNotificationKeyPathKey = u"keyPath"_s;
const QString StyleValueChangedNotificationOldValueKey = u"old"_s;
const QString StyleValueChangedNotificationNewValueKey = u"new"_s;

REGISTER_CODING_CLASS(StyleDef);

namespace {

// Doubles as the name of the declared property, used to announce a rename, and as the coding key,
// so it has to match both.
const QString kNameKey = u"name"_s;
const QString kUUIDKey = u"uuid"_s;
const QString kSettingsKey = u"settings"_s;
const QString kValidSuffix = u"_valid"_s;
// Written by early versions and never read since.
const QString kObsoleteSmartShapeKey = u"smartShapeHasVarieties"_s;

// "fill_imageTintOpacity" gives "fill"; a key without a separator is its own fragment. The result
// points into key's characters and must not outlive it.
QStringView fragmentOf(const QString& key)
{
    const qsizetype separator = key.indexOf(StyleFragmentSeparator);
    return separator < 0 ? QStringView(key) : QStringView(key).left(separator);
}

// The number a value holds, as a double; nothing for values that are not numbers (the null
// object, a colour, a string).
std::optional<double> numberOf(const QVariant& value)
{
    // The kinds the typed setters store are read directly; the generic conversion is slower.
    switch (value.typeId()) {
    case QMetaType::Float:
        // The type id has just been matched, so the cast reads the stored type itself. A float
        // widens to double without loss.
        return double(*static_cast<const float*>(value.constData()));
    case QMetaType::Int:
        return double(*static_cast<const int*>(value.constData()));
    case QMetaType::Bool:
        return *static_cast<const bool*>(value.constData()) ? 1.0 : 0.0;
    case QMetaType::Double:
        return *static_cast<const double*>(value.constData());
    default:
        break;
    }
    // Catches the other numeric types, such as 64-bit integers. A string is refused even when it
    // spells a number, so "12" reads as 0 through the typed getters.
    const QMetaType type = value.metaType();
    if (isIntegerType(type) || isFloatingType(type) || isBooleanType(type))
        return value.toDouble();
    return std::nullopt;
}

}  // namespace

QVariant StyleDef::valueForKey(const QString& key) const
{
    // Style keys always hold the separator and no declared property does, so they skip the
    // property table and go straight to the settings: these reads are the drawing's inner loop.
    if (key.contains(QLatin1Char('_')))
        return valueForUndefinedKey(key);
    // Names without a separator, such as "name" or "localizedName", need the property lookup.
    return Object::valueForKey(key);
}

StyleDef::StyleDef()
    : _uuid(stringWithUUID())
{
}

// The in-use flag is not read from the file, so a decoded style starts as not in use unless its
// name is "default".
StyleDef::StyleDef(Coder& coder)
    : Object(coder)
    , _name(coder.decodeStringForKey(kNameKey))
    , _uuid(coder.decodeStringForKey(kUUIDKey))
    , _settings(coder.decodeMapForKey(kSettingsKey))
{
    {
        // Fragments and hash are filled before the upgrades below, because those stores read the
        // old value from the hash. The block ends the lock first, since each store takes it again
        // and would otherwise block on itself.
        std::unique_lock lock(_settingsLock);
        _recomputeFragments();
        for (auto it = _settings.cbegin(); it != _settings.cend(); ++it)
            _lookup.insert(it.key(), it.value());
    }
    // Styles written before the insets of smart shapes existed.
    if (_settings.contains(StyleShapeHandleX) && !_settings.contains(StyleShapeInsetX)) {
        // A file with "shape_handleX" but no "shape_insetX" gets 10 for both insets. Once saved,
        // the key is present and the step is skipped at the next load.
        setFloatValue(10.0f, StyleShapeInsetX);
        setFloatValue(10.0f, StyleShapeInsetY);
    }
    // Styles written before strokes had joins and caps.
    if (_settings.contains(StyleStrokeWidth) && !_settings.contains(StyleStrokeJoinStyle)) {
        setIntValue(0, StyleStrokeJoinStyle);
        setIntValue(0, StyleStrokeCapStyle);
    }
    std::unique_lock lock(_settingsLock);
    // The obsolete key has no separator, so the whole of it was listed as a fragment. Removing it
    // from both containers is not enough; the fragments have to be worked out again.
    _lookup.remove(kObsoleteSmartShapeKey);
    if (_settings.remove(kObsoleteSmartShapeKey) > 0)
        _recomputeFragments();
}

StyleDef::~StyleDef() = default;

void StyleDef::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    QString name;
    QVariantMap settings;
    {
        // Takes a snapshot, so that the coder runs without the lock and the nil values dropped
        // below stay in the live style. The uuid never changes and needs no lock.
        std::shared_lock lock(_settingsLock);
        name = _name;
        settings = _settings;
    }
    // A key stored as nil (an undo putting back "no value") is written as absent, which reads
    // back the same: document formats have no form for the null object.
    for (auto it = settings.begin(); it != settings.end();) {
        if (isNullObject(*it))
            it = settings.erase(it);
        else
            ++it;
    }
    coder.encodeString(name, kNameKey);
    coder.encodeString(_uuid, kUUIDKey);
    coder.encodeValue(QVariant(settings), kSettingsKey);
}

QString StyleDef::description() const
{
    QVariantMap settings;
    {
        // The lock must be free again before localizedName() is called below, as that takes it
        // through name().
        std::shared_lock lock(_settingsLock);
        settings = _settings;
    }
    QStringList entries;
    for (auto it = settings.constBegin(); it != settings.constEnd(); ++it) {
        const QVariant& value = it.value();
        QString text = value.toString();
        // A value without a text form shows its type name instead; so does an empty string, which
        // prints as QString.
        if (text.isEmpty() && value.isValid())
            text = QString::fromLatin1(value.typeName());
        entries.append(it.key() + u" = "_s + text);
    }
    return Object::description() + u" "_s + localizedName() + u" {"_s + entries.join(u"; "_s) + u"}"_s;
}

QString StyleDef::name() const
{
    std::shared_lock lock(_settingsLock);
    return _name;
}

void StyleDef::setName(const QString& name)
{
    // Declared before the lock and therefore destroyed after it: whatever the change object does
    // at its end runs with the lock released and may call name().
    PropertyChange change(this, kNameKey);
    std::unique_lock lock(_settingsLock);
    _name = name;
}

bool StyleDef::inUse() const
{
    // The flag is still stored for a style named "default", but shows only once the style is
    // renamed. It is atomic, so only the name needs the lock.
    return name() == StyleNameDefault || _inUse.load();
}

void StyleDef::setInUse(bool inUse)
{
    PropertyChange change(this, u"inUse"_s);
    _inUse = inUse;
}

QString StyleDef::localizedName() const
{
    // Works on a copy of the name, so the lock is not held during the bundle's lookup.
    const QString name = this->name();
    if (name == StyleNameDefault)
        return Bundle::mainBundle().localizedStringForKey(u"Default"_s, u""_s);
    return name;
}

QStringList StyleDef::keys() const
{
    std::shared_lock lock(_settingsLock);
    return _settings.keys();
}

bool StyleDef::hasKey(const QString& key) const
{
    std::shared_lock lock(_settingsLock);
    // A key stored as nil counts as held, because the null object stays in the hash as its value.
    return _lookup.contains(key);
}

QStringList StyleDef::styleFragments() const
{
    std::shared_lock lock(_settingsLock);
    return _fragments;
}

bool StyleDef::includesFragmentNamed(const QString& fragment) const
{
    std::shared_lock lock(_settingsLock);
    return _fragments.contains(fragment);
}

void StyleDef::addPropertyObserver(KeyValueObserver*, KeyValueObservingOptions, void*)
{
}

void StyleDef::removePropertyObserver(KeyValueObserver*)
{
}

QVariant StyleDef::valueForUndefinedKey(const QString& key) const
{
    if (key.endsWith(kValidSuffix)) {
        // "shadow_valid" is cut to "shadow" and compared with the fragments present. This suffix
        // is reserved: a value stored under a key ending in it could not be read back here.
        const QStringView fragment = QStringView(key).chopped(kValidSuffix.size());
        std::shared_lock lock(_settingsLock);
        for (const QString& present : _fragments) {
            if (present == fragment)
                return QVariant(true);
        }
        // Answers false instead of nil, so a bound control gets a boolean for a fragment the style
        // lacks.
        return QVariant(false);
    }
    std::shared_lock lock(_settingsLock);
    // A missing key gives an invalid variant, whereas one stored as nil gives the null object. The
    // typed getters turn both into zero.
    return _lookup.value(key);
}

int StyleDef::intValueForKey(const QString& key) const
{
    // Goes through the number whatever its stored type: 2.9f gives 2, true gives 1, a colour gives
    // 0.
    const std::optional<double> number = numberOf(valueForKey(key));
    if (!number)
        return 0;
    // Truncated toward zero like a number's intValue; out-of-range values clamp.
    return clampedInt(*number);
}

float StyleDef::floatValueForKey(const QString& key) const
{
    // Large integers are rounded to what a float can hold: 16777217 comes back as 16777216.
    return float(numberOf(valueForKey(key)).value_or(0.0));
}

bool StyleDef::boolValueForKey(const QString& key) const
{
    // Anything but zero is true, fractions included: 0.5 gives true here, though intValueForKey
    // gives 0 for it.
    return numberOf(valueForKey(key)).value_or(0.0) != 0.0;
}

void StyleDef::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // Read before anything is posted or stored, as both notifications carry it. Storing 12 under
    // "shadow_blurRadius" in an empty style reports the null object as old and 12 as new.
    QVariant old = valueForKey(key);
    if (!old.isValid())
        old = nullObject();
    const QVariant stored = value.isValid() ? value : nullObject();
    const QVariantMap info{{StyleValueChangedNotificationKeyPathKey, key},
                           {StyleValueChangedNotificationOldValueKey, old},
                           {StyleValueChangedNotificationNewValueKey, stored}};
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Posted with the lock free, so that an observer can read the style; it still finds the old
    // value.
    center.postNotification(StyleValueWillChangeNotification, this, info);
    {
        // Hash, map and fragments change under one exclusive lock, so a drawing thread cannot see
        // them disagree.
        std::unique_lock lock(_settingsLock);
        // Moved on inside the lock and before the value: a reader that sees the new count and then
        // reads has to wait for this store, and cannot remember the old value under the new count.
        noteStyleValuesChanged();
        auto it = _settings.find(key);
        if (it == _settings.end()) {
            _settings.insert(key, stored);
            // Needed for a new key only, as an existing one already has its fragment listed.
            // Storing nil removes neither key nor fragment, so "shadow_valid" stays true
            // afterwards.
            _noteFragmentOfKey(key);
        } else {
            *it = stored;
        }
        _lookup.insert(key, stored);
    }
    center.postNotification(StyleValueChangedNotification, this, info);
}

void StyleDef::setIntValue(int value, const QString& key)
{
    // The variant keeps the int type, which numberOf reads without a conversion. The keyed setter
    // leads on to setValueForUndefinedKey, so the store is announced.
    setValueForKey(QVariant(value), key);
}

void StyleDef::setFloatValue(float value, const QString& key)
{
    setValueForKey(QVariant(value), key);
}

void StyleDef::setBoolValue(bool value, const QString& key)
{
    setValueForKey(QVariant(value), key);
}

QStringList StyleDef::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    // Both are worked out from the name: renaming a style to "default" changes its localized name
    // and can turn inUse true.
    if (key == u"localizedName"_s || key == u"inUse"_s)
        return {kNameKey};
    return Object::keyPathsForValuesAffectingValueForKey(key);
}

void StyleDef::_noteFragmentOfKey(const QString& key)
{
    const QStringView fragment = fragmentOf(key);
    for (const QString& present : _fragments) {
        if (present == fragment)
            return;
    }
    // Appended where first met, so each fragment is listed once and a new one comes last.
    _fragments.append(fragment.toString());
}

void StyleDef::_recomputeFragments()
{
    // Starts from nothing, because the list does not count the keys behind a fragment and so
    // cannot tell when the last one has gone.
    _fragments.clear();
    for (auto it = _settings.keyBegin(); it != _settings.keyEnd(); ++it)
        _noteFragmentOfKey(*it);
}

std::shared_ptr<StyleDef> styleFromVariant(const QVariant& value)
{
    std::shared_ptr<Object> object = sharedObjectFromVariant(value);
    // The class check, which accepts subclasses too, is what makes the static cast below valid.
    // The pointer returned shares ownership with the object found.
    if (object && object->metaObject()->inherits(&StyleDef::staticMetaObject))
        return std::static_pointer_cast<StyleDef>(object);
    return nullptr;
}

namespace {
std::atomic<std::uint64_t> gStyleValuesGeneration{0};
}

std::uint64_t styleValuesGeneration()
{
    // Only a difference between two readings means anything. Relaxed order is enough because the
    // count publishes no other data; the values themselves are covered by each style's lock.
    return gStyleValuesGeneration.load(std::memory_order_relaxed);
}

void noteStyleValuesChanged()
{
    // An atomic addition, so no step is lost if two stores coincide.
    gStyleValuesGeneration.fetch_add(1, std::memory_order_relaxed);
}
