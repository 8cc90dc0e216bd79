// The program's own filters: the mirror filter's tiles and region of interest, and the bulge,
// dent and squeeze distortions' radius and scale from the picture's size.
#include "Nixel/DWBulgeDistortion.h"
#include "Nixel/DWDentDistortion.h"
#include "Nixel/DWMirrorFilter.h"
#include "Nixel/DWSqueezeDistortion.h"
#include "Nixel/FilterImage+DWAdditions.h"
#include "Nixel/IFElementFilter.h"
#include "Nixel/NixelMode.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/RenderContext.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The tests read extents, radii and equality of these images and no pixels, so the default colour
// is arbitrary.
FilterImage plain(int width, int height, QColor colour = QColor(90, 120, 150))
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return FilterImage::imageWithQImage(image);
}

// The source coordinate of a tiled pixel centre along one axis, straight from the tiling rule:
// t = (c - origin) / size, k = floor(t); origin + (t - k) size for even k, origin + (k + 1 - t)
// size for odd k.
double tiled(double c, double origin, double size)
{
    const double t = (c - origin) / size;
    // Rounding down instead of towards zero matters left of the origin. With origin 0 and size
    // 100, c = -29.5 has t = -0.295 and k = -1; truncation would give 0 and the straight rule,
    // which lands outside the picture.
    const double k = std::floor(t);
    // Worked for origin 0 and size 100: c = 150.5 has k = 1, odd, so it reads (2 - 1.505) x 100 =
    // 49.5, while c = 230.5 has k = 2 and reads 30.5.
    return std::fmod(std::abs(k), 2.0) == 0 ? origin + (t - k) * size : origin + (k + 1 - t) * size;
}

}  // namespace

TEST(DWMirrorFilter, RegionOfInterest)
{
    // The expected rectangles follow from unfolding the tiles. Over a width of 100, a destination
    // from 150 to 180 lies in tile 1 and mirrors to 200 - 180 = 20 up to 200 - 150 = 50. One from
    // 90 to 110 reads 90 to 100 straight and the same strip again mirrored, so the union is 10
    // wide. With the extent starting at 50, tile -1 maps x to 100 - x, which turns 20 to 30 into
    // 70 to 80.
    const struct
    {
        const char* name;
        Rect dest, extent, expected;
    } cases[] = {
        {"inside the extent", Rect(10, 5, 30, 20), Rect(0, 0, 100, 80), Rect(10, 5, 30, 20)},
        {"one width to the right: mirrored", Rect(150, 0, 30, 10), Rect(0, 0, 100, 80), Rect(20, 0, 30, 10)},
        {"two widths to the right: straight", Rect(230, 0, 30, 10), Rect(0, 0, 100, 80), Rect(30, 0, 30, 10)},
        {"left of the origin: mirrored", Rect(-30, 0, 20, 10), Rect(0, 0, 100, 80), Rect(10, 0, 20, 10)},
        {"across the right edge", Rect(90, 0, 20, 10), Rect(0, 0, 100, 80), Rect(90, 0, 10, 10)},
        {"across the left edge", Rect(-30, 0, 70, 10), Rect(0, 0, 100, 80), Rect(0, 0, 40, 10)},
        {"wider than the extent", Rect(-20, 0, 250, 10), Rect(0, 0, 100, 80), Rect(0, 0, 100, 10)},
        {"above: vertical rule", Rect(0, 100, 10, 30), Rect(0, 0, 100, 80), Rect(0, 30, 10, 30)},
        {"extent off the origin, inside", Rect(60, 20, 10, 10), Rect(50, 10, 100, 80), Rect(60, 20, 10, 10)},
        // Left of such an extent at a positive x: the tile left of it, mirrored.
        {"extent off the origin, left of it", Rect(20, 20, 10, 10), Rect(50, 10, 100, 80), Rect(70, 20, 10, 10)},
        {"extent off the origin, below it", Rect(60, 0, 10, 5), Rect(50, 10, 100, 80), Rect(60, 15, 10, 5)},
        {"no width", Rect(10, 10, 0, 5), Rect(0, 0, 100, 80), Rect()},
        {"infinite destination", InfiniteRect(), Rect(5, 5, 10, 10), Rect(5, 5, 10, 10)},
    };
    for (const auto& c : cases) {
        // The comparison is exact, so a region that is merely large enough fails here; the random
        // test that follows checks containment and would let an oversized one pass.
        const Rect roi = DWMirrorFilter::regionOf(c.dest, c.extent);
        EXPECT_EQ(roi, c.expected) << c.name << ": " << StringFromRect(roi).toStdString();
    }
}

// Every pixel centre of a destination comes from inside its region of interest, for extents on
// and off the origin and destinations of every width up to three tiles.
TEST(DWMirrorFilter, RegionOfInterestHoldsEverySample)
{
    std::mt19937 random(77);
    std::uniform_int_distribution<int> origin(-40, 40), size(1, 30), offset(-150, 150);
    for (int n = 0; n < 2000; ++n) {
        const Rect extent(float(origin(random)), float(origin(random)), float(size(random)), float(size(random)));
        const int dx = offset(random), dy = offset(random);
        // The extent is at least 1 wide, so the divisor is at least 3 and the remainder stays
        // defined. The width comes out between 1 and three tiles inclusive.
        const int dw = 1 + int(random() % unsigned(3 * extent.size.width));
        const int dh = 1 + int(random() % unsigned(3 * extent.size.height));
        const Rect roi = DWMirrorFilter::regionOf(Rect(float(dx), float(dy), float(dw), float(dh)), extent);
        for (int i = 0; i < dw; ++i) {
            // Samples are taken at pixel centres. As origins and sizes are whole numbers, a centre
            // is at least half a pixel away from a tile edge, and rounding in the division does
            // not move it into the neighbouring tile.
            const double x = tiled(dx + i + 0.5, extent.origin.x, extent.size.width);
            ASSERT_TRUE(x >= roi.origin.x && x <= roi.origin.x + roi.size.width)
                << "x " << dx << "+" << dw << " over " << StringFromRect(extent).toStdString() << " reads " << x
                << " outside " << StringFromRect(roi).toStdString();
        }
        for (int j = 0; j < dh; ++j) {
            const double y = tiled(dy + j + 0.5, extent.origin.y, extent.size.height);
            ASSERT_TRUE(y >= roi.origin.y && y <= roi.origin.y + roi.size.height)
                << "y " << dy << "+" << dh << " over " << StringFromRect(extent).toStdString();
        }
    }
}

// A 3 x 2 picture of six colours, on and off the origin, sampled over several tiles each way.
TEST(DWMirrorFilter, TilesRepeatStraightAndMirrored)
{
    // Red tells the column and green the row: (2, 1) is red 180, green 180. A wrong fold on either
    // axis therefore shows as a different colour. The colours are opaque, so premultiplied storage
    // keeps them unchanged.
    QImage fixture(3, 2, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            fixture.setPixelColor(x, y, QColor(40 + 70 * x, 60 + 120 * y, 200));
    for (const Point origin : {Point(0, 0), Point(5, -3)}) {
        const FilterImage tiledImage = imageWithInfiniteExtent(FilterImage::imageWithQImage(fixture, origin));
        ASSERT_TRUE(tiledImage.isInfinite());
        // Measured from the origin this spans -8 to 12 across and -5 to 8 up, which reaches tiles
        // -3 to 3 on both axes: straight and mirrored ones on either side of the picture.
        const Rect region(origin.x - 8, origin.y - 5, 20, 13);
        const QImage out = RenderContext().createImage(tiledImage, region);
        ASSERT_EQ(out.size(), QSize(20, 13));
        for (int row = 0; row < out.height(); ++row) {
            for (int column = 0; column < out.width(); ++column) {
                // Image space runs y up: a row counts down from the region's top.
                const double x = tiled(region.origin.x + column + 0.5, origin.x, 3);
                // Row 0 lies 7.5 above the origin: t = 3.75, k = 3, odd, so it reads 0.5 up, the
                // picture's lower row. Column 0 lies at -7.5, in tile -3, and reads 1.5, the
                // middle column.
                const double y = tiled(region.origin.y + region.size.height - row - 0.5, origin.y, 2);
                const int fx = int(std::floor(x - origin.x));
                const int fy = 1 - int(std::floor(y - origin.y));
                EXPECT_EQ(out.pixelColor(column, row), fixture.pixelColor(fx, fy))
                    << "origin " << origin.x << "," << origin.y << " column " << column << " row " << row;
            }
        }
    }
}

TEST(DWMirrorFilter, InputsWithoutAFiniteExtent)
{
    NixelMode::startUp();
    const std::shared_ptr<Filter> mirror = Filter::filterWithName(DWMirrorFilter::kName);
    ASSERT_TRUE(mirror);
    EXPECT_EQ(mirror->attributes().displayName, QStringLiteral("Brenk Mirror"));
    EXPECT_EQ(mirror->inputKeys(), QStringList{kCIInputImageKey});
    EXPECT_FALSE(mirror->outputImage());
    // A clamped picture already reaches everywhere and has no finite tile to repeat, so the filter
    // is expected to hand the same image back.
    const FilterImage clamped = plain(4, 4).imageByClampingToExtent();
    mirror->setValueForKey(QVariant::fromValue(clamped), kCIInputImageKey);
    EXPECT_EQ(mirror->outputImage(), clamped);
    EXPECT_FALSE(imageWithInfiniteExtent(FilterImage()));
    const FilterImage empty = FilterImage::emptyImage();
    EXPECT_EQ(imageWithInfiniteExtent(empty), empty);
}

TEST(DWOwnDistortion, RegisteredWithTheirAttributes)
{
    NixelMode::startUp();
    for (const QString& name : {DWBulgeDistortion::kName, DWDentDistortion::kName, DWSqueezeDistortion::kName}) {
        SCOPED_TRACE(name.toStdString());
        const FilterAttributes* registered = Filter::attributesForFilterName(name);
        ASSERT_TRUE(registered);
        EXPECT_EQ(registered->displayName, name);
        EXPECT_EQ(registered->categories,
                  (QStringList{kCICategoryDistortionEffect, kCICategoryVideo, kCICategoryStillImage, kCICategoryInterlaced,
                               kCICategoryNonSquarePixels}));
        EXPECT_TRUE(Filter::filterNamesInCategory(kCICategoryDistortionEffect).contains(name));
        const std::shared_ptr<Filter> filter = Filter::filterWithName(name);
        ASSERT_TRUE(filter);
        const FilterInputAttributes* amount = filter->attributes().input(QStringLiteral("inputAmount"));
        ASSERT_TRUE(amount);
        EXPECT_EQ(amount->type, kCIAttributeTypeScalar);
        EXPECT_EQ(amount->defaultValue.toDouble(), 0.5);
        EXPECT_EQ(amount->identity.toDouble(), 0.0);
        EXPECT_EQ(amount->sliderMinimum.toDouble(), 0.0);
        EXPECT_EQ(amount->sliderMaximum.toDouble(), 1.0);
        EXPECT_EQ(filter->attributes().input(QStringLiteral("inputCenter"))->type, kCIAttributeTypePosition);
        // Writes pass the limits.
        filter->setValueForKey(3.0, QStringLiteral("inputAmount"));
        // 3.0 reads back as 1.0: the write is brought to the nearer limit. A refused write would
        // have left the default 0.5.
        EXPECT_EQ(filter->numberForKey(QStringLiteral("inputAmount")), 1.0);
        // The centre is the inner filter's.
        filter->setValueForKey(QVariant::fromValue(Point(7, 9)), QStringLiteral("inputCenter"));
        // Read from the inner filter directly, so the check shows that the outer filter forwarded
        // the point and did not merely store it.
        const auto* own = dynamic_cast<const DWOwnDistortion*>(filter.get());
        ASSERT_TRUE(own);
        EXPECT_EQ(own->innerFilter().vectorForKey(QStringLiteral("inputCenter")).pointValue(), Point(7, 9));
    }
}

TEST(DWOwnDistortion, RadiusAndScaleFromThePicture)
{
    NixelMode::startUp();
    const struct
    {
        QString name;
        double k;
        QString inner;
    } kinds[] = {
        {DWBulgeDistortion::kName, 0.75, QStringLiteral("CIBumpDistortion")},
        {DWDentDistortion::kName, 0.425, QStringLiteral("CIBumpDistortion")},
        {DWSqueezeDistortion::kName, 0.215, QStringLiteral("CIPinchDistortion")},
    };
    const double amounts[] = {0, 0.3, 0.5, 1};
    // 1 x 1 is the case where the diagonal factor can drop below 1: for the squeeze 0.215 x 1.414
    // = 0.304, so the radius shrinks from 1 as the amount grows.
    const QSize sizes[] = {QSize(300, 400), QSize(1, 1), QSize(1000, 17)};
    for (const auto& kind : kinds) {
        for (const double amount : amounts) {
            for (const QSize size : sizes) {
                SCOPED_TRACE(QStringLiteral("%1 amount %2 size %3x%4").arg(kind.name).arg(amount).arg(size.width()).arg(size.height()).toStdString());
                const std::shared_ptr<Filter> filter = Filter::filterWithName(kind.name);
                filter->setValueForKey(amount, QStringLiteral("inputAmount"));
                filter->setValueForKey(QVariant::fromValue(plain(size.width(), size.height())), kCIInputImageKey);
                ASSERT_TRUE(filter->outputImage());
                const Filter& inner = dynamic_cast<const DWOwnDistortion&>(*filter).innerFilter();
                EXPECT_EQ(inner.name(), kind.inner);
                const float diagonal = std::sqrt(float(size.width() * size.width() + size.height() * size.height()));
                // Runs linearly from 1 at amount 0 to k times the diagonal at amount 1. The amount
                // passes through float first because 0.3 differs between the two precisions, and
                // the expected value has to carry the same rounding.
                const float radius = float(1.0 + double(float(amount)) * (kind.k * double(diagonal) - 1.0));
                EXPECT_FLOAT_EQ(float(inner.numberForKey(QStringLiteral("inputRadius"))), radius);
                // The bulge's scale ignores the amount; the dent's is negative and reaches -2 at
                // amount 1, the squeeze's grows to 1.414.
                const float scale = kind.name == DWBulgeDistortion::kName ? 0.5f
                                    : kind.name == DWDentDistortion::kName ? float(amount) * -2.0f
                                                                           : float(amount) * 1.414f;
                EXPECT_FLOAT_EQ(float(inner.numberForKey(QStringLiteral("inputScale"))), scale);
            }
        }
    }
    // The figures of a 300 x 400 picture (diagonal 500).
    const auto radiusOf = [](const QString& name, double amount) {
        const std::shared_ptr<Filter> filter = Filter::filterWithName(name);
        filter->setValueForKey(amount, QStringLiteral("inputAmount"));
        filter->setValueForKey(QVariant::fromValue(plain(300, 400)), kCIInputImageKey);
        // Called for its effect on the inner filter, whose radius is read next; the image is
        // dropped.
        filter->outputImage();
        return dynamic_cast<const DWOwnDistortion&>(*filter).innerFilter().numberForKey(QStringLiteral("inputRadius"));
    };
    // 1 + 0.5 x (0.75 x 500 - 1) = 188. At amount 1 the formula leaves k x 500, which is 212.5 for
    // the dent and 107.5 for the squeeze.
    EXPECT_EQ(radiusOf(DWBulgeDistortion::kName, 0.5), 188.0);
    EXPECT_EQ(radiusOf(DWDentDistortion::kName, 1), 212.5);
    EXPECT_EQ(radiusOf(DWSqueezeDistortion::kName, 1), 107.5);
}

// An infinite picture has no diagonal: no output, and the element falls back to the picture
// cropped, for good.
TEST(DWOwnDistortion, InfiniteInputSwitchesTheElementToACroppedOne)
{
    NixelMode::startUp();
    const std::shared_ptr<Filter> dent = Filter::filterWithName(DWDentDistortion::kName);
    dent->setValueForKey(QVariant::fromValue(plain(20, 10).imageByClampingToExtent()), kCIInputImageKey);
    EXPECT_FALSE(dent->outputImage());

    IFElementFilter element(DWSqueezeDistortion::kName, nullptr);
    ASSERT_TRUE(element.wantsInfiniteInput());
    const FilterImage picture = plain(20, 10);
    // The switch happens inside this call: wantsInfiniteInput is already false before an output is
    // asked for. The kept input is then the finite picture, 20 x 10, as the extents below show.
    element.setInputImage(picture);
    EXPECT_FALSE(element.wantsInfiniteInput());
    ASSERT_TRUE(element.outputImage());
    EXPECT_EQ(element.outputImage().extent(), Rect(0, 0, 20, 10));
    EXPECT_EQ(element.inputImage().extent(), Rect(0, 0, 20, 10));
    // A later picture is taken as it is.
    element.setInputImage(plain(30, 10));
    EXPECT_FALSE(element.wantsInfiniteInput());
    EXPECT_EQ(element.outputImage().extent(), Rect(0, 0, 30, 10));
}
