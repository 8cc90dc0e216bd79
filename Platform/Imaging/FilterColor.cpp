#include "Platform/Imaging/FilterColor.h"

#include "Platform/Imaging/FilterVector.h"
#include "Platform/Core/Numbers.h"

#include <algorithm>

FilterColor::FilterColor(const QColor& color)
{
    const QColor rgb = color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb
        ? color
        : color.toRgb();
    _red = rgb.redF();
    _green = rgb.greenF();
    _blue = rgb.blueF();
    _alpha = rgb.alphaF();
}

QColor FilterColor::toQColor() const
{
    return QColor::fromRgbF(float(std::clamp(_red, 0.0, 1.0)), float(std::clamp(_green, 0.0, 1.0)),
                            float(std::clamp(_blue, 0.0, 1.0)), float(std::clamp(_alpha, 0.0, 1.0)));
}

QString FilterColor::stringRepresentation() const
{
    return formatShortest(_red) + QLatin1Char(' ') + formatShortest(_green) + QLatin1Char(' ')
        + formatShortest(_blue) + QLatin1Char(' ') + formatShortest(_alpha);
}

std::optional<FilterColor> FilterColor::colorWithString(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(QLatin1Char('[')))
        return std::nullopt;
    const std::optional<FilterVector> numbers = FilterVector::vectorWithString(trimmed);
    if (!numbers || (numbers->count() != 3 && numbers->count() != 4))
        return std::nullopt;
    return FilterColor(numbers->X(), numbers->Y(), numbers->Z(),
                       numbers->count() == 4 ? numbers->W() : 1.0);
}
