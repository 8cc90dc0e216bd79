// An element holding one filter of the engine: its input is the picture reaching the element,
// its output the filter's. Every input of the filter is a key of the element ("inputRadius",
// "inputAngle", "inputColor", ...): reading answers the filter's value (colours as Color),
// writing sets it within a change of outputImage, limited as the filter limits it, and a radius
// no larger than the tool's maxSize allows. The bounds drive the positional inputs: a centre, a
// first and second point, a rectangle, or a radius of half the width; a filter with a centre and
// a radius answers the circle of its radius as bounds, so the circle follows the radius however
// it was set.
//
// Made by a tool, the element wants an infinite input (the picture mirror-tiled), so that a
// distortion near the edge finds picture to pull in. A filter that answers nothing for an
// infinite picture is given the picture cropped to the layer's input instead, for good. Read
// back from a package, an element takes its input as it comes.
//
// Coded as the element's keys and "filter": the filter's name and its inputs but the picture.
// A filter whose name the engine does not know leaves the element passing its input through,
// and its archive is written back unchanged.
//
// Main thread only.
#pragma once

#include "Nixel/IFElement.h"

#include <QVariantMap>

#include <memory>

class Filter;

class IFElementFilter : public IFElement
{
    Q_OBJECT

public:
    static const QString kFilterKey;  // "filter"

    // The filter of that name at its defaults; wants an infinite input.
    IFElementFilter(const QString& filterName, IFTool* tool);
    explicit IFElementFilter(Coder& coder);
    ~IFElementFilter() override;

    // Excludes the positional inputs (they follow from the bounds) from the layer's undo
    // observation; otherwise the element's rule.
    static bool shouldObserve(const QString& key);

    // None when the archive named a filter the engine does not know.
    std::shared_ptr<Filter> filter() const { return _filter; }
    QString filterName() const;
    bool hasInputKey(const QString& key) const;
    // The filter's inputs the layer observes for undo.
    QStringList observedFilterKeys() const;

    void setInputImage(const FilterImage& image) override;
    // The input while there is none or while disabled; otherwise the filter's result (the input
    // when the filter answers nothing).
    FilterImage outputImage() const override;

    bool canMove() const override;
    bool canResize() const override;
    Rect bounds() const override;
    void setBounds(const Rect& bounds) override;

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

    void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context) override;
    void removePropertyObserver(KeyValueObserver* observer) override;

    // A radius read from a package is held to the limit of the tool it is bound to.
    void didAddElementToLayer() override;

    void encodeWithCoder(Coder& coder) const override;

protected:
    enum class Editing { Editor, CropEditor, NoEditor };
    IFElementFilter(const QString& filterName, IFTool* tool, Editing editing);
    IFElementFilter(Coder& coder, Editing editing);

    // Recomputes the kept result after the input or a parameter changed.
    void _refreshOutput();
    // The largest radius the tool allows; none without a tool or a limit.
    std::optional<double> _radiusLimit() const;

private:
    void _makeEditor(Editing editing);

    std::shared_ptr<Filter> _filter;
    FilterImage _givenImage;   // the picture last handed in, before it was made infinite
    bool _hasGivenImage = false;
    QVariantMap _unreadArchive;  // the archive of a filter the engine could not make
};
