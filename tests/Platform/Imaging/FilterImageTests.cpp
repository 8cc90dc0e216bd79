/*
 * Checks the images a filter recipe is built from, by rendering them and comparing pixels and
 * extents with values worked out by hand or by a slower separate computation. A test makes a small
 * picture from bytes, floats, a colour or a drawing, derives new images from it by crop, clamp,
 * transform, compositing or blur, and then has a RenderContext work out one rectangle of the
 * result. Image space has y going up while bitmaps and QImages count rows from the top, so many
 * expected positions are flipped between the two. Where a refusal or a cut value should be
 * reported, a LogCapture is set up before the call and its lines are looked at afterwards.
 */
#include "ImagingTestSupport.h"

#include "Platform/Imaging/ImageAccumulator.h"
#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Core/Log.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// The default tolerance suits values that arrive without being resampled. Callers pass a larger
// one where a transform interpolates or where the source had only eight bits per channel.
void expectPixel(const Rgba& actual, const Rgba& expected, float tolerance = 1e-6f)
{
    // The check does not stop at the first mismatch, so a failure shows which of the four
    // components are off.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "component " << c;
}

}

TEST(FilterImage, QImageRowsRunTopDownWhileImageSpaceGoesUp)
{
    QImage picture(2, 3, QImage::Format_ARGB32);
    picture.fill(Qt::black);
    picture.setPixelColor(0, 0, Qt::red);    // top-left
    picture.setPixelColor(1, 2, Qt::blue);   // bottom-right
    const FilterImage image = FilterImage::imageWithQImage(picture);
    EXPECT_EQ(image.extent(), Rect(0, 0, 2, 3));
    // Row r of a picture h high lies at y = h - 1 - r. Here h is 3, so row 0 is read at y = 2 and
    // row 2 at y = 0.
    expectPixel(pixelAt(image, 0, 2), {1, 0, 0, 1});
    expectPixel(pixelAt(image, 1, 0), {0, 0, 1, 1});

    // Rendering the whole extent gives the picture back, upright.
    const QImage back = RenderContext().createImage(image);
    ASSERT_EQ(back.size(), QSize(2, 3));
    EXPECT_EQ(back.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(back.pixelColor(1, 2), QColor(Qt::blue));
}

TEST(FilterImage, UnpremultipliedSourcesArePremultiplied)
{
    QImage picture(1, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 51));
    // The source format keeps colour and alpha apart: red 255 with alpha 51 is red 1 at opacity 51
    // / 255 = 0.2, which premultiplies to red 0.2. The tolerance is well below one byte step,
    // about 0.004.
    expectPixel(pixelAt(FilterImage::imageWithQImage(picture), 0, 0), {0.2f, 0, 0, 0.2f}, 1e-3f);
}

TEST(FilterImage, TransparentOutsideTheExtent)
{
    const FilterImage image = filledImage(2, 2, {1, 1, 1, 1}, Point(5, 5));
    // The area is one pixel larger than the image on each side: the image covers x and y from 5 to
    // 6, the area from 4 to 7. Bitmap column is x - 4 and row is 7 - y, so pixel (1, 1) is the
    // point (5, 6).
    const FloatBitmap b = RenderContext().createFloatBitmap(image, Rect(4, 4, 4, 4));
    ASSERT_FALSE(b.isNull());
    // Row 0 is the top (y = 7): outside; rows 1 and 2 hold the image in columns 1 and 2.
    EXPECT_EQ(b.pixel(1, 0)[3], 0.0f);
    EXPECT_EQ(b.pixel(0, 1)[3], 0.0f);
    EXPECT_EQ(b.pixel(1, 1)[3], 1.0f);
    EXPECT_EQ(b.pixel(2, 2)[3], 1.0f);
    EXPECT_EQ(b.pixel(3, 2)[3], 0.0f);
}

TEST(FilterImage, CropExtents)
{
    const FilterImage image = filledImage(10, 10, {1, 0, 0, 1});
    struct Case { Rect crop; Rect extent; };
    // A crop intersects and never enlarges: the second case covers -5 to 3 on both axes and leaves
    // 0 to 3 of the image. A crop that misses the image must give exactly ZeroRect, not an empty
    // rectangle at some other place.
    const Case cases[] = {
        {Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
        {Rect(-5, -5, 8, 8), Rect(0, 0, 3, 3)},
        {Rect(20, 20, 5, 5), ZeroRect},
        {InfiniteRect(), Rect(0, 0, 10, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(image.imageByCroppingToRect(c.crop).extent(), c.extent) << StringFromRect(c.crop).toStdString();

    // An infinite image cropped is finite and renderable.
    const FilterImage color = FilterImage::imageWithColor(FilterColor(0, 1, 0, 1));
    EXPECT_TRUE(color.isInfinite());
    const FilterImage cropped = color.imageByCroppingToRect(Rect(-3, 4, 6, 2));
    EXPECT_EQ(cropped.extent(), Rect(-3, 4, 6, 2));
    expectPixel(pixelAt(cropped, -3, 5), {0, 1, 0, 1});
    // A crop's far edge is exclusive. Starting at -3 with width 6 it holds x from -3 to 2, so x =
    // 3 is already transparent.
    expectPixel(pixelAt(cropped, 3, 5), {0, 0, 0, 0});
}

TEST(FilterImage, ClampRepeatsTheEdgePixels)
{
    // 2 x 2: top row red, green; bottom row blue, white.
    const FilterImage image = floatImage(2, 2, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}});
    const FilterImage clamped = image.imageByClampingToExtent();
    EXPECT_TRUE(clamped.isInfinite());
    // A point outside takes the nearest pixel, each axis limited on its own: (-50, 100) becomes
    // (0, 1), the red one.
    expectPixel(pixelAt(clamped, -50, 100), {1, 0, 0, 1});  // above left: the top-left corner
    expectPixel(pixelAt(clamped, 70, -3), {1, 1, 1, 1});    // below right: the bottom-right
    expectPixel(pixelAt(clamped, 1, 9), {0, 1, 0, 1});      // straight above the top-right
    expectPixel(pixelAt(clamped, -9, 0), {0, 0, 1, 1});     // left of the bottom-left
    expectPixel(pixelAt(clamped, 0, 0), {0, 0, 1, 1});

    // Clamped then cropped back: the picture itself.
    const FilterImage back = clamped.imageByCroppingToRect(image.extent());
    // The clamp by itself has no finite extent; the crop has to restore the picture's own, without
    // a border.
    EXPECT_EQ(back.extent(), image.extent());
    expectPixel(pixelAt(back, 1, 1), {0, 1, 0, 1});

    // Nothing to repeat: an empty image stays empty.
    EXPECT_EQ(FilterImage::emptyImage().imageByClampingToExtent().extent(), ZeroRect);
}

TEST(FilterImage, TransformsMoveTheExtentAndThePixels)
{
    const FilterImage image = floatImage(2, 1, {{1, 0, 0, 1}, {0, 0, 1, 1}});
    const FilterImage moved = image.imageByTranslating(3, -2);
    EXPECT_EQ(moved.extent(), Rect(3, -2, 2, 1));
    // A move by whole pixels needs no interpolation, so the strict default tolerance holds here,
    // unlike for the mirror and the turns below.
    expectPixel(pixelAt(moved, 4, -2), {0, 0, 1, 1});

    // A mirror about the vertical line x = 1 swaps the two pixels.
    QTransform mirror(-1, 0, 0, 1, 2, 0);
    // The matrix maps x to 2 - x. The extent 0 to 2 falls on itself, and the pixel centre 0.5
    // lands on 1.5, again a pixel centre, so no colours mix.
    const FilterImage mirrored = image.imageByApplyingTransform(mirror);
    EXPECT_EQ(mirrored.extent(), Rect(0, 0, 2, 1));
    expectPixel(pixelAt(mirrored, 0, 0), {0, 0, 1, 1}, 1e-3f);
    expectPixel(pixelAt(mirrored, 1, 0), {1, 0, 0, 1}, 1e-3f);

    // A quarter turn (x, y) -> (-y, x) stands the row up: red below, blue above.
    const FilterImage turned = image.imageByApplyingTransform(QTransform(0, 1, -1, 0, 0, 0));
    // The x range 0 to 2 becomes the y range, and the y range 0 to 1 becomes -1 to 0 in x. The red
    // centre (0.5, 0.5) goes to (-0.5, 0.5), which is pixel (-1, 0).
    EXPECT_EQ(turned.extent(), Rect(-1, 0, 1, 2));
    expectPixel(pixelAt(turned, -1, 0), {1, 0, 0, 1}, 1e-3f);
    expectPixel(pixelAt(turned, -1, 1), {0, 0, 1, 1}, 1e-3f);

    // Doubling a constant picture keeps its colour inside.
    const FilterImage doubled = filledImage(4, 4, {0.5f, 0.25f, 0, 0.5f}).imageByApplyingTransform(QTransform::fromScale(2, 2));
    EXPECT_EQ(doubled.extent(), Rect(0, 0, 8, 8));
    // The pixel is in the middle of the result. Near the border, interpolation could mix in the
    // transparent outside and the constant would no longer hold.
    expectPixel(pixelAt(doubled, 4, 4), {0.5f, 0.25f, 0, 0.5f}, 1e-4f);

    // A strong reduction averages: a 1-pixel checkerboard at a tenth is mid grey.
    FloatBitmap checks(200, 200);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 200; ++c) {
            const float v = float((r + c) % 2);
            float* p = checks.pixel(c, r);
            p[0] = p[1] = p[2] = v;
            p[3] = 1;
        }
    const FilterImage small = FilterImage::imageWithFloatBitmap(checks).imageByApplyingTransform(QTransform::fromScale(0.1, 0.1));
    // Each result pixel stands for 10 x 10 source pixels, half of them white. Picking single
    // source pixels would give 0 or 1 here, so only real averaging passes.
    expectPixel(pixelAt(small, 10, 10), {0.5f, 0.5f, 0.5f, 1}, 0.02f);
}

TEST(FilterImage, SourceOverOnTwoByTwo)
{
    const FilterImage fg = floatImage(2, 2, {{0.5f, 0, 0, 0.5f}, {0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0.25f, 0, 0.25f}});
    const FilterImage bg = floatImage(2, 2, {{0, 0, 1, 1}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0.2f, 0.2f, 0.2f, 0.4f}});
    const FilterImage over = fg.imageByCompositingOverImage(bg);
    expectPixel(pixelAt(over, 0, 1), {0.5f, 0, 0.5f, 1});
    expectPixel(pixelAt(over, 1, 1), {0, 1, 0, 1});
    expectPixel(pixelAt(over, 0, 0), {1, 1, 1, 1});
    // Colours are premultiplied, so the result is fg + bg * (1 - fg alpha). With alpha 0.25 the
    // background counts for 0.75: green is 0.25 + 0.2 * 0.75 = 0.4 and alpha is 0.25 + 0.4 * 0.75
    // = 0.55.
    expectPixel(pixelAt(over, 1, 0), {0.15f, 0.4f, 0.15f, 0.55f});
    // The extent is the union.
    EXPECT_EQ(fg.imageByCompositingOverImage(bg.imageByTranslating(5, 0)).extent(), Rect(0, 0, 7, 2));
}

TEST(FilterImage, BlurKeepsAConstantImageConstantAndAnImpulseSumsToOne)
{
    // A plain colour is infinite and has no edge where transparency could bleed in, so the blur
    // must leave the value unchanged everywhere.
    const FilterImage grey = FilterImage::imageWithColor(FilterColor(0.5, 0.5, 0.5, 1)).imageByGaussianBlur(4);
    const FloatBitmap g = RenderContext().createFloatBitmap(grey, Rect(-20, -20, 40, 40));
    ASSERT_FALSE(g.isNull());
    for (int r = 0; r < 40; r += 7)
        for (int c = 0; c < 40; c += 5)
            EXPECT_NEAR(g.pixel(c, r)[0], 0.5f, 1e-5f);

    for (float radius : {0.7f, 3.0f, 20.0f}) {
        const FilterImage impulse = floatImage(1, 1, {{1, 1, 1, 1}}, Point(7, -3)).imageByGaussianBlur(radius);
        // The kernel ends at three radii, rounded up to whole pixels: 0.7 reaches 3, 3 reaches 9
        // and 20 reaches 60. The one-pixel impulse therefore grows to 1 + 2 * reach on each axis.
        const int reach = int(std::ceil(3 * radius));
        EXPECT_EQ(impulse.extent(), InsetRect(Rect(7, -3, 1, 1), -float(reach), -float(reach)));
        const FloatBitmap b = RenderContext().createFloatBitmap(impulse, impulse.extent());
        ASSERT_FALSE(b.isNull());
        EXPECT_EQ(b.width(), 1 + 2 * reach);
        double sum = 0;
        for (int r = 0; r < b.height(); ++r)
            for (int c = 0; c < b.width(); ++c)
                sum += b.pixel(c, r)[3];
        // Cutting the kernel off loses its tails, so the weights have to be normalised for the
        // total to stay one. Otherwise each blur would darken the picture.
        EXPECT_NEAR(sum, 1.0, 1e-4) << "radius " << radius;
        // Symmetric about the impulse.
        EXPECT_NEAR(b.pixel(reach - 2, reach)[3], b.pixel(reach + 2, reach)[3], 1e-6f);
    }
}

TEST(FilterImage, BlurRegionOfInterestGrowsByThreeRadii)
{
    const FilterImage blurred = filledImage(10, 10, {1, 1, 1, 1}).imageByGaussianBlur(2.5f);
    EXPECT_EQ(blurred.inputCount(), 1);
    // Three radii are 7.5, rounded up to 8 on each side: x goes from 10 to 2 and the width from 30
    // to 46. The answer is not limited to the input's extent, which here lies wholly below the
    // rectangle asked for.
    EXPECT_EQ(blurred.regionOfInterest(0, Rect(10, 20, 30, 40)), Rect(2, 12, 46, 56));
    // Without an operation that reaches sideways the rectangle comes back as it was, even where it
    // lies outside the one-pixel extent.
    EXPECT_EQ(filledImage(1, 1, {1, 1, 1, 1}).regionOfInterest(0, Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
}

TEST(FilterImage, TiledRenderingMatchesPieceByPieceRendering)
{
    // Large enough for many tiles; a blur reaches across tile edges.
    const FilterImage image = FilterImage::imageWithFloatBitmap(patternBitmap(700, 520), Point(-30, 11))
                                  .imageByGaussianBlur(5)
                                  .imageByClampingToExtent()
                                  .imageByCroppingToRect(Rect(-40, 0, 720, 540));
    RenderContext context;
    const FloatBitmap whole = context.createFloatBitmap(image, image.extent());
    ASSERT_FALSE(whole.isNull());
    // The pieces are the bottom-left corner, a single pixel inside and the top-right corner, so
    // their edges fall differently from those of the whole rendering.
    for (const Rect& piece : {Rect(-40, 0, 3, 2), Rect(100, 200, 1, 1), Rect(600, 530, 80, 10)}) {
        const FloatBitmap part = context.createFloatBitmap(image, piece);
        ASSERT_FALSE(part.isNull());
        // This finds the piece inside the whole bitmap. For (100, 200, 1, 1) the column is 100 +
        // 40 = 140, and the row, counted down from the top at 540, is 540 - 201 = 339.
        const int column0 = int(piece.origin.x - image.extent().origin.x);
        const int row0 = int(MaxY(image.extent()) - MaxY(piece));
        for (int r = 0; r < part.height(); ++r)
            for (int c = 0; c < part.width(); ++c)
                for (int k = 0; k < 4; ++k)
                    ASSERT_NEAR(part.pixel(c, r)[k], whole.pixel(column0 + c, row0 + r)[k], 1e-5f);
    }
}

TEST(FilterImage, DrawingCallbackDrawsOnceWithYDown)
{
    int calls = 0;
    const FilterImage drawn = FilterImage::imageWithDrawing(Size(3.2f, 2), [&calls](QPainter& p) {
        ++calls;
        p.fillRect(QRect(0, 0, 4, 1), Qt::red);  // the top row
    });
    // The width 3.2 is rounded up to 4, so a fractional size does not cut off the last column.
    EXPECT_EQ(drawn.extent(), Rect(0, 0, 4, 2));
    expectPixel(pixelAt(drawn, 3, 1), {1, 0, 0, 1});
    expectPixel(pixelAt(drawn, 0, 0), {0, 0, 0, 0});
    // Two pixels have been read by now, yet the callback ran once: the drawn picture is kept and
    // reused. The counter is captured by reference and so has to outlive the image.
    EXPECT_EQ(calls, 1);
}

TEST(FilterImage, RenderingRefusesWhatCannotBeRendered)
{
    RenderContext context;
    LogCapture log;
    // No rectangle is given, so the extent would be used, and that of a plain colour has no end.
    EXPECT_TRUE(context.createImage(FilterImage::imageWithColor(FilterColor(1, 0, 0))).isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("infinite")));
    // The log is emptied between the cases so that each count belongs to one refusal alone.
    log.clear();
    EXPECT_TRUE(context.createImage(FilterImage(), Rect(0, 0, 1, 1)).isNull());
    EXPECT_EQ(log.lines().size(), 1);
    log.clear();
    // At four floats per pixel this area would take 160 GB. The request must end in a null bitmap
    // and one log line, not in an attempt to allocate.
    EXPECT_TRUE(context.createFloatBitmap(filledImage(2, 2, {1, 1, 1, 1}), Rect(0, 0, 100000, 100000)).isNull());
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(FilterImage, RenderIntoAnExistingPictureAndDrawWithAPainter)
{
    const FilterImage image = floatImage(2, 2, {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}});
    QImage target(4, 4, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::black);
    // The point is the top-left corner in the target, counted with y down. Two columns placed at 3
    // would end at column 4, beyond the target's last column 3, so the right half is cut off and
    // only red and blue arrive.
    ASSERT_TRUE(RenderContext().render(image, target, QPoint(3, 1), image.extent()));
    EXPECT_EQ(target.pixelColor(3, 1), QColor(Qt::red));
    EXPECT_EQ(target.pixelColor(3, 2), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(2, 1), QColor(Qt::black));

    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        // The painter goes out of scope before the canvas is read, which ends the drawing first.
        QPainter painter(&canvas);
        RenderContext().drawImage(painter, image, Rect(0, 0, 40, 40), image.extent());
    }
    // Each source pixel covers 20 x 20 canvas pixels. The points tested lie well inside their
    // quarters, away from the seams where scaling may blend neighbours.
    EXPECT_EQ(canvas.pixelColor(5, 5), QColor(Qt::red));     // top-left quarter
    EXPECT_EQ(canvas.pixelColor(35, 35), QColor(Qt::white)); // bottom-right quarter
}

TEST(FilterImage, BlurMatchesTheDirectSumOfGaussianWeights)
{
    // Odd sizes exercise every remainder path of the vectorised passes.
    const int w = 13, h = 10;
    const float radius = 1.5f;
    // This is 3 * 1.5 = 4.5 rounded up. It has to agree with the filter's own reach, or the size
    // checks below fail before a pixel is compared.
    const int reach = 5;
    const FloatBitmap source = patternBitmap(w, h);
    const FilterImage blurred = FilterImage::imageWithFloatBitmap(source).imageByGaussianBlur(radius);
    const FloatBitmap out = RenderContext().createFloatBitmap(blurred, blurred.extent());
    ASSERT_EQ(out.width(), w + 2 * reach);
    ASSERT_EQ(out.height(), h + 2 * reach);
    double weights[2 * reach + 1];
    double total = 0;
    // Each weight is stored and added to the total in one step; dividing by the total afterwards
    // makes the eleven weights sum to one.
    for (int i = -reach; i <= reach; ++i)
        total += weights[i + reach] = std::exp(-double(i * i) / (2.0 * radius * radius));
    for (double& v : weights)
        v /= total;
    for (int row = 0; row < out.height(); ++row) {
        for (int column = 0; column < out.width(); ++column) {
            for (int k = 0; k < 4; ++k) {
                double expected = 0;
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        // The output starts reach pixels before the source, so output column 0 is
                        // source column -5. Positions outside the source add nothing and the
                        // weights are not rescaled for them, which is why the expected picture
                        // fades out at its edges.
                        const int sc = column - reach + dx, sr = row - reach + dy;
                        if (sc >= 0 && sc < w && sr >= 0 && sr < h)
                            expected += weights[dx + reach] * weights[dy + reach] * source.pixel(sc, sr)[k];
                    }
                ASSERT_NEAR(out.pixel(column, row)[k], expected, 1e-5) << column << "," << row << " channel " << k;
            }
        }
    }
}

TEST(FilterImage, WideBlursKeepTheGaussianProfile)
{
    const float radius = 50;
    const FilterImage impulse = floatImage(1, 1, {{1, 1, 1, 1}}, Point(400, 300)).imageByGaussianBlur(radius);
    EXPECT_EQ(impulse.extent(), InsetRect(Rect(400, 300, 1, 1), -150, -150));
    const FloatBitmap b = RenderContext().createFloatBitmap(impulse, impulse.extent());
    ASSERT_FALSE(b.isNull());
    double sum = 0;
    for (int r = 0; r < b.height(); ++r)
        for (int c = 0; c < b.width(); ++c)
            sum += b.pixel(c, r)[3];
    // The tolerance is wider than for the small radii above, because a wide blur works on a
    // reduced picture and only approximates the full sum.
    EXPECT_NEAR(sum, 1.0, 1e-2);
    // Compared with the continuous Gaussian at the centre and one and two radii out.
    const double peak = 1.0 / (2 * M_PI * radius * radius);
    for (int d : {0, 50, 100}) {
        const double expected = peak * std::exp(-double(d) * d / (2.0 * radius * radius));
        // The bitmap is 301 pixels wide with the impulse at 150. The error allowed is 5 percent of
        // the peak at each distance, while the profile itself falls to about 61 percent at one
        // radius and 14 percent at two.
        EXPECT_NEAR(b.pixel(150 + d, 150)[3], expected, 0.05 * peak) << "distance " << d;
    }

    // A flat picture stays flat inside.
    const FilterImage flat = filledImage(900, 700, {0.5f, 0.5f, 0.5f, 1}).imageByGaussianBlur(60);
    // The blur reaches 180 pixels and the nearest edge is 350 away, so no transparency gets in.
    expectPixel(pixelAt(flat, 450, 350), {0.5f, 0.5f, 0.5f, 1}, 1e-3f);

    LogCapture log;
    // Huge radii are cut. The finite picture grows by 30000, the reach of radius 10000.
    EXPECT_EQ(filledImage(10, 10, {1, 1, 1, 1}).imageByGaussianBlur(1e6f).extent(), Rect(-30000, -30000, 60010, 60010));
    // Over an infinite image the limit is lower: radius 500 asks for only 300 pixels more on each
    // side, the reach of radius 100.
    EXPECT_EQ(FilterImage::imageWithColor(FilterColor(1, 1, 1)).imageByGaussianBlur(500).regionOfInterest(0, Rect(0, 0, 1, 1)),
              Rect(-300, -300, 601, 601));
    // Each of the two cuts is reported once.
    EXPECT_EQ(log.lines().size(), 2);
}

TEST(FilterImage, SeveralThreadsRenderingOneImageGetTheSamePixels)
{
    // Each image has state that its first render fills: a wide blur keeps its reduced picture, a
    // drawing draws once, an accumulator's snapshot carries an update not yet in memory.
    const FilterImage pattern = FilterImage::imageWithFloatBitmap(patternBitmap(600, 400));
    ImageAccumulator accumulator(Rect(0, 0, 500, 300), PixelFormat::ARGB8);
    // Nothing is rendered from the accumulator before the threads start, so this update is still
    // pending when they all ask for it.
    accumulator.setImage(pattern.imageByGaussianBlur(4));
    std::atomic<int> drawings{0};
    const FilterImage images[] = {
        pattern.imageByGaussianBlur(60),
        FilterImage::imageWithDrawing(Size(300, 200), [&drawings](QPainter& p) {
            // The callback runs on whichever thread renders first, so the counter has to be
            // atomic.
            ++drawings;
            p.fillRect(QRectF(0, 0, 150, 100), Qt::red);
            p.drawEllipse(QRectF(10, 10, 200, 150));
        }).imageByApplyingTransform(QTransform(0.8, 0.3, -0.3, 0.8, 5, 7)),
        accumulator.image().imageByGaussianBlur(2),
    };
    for (const FilterImage& image : images) {
        const Rect r = image.extent();
        // The results have their full size before the threads start. Each thread writes only its
        // own element and nothing is reallocated under them.
        std::vector<QImage> results(6);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop changes it while threads are running.
        // Each thread has its own RenderContext, so the image and what it keeps are all they
        // share.
        for (std::size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([&, t] { results[t] = RenderContext().createImage(image, r); });
        for (std::thread& thread : threads)
            thread.join();
        const QImage again = RenderContext().createImage(image, r);
        // Two null pictures compare equal, so without this check a rendering that failed
        // everywhere would pass.
        ASSERT_FALSE(again.isNull());
        for (const QImage& result : results)
            EXPECT_EQ(result, again);
    }
    // Six threads and the later render asked for the drawing, but it may be made only once.
    EXPECT_EQ(drawings.load(), 1);
}

TEST(FilterImage, TransformsWithoutFiniteNumbersGiveAnEmptyImage)
{
    const FilterImage image = filledImage(10, 10, {1, 0, 0, 1});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The bad number sits once in the scale and once in the offset, since a check of the scale
    // alone would let the last matrix through.
    for (const QTransform& t : {QTransform(nan, 0, 0, 1, 0, 0), QTransform(inf, 0, 0, 1, 0, 0), QTransform(1, 0, 0, 1, nan, 3)}) {
        const FilterImage moved = image.imageByApplyingTransform(t);
        EXPECT_EQ(moved.extent(), ZeroRect);
        // Clamping normally makes an image infinite. With such a matrix it has to stay empty, or
        // the bad numbers would spread over the whole plane.
        EXPECT_EQ(image.imageByClampingToExtent(t).extent(), ZeroRect);
        expectPixel(pixelAt(moved, 2, 2), {0, 0, 0, 0});
    }
    // A rectangle with a NaN edge holds no pixels.
    LogCapture log;
    // Comparisons with NaN are false, so ordinary range checks do not catch such an edge. The
    // accumulator is expected to come out empty with one log line.
    ImageAccumulator accumulator(Rect(float(nan), 0, 10, 10), PixelFormat::RGBAf);
    EXPECT_EQ(accumulator.extent(), ZeroRect);
    EXPECT_EQ(log.lines().size(), 1);
}

TEST(FilterImage, AnEightBitPictureShownSmallIsTheAverageOfItsPixels)
{
    // The same pixels as bytes and as floats, reduced by whole factors (and a remainder) at an
    // origin that is not a multiple of them: the bytes are averaged as they are read, the floats
    // after; both agree, edges (where the outside is transparent) included.
    QImage bytes(211, 149, QImage::Format_ARGB32_Premultiplied);
    FloatBitmap floats(211, 149);
    for (int r = 0; r < bytes.height(); ++r)
        for (int c = 0; c < bytes.width(); ++c) {
            // Alpha runs from 40 to 255 and each colour is taken modulo alpha + 1, so no colour
            // exceeds its alpha and the pixels are valid premultiplied ones.
            const int a = 40 + (r * 7 + c * 3) % 216;
            const QRgb p = qRgba((c * 11) % (a + 1), (r * 5) % (a + 1), (r + c) % (a + 1), a);
            bytes.setPixel(c, r, p);
            const float k = 1.0f / 255;
            float* f = floats.pixel(c, r);
            f[0] = float(qRed(p)) * k, f[1] = float(qGreen(p)) * k, f[2] = float(qBlue(p)) * k, f[3] = float(a) * k;
        }
    // One picture throughout: its kept reduction serves a second render at the same size, in
    // part and whole, and is made anew for another size.
    const FilterImage picture = FilterImage::imageWithQImage(bytes, Point(-7, 4));
    // A translation chained after a scale applies first in QTransform, so (5, -2) moves the result
    // by 1.5 and -0.6, off the pixel grid. The last entry repeats the first after other sizes have
    // come between.
    const QTransform transforms[] = {QTransform::fromScale(1.0 / 3, 1.0 / 2), QTransform::fromScale(0.3, 0.3).translate(5, -2),
                                     QTransform::fromScale(1.0 / 8, 1.0 / 5), QTransform::fromScale(1.0 / 3, 1.0 / 2)};
    for (const QTransform& t : transforms) {
        const FilterImage fromBytes = picture.imageByApplyingTransform(t);
        const FilterImage fromFloats = FilterImage::imageWithFloatBitmap(floats, Point(-7, 4)).imageByApplyingTransform(t);
        // Two extra pixels all round bring the faded edge and the transparent outside into the
        // comparison.
        const Rect whole = InsetRect(fromFloats.extent(), -2, -2);
        for (const Rect& area : {Rect(MinX(whole) + 3, MinY(whole) + 2, 5, 4), whole}) {
            const FloatBitmap a = RenderContext().createFloatBitmap(fromBytes, area);
            const FloatBitmap b = RenderContext().createFloatBitmap(fromFloats, area);
            ASSERT_FALSE(a.isNull());
            ASSERT_FALSE(b.isNull());
            float worst = 0;
            for (int r = 0; r < a.height(); ++r)
                for (int c = 0; c < a.width(); ++c)
                    for (int k = 0; k < 4; ++k)
                        worst = std::max(worst, std::abs(a.pixel(c, r)[k] - b.pixel(c, r)[k]));
            EXPECT_LT(worst, 1e-5f) << t.m11() << " " << Width(area);
        }
    }
}

TEST(FilterImage, PixelsWrittenAsBytesAreClampedToTheirOpacity)
{
    // Seven pixels: four at a time, and the rest one by one, alike.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first two pixels return at positions 4 and 5, so the same awkward values pass through
    // both the group of four and the single steps.
    const FilterImage image = floatImage(7, 1, {{0.5f, 0.25f, 1.0f, 0.5f}, {-1, 2, nan, 1}, {0.2f, 0.2f, 0.2f, 1.5f},
                                                 {nan, 0, 0, nan}, {0.5f, 0.25f, 1.0f, 0.5f}, {-1, 2, nan, 1},
                                                 {0.31f, 0, 0, 1}});
    const QImage out = RenderContext().createImage(image, Rect(0, 0, 7, 1));
    // For this format pixel() gives the stored premultiplied bytes, which is what the expected
    // values are written as.
    ASSERT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
    // Alpha is limited to 0 to 1 first, then each colour to 0 to alpha, and NaN counts as 0. In
    // the first pixel blue 1.0 is cut to alpha 0.5, and 127.5 rounds up to 128. In the third,
    // alpha 1.5 becomes 255 while 0.2 stays 51.
    const QRgb expected[] = {qRgba(128, 64, 128, 128), qRgba(0, 255, 0, 255), qRgba(51, 51, 51, 255), qRgba(0, 0, 0, 0),
                             qRgba(128, 64, 128, 128), qRgba(0, 255, 0, 255), qRgba(79, 0, 0, 255)};
    for (int x = 0; x < 7; ++x)
        EXPECT_EQ(out.pixel(x, 0), expected[x]) << x;
}
