/*
 * Pins down how a Color keeps its colour space, converts between spaces and travels to and from
 * QColor. The first test walks a table of one colour per space, then reuses its rows for component
 * and equality checks. The second follows single colours through conversions, comparing with a
 * tolerance where float arithmetic rounds and exactly where values should pass through unchanged.
 */
#include "Platform/Drawing/Color.h"

#include <gtest/gtest.h>

TEST(Color, SpacesComponentsAndEquality)
{
    struct Case { Color color; ColorSpace space; ColorSpaceModel model; int count; };
    const Case cases[] = {
        {Color::colorWithCalibratedWhite(0.25f, 0.5f), ColorSpace::CalibratedWhite,
         ColorSpaceModel::Gray, 2},
        {Color::colorWithCalibratedRed(1, 0.5f, 0, 1), ColorSpace::CalibratedRGB,
         ColorSpaceModel::RGB, 4},
        {Color::colorWithDeviceRed(1, 0.5f, 0, 1), ColorSpace::DeviceRGB, ColorSpaceModel::RGB, 4},
        {Color::colorWithDeviceCyan(0.1f, 0.2f, 0.3f, 0.4f, 1), ColorSpace::DeviceCMYK,
         ColorSpaceModel::CMYK, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.colorSpace(), c.space);
        EXPECT_EQ(c.color.colorSpaceModel(), c.model);
        EXPECT_EQ(c.color.numberOfComponents(), c.count);
        EXPECT_EQ(c.color.colorSpaceName(), Color::colorSpaceName(c.space));
    }
    // Five slots hold the longest case, four CMYK components plus alpha. The grey colour reuses
    // the buffer and is read only at index 1, its alpha, because it has just two components.
    float comps[5];
    // The indices depend on the row order of the table above: 3 is the CMYK colour, 0 the grey
    // one.
    cases[3].color.getComponents(comps);
    EXPECT_EQ(comps[3], 0.4f);
    EXPECT_EQ(comps[4], 1.0f);
    cases[0].color.getComponents(comps);
    EXPECT_EQ(comps[1], 0.5f);

    // Same look, different space: not equal.
    EXPECT_FALSE(cases[1].color == cases[2].color);
    EXPECT_TRUE(cases[1].color == Color::colorWithCalibratedRed(1, 0.5f, 0, 1));
    EXPECT_FALSE(cases[1].color == Color::colorWithCalibratedRed(1, 0.5f, 0, 0.99f));
    EXPECT_EQ(Color::blackColor(), Color::colorWithCalibratedWhite(0, 1));
    EXPECT_EQ(Color::clearColor().alphaComponent(), 0);
    EXPECT_EQ(Color::redColor().colorSpace(), ColorSpace::CalibratedRGB);
}

TEST(Color, ConversionsAndQColor)
{
    const Color grey = Color::colorWithCalibratedWhite(0.25f, 0.5f);
    const Color rgb = grey.calibratedRGBColor();
    EXPECT_EQ(rgb, Color::colorWithCalibratedRed(0.25f, 0.25f, 0.25f, 0.5f));
    EXPECT_NEAR(rgb.colorUsingColorSpace(ColorSpace::CalibratedWhite).whiteComponent(), 0.25f, 1e-6);

    // Magenta and yellow are full and black is half, so red is 1 - 0.5 = 0.5 and green is 0. Going
    // back, black is 1 - 0.5 = 0.5 and magenta fills the rest, giving 1 again.
    const Color cmyk = Color::colorWithDeviceCyan(0, 1, 1, 0.5f, 1);
    const Color fromCmyk = cmyk.calibratedRGBColor();
    EXPECT_FLOAT_EQ(fromCmyk.redComponent(), 0.5f);
    EXPECT_FLOAT_EQ(fromCmyk.greenComponent(), 0);
    const Color back = fromCmyk.colorUsingColorSpace(ColorSpace::DeviceCMYK);
    EXPECT_NEAR(back.magentaComponent(), 1, 1e-6);
    EXPECT_NEAR(back.blackComponent(), 0.5f, 1e-6);

    const Color orange = Color::orangeColor();
    EXPECT_FLOAT_EQ(orange.brightnessComponent(), 1);
    // With red 1, green 0.5 and blue 0, the hue lies halfway through the first 60 degree sector,
    // at 30 degrees, stored as a fraction of a full turn.
    EXPECT_NEAR(orange.hueComponent(), 30.0f / 360.0f, 1e-6);
    const Color again = Color::colorWithCalibratedHue(orange.hueComponent(),
                                                      orange.saturationComponent(), 1, 1);
    EXPECT_NEAR(again.greenComponent(), 0.5f, 1e-6);

    EXPECT_EQ(Color::colorWithCalibratedRed(1, 0.5f, 0, 0.5f).toQColor(),
              QColor::fromRgbF(1, 0.5f, 0, 0.5f));
    // Out-of-range components are clamped for drawing, kept in the value.
    const Color wide = Color::colorWithCalibratedRed(1.5f, -0.2f, 0.5f, 1);
    EXPECT_EQ(wide.toQColor(), QColor::fromRgbF(1, 0, 0.5f, 1));
    EXPECT_EQ(wide.redComponent(), 1.5f);

    EXPECT_EQ(Color::fromQColor(QColor(255, 0, 0)), Color::redColor());
    EXPECT_EQ(Color::fromQColor(QColor::fromCmykF(0.1f, 0.2f, 0.3f, 0.4f)).colorSpace(),
              ColorSpace::DeviceCMYK);
    // A default-constructed QColor is invalid, and it becomes the clear colour.
    EXPECT_EQ(Color::fromQColor(QColor()), Color::clearColor());

    // Black is a calibrated white colour, yet the blend equals an RGB one. Equality includes the
    // space, so this also fixes the space of the result.
    const Color mid = Color::blackColor().blendedColorWithFraction(0.5f, Color::whiteColor());
    EXPECT_EQ(mid, Color::colorWithCalibratedRed(0.5f, 0.5f, 0.5f, 1));
    EXPECT_EQ(Color::redColor().colorWithAlphaComponent(0.25f).alphaComponent(), 0.25f);
    EXPECT_EQ(Color::selectedTextBackgroundColor().colorSpace(), ColorSpace::CalibratedRGB);
}
