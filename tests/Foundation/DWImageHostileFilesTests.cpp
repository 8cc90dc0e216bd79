// Picture files made to mislead the readers: huge declared sizes, broken metadata blocks,
// offsets past the end, empty files and folders with picture names. None may crash or make the
// program allocate without bound; each reads as an empty picture with a logged line.
#include "Foundation/DWCGImageRep.h"
#include "Foundation/DWImage.h"
#include "Foundation/DWPDFImageRep.h"
#include "Foundation/DWXMLUnarchiver.h"
#include "Platform/Drawing/ImageSource.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdint>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

uint32_t crc32(const QByteArray& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= uint8_t(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

QByteArray be32(uint32_t value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray pngChunk(const char* type, const QByteArray& data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(uint32_t(data.size())) + typed + be32(crc32(typed));
}

// A PNG whose header declares width x height pixels and whose data holds almost nothing.
QByteArray pngDeclaring(uint32_t width, uint32_t height)
{
    QByteArray header = be32(width) + be32(height);
    header.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // An empty zlib stream: the rows are missing.
    const QByteArray idat = QByteArray::fromHex("789c030000000001");
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat)
        + pngChunk("IEND", QByteArray());
}

QByteArray smallJpeg()
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg");
    return bytes;
}

QByteArray exifSegment(const QByteArray& tiff)
{
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment = QByteArray::fromHex("FFE1");
    segment.append(char((payload.size() + 2) >> 8)).append(char((payload.size() + 2) & 0xFF));
    return segment + payload;
}

// The JPEG with an EXIF block inserted after its start marker.
QByteArray jpegWithExif(const QByteArray& tiff)
{
    const QByteArray jpeg = smallJpeg();
    return jpeg.left(2) + exifSegment(tiff) + jpeg.mid(2);
}

class HostileFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        DWImageRep::imagesCache().clear();
        DWImageRep::imageSourcesCache().clear();
    }

    QUrl write(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(dir.filePath(name));
    }

    // Everything a caller may do with a picture; none of it may crash.
    void exercise(const QUrl& url)
    {
        SCOPED_TRACE(url.fileName().toStdString());
        for (bool load : {false, true}) {
            auto image = load ? DWImage::initWithContentsOfURL(url) : DWImage::initByReferencingURL(url);
            ASSERT_TRUE(image->imageRep());
            QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
            target.fill(Qt::transparent);
            QPainter painter(&target);
            image->drawInRect(painter, Rect(0, 0, 32, 32), CompositingOperation::SourceOver, 1);
            image->tileWithRect(painter, Rect(0, 0, 8, 8), CompositingOperation::SourceOver, 1);
            image->drawInRect(painter, Rect(0, 0, 32, 32), CompositingOperation::PlusDarker, 1);
            painter.end();
            image->CIImageWithSize(Size(32, 32));
            image->imageRep()->pointIsInside(Point(1, 1));
            image->nsImage();
            image->colorizeWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
        }
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(HostileFiles, HugeDeclaredSizesDecodeNothing)
{
    for (const auto& [width, height] : {std::pair{100000u, 100000u}, {30000u, 30000u}, {2147483647u, 1u}}) {
        LogCapture log;
        const QUrl url = write(QString("huge%1x%2.png").arg(width).arg(height), pngDeclaring(width, height));
        auto rep = DWCGImageRep::initByReferencingURL(url);
        EXPECT_TRUE(rep->isEmpty());
        EXPECT_FALSE(log.lines().isEmpty());
        exercise(url);
    }
}

TEST_F(HostileFiles, BrokenMetadataAndOffsetsPastTheEnd)
{
    // EXIF: directory offset past the end, an entry count far beyond the block, and a
    // resolution rational pointing past the end.
    const QByteArray exifFar = QByteArray::fromHex("49492A00F0FFFFFF");
    const QByteArray exifCount = QByteArray::fromHex("49492A0008000000FFFF1A01050001000000FFFFFF7F");
    const QByteArray exifOrientation = QByteArray::fromHex("4D4D002A000000080001011200030000FFFF00000000");
    for (const auto& [name, exif] : {std::pair{"exif-far.jpg", exifFar}, {"exif-count.jpg", exifCount},
                                     {"exif-orientation.jpg", exifOrientation}}) {
        const QUrl url = write(name, jpegWithExif(exif));
        const QByteArray header = QByteArray::fromHex("FFD8") + exifSegment(exif) + QByteArray::fromHex("FFD9");
        EXPECT_FALSE(ImageSource::dpiFromHeader(header).has_value()) << name;
        exercise(url);
    }
    // TIFF whose first directory lies past the end of the file.
    exercise(write("far.tif", QByteArray::fromHex("49492A00FFFFFF7F00000000")));
    exercise(write("far-mm.tiff", QByteArray::fromHex("4D4D002A7FFFFFFF00000000")));
}

TEST_F(HostileFiles, EmptyFilesAndFoldersWithPictureNames)
{
    for (const char* name : {"empty.png", "empty.jpg", "empty.tif", "empty.pdf"}) {
        LogCapture log;
        const QUrl url = write(name, QByteArray());
        exercise(url);
        EXPECT_FALSE(log.lines().isEmpty()) << name;
    }
    for (const char* name : {"x.png", "x.pdf", "x.jpg"}) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        LogCapture log;
        exercise(QUrl::fromLocalFile(dir.filePath(name)));
        EXPECT_FALSE(log.lines().isEmpty()) << name;
    }
}

// A one-pixel grey TIFF stating the resolution num / den dots per inch.
QByteArray tiffWithResolution(quint32 num, quint32 den)
{
    QByteArray d;
    auto u16 = [&](quint32 v) {
        d.append(char(v & 0xFF));
        d.append(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            d.append(char((v >> (8 * i)) & 0xFF));
    };
    auto entry = [&](quint32 tag, quint32 type, quint32 value) {
        u16(tag);
        u16(type);
        u32(1);
        u32(value);
    };
    d.append("II*\0", 4);
    u32(8);
    const quint32 entries = 12;
    const quint32 rationals = 8 + 2 + entries * 12 + 4;
    u16(entries);
    entry(256, 4, 1);   // width
    entry(257, 4, 1);   // height
    entry(258, 3, 8);   // bits per sample
    entry(259, 3, 1);   // no compression
    entry(262, 3, 1);   // black is zero
    entry(273, 4, rationals + 16);   // strip offset
    entry(277, 3, 1);   // samples per pixel
    entry(278, 4, 1);   // rows per strip
    entry(279, 4, 1);   // strip byte count
    entry(282, 5, rationals);   // x resolution
    entry(283, 5, rationals + 8);   // y resolution
    entry(296, 3, 2);   // per inch
    u32(0);
    u32(num);
    u32(den);
    u32(num);
    u32(den);
    d.append(char(0x80));
    return d;
}

// A header claiming an absurd resolution counts as none: a 1 x 1 TIFF at 5.7e-10 dpi would
// measure 1.26e11 points wide.
TEST_F(HostileFiles, AbsurdResolutionsCountAsNone)
{
    const Size screen = DWImageRep::screenDPI();
    struct Case { const char* name; quint32 num, den; double dpi; };
    const Case cases[] = {
        {"absurd-low.tif", 1, 1755000000u, 0},
        {"half.tif", 1, 2, 0},
        {"absurd-high.tif", 4000000000u, 1, 0},
        {"one.tif", 1, 1, 1},
        {"fine.tif", 300, 1, 300},
        {"highest.tif", 100000, 1, 100000},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = tiffWithResolution(c.num, c.den);
        const std::optional<Size> dpi = ImageSource::dpiFromHeader(bytes);
        EXPECT_EQ(dpi.has_value(), c.dpi > 0) << c.name;
        auto image = DWImage::initByReferencingURL(write(c.name, bytes));
        const double expected = c.dpi > 0 ? 72 / c.dpi : 72 / screen.width;
        EXPECT_NEAR(image->size().width, expected, expected * 1e-5) << c.name;
        exercise(write(QStringLiteral("x-") + c.name, bytes));
    }
    // PNG states dots per metre: 20 is half a dot per inch.
    for (const auto& [perMetre, accepted] : {std::pair{20, false}, {40, true}, {3937007, true}, {4000000, false}}) {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.setDotsPerMeterX(perMetre);
        pixel.setDotsPerMeterY(perMetre);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pixel.save(&buffer, "png"));
        EXPECT_EQ(ImageSource::dpiFromHeader(png).has_value(), accepted) << perMetre;
    }
}

TEST_F(HostileFiles, SurfacesForHugePictureSizesAreRefused)
{
    // 400 pixels at 40 dots per metre (just over one dot per inch) claim a picture of about
    // 28300 points a side.
    QImage tiny(400, 400, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    tiny.setDotsPerMeterX(40);
    tiny.setDotsPerMeterY(40);
    ASSERT_TRUE(tiny.save(dir.filePath("tiny-dpi.png")));
    auto image = DWImage::initByReferencingURL(QUrl::fromLocalFile(dir.filePath("tiny-dpi.png")));
    EXPECT_GT(image->size().width, 20000);
    {
        LogCapture log;
        EXPECT_TRUE(image->nsImage().isNull());
        EXPECT_TRUE(log.contains("Couldn't make a bitmap"));
    }
    {
        LogCapture log;
        auto tinted = image->colorizeWithColor(Color::colorWithCalibratedRed(1, 0, 0, 1));
        EXPECT_TRUE(tinted->CGImage().isNull());
        EXPECT_TRUE(log.contains("Couldn't create a drawing surface"));
    }
    // Drawing it at a sensible size still works.
    QImage target(8, 8, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::transparent);
    QPainter painter(&target);
    image->drawInRect(painter, Rect(0, 0, 8, 8), CompositingOperation::SourceOver, 1);
    painter.end();
    EXPECT_EQ(target.pixel(4, 4), qRgb(255, 0, 0));

    struct Case { Size size; bool allowed; };
    const Case cases[] = {
        {Size(16384, 16384), true},   // 1 GiB: the largest surface
        {Size(16385, 16384), false},
        {Size(32768, 1), true},
        {Size(32769, 1), false},
        {Size(std::numeric_limits<float>::infinity(), 1), false},
        {Size(std::numeric_limits<float>::quiet_NaN(), 1), false},
        {Size(-5, -5), true},          // rounds up to one pixel
    };
    for (const Case& c : cases)
        EXPECT_EQ(DWCGImageRep::canCreateSurfaceWithSize(c.size), c.allowed) << StringFromSize(c.size).toStdString();
    LogCapture log;
    EXPECT_FALSE(std::make_shared<DWImage>(Size(20000, 20000))->lockFocus());
    EXPECT_TRUE(log.contains("Couldn't create a drawing surface"));
}
TEST_F(HostileFiles, OrientationTagsAreNotApplied)
{
    // A JPEG whose EXIF block says "turn by 90 degrees": the picture is used as stored, with
    // the size its header states.
    const QByteArray orientation6 = QByteArray::fromHex("4D4D002A000000080001011200030000000100060000000000");
    QImage wide(40, 10, QImage::Format_RGB32);
    wide.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "jpg"));
    const QUrl url = write("turned.jpg", bytes.left(2) + exifSegment(orientation6) + bytes.mid(2));
    QImageReader turning(url.toLocalFile());
    turning.setAutoTransform(true);
    ASSERT_EQ(turning.read().size(), QSize(10, 40));  // the tag is there and readable

    auto rep = DWCGImageRep::initByReferencingURL(url);
    EXPECT_EQ(rep->pixelSize(), Size(40, 10));
    EXPECT_EQ(rep->imageRef().size(), QSize(40, 10));
}

TEST_F(HostileFiles, FilesThatAreNotRegularFilesAreNotOpened)
{
    // A named pipe with a picture's name would block the reader forever; a device never ends.
    for (const char* name : {"pipe.png", "pipe.pdf"}) {
        const QByteArray pipePath = QFile::encodeName(dir.filePath(name));
        ASSERT_EQ(mkfifo(pipePath.constData(), 0600), 0);
        LogCapture log;
        auto opened = std::async(std::launch::async, [&] {
            auto image = DWImage::initByReferencingURL(QUrl::fromLocalFile(dir.filePath(name)));
            return image->imageRep() && image->imageRep()->isEmpty();
        });
        const bool finished = opened.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!finished) {
            // Let the blocked reader see the end of the pipe, so the test can end.
            const int writer = open(pipePath.constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        EXPECT_TRUE(finished) << name;
        EXPECT_TRUE(opened.get()) << name;
        EXPECT_FALSE(log.lines().isEmpty()) << name;
    }
    LogCapture log;
    EXPECT_TRUE(DWImage::initByReferencingURL(QUrl::fromLocalFile("/dev/zero"))->imageRep()->isEmpty());
}

// A document's XML may name any file as a picture: only files inside the document's package (or
// a folder the reader admits) are read; the others are refused with a warning naming them, and
// the picture stays empty.
TEST_F(HostileFiles, PicturesTheDocumentNamesAreReadFromInsideItsPackageOnly)
{
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString package = dir.filePath(u"Comic.fyn"_s);
    ASSERT_TRUE(QDir().mkpath(package + u"/sub"_s));
    ASSERT_TRUE(red.save(package + u"/inside.png"_s));
    ASSERT_TRUE(red.save(package + u"/sub/deeper.png"_s));
    ASSERT_TRUE(red.save(dir.filePath(u"outside.png"_s)));
    ASSERT_TRUE(QFile::link(dir.filePath(u"outside.png"_s), package + u"/link.png"_s));
    const QString admitted = dir.filePath(u"admitted"_s);
    ASSERT_TRUE(QDir().mkpath(admitted));
    ASSERT_TRUE(red.save(admitted + u"/temporary.png"_s));

    auto xmlNaming = [](const QString& url) {
        return (u"<?xml version=\"1.0\"?>\n<fy:DWImage xmlns:fy=\"f\" xmlns:dw=\"d\" xmlns:dwa=\"a\">"
                u"<fy:_imageRep><fy:DWCGImageRep><fy:_url><dw:string dwa:string=\"%1\" /></fy:_url>"
                u"</fy:DWCGImageRep></fy:_imageRep></fy:DWImage>\n"_s.arg(url)).toUtf8();
    };
    struct Case
    {
        QString url;
        bool read;
    };
    const Case cases[] = {
        {QUrl::fromLocalFile(package + u"/inside.png"_s).toString(), true},
        {QUrl::fromLocalFile(package + u"/sub/deeper.png"_s).toString(), true},
        {QUrl::fromLocalFile(admitted + u"/temporary.png"_s).toString(), true},
        {QUrl::fromLocalFile(dir.filePath(u"outside.png"_s)).toString(), false},
        {u"file://"_s + package + u"/../outside.png"_s, false},
        {QUrl::fromLocalFile(package + u"/link.png"_s).toString(), false},
        {QUrl::fromLocalFile(package + u"/missing.png"_s).toString(), false},
        {QUrl::fromLocalFile(package + u"-other/inside.png"_s).toString(), false},
        {u"file:///etc/hostname"_s, false},
        {u"https://example.org/picture.png"_s, false},
    };
    DWXMLUnarchiver::setCustomNamespacePrefix(u"fy"_s, QString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        QFile index(package + u"/index.xml"_s);
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write(xmlNaming(c.url));
        index.close();
        DWImageRep::imagesCache().clear();
        DWImageRep::imageSourcesCache().clear();
        LogCapture log;
        QVariantList warnings;
        auto image = std::dynamic_pointer_cast<DWImage>(
            DWXMLUnarchiver::unarchiveObjectWithFile(index.fileName(), &warnings, {admitted}));
        ASSERT_TRUE(image);
        auto rep = std::dynamic_pointer_cast<DWCGImageRep>(image->imageRep());
        ASSERT_TRUE(rep);
        if (c.read) {
            EXPECT_EQ(rep->pixelSize(), Size(4, 4));
            EXPECT_TRUE(warnings.isEmpty());
            continue;
        }
        EXPECT_TRUE(rep->url().isEmpty());
        EXPECT_EQ(rep->pixelSize(), Size(0, 0));
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_EQ(warnings[0].toMap().value(u"type"_s).toString(), u"Missing picture"_s);
        const QString shown = QUrl(c.url).isLocalFile() ? QUrl(c.url).toLocalFile() : c.url;
        EXPECT_TRUE(warnings[0].toMap().value(u"description"_s).toString().contains(shown));
        EXPECT_EQ(log.lines().size(), 1);
    }
    // Read from memory (pasted data), no file at all may be named.
    LogCapture log;
    QVariantList warnings;
    auto image = std::dynamic_pointer_cast<DWImage>(DWXMLUnarchiver::unarchiveObjectWithData(
        xmlNaming(QUrl::fromLocalFile(package + u"/inside.png"_s).toString()), &warnings));
    ASSERT_TRUE(image && image->imageRep());
    EXPECT_EQ(image->imageRep()->pixelSize(), Size(0, 0));
    EXPECT_EQ(warnings.size(), 1);
}
