// A colour as filters take it: red, green, blue and opacity, not premultiplied, nominally 0...1
// (values outside are kept). Text form "r g b a" ("1 0 0 1" is opaque red).
#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>

#include <optional>

class FilterColor
{
public:
    constexpr FilterColor() = default;
    constexpr FilterColor(double r, double g, double b, double a = 1.0)
        : _red(r), _green(g), _blue(b), _alpha(a) {}
    // The colour's RGB components in its own colour space (no conversion).
    explicit FilterColor(const QColor& color);

    double red() const { return _red; }
    double green() const { return _green; }
    double blue() const { return _blue; }
    double alpha() const { return _alpha; }
    QColor toQColor() const;

    // "r g b a" with the shortest C-locale numbers.
    QString stringRepresentation() const;
    // Reads three or four numbers separated by blanks (opacity 1 when three are given).
    static std::optional<FilterColor> colorWithString(const QString& text);

    friend bool operator==(const FilterColor&, const FilterColor&) = default;

private:
    double _red = 0;
    double _green = 0;
    double _blue = 0;
    double _alpha = 1;
};

Q_DECLARE_METATYPE(FilterColor)
