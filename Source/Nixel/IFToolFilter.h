// A tool that places elements of one filter of the engine. It remembers the values new elements
// start from (allValues): every input of the filter but the picture is a key of the tool, which
// its panel edits and the selected element follows; colours are exchanged as Color. A write
// passes the filter's own limits, and a radius no larger than the tool's maxSize allows.
//
// A new element is centred on the layer's picture; one that resizes is 110 screen points wide
// and high (limited by maxSize), one that only moves is a 1 x 1 point.
//
// Main thread only.
#pragma once

#include "Nixel/IFTool.h"

#include <QVariantMap>

#include <memory>

class Filter;
class IFElementFilter;
struct FilterAttributes;

class IFToolFilter : public IFTool
{
    Q_OBJECT
    Q_PROPERTY(QString filterName READ filterName)
    Q_PROPERTY(QVariantMap allValues READ allValues)

public:
    // The side of a new resizable element, in screen points.
    static constexpr float kNewElementSize = 110;

    // Takes the values of the named filter at its defaults.
    IFToolFilter(const QString& name, const QString& filterName, IFLayer* layer);
    ~IFToolFilter() override;

    QString filterName() const { return _filterName; }
    QVariantMap allValues() const { return _allValues; }
    // The filter's published description of its inputs (slider ranges, defaults); none for a
    // name the engine does not know.
    const FilterAttributes* filterAttributes() const;

    // The base's settings and the keys of allValues.
    QStringList parameters() const override;
    std::shared_ptr<IFElement> createElement() override;
    // Takes the element's value for every key of allValues that the element has.
    void updateParametersWithElement(IFElement* element) override;
    // Every setting but the positional ones back to the filter's default.
    void resetParameters();

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

protected:
    // The element this tool makes, before allValues are applied; an IFElementFilter here.
    virtual std::shared_ptr<IFElementFilter> _makeElement();
    // Applies allValues, then centres and sizes the element as the class comment says.
    void _applyValuesAndPlace(IFElementFilter& element);

private:
    void _updateParametersWithFilter(const Filter& filter);

    QString _filterName;
    QVariantMap _allValues;
    // Checks and limits written values as the elements' filters will.
    std::shared_ptr<Filter> _filter;
};
