// A vector of numbers as filters take them: positions ("inputCenter" = [x y]), rectangles
// ("inputRectangle" = [x y width height]) and other small tuples. Text form "[10 20]".
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QMetaType>
#include <QString>

#include <initializer_list>
#include <optional>
#include <vector>

class FilterVector
{
public:
    FilterVector() = default;
    FilterVector(std::initializer_list<double> values) : _values(values) {}
    explicit FilterVector(std::vector<double> values) : _values(std::move(values)) {}
    static FilterVector vectorWithPoint(Point p) { return FilterVector{p.x, p.y}; }
    static FilterVector vectorWithRect(const Rect& r)
    {
        return FilterVector{r.origin.x, r.origin.y, r.size.width, r.size.height};
    }

    int count() const { return int(_values.size()); }
    // The value at an index; 0 past the end, as the framework answers.
    double valueAtIndex(int index) const;
    double X() const { return valueAtIndex(0); }
    double Y() const { return valueAtIndex(1); }
    double Z() const { return valueAtIndex(2); }
    double W() const { return valueAtIndex(3); }
    const std::vector<double>& values() const { return _values; }
    // Components beyond the float range read as 0.
    Point pointValue() const { return Point(component(0), component(1)); }
    Rect rectValue() const { return Rect(component(0), component(1), component(2), component(3)); }

    // "[x y ...]" with the shortest C-locale numbers.
    QString stringRepresentation() const;
    // Reads "[x y ...]" (blanks or commas between the numbers; the brackets are optional).
    // Nothing for text that is not such a list, or that holds a number beyond the float range.
    static std::optional<FilterVector> vectorWithString(const QString& text);

    friend bool operator==(const FilterVector&, const FilterVector&) = default;

private:
    float component(int index) const;
    std::vector<double> _values;
};

Q_DECLARE_METATYPE(FilterVector)
