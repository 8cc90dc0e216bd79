/*
 * Converts lengths between points and the user's unit, for display and for typed text. The unit
 * preference is read afresh at each conversion, so the same points show differently once it
 * changes. Inches and centimetres go through single precision and two decimals, while in points no
 * factor is applied. Limits are held in points and typed text is checked against them after
 * conversion.
 */
#include "Palettes/UnitsFormatter.h"

#include "Documents/AppController.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/UserDefaults.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Displayed units per point; points have none (1).
double factorForUnits(int units)
{
    // 72 points make 1 inch, and 100 points make 3.53 cm after rounding.
    switch (units) {
    case 0: return 0.0138888888888;
    case 1: return 0.03528;
    default: return 1.0;
    }
}

// The preference is tested as an unsigned number below 2, so a negative one means points.
bool hasDecimals(int units)
{
    return unsigned(units) < 2;
}

std::optional<float> numberOf(const QVariant& value)
{
    // Null values, text that is no number, infinity and NaN all count as no value.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return float(number);
}

// Single precision in, widened for the arithmetic, narrowed and rounded to two decimals.
float toUnit(float points, int units)
{
    // The rounding loses detail: 100 points show as 1.39 in, and 1.39 in reads back as 100.08
    // points.
    return roundValue(float(double(points) * factorForUnits(units)), 2);
}

float toPoints(float value, int units)
{
    return roundValue(float(double(value) / factorForUnits(units)), 2);
}

}

int UnitsFormatter::unitsPreferenceValue()
{
    return int(UserDefaults::standardUserDefaults().integerForKey(UnitsPreference));
}

QString UnitsFormatter::_unitsLabel()
{
    switch (unitsPreferenceValue()) {
    case 0: return u"in"_s;
    case 1: return u"cm"_s;
    default: return u"pt"_s;
    }
}

QString UnitsFormatter::_unitsFormat()
{
    return hasDecimals(unitsPreferenceValue()) ? u"%.2f %@"_s : u"%.0f %@"_s;
}

QVariant UnitsFormatter::convertFromPoints(const QVariant& points)
{
    const std::optional<float> number = numberOf(points);
    if (!number)
        return QVariant();
    const int units = unitsPreferenceValue();
    if (!hasDecimals(units))
        return points;
    return QVariant(toUnit(*number, units));
}

QVariant UnitsFormatter::_convertToPoints(const QVariant& value)
{
    const std::optional<float> number = numberOf(value);
    if (!number)
        return QVariant();
    const int units = unitsPreferenceValue();
    if (!hasDecimals(units))
        return value;
    return QVariant(toPoints(*number, units));
}

QString UnitsFormatter::stringForObjectValue(const QVariant& points) const
{
    const QVariant shown = convertFromPoints(points);
    if (!shown.isValid())
        return QString();
    const int decimals = hasDecimals(unitsPreferenceValue()) ? 2 : 0;
    // Rounded as printf's "%.Nf" rounds: to the nearest representable decimal.
    return formatFixed(shown.toDouble(), decimals) + u' ' + _unitsLabel();
}

bool UnitsFormatter::getObjectValue(QVariant* value, const QString& string, QString* /*errorDescription*/) const
{
    QStringView rest(string);
    auto skipSpace = [&rest] {
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.mid(1);
    };
    skipSpace();

    QVariant result;
    double scanned = 0.0;
    // When no number is found, the result stays invalid but the text can still pass, as empty text
    // or a bare label does.
    const qsizetype used = scanNumber(rest, &scanned);
    if (used > 0) {
        rest = rest.mid(used);
        const std::optional<float> typed = numberOf(QVariant(scanned));
        if (!typed)
            return false;
        const int units = unitsPreferenceValue();
        float points = hasDecimals(units) ? toPoints(*typed, units) : *typed;
        // Half a step of the shown number, in points: what the display rounds away.
        const double slack = (hasDecimals(units) ? 0.005 : 0.5) / factorForUnits(units);
        if (_minimum && points < *_minimum) {
            if (points < *_minimum - slack)
                return false;
            points = float(*_minimum);
        }
        if (_maximum && points > *_maximum) {
            if (points > *_maximum + slack)
                return false;
            points = float(*_maximum);
        }
        result = QVariant(points);
    }

    skipSpace();
    if (!rest.isEmpty()) {
        const QString label = _unitsLabel();
        // Only the start has to match, in either case: with inches set, "5 IN" and "5 inches" pass
        // and "5 cm" fails. A number without a label is taken in the current unit.
        if (!rest.startsWith(label, Qt::CaseInsensitive))
            return false;
    }
    // A caller that only wants the check may pass null. On failure the value is left as it was.
    if (value)
        *value = result;
    return true;
}

QVariant UnitsFormatter::minimum() const
{
    // Given in the current unit and rounded for it, so it can differ slightly from the stored
    // limit.
    return _minimum ? convertFromPoints(QVariant(float(*_minimum))) : QVariant();
}

QVariant UnitsFormatter::maximum() const
{
    return _maximum ? convertFromPoints(QVariant(float(*_maximum))) : QVariant();
}

void UnitsFormatter::setMinimum(const QVariant& value)
{
    // The value is read in the unit set at this moment and kept in points, so a later change of
    // unit does not move the limit. A value that is no number removes it.
    const QVariant points = _convertToPoints(value);
    _minimum = points.isValid() ? std::optional<double>(points.toDouble()) : std::nullopt;
}

void UnitsFormatter::setMaximum(const QVariant& value)
{
    const QVariant points = _convertToPoints(value);
    _maximum = points.isValid() ? std::optional<double>(points.toDouble()) : std::nullopt;
}
