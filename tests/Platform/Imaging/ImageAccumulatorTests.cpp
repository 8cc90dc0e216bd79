#include "ImagingTestSupport.h"

#include "Platform/Imaging/ImageAccumulator.h"
#include "Platform/Imaging/ImageNode.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

TEST(ImageAccumulator, StartsTransparentOverWholePixels)
{
    ImageAccumulator accumulator(Rect(0.2f, 0, 10, 8), PixelFormat::RGBAf);
    EXPECT_EQ(accumulator.extent(), Rect(0, 0, 10, 8));
    EXPECT_EQ(accumulator.image().extent(), Rect(0, 0, 10, 8));
    EXPECT_EQ(pixelAt(accumulator.image(), 3, 3)[3], 0.0f);
    EXPECT_FALSE(accumulator.hasPendingUpdates());

    LogCapture log;
    ImageAccumulator endless(InfiniteRect(), PixelFormat::ARGB8);
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(endless.extent(), ZeroRect);
    endless.setImage(filledImage(2, 2, {1, 1, 1, 1}));
    endless.renderToMemory();
    EXPECT_EQ(endless.renderedPixelCount(), 0);
}

TEST(ImageAccumulator, DirtyRectangleUpdatesOnlyInsideAndRendersLazily)
{
    ImageAccumulator accumulator(Rect(0, 0, 600, 300), PixelFormat::RGBAf);
    accumulator.setImage(filledImage(600, 300, {0, 0, 1, 1}));
    accumulator.renderToMemory();
    EXPECT_EQ(accumulator.renderedPixelCount(), 600 * 300);

    const FilterImage before = accumulator.image();
    accumulator.setImage(FilterImage::imageWithColor(FilterColor(1, 0, 0, 1)), Rect(250.5f, 100, 20, 10));
    EXPECT_TRUE(accumulator.hasPendingUpdates());
    EXPECT_EQ(accumulator.renderedPixelCount(), 600 * 300);  // nothing rendered yet
    const FilterImage after = accumulator.image();
    EXPECT_EQ(pixelAt(after, 250, 105)[0], 1.0f);  // touched by the rectangle
    EXPECT_EQ(pixelAt(after, 270, 105)[0], 1.0f);
    EXPECT_EQ(pixelAt(after, 271, 105)[2], 1.0f);
    EXPECT_EQ(pixelAt(after, 260, 110)[2], 1.0f);

    accumulator.renderToMemory(Rect(0, 0, 260, 300));  // part of the update
    EXPECT_EQ(accumulator.renderedPixelCount(), 600 * 300 + 10 * 10);
    EXPECT_TRUE(accumulator.hasPendingUpdates());
    accumulator.renderToMemory();
    EXPECT_EQ(accumulator.renderedPixelCount(), 600 * 300 + 21 * 10);
    EXPECT_FALSE(accumulator.hasPendingUpdates());
    EXPECT_EQ(pixelAt(accumulator.image(), 265, 100)[0], 1.0f);
    EXPECT_EQ(pixelAt(accumulator.image(), 265, 99)[2], 1.0f);

    // A snapshot taken before keeps showing what was there.
    EXPECT_EQ(pixelAt(before, 260, 105)[2], 1.0f);
    EXPECT_EQ(pixelAt(before, 260, 105)[0], 0.0f);

    accumulator.clear();
    EXPECT_EQ(pixelAt(accumulator.image(), 260, 105)[3], 0.0f);
}

TEST(ImageAccumulator, EightBitContentIsQuantized)
{
    ImageAccumulator bytes(Rect(0, 0, 4, 4), PixelFormat::ARGB8);
    bytes.setImage(filledImage(4, 4, {0.3f, 0.2f, 0.1f, 0.5f}));
    bytes.renderToMemory();
    const Rgba p = pixelAt(bytes.image(), 1, 1);
    EXPECT_NEAR(p[0], 0.3f, 0.5f / 255);
    EXPECT_EQ(p[3], 128.0f / 255);
    // A settled snapshot adopted by another accumulator costs no rendering.
    ImageAccumulator other(Rect(0, 0, 4, 4), PixelFormat::ARGB8);
    other.setImage(bytes.image());
    EXPECT_FALSE(other.hasPendingUpdates());
    EXPECT_EQ(pixelAt(other.image(), 2, 2), p);
}

TEST(ImageAccumulator, UpdatesOverTheirOwnSnapshotsKeepNoHistoryAlive)
{
    ImageAccumulator accumulator(Rect(0, 0, 300, 100), PixelFormat::RGBAf);
    accumulator.setImage(filledImage(300, 100, {1, 1, 1, 1}));
    FilterImage snapshot = accumulator.image();
    const std::weak_ptr<const ImageNode> early = snapshot.node();
    const auto dab = [](float x) { return FilterImage::imageWithColor(FilterColor(0, 0, 0, 0.1)).imageByCroppingToRect(Rect(x, 20, 30, 30)); };
    accumulator.setImage(dab(10).imageByCompositingOverImage(snapshot), Rect(10, 20, 30, 30));
    snapshot = FilterImage();
    // Each dab is painted over the picture so far, as a brush stroke does.
    for (int i = 1; i < 200; ++i) {
        const float x = 10.0f + float(i);
        accumulator.setImage(dab(x).imageByCompositingOverImage(accumulator.image()), Rect(x, 20, 30, 30));
    }
    EXPECT_TRUE(early.expired());
    // Pixel 12 lies under the first three dabs.
    EXPECT_NEAR(pixelAt(accumulator.image(), 12, 30)[0], 0.729f, 1e-5f);
}
