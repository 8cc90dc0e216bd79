#include "Foundation/DWImageAccumulator.h"
#include "Foundation/RenderContext+DWAdditions.h"
#include "Nixel/FilterImage+DWAdditions.h"
#include "Platform/Imaging/FloatBitmap.h"
#include "Platform/Imaging/RenderContext.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

using Rgba = std::array<float, 4>;

Rgba pixelAt(const FilterImage& image, int x, int y)
{
    const FloatBitmap b = RenderContext().createFloatBitmap(image, Rect(float(x), float(y), 1, 1));
    return {b.pixel(0, 0)[0], b.pixel(0, 0)[1], b.pixel(0, 0)[2], b.pixel(0, 0)[3]};
}

FilterImage colour(float r, float g, float b, float a, const Rect& where)
{
    return FilterImage::imageWithColor(FilterColor(r, g, b, a)).imageByCroppingToRect(where);
}

}

TEST(DWImageAccumulator, UpdatePaintsOverTheDirtyRectangleAndRendersTheSecondary)
{
    const Rect extent(0, 0, 300, 200);
    auto accumulator = DWImageAccumulator::imageAccumulatorWithExtent(extent, PixelFormat::RGBAf);
    ASSERT_TRUE(accumulator->secondary());
    accumulator->setImage(colour(0, 0, 1, 1, extent));
    EXPECT_FALSE(accumulator->rendered());

    // A half-transparent red dab over a 20 x 20 square; the dirty rectangle cuts it to 10 x 20.
    accumulator->updateImage(colour(1, 0, 0, 0.5f, Rect(100, 50, 20, 20)), Rect(100, 50, 10, 20));
    EXPECT_TRUE(accumulator->rendered());
    EXPECT_FALSE(accumulator->secondary()->hasPendingUpdates());
    EXPECT_TRUE(accumulator->hasPendingUpdates());  // its own picture renders lazily

    for (const FilterImage& picture : {accumulator->image(), accumulator->secondary()->image()}) {
        const Rgba inside = pixelAt(picture, 105, 60);
        EXPECT_NEAR(inside[0], 0.5f, 1e-6f);
        EXPECT_NEAR(inside[2], 0.5f, 1e-6f);
        EXPECT_NEAR(inside[3], 1.0f, 1e-6f);
        const Rgba beyondDirty = pixelAt(picture, 115, 60);
        EXPECT_EQ(beyondDirty[0], 0.0f);
        EXPECT_EQ(beyondDirty[2], 1.0f);
    }
    // A second dab over the first builds up.
    accumulator->updateImage(colour(1, 0, 0, 0.5f, Rect(100, 50, 20, 20)), Rect(100, 50, 10, 20));
    EXPECT_NEAR(pixelAt(accumulator->image(), 105, 60)[0], 0.75f, 1e-6f);
}

TEST(DWImageAccumulator, ForcedRenderingHappensOncePerChange)
{
    const Rect extent(0, 0, 64, 32);
    DWImageAccumulator accumulator(extent, PixelFormat::ARGB8);
    accumulator.setImage(colour(0, 1, 0, 1, extent));
    const int64_t before = accumulator.secondary()->renderedPixelCount();
    const FilterImage first = accumulator.forceRenderingToMemory();
    EXPECT_EQ(accumulator.secondary()->renderedPixelCount(), before + 64 * 32);
    accumulator.forceRenderingToMemory();
    EXPECT_EQ(accumulator.secondary()->renderedPixelCount(), before + 64 * 32);
    EXPECT_NEAR(pixelAt(first, 5, 5)[1], 1.0f, 1e-6f);

    // The infinite rectangle renders the secondary over the whole extent.
    const int64_t counted = accumulator.secondary()->renderedPixelCount();
    accumulator.updateImage(colour(1, 0, 0, 1, Rect(0, 0, 4, 4)), InfiniteRect());
    EXPECT_EQ(accumulator.secondary()->renderedPixelCount(), counted + 64 * 32);
    EXPECT_NEAR(pixelAt(accumulator.image(), 2, 2)[0], 1.0f, 1e-6f);
    EXPECT_NEAR(pixelAt(accumulator.image(), 20, 20)[1], 1.0f, 1e-6f);
}

TEST(DWImageAccumulator, CopyKeepsADifferentSecondary)
{
    const Rect extent(0, 0, 16, 16);
    DWImageAccumulator accumulator(extent, PixelFormat::RGBAf);
    accumulator.setImage(colour(1, 0, 0, 1, extent));
    accumulator.secondary()->setImage(colour(0, 0, 1, 1, extent));
    const auto copy = accumulator.copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->extent(), extent);
    EXPECT_EQ(copy->format(), PixelFormat::RGBAf);
    EXPECT_FALSE(copy->rendered());
    EXPECT_EQ(pixelAt(copy->image(), 3, 3)[0], 1.0f);
    EXPECT_EQ(pixelAt(copy->secondary()->image(), 3, 3)[2], 1.0f);
    // The copy is independent.
    copy->setImage(colour(0, 1, 0, 1, extent));
    EXPECT_EQ(pixelAt(accumulator.image(), 3, 3)[0], 1.0f);
}

TEST(DWImageAccumulator, SafeBitmapOfTheWholeExtent)
{
    // Blue over the extent with a red pixel at its corner (10, 10).
    const Rect extent(10, 10, 100.7f, 50.2f);
    const FilterImage corner = colour(1, 0, 0, 1, Rect(10, 10, 1, 1));
    const FilterImage image = corner.imageByCompositingOverImage(colour(0, 0, 1, 1, extent)).imageByCroppingToRect(extent);
    RenderContext context;
    const QImage bitmap = safeCreateCGImage(context, image, Rect(0, 0, 1, 1));
    ASSERT_EQ(bitmap.size(), QSize(100, 50));
    EXPECT_EQ(bitmap.format(), QImage::Format_RGBA8888_Premultiplied);
    EXPECT_EQ(bitmap.pixelColor(0, 49), QColor(Qt::red));  // the bottom-left pixel
    EXPECT_EQ(bitmap.pixelColor(1, 49), QColor(Qt::blue));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(Qt::blue));

    LogCapture log;
    EXPECT_TRUE(safeCreateCGImage(context, imageWithAffineClamp(image), Rect()).isNull());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(DWImageAccumulator, AffineClampExtendsTheEdges)
{
    const FilterImage image = colour(0, 1, 0, 1, Rect(0, 0, 5, 5));
    const FilterImage clamped = imageWithAffineClamp(image);
    EXPECT_TRUE(clamped.isInfinite());
    EXPECT_EQ(pixelAt(clamped, -100, 300)[1], 1.0f);
    EXPECT_FALSE(imageWithAffineClamp(FilterImage()));
}

TEST(DWImageAccumulator, ManyOverlappingDabsBuildUp)
{
    const Rect extent(0, 0, 400, 300);
    DWImageAccumulator accumulator(extent, PixelFormat::RGBAf);
    accumulator.setImage(colour(1, 1, 1, 1, extent));
    // A stroke: each dab overlaps the one before and paints over the picture so far.
    for (int i = 0; i < 300; ++i) {
        const float x = 50.0f + float(i) * 0.5f;
        accumulator.updateImage(colour(0, 0, 0, 0.1f, Rect(x, 100, 30, 30)), Rect(x, 100, 30, 30));
    }
    // Pixel 52 (centre 52.5) lies under the first six dabs (x = 50 ... 52.5): white darkened six
    // times by a tenth.
    const float expected = std::pow(0.9f, 6.0f);
    EXPECT_NEAR(pixelAt(accumulator.forceRenderingToMemory(), 52, 110)[0], expected, 1e-5f);
    EXPECT_NEAR(pixelAt(accumulator.image(), 52, 110)[0], expected, 1e-5f);
}

TEST(DWImageAccumulator, UpdateWithoutAnImageKeepsTheContent)
{
    const Rect extent(0, 0, 20, 20);
    DWImageAccumulator accumulator(extent, PixelFormat::RGBAf);
    accumulator.setImage(colour(0, 0, 1, 1, extent));
    accumulator.forceRenderingToMemory();
    LogCapture log;
    accumulator.updateImage(FilterImage(), Rect(5, 5, 5, 5));
    EXPECT_EQ(log.lines().size(), 1);
    for (const FilterImage& picture : {accumulator.image(), accumulator.secondary()->image()}) {
        const Rgba p = pixelAt(picture, 6, 6);
        EXPECT_EQ(p[2], 1.0f);
        EXPECT_EQ(p[3], 1.0f);
    }
    EXPECT_TRUE(accumulator.rendered());  // nothing changed, nothing to render again
}

// A stroke's undo keeps the accumulator as it was and paints on a copy: the copy must share
// the untouched memory, not render the whole picture again.
TEST(DWImageAccumulator, ACopyCopiesOnlyTheTilesAStrokeTouches)
{
    const Rect extent(0, 0, 2048, 1536);
    DWImageAccumulator original(extent, PixelFormat::ARGB8);
    original.setImage(colour(0.5f, 0.5f, 0.5f, 1, extent));
    original.renderToMemory();
    original.forceRenderingToMemory();
    const int tiles = original.filledTileCount();
    ASSERT_GE(tiles, 48);
    // A dab still pending in the original when the copy is made.
    original.updateImage(colour(1, 0, 0, 1, Rect(10, 10, 8, 8)), Rect(10, 10, 8, 8));
    ASSERT_TRUE(original.hasPendingUpdates());

    const auto copy = original.copy();
    EXPECT_EQ(copy->tilesSharedWith(original), tiles);
    const int64_t renderedBefore = copy->renderedPixelCount();
    // A small stroke inside one tile of the copy.
    for (int i = 0; i < 10; ++i)
        copy->updateImage(colour(0, 0, 0, 1, Rect(400.0f + float(i), 400, 20, 20)), Rect(400.0f + float(i), 400, 20, 20));
    copy->renderToMemory();

    // The pending dab settled in the copy's first tile; the stroke's tile is its own. The
    // secondary had the dab in memory already.
    EXPECT_EQ(copy->tilesSharedWith(original), tiles - 2);
    EXPECT_EQ(copy->secondary()->tilesSharedWith(*original.secondary()), tiles - 1);
    EXPECT_LT(copy->renderedPixelCount() - renderedBefore, 20000);
    // Each shows its own picture.
    EXPECT_EQ(pixelAt(copy->image(), 405, 410)[0], 0.0f);
    EXPECT_NEAR(pixelAt(original.image(), 405, 410)[0], 0.5f, 1.0f / 255);
    EXPECT_EQ(pixelAt(copy->image(), 12, 12)[0], 1.0f);
    EXPECT_EQ(pixelAt(original.image(), 12, 12)[0], 1.0f);
}

// The original settles the shared update first; the copy then takes its tiles over instead of
// rendering the update again, and keeps its own further changes apart.
TEST(DWImageAccumulator, ACopyTakesOverTheUpdateTheOriginalSettled)
{
    const Rect extent(0, 0, 600, 300);
    ImageAccumulator original(extent, PixelFormat::RGBAf);
    original.setImage(colour(0, 0, 1, 1, extent));
    const auto copy = original.copy();
    original.renderToMemory();
    const int64_t rendered = copy->renderedPixelCount();
    copy->renderToMemory();
    EXPECT_EQ(copy->renderedPixelCount(), rendered);
    EXPECT_EQ(copy->tilesSharedWith(original), original.filledTileCount());
    EXPECT_EQ(pixelAt(copy->image(), 500, 200)[2], 1.0f);

    copy->setImage(colour(1, 0, 0, 1, extent), Rect(0, 0, 10, 10));
    copy->renderToMemory();
    EXPECT_EQ(pixelAt(copy->image(), 5, 5)[0], 1.0f);
    EXPECT_EQ(pixelAt(original.image(), 5, 5)[0], 0.0f);
    EXPECT_EQ(copy->tilesSharedWith(original), original.filledTileCount() - 1);

    // Accumulators of other extents cannot share memory: the picture comes over as an update.
    ImageAccumulator other(Rect(0, 0, 20, 20), PixelFormat::RGBAf);
    LogCapture log;
    other.shareContentOf(original);
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(other.tilesSharedWith(original), 0);
    EXPECT_EQ(pixelAt(other.image(), 5, 5)[2], 1.0f);
}
