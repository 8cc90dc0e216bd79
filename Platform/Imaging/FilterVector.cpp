#include "Platform/Imaging/FilterVector.h"

#include "Platform/Core/Numbers.h"

#include <algorithm>
#include <limits>

double FilterVector::valueAtIndex(int index) const
{
    return index >= 0 && index < count() ? _values[std::size_t(index)] : 0.0;
}

float FilterVector::component(int index) const
{
    return finiteFloat(valueAtIndex(index)).value_or(0.0f);
}

QString FilterVector::stringRepresentation() const
{
    QString text = QStringLiteral("[");
    for (std::size_t i = 0; i < _values.size(); ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += formatShortest(_values[i]);
    }
    return text + QLatin1Char(']');
}

std::optional<FilterVector> FilterVector::vectorWithString(const QString& text)
{
    QStringView rest = QStringView(text).trimmed();
    if (rest.startsWith(QLatin1Char('['))) {
        if (!rest.endsWith(QLatin1Char(']')))
            return std::nullopt;
        rest = rest.mid(1, rest.size() - 2);
    }
    std::vector<double> values;
    qsizetype i = 0;
    while (i < rest.size()) {
        const QChar c = rest[i];
        if (c.isSpace() || c == QLatin1Char(',')) {
            ++i;
            continue;
        }
        double v = 0;
        const qsizetype used = scanNumber(rest.mid(i), &v);
        // A number beyond the float range would be written back as "inf", which no reader takes.
        if (used == 0 || !finiteFloat(v))
            return std::nullopt;
        // Text just past the largest float still rounds to it: what is kept must fit too.
        const double largest = double(std::numeric_limits<float>::max());
        values.push_back(std::clamp(v, -largest, largest));
        i += used;
    }
    return FilterVector(std::move(values));
}
