/*
 * Describes a picture file without keeping its pixels, and decodes it again from its path on each
 * createImage call. createWithPath takes the size and format from QImageReader, then hands the
 * first bytes of the file to dpiFromHeader, which picks the JPEG, PNG or TIFF parser by signature.
 * Those parsers walk untrusted lengths and offsets, so each block is checked against the bytes at
 * hand before it is read. A missing or unusable resolution is not an error: the source is still
 * created.
 */
#include "Platform/Drawing/ImageSource.h"

#include "Platform/Core/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>
#include <cstring>

namespace {

// The header bytes that hold the resolution of the formats we read it from. JPEG keeps JFIF
// and EXIF near the start; PNG's pHYs comes before the pixel data; TIFF's first directory is
// usually near the start too, and a directory beyond this window simply reads as "no resolution".
constexpr qint64 kHeaderWindow = 256 * 1024;

uint16_t be16(const uchar* p) { return uint16_t(p[0] << 8 | p[1]); }
uint32_t be32(const uchar* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Reads numbers in the byte order the TIFF header declares. Offsets count from base, the start of
// that header, which inside a JPEG is not the start of the file. u16 and u32 do not check bounds
// themselves, so callers must ask has() first.
struct TiffReader
{
    const uchar* base;
    size_t size;
    bool little;

    // Comparing offset first keeps the subtraction from wrapping, where offset + count could
    // overflow. With size 100, offset 96 and count 8 the answer is false, as only 4 bytes remain.
    bool has(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }
    uint16_t u16(size_t o) const { return little ? uint16_t(base[o] | base[o + 1] << 8) : be16(base + o); }
    uint32_t u32(size_t o) const
    {
        return little ? uint32_t(base[o]) | uint32_t(base[o + 1]) << 8 | uint32_t(base[o + 2]) << 16
                            | uint32_t(base[o + 3]) << 24
                      : be32(base + o);
    }

    // Resolution from the first directory: XResolution, YResolution (rationals) and
    // ResolutionUnit (2 inch, the default; 3 centimetre; 1 none).
    std::optional<Size> resolution() const
    {
        if (!has(0, 8))
            return std::nullopt;
        const uint32_t ifd = u32(4);
        if (!has(ifd, 2))
            return std::nullopt;
        const uint16_t count = u16(ifd);
        double x = -1, y = -1;
        int unit = 2;
        for (uint16_t i = 0; i < count; ++i) {
            // The directory is a two-byte count followed by 12-byte entries: tag, type, value
            // count, then a four-byte value or offset.
            const size_t entry = ifd + 2 + size_t(i) * 12;
            if (!has(entry, 12))
                break;
            const uint16_t tag = u16(entry);
            const uint16_t type = u16(entry + 2);
            if ((tag == 0x011A || tag == 0x011B) && type == 5) {
                // A rational takes eight bytes and cannot fit in the entry, so the entry holds the
                // offset of its numerator and denominator.
                const uint32_t at = u32(entry + 8);
                if (!has(at, 8))
                    continue;
                const uint32_t num = u32(at);
                const uint32_t den = u32(at + 4);
                // A zero denominator gives -1, which the check after the loop treats as no
                // resolution.
                const double value = den ? double(num) / den : -1;
                (tag == 0x011A ? x : y) = value;
            } else if (tag == 0x0128 && type == 3) {
                // A single short is stored in the entry itself, in the first two bytes of the
                // value field.
                unit = u16(entry + 8);
            }
        }
        if (unit == 1 || x <= 0 || y <= 0)
            return std::nullopt;
        // Dots per centimetre become dots per inch: 118.11 gives about 300.
        if (unit == 3) {
            x *= 2.54;
            y *= 2.54;
        }
        return Size(float(x), float(y));
    }
};

std::optional<Size> tiffResolution(const uchar* p, size_t n)
{
    if (n < 8)
        return std::nullopt;
    if (p[0] == 'I' && p[1] == 'I')
        return TiffReader{p, n, true}.resolution();
    if (p[0] == 'M' && p[1] == 'M')
        return TiffReader{p, n, false}.resolution();
    return std::nullopt;
}

// Walks the segments that precede the pixel data. A JFIF density wins as soon as it is found; an
// EXIF resolution is only remembered and returned when no usable JFIF density turns up, for
// instance when JFIF gives just an aspect ratio.
std::optional<Size> jpegResolution(const uchar* p, size_t n)
{
    std::optional<Size> exif;
    size_t i = 2;
    while (i + 4 <= n) {
        if (p[i] != 0xFF)
            break;
        const uchar marker = p[i + 1];
        // These markers stand alone without a length field, so only their two bytes are skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;  // pixel data: no header segments follow
        // The length counts its own two bytes but not the marker, so a value below 2 is malformed
        // and would wrap segmentSize below.
        const size_t length = be16(p + i + 2);
        if (length < 2 || i + 2 + length > n)
            break;
        const uchar* segment = p + i + 4;
        const size_t segmentSize = length - 2;
        if (marker == 0xE0 && segmentSize >= 12 && memcmp(segment, "JFIF\0", 5) == 0) {
            const int units = segment[7];
            const float x = be16(segment + 8);
            const float y = be16(segment + 10);
            // Units 0 give only an aspect ratio, not a resolution.
            if (units != 0 && x > 0 && y > 0)
                return units == 2 ? Size(x * 2.54f, y * 2.54f) : Size(x, y);
        } else if (marker == 0xE1 && segmentSize > 6 && memcmp(segment, "Exif\0\0", 6) == 0 && !exif) {
            // TIFF offsets in EXIF count from the byte after the six-byte identifier, so the
            // parser gets that as its base.
            exif = tiffResolution(segment + 6, segmentSize - 6);
        }
        i += 2 + length;
    }
    return exif;
}

std::optional<Size> pngResolution(const uchar* p, size_t n)
{
    // Chunks start after the eight-byte signature. Each has 12 bytes besides its data: length,
    // type and a trailing checksum.
    size_t i = 8;
    while (i + 12 <= n) {
        const uint32_t length = be32(p + i);
        const uchar* type = p + i + 4;
        if (memcmp(type, "IDAT", 4) == 0 || memcmp(type, "IEND", 4) == 0)
            break;
        // The loop condition guarantees i + 12 <= n, so this subtraction cannot wrap.
        if (length > n - i - 12)
            break;
        if (memcmp(type, "pHYs", 4) == 0 && length >= 9) {
            const uchar* data = p + i + 8;
            const uint32_t x = be32(data);
            const uint32_t y = be32(data + 4);
            // 11811 pixels per metre give about 300 dpi.
            if (data[8] == 1 && x > 0 && y > 0)  // per metre; unit 0 is an aspect ratio only
                return Size(float(x * 0.0254), float(y * 0.0254));
            return std::nullopt;
        }
        i += 12 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<Size> ImageSource::dpiFromHeader(const QByteArray& head)
{
    const auto* p = reinterpret_cast<const uchar*>(head.constData());
    const size_t n = size_t(head.size());
    std::optional<Size> dpi;
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8)
        dpi = jpegResolution(p, n);
    else if (n >= 8 && memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0)
        dpi = pngResolution(p, n);
    else
        dpi = tiffResolution(p, n);
    // Both axes must lie within the limits, ends included; one bad axis discards the whole
    // resolution.
    auto sane = [](float v) { return v >= ImageSource::kMinDPI && v <= ImageSource::kMaxDPI; };
    if (dpi && !(sane(dpi->width) && sane(dpi->height)))
        return std::nullopt;
    return dpi;
}

std::shared_ptr<ImageSource> ImageSource::createWithPath(const QString& path)
{
    // Only regular files: a named pipe would block the reader forever and a device may never
    // end.
    if (!QFileInfo(path).isFile()) {
        logFailure(QStringLiteral("Couldn't read picture file %1: not a regular file").arg(path));
        return nullptr;
    }
    QImageReader reader(path);
    // createImage turns the transform off as well, so the size recorded here matches the
    // orientation of the pixels decoded later.
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty()) {
        logFailure(QStringLiteral("Couldn't read picture file %1: %2").arg(path, reader.errorString()));
        return nullptr;
    }
    std::shared_ptr<ImageSource> source(new ImageSource);
    source->_path = path;
    source->_pixelSize = Size(float(size.width()), float(size.height()));
    source->_isJPEG = reader.format() == "jpeg";
    const QImage::Format format = reader.imageFormat();
    // A format the reader cannot tell without decoding counts as having alpha: the hit test
    // then looks at the pixels instead of answering "inside" everywhere.
    source->_hasAlpha = format == QImage::Format_Invalid || QImage(1, 1, format).hasAlphaChannel();
    QFile file(path);
    // If this second open fails, the source is still returned, without a resolution from the
    // header.
    if (file.open(QIODevice::ReadOnly))
        source->_dpi = dpiFromHeader(file.read(kHeaderWindow));
    return source;
}

QImage ImageSource::createImage() const
{
    // A default QSize is invalid, which the overload takes as a request for the full size.
    return createImage(QSize());
}

QImage ImageSource::createImage(QSize scaledSize) const
{
    QImageReader reader(_path);
    reader.setAutoTransform(false);
    if (scaledSize.isValid())
        reader.setScaledSize(scaledSize);
    QImage image = reader.read();
    if (image.isNull()) {
        logFailure(QStringLiteral("Couldn't decode picture file %1: %2").arg(_path, reader.errorString()));
        return image;
    }
    // Callers get one of two pixel formats whatever the file holds: premultiplied ARGB with alpha,
    // RGB32 without.
    return image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                   : image.convertToFormat(QImage::Format_RGB32);
}
