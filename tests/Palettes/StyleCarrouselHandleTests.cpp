#include "Palettes/StyleCarrousel.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The handle drawn at (10, 10) into a white picture of 60 x 60.
QImage drawnHandle(bool highlight, Size offset)
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    StyleCarrousel::drawHandleInRect(painter, Rect(Point(10, 10), StyleCarrousel::handleSize()), highlight, offset);
    return image;
}

// Plus-darker of an opaque colour component over itself at 0.2.
int darkened(int component)
{
    const double c = component / 255.0;
    return int(std::lround(std::max(0.0, c - 0.2 * (1.0 - c)) * 255.0));
}

void expectNear(QRgb pixel, int red, int green, int blue, int tolerance = 4)
{
    EXPECT_LE(std::abs(qRed(pixel) - red), tolerance) << qRed(pixel) << " vs " << red;
    EXPECT_LE(std::abs(qGreen(pixel) - green), tolerance) << qGreen(pixel) << " vs " << green;
    EXPECT_LE(std::abs(qBlue(pixel) - blue), tolerance) << qBlue(pixel) << " vs " << blue;
}

}  // namespace

TEST(StyleCarrouselHandle, TheArtworkGivesTheSize)
{
    EXPECT_EQ(StyleCarrousel::handleSize(), Size(22, 22));
}

// The artwork: a dark disc with the pink swatch at its top, white outside.
TEST(StyleCarrouselHandle, PlainHandleIsDrawnWhereAskedAndIgnoresTheOffset)
{
    const QImage image = drawnHandle(false, Size(5, 5));
    expectNear(image.pixel(20, 27), 58, 61, 70);    // the disc below the middle
    expectNear(image.pixel(20, 16), 215, 90, 161);  // the pink swatch at its top
    expectNear(image.pixel(5, 5), 255, 255, 255);   // outside
    EXPECT_EQ(image, drawnHandle(false, Size(0, 0)));
}

// Highlighted, the handle sinks by the positive parts of the offset and darkens plus-darker.
TEST(StyleCarrouselHandle, HighlightSinksByThePositiveOffsetAndDarkens)
{
    const QImage sunk = drawnHandle(true, Size(-3, 2));
    expectNear(sunk.pixel(20, 18), darkened(215), darkened(90), darkened(161));
    expectNear(sunk.pixel(20, 29), darkened(58), darkened(61), darkened(70));
    // Negative components count as 0: the same as an offset of (0, 2).
    EXPECT_EQ(sunk, drawnHandle(true, Size(0, 2)));

    QImage byDefault(60, 60, QImage::Format_ARGB32_Premultiplied);
    byDefault.fill(Qt::white);
    {
        QPainter painter(&byDefault);
        StyleCarrousel::drawHandleInRect(painter, Rect(Point(10, 10), StyleCarrousel::handleSize()), true);
    }
    EXPECT_EQ(byDefault, sunk);
}
