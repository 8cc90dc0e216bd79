/*
 * Converts between numbers and text with std::to_chars and std::from_chars, which ignore the
 * locale, and narrows doubles without undefined conversions. Both parseNumber overloads end in
 * scanNumber, which finds the extent of a number by hand and then has from_chars read exactly
 * those characters. The functions share no state.
 */
#include "Platform/Core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

QString formatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the dot, so with sign and dot 89 decimals still
    // fit; a longer result makes to_chars fail and gives "0".
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

template <typename T>
static QString shortestText(T value)
{
    char buffer[400];
    // Plain notation for the magnitudes coordinates and sizes take ("100000", not "1e+05"),
    // scientific only for the very small and the very large.
    const T magnitude = std::fabs(value);
    // 0.0001 stays "0.0001", while 1e15 already goes to the general form and comes out as "1e+15".
    // NaN fails both comparisons and takes that form too.
    const bool plain = magnitude == 0 || (magnitude >= T(1e-4) && magnitude < T(1e15));
    auto result = plain ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                        : std::to_chars(buffer, buffer + sizeof buffer, value);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString formatShortest(float value)
{
    return shortestText(value);
}

QString formatShortest(double value)
{
    return shortestText(value);
}

qsizetype scanNumber(QStringView text, double* value)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isDigit = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };

    if (i < n && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype mantissaStart = i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == u'.') {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    // A lone sign or dot is no number, while "2." and ".5" each have a digit and pass.
    if (digits == 0)
        return 0;
    bool negativeExponent = false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype k = i + 1;
        const bool minus = k < n && text[k] == u'-';
        if (k < n && (text[k] == u'+' || text[k] == u'-'))
            ++k;
        // The exponent counts only when a digit follows, so "5em" uses one character and leaves
        // "em" to the caller.
        if (isDigit(k)) {
            negativeExponent = minus;
            while (isDigit(k))
                ++k;
            i = k;
        }
    }
    if (value) {
        std::string ascii;
        ascii.reserve(size_t(i - mantissaStart) + 1);
        // A leading plus is left out because from_chars does not accept one.
        if (text[0] == u'-')
            ascii.push_back('-');
        for (qsizetype k = mantissaStart; k < i; ++k)
            ascii.push_back(char(text[k].unicode()));
        double parsed = 0;
        auto result = std::from_chars(ascii.data(), ascii.data() + ascii.size(), parsed);
        if (result.ec == std::errc::result_out_of_range) {
            // Overflow reads as infinity, underflow as zero, as strtod does.
            const bool negative = text[0] == u'-';
            parsed = negativeExponent ? (negative ? -0.0 : 0.0) : (negative ? -HUGE_VAL : HUGE_VAL);
        }
        *value = parsed;
    }
    return i;
}

std::optional<double> parseNumber(QStringView text)
{
    QStringView trimmed = text.trimmed();
    double value = 0;
    const qsizetype used = scanNumber(trimmed, &value);
    // Trailing characters make used fall short of the size ("12px" uses 2 of 4), and "1e999" is
    // refused because it reads as infinity.
    if (used == 0 || used != trimmed.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<double> parseNumber(const QByteArray& text)
{
    return parseNumber(QStringView(QString::fromLatin1(text)));
}

std::optional<float> finiteFloat(double value)
{
    // Doubles up to half a unit in the last place above the largest float round to it
    // ("3.4028235e+38", the shortest text of that float, is one of them); from there on a
    // conversion would give infinity.
    constexpr double kLargest = double(std::numeric_limits<float>::max());
    // This is 2^128 - 2^103, halfway between the largest float, 2^128 - 2^104, and 2^128. The tie
    // itself rounds to infinity, hence the >= below.
    constexpr double kRoundsToInfinity = 0x1.ffffffp127;
    if (!std::isfinite(value) || std::fabs(value) >= kRoundsToInfinity)
        return std::nullopt;
    if (std::fabs(value) > kLargest)
        return std::copysign(std::numeric_limits<float>::max(), float(value > 0 ? 1 : -1));
    return float(value);
}

qint64 clampedInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // The largest qint64 has no exact double: it becomes 2^63, which is already out of range. The
    // limit therefore lies a little inside, and values from 9.2e18 up give the maximum.
    if (value >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (value <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(value);
}

int clampedInt(double value)
{
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles, so the clamped value always converts.
    return int(std::clamp(value, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}
