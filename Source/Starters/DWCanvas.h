// The off-screen picture the spray can stamps into while the user sprays on a sheet, drawn over
// the sheet meanwhile and cut out as PNG data when spraying ends.
//
// The pixels are 8-bit premultiplied ARGB in a buffer of the canvas's own whose rows are padded
// to a multiple of 16 bytes; the canvas is the requested size truncated to whole pixels. The
// stamps draw y-up from the bottom-left pixel (paintTransform), while imageForRect and
// pngImageDataForRect take rectangles from the top-left, y down, as pictures are read. Main
// thread only; one canvas lives for one spraying session.
#pragma once

#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/Geometry.h"

#include <QByteArray>
#include <QImage>
#include <QTransform>

#include <memory>
#include <optional>

class QPainter;

class DWCanvas
{
public:
    // A transparent canvas.
    explicit DWCanvas(Size size);
    // Filled with the colour when one is given, else transparent.
    DWCanvas(Size size, const std::optional<Color>& backgroundColor);
    DWCanvas(const DWCanvas&) = delete;
    DWCanvas& operator=(const DWCanvas&) = delete;

    // n rounded up to a multiple of 16.
    static int computeBestBytesPerRow(int n);

    int width() const { return _image.width(); }
    int height() const { return _image.height(); }
    int bytesPerRow() const { return int(_image.bytesPerLine()); }

    // The bitmap the stamps are drawn into (null for a canvas without pixels).
    QImage& context() { return _image; }
    const QImage& context() const { return _image; }
    // Maps the canvas's y-up coordinates (origin at the bottom-left pixel) onto the bitmap: the
    // transform a painter on the context starts from.
    QTransform paintTransform() const;

    // A copy of that part of the canvas (top-left origin, y down), cut to the canvas's pixels
    // after its edges are made whole; a null image when the rectangle is empty or outside.
    QImage imageForRect(const Rect& rect) const;
    // The same part as PNG data; empty when there is no image.
    QByteArray pngImageDataForRect(const Rect& rect) const;

    // The whole bitmap into (0, 0, width, height) of the painter, upright in its y-down space.
    void drawInContext(QPainter& painter) const;

    // A canvas for the document's spraying sessions (the maker ComicDocument asks).
    static std::shared_ptr<DWCanvas> makeForSpraying(Size size);

private:
    std::unique_ptr<uchar[]> _buffer;
    QImage _image;
};
