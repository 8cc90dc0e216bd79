// The spray can's canvas and its stamps: the canvas's pixel size and rows, its top-left cuts;
// the spraying rule over moves, the opacity band and the turn about the pointer.
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Core/Util.h"
#include "Starters/DWCanvas.h"
#include "Starters/DWSprayCan.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A picture file of the size, opaque blue, with an opaque red block in its top-left quarter so
// that it is not symmetric.
QString writePicture(const QTemporaryDir& dir, const QString& name, QSize size)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    QPainter painter(&picture);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), Qt::red);
    painter.end();
    const QString path = dir.filePath(name);
    EXPECT_TRUE(picture.save(path, "PNG"));
    return path;
}

// The mean position of the canvas's covered pixels, weighted by their alpha, in the canvas's
// y-up coordinates (pixel centres).
QPointF alphaCentroid(const DWCanvas& canvas)
{
    const QImage& image = canvas.context();
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double a = qAlpha(row[x]);
            sum += a;
            sx += a * (x + 0.5);
            sy += a * (image.height() - y - 0.5);
        }
    }
    return sum > 0 ? QPointF(sx / sum, sy / sum) : QPointF(-1, -1);
}

// The bounds of the covered pixels, top-left coordinates.
QRect coveredPixels(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

}  // namespace

// ---- The canvas ----

TEST(DWCanvas, IsTheSizeInWholePixelsWithRowsOfWholeSixteenBytes)
{
    struct Case
    {
        Size size;
        int width, height, rowBytes;
    };
    const Case cases[] = {
        {Size(10.5f, 20), 10, 20, 48},  {Size(1, 1), 1, 1, 16},        {Size(4, 3), 4, 3, 16},
        {Size(5, 2), 5, 2, 32},         {Size(100, 100), 100, 100, 400}, {Size(595.28f, 841.89f), 595, 841, 2384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(StringFromSize(c.size).toStdString());
        DWCanvas canvas(c.size);
        EXPECT_EQ(canvas.width(), c.width);
        EXPECT_EQ(canvas.height(), c.height);
        EXPECT_EQ(canvas.bytesPerRow(), c.rowBytes);
        EXPECT_EQ(canvas.context().format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(DWCanvas::computeBestBytesPerRow(c.width * 4), c.rowBytes);
    }
    // Without a whole pixel on a side there is no bitmap, and nothing to cut or draw.
    for (Size none : {Size(0.5f, 10), Size(10, 0), Size(-4, 4), Size(NAN, 3)}) {
        LogCapture log;
        DWCanvas canvas(none);
        EXPECT_TRUE(canvas.context().isNull());
        EXPECT_TRUE(canvas.imageForRect(Rect(0, 0, 1, 1)).isNull());
        EXPECT_EQ(DWCanvas::makeForSpraying(none), nullptr);
    }
}

TEST(DWCanvas, StartsTransparentOrFilled)
{
    DWCanvas clear(Size(33, 7));
    const QImage& pixels = clear.context();
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x)
            ASSERT_EQ(pixels.pixel(x, y), 0u) << x << "," << y;

    DWCanvas filled(Size(6, 4), Color::colorWithCalibratedRed(1, 0, 0, 1));
    EXPECT_EQ(QColor(filled.context().pixel(5, 3)), QColor(Qt::red));
}

TEST(DWCanvas, CutsFromTheTopLeftWhileStampsDrawFromTheBottomLeft)
{
    DWCanvas canvas(Size(100, 100));
    {
        // y-up: (0, 90) ... (10, 100) is the top-left 10 x 10 square.
        QPainter painter(&canvas.context());
        painter.setTransform(canvas.paintTransform());
        painter.fillRect(QRectF(0, 90, 10, 10), Qt::red);
        painter.fillRect(QRectF(0, 0, 10, 10), Qt::green);
    }
    const QImage top = canvas.imageForRect(Rect(0, 0, 10, 10));
    ASSERT_EQ(top.size(), QSize(10, 10));
    EXPECT_EQ(QColor(top.pixel(0, 0)), QColor(Qt::red));
    EXPECT_EQ(QColor(top.pixel(9, 9)), QColor(Qt::red));
    EXPECT_EQ(QColor(canvas.imageForRect(Rect(0, 90, 10, 10)).pixel(5, 5)), QColor(Qt::green));

    // The PNG form holds the same pixels.
    const QByteArray png = canvas.pngImageDataForRect(Rect(0, 0, 10, 10));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_ARGB32_Premultiplied), top);

    // Edges are made whole; a rectangle reaching over the canvas is cut at its edge.
    EXPECT_EQ(canvas.imageForRect(Rect(0.5f, 0.5f, 9, 9)).size(), QSize(10, 10));
    EXPECT_EQ(canvas.imageForRect(Rect(95, -5, 10, 10)).size(), QSize(5, 5));

    // Empty and outside rectangles give nothing.
    for (const Rect& none : {Rect(0, 0, 0, 10), Rect(5, 5, 10, -1), Rect(100, 0, 10, 10), Rect(-20, -20, 10, 10),
                             Rect(200, 200, 5, 5)}) {
        EXPECT_TRUE(canvas.imageForRect(none).isNull()) << StringFromRect(none).toStdString();
        EXPECT_TRUE(canvas.pngImageDataForRect(none).isEmpty());
    }
}

TEST(DWCanvas, DrawsUprightIntoAPainter)
{
    DWCanvas canvas(Size(20, 10));
    {
        QPainter painter(&canvas.context());
        painter.setTransform(canvas.paintTransform());
        painter.fillRect(QRectF(0, 5, 20, 5), Qt::red);   // the upper half, y-up
    }
    QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    painter.translate(10, 10);
    canvas.drawInContext(painter);
    painter.end();
    EXPECT_EQ(QColor(target.pixel(15, 12)), QColor(Qt::red));
    EXPECT_EQ(QColor(target.pixel(15, 17)), QColor(Qt::white));
    EXPECT_EQ(QColor(target.pixel(5, 5)), QColor(Qt::white));
}

// ---- The spray can ----

TEST(DWSprayCan, StampsFollowTheDistanceTravelledOneStampAMoveAtMost)
{
    QTemporaryDir dir;
    DWSprayCan can({writePicture(dir, u"a.png"_s, QSize(100, 60))});
    ASSERT_EQ(can.layers().size(), 1u);
    can.setFlowRate(1);
    can.setScale(0.5f);
    DWCanvas canvas(Size(1000, 300));

    // A press without a move carries nothing.
    can.prepareToSpray();
    EXPECT_EQ(can.unusedDistance(), 0.0f);
    const Rect pressed = can.sprayAtPoint(Point(50, 50), canvas);
    EXPECT_EQ(pressed, Rect(25, 35, 50, 30));
    EXPECT_EQ(can.unusedDistance(), 0.0f);

    // Moves of 10 points: the first ones only accumulate; every fifth stamps (a stamp is 50 wide).
    Point at(50, 50);
    std::vector<int> stampedMoves;
    for (int move = 1; move <= 15; ++move) {
        const Point next(at.x + 10, at.y);
        const std::vector<Rect> rects = can.sprayFromPoint(at, next, canvas);
        if (!rects.empty()) {
            stampedMoves.push_back(move);
            ASSERT_EQ(rects.size(), 1u);
            EXPECT_EQ(rects[0], Rect(next.x - 25, 35, 50, 30));
        }
        at = next;
    }
    EXPECT_EQ(stampedMoves, (std::vector<int>{5, 10, 15}));
    EXPECT_EQ(can.unusedDistance(), 0.0f);
    can.sprayFromPoint(at, Point(at.x, at.y + 3), canvas);
    EXPECT_FLOAT_EQ(can.unusedDistance(), 3.0f);

    // One long move stamps once, at its end, and carries nothing further.
    can.prepareToSpray();
    const std::vector<Rect> rects = can.sprayFromPoint(Point(100, 150), Point(300, 150), canvas);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0], Rect(275, 135, 50, 30));
    EXPECT_EQ(can.unusedDistance(), 0.0f);
}

TEST(DWSprayCan, UnreadablePicturesAreSkippedAndACanOfNoneSpraysNothing)
{
    QTemporaryDir dir;
    QFile broken(dir.filePath(u"broken.png"_s));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    const QString missing = dir.filePath(u"missing.png"_s);
    {
        LogCapture log;
        DWSprayCan can({broken.fileName(), writePicture(dir, u"b.png"_s, QSize(8, 8)), missing});
        EXPECT_EQ(can.layers().size(), 1u);
        EXPECT_EQ(log.lines().size(), 2);
    }
    LogCapture log;
    DWSprayCan empty({broken.fileName(), missing});
    EXPECT_TRUE(empty.layers().empty());
    EXPECT_EQ(log.lines().size(), 2);
    DWCanvas canvas(Size(50, 50));
    empty.prepareToSpray();
    EXPECT_EQ(empty.sprayAtPoint(Point(10, 10), canvas), ZeroRect);
    EXPECT_TRUE(empty.sprayFromPoint(Point(10, 10), Point(40, 40), canvas).empty());
    EXPECT_EQ(empty.unusedDistance(), 0.0f);
    EXPECT_TRUE(coveredPixels(canvas.context()).isEmpty());
}

TEST(DWSprayCan, OpacityStaysInABandAsWideAsTheVariance)
{
    struct Case
    {
        float base, variance, lowest, highest;   // highest is never reached
    };
    const Case cases[] = {{0.9f, 0.4f, 0.6f, 1.0f}, {0.5f, 0.4f, 0.3f, 0.7f}, {1.0f, 0.2f, 0.8f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        DWSprayCan can({});
        RandomGenerator generator(7);
        can.setRandomGenerator(&generator);
        can.setBaseAlpha(c.base);
        can.setAlphaVariance(c.variance);
        float low = 2, high = -1;
        for (int i = 0; i < 2000; ++i) {
            const float alpha = can._establishAlpha();
            low = std::min(low, alpha);
            high = std::max(high, alpha);
        }
        EXPECT_NEAR(low, c.lowest, 1e-5);
        EXPECT_LT(high, c.highest);
        // One hundred steps: the last step lies one hundredth of the band below its top.
        EXPECT_NEAR(high, c.highest - c.variance / 100, 1e-5);
    }
    DWSprayCan fixed({});
    fixed.setBaseAlpha(0.8f);
    EXPECT_EQ(fixed._establishAlpha(), 0.8f);
}

TEST(DWSprayCan, TurnsEachStampAboutThePointerNotItsJitteredCentre)
{
    QTemporaryDir dir;
    const QString path = writePicture(dir, u"a.png"_s, QSize(60, 20));
    const Point pointer(100, 100);

    // Without wobble: unturned, the stamp covers exactly its rectangle.
    {
        DWSprayCan can({path});
        RandomGenerator generator(3);
        can.setRandomGenerator(&generator);
        can.setJitter(1);
        DWCanvas canvas(Size(200, 200));
        const Rect rect = can.sprayAtPoint(pointer, canvas);
        const QRect expected(int(MinX(rect)), 200 - int(MaxY(rect)), int(Width(rect)), int(Height(rect)));
        EXPECT_EQ(coveredPixels(canvas.context()), expected);
        // The red quarter stays at the top-left: the picture is upright.
        EXPECT_EQ(QColor(canvas.context().pixel(expected.topLeft() + QPoint(2, 2))), QColor(Qt::red));
        EXPECT_EQ(QColor(canvas.context().pixel(expected.bottomRight() - QPoint(2, 2))), QColor(Qt::blue));
    }

    // With wobble, over several seeds: the drawn centroid is the jittered centre turned about
    // the pointer by the angle drawn (replayed from a twin generator in the stamp's order:
    // picture, centre x, centre y, angle).
    int turnedFarEnough = 0;
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        DWSprayCan can({path});
        RandomGenerator generator(seed);
        can.setRandomGenerator(&generator);
        can.setJitter(1);
        can.setWobble(90);
        DWCanvas canvas(Size(200, 200));
        const Rect rect = can.sprayAtPoint(pointer, canvas);
        // The answered rectangle holds the turned stamp, corners included.
        const QRect answered(int(MinX(rect)), 200 - int(MaxY(rect)), int(Width(rect)), int(Height(rect)));
        EXPECT_TRUE(answered.contains(coveredPixels(canvas.context())));

        RandomGenerator twin(seed);
        Util::randomFloatFrom(twin, 0, 1);
        const float cx = Util::randomFloatFrom(twin, pointer.x - 30, pointer.x + 30);
        const float cy = Util::randomFloatFrom(twin, pointer.y - 10, pointer.y + 10);
        const double angle = Util::randomFloatFrom(twin, -45, 45) * M_PI / 180.0;
        const double dx = cx - pointer.x, dy = cy - pointer.y;
        const QPointF expected(pointer.x + dx * std::cos(angle) - dy * std::sin(angle),
                               pointer.y + dx * std::sin(angle) + dy * std::cos(angle));
        const QPointF centroid = alphaCentroid(canvas);
        EXPECT_NEAR(centroid.x(), expected.x(), 0.75);
        EXPECT_NEAR(centroid.y(), expected.y(), 0.75);
        if (std::hypot(centroid.x() - cx, centroid.y() - cy) > 2)
            ++turnedFarEnough;
    }
    // About the stamp's own centre the centroid would not have moved at all.
    EXPECT_GE(turnedFarEnough, 3);
}

TEST(DWSprayCan, ScaleAndItsVarianceSizeTheStamps)
{
    QTemporaryDir dir;
    DWSprayCan can({writePicture(dir, u"a.png"_s, QSize(100, 40))});
    RandomGenerator generator(11);
    can.setRandomGenerator(&generator);
    DWCanvas canvas(Size(400, 400));
    can.setScale(0.25f);
    // Centred on a half pixel across, so that the 25-pixel width needs no rounding outward.
    EXPECT_EQ(can.sprayAtPoint(Point(200.5f, 200), canvas).size, Size(25, 10));
    can.setScale(0.5f);
    can.setScaleVariance(0.25f);
    float smallest = 1000, largest = 0;
    for (int i = 0; i < 300; ++i) {
        const Size size = can._sizeToSprayForLayer(can.layers().front());
        smallest = std::min(smallest, size.width);
        largest = std::max(largest, size.width);
    }
    EXPECT_NEAR(smallest, 25, 1e-3);
    EXPECT_LT(largest, 75);
    EXPECT_GT(largest, 74);
}
