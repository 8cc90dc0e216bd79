// Lengths are stored in points; the palettes show and take them in the unit the user chose
// (the integer default "units": 0 inches, 1 centimetres, anything else points). The formatter
// converts both ways, labels the number and parses what the user types. Its limits are held in
// points, whatever unit shows them.
#pragma once

#include "Documents/PreferencesController.h"

#include <QString>
#include <QVariant>

#include <optional>

class UnitsFormatter
{
public:
    // The integer default "units".
    static int unitsPreferenceValue();
    // "in", "cm" or "pt" for the current preference.
    static QString _unitsLabel();
    // "%.2f %@" for inches and centimetres, "%.0f %@" for points (and any other preference).
    static QString _unitsFormat();
    // Points → the current unit, rounded to two decimals for inches and centimetres; nil stays nil.
    static QVariant convertFromPoints(const QVariant& points);
    // The current unit → points, rounded to two decimals for inches and centimetres.
    static QVariant _convertToPoints(const QVariant& value);

    // The value (points) in the current unit with its label: 72 → "1.00 in", "2.54 cm", "72 pt".
    // Empty text for nil or a value that is not a number.
    QString stringForObjectValue(const QVariant& points) const;
    // Parses the user's text: white space, an optional number, then optionally the current unit's
    // label (any case); nothing after the label is looked at. Succeeds with the value in points,
    // or with nil when the text holds no number. Fails for another unit's label, for text that
    // is no number, and for a value beyond a limit. A value that only passes a limit by less
    // than the display's rounding (typing the maximum as it is shown) is clamped to the limit,
    // so a field limited to 100 pt never stores more.
    bool getObjectValue(QVariant* value, const QString& string, QString* errorDescription = nullptr) const;

    // The limits in the current unit; setting takes a number in the current unit and keeps it in
    // points. Nil means no limit.
    QVariant minimum() const;
    QVariant maximum() const;
    void setMinimum(const QVariant& value);
    void setMaximum(const QVariant& value);
    // The limits as held, in points.
    std::optional<double> minimumInPoints() const { return _minimum; }
    std::optional<double> maximumInPoints() const { return _maximum; }
    void setMinimumInPoints(std::optional<double> points) { _minimum = points; }
    void setMaximumInPoints(std::optional<double> points) { _maximum = points; }

private:
    std::optional<double> _minimum;
    std::optional<double> _maximum;
};
