// Filter: a named image operation with inputs set by key, as the filter framework this layer
// replaces offers them. A filter is made by name from a process-wide registry (the built-in
// filters of BuiltInFilters.h and any filter the program registers), publishes its attributes
// (FilterAttributes.h), takes its inputs with setValueForKey and answers its result as a new
// lazy image (outputImage). A filter object is used by one thread at a time; the images it
// answers are immutable and may go anywhere.
//
// Input values travel as QVariant: numbers as any number type, vectors as FilterVector (also
// Point, Rect, QPointF, QRectF or a list of numbers), colours as FilterColor (also QColor and
// Color), images as FilterImage (also QImage), transforms as AffineTransform (also QTransform).
// A value of the wrong kind is ignored, a number beyond the input's minimum or maximum is
// clamped; either logs one line. Nil (an invalid QVariant) puts an input back to its default
// (an image input to none).
#pragma once

#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Imaging/FilterColor.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/FilterVector.h"

#include "Platform/Geometry/AffineTransform.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class Filter
{
public:
    using Factory = std::function<std::shared_ptr<Filter>()>;

    // A new filter of that name with its inputs at their defaults; nil, with one logged line,
    // for a name nobody registered.
    static std::shared_ptr<Filter> filterWithName(const QString& name);
    // The registered names (sorted) in a category, or all of them for an empty category.
    static QStringList filterNamesInCategory(const QString& category = QString());
    // Registers a filter made by factory under name (replacing an earlier registration of the
    // name). attributes describe the filter to those who list filters; its instances publish
    // their own.
    static void registerFilterName(const QString& name, Factory factory, const FilterAttributes& attributes);
    // The attributes registered for a name (nullptr for an unknown name).
    static const FilterAttributes* attributesForFilterName(const QString& name);

    virtual ~Filter();
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    QString name() const { return _attributes.name; }
    const FilterAttributes& attributes() const { return _attributes; }
    // The input keys in order, image inputs included.
    QStringList inputKeys() const;
    QStringList outputKeys() const;
    bool hasInputKey(const QString& key) const { return _attributes.input(key) != nullptr; }

    // Every input back to its default (image inputs to none).
    virtual void setDefaults();
    // An input's value (its default while unset), or the output image for "outputImage".
    // An unknown key answers nil and logs one line.
    virtual QVariant valueForKey(const QString& key) const;
    // Sets an input, converted, clamped or refused as described above.
    virtual void setValueForKey(const QVariant& value, const QString& key);
    // Sets an input from text as looks store it: a colour input from "r g b a", text beginning
    // with "[" as a vector, anything else as a number. False (and one logged line) for text that
    // does not read.
    bool setValueFromString(const QString& text, const QString& key);

    // The result; nil while a required input image is missing.
    virtual FilterImage outputImage() const = 0;

    // The filter as a property-list dictionary: the name under kCIAttributeFilterName and every
    // input that is not an image (numbers as numbers, vectors and colours as their text,
    // transforms as six numbers). filterWithArchive makes the filter back from it; nil, with one
    // logged line, when the name is unknown.
    QVariantMap archive() const;
    static std::shared_ptr<Filter> filterWithArchive(const QVariantMap& archive);

    // Typed reads of inputs for the subclasses' outputImage (defaults while unset).
    double numberForKey(const QString& key) const;
    FilterVector vectorForKey(const QString& key) const;
    FilterColor colorForKey(const QString& key) const;
    FilterImage imageForKey(const QString& key) const;
    AffineTransform transformForKey(const QString& key) const;

protected:
    explicit Filter(FilterAttributes attributes);

private:
    // The value converted for the input; false with *problem set when it cannot be used.
    bool convert(const FilterInputAttributes& input, const QVariant& value, QVariant* converted, QString* problem) const;

    FilterAttributes _attributes;
    QVariantMap _values;  // set inputs only
};
