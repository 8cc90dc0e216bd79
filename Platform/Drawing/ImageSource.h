// A picture file opened for reading: what its header says (pixel size, resolution, whether it
// has an alpha channel) without decoding the pixels, and decoding on request. Sources are shared
// between threads; callers hold lock() while they decode or read properties so that two threads
// decoding the same file decode it once.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class ImageSource
{
public:
    // Answers nothing (and logs one line) when the file is missing or is not a readable picture.
    static std::shared_ptr<ImageSource> createWithPath(const QString& path);

    const QString& path() const { return _path; }
    // Size in pixels as stored, before any orientation tag is applied.
    Size pixelSize() const { return _pixelSize; }
    // Resolutions a header may state; anything outside (a 1 x 1 picture at 5.7e-10 dpi would
    // measure 1.26e11 points) counts as no resolution, so the screen's applies.
    static constexpr float kMinDPI = 1;
    static constexpr float kMaxDPI = 100000;

    // Resolution from the file's header (JFIF, EXIF, PNG pHYs, TIFF tags) in dots per inch;
    // nothing when the file has none or states one outside kMinDPI...kMaxDPI.
    std::optional<Size> dpi() const { return _dpi; }
    bool hasAlpha() const { return _hasAlpha; }
    // Decodes the first picture of the file, as stored (no automatic rotation), in a format
    // suitable for drawing (premultiplied ARGB or RGB32). A null image when decoding fails.
    QImage createImage() const;
    // The same decoded at a reduced size; a JPEG decodes at a half, quarter or eighth of its
    // size for a fraction of the full decode's time and memory.
    QImage createImage(QSize scaledSize) const;
    // Whether the file is a JPEG (the one format that decodes smaller for less).
    bool isJPEG() const { return _isJPEG; }

    std::mutex& lock() { return _lock; }

    // Reads only the resolution from a file's bytes; exposed for tests.
    static std::optional<Size> dpiFromHeader(const QByteArray& head);

private:
    ImageSource() = default;
    QString _path;
    Size _pixelSize;
    std::optional<Size> _dpi;
    bool _hasAlpha = false;
    bool _isJPEG = false;
    std::mutex _lock;  // held by callers while decoding or measuring
};
