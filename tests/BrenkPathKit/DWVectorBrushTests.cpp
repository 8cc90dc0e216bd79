// Vector brushes: reading SVG artwork with its colours, and drawing it flat or bent along a
// path, checked on the pixels of rendered images.
#include "BrenkPathKit/DWVectorBrush.h"
#include "Platform/Core/Log.h"

#include "PathTestSupport.h"
#include "TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const Color kRed = Color::colorWithCalibratedRed(1, 0, 0, 1);
const Color kGreen = Color::colorWithCalibratedRed(0, 1, 0, 1);
const Color kBlue = Color::colorWithCalibratedRed(0, 0, 1, 1);

QImage blankImage(int width = 120, int height = 120)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// Pixel colours as "r g b a" in 0...255, for readable failures.
std::string pixel(const QImage& image, int x, int y)
{
    const QColor c = image.pixelColor(x, y);
    return std::to_string(c.red()) + " " + std::to_string(c.green()) + " "
        + std::to_string(c.blue()) + " " + std::to_string(c.alpha());
}

const std::string kRedPixel = "255 0 0 255";
const std::string kGreenPixel = "0 255 0 255";
const std::string kBluePixel = "0 0 255 255";
const std::string kNoPixel = "0 0 0 0";

QString writeSVG(const QTemporaryDir& dir, const char* text)
{
    const QString path = dir.filePath(QStringLiteral("brush.svg"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    return path;
}

} // namespace

TEST(DWVectorBrush, FixtureDrawsItsColoursInOrderAlongAPath)
{
    const std::shared_ptr<DWVectorBrush> brush =
        DWVectorBrush::vectorBrushWithSVGFile(fixturePath(QStringLiteral("brush-red-blue.svg")));
    ASSERT_EQ(brush->paths().size(), 2u);
    EXPECT_EQ(brush->colors()[0], kRed);
    EXPECT_EQ(brush->colors()[1], kBlue);
    EXPECT_EQ(brush->bounds(), Rect(0, 0, 100, 20));
    brush->center();
    EXPECT_EQ(brush->bounds(), Rect(0, -10, 100, 20));

    // Along a line of length 100 with width 10: the artwork spans x 10...110 and y 45...55.
    QImage image = blankImage();
    {
        QPainter painter(&image);
        brush->fillPath(painter, line({10, 50}, {110, 50}));
    }
    EXPECT_EQ(pixel(image, 30, 50), kRedPixel);
    EXPECT_EQ(pixel(image, 60, 50), kBluePixel);   // blue is drawn over red
    EXPECT_EQ(pixel(image, 95, 47), kBluePixel);
    EXPECT_EQ(pixel(image, 30, 53), kRedPixel);
    EXPECT_EQ(pixel(image, 30, 41), kNoPixel);     // the stroke is 10 high, not 20
    EXPECT_EQ(pixel(image, 60, 59), kNoPixel);
    EXPECT_EQ(pixel(image, 115, 50), kNoPixel);
    EXPECT_EQ(pixel(image, 5, 50), kNoPixel);

    // In a given colour, with each path colour's own alpha.
    QImage green = blankImage();
    {
        QPainter painter(&green);
        brush->fillPath(painter, line({10, 50}, {110, 50}), kGreen.colorWithAlphaComponent(0.1f));
    }
    EXPECT_EQ(pixel(green, 30, 50), kGreenPixel);
    EXPECT_EQ(pixel(green, 95, 50), kGreenPixel);

    DWVectorBrush faint;
    faint.addPath(polyline({{0, -10}, {100, -10}, {100, 10}, {0, 10}}, true),
                  kBlue.colorWithAlphaComponent(0.5f));
    QImage half = blankImage();
    {
        QPainter painter(&half);
        faint.fillPath(painter, line({10, 50}, {110, 50}), kGreen);
    }
    EXPECT_EQ(half.pixelColor(60, 50).green(), 255);
    EXPECT_NEAR(half.pixelColor(60, 50).alpha(), 128, 1);
}

TEST(DWVectorBrush, FillBatchesEvenOddPathsOfOneColour)
{
    // Open artwork along a closed spine gets the even-odd rule; two such paths of one colour
    // are filled as one path, so where they overlap nothing is filled.
    const BezierPath spine = polyline({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, true);
    auto render = [&](const Color& second, bool closedArtwork) {
        DWVectorBrush brush;
        brush.addPath(polyline({{0, 0}, {60, 0}, {60, 20}, {0, 20}}, closedArtwork), kRed);
        brush.addPath(polyline({{40, 0}, {100, 0}, {100, 20}, {40, 20}}, closedArtwork), second);
        brush.setWidth(20);
        QImage image = blankImage();
        QPainter painter(&image);
        brush.fillPath(painter, spine);
        return image;
    };
    // Arc length 160...240 of the 400 long spine is covered twice: the lower part of the
    // right side, 20 inwards.
    const QImage batched = render(kRed, false);
    EXPECT_EQ(pixel(batched, 50, 20), kRedPixel);
    EXPECT_EQ(pixel(batched, 100, 40), kRedPixel);
    EXPECT_EQ(pixel(batched, 100, 90), kNoPixel);
    const QImage twoColours = render(kBlue, false);
    EXPECT_EQ(pixel(twoColours, 100, 90), kBluePixel);
    const QImage closedArtwork = render(kRed, true);
    EXPECT_EQ(pixel(closedArtwork, 100, 90), kRedPixel);
}

TEST(DWVectorBrush, StartOffsetShiftsTheArtworkAlongAClosedPath)
{
    // A red half and a blue half along a closed square of side 100, 400 long from its top
    // left corner; the stroke is 10 wide, centred on the sides.
    DWVectorBrush brush;
    brush.addPath(BezierPath::bezierPathWithRect(Rect(0, -5, 50, 10)), kRed);
    brush.addPath(BezierPath::bezierPathWithRect(Rect(50, -5, 50, 10)), kBlue);
    const BezierPath spine = polyline({{10, 10}, {110, 10}, {110, 110}, {10, 110}}, true);
    auto render = [&](float startOffset) {
        brush.setStartOffset(startOffset);
        QImage image = blankImage();
        QPainter painter(&image);
        brush.fillPath(painter, spine);
        return image;
    };
    // Without an offset red covers the top and right sides, blue the bottom and left ones.
    const QImage plain = render(0);
    EXPECT_EQ(pixel(plain, 60, 12), kRedPixel);
    EXPECT_EQ(pixel(plain, 108, 60), kRedPixel);
    EXPECT_EQ(pixel(plain, 60, 108), kBluePixel);
    EXPECT_EQ(pixel(plain, 12, 60), kBluePixel);
    // A quarter of the artwork's width later: red on the right and bottom sides, and blue
    // wraps round from the left side onto the top one.
    const QImage shifted = render(0.25f);
    EXPECT_EQ(pixel(shifted, 60, 12), kBluePixel);
    EXPECT_EQ(pixel(shifted, 108, 60), kRedPixel);
    EXPECT_EQ(pixel(shifted, 60, 108), kRedPixel);
    EXPECT_EQ(pixel(shifted, 12, 60), kBluePixel);
    EXPECT_EQ(pixel(shifted, 60, 60), kNoPixel);
}

TEST(DWVectorBrush, StrokesAlongAPathInEachPathsColour)
{
    // Two thin bars, 20 apart across; drawn 40 wide along a line at y = 60 they lie 20 above
    // and 20 below it.
    DWVectorBrush brush;
    brush.addPath(BezierPath::bezierPathWithRect(Rect(0, -10, 100, 2)), kRed);
    brush.addPath(BezierPath::bezierPathWithRect(Rect(0, 8, 100, 2)), kBlue);
    brush.setWidth(40);
    auto rowsOf = [](const QImage& image, const std::string& colour) {
        std::vector<int> rows;
        for (int y = 0; y < image.height(); ++y) {
            if (pixel(image, 60, y) == colour)
                rows.push_back(y);
        }
        return rows;
    };
    auto render = [&](const Color* colour) {
        QImage image = blankImage();
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (colour)
            brush.strokePath(painter, line({10, 60}, {110, 60}), *colour);
        else
            brush.strokePath(painter, line({10, 60}, {110, 60}));
        return image;
    };
    const QImage own = render(nullptr);
    for (int y : rowsOf(own, kRedPixel)) {
        EXPECT_GE(y, 38);
        EXPECT_LE(y, 44);
    }
    for (int y : rowsOf(own, kBluePixel)) {
        EXPECT_GE(y, 75);
        EXPECT_LE(y, 81);
    }
    // Outlines only: the top and bottom edge of each bar, nothing between.
    EXPECT_EQ(rowsOf(own, kRedPixel).size(), 2u);
    EXPECT_EQ(rowsOf(own, kBluePixel).size(), 2u);
    EXPECT_EQ(pixel(own, 60, 60), kNoPixel);

    const QImage green = render(&kGreen);
    EXPECT_EQ(rowsOf(green, kGreenPixel).size(), 4u);
    EXPECT_TRUE(rowsOf(green, kRedPixel).empty());
}

TEST(DWVectorBrush, FlatDrawing)
{
    DWVectorBrush brush;
    brush.addPath(BezierPath::bezierPathWithRect(Rect(10, 10, 40, 40)), kRed);
    brush.addPath(BezierPath::bezierPathWithRect(Rect(60, 60, 40, 40)),
                  kBlue.colorWithAlphaComponent(0.5f));

    QImage filled = blankImage();
    {
        QPainter painter(&filled);
        brush.fill(painter);
    }
    EXPECT_EQ(pixel(filled, 30, 30), kRedPixel);
    EXPECT_EQ(filled.pixelColor(80, 80).blue(), 255);
    EXPECT_NEAR(filled.pixelColor(80, 80).alpha(), 128, 1);

    QImage green = blankImage();
    {
        QPainter painter(&green);
        brush.fillWithColor(painter, kGreen.colorWithAlphaComponent(0.2f));
    }
    EXPECT_EQ(pixel(green, 30, 30), kGreenPixel);
    EXPECT_NEAR(green.pixelColor(80, 80).alpha(), 128, 1);

    // Strokes take the first path's colour for every path.
    QImage stroked = blankImage();
    {
        QPainter painter(&stroked);
        painter.setRenderHint(QPainter::Antialiasing, false);
        brush.stroke(painter);
    }
    EXPECT_EQ(pixel(stroked, 30, 10), kRedPixel);
    EXPECT_EQ(pixel(stroked, 80, 60), kRedPixel);
    EXPECT_EQ(pixel(stroked, 80, 80), kNoPixel);

    QImage strokedGreen = blankImage();
    {
        QPainter painter(&strokedGreen);
        painter.setRenderHint(QPainter::Antialiasing, false);
        brush.strokeWithColor(painter, kGreen.colorWithAlphaComponent(0.5f));
    }
    EXPECT_EQ(pixel(strokedGreen, 80, 60), kGreenPixel);

    // An empty brush draws nothing.
    QImage empty = blankImage();
    {
        QPainter painter(&empty);
        DWVectorBrush none;
        none.fill(painter);
        none.stroke(painter);
        none.fillPath(painter, line({0, 50}, {100, 50}));
        none.strokePath(painter, line({0, 50}, {100, 50}), kRed);
    }
    EXPECT_EQ(empty, blankImage());
}

TEST(DWVectorBrush, ColoursOfGroupsAndElements)
{
    QTemporaryDir dir;
    const QString file = writeSVG(dir, R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg">
  <g fill="#FF0000" stroke="#0000FF"><path d="M0 0 L1 0 L1 1 Z"/></g>
  <g fill="#FF0000" opacity="0.5" fill-opacity="0.8"><polygon points="0 0 1 0 1 1 "/></g>
  <path d="M0 0 L2 0 L2 2" fill="#00FF00" fill-opacity="0.3"/>
  <g fill="#FF0000"><g><polyline points="0 0 3 3 "/></g></g>
  <g color="#00FF00" stroke="#FF0000"><path d="M0 0 h 5 v 5 H 0 z"/></g>
  <path fill="#FF0000"/>
  <polyline fill="#FF0000"/>
  <rect x="0" y="0" width="10" height="10"/>
  <text><path d="M0 0 L9 9"/></text>
  <path d="M0 0 L5 5" fill="none" opacity="0.25"/>
  <polygon points="0,0 4,0 4,4 " stroke="rgb(0, 255,0)" color="blue"/>
</svg>)svg");
    const DWVectorBrush brush(file);
    ASSERT_EQ(brush.paths().size(), 7u);
    const std::vector<Color>& c = brush.colors();
    EXPECT_EQ(c[0], kBlue);                                    // stroke wins over fill
    EXPECT_EQ(c[1], kRed.colorWithAlphaComponent(0.8f));       // fill-opacity wins in a group
    EXPECT_EQ(c[2], kGreen);                                   // paths ignore fill-opacity
    EXPECT_EQ(c[3], Color::blackColor());                      // groups start from black
    EXPECT_EQ(c[4], kGreen);                                   // color wins over stroke
    EXPECT_EQ(c[5], Color::blackColor().colorWithAlphaComponent(0.25f));
    EXPECT_EQ(c[6], kGreen);                                   // "blue" is not a colour value
    EXPECT_EQ(brush.paths()[4].bounds(), Rect(0, 0, 5, 5));    // relative and H, V commands
    EXPECT_EQ(brush.paths()[1].elementAtIndex(brush.paths()[1].elementCount() - 1),
              BezierPathElement::ClosePath);
    EXPECT_NE(brush.paths()[3].elementAtIndex(brush.paths()[3].elementCount() - 1),
              BezierPathElement::ClosePath);
}

// Opacities beyond the float range or outside 0...1 never give an alpha outside it.
TEST(DWVectorBrush, OpacitiesStayWithinRange)
{
    QTemporaryDir dir;
    const QString file = writeSVG(dir, R"svg(<?xml version="1.0"?>
<svg xmlns="http://www.w3.org/2000/svg">
  <path d="M0 0 L1 1" opacity="1e39"/>
  <path d="M0 0 L1 1" opacity="2"/>
  <path d="M0 0 L1 1" opacity="-0.5"/>
  <g fill-opacity="1e39"><path d="M0 0 L1 1"/></g>
  <g fill-opacity="-1e39" opacity="1e39"><path d="M0 0 L1 1"/></g>
</svg>)svg");
    const DWVectorBrush brush(file);
    ASSERT_EQ(brush.colors().size(), 5u);
    const float expected[] = {0, 1, 0, 0, 0};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(brush.colors()[i].alphaComponent(), expected[i]) << i;
}

TEST(DWVectorBrush, UnreadableFileGivesAnEmptyBrush)
{
    QTemporaryDir dir;
    for (const char* text : {"<svg><path d='M0 0 L1 1'/>", "not xml at all"}) {
        LogCapture log;
        const DWVectorBrush brush(writeSVG(dir, text));
        EXPECT_TRUE(brush.paths().empty());
        EXPECT_EQ(log.lines(), QStringList{QStringLiteral("XML document can't be opened")});
    }
    LogCapture log;
    const DWVectorBrush missing(dir.filePath(QStringLiteral("missing.svg")));
    EXPECT_TRUE(missing.paths().empty());
    EXPECT_EQ(log.lines().size(), 1);
    // A document without an svg element is readable but holds no artwork.
    const DWVectorBrush noSVG(writeSVG(dir, "<html><path d='M0 0 L1 1'/></html>"));
    EXPECT_TRUE(noSVG.paths().empty());
}

TEST(DWVectorBrush, CopyBoundsCentreAndTransform)
{
    DWVectorBrush brush;
    EXPECT_EQ(brush.width(), 10);
    EXPECT_EQ(brush.startOffset(), 0);
    EXPECT_EQ(brush.bounds(), ZeroRect);
    brush.center();
    EXPECT_EQ(brush.bounds(), ZeroRect);

    brush.addPath(BezierPath::bezierPathWithRect(Rect(10, 20, 30, 40)), kRed);
    brush.addPath(BezierPath::bezierPathWithRect(Rect(50, 0, 10, 10)), kBlue);
    brush.setWidth(4);
    brush.setStartOffset(0.3f);
    EXPECT_EQ(brush.bounds(), Rect(10, 0, 50, 60));

    const std::shared_ptr<DWVectorBrush> copy = brush.copy();
    EXPECT_EQ(copy->width(), 10);
    EXPECT_EQ(copy->startOffset(), 0);
    ASSERT_EQ(copy->paths().size(), 2u);
    EXPECT_EQ(copy->colors(), brush.colors());
    // The copy's paths are its own.
    copy->transformUsingAffineTransform(AffineTransform::scaling(2, 2));
    EXPECT_EQ(copy->bounds(), Rect(20, 0, 100, 120));
    EXPECT_EQ(brush.bounds(), Rect(10, 0, 50, 60));

    brush.center();
    EXPECT_EQ(brush.bounds(), Rect(0, -30, 50, 60));
}

TEST(DWVectorBrush, ZeroWidthArtworkDrawsNothingAlongAPath)
{
    DWVectorBrush brush;
    brush.addPath(line({5, -10}, {5, 10}), kRed);   // no extent along the path
    QImage image = blankImage();
    {
        QPainter painter(&image);
        brush.fillPath(painter, line({10, 50}, {110, 50}));
        brush.strokePath(painter, line({10, 50}, {110, 50}));
    }
    EXPECT_EQ(image, blankImage());
}
