/*
 * Tests the text form of colours, the choice of a contrasting black or white, and the fixed house
 * colours. Text is written and read back under the starting locale and again under a German one,
 * because a decimal comma would break the stored form. Malformed text must still give a usable
 * colour, with a log entry to show for it.
 */
#include "Platform/Drawing/Color+DWAdditions.h"
#include "Platform/Core/Log.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// Switches the C library and Qt to a German locale (decimal comma) while it lives.
class GermanLocale
{
public:
    // Called with nullptr, setlocale only reports the current locale. The string is copied at
    // once, since a later setlocale call may overwrite it.
    GermanLocale() : _saved(std::setlocale(LC_ALL, nullptr)), _qt(QLocale())
    {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
    // Puts both locales back, so tests that run later see the ones they started with.
    ~GermanLocale()
    {
        std::setlocale(LC_ALL, _saved.c_str());
        QLocale::setDefault(_qt);
    }

private:
    std::string _saved;
    QLocale _qt;
};

struct TextCase
{
    Color color;
    const char* text;
};

// The text has six decimals for red, green, blue and alpha, whatever space the colour was made in.
// The byte 0x80 becomes 128 / 255 = 0.501961.
const TextCase kTextCases[] = {
    {Color::colorWithCalibratedRed(1, 0.5f, 0, 1), "1.000000 0.500000 0.000000 1.000000"},
    {Color::colorWithCalibratedRed(0.25f, 0.125f, 0.75f, 0.5f), "0.250000 0.125000 0.750000 0.500000"},
    {Color::colorWithCalibratedWhite(0.5f, 1), "0.500000 0.500000 0.500000 1.000000"},
    {Color::colorWithDeviceRed(0, 1, 0, 0.25f), "0.000000 1.000000 0.000000 0.250000"},
    {Color::colorWithDeviceCyan(0, 0, 0, 1, 1), "0.000000 0.000000 0.000000 1.000000"},
    {dunmoColor(0xFF8000, 1), "1.000000 0.501961 0.000000 1.000000"},
};

TEST(ColorAdditions, TextFormInAnyLocale)
{
    for (int pass = 0; pass < 2; ++pass) {
        // Lives for one pass only; the first pass leaves it null and keeps the starting locale.
        std::unique_ptr<GermanLocale> german;
        if (pass == 1)
            german = std::make_unique<GermanLocale>();
        for (const TextCase& c : kTextCases) {
            EXPECT_EQ(StringFromColor(c.color), c.text) << "pass " << pass;
            const Color read = ColorFromString(c.text);
            EXPECT_EQ(read.colorSpace(), ColorSpace::CalibratedRGB);
            // Rounding to six decimals loses digits once, but writing the colour again must not
            // change the text.
            EXPECT_EQ(StringFromColor(read), c.text) << "pass " << pass;
        }
    }
}

TEST(ColorAdditions, ColorFromStringScansLikeTheFileFormat)
{
    // Components left unread keep 0, and alpha keeps 1: "1 0.5" gives 1, 0.5, 0, 1. A number too
    // large for a float becomes 0 without ending the scan, so in the last case 0.5 is still read
    // and alpha is 0, not its default.
    struct Case
    {
        const char* text;
        float r, g, b, a;
        bool logged;
    } cases[] = {
        {"0.1 0.2 0.3 0.4", 0.1f, 0.2f, 0.3f, 0.4f, false},
        {"  1\t0\n1   0.5 trailing", 1, 0, 1, 0.5f, false},
        {"1 0.5", 1, 0.5f, 0, 1, true},
        {"", 0, 0, 0, 1, true},
        {"0,5 0,5 0,5 1", 0, 0, 0, 1, true},  // a decimal comma stops the scan
        {"x 1 1 1", 0, 0, 0, 1, true},
        {"1e39 0.5 0 -1e39", 0, 0.5f, 0, 0, true},  // beyond the float range: 0, never infinite
    };
    for (const auto& c : cases) {
        // A new capture for each case, so the lines of one are not counted for the next.
        LogCapture log;
        const Color color = ColorFromString(c.text);
        EXPECT_FLOAT_EQ(color.redComponent(), c.r) << c.text;
        EXPECT_FLOAT_EQ(color.greenComponent(), c.g) << c.text;
        EXPECT_FLOAT_EQ(color.blueComponent(), c.b) << c.text;
        EXPECT_FLOAT_EQ(color.alphaComponent(), c.a) << c.text;
        EXPECT_EQ(!log.lines().isEmpty(), c.logged) << c.text;
    }
}

TEST(ColorAdditions, MonoContrastAtTheHalfBoundary)
{
    const Color black = Color::colorWithCalibratedWhite(0, 1);
    const Color white = Color::colorWithCalibratedWhite(1, 1);
    // Black is expected as soon as one component is above 0.5, and exactly 0.5 still gives white.
    // Blue at 0.51 is enough although the average of that colour is only 0.27.
    struct Case
    {
        Color color;
        bool expectBlack;
    } cases[] = {
        {Color::colorWithCalibratedWhite(0.5f, 1), false},
        {Color::colorWithCalibratedWhite(std::nextafter(0.5f, 1.0f), 1), true},
        {Color::colorWithCalibratedWhite(0.49f, 1), false},
        {Color::colorWithCalibratedRed(0.5f, 0.2f, 0.1f, 1), false},
        {Color::colorWithCalibratedRed(0.1f, 0.2f, 0.51f, 1), true},
        {Color::colorWithCalibratedRed(1, 1, 1, 0), true},  // opacity plays no part
        {Color::colorWithDeviceCyan(0, 0, 0, 1, 1), false},
        {Color::colorWithDeviceCyan(0, 0, 1, 0, 1), true},  // yellow
    };
    for (const auto& c : cases) {
        const Color contrast = monoContrastColor(c.color);
        EXPECT_EQ(contrast, c.expectBlack ? black : white) << StringFromColor(c.color).toStdString();
    }
}

TEST(ColorAdditions, HouseColours)
{
    // The bytes are red FF, green 80 and blue 00, each divided by 255; the second argument is the
    // opacity.
    const Color orange = dunmoColor(0xFF8000, 0.5f);
    EXPECT_EQ(orange.colorSpace(), ColorSpace::CalibratedRGB);
    EXPECT_FLOAT_EQ(orange.redComponent(), 1);
    EXPECT_FLOAT_EQ(orange.greenComponent(), 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(orange.blueComponent(), 0);
    EXPECT_FLOAT_EQ(orange.alphaComponent(), 0.5f);
    // Only the low 24 bits count.
    EXPECT_EQ(dunmoColor(0xAB102030, 1), dunmoColor(0x102030, 1));
    EXPECT_EQ(vestrelGrey1(), Color::colorWithCalibratedRed(0.2274f, 0.2392f, 0.2745f, 1));
    EXPECT_EQ(vestrelGrey2(), Color::colorWithCalibratedWhite(0.14f, 1));
}

} // namespace
