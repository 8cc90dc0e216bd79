/*
 * Covers the text forms of points, sizes and rectangles, the basic rectangle functions, and number
 * formatting and parsing. Reading geometry text does not fail: what is absent or too large for a
 * float becomes 0. Number text must come out the same whatever locale is set, so one test switches
 * both Qt and the C library to German and restores them at its end.
 */
#include "Platform/Geometry/Geometry.h"
#include "Platform/Core/Numbers.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cmath>
#include <limits>

TEST(GeometryText, RoundTripsPointsSizesAndRects)
{
    EXPECT_EQ(StringFromPoint(Point(10, -20.5f)), "{10, -20.5}");
    EXPECT_EQ(StringFromSize(Size(0.25f, 3)), "{0.25, 3}");
    EXPECT_EQ(StringFromRect(Rect(1, 2, 3, 4)), "{{1, 2}, {3, 4}}");

    // Compared exactly: the text of 0.1f or 1e-7f has to hold enough digits to read back as the
    // same float.
    const Rect samples[] = {Rect(0, 0, 0, 0), Rect(-1.5f, 2.25f, 1e6f, 0.1f), Rect(1e-7f, -3, 7, 8)};
    for (const Rect& r : samples)
        EXPECT_EQ(RectFromString(StringFromRect(r)), r);
}

TEST(GeometryText, MalformedTextReadsAsZero)
{
    struct Case { const char* text; Rect expected; };
    // Numbers are taken in the order found. A token such as - or e is no number and takes no
    // place, so 2 and 4 become x and y; 1e999 is a number out of range and keeps its place as 0.
    const Case cases[] = {
        {"", Rect()},
        {"garbage", Rect()},
        {"{{1, 2}, {3", Rect(1, 2, 3, 0)},
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {"{{-, 2}, {e, 4}}", Rect(2, 4, 0, 0)},
        {"{{1e999, 2}, {3, 4}}", Rect(0, 2, 3, 4)},
        // Finite as doubles, infinite as floats.
        {"{{1e39, 2}, {3, -1e39}}", Rect(0, 2, 3, 0)},
        {"{{3.5e38, 3.4e38}, {-3.4e38, 1}}", Rect(0, 3.4e38f, -3.4e38f, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RectFromString(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(PointFromString("{7"), Point(7, 0));
    EXPECT_EQ(PointFromString("{1e39, 5}"), Point(0, 5));
    EXPECT_EQ(SizeFromString("{4, 1e39}"), Size(4, 0));
    // The largest float's shortest text lies just above it as a double: it still reads back.
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(PointFromString(StringFromPoint(Point(largest, -largest))), Point(largest, -largest));
    // The first value is halfway between the largest float and the next step up, where rounding
    // goes to infinity; the second lies just below and rounds to the largest float.
    EXPECT_EQ(PointFromString("{3.4028235677973366e38, 3.4028235677973362e38}"), Point(0, largest));
    EXPECT_EQ(SizeFromString("nothing here"), Size());
}

TEST(GeometryRects, PlatformRectangleFunctions)
{
    const Rect a(0, 0, 10, 10);
    const Rect b(5, 5, 10, 10);
    EXPECT_EQ(UnionRect(a, b), Rect(0, 0, 15, 15));
    EXPECT_EQ(UnionRect(a, Rect(100, 100, 0, 5)), a);  // empty adds nothing
    EXPECT_EQ(IntersectionRect(a, b), Rect(5, 5, 5, 5));
    EXPECT_EQ(IntersectionRect(a, Rect(10, 0, 5, 5)), ZeroRect);  // touching edges only
    EXPECT_FALSE(IntersectsRect(a, Rect(10, 0, 5, 5)));
    EXPECT_TRUE(IntersectsRect(a, b));
    EXPECT_TRUE(PointInRect(Point(0, 0), a));
    // The far edges are outside for points, yet a contained rectangle may reach them, as 1 + 9 =
    // 10 does below.
    EXPECT_FALSE(PointInRect(Point(10, 5), a));
    EXPECT_TRUE(ContainsRect(a, Rect(1, 1, 9, 9)));
    EXPECT_FALSE(ContainsRect(a, Rect(1, 1, 0, 9)));
    EXPECT_EQ(InsetRect(a, 2, 3), Rect(2, 3, 6, 4));
    // Rounds outwards: x from 0.5 to 1.7 becomes 0 to 2, y from -0.5 to 0.5 becomes -1 to 1.
    EXPECT_EQ(IntegralRect(Rect(0.5f, -0.5f, 1.2f, 1)), Rect(0, -1, 2, 2));
    EXPECT_EQ(IntegralRect(Rect(3, 3, 0, 1)), ZeroRect);
    EXPECT_FLOAT_EQ(MidX(b), 10);

    Rect slice, rest;
    DivideRect(a, &slice, &rest, 3, RectEdge::MaxY);
    EXPECT_EQ(slice, Rect(0, 7, 10, 3));
    EXPECT_EQ(rest, Rect(0, 0, 10, 7));
    // An amount above the width is cut to the width, which leaves nothing for the rest.
    DivideRect(a, &slice, &rest, 30, RectEdge::MinX);
    EXPECT_EQ(slice, a);
    EXPECT_TRUE(IsEmptyRect(rest));
}

TEST(Numbers, FormatAndParseIgnoreTheUserLocale)
{
    // Qt and the C library both in a locale whose decimal separator is a comma.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* cSaved = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because the next setlocale call may overwrite the string that the pointer
    // refers to.
    const std::string cSavedCopy = cSaved ? cSaved : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    EXPECT_EQ(formatFixed(1.5), "1.500000");
    EXPECT_EQ(formatFixed(-0.0000004), "-0.000000");
    EXPECT_EQ(formatFixed(2.0 / 3.0, 2), "0.67");
    EXPECT_EQ(formatShortest(0.1f), "0.1");
    // Plain digits are kept for 100000 although 1e+05 is shorter; 1e20 and 0.00001 get the
    // exponent form.
    EXPECT_EQ(formatShortest(100000.0f), "100000");
    EXPECT_EQ(formatShortest(-2.5e9f), "-2500000000");
    EXPECT_EQ(formatShortest(1e20f), "1e+20");
    EXPECT_EQ(formatShortest(0.00001f), "1e-05");
    EXPECT_EQ(formatShortest(0.0f), "0");
    EXPECT_EQ(StringFromPoint(Point(1.5f, 2)), "{1.5, 2}");
    EXPECT_EQ(parseNumber(QStringView(u"  3.25 ")), 3.25);
    EXPECT_EQ(parseNumber(QStringView(u"-1e-3")), -0.001);
    EXPECT_EQ(parseNumber(QStringView(u"+.5")), 0.5);

    // Unlike scanNumber, parseNumber needs the whole text to be a number, so a valid start as in
    // 3,25 or 1.2.3 is not enough.
    for (const char16_t* bad : {u"", u"3,25", u"1.2.3", u"abc", u"1e999", u"nan", u"inf", u"-", u"."})
        EXPECT_FALSE(parseNumber(QStringView(bad)).has_value()) << QString::fromUtf16(bad).toStdString();

    std::setlocale(LC_ALL, cSavedCopy.c_str());
    QLocale::setDefault(saved);
}

TEST(Numbers, ScanNumberReportsWhatItUsed)
{
    double v = 0;
    EXPECT_EQ(scanNumber(u"10,20", &v), 2);
    EXPECT_EQ(v, 10);
    EXPECT_EQ(scanNumber(u"-40L", &v), 3);
    EXPECT_EQ(v, -40);
    EXPECT_EQ(scanNumber(u"1.5e", &v), 3);   // a bare "e" is not an exponent
    EXPECT_EQ(scanNumber(u"2e-2x", &v), 4);
    EXPECT_DOUBLE_EQ(v, 0.02);
    // A result of 0 means no number was found. An underflow such as 1e-999 is still a number, read
    // in full as 0.
    EXPECT_EQ(scanNumber(u"e5", &v), 0);
    EXPECT_EQ(scanNumber(u"1e-999", &v), 6);
    EXPECT_EQ(v, 0);
}

TEST(Numbers, ClampedIntegerConversion)
{
    EXPECT_EQ(clampedInt64(2.9), 2);
    EXPECT_EQ(clampedInt64(-2.9), -2);
    // Casting an out-of-range double or NaN to an integer is undefined in C++, so the conversion
    // has to give the nearest limit, or 0 for NaN.
    EXPECT_EQ(clampedInt64(1e300), std::numeric_limits<qint64>::max());
    EXPECT_EQ(clampedInt64(-1e300), std::numeric_limits<qint64>::min());
    EXPECT_EQ(clampedInt64(std::nan("")), 0);
    EXPECT_EQ(clampedInt(2.9), 2);
    EXPECT_EQ(clampedInt(-2.9), -2);
    EXPECT_EQ(clampedInt(1e20), std::numeric_limits<int>::max());
    EXPECT_EQ(clampedInt(-1e20), std::numeric_limits<int>::min());
    EXPECT_EQ(clampedInt(std::nan("")), 0);
}
