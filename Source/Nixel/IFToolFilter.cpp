/*
 * Keeps the starting values for new elements of one engine filter and builds those elements.
 * Writes of filter inputs arrive in setValueForUndefinedKey, pass through the tool's own Filter
 * instance and are read back from it into _allValues, so the map holds what the filter accepted.
 * Colours stay in the filter's form in the map and become Color when read through
 * valueForUndefinedKey. createElement copies the map into a fresh element and places it;
 * updateParametersWithElement carries values the other way.
 */
#include "Nixel/IFToolFilter.h"

#include "Nixel/IFElementFilter.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFToolFilterEditor.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Imaging/Filter.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolFilter);

namespace {

const QString kInputRadius = u"inputRadius"_s;

QVariant colorForFilter(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<Color>())
        return value;
    const Color c = value.value<Color>();
    return QVariant::fromValue(FilterColor(c.redComponent(), c.greenComponent(), c.blueComponent(), c.alphaComponent()));
}

// Values of other types pass unchanged, so callers can hand over an input without asking for its
// type.
QVariant colorForPanel(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<FilterColor>())
        return value;
    const FilterColor c = value.value<FilterColor>();
    return QVariant::fromValue(Color::colorWithCalibratedRed(float(c.red()), float(c.green()), float(c.blue()), float(c.alpha())));
}

}  // namespace

IFToolFilter::IFToolFilter(const QString& name, const QString& filterName, IFLayer* layer)
    : IFTool(name, layer), _filterName(filterName), _filter(Filter::filterWithName(filterName))
{
    setEditor(std::make_shared<IFToolFilterEditor>(this));
    if (_filter)
        _updateParametersWithFilter(*_filter);
    else
        logFailure(u"IFToolFilter: the tool %1 names no filter of the engine (%2)"_s.arg(name, filterName));
}

IFToolFilter::~IFToolFilter() = default;

const FilterAttributes* IFToolFilter::filterAttributes() const
{
    return _filter ? &_filter->attributes() : nullptr;
}

// Writes the filter's own defaults back through setValueForKey, so they meet the same limits as
// later writes and give _allValues its first entries.
void IFToolFilter::_updateParametersWithFilter(const Filter& filter)
{
    for (const QString& key : filter.inputKeys())
        if (key != kCIInputImageKey)
            setValueForKey(colorForPanel(filter.valueForKey(key)), key);
}

// Reads the defaults from a freshly made filter, because _filter already carries the current
// settings.
void IFToolFilter::resetParameters()
{
    if (!_filter)
        return;
    // The positional inputs stay: they follow the selected element's bounds, which a reset of
    // the settings leaves where they are.
    const std::shared_ptr<Filter> defaults = Filter::filterWithName(_filterName);
    for (const FilterInputAttributes& input : defaults->attributes().inputs)
        if (input.key != kCIInputImageKey && input.type != kCIAttributeTypePosition && input.type != kCIAttributeTypeRectangle)
            setValueForKey(colorForPanel(defaults->valueForKey(input.key)), input.key);
}

QStringList IFToolFilter::parameters() const
{
    return IFTool::parameters() + _allValues.keys();
}

QVariant IFToolFilter::valueForUndefinedKey(const QString& key) const
{
    const auto it = _allValues.constFind(key);
    if (it == _allValues.constEnd())
        return IFTool::valueForUndefinedKey(key);
    return colorForPanel(*it);
}

void IFToolFilter::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // Without a filter this holds for every key, so _allValues stays empty and the base decides
    // what happens.
    if (!_filter || !_filter->hasInputKey(key) || key == kCIInputImageKey) {
        IFTool::setValueForUndefinedKey(value, key);
        return;
    }
    QVariant given = colorForFilter(value);
    // A maxSize width of the largest float counts as no limit. With a maxRadius of 50, a written
    // 80 becomes 50 before the filter applies its own range.
    if (key == kInputRadius && given.canConvert<double>() && maxSize().width < std::numeric_limits<float>::max())
        given = std::min(given.toDouble(), double(maxRadius()));
    // The filter converts and limits the value as every element's filter will.
    _filter->setValueForKey(given, key);
    _allValues.insert(key, _filter->valueForKey(key));
}

std::shared_ptr<IFElementFilter> IFToolFilter::_makeElement()
{
    return std::make_shared<IFElementFilter>(_filterName, this);
}

void IFToolFilter::_applyValuesAndPlace(IFElementFilter& element)
{
    for (auto it = _allValues.constBegin(); it != _allValues.constEnd(); ++it)
        if (element.hasInputKey(it.key()))
            element.setValueForKey(*it, it.key());
    // An element that can neither move, resize nor rotate keeps the bounds it was made with.
    if (!element.canMove() && !element.canResize() && !element.canRotate())
        return;
    // An infinite picture has no centre to compute, so the element then goes to the zero point.
    const Rect extent = layer() ? layer()->outputImage().extent() : Rect();
    const Point centre = IsInfiniteRect(extent) ? ZeroPoint
                                                : Point(extent.origin.x + extent.size.width / 2,
                                                        extent.origin.y + extent.size.height / 2);
    Size size(1, 1);
    if (element.canResize()) {
        // Dividing by the zoom keeps the size constant on screen: 110 points are 55 image units at
        // zoom 2 and 220 at zoom 0.5. A zoom of zero or less counts as 1.
        const float zoom = layer() ? layer()->zoomFactor() : 1.0f;
        const float side = kNewElementSize / (zoom > 0 ? zoom : 1.0f);
        size = Size(std::min(side, maxSize().width), std::min(side, maxSize().height));
    }
    // Set after the values, so the placement has the last word over positional inputs copied from
    // the map.
    element.setBounds(Rect(centre.x - size.width / 2, centre.y - size.height / 2, size.width, size.height));
}

std::shared_ptr<IFElement> IFToolFilter::createElement()
{
    const std::shared_ptr<IFElementFilter> element = _makeElement();
    _applyValuesAndPlace(*element);
    return element;
}

void IFToolFilter::updateParametersWithElement(IFElement* element)
{
    // A null element or one of another kind leaves the tool's values as they are.
    auto* filterElement = qobject_cast<IFElementFilter*>(element);
    if (!filterElement)
        return;
    // keys() returns a separate list, so the loop is not disturbed by setValueForKey writing to
    // _allValues.
    for (const QString& key : _allValues.keys())
        if (filterElement->hasInputKey(key))
            setValueForKey(filterElement->valueForKey(key), key);
}
