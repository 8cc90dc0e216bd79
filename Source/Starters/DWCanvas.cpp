#include "Starters/DWCanvas.h"

#include "Platform/Core/Log.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Sides beyond this are refused: a sheet is at most a few thousand points across, and the
// bitmap's bytes must stay addressable as an int row count times row bytes.
constexpr int kMaxSide = 32768;
constexpr int kPNGCompression = 2;

int wholePixels(float side)
{
    if (!std::isfinite(side) || side <= 0)
        return 0;
    return side >= float(kMaxSide) ? kMaxSide : int(side);
}

}  // namespace

int DWCanvas::computeBestBytesPerRow(int n)
{
    return (n + 15) & ~15;
}

DWCanvas::DWCanvas(Size size)
    : DWCanvas(size, std::nullopt)
{
}

DWCanvas::DWCanvas(Size size, const std::optional<Color>& backgroundColor)
{
    const int width = wholePixels(size.width);
    const int height = wholePixels(size.height);
    if (width <= 0 || height <= 0) {
        logFailure(u"DWCanvas: no pixels for a canvas of %1 x %2"_s.arg(double(size.width)).arg(double(size.height)));
        return;
    }
    const int rowBytes = computeBestBytesPerRow(width * 4);
    const size_t bytes = size_t(rowBytes) * size_t(height);
    _buffer.reset(new (std::nothrow) uchar[bytes]);
    if (!_buffer) {
        logFailure(u"DWCanvas: not enough memory for a canvas of %1 x %2 pixels"_s.arg(width).arg(height));
        return;
    }
    // Transparent from the start, padding included.
    std::memset(_buffer.get(), 0, bytes);
    _image = QImage(_buffer.get(), width, height, rowBytes, QImage::Format_ARGB32_Premultiplied);
    if (backgroundColor)
        _image.fill(backgroundColor->toQColor());
}

QTransform DWCanvas::paintTransform() const
{
    return QTransform(1, 0, 0, -1, 0, height());
}

QImage DWCanvas::imageForRect(const Rect& rect) const
{
    if (_image.isNull() || IsEmptyRect(rect))
        return QImage();
    const Rect cut = IntersectionRect(IntegralRect(rect), Rect(0, 0, float(width()), float(height())));
    if (IsEmptyRect(cut))
        return QImage();
    return _image.copy(QRect(int(MinX(cut)), int(MinY(cut)), int(Width(cut)), int(Height(cut))));
}

QByteArray DWCanvas::pngImageDataForRect(const Rect& rect) const
{
    const QImage image = imageForRect(rect);
    if (image.isNull())
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A quick zlib level: a sheet-sized picture is written at Done while the user waits, and
    // sprayed pictures are mostly clear pixels, which compress well at any level.
    writer.setCompression(kPNGCompression);
    if (!writer.write(image)) {
        logFailure(u"DWCanvas: could not write PNG data: %1"_s.arg(writer.errorString()));
        return QByteArray();
    }
    return data;
}

void DWCanvas::drawInContext(QPainter& painter) const
{
    if (_image.isNull())
        return;
    painter.drawImage(QRectF(0, 0, width(), height()), _image);
}

std::shared_ptr<DWCanvas> DWCanvas::makeForSpraying(Size size)
{
    auto canvas = std::make_shared<DWCanvas>(size);
    if (canvas->context().isNull())
        return nullptr;
    return canvas;
}
