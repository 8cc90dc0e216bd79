/*
 * Checks image filters that are looked up by name, fed through string keys and read back as
 * pixels. The helpers run one path: make a filter, set its input image and values, take its output
 * image, then render that image to float bitmaps or read single pixels. Expected numbers are
 * worked out by hand on premultiplied RGBA, so colour is compared after multiplication by alpha.
 * Tests of bad input open a log capture before the call and count the lines logged, so a setter
 * that logs twice or stays silent fails. The last test registers a filter class defined here and
 * runs it through the same path.
 */
#include "ImagingTestSupport.h"

#include "Platform/Imaging/BuiltInFilters.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const QString kImage = QStringLiteral("inputImage");
const QString kBackground = QStringLiteral("inputBackgroundImage");

// The lookup is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value; callers must therefore cope with a null pointer. An empty FilterImage means the image key
// is left unset, which is how generators and tests of defaults call it.
std::shared_ptr<Filter> filter(const char* name, const FilterImage& input = FilterImage())
{
    std::shared_ptr<Filter> f = Filter::filterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(f) << name;
    if (f && input)
        f->setValueForKey(QVariant::fromValue(input), kImage);
    return f;
}

using Values = std::vector<std::pair<const char*, QVariant>>;

// Values are set one at a time in list order, after the input image, and the output is asked for
// last. A name that is not found gives an empty image. Anything the setters log lands in whichever
// LogCapture is alive in the calling test.
FilterImage apply(const char* name, const FilterImage& input, const Values& values = {})
{
    std::shared_ptr<Filter> f = filter(name, input);
    if (!f)
        return FilterImage();
    for (const auto& [key, value] : values)
        f->setValueForKey(value, QString::fromLatin1(key));
    return f->outputImage();
}

// Every pixel of two images over a rectangle agrees within a tolerance.
void expectSamePixels(const FilterImage& a, const FilterImage& b, const Rect& r, float tolerance)
{
    // Both images are rendered over the same rectangle, so the loops can take their bounds from
    // the first bitmap and index both. A failing ASSERT leaves this helper only; the calling test
    // carries on.
    const FloatBitmap pa = RenderContext().createFloatBitmap(a, r);
    const FloatBitmap pb = RenderContext().createFloatBitmap(b, r);
    ASSERT_FALSE(pa.isNull());
    ASSERT_FALSE(pb.isNull());
    // Only the largest difference is kept, so a bad filter gives one failure instead of one per
    // component. A tolerance of 0 demands exact equality.
    float worst = 0;
    for (int row = 0; row < pa.height(); ++row)
        for (int c = 0; c < pa.width(); ++c)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(pa.pixel(c, row)[k] - pb.pixel(c, row)[k]));
    EXPECT_LE(worst, tolerance);
}

FilterImage pattern()
{
    // The image covers x from -4 to 32 and y from 9 to 31. Unequal sides and an origin away from
    // (0, 0) make swapped axes or a dropped offset show up as a wrong extent or wrong pixels.
    return FilterImage::imageWithFloatBitmap(patternBitmap(37, 23), Point(-4, 9));
}

}

TEST(Filter, MadeByNameWithTheFrameworksDefaults)
{
    // The table holds numeric defaults only; colour and vector defaults have their own getters and
    // are checked after the loop.
    struct Case { const char* name; const char* key; double value; };
    const Case cases[] = {
        {"CIColorControls", "inputSaturation", 1}, {"CIColorControls", "inputBrightness", 0},
        {"CIColorControls", "inputContrast", 1},   {"CIExposureAdjust", "inputEV", 0.5},
        {"CISharpenLuminance", "inputSharpness", 0.4}, {"CIColorMonochrome", "inputIntensity", 1},
        {"CIHueAdjust", "inputAngle", 0},          {"CIGaussianBlur", "inputRadius", 10},
        {"CIRadialGradient", "inputRadius0", 5},   {"CIRadialGradient", "inputRadius1", 100},
    };
    for (const Case& c : cases) {
        const auto f = filter(c.name);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name(), QString::fromLatin1(c.name));
        EXPECT_DOUBLE_EQ(f->numberForKey(QString::fromLatin1(c.key)), c.value) << c.name << " " << c.key;
    }
    EXPECT_EQ(filter("CIColorMonochrome")->colorForKey(QStringLiteral("inputColor")), FilterColor(0.6, 0.45, 0.3, 1));
    EXPECT_EQ(filter("CIRadialGradient")->vectorForKey(QStringLiteral("inputCenter")), (FilterVector{150, 150}));
    // The list comparison depends on order, so the order in which a filter reports its inputs is
    // fixed here too, with the image first.
    EXPECT_EQ(filter("CIColorControls")->inputKeys(),
              (QStringList{"inputImage", "inputSaturation", "inputBrightness", "inputContrast"}));

    // The dictionary nests one map per input key. A missing key would give an empty map, and the
    // checks below would then fail on empty or zero values. The typed route to the same kind of
    // data, through input(), is checked on the monochrome filter.
    const QVariantMap contrast = filter("CIColorControls")->attributes().dictionary().value("inputContrast").toMap();
    EXPECT_EQ(contrast.value(kCIAttributeClass).toString(), QStringLiteral("NSNumber"));
    EXPECT_DOUBLE_EQ(contrast.value(kCIAttributeSliderMin).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(contrast.value(kCIAttributeIdentity).toDouble(), 1);
    EXPECT_EQ(filter("CIColorMonochrome")->attributes().input("inputColor")->attributeClass, QStringLiteral("CIColor"));

    const QStringList everything = Filter::filterNamesInCategory();
    for (const char* name : {"CISourceOverCompositing", "CIMultiplyCompositing", "CIBlendWithMask", "CICrop",
                             "CIAffineClamp", "CIAffineTransform", "CIConstantColorGenerator", "CIColorInvert"})
        EXPECT_TRUE(everything.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(Filter::filterNamesInCategory(kCICategoryBlur).contains(QStringLiteral("CIGaussianBlur")));
    // The negative check matters: a category argument that was ignored would still pass the line
    // above.
    EXPECT_FALSE(Filter::filterNamesInCategory(kCICategoryBlur).contains(QStringLiteral("CICrop")));
}

TEST(Filter, UnknownNamesAnswerNilAndLogOneLine)
{
    LogCapture log;
    EXPECT_FALSE(Filter::filterWithName(QStringLiteral("CINoSuchFilter")));
    // This has to be an ASSERT, since front() on an empty list is undefined.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().contains(QStringLiteral("CINoSuchFilter")));
}

TEST(Filter, IdentityParametersGiveTheInput)
{
    const FilterImage in = pattern();
    const Rect r = in.extent();
    const std::pair<const char*, Values> cases[] = {
        {"CIColorControls", {{"inputSaturation", 1.0}, {"inputBrightness", 0.0}, {"inputContrast", 1.0}}},
        {"CIExposureAdjust", {{"inputEV", 0.0}}},
        {"CISharpenLuminance", {{"inputSharpness", 0.0}}},
        {"CIColorMonochrome", {{"inputIntensity", 0.0}}},
        {"CIHueAdjust", {{"inputAngle", 0.0}}},
        {"CIGaussianBlur", {{"inputRadius", 0.0}}},
        {"CIAffineTransform", {}},
        {"CICrop", {}},
    };
    // The last two cases set nothing, so they check that the default transform and the default
    // crop rectangle leave the image alone.
    for (const auto& [name, values] : cases) {
        const FilterImage out = apply(name, in, values);
        ASSERT_TRUE(out) << name;
        // The pixel comparison looks only inside r, so a blur of radius 0 that still widened the
        // image would pass it. The extent check catches that.
        EXPECT_EQ(out.extent(), r) << name;
        expectSamePixels(out, in, r, 1e-6f);
    }
    // The kernels themselves: each adjustment followed by its inverse gives the input back.
    const FilterImage brighter = apply("CIColorControls", in, {{"inputBrightness", 0.25}});
    expectSamePixels(apply("CIColorControls", brighter, {{"inputBrightness", -0.25}}), in, r, 1e-6f);
    // Saturation scales each channel's distance from the luma and leaves the luma itself
    // unchanged, so factors 2 and 0.5 cancel.
    const FilterImage saturated = apply("CIColorControls", in, {{"inputSaturation", 2.0}});
    expectSamePixels(apply("CIColorControls", saturated, {{"inputSaturation", 0.5}}), in, r, 1e-6f);
    // Contrast pivots on 0.5, and the round trip needs the intermediate values left unclamped. For
    // example 0.9 at contrast 2 becomes 1.3, and contrast 0.5 brings it back to 0.9; cut off at 1
    // it would return as 0.75.
    const FilterImage contrasted = apply("CIColorControls", in, {{"inputContrast", 2.0}});
    expectSamePixels(apply("CIColorControls", contrasted, {{"inputContrast", 0.5}}), in, r, 1e-6f);
    const FilterImage turned = apply("CIHueAdjust", in, {{"inputAngle", 1.0}});
    expectSamePixels(apply("CIHueAdjust", turned, {{"inputAngle", -1.0}}), in, r, 1e-6f);
}

TEST(Filter, InvertTwiceIsIdentityAndExposureMultipliesByPowersOfTwo)
{
    const FilterImage in = pattern();
    expectSamePixels(apply("CIColorInvert", apply("CIColorInvert", in)), in, in.extent(), 1e-6f);

    const FilterImage one = floatImage(1, 1, {{0.2f, 0.1f, 0.05f, 0.5f}});
    const Rgba inverted = pixelAt(apply("CIColorInvert", one), 0, 0);
    EXPECT_NEAR(inverted[0], 0.3f, 1e-6f);  // unpremultiplied 0.4 -> 0.6, times 0.5
    EXPECT_NEAR(inverted[3], 0.5f, 1e-6f);

    // Exposure scales colour and leaves alpha alone, so the factor can be applied straight to
    // premultiplied values: at -2, 0.2 becomes 0.05. At 1.5 the factor is about 2.83 and red
    // becomes about 0.566, more than the alpha of 0.5, so the result must not be clamped to alpha.
    for (double ev : {-2.0, 0.5, 1.5}) {
        const Rgba p = pixelAt(apply("CIExposureAdjust", one, {{"inputEV", ev}}), 0, 0);
        const float k = float(std::exp2(ev));
        EXPECT_NEAR(p[0], 0.2f * k, 1e-6f);
        EXPECT_NEAR(p[2], 0.05f * k, 1e-6f);
        EXPECT_NEAR(p[3], 0.5f, 1e-6f);
    }
}

TEST(Filter, CompositingOnTwoByTwo)
{
    // Top row first: premultiplied pixels.
    const FilterImage fg = floatImage(2, 2, {{0.5f, 0, 0, 0.5f}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0.25f, 0, 0.25f}});
    const FilterImage bg = floatImage(2, 2, {{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0.4f}});

    // Source-over on premultiplied values is s + d(1 - sa). Pixels are listed from the top row
    // down, but y counts upwards, so (1, 0) is the last pixel listed. Its green is 0.25 + 0.2 *
    // 0.75 = 0.40 and its alpha 0.25 + 0.4 * 0.75 = 0.55.
    const FilterImage over = apply("CISourceOverCompositing", fg, {{"inputBackgroundImage", QVariant::fromValue(bg)}});
    const Rgba o = pixelAt(over, 1, 0);  // (0, 0.25, 0, 0.25) over (0.2, 0.2, 0.2, 0.4)
    EXPECT_NEAR(o[0], 0.15f, 1e-6f);
    EXPECT_NEAR(o[1], 0.40f, 1e-6f);
    EXPECT_NEAR(o[3], 0.55f, 1e-6f);
    // The top left pixel puts half-opaque red on opaque blue: blue keeps 1 * (1 - 0.5) = 0.5, and
    // alpha is 0.5 + 0.5 = 1.
    const Rgba o2 = pixelAt(over, 0, 1);
    EXPECT_NEAR(o2[0], 0.5f, 1e-6f);
    EXPECT_NEAR(o2[2], 0.5f, 1e-6f);
    EXPECT_NEAR(o2[3], 1.0f, 1e-6f);

    // The product counts only where both images have coverage, so the expected colour is s.d +
    // s(1-da) + d(1-sa), with alpha sa + da - sa.da. The two transparent cases guard against a
    // plain product, which would give zero there.
    const FilterImage times = apply("CIMultiplyCompositing", fg, {{"inputBackgroundImage", QVariant::fromValue(bg)}});
    struct Case { int x, y; Rgba expected; };
    const Case cases[] = {
        // s (0.5,0,0,0.5) on d (0,0,1,1): s.d = 0; s(1-da) = 0; d(1-sa) = (0,0,0.5); a = 1.
        {0, 1, {0, 0, 0.5f, 1}},
        // s transparent: d itself.
        {1, 1, {0, 1, 0, 1}},
        // d transparent: s itself.
        {0, 0, {1, 1, 1, 1}},
        // s (0,0.25,0,0.25) on d (0.2,0.2,0.2,0.4): r = 0.2*0.75 = 0.15; g = 0.05 + 0.15 + 0.15 = 0.35;
        // a = 0.25 + 0.4 - 0.1 = 0.55.
        {1, 0, {0.15f, 0.35f, 0.15f, 0.55f}},
    };
    for (const Case& c : cases) {
        const Rgba p = pixelAt(times, c.x, c.y);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(p[k], c.expected[k], 1e-6f) << c.x << "," << c.y << " component " << k;
    }
}

TEST(Filter, BlendWithMaskFollowsTheMasksGreen)
{
    const FilterImage image = filledImage(3, 1, {1, 0, 0, 1});
    const FilterImage background = filledImage(3, 1, {0, 0, 1, 1});
    // The three mask pixels select the background, an even mix and the image. In the middle, red
    // is 0.5 * 1 + 0.5 * 0 = 0.5, and blue is 0.5 by the same sum with the roles swapped.
    const FilterImage mask = floatImage(3, 1, {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}});
    const FilterImage out = apply("CIBlendWithMask", image,
                                  {{"inputBackgroundImage", QVariant::fromValue(background)},
                                   {"inputMaskImage", QVariant::fromValue(mask)}});
    ASSERT_TRUE(out);
    const Rgba left = pixelAt(out, 0, 0), middle = pixelAt(out, 1, 0), right = pixelAt(out, 2, 0);
    EXPECT_NEAR(left[2], 1, 1e-6f);
    EXPECT_NEAR(middle[0], 0.5f, 1e-6f);
    EXPECT_NEAR(middle[2], 0.5f, 1e-6f);
    EXPECT_NEAR(right[0], 1, 1e-6f);
    // Without a mask there is nothing to blend.
    EXPECT_FALSE(apply("CIBlendWithMask", image));
}

TEST(Filter, MonochromeHueAndColourControlsClosedForms)
{
    const FilterColor tint(0.8, 0.4, 0.2, 1);
    const FilterImage greys = floatImage(3, 1, {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 1, 1, 1}});
    // The grey level runs from black through the tint to white: 0 stays black, 0.5 gives the tint
    // itself and 1 stays white. A plain product of grey and tint would give 0.4 red in the middle
    // and 0.2 blue at the white end.
    const FilterImage mono = apply("CIColorMonochrome", greys, {{"inputColor", QVariant::fromValue(tint)}});
    const Rgba black = pixelAt(mono, 0, 0), mid = pixelAt(mono, 1, 0), white = pixelAt(mono, 2, 0);
    EXPECT_NEAR(black[0], 0, 1e-6f);
    EXPECT_NEAR(mid[0], 0.8f, 1e-5f);
    EXPECT_NEAR(mid[1], 0.4f, 1e-5f);
    EXPECT_NEAR(white[2], 1, 1e-6f);

    // A third of a turn takes red to green.
    const Rgba g = pixelAt(apply("CIHueAdjust", floatImage(1, 1, {{1, 0, 0, 1}}), {{"inputAngle", 2 * M_PI / 3}}), 0, 0);
    // The turn is about the grey axis, so 120 degrees carries each primary onto the next and no
    // other channel is left with a share.
    EXPECT_NEAR(g[0], 0, 1e-5f);
    EXPECT_NEAR(g[1], 1, 1e-5f);
    EXPECT_NEAR(g[2], 0, 1e-5f);

    // Saturation 0 gives the luma; contrast 0 flat grey; brightness adds.
    const FilterImage red = floatImage(1, 1, {{0.5f, 0, 0, 0.5f}});
    // The stored red of 0.5 at alpha 0.5 is full red once unpremultiplied. Its luma is 0.2125, and
    // multiplying by alpha again gives 0.10625 in each channel.
    const Rgba luma = pixelAt(apply("CIColorControls", red, {{"inputSaturation", 0.0}}), 0, 0);
    EXPECT_NEAR(luma[0], 0.2125f * 0.5f, 1e-6f);
    EXPECT_NEAR(luma[1], 0.2125f * 0.5f, 1e-6f);
    // With contrast 0 only the pivot of 0.5 remains, whatever the colour was; times alpha 0.5 that
    // is 0.25.
    const Rgba flat = pixelAt(apply("CIColorControls", red, {{"inputSaturation", 0.0}, {"inputContrast", 0.0}}), 0, 0);
    EXPECT_NEAR(flat[0], 0.25f, 1e-6f);
    EXPECT_NEAR(flat[2], 0.25f, 1e-6f);
    // Brightness is added to the unpremultiplied colour: green goes from 0 to 0.5 and is stored as
    // 0.25. Adding to the stored value would give 0.5.
    const Rgba lifted = pixelAt(apply("CIColorControls", red, {{"inputBrightness", 0.5}}), 0, 0);
    EXPECT_NEAR(lifted[1], 0.25f, 1e-6f);
}

TEST(Filter, SharpenLuminanceLeavesFlatAreasAndChromaAlone)
{
    const FilterImage flat = filledImage(20, 20, {0.3f, 0.5f, 0.7f, 1}).imageByClampingToExtent().imageByCroppingToRect(Rect(0, 0, 20, 20));
    // The sample lies in the middle, where the surroundings equal the pixel itself, so there is no
    // difference to amplify even at sharpness 2.
    const Rgba p = pixelAt(apply("CISharpenLuminance", flat, {{"inputSharpness", 2.0}}), 10, 10);
    EXPECT_NEAR(p[0], 0.3f, 1e-5f);
    EXPECT_NEAR(p[2], 0.7f, 1e-5f);

    // A step from dark to light overshoots on both sides; each channel moves by the same amount.
    FloatBitmap step(20, 5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 20; ++c) {
            // Green and blue sit 0.1 and 0.2 above red on both sides of the step. If sharpening
            // adds one luminance correction to all channels, these gaps survive it; sharpening
            // each channel by a different amount would change them.
            const float v = c < 10 ? 0.2f : 0.6f;
            float* px = step.pixel(c, r);
            px[0] = v;
            px[1] = v + 0.1f;
            px[2] = v + 0.2f;
            px[3] = 1;
        }
    const FilterImage edge = FilterImage::imageWithFloatBitmap(step).imageByClampingToExtent().imageByCroppingToRect(Rect(0, 0, 20, 5));
    const FilterImage sharp = apply("CISharpenLuminance", edge, {{"inputSharpness", 1.0}});
    // Columns 9 and 10 are the last dark and the first light one, where the overshoot is looked
    // for. The margin of 0.01 keeps rounding noise from passing as sharpening.
    const Rgba dark = pixelAt(sharp, 9, 2), light = pixelAt(sharp, 10, 2);
    EXPECT_LT(dark[0], 0.2f - 0.01f);
    EXPECT_GT(light[0], 0.6f + 0.01f);
    EXPECT_NEAR(light[1] - light[0], 0.1f, 1e-5f);
    EXPECT_NEAR(dark[2] - dark[0], 0.2f, 1e-5f);
}

TEST(Filter, GeneratorsAndGeometry)
{
    // The centre lies at the middle of pixel (10, 10), so distances along that row are whole
    // numbers. Pixel (14, 10) is 4 away, and (6 - 4) / (6 - 2) = 0.5.
    const FilterImage gradient = apply("CIRadialGradient", FilterImage(),
                                       {{"inputCenter", QVariant::fromValue(FilterVector{10.5, 10.5})},
                                        {"inputRadius0", 2.0}, {"inputRadius1", 6.0}});
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(gradient.isInfinite());
    EXPECT_NEAR(pixelAt(gradient, 10, 10)[0], 1, 1e-6f);   // within radius 0: white
    EXPECT_NEAR(pixelAt(gradient, 14, 10)[0], 0.5f, 1e-6f); // at distance 4: midway
    EXPECT_NEAR(pixelAt(gradient, 30, 10)[0], 0, 1e-6f);   // beyond radius 1: black
    EXPECT_NEAR(pixelAt(gradient, 30, 10)[3], 1, 1e-6f);

    const FilterImage red = apply("CIConstantColorGenerator", FilterImage());
    EXPECT_TRUE(red.isInfinite());
    EXPECT_NEAR(pixelAt(red, -1000, 5000)[0], 1, 1e-6f);

    const FilterImage in = pattern();
    const FilterImage cropped = apply("CICrop", in, {{"inputRectangle", QVariant::fromValue(Rect(0, 10, 5, 6))}});
    EXPECT_EQ(cropped.extent(), Rect(0, 10, 5, 6));
    const FilterImage moved = apply("CIAffineTransform", in,
                                    {{"inputTransform", QVariant::fromValue(AffineTransform::translation(10, -9))}});
    // Translation moves the origin from (-4, 9) to (6, 0) and keeps the size at 37 by 23.
    EXPECT_EQ(moved.extent(), Rect(6, 0, 37, 23));
    const FilterImage clamped = apply("CIAffineClamp", in);
    EXPECT_TRUE(clamped.isInfinite());
    // Clamping only extends the edges outwards, so inside the original extent the pixels must
    // match exactly, hence the tolerance of 0.
    expectSamePixels(clamped.imageByCroppingToRect(in.extent()), in, in.extent(), 0);
}

TEST(Filter, WrongValuesAreIgnoredOrClampedWithOneLine)
{
    // One filter serves the first three blocks and keeps its state between them: the radius goes
    // from the default 10 to 0 and stays there. Each block opens its own capture, so its count
    // starts from zero.
    const auto blur = filter("CIGaussianBlur");
    {
        LogCapture log;
        blur->setValueForKey(QStringLiteral("wide"), QStringLiteral("inputRadius"));
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_DOUBLE_EQ(blur->numberForKey(QStringLiteral("inputRadius")), 10);
    }
    {
        LogCapture log;
        // A number of the right kind but out of range is not dropped like the text above; it moves
        // to the nearest limit, here 0.
        blur->setValueForKey(-3.0, QStringLiteral("inputRadius"));
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_DOUBLE_EQ(blur->numberForKey(QStringLiteral("inputRadius")), 0);
    }
    {
        LogCapture log;
        blur->setValueForKey(std::nan(""), QStringLiteral("inputRadius"));
        blur->setValueForKey(QVariant::fromValue(FilterColor(1, 0, 0)), kImage);
        blur->setValueForKey(2.0, QStringLiteral("inputNoSuchKey"));
        // Three refusals, three lines: not a number, a colour given for an image, and an unknown
        // key. The radius keeps its earlier 0, and as no image was ever accepted there is no
        // output.
        EXPECT_EQ(log.lines().size(), 3);
        EXPECT_DOUBLE_EQ(blur->numberForKey(QStringLiteral("inputRadius")), 0);
        EXPECT_FALSE(blur->outputImage());
    }
    {
        LogCapture log;
        const auto controls = filter("CIColorControls");
        controls->setValueForKey(-5.0, QStringLiteral("inputBrightness"));
        EXPECT_DOUBLE_EQ(controls->numberForKey(QStringLiteral("inputBrightness")), -1);
        controls->setValueForKey(QVariant(), QStringLiteral("inputBrightness"));  // nil: back to the default
        EXPECT_DOUBLE_EQ(controls->numberForKey(QStringLiteral("inputBrightness")), 0);
        // The single line belongs to the clamp from -5 to -1; resetting with a null value must log
        // nothing.
        EXPECT_EQ(log.lines().size(), 1);
    }
    // Other carriers of the same kind are taken.
    const auto mono = filter("CIColorMonochrome");
    mono->setValueForKey(QColor(Qt::red), QStringLiteral("inputColor"));
    EXPECT_EQ(mono->colorForKey(QStringLiteral("inputColor")), FilterColor(1, 0, 0, 1));
    const auto gradient = filter("CIRadialGradient");
    gradient->setValueForKey(QPointF(3, 4), QStringLiteral("inputCenter"));
    EXPECT_EQ(gradient->vectorForKey(QStringLiteral("inputCenter")), (FilterVector{3, 4}));
}

TEST(Filter, HostileValuesAreBoundedWithOneLine)
{
    const FilterImage in = filledImage(10, 10, {0.5f, 0.5f, 0.5f, 1});
    {
        // A transform of NaN or infinity is refused; the input keeps its last good value.
        const auto move = filter("CIAffineTransform", in);
        LogCapture log;
        move->setValueForKey(QVariant::fromValue(AffineTransform(std::nanf(""), 0, 0, 1, 0, 0)), QStringLiteral("inputTransform"));
        // The infinite offset arrives as a QTransform, so the check for finite values has to cover
        // converted carriers as well as the native type.
        move->setValueForKey(QVariant::fromValue(QTransform(1, 0, 0, 1, HUGE_VAL, 0)), QStringLiteral("inputTransform"));
        EXPECT_EQ(log.lines().size(), 2);
        // No good transform was ever set, so the last good value is the default, the identity.
        EXPECT_EQ(move->transformForKey(QStringLiteral("inputTransform")), AffineTransform());
        EXPECT_EQ(move->outputImage().extent(), in.extent());
    }
    {
        // Sharpening reads three radii around every pixel: a huge radius is clamped to 100.
        LogCapture log;
        const FilterImage sharp = apply("CISharpenLuminance", in, {{"inputSharpness", 1.0}, {"inputRadius", 1e9}});
        ASSERT_TRUE(sharp);
        EXPECT_EQ(log.lines().size(), 1);
        // Three times the clamped radius of 100 is 300 pixels on each side, so one pixel needs 300
        // + 1 + 300 = 601 in each direction. An unclamped radius would ask for billions.
        EXPECT_EQ(sharp.regionOfInterest(0, Rect(0, 0, 1, 1)), Rect(-300, -300, 601, 601));
        EXPECT_NEAR(pixelAt(sharp, 5, 5)[3], 1, 1e-6f);
    }
}

TEST(Filter, ValuesFromTextAndArchives)
{
    const auto mono = filter("CIColorMonochrome");
    // The text is parsed according to the kind of the input it is meant for: bare components for a
    // colour, a single number, and a bracketed list for a vector.
    EXPECT_TRUE(mono->setValueFromString(QStringLiteral("1 0 0 1"), QStringLiteral("inputColor")));
    EXPECT_EQ(mono->colorForKey(QStringLiteral("inputColor")), FilterColor(1, 0, 0, 1));
    EXPECT_TRUE(mono->setValueFromString(QStringLiteral("0.25"), QStringLiteral("inputIntensity")));
    EXPECT_DOUBLE_EQ(mono->numberForKey(QStringLiteral("inputIntensity")), 0.25);
    const auto gradient = filter("CIRadialGradient");
    EXPECT_TRUE(gradient->setValueFromString(QStringLiteral("[10 20]"), QStringLiteral("inputCenter")));
    EXPECT_EQ(gradient->vectorForKey(QStringLiteral("inputCenter")), (FilterVector{10, 20}));
    {
        LogCapture log;
        EXPECT_FALSE(mono->setValueFromString(QStringLiteral("bright"), QStringLiteral("inputIntensity")));
        EXPECT_EQ(log.lines().size(), 1);
    }
    // Vectors and colours are stored as text: a component beyond the float range would be
    // written as "inf", which nothing reads back, so it is refused on the way in.
    {
        LogCapture log;
        // 1e39 fits a double but is above the float limit of about 3.4e38, while 1e999 overflows
        // even a double. Both must be refused, or the first would turn infinite when narrowed.
        EXPECT_FALSE(gradient->setValueFromString(QStringLiteral("[1e39 0]"), QStringLiteral("inputCenter")));
        EXPECT_FALSE(gradient->setValueFromString(QStringLiteral("[1e999 0]"), QStringLiteral("inputCenter")));
        EXPECT_FALSE(mono->setValueFromString(QStringLiteral("1 0 1e39 1"), QStringLiteral("inputColor")));
        gradient->setValueForKey(QVariant::fromValue(FilterVector{HUGE_VAL, 0}), QStringLiteral("inputCenter"));
        gradient->setValueForKey(QVariant::fromValue(FilterVector{1e39, 0}), QStringLiteral("inputCenter"));
        mono->setValueForKey(QVariant::fromValue(FilterColor(0, NAN, 0, 1)), QStringLiteral("inputColor"));
        // Three refusals by text and three by value log one line each. The count is read before
        // the static parsers below are called, so it says nothing about whether those log.
        EXPECT_EQ(log.lines().size(), 6);
        // Both inputs still hold what the valid text set earlier, so a refused value is not partly
        // stored.
        EXPECT_EQ(gradient->vectorForKey(QStringLiteral("inputCenter")), (FilterVector{10, 20}));
        EXPECT_EQ(mono->colorForKey(QStringLiteral("inputColor")), FilterColor(1, 0, 0, 1));
        EXPECT_FALSE(FilterVector::vectorWithString(QStringLiteral("[inf]")));
        EXPECT_FALSE(FilterColor::colorWithString(QStringLiteral("1e39 0 0")));
        // The components lie just inside the float range at both ends and near the smallest
        // positive float, so writing too few digits or flushing tiny values to zero would break
        // the round trip.
        const FilterVector largest{3.4e38, -3.4e38, 1e-45};
        EXPECT_EQ(FilterVector::vectorWithString(largest.stringRepresentation()), largest);
        // Text just past the largest float reads as it, not as a double beyond it.
        const double maximum = double(std::numeric_limits<float>::max());
        EXPECT_EQ(FilterVector::vectorWithString(QStringLiteral("[3.4028235e38 -3.4028235e38]")),
                  (FilterVector{maximum, -maximum}));
        // A vector built directly is not checked for range, so pointValue has to deal with bad
        // components itself and gives 0 for each.
        EXPECT_EQ((FilterVector{1e39, NAN}).pointValue(), Point(0, 0));
    }

    const auto clamp = filter("CIAffineClamp", pattern());
    clamp->setValueForKey(QVariant::fromValue(AffineTransform(2, 0, 0, 0.5f, 3, 4)), QStringLiteral("inputTransform"));
    const QVariantMap archive = clamp->archive();
    EXPECT_EQ(archive.value(kCIAttributeFilterName).toString(), QStringLiteral("CIAffineClamp"));
    // The input image was set when the filter was made, yet the archive leaves it out. A filter
    // rebuilt from an archive needs its image set again before it can process one.
    EXPECT_FALSE(archive.contains(kImage));
    const auto back = Filter::filterWithArchive(archive);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->transformForKey(QStringLiteral("inputTransform")), AffineTransform(2, 0, 0, 0.5f, 3, 4));

    mono->setValueForKey(0.75, QStringLiteral("inputIntensity"));
    // The archive must carry the current values: intensity 0.75 replaces the 0.25 set from text,
    // and the colour is still the red set at the start of this test.
    const auto mono2 = Filter::filterWithArchive(mono->archive());
    ASSERT_TRUE(mono2);
    EXPECT_EQ(mono2->colorForKey(QStringLiteral("inputColor")), FilterColor(1, 0, 0, 1));
    EXPECT_DOUBLE_EQ(mono2->numberForKey(QStringLiteral("inputIntensity")), 0.75);

    // Opened this late so that it counts only the failed lookup below, which must log one line
    // even though it goes through the archive route.
    LogCapture log;
    EXPECT_FALSE(Filter::filterWithArchive({{kCIAttributeFilterName, QStringLiteral("CIUnknown")}}));
    EXPECT_EQ(log.lines().size(), 1);
}

namespace {

// A filter of the program's own, registered by name: doubles the opacity of its input.
class OpacityDoubler : public Filter
{
public:
    // The filter declares a single image input. The empty braces leave the rest of that input's
    // attributes unset, so it has no default value.
    OpacityDoubler()
        : Filter(FilterAttributes{QStringLiteral("TestOpacityDoubler"), QStringLiteral("Opacity Doubler"),
                                  {kCICategoryStillImage},
                                  {FilterInputAttributes{kImage, kCIAttributeClassImage, kCIAttributeTypeImage, {}, {}, {}, {}, {}, {}, {}}}})
    {
    }
    FilterImage outputImage() const override
    {
        class Kernel : public PointKernel
        {
        public:
            // The kernel gets a run of count pixels, four floats each, and changes them in place.
            // Doubling all four keeps the premultiplied colour in step with alpha: 0.1 / 0.25 and
            // 0.2 / 0.5 are both 0.4.
            void apply(float* p, int count, int, int, const float* const*) const override
            {
                for (int i = 0; i < count * 4; ++i)
                    p[i] *= 2;
            }
        };
        const FilterImage in = imageForKey(kImage);
        // Without an input the empty image is passed on, so no kernel is applied to nothing.
        return in ? in.imageByApplyingPointKernel(std::make_shared<Kernel>()) : in;
    }
};

}

TEST(Filter, FiltersOfTheProgramsOwnRegisterByName)
{
    // Registration must come before the lookups below. The factory makes a new filter on each
    // call, and the attributes are copied from a temporary instance so that name and categories
    // are stated only once, in the constructor.
    Filter::registerFilterName(QStringLiteral("TestOpacityDoubler"), [] { return std::make_shared<OpacityDoubler>(); },
                               OpacityDoubler().attributes());
    EXPECT_TRUE(Filter::filterNamesInCategory(kCICategoryStillImage).contains(QStringLiteral("TestOpacityDoubler")));
    const FilterImage out = apply("TestOpacityDoubler", floatImage(1, 1, {{0.1f, 0.1f, 0.1f, 0.25f}}));
    EXPECT_NEAR(pixelAt(out, 0, 0)[3], 0.5f, 1e-6f);
}
