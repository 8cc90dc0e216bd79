/*
 * Holds how a canvas is shown (zoom range and scale, grid, snapping, guides, details, spell
 * checking) and saves and restores it through a coder. The setters wrap their assignment in a
 * change announcement, and single guides are inserted, removed or replaced with announcements that
 * carry the index. Decoding writes most fields directly, then swaps unusable zoom, scale and grid
 * values for the standard ones. The zoom range has to be set before the scale, because the scale
 * setter turns away values outside it. Whether details are shown is also kept in the user
 * defaults, where new settings pick it up.
 */
#include "Model/ViewSettings.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/VariantTypes.h"
#include "Platform/Runtime/UserDefaults.h"

#include <cmath>

using namespace Qt::StringLiterals;

// The name in the user defaults; the file stores the same setting under DetailsShownKey.
const QString DetailsShownDefaultsKey = u"DetailsShown"_s;

namespace {

// These names are part of the saved form: encoder and decoder share them, and after a renaming the
// values in existing files would no longer be found.
const QString ScaleKey = u"ViewScale"_s;
const QString ZoomMinimumKey = u"ViewZoomMinimum"_s;
const QString ZoomMaximumKey = u"ViewZoomMaximum"_s;
const QString SnapEnabledKey = u"ViewSnapEnabled"_s;
const QString GridEnabledKey = u"ViewGridEnabled"_s;
const QString GridSpacingIntervalKey = u"ViewGridSpacingInterval"_s;
const QString SGLEnabledKey = u"ViewSGLEnabled"_s;
const QString ManualGuidesLockedKey = u"ViewManualGuidesLocked"_s;
const QString DetailsShownKey = u"ViewDetailsShown"_s;
const QString HorizontalGuidesKey = u"ViewHorizontalGuides"_s;
const QString VerticalGuidesKey = u"ViewVerticalGuides"_s;
const QString CheckSpellingKey = u"CheckSpelling"_s;

// The names under which guide changes are announced to observers, separate from the keys used in
// files.
const QString HorizontalGuidesProperty = u"horizontalGuides"_s;
const QString VerticalGuidesProperty = u"verticalGuides"_s;

// Used both for new settings and to repair decoded ones, so the two agree.
constexpr float DefaultZoomMinimum = 0.2f;
constexpr float DefaultZoomMaximum = 4.0f;
constexpr float DefaultScale = 1.0f;
constexpr float DefaultGridSpacingInterval = 18.0f;

bool isUsablePositive(float value)
{
    // Turns away NaN, infinities, zero and negative numbers.
    return std::isfinite(value) && value > 0;
}

// Guide positions read from a file: numbers only, and finite ones.
QVariantList decodeGuides(Coder& coder, const QString& key)
{
    QVariantList guides;
    bool dropped = false;
    for (const QVariant& value : coder.decodeListForKey(key)) {
        const QMetaType type = value.metaType();
        // The type is tested as well as the value because QVariant also converts strings: "12"
        // would pass as 12. From 10, "12", NaN, 40 the list keeps 10 and 40, in that order.
        if ((isIntegerType(type) || isFloatingType(type)) && std::isfinite(value.toDouble()))
            guides.append(value);
        else
            dropped = true;
    }
    // One message per list, however many entries were dropped.
    if (dropped)
        logFailure(u"view settings: \"%1\" holds entries that are not finite numbers; they are left out"_s.arg(key));
    return guides;
}

}

ViewSettings::ViewSettings()
{
    // Both bounds come before the scale: setScale compares with them and would silently drop 1.0
    // if the range did not yet contain it.
    setZoomMinimum(DefaultZoomMinimum);
    setZoomMaximum(DefaultZoomMaximum);
    setScale(DefaultScale);
    setGridEnabled(false);
    setSnapEnabled(false);
    setGridSpacingInterval(DefaultGridSpacingInterval);
    setSglEnabled(true);
    // Assigned directly, since the value comes from the user defaults and need not be written back
    // there by the setter.
    _detailsShown = UserDefaults::standardUserDefaults().boolForKey(DetailsShownDefaultsKey);
    _checkSpelling = true;
}

ViewSettings::ViewSettings(Coder& coder) : Object(coder)
{
    // The fields are filled directly, without announcements and without setScale's range test; the
    // checks further down deal with unusable numbers.
    _scale = coder.decodeFloatForKey(ScaleKey);
    _zoomMinimum = coder.decodeFloatForKey(ZoomMinimumKey);
    _zoomMaximum = coder.decodeFloatForKey(ZoomMaximumKey);
    _snapEnabled = coder.decodeBoolForKey(SnapEnabledKey);
    _gridEnabled = coder.decodeBoolForKey(GridEnabledKey);
    _gridSpacingInterval = coder.decodeFloatForKey(GridSpacingIntervalKey);
    _sglEnabled = coder.decodeBoolForKey(SGLEnabledKey);
    _manualGuidesLocked = coder.decodeBoolForKey(ManualGuidesLockedKey);
    // Without the key the field keeps its initial value. With it the setter runs, so a stored
    // value that differs from the initial one also goes into the user defaults.
    if (coder.containsValueForKey(DetailsShownKey))
        setDetailsShown(coder.decodeBoolForKey(DetailsShownKey));
    _horizontalGuides = decodeGuides(coder, HorizontalGuidesKey);
    _verticalGuides = decodeGuides(coder, VerticalGuidesKey);
    // Files without this key get spell checking switched on, as new settings do.
    _checkSpelling = coder.containsValueForKey(CheckSpellingKey) ? coder.decodeBoolForKey(CheckSpellingKey) : true;

    // Files without these keys (or with broken ones) would leave the canvas at scale 0 with no
    // zoom range and a grid of no spacing.
    QStringList replaced;
    // The bounds are replaced as a pair: 5 to 4 becomes 0.2 to 4, though 4 alone would be usable.
    // Equal bounds pass. The finite tests are needed besides the comparison, which is false for
    // NaN and would let it through.
    if (!isUsablePositive(_zoomMinimum) || !isUsablePositive(_zoomMaximum) || _zoomMinimum > _zoomMaximum) {
        _zoomMinimum = DefaultZoomMinimum;
        _zoomMaximum = DefaultZoomMaximum;
        replaced << u"zoom range"_s;
    }
    if (!isUsablePositive(_scale)) {
        _scale = DefaultScale;
        replaced << u"scale"_s;
    }
    if (!isUsablePositive(_gridSpacingInterval)) {
        _gridSpacingInterval = DefaultGridSpacingInterval;
        replaced << u"grid spacing"_s;
    }
    // All repairs are gathered into a single message, such as "zoom range, scale".
    if (!replaced.isEmpty())
        logFailure(u"view settings: missing or unusable %1 in the file; the standard values are used"_s
                       .arg(replaced.join(u", "_s)));
}

void ViewSettings::encodeWithCoder(Coder& coder) const
{
    // The base class writes its part first, matching the decoding constructor, which starts with
    // Object(coder).
    Object::encodeWithCoder(coder);
    coder.encodeFloat(_scale, ScaleKey);
    coder.encodeFloat(_zoomMinimum, ZoomMinimumKey);
    coder.encodeFloat(_zoomMaximum, ZoomMaximumKey);
    coder.encodeBool(_snapEnabled, SnapEnabledKey);
    coder.encodeBool(_gridEnabled, GridEnabledKey);
    coder.encodeFloat(_gridSpacingInterval, GridSpacingIntervalKey);
    coder.encodeBool(_sglEnabled, SGLEnabledKey);
    coder.encodeBool(_manualGuidesLocked, ManualGuidesLockedKey);
    coder.encodeBool(_detailsShown, DetailsShownKey);
    coder.encodeValue(_horizontalGuides, HorizontalGuidesKey);
    coder.encodeValue(_verticalGuides, VerticalGuidesKey);
    coder.encodeBool(_checkSpelling, CheckSpellingKey);
}

void ViewSettings::setScale(float scale)
{
    // A scale outside the range is ignored, not clamped: with a maximum of 4, asking for 5 leaves
    // the scale as it was and announces nothing. The negated form also catches NaN, for which both
    // comparisons are false.
    if (!(scale >= _zoomMinimum && scale <= _zoomMaximum))
        return;
    PropertyChange change(this, u"scale"_s);
    _scale = scale;
}

void ViewSettings::setZoomMinimum(float zoom)
{
    // Only the bound changes here; the current scale is not fitted to it, and the new value counts
    // at the next setScale. The same holds for the maximum.
    PropertyChange change(this, u"zoomMinimum"_s);
    _zoomMinimum = zoom;
}

void ViewSettings::setZoomMaximum(float zoom)
{
    PropertyChange change(this, u"zoomMaximum"_s);
    _zoomMaximum = zoom;
}

void ViewSettings::setDetailsShown(bool shown)
{
    // An unchanged value causes neither an announcement nor a write to the user defaults.
    if (shown == _detailsShown)
        return;
    PropertyChange change(this, u"detailsShown"_s);
    _detailsShown = shown;
    // Makes the last choice the starting value for settings created later by the default
    // constructor.
    UserDefaults::standardUserDefaults().setBool(shown, DetailsShownDefaultsKey);
}

void ViewSettings::setGridSpacingInterval(float interval)
{
    PropertyChange change(this, u"gridSpacingInterval"_s);
    _gridSpacingInterval = interval;
}

void ViewSettings::setGridEnabled(bool enabled)
{
    // Unlike setDetailsShown, this setter and the ones after it for snapping, sgl, the guide lock
    // and spelling announce even when the value stays the same.
    PropertyChange change(this, u"gridEnabled"_s);
    _gridEnabled = enabled;
}

void ViewSettings::setSnapEnabled(bool enabled)
{
    PropertyChange change(this, u"snapEnabled"_s);
    _snapEnabled = enabled;
}

void ViewSettings::setSglEnabled(bool enabled)
{
    PropertyChange change(this, u"sglEnabled"_s);
    _sglEnabled = enabled;
}

void ViewSettings::setManualGuidesLocked(bool locked)
{
    PropertyChange change(this, u"manualGuidesLocked"_s);
    _manualGuidesLocked = locked;
}

void ViewSettings::setCheckSpelling(bool check)
{
    PropertyChange change(this, u"checkSpelling"_s);
    _checkSpelling = check;
}

// ---- Manual guides ----

void ViewSettings::_insertGuide(QVariantList& guides, const QString& key, const QVariant& guide, int index)
{
    // An index equal to the size is allowed and appends: with 3 guides, 0 to 3 are valid. The test
    // stands before willChange, so a refused call announces nothing and no willChange is left
    // without its didChange.
    if (index < 0 || index > guides.size()) {
        logFailure(u"view settings: no place %1 in \"%2\" (%3 guides); the guide is not added"_s
                       .arg(index).arg(key).arg(guides.size()));
        return;
    }
    // The key must name the list passed as guides, since observers learn only the key and the
    // index. The list may change only between the two calls.
    willChange(KeyValueChange::Insertion, {index}, key);
    guides.insert(index, guide);
    didChange(KeyValueChange::Insertion, {index}, key);
}

void ViewSettings::_removeGuide(QVariantList& guides, const QString& key, int index)
{
    // Here the size itself is out of range, as the index must name an existing guide: with 3
    // guides, 0 to 2.
    if (index < 0 || index >= guides.size()) {
        logFailure(u"view settings: no guide %1 in \"%2\" (%3 guides); nothing is removed"_s
                       .arg(index).arg(key).arg(guides.size()));
        return;
    }
    willChange(KeyValueChange::Removal, {index}, key);
    guides.removeAt(index);
    didChange(KeyValueChange::Removal, {index}, key);
}

void ViewSettings::_replaceGuide(QVariantList& guides, const QString& key, int index, const QVariant& guide)
{
    if (index < 0 || index >= guides.size()) {
        logFailure(u"view settings: no guide %1 in \"%2\" (%3 guides); nothing is replaced"_s
                       .arg(index).arg(key).arg(guides.size()));
        return;
    }
    // Announced as one replacement, so the count and the other guides' indexes stay as they are
    // for observers.
    willChange(KeyValueChange::Replacement, {index}, key);
    guides[index] = guide;
    didChange(KeyValueChange::Replacement, {index}, key);
}

void ViewSettings::setHorizontalGuides(const QVariantList& guides)
{
    // Exchanging the whole list is announced as a change of the property, without the indexes that
    // the single-guide methods report.
    PropertyChange change(this, HorizontalGuidesProperty);
    _horizontalGuides = guides;
}

void ViewSettings::insertObjectInHorizontalGuidesAtIndex(const QVariant& guide, int index)
{
    _insertGuide(_horizontalGuides, HorizontalGuidesProperty, guide, index);
}

void ViewSettings::removeObjectFromHorizontalGuidesAtIndex(int index)
{
    _removeGuide(_horizontalGuides, HorizontalGuidesProperty, index);
}

void ViewSettings::replaceObjectInHorizontalGuidesAtIndex(int index, const QVariant& withObject)
{
    _replaceGuide(_horizontalGuides, HorizontalGuidesProperty, index, withObject);
}

void ViewSettings::addHorizontalGuide(const QVariant& guide)
{
    // The count as index is the append position, which _insertGuide accepts, so the range test
    // does not refuse it.
    insertObjectInHorizontalGuidesAtIndex(guide, countOfHorizontalGuides());
}

void ViewSettings::setHorizontalGuideAtIndex(int index, const QVariant& toValue)
{
    // Replaces an existing guide only; an index past the end is logged and does not extend the
    // list.
    replaceObjectInHorizontalGuidesAtIndex(index, toValue);
}

void ViewSettings::setVerticalGuides(const QVariantList& guides)
{
    // The vertical methods mirror the horizontal ones on their own list and property name; the
    // index rules sit in the three shared helpers, so a change there affects both directions.
    PropertyChange change(this, VerticalGuidesProperty);
    _verticalGuides = guides;
}

void ViewSettings::insertObjectInVerticalGuidesAtIndex(const QVariant& guide, int index)
{
    _insertGuide(_verticalGuides, VerticalGuidesProperty, guide, index);
}

void ViewSettings::removeObjectFromVerticalGuidesAtIndex(int index)
{
    _removeGuide(_verticalGuides, VerticalGuidesProperty, index);
}

void ViewSettings::replaceObjectInVerticalGuidesAtIndex(int index, const QVariant& withObject)
{
    _replaceGuide(_verticalGuides, VerticalGuidesProperty, index, withObject);
}

void ViewSettings::addVerticalGuide(const QVariant& guide)
{
    insertObjectInVerticalGuidesAtIndex(guide, countOfVerticalGuides());
}

void ViewSettings::setVerticalGuideAtIndex(int index, const QVariant& toValue)
{
    replaceObjectInVerticalGuidesAtIndex(index, toValue);
}

void ViewSettings::clearManualGuides()
{
    // Guides go one at a time from the front, so each removal is announced with a valid index: two
    // guides give two removals at index 0. Horizontal guides are all gone before the first
    // vertical one is removed, and empty lists announce nothing.
    while (countOfHorizontalGuides() > 0)
        removeObjectFromHorizontalGuidesAtIndex(0);
    while (countOfVerticalGuides() > 0)
        removeObjectFromVerticalGuidesAtIndex(0);
}

REGISTER_CODING_CLASS(ViewSettings);
