#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWNixelImageRep.h"
#include "Foundation/DWPictureDecoder.h"
#include "Foundation/DWPDFImageRep.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/GraphicsContext.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

class DWImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DWImageRep::imagesCache().clear();
        DWImageRep::imageSourcesCache().clear();
        DWImageRep::reducedImagesCache().clear();
    }

    QString path(const QString& name) const { return dir.filePath(name); }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(path(name)); }

    // A picture whose top half is red and bottom half blue, saved with a resolution.
    QString writeTwoTone(const QString& name, int width, int height, double dpi = 72, const char* format = nullptr)
    {
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, y < height / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
        image.setDotsPerMeterX(qRound(dpi / 0.0254));
        image.setDotsPerMeterY(qRound(dpi / 0.0254));
        EXPECT_TRUE(image.save(path(name), format)) << name.toStdString();
        return path(name);
    }

    // A two-page PDF: page 1 is 200 x 100 points with its left half red.
    QString writePDF(const QString& name)
    {
        QPdfWriter writer(path(name));
        writer.setResolution(72);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageSize(QPageSize(QSizeF(200, 100), QPageSize::Point));
        QPainter painter(&writer);
        painter.fillRect(QRectF(0, 0, 100, 100), Qt::red);
        writer.newPage();
        painter.fillRect(QRectF(0, 0, 200, 100), Qt::green);
        painter.end();
        return path(name);
    }

    static QImage canvas(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }

    // The picture drawn opaque over the whole of a transparent canvas of the given size.
    static QImage drawnOnCanvas(DWImage& image, int width, int height)
    {
        QImage target = canvas(width, height);
        QPainter painter(&target);
        image.drawInRect(painter, Rect(0, 0, float(width), float(height)), CompositingOperation::SourceOver, 1);
        painter.end();
        return target;
    }

    // Eight threads draw the files made from pattern (%1 = 0...7) in turn, 20 rounds each, onto
    // side x side canvases; answers how many of those drawings show red at probe.
    int redDrawingsFromThreads(const QString& pattern, int side, QPoint probe)
    {
        std::vector<std::thread> workers;
        std::atomic<int> drawn{0};
        for (int t = 0; t < 8; ++t) {
            workers.emplace_back([&, t] {
                for (int round = 0; round < 20; ++round) {
                    auto image = DWImage::initByReferencingURL(url(pattern.arg((t + round) % 8)));
                    if (drawnOnCanvas(*image, side, side).pixel(probe) == qRgb(255, 0, 0))
                        ++drawn;
                }
            });
        }
        for (auto& worker : workers)
            worker.join();
        return drawn.load();
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(DWImageTest, RepresentationIsChosenByExactExtension)
{
    writeTwoTone("a.png", 4, 4);
    QFile::copy(path("a.png"), path("b.PDF"));
    writePDF("c.pdf");

    EXPECT_TRUE(std::dynamic_pointer_cast<DWCGImageRep>(DWImage::initByReferencingURL(url("a.png"))->imageRep()));
    EXPECT_TRUE(std::dynamic_pointer_cast<DWCGImageRep>(DWImage::initByReferencingURL(url("b.PDF"))->imageRep()));
    EXPECT_TRUE(std::dynamic_pointer_cast<DWPDFImageRep>(DWImage::initByReferencingURL(url("c.pdf"))->imageRep()));

    // An image-editing package gets its own representation; a missing one says so once and
    // draws nothing.
    std::shared_ptr<DWImage> package;
    {
        LogCapture log;
        package = DWImage::initByReferencingURL(url("d.nixel"));
        EXPECT_TRUE(std::dynamic_pointer_cast<DWNixelImageRep>(package->imageRep()));
        EXPECT_EQ(log.lines().size(), 1);
    }
    EXPECT_TRUE(package->imageRep()->isEmpty());
    EXPECT_EQ(drawnOnCanvas(*package, 8, 8).pixel(4, 4), 0u);
}

TEST_F(DWImageTest, PointSizeFollowsTheFileResolution)
{
    struct Case { const char* name; const char* format; double dpi; };
    const Case cases[] = {
        {"r144.png", "png", 144},
        {"r300.jpg", "jpg", 300},
        {"r36.tif", "tiff", 36},
    };
    for (const Case& c : cases) {
        writeTwoTone(c.name, 120, 60, c.dpi, c.format);
        auto image = DWImage::initByReferencingURL(url(c.name));
        EXPECT_NEAR(image->size().width, 120 * 72 / c.dpi, 0.05) << c.name;
        EXPECT_NEAR(image->size().height, 60 * 72 / c.dpi, 0.05) << c.name;
        EXPECT_EQ(image->imageRep()->pixelSize(), Size(120, 60)) << c.name;
    }

    // Without a stated resolution the screen's is used.
    QImage plain(30, 20, QImage::Format_RGB32);
    plain.fill(Qt::white);
    plain.setDotsPerMeterX(0);
    plain.setDotsPerMeterY(0);
    ASSERT_TRUE(plain.save(path("plain.bmp"), "bmp"));
    auto image = DWImage::initByReferencingURL(url("plain.bmp"));
    const Size screen = DWImageRep::screenDPI();
    EXPECT_NEAR(image->size().width, 30 * 72 / screen.width, 0.01);
}

TEST_F(DWImageTest, HeaderResolutionReader)
{
    // JFIF with units 0 is an aspect ratio only; a zero EXIF resolution is no resolution.
    QByteArray jfifAspect = QByteArray::fromHex("FFD8FFE000104A46494600010100000100010000FFD9");
    EXPECT_FALSE(ImageSource::dpiFromHeader(jfifAspect).has_value());
    QByteArray jfifDpcm = QByteArray::fromHex("FFD8FFE000104A46494600010102006400640000FFD9");
    ASSERT_TRUE(ImageSource::dpiFromHeader(jfifDpcm).has_value());
    EXPECT_NEAR(ImageSource::dpiFromHeader(jfifDpcm)->width, 254, 0.01);
    EXPECT_FALSE(ImageSource::dpiFromHeader(QByteArray("not a picture")).has_value());
    EXPECT_FALSE(ImageSource::dpiFromHeader(QByteArray::fromHex("FFD8FFE0FFFF")).has_value());
    EXPECT_FALSE(ImageSource::dpiFromHeader(QByteArray::fromHex("4949")).has_value());
}

TEST_F(DWImageTest, ReferencingLoadsNothingUntilDrawn)
{
    writeTwoTone("lazy.png", 40, 20);
    const QString key = DWImageRep::cacheKeyForURL(url("lazy.png"));
    auto image = DWImage::initByReferencingURL(url("lazy.png"));
    EXPECT_NEAR(image->size().width, 40, 0.05);
    EXPECT_NEAR(image->size().height, 20, 0.05);
    EXPECT_FALSE(DWImageRep::imagesCache().objectForKey(key).has_value());

    drawnOnCanvas(*image, 40, 20);  // drawing loads the file
    EXPECT_TRUE(DWImageRep::imagesCache().objectForKey(key).has_value());

    auto loaded = DWImage::initWithContentsOfURL(url("lazy.png"));
    EXPECT_FALSE(loaded->CGImage().isNull());
}

// A JPEG drawn at a quarter of its size or less is decoded at that fraction (never whole), and
// looks as the whole picture drawn there; drawn at its size, or as another format, the whole
// picture is decoded. Whether it is empty is told without decoding at all.
TEST_F(DWImageTest, JPEGsDrawnSmallAreDecodedSmall)
{
    writeTwoTone("photo.jpg", 1600, 1200, 300, "jpeg");
    writeTwoTone("photo.png", 1600, 1200, 300, "png");
    for (const char* name : {"photo.jpg", "photo.png"}) {
        SCOPED_TRACE(name);
        const bool jpeg = QString::fromLatin1(name).endsWith(u".jpg");
        const QString key = DWImageRep::cacheKeyForURL(url(name));
        auto image = DWImage::initByReferencingURL(url(name));
        ASSERT_TRUE(image->imageRep());
        EXPECT_FALSE(image->imageRep()->isEmpty());
        EXPECT_FALSE(DWImageRep::imagesCache().objectForKey(key).has_value());

        const QImage small = drawnOnCanvas(*image, 200, 150);
        EXPECT_EQ(DWImageRep::imagesCache().objectForKey(key).has_value(), !jpeg);
        EXPECT_EQ(DWImageRep::reducedImagesCache().objectForKey(DWImageRep::reducedCacheKey(key, 8)).has_value(), jpeg);
        // Red above, blue below, as the whole picture drawn there.
        auto near = [](QRgb pixel, QRgb expected) {
            return std::abs(qRed(pixel) - qRed(expected)) < 8 && std::abs(qGreen(pixel) - qGreen(expected)) < 8
                   && std::abs(qBlue(pixel) - qBlue(expected)) < 8 && qAlpha(pixel) == 255;
        };
        for (const QPoint probe : {QPoint(100, 20), QPoint(10, 70), QPoint(190, 60)})
            EXPECT_TRUE(near(small.pixel(probe), qRgb(255, 0, 0))) << probe.x() << "," << probe.y();
        for (const QPoint probe : {QPoint(100, 130), QPoint(10, 80), QPoint(190, 90)})
            EXPECT_TRUE(near(small.pixel(probe), qRgb(0, 0, 255))) << probe.x() << "," << probe.y();

        drawnOnCanvas(*image, 1600, 1200);
        EXPECT_TRUE(DWImageRep::imagesCache().objectForKey(key).has_value());
        DWImageRep::removeCachedEntriesForURL(url(name));
        EXPECT_FALSE(DWImageRep::reducedImagesCache().objectForKey(DWImageRep::reducedCacheKey(key, 8)).has_value());
    }
}

// What a photo drawn small looks like depends on the size it is drawn at, never on which
// decodes the tables happen to hold: a sheet rendered again shows the same pixels.
TEST_F(DWImageTest, APhotoDrawnSmallLooksTheSameWhateverIsDecoded)
{
    writeTwoTone("photo.jpg", 1600, 1200, 300, "jpeg");
    auto image = DWImage::initByReferencingURL(url("photo.jpg"));
    const QImage fromReduced = drawnOnCanvas(*image, 200, 150);
    const QImage whole = drawnOnCanvas(*image, 1600, 1200);
    QImage fromWhole = canvas(200, 150);
    {
        QPainter painter(&fromWhole);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 200, 150), whole);
    }
    // The whole picture scaled down is not what the reduced decode gives...
    ASSERT_NE(fromWhole, fromReduced);
    // ...and with the whole picture decoded, and the reduced one dropped, drawing small still
    // draws from the reduced decode.
    ASSERT_TRUE(DWImageRep::imagesCache().objectForKey(DWImageRep::cacheKeyForURL(url("photo.jpg"))).has_value());
    DWImageRep::reducedImagesCache().clear();
    EXPECT_EQ(drawnOnCanvas(*image, 200, 150), fromReduced);
}

// On the canvas a photo not decoded at the size shown draws a stand-in at once, its decode runs
// in the background and is announced; drawn again, it shows exactly what drawing it at once
// shows. A painter of its own inside the paint (a layer, an image) never draws a stand-in, and
// a decode that fails is not asked for again.
TEST_F(DWImageTest, CanvasPaintsDrawAStandInWhileAPhotoDecodes)
{
    writeTwoTone("photo.jpg", 1600, 1200, 300, "jpeg");
    const QString key = DWImageRep::cacheKeyForURL(url("photo.jpg"));
    DWPictureDecoder& decoder = DWPictureDecoder::shared();
    QSignalSpy decoded(&decoder, &DWPictureDecoder::pictureDecoded);
    auto image = DWImage::initByReferencingURL(url("photo.jpg"));
    const QImage atOnce = drawnOnCanvas(*image, 200, 150);
    DWImageRep::reducedImagesCache().clear();

    auto paint = [&](int width, int height, int* standIns, const std::function<void(QPainter&)>& inside = {}) {
        QImage target = canvas(width, height);
        QPainter painter(&target);
        DWPictureDecoder::DeferringScope scope(painter);
        image->drawInRect(painter, Rect(0, 0, float(width), float(height)), CompositingOperation::SourceOver, 1);
        if (inside)
            inside(painter);
        *standIns = scope.standIns();
        return target;
    };
    int standIns = -1;
    QImage nested;
    const QImage first = paint(200, 150, &standIns, [&](QPainter&) { nested = drawnOnCanvas(*image, 400, 300); });
    EXPECT_EQ(standIns, 1);
    EXPECT_EQ(first.pixel(100, 20), DWCGImageRep::kStandInColor.rgb());
    EXPECT_EQ(first.pixel(100, 130), DWCGImageRep::kStandInColor.rgb());
    EXPECT_NEAR(qRed(nested.pixel(200, 40)), 255, 8);

    decoder.waitUntilIdle();
    EXPECT_FALSE(decoder.isDecoding(DWImageRep::reducedCacheKey(key, 8)));
    QCoreApplication::processEvents();
    ASSERT_EQ(decoded.count(), 1);
    EXPECT_EQ(decoded.front().front().toString(), DWImageRep::reducedCacheKey(key, 8));
    EXPECT_EQ(paint(200, 150, &standIns), atOnce);
    EXPECT_EQ(standIns, 0);

    // At a size not decoded yet, the decoded one stands in, scaled.
    const QImage half = paint(800, 600, &standIns);
    EXPECT_EQ(standIns, 1);
    EXPECT_NEAR(qRed(half.pixel(400, 100)), 255, 8);
    EXPECT_NEAR(qBlue(half.pixel(400, 500)), 255, 8);
    decoder.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded.count(), 2);

    // The file gone, its decode fails once, announces nothing and is not queued again:
    // drawing at once then finds nothing to draw.
    ASSERT_TRUE(QFile::remove(path("photo.jpg")));
    DWImageRep::reducedImagesCache().removeObjectForKey(DWImageRep::reducedCacheKey(key, 2));
    LogCapture log;
    paint(800, 600, &standIns);
    EXPECT_EQ(standIns, 1);
    decoder.waitUntilIdle();
    QCoreApplication::processEvents();
    EXPECT_EQ(decoded.count(), 2);
    EXPECT_TRUE(decoder.hasFailed(DWImageRep::reducedCacheKey(key, 2)));
    const QImage gone = paint(800, 600, &standIns);
    EXPECT_EQ(standIns, 0);
    EXPECT_EQ(gone.pixel(400, 300), qRgba(0, 0, 0, 0));
    EXPECT_TRUE(log.contains("Couldn't decode picture file"));
    DWImageRep::removeCachedEntriesForURL(url("photo.jpg"));
    EXPECT_FALSE(decoder.hasFailed(DWImageRep::reducedCacheKey(key, 2)));
}

TEST_F(DWImageTest, FlippedPicturesAreMirroredWithinTheRectangle)
{
    writeTwoTone("tone.png", 10, 10);
    for (bool flipped : {false, true}) {
        auto image = DWImage::initByReferencingURL(url("tone.png"));
        image->setFlipped(flipped);
        QImage target = canvas(200, 100);
        QPainter painter(&target);
        image->drawInRect(painter, Rect(10, 20, 100, 50), CompositingOperation::SourceOver, 1);
        painter.end();
        const QRgb top = target.pixel(60, 25);
        const QRgb bottom = target.pixel(60, 65);
        EXPECT_EQ(top, flipped ? qRgb(0, 0, 255) : qRgb(255, 0, 0)) << flipped;
        EXPECT_EQ(bottom, flipped ? qRgb(255, 0, 0) : qRgb(0, 0, 255)) << flipped;
        // Exactly the rectangle is covered.
        EXPECT_EQ(qAlpha(target.pixel(10, 20)), 255);
        EXPECT_EQ(qAlpha(target.pixel(109, 69)), 255);
        EXPECT_EQ(qAlpha(target.pixel(9, 40)), 0);
        EXPECT_EQ(qAlpha(target.pixel(110, 40)), 0);
        EXPECT_EQ(qAlpha(target.pixel(60, 19)), 0);
        EXPECT_EQ(qAlpha(target.pixel(60, 70)), 0);
    }
}

TEST_F(DWImageTest, SourceRectangleIsIgnoredAndOpacityApplies)
{
    writeTwoTone("tone.png", 10, 10);
    auto image = DWImage::initByReferencingURL(url("tone.png"));
    QImage target = canvas(20, 20);
    QPainter painter(&target);
    image->drawInRect(painter, Rect(0, 0, 20, 20), Rect(0, 0, 10, 5), CompositingOperation::SourceOver, 0.5f);
    painter.end();
    EXPECT_NEAR(qAlpha(target.pixel(10, 2)), 128, 2);
    EXPECT_GT(qBlue(target.pixel(10, 17)), 100);  // the half outside the source rectangle too

    // The fraction replaces whatever opacity the painter had.
    QImage second = canvas(20, 20);
    QPainter faded(&second);
    faded.setOpacity(0.25);
    image->drawInRect(faded, Rect(0, 0, 20, 20), CompositingOperation::SourceOver, 1);
    faded.end();
    EXPECT_EQ(qAlpha(second.pixel(10, 2)), 255);
}

TEST_F(DWImageTest, BrokenFilesGiveEmptyPicturesAndALoggedLine)
{
    writeTwoTone("whole.jpg", 64, 64, 72, "jpg");
    QFile whole(path("whole.jpg"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    QFile truncated(path("truncated.jpg"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(bytes.left(bytes.size() / 3));
    truncated.close();
    QFile text(path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a picture");
    text.close();

    for (const char* name : {"missing.png", "truncated.jpg", "text.png", "missing.pdf", "text.pdf"}) {
        if (QString(name) == "text.pdf")
            QFile::copy(path("text.png"), path("text.pdf"));
        LogCapture log;
        auto image = DWImage::initByReferencingURL(url(name));
        ASSERT_TRUE(image->imageRep()) << name;
        EXPECT_TRUE(image->imageRep()->isEmpty()) << name;
        QImage target = canvas(16, 16);
        QPainter painter(&target);
        image->drawInRect(painter, Rect(0, 0, 16, 16), CompositingOperation::SourceOver, 1);
        image->tileWithRect(painter, Rect(0, 0, 4, 4), CompositingOperation::SourceOver, 1);
        painter.end();
        EXPECT_EQ(qAlpha(target.pixel(8, 8)), 0) << name;
        EXPECT_FALSE(log.lines().isEmpty()) << name;
        EXPECT_TRUE(image->CIImageWithSize(Size(16, 16)).isNull()) << name;
    }

    LogCapture log;
    auto missingPDF = DWPDFImageRep::initByReferencingURL(url("missing.pdf"));
    EXPECT_EQ(missingPDF->pixelSize(), ZeroSize);
    EXPECT_TRUE(log.contains("Couldn't create data provider"));
    QFile::copy(path("text.png"), path("garbage.pdf"));
    DWPDFImageRep::initByReferencingURL(url("garbage.pdf"))->isEmpty();
    EXPECT_TRUE(log.contains("Couldn't create PDF document from data provider"));
}

TEST_F(DWImageTest, PDFPagesDrawStretchedAndAreVectors)
{
    writePDF("doc.pdf");
    auto image = DWImage::initByReferencingURL(url("doc.pdf"));
    EXPECT_TRUE(image->isVector());
    EXPECT_TRUE(image->CGImage().isNull());
    EXPECT_TRUE(image->CIImageWithSize(Size(10, 10)).isNull());
    EXPECT_NEAR(image->size().width, 200, 0.5);
    EXPECT_NEAR(image->size().height, 100, 0.5);

    const QImage target = drawnOnCanvas(*image, 100, 100);
    // The page is stretched onto the square: its red left half covers the left half.
    EXPECT_EQ(target.pixel(25, 50), qRgb(255, 0, 0));
    EXPECT_NE(target.pixel(75, 50), qRgb(255, 0, 0));

    auto rep = std::dynamic_pointer_cast<DWPDFImageRep>(image->imageRep());
    EXPECT_TRUE(rep->pointIsInside(Point(20, 50)));
    // Points that are no place on the page hit nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (Point p : {Point(nan, 50), Point(20, nan), Point(-1, 50), Point(3e9f, 50), Point(20, -3e9f)})
        EXPECT_FALSE(rep->pointIsInside(p));
}

TEST(PDFPageTransform, MapsTheBoxCentreOntoTheRectangle)
{
    struct Case
    {
        PDFPageGeometry page;
        Rect rect;
        int rotation;
        bool preserve;
        Point in;
        Point out;
    };
    const PDFPageGeometry plain{Rect(0, 0, 100, 200), Rect(0, 0, 100, 200), 0};
    const PDFPageGeometry square{Rect(0, 0, 100, 100), Rect(0, 0, 100, 100), 0};
    const PDFPageGeometry turned{Rect(0, 0, 100, 200), Rect(0, 0, 100, 200), 90};
    const PDFPageGeometry wideCrop{Rect(0, 0, 100, 100), Rect(50, 0, 100, 100), 0};
    const Case cases[] = {
        // Stretched unevenly onto the rectangle.
        {plain, Rect(10, 10, 300, 100), 0, false, Point(0, 0), Point(10, 10)},
        {plain, Rect(10, 10, 300, 100), 0, false, Point(100, 200), Point(310, 110)},
        // Preserving the aspect in a rectangle twice as wide centres the page horizontally.
        {square, Rect(0, 0, 400, 200), 0, true, Point(0, 0), Point(100, 0)},
        {square, Rect(0, 0, 400, 200), 0, true, Point(100, 100), Point(300, 200)},
        // A page turned by 90 swaps width and height before scaling and turns by -90 degrees.
        {turned, Rect(0, 0, 200, 100), 0, false, Point(50, 100), Point(100, 50)},
        {turned, Rect(0, 0, 200, 100), 0, false, Point(0, 200), Point(200, 100)},
        // The same turn asked for by the caller, with a negative angle folded into 0..360.
        {plain, Rect(0, 0, 200, 100), -270, false, Point(0, 200), Point(200, 100)},
        // The crop box is clipped to the media box first.
        {wideCrop, Rect(0, 0, 100, 100), 0, false, Point(50, 0), Point(0, 0)},
        {wideCrop, Rect(0, 0, 100, 100), 0, false, Point(100, 100), Point(100, 100)},
    };
    for (const Case& c : cases) {
        const AffineTransform t = pdfPageGetDrawingTransform(c.page, PDFBox::CropBox, c.rect, c.rotation, c.preserve);
        const Point p = t.transformPoint(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-3) << StringFromPoint(c.in).toStdString();
        EXPECT_NEAR(p.y, c.out.y, 1e-3) << StringFromPoint(c.in).toStdString();
    }
}

TEST_F(DWImageTest, SharedTablesBoundDecodedPictures)
{
    std::vector<std::shared_ptr<DWImage>> images;
    for (int i = 0; i < 6; ++i) {
        writeTwoTone(QString("p%1.png").arg(i), 8, 8);
        images.push_back(DWImage::initByReferencingURL(url(QString("p%1.png").arg(i))));
    }
    QImage target = canvas(8, 8);
    QPainter painter(&target);
    for (auto& image : images)
        image->drawInRect(painter, Rect(0, 0, 8, 8), CompositingOperation::SourceOver, 1);
    painter.end();
    const QString first = DWImageRep::cacheKeyForURL(url("p0.png"));
    EXPECT_FALSE(DWImageRep::imagesCache().objectForKey(first).has_value());
    EXPECT_TRUE(DWImageRep::imageSourcesCache().objectForKey(first).has_value());
    EXPECT_FALSE(images[0]->CGImage().isNull());  // decoded again on demand
}

TEST_F(DWImageTest, RepresentationsOfOneFileShareItsPicture)
{
    writeTwoTone("shared.png", 8, 8);
    auto a = DWImage::initWithContentsOfURL(url("shared.png"));
    auto b = DWImage::initWithContentsOfURL(url("shared.png"));
    EXPECT_EQ(a->CGImage().cacheKey(), b->CGImage().cacheKey());
    const QString key = DWImageRep::cacheKeyForURL(url("shared.png"));
    a.reset();
    EXPECT_FALSE(DWImageRep::imagesCache().objectForKey(key).has_value());
    EXPECT_FALSE(b->CGImage().isNull());
}

TEST_F(DWImageTest, LockFocusDrawsIntoANewBitmap)
{
    writeTwoTone("file.png", 8, 8);
    auto image = DWImage::initByReferencingURL(url("file.png"));
    QPainter* painter = image->lockFocus();
    ASSERT_TRUE(painter);
    EXPECT_EQ(GraphicsContext::currentPainter(), painter);
    painter->fillRect(QRectF(0, 0, 4, 2), Qt::green);
    image->unlockFocus();
    EXPECT_EQ(GraphicsContext::currentPainter(), nullptr);
    auto rep = std::dynamic_pointer_cast<DWCGImageRep>(image->imageRep());
    ASSERT_TRUE(rep);
    EXPECT_TRUE(rep->url().isEmpty());
    const QImage drawn = image->CGImage();
    ASSERT_EQ(drawn.size(), QSize(8, 8));
    EXPECT_EQ(drawn.pixel(1, 1), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(drawn.pixel(6, 6)), 0);

    // A flipped picture is drawn into with its origin at the bottom of the bitmap, and shows
    // what was drawn the same way up when drawn back.
    auto flipped = std::make_shared<DWImage>(Size(8, 8));
    flipped->setFlipped(true);
    flipped->lockFocus()->fillRect(QRectF(0, 0, 8, 2), Qt::green);
    flipped->unlockFocus();
    EXPECT_EQ(flipped->CGImage().pixel(4, 7), qRgb(0, 255, 0));
    EXPECT_EQ(qAlpha(flipped->CGImage().pixel(4, 0)), 0);
    EXPECT_EQ(drawnOnCanvas(*flipped, 8, 8).pixel(4, 0), qRgb(0, 255, 0));
}

TEST(DWCGImageRepFocus, SurfaceSizeAndRowPadding)
{
    struct Case { Size size; int width; int height; qsizetype bytesPerRow; };
    const Case cases[] = {
        {Size(0, 0), 1, 1, 16},
        {Size(10.2f, 3), 11, 3, 48},
        {Size(4, 4), 4, 4, 16},
        {Size(5, 1), 5, 1, 32},
    };
    for (const Case& c : cases) {
        const QImage surface = DWCGImageRep::_createFocusContextWithSize(c.size);
        EXPECT_EQ(surface.width(), c.width);
        EXPECT_EQ(surface.height(), c.height);
        EXPECT_EQ(surface.bytesPerLine(), c.bytesPerRow);
        EXPECT_EQ(qAlpha(surface.pixel(0, 0)), 0);
    }
}

TEST_F(DWImageTest, HitTestsFollowTheAlphaChannel)
{
    writeTwoTone("opaque.png", 10, 10);
    auto opaque = DWCGImageRep::initWithContentsOfURL(url("opaque.png"));
    EXPECT_TRUE(opaque->pointIsInside(Point(0, 0)));
    EXPECT_TRUE(opaque->pointIsInside(Point(9.5f, 9.5f)));

    QImage alpha(10, 10, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 5; ++x)
            alpha.setPixel(x, y, qRgba(0, 0, 0, 255));
    alpha.setPixel(2, 5, qRgba(0, 0, 0, 12));  // opacity below 0.05
    ASSERT_TRUE(alpha.save(path("alpha.png")));
    auto rep = DWCGImageRep::initWithContentsOfURL(url("alpha.png"));
    EXPECT_TRUE(rep->pointIsInside(Point(2, 3)));
    EXPECT_FALSE(rep->pointIsInside(Point(7, 3)));
    EXPECT_FALSE(rep->pointIsInside(Point(2, 5)));  // the faint pixel, row 5
    EXPECT_FALSE(rep->pointIsInside(Point(2, 5.99f)));
    EXPECT_TRUE(rep->pointIsInside(Point(2, 6)));
    EXPECT_TRUE(rep->pointIsInside(Point(2, 4.99f)));
    EXPECT_FALSE(rep->pointIsInside(Point(10, 3)));  // x at the pixel width

    // The row a point lies in is the one read: only the top row is opaque here.
    QImage top(10, 10, QImage::Format_ARGB32);
    top.fill(Qt::transparent);
    for (int x = 0; x < 10; ++x)
        top.setPixel(x, 0, qRgba(0, 0, 0, 255));
    ASSERT_TRUE(top.save(path("top.png")));
    auto topRep = DWCGImageRep::initWithContentsOfURL(url("top.png"));
    EXPECT_TRUE(topRep->pointIsInside(Point(3, 0)));
    EXPECT_TRUE(topRep->pointIsInside(Point(3, 0.5f)));
    EXPECT_FALSE(topRep->pointIsInside(Point(3, 1)));
    EXPECT_FALSE(topRep->pointIsInside(Point(3, 9.5f)));
    // Coordinates no int can hold hit nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float huge = 1e30f;
    for (Point p : {Point(nan, 0), Point(0, nan), Point(huge, 0), Point(-huge, 0), Point(0, huge),
                    Point(0, -huge), Point(std::numeric_limits<float>::infinity(), 0)})
        EXPECT_FALSE(topRep->pointIsInside(p));
}

TEST_F(DWImageTest, ColorizeKeepsTransparentPartsTransparent)
{
    auto image = std::make_shared<DWImage>(Size(10, 10));
    QPainter* painter = image->lockFocus();
    painter->fillRect(QRectF(0, 0, 5, 10), Qt::white);
    image->unlockFocus();

    auto tinted = image->colorizeWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
    const QImage result = tinted->CGImage();
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(qAlpha(result.pixel(8, 5)), 0);
    const QColor left = QColor::fromRgba(result.pixel(2, 5));
    EXPECT_EQ(left.alpha(), 255);
    EXPECT_GT(left.red(), 200);   // white plus-darker half-red: red stays, green and blue drop
    EXPECT_LT(left.green(), 160);
}

TEST_F(DWImageTest, BitmapOnABackgroundThreadWarns)
{
    writeTwoTone("bg.png", 12, 12);
    auto image = DWImage::initByReferencingURL(url("bg.png"));
    LogCapture log;
    QImage result;
    std::thread worker([&] { result = image->nsImage(); });
    worker.join();
    EXPECT_EQ(result.size(), QSize(12, 12));
    EXPECT_TRUE(log.contains("Warning: NSImage on secondary thread"));
}

TEST_F(DWImageTest, ConcurrentDrawingOfSharedFiles)
{
    for (int i = 0; i < 8; ++i)
        writeTwoTone(QString("c%1.png").arg(i), 64, 64);
    EXPECT_EQ(redDrawingsFromThreads("c%1.png", 16, QPoint(8, 2)), 160);
}

TEST_F(DWImageTest, ImageNamedPrefersTheExtensionOrder)
{
    QDir resources(dir.path());
    resources.mkdir("res");
    const QString saved = applicationResourcesPath();
    setApplicationResourcesPath(dir.filePath("res"));
    QImage pixel(2, 2, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    ASSERT_TRUE(pixel.save(dir.filePath("res/both.png")));
    ASSERT_TRUE(pixel.save(dir.filePath("res/both.jpg")));
    ASSERT_TRUE(pixel.save(dir.filePath("res/only.tiff"), "tiff"));

    auto both = DWImage::imageNamed("both");
    ASSERT_TRUE(both);
    EXPECT_TRUE(std::dynamic_pointer_cast<DWCGImageRep>(both->imageRep())->url().path().endsWith("both.jpg"));
    auto only = DWImage::imageNamed("only");
    ASSERT_TRUE(only);
    EXPECT_TRUE(std::dynamic_pointer_cast<DWCGImageRep>(only->imageRep())->url().path().endsWith("only.tiff"));
    EXPECT_FALSE(DWImage::imageNamed("none"));
    setApplicationResourcesPath(saved);
}

TEST_F(DWImageTest, FileTypeTestsAndOldPictures)
{
    EXPECT_TRUE(DWImage::isImageFile("/x/photo.JPG"));
    EXPECT_TRUE(DWImage::isImageFile("/x/doc.pdf"));
    EXPECT_FALSE(DWImage::isImageFile("/x/notes.txt"));
    EXPECT_FALSE(DWImage::isImageFile("/x/noextension"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/x/a.txt"), QUrl::fromLocalFile("/x/b.png")});
    EXPECT_TRUE(DWImage::canCreateFromPasteboardFilenames(&data));
    data.setUrls({QUrl::fromLocalFile("/x/a.txt")});
    EXPECT_FALSE(DWImage::canCreateFromPasteboardFilenames(&data));

    LogCapture log;
    EXPECT_FALSE(DWImage::convertPICTResource(url("old.pict"), url("old.pdf")));
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(QFile::exists(path("old.pdf")));
}

TEST_F(DWImageTest, CodingRoundTripKeepsFileSizeAndFlip)
{
    writeTwoTone("coded.png", 20, 10, 144);
    writePDF("coded.pdf");
    for (const char* name : {"coded.png", "coded.pdf"}) {
        auto image = DWImage::initByReferencingURL(url(name));
        image->setFlipped(true);
        DWImageRep::imagesCache().clear();
        auto copy = copyObjectByArchiving(*image);
        ASSERT_TRUE(copy) << name;
        EXPECT_EQ(copy->size(), image->size()) << name;
        EXPECT_TRUE(copy->flipped()) << name;
        ASSERT_TRUE(copy->imageRep()) << name;
        EXPECT_EQ(copy->imageRep()->metaObject(), image->imageRep()->metaObject()) << name;
        // A decoded representation loads its file at once.
        EXPECT_TRUE(DWImageRep::imagesCache().objectForKey(DWImageRep::cacheKeyForURL(url(name))).has_value()) << name;
    }

    // A picture with no representation reads back with none, and missing keys read as zero.
    auto blank = std::make_shared<DWImage>(Size(3, 4));
    auto copy = copyObjectByArchiving(*blank);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->imageRep());
    EXPECT_EQ(copy->size(), Size(3, 4));
}

TEST_F(DWImageTest, ThreadsOpeningOneFileDecodeItOnce)
{
    writeTwoTone("once.png", 600, 400);
    for (int round = 0; round < 20; ++round) {
        DWImageRep::imagesCache().clear();
        DWImageRep::imageSourcesCache().clear();
        constexpr int kThreads = 8;
        std::vector<std::shared_ptr<DWCGImageRep>> reps;
        for (int i = 0; i < kThreads; ++i)
            reps.push_back(DWCGImageRep::initByReferencingURL(url("once.png")));
        std::vector<qint64> keys(kThreads);
        std::atomic<int> ready{0};
        std::vector<std::thread> workers;
        for (int i = 0; i < kThreads; ++i) {
            workers.emplace_back([&, i] {
                ++ready;
                while (ready.load() < kThreads) {
                }
                keys[i] = reps[i]->imageRef().cacheKey();
            });
        }
        for (auto& worker : workers)
            worker.join();
        for (int i = 1; i < kThreads; ++i)
            ASSERT_EQ(keys[i], keys[0]) << "round " << round << ", thread " << i;
    }
}

TEST_F(DWImageTest, PDFRenderingsAreBoundedAndLeavePhotosCached)
{
    DWPDFImageRep::renderingsCache().clear();
    writePDF("kept.pdf");
    QImage target = canvas(100, 100);
    QPainter painter(&target);
    {
        auto rep = DWPDFImageRep::initByReferencingURL(url("kept.pdf"));
        rep->drawInRect(painter, Rect(0, 0, 100, 100));
        // The document in the images table, the page's rendering in the renderings table.
        EXPECT_EQ(DWImageRep::imagesCache().count(), 1u);
        EXPECT_EQ(DWPDFImageRep::renderingsCache().count(), 1u);
        EXPECT_TRUE(rep->pointIsInside(Point(20, 50)));
        EXPECT_FALSE(rep->pointIsInside(Point(150, 50)));
        EXPECT_EQ(DWPDFImageRep::renderingsCache().count(), 2u);
    }
    // The representation's renderings go with it; the document stays for other users.
    EXPECT_EQ(DWPDFImageRep::renderingsCache().count(), 0u);
    EXPECT_EQ(DWImageRep::imagesCache().count(), 1u);

    // A sheet of four photos and a PDF prop: redrawing it decodes no photo again.
    DWImageRep::imagesCache().clear();
    std::vector<std::shared_ptr<DWImage>> photos;
    for (int i = 0; i < 4; ++i) {
        writeTwoTone(QString("photo%1.png").arg(i), 8, 8);
        photos.push_back(DWImage::initByReferencingURL(url(QString("photo%1.png").arg(i))));
    }
    auto prop = DWImage::initByReferencingURL(url("kept.pdf"));
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& photo : photos)
            photo->drawInRect(painter, Rect(0, 0, 8, 8), CompositingOperation::SourceOver, 1);
        prop->drawInRect(painter, Rect(0, 0, 100, 100), CompositingOperation::SourceOver, 1);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(DWImageRep::imagesCache().containsKey(
            DWImageRep::cacheKeyForURL(url(QString("photo%1.png").arg(i)))))
            << i;

    // Many PDF pictures drawn in turn hold no more renderings than the table's places.
    std::vector<std::shared_ptr<DWPDFImageRep>> reps;
    for (int i = 0; i < 8; ++i) {
        QFile::copy(path("kept.pdf"), path(QString("kept%1.pdf").arg(i)));
        reps.push_back(DWPDFImageRep::initByReferencingURL(url(QString("kept%1.pdf").arg(i))));
        reps.back()->drawInRect(painter, Rect(0, 0, 100, 100));
    }
    painter.end();
    EXPECT_LE(DWPDFImageRep::renderingsCache().count(), 4u);
    EXPECT_LE(DWImageRep::imagesCache().count(), 5u);
    EXPECT_EQ(target.pixel(25, 50), qRgb(255, 0, 0));
}

TEST_F(DWImageTest, PDFPicturesOfOneFileAllKnowTheirSize)
{
    writePDF("twice.pdf");
    auto first = DWImage::initByReferencingURL(url("twice.pdf"));
    // The second finds the document already in the shared table.
    auto second = DWImage::initByReferencingURL(url("twice.pdf"));
    auto decoded = copyObjectByArchiving(*first);
    ASSERT_TRUE(decoded);
    for (const auto& image : {first, second, decoded}) {
        EXPECT_NEAR(image->size().width, 200, 0.5);
        EXPECT_NEAR(image->size().height, 100, 0.5);
        EXPECT_EQ(drawnOnCanvas(*image, 100, 100).pixel(25, 50), qRgb(255, 0, 0));
    }
}

TEST_F(DWImageTest, ConcurrentDrawingOfSharedPDFFiles)
{
    for (int i = 0; i < 8; ++i)
        writePDF(QString("t%1.pdf").arg(i));
    EXPECT_EQ(redDrawingsFromThreads("t%1.pdf", 50, QPoint(10, 25)), 160);
}

TEST_F(DWImageTest, AbandonedFocusLeavesNoCurrentContextBehind)
{
    // Focus locked twice: the first surface goes with the representation it replaced.
    auto twice = std::make_shared<DWImage>(Size(4, 4));
    ASSERT_TRUE(twice->lockFocus());
    QPainter* second = twice->lockFocus();
    ASSERT_TRUE(second);
    EXPECT_EQ(GraphicsContext::currentPainter(), second);
    second->fillRect(QRectF(0, 0, 4, 4), Qt::green);
    twice->unlockFocus();
    EXPECT_EQ(GraphicsContext::currentPainter(), nullptr);
    EXPECT_EQ(twice->CGImage().pixel(1, 1), qRgb(0, 255, 0));

    // A picture destroyed while drawn into takes its surface off the current contexts, and
    // the context that was current before it is current again.
    auto outer = std::make_shared<DWImage>(Size(4, 4));
    QPainter* outerPainter = outer->lockFocus();
    {
        auto inner = std::make_shared<DWImage>(Size(4, 4));
        ASSERT_TRUE(inner->lockFocus());
    }
    EXPECT_EQ(GraphicsContext::currentPainter(), outerPainter);
    outer->unlockFocus();
    EXPECT_EQ(GraphicsContext::currentPainter(), nullptr);
}
