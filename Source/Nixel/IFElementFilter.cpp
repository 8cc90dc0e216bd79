/*
 * Runs one filter on the element's input and keeps the result, so that outputImage only chooses
 * between the kept picture and the input. The result is recomputed by _refreshOutput after a new
 * input or a changed parameter. Keys the element does not define itself are forwarded to the
 * filter, and setBounds uses that same path to turn a rectangle into a centre, points or a radius.
 * Without a filter hasInputKey is false for every key, which is what guards the uses of _filter in
 * the bounds and parameter methods.
 */
#include "Nixel/IFElementFilter.h"

#include "Foundation/Object+DWAdditions.h"
#include "Nixel/IFElementCropEditor.h"
#include "Nixel/IFElementFilterEditor.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/Filter.h"

#include <limits>

using namespace Qt::StringLiterals;

const QString IFElementFilter::kFilterKey = u"filter"_s;

REGISTER_CODING_CLASS(IFElementFilter);
REGISTER_SHOULD_OBSERVE(IFElementFilter);

namespace {

const QString kInputCenter = u"inputCenter"_s;
const QString kInputPoint0 = u"inputPoint0"_s;
const QString kInputPoint1 = u"inputPoint1"_s;
const QString kInputRectangle = u"inputRectangle"_s;
const QString kInputRadius = u"inputRadius"_s;
const QString kOutputImage = u"outputImage"_s;

// Gives the same area with a positive width and height, as a drag to the left or downwards can
// produce negative ones. For example x 10 with width -4 becomes x 6 with width 4.
Rect normalized(const Rect& r)
{
    float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    return Rect(x, y, w, h);
}

}  // namespace

IFElementFilter::IFElementFilter(const QString& filterName, IFTool* tool)
    : IFElementFilter(filterName, tool, Editing::Editor)
{
}

IFElementFilter::IFElementFilter(const QString& filterName, IFTool* tool, Editing editing)
    : IFElement(tool), _filter(Filter::filterWithName(filterName))
{
    if (!_filter)
        logFailure(u"IFElementFilter: there is no filter named %1; the element passes its picture through"_s.arg(filterName));
    setWantsInfiniteInput(true);
    // Must come after _filter is set: the editor's constructor observes filter inputs of this
    // element and works out its handle area from them.
    _makeEditor(editing);
}

IFElementFilter::IFElementFilter(Coder& coder) : IFElementFilter(coder, Editing::Editor)
{
}

IFElementFilter::IFElementFilter(Coder& coder, Editing editing) : IFElement(coder)
{
    const QVariantMap archive = coder.decodeMapForKey(kFilterKey);
    // An empty archive is not handed to the engine. Either way a missing filter leaves the element
    // usable, and the archive is kept for encodeWithCoder.
    _filter = archive.isEmpty() ? nullptr : Filter::filterWithArchive(archive);
    if (!_filter) {
        logFailure(u"IFElementFilter: the filter %1 cannot be made; the element passes its picture through"_s
                       .arg(archive.value(kCIAttributeFilterName).toString()));
        _unreadArchive = archive;
    }
    _makeEditor(editing);
}

IFElementFilter::~IFElementFilter() = default;

void IFElementFilter::_makeEditor(Editing editing)
{
    if (editing == Editing::Editor)
        setEditor(std::make_shared<IFElementFilterEditor>(this));
    else if (editing == Editing::CropEditor)
        setEditor(std::make_shared<IFElementCropEditor>(this));
}

bool IFElementFilter::shouldObserve(const QString& key)
{
    static const QStringList positional = {kInputPoint0, kInputPoint1, kInputCenter, kInputRectangle};
    // Radius, angle and colour inputs pass this test. The positional ones are left out because
    // undoing the bounds writes them again through setBounds.
    return !positional.contains(key) && IFElement::shouldObserve(key);
}

QString IFElementFilter::filterName() const
{
    return _filter ? _filter->name() : _unreadArchive.value(kCIAttributeFilterName).toString();
}

bool IFElementFilter::hasInputKey(const QString& key) const
{
    return _filter && _filter->hasInputKey(key);
}

// The unqualified shouldObserve is this class's static version, so the positional inputs are
// dropped here too.
QStringList IFElementFilter::observedFilterKeys() const
{
    QStringList keys;
    if (_filter)
        for (const QString& key : _filter->inputKeys())
            if (shouldObserve(key))
                keys.append(key);
    return keys;
}

// ---- Images ----

void IFElementFilter::setInputImage(const FilterImage& image)
{
    // Compared with the picture as it was handed in, since the stored one may have been extended
    // or cropped. The flag lets the very first call through even when its picture is empty and so
    // equals the initial _givenImage.
    if (_hasGivenImage && image == _givenImage)
        return;
    // One announcement around the whole change, so that observers read the new result.
    PropertyChange change(this, u"inputImage"_s);
    _givenImage = image;
    _hasGivenImage = true;
    // Stores the picture, extended if wanted; the filter must get this stored version and not the
    // argument.
    IFElement::setInputImage(image);
    if (_filter) {
        const FilterImage stored = inputImage();
        _filter->setValueForKey(QVariant::fromValue(stored), kCIInputImageKey);
        if (stored && !_filter->outputImage()) {
            // The filter cannot work on an infinite picture: the plain one from now on.
            const Rect extent = layer() && layer()->inputImage() ? layer()->inputImage().extent() : image.extent();
            const FilterImage cropped = IsInfiniteRect(extent) ? image : image.imageByCroppingToRect(extent);
            // Has to precede the next store, or the base would make the cropped picture infinite
            // again. Nothing in this class turns the wish back on, so later pictures go in as they
            // come. With a layer input of 800 by 600, the picture is cropped to that extent; if
            // the extent is itself infinite, it stays uncropped.
            setWantsInfiniteInput(false);
            IFElement::setInputImage(cropped);
            _filter->setValueForKey(QVariant::fromValue(cropped), kCIInputImageKey);
        }
    }
    // Comes last, when the filter holds its final input, and still inside the announced change.
    _refreshOutput();
}

void IFElementFilter::_refreshOutput()
{
    const FilterImage input = inputImage();
    FilterImage output;
    if (_filter && input)
        output = _filter->outputImage();
    // Falls back to the input when the filter gives nothing, so the kept result is empty only when
    // there is no input.
    _outputImage = output ? output : input;
}

FilterImage IFElementFilter::outputImage() const
{
    // The disabled flag is looked at on reading, so switching it needs no recomputation: the kept
    // result stays ready underneath.
    if (!inputImage() || isDisabled())
        return inputImage();
    return _outputImage;
}

// ---- Bounds and parameters ----

bool IFElementFilter::canMove() const
{
    return hasInputKey(kInputCenter) || hasInputKey(kInputPoint0) || hasInputKey(kInputRectangle);
}

bool IFElementFilter::canResize() const
{
    // A radius alone is not enough: without a centre there is no circle to place the handles
    // around.
    return hasInputKey(kInputRectangle) || (hasInputKey(kInputRadius) && hasInputKey(kInputCenter));
}

Rect IFElementFilter::bounds() const
{
    const Rect& stored = _storedBounds();
    if (!hasInputKey(kInputCenter) || !hasInputKey(kInputRadius))
        return stored;
    // The circle of the radius about the stored centre, however the radius was last set.
    const float radius = float(_filter->numberForKey(kInputRadius));
    // Only the centre of the stored rectangle is used. Stored bounds of 10, 20, 100, 60 have their
    // centre at 60, 50, and with a radius of 40 the answer is 20, 10, 80, 80.
    const Point centre(stored.origin.x + stored.size.width / 2, stored.origin.y + stored.size.height / 2);
    return Rect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
}

// Writes the positional inputs first and stores the rectangle last. Bounds of 10, 20, 100, 60 give
// a centre of 60, 50, a first point of 10, 20, a second point of 110, 80, and a radius of 50 from
// half the width; the height does not affect the radius. A rectangle input takes precedence over a
// radius.
void IFElementFilter::setBounds(const Rect& bounds)
{
    PropertyChange change(this, u"bounds"_s);
    const Rect r = normalized(bounds);
    const float x = r.origin.x, y = r.origin.y, w = r.size.width, h = r.size.height;
    if (canMove()) {
        if (hasInputKey(kInputCenter))
            setValueForKey(QVariant::fromValue(Point(x + w / 2, y + h / 2)), kInputCenter);
        if (hasInputKey(kInputPoint0))
            setValueForKey(QVariant::fromValue(Point(x, y)), kInputPoint0);
        if (hasInputKey(kInputPoint1))
            setValueForKey(QVariant::fromValue(Point(x + w, y + h)), kInputPoint1);
    }
    if (canResize()) {
        if (hasInputKey(kInputRectangle))
            setValueForKey(QVariant::fromValue(r), kInputRectangle);
        else if (hasInputKey(kInputRadius))
            setValueForKey(double(w / 2), kInputRadius);
    }
    // Called with its class name to store the rectangle without coming back into this override. If
    // the tool's limit cut the radius, bounds() still answers the smaller circle, about this
    // rectangle's centre.
    IFElement::setBounds(r);
}

std::optional<double> IFElementFilter::_radiusLimit() const
{
    // The negated comparison also treats infinity and NaN as no limit, not just the largest float.
    if (!tool() || !(tool()->maxSize().width < std::numeric_limits<float>::max()))
        return std::nullopt;
    return double(tool()->maxRadius());
}

QVariant IFElementFilter::valueForUndefinedKey(const QString& key) const
{
    // The picture key is kept away from the filter here and in the setter; the filter's picture is
    // written only by setInputImage.
    if (!hasInputKey(key) || key == kCIInputImageKey)
        return IFElement::valueForUndefinedKey(key);
    const QVariant value = _filter->valueForKey(key);
    // The filter's colour type stays inside this class: callers read a Color, and the setter
    // converts it back.
    if (value.metaType() == QMetaType::fromType<FilterColor>()) {
        const FilterColor c = value.value<FilterColor>();
        return QVariant::fromValue(Color::colorWithCalibratedRed(float(c.red()), float(c.green()), float(c.blue()), float(c.alpha())));
    }
    return value;
}

void IFElementFilter::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    if (!hasInputKey(key) || key == kCIInputImageKey) {
        IFElement::setValueForUndefinedKey(value, key);
        return;
    }
    QVariant given = value;
    if (value.metaType() == QMetaType::fromType<Color>()) {
        const Color c = value.value<Color>();
        given = QVariant::fromValue(FilterColor(c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent()));
    }
    // Only values above the limit change: with a limit of 50, a radius of 80 becomes 50 and one of
    // 30 stays.
    if (key == kInputRadius && given.canConvert<double>())
        if (const std::optional<double> limit = _radiusLimit(); limit && given.toDouble() > *limit)
            given = *limit;
    // Tried first: a write that leaves the filter as it was (a panel echoing the element's own
    // value) changes no result and starts no work down the chain.
    const QVariant before = _filter->valueForKey(key);
    _filter->setValueForKey(given, key);
    // Read back because the filter may have adjusted the value; it is this result, not the one
    // given, that is compared and finally kept.
    const QVariant after = _filter->valueForKey(key);
    if (isEqualObjects(before, after))
        return;
    // The old value goes back before the announcement, so that anything reading the element during
    // willChangeValueForKey finds the parameter and the kept result in agreement. The new value
    // and the refreshed result then both arrive before didChangeValueForKey.
    _filter->setValueForKey(before, key);
    willChangeValueForKey(kOutputImage);
    _filter->setValueForKey(after, key);
    _refreshOutput();
    didChangeValueForKey(kOutputImage);
}

void IFElementFilter::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    IFElement::addPropertyObserver(observer, options, context);
    for (const QString& key : observedFilterKeys())
        addObserver(observer, key, options, context);
}

void IFElementFilter::removePropertyObserver(KeyValueObserver* observer)
{
    IFElement::removePropertyObserver(observer);
    // Must name the same keys as addPropertyObserver. That holds because _filter is assigned only
    // in the constructors and the exclusions are fixed lists.
    for (const QString& key : observedFilterKeys())
        removeObserver(observer, key);
}

void IFElementFilter::didAddElementToLayer()
{
    // The tool must already be bound, as without one there is no limit. The radius is cut before
    // the base call, so the editor hears of the insertion with the final value.
    if (hasInputKey(kInputRadius))
        if (const std::optional<double> limit = _radiusLimit(); limit && _filter->numberForKey(kInputRadius) > *limit)
            setValueForKey(*limit, kInputRadius);
    IFElement::didAddElementToLayer();
}

// ---- Coding ----

void IFElementFilter::encodeWithCoder(Coder& coder) const
{
    IFElement::encodeWithCoder(coder);
    // The archive leaves the picture out.
    if (_filter)
        coder.encodeValue(_filter->archive(), kFilterKey);
    else if (!_unreadArchive.isEmpty())
        coder.encodeValue(_unreadArchive, kFilterKey);
}
