/*
 * Puts small float pictures through the image filter resource and compares the pixels with
 * formulas worked out separately, or with a second rendering. Most tests start from neutral
 * settings and change one stage, so that a difference points to that stage. Settings are either
 * passed with each call or stored in the resource, and later tests check that the two do not mix
 * and that threads can share one resource.
 */
#include "Styles/FilterTestSupport.h"

#include "Styles/ImageFilterResource.h"

#include "Platform/Imaging/Filter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Opaque colours spread over the range, including the ends.
const Rgba kColors[] = {
    {0, 0, 0, 1}, {1, 1, 1, 1}, {0.8f, 0.2f, 0.1f, 1}, {0.1f, 0.6f, 0.3f, 1},
    {0.25f, 0.35f, 0.9f, 1}, {0.5f, 0.5f, 0.5f, 1},
};
// Taken from the table, so the row's width, the expected extent and the loops follow when a colour
// is added.
constexpr int kColorCount = int(std::size(kColors));

// One pixel for each colour, side by side. Leave the origin at zero for expectEveryColor, which
// expects the extent to start there.
FilterImage colorRow(Point origin = ZeroPoint)
{
    FloatBitmap bitmap(kColorCount, 1);
    for (int i = 0; i < kColorCount; ++i)
        std::copy(kColors[i].begin(), kColors[i].end(), bitmap.pixel(i, 0));
    return FilterImage::imageWithFloatBitmap(bitmap, origin);
}

// Every pixel of the picture against the straight-colour formula.
template <typename Formula>
void expectEveryColor(const FilterImage& result, Formula formula, float tolerance, const char* what)
{
    // A null picture ends the helper before its pixels are read.
    ASSERT_TRUE(result);
    EXPECT_EQ(result.extent(), Rect(0, 0, kColorCount, 1)) << what;
    for (int i = 0; i < kColorCount; ++i)
        expectRgbaNear(pixelAt(result, i, 0), formula(kColors[i]), tolerance, what);
}

// Renders the picture's own extent, so two results are compared by content and not by position.
// The context is made anew for each call, so the threads below do not share one.
FloatBitmap render(const FilterImage& image)
{
    return RenderContext().createFloatBitmap(image, image.extent());
}

// Exact equality with no tolerance. The size is compared first, since the same run of numbers
// could otherwise stand for a 2 x 6 or a 3 x 4 picture.
bool sameBitmaps(const FloatBitmap& a, const FloatBitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    return std::equal(a.data(), a.data() + a.stride() * a.height(), b.data());
}

} // namespace

TEST(ImageFilterResource, EachStageFollowsTheEnginesFormulas)
{
    ImageFilterResource resource;
    const FilterImage input = colorRow();

    ImageFilterSettings controls = ImageFilterSettings::neutral();
    controls.brightness = 0.1f;
    controls.saturation = 1.4f;
    controls.contrast = 0.8f;
    // Mid grey shows the order inside this stage: (0.5 + 0.1 - 0.5) * 0.8 + 0.5 = 0.58. Brightness
    // is added before contrast scales about 0.5.
    expectEveryColor(resource.filteredImage(input, controls),
                     [](Rgba c) { return colorControls(c, 1.4f, 0.1f, 0.8f); }, 1e-5f, "colour controls");

    // The style's exposure 0.5 is the neutral point: 0.75 is a quarter stop up.
    ImageFilterSettings exposure = ImageFilterSettings::neutral();
    exposure.exposure = 0.75f;
    expectEveryColor(resource.filteredImage(input, exposure),
                     [](Rgba c) { return exposureAdjust(c, 0.25f); }, 1e-5f, "exposure");

    ImageFilterSettings invert = ImageFilterSettings::neutral();
    invert.invert = true;
    expectEveryColor(resource.filteredImage(input, invert), colorInvert, 1e-6f, "invert");

    ImageFilterSettings tint = ImageFilterSettings::neutral();
    tint.color = Color::colorWithCalibratedRed(0.7f, 0.5f, 0.2f, 1);
    // Black stays black, white stays white, and mid grey, with luma 0.5, becomes the tint itself.
    expectEveryColor(resource.filteredImage(input, tint),
                     [](Rgba c) { return colorMonochrome(c, {0.7f, 0.5f, 0.2f, 1}, 1); }, 1e-5f, "tint");

    // A grey tint colour goes in as its RGB equivalent.
    tint.color = Color::colorWithCalibratedWhite(0.25f, 1);
    expectEveryColor(resource.filteredImage(input, tint),
                     [](Rgba c) { return colorMonochrome(c, {0.25f, 0.25f, 0.25f, 1}, 1); }, 1e-5f, "grey tint");

    // Sharpening is the engine's luminance sharpening with its default radius.
    ImageFilterSettings sharp = ImageFilterSettings::neutral();
    sharp.sharpness = 0.9f;
    // Sharpening depends on neighbouring pixels, so it needs a picture with structure and a
    // reference filter in place of a formula for single colours.
    const FilterImage pattern = FilterImage::imageWithFloatBitmap(patternBitmap(24, 16));
    std::shared_ptr<Filter> reference = Filter::filterWithName(QStringLiteral("CISharpenLuminance"));
    reference->setValueForKey(0.9, QStringLiteral("inputSharpness"));
    reference->setValueForKey(QVariant::fromValue(pattern), QStringLiteral("inputImage"));
    // The reference sets just the sharpness, so an exact match also shows that the resource leaves
    // the radius at its default.
    EXPECT_TRUE(sameBitmaps(render(resource.filteredImage(pattern, sharp)), render(reference->outputImage())));
}

TEST(ImageFilterResource, StagesRunInOrderAdjustmentsFirstTintLast)
{
    ImageFilterResource resource;
    ImageFilterSettings all;
    all.brightness = -0.05f;
    all.saturation = 0.7f;
    all.contrast = 1.2f;
    all.exposure = 0.3f;
    all.invert = true;
    all.color = Color::colorWithCalibratedRed(0.2f, 0.4f, 0.9f, 1);
    expectEveryColor(resource.filteredImage(colorRow(), all),
                     [](Rgba c) {
                         // Exposure 0.3 is -0.2 from the neutral 0.5. White goes to 1.04 in the
                         // colour controls, to about 0.905 after exposure and to 0.095 inverted;
                         // the tint then makes its blue about 0.17. The 1.04 must pass on
                         // unclamped, or the result would be off by far more than the tolerance.
                         c = exposureAdjust(colorControls(c, 0.7f, -0.05f, 1.2f), -0.2f);
                         return colorMonochrome(colorInvert(c), {0.2f, 0.4f, 0.9f, 1}, 1);
                     },
                     1e-5f, "all stages");
}

TEST(ImageFilterResource, NeutralValuesAnswerTheInputItself)
{
    ImageFilterResource resource;
    const FilterImage input = colorRow(Point(3, -2));
    EXPECT_TRUE(ImageFilterSettings::neutral().isNeutral());
    // The input comes back as it is, with no filter stage around it. The origin away from zero
    // shows that its position is kept as well.
    EXPECT_TRUE(resource.filteredImage(input, ImageFilterSettings::neutral()) == input);
    EXPECT_TRUE(resource.filteredImage(FilterImage(), ImageFilterSettings::neutral()).isNull());

    // The finishing stage lets the picture through untouched after an inversion was used.
    ImageFilterSettings invert = ImageFilterSettings::neutral();
    invert.invert = true;
    invert.color = Color::redColor();
    EXPECT_FALSE(invert.isNeutral());
    EXPECT_FALSE(resource.filteredImage(input, invert) == input);
    // The same resource has just inverted and tinted. Nothing of that may carry over into the next
    // call.
    EXPECT_TRUE(resource.filteredImage(input, ImageFilterSettings::neutral()) == input);
}

TEST(ImageFilterResource, ExposureIsMeasuredFromTheNeutralStyleValue)
{
    // Only the brightness is changed: the picture must not also gain half a stop.
    ImageFilterResource resource;
    ImageFilterSettings s = ImageFilterSettings::neutral();
    s.brightness = 0.1f;
    const Rgba grey{0.4f, 0.4f, 0.4f, 1};
    // 0.4 + 0.1 is 0.5, which contrast 1 leaves alone. Half a stop more would give about 0.71.
    const Rgba p = pixelAt(resource.filteredImage(filledImage(2, 2, grey), s), 1, 1);
    expectRgbaNear(p, {0.5f, 0.5f, 0.5f, 1}, 1e-5f, "brightened grey");
}

TEST(ImageFilterResource, FlipsMirrorWithinTheExtent)
{
    // A 30 x 40 picture at (1, 2) whose every pixel differs.
    FloatBitmap bitmap(30, 40);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 30; ++c) {
            float* p = bitmap.pixel(c, r);
            // Steps of 1/32 and 1/64 are exact in a float and far above the tolerance, so a mirror
            // image that is off by one pixel fails.
            p[0] = float(c) / 32;
            p[1] = float(r) / 64;
            p[2] = 0;
            p[3] = 1;
        }
    const FilterImage input = FilterImage::imageWithFloatBitmap(bitmap, Point(1, 2));
    ImageFilterResource resource;
    struct Case
    {
        bool flipped, horizontal;
    };
    // Vertical alone, horizontal alone, then both together.
    for (const Case& flip : {Case{true, false}, Case{false, true}, Case{true, true}}) {
        ImageFilterSettings s = ImageFilterSettings::neutral();
        s.flipped = flip.flipped;
        s.horizontallyFlipped = flip.horizontal;
        const FilterImage out = resource.filteredImage(input, s);
        // The picture is mirrored about its own middle and not about the origin, so it stays where
        // it was.
        EXPECT_EQ(out.extent(), input.extent());
        // The pixel covering [x, x+1) x [y, y+1) lands on the one whose far edge is the
        // mirrored point: y maps to 44 - y, x to 32 - x.
        for (const Point at : {Point(1, 2), Point(17, 20), Point(30, 41), Point(5, 33)}) {
            const int x = int(at.x), y = int(at.y);
            // The picture spans x from 1 to 31, and the two edges add up to 32. Pixel 1 therefore
            // reads pixel 30, and pixel 30 reads pixel 1. In y the edges are 2 and 42, so row 2
            // reads row 41.
            const int fromX = flip.horizontal ? 32 - x - 1 : x;
            const int fromY = flip.flipped ? 44 - y - 1 : y;
            expectRgbaNear(pixelAt(out, x, y), pixelAt(input, fromX, fromY), 1e-5f, "mirrored pixel");
        }
    }
}

TEST(ImageFilterResource, AccessorsKeepTheStoredValuesForTheOneArgumentForm)
{
    ImageFilterResource resource;
    // A new resource is all zero: saturation 0 and contrast 0 give flat grey, exposure 0 is half
    // a stop down.
    EXPECT_FALSE(resource.invert());
    EXPECT_FALSE(resource.color());
    EXPECT_EQ(resource.saturation(), 0.0f);
    EXPECT_EQ(resource.contrast(), 0.0f);
    // Contrast 0 turns each colour channel into 0.5, and half a stop down makes that about 0.354.
    // Zero is thus not the neutral value for these settings.
    const float flat = 0.5f * std::exp2(-0.5f);
    expectEveryColor(resource.filteredImage(colorRow()), [flat](Rgba) { return Rgba{flat, flat, flat, 1}; },
                     1e-5f, "new resource");

    // All stages are set to neutral except the inversion and the vertical flip, so the stored form
    // has something to show.
    resource.setInvert(true);
    resource.setExposure(0.5f);
    resource.setBrightness(0);
    resource.setSharpness(0);
    resource.setContrast(1);
    resource.setSaturation(1);
    resource.setFlipped(true);
    resource.setHorizontallyFlipped(false);
    resource.setColor(std::nullopt);
    const ImageFilterSettings s = resource.settings();
    EXPECT_TRUE(s.invert && s.flipped && !s.horizontallyFlipped);
    EXPECT_EQ(s.exposure, 0.5f);
    const FilterImage row = colorRow();
    // The picture is one row high, so the flip leaves the pixel in place and the black one comes
    // out white.
    expectRgbaNear(pixelAt(resource.filteredImage(row), 0, 0), colorInvert(kColors[0]), 1e-6f, "stored values");

    // The per-call form leaves the stored values alone.
    resource.filteredImage(row, ImageFilterSettings::neutral());
    EXPECT_TRUE(resource.invert());
    EXPECT_TRUE(resource.description().contains(QStringLiteral("inverted")));
}

// Two threads call one resource with settings that use different stages. If a call kept its
// settings in the resource while working, one thread's stages would turn up in the other's
// picture.
TEST(ImageFilterResource, ThreadsSharingOneResourceGetTheirOwnResults)
{
    ImageFilterResource resource;
    const FilterImage input = FilterImage::imageWithFloatBitmap(patternBitmap(20, 12), Point(-3, 4));
    ImageFilterSettings a = ImageFilterSettings::neutral();
    a.invert = true;
    a.brightness = 0.2f;
    a.flipped = true;
    ImageFilterSettings b = ImageFilterSettings::neutral();
    b.color = Color::colorWithCalibratedRed(0.1f, 0.8f, 0.3f, 1);
    b.exposure = 0.9f;
    b.sharpness = 1.5f;
    b.horizontallyFlipped = true;
    // The expected pictures are made before the threads start, with nothing running beside them.
    const FloatBitmap expectedA = render(resource.filteredImage(input, a));
    const FloatBitmap expectedB = render(resource.filteredImage(input, b));
    // If both settings gave the same picture, mixed-up results would go unnoticed.
    ASSERT_FALSE(sameBitmaps(expectedA, expectedB));

    // Both threads add to this count, so it has to be atomic. It is checked once, after they have
    // finished.
    std::atomic<int> mismatches{0};
    auto work = [&](const ImageFilterSettings& s, const FloatBitmap& expected) {
        for (int i = 0; i < 60; ++i)
            if (!sameBitmaps(render(resource.filteredImage(input, s)), expected))
                ++mismatches;
    };
    // The thread gets its own copy of the settings but refers to the expected bitmap, which must
    // outlive the join.
    std::thread ta(work, a, std::cref(expectedA));
    std::thread tb(work, b, std::cref(expectedB));
    ta.join();
    tb.join();
    EXPECT_EQ(mismatches.load(), 0);
}
