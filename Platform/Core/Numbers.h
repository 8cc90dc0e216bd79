// Numbers in files and text forms, always in the C locale whatever the user's locale is.
// Qt switches the process to the user's locale at start-up, so printf/scanf, std::stod and
// QString::number with a locale must never be used on such text: use these instead.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// "%f": fixed notation with the given number of decimals (six by default) and a dot.
QString formatFixed(double value, int decimals = 6);
// "%g"-like shortest text that reads back to the same float ("10", "0.5", "1e+20").
QString formatShortest(float value);
// Shortest text that reads back to the same double.
QString formatShortest(double value);

// The number as a float when it is finite and within the float range (rounding to the nearest
// float, the largest included); nothing otherwise. Text
// readers that keep floats take their numbers through this: "1e39" is a finite double, but as a
// float it is infinity (and the plain conversion is undefined).
std::optional<float> finiteFloat(double value);

// A number as a 64-bit integer, truncated toward zero; values beyond the range clamp to its ends
// and NaN reads as 0, where a plain conversion would be undefined.
qint64 clampedInt64(double value);
// The same for an int.
int clampedInt(double value);

// Strict parse of a whole number text (leading and trailing white space allowed, an optional
// sign, digits with an optional dot and exponent). Answers nothing for anything else and for
// infinities and NaN.
std::optional<double> parseNumber(QStringView text);
std::optional<double> parseNumber(const QByteArray& text);

// Scans a number at the start of text (no leading white space skipped) and answers how many
// characters it used, 0 when none starts there. The value goes to *value when given. Accepts
// an optional sign, digits, a dot with digits, and an exponent ("1.5e-3", "-.5", "+2.").
qsizetype scanNumber(QStringView text, double* value);
