#include "Platform/Imaging/RenderContext.h"

#include "Platform/Imaging/ImageNode.h"
#include "Platform/Imaging/PixelConversion.h"
#include "Platform/Imaging/RenderEngine.h"
#include "Platform/Core/Log.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace {

constexpr int64_t kMaxPixels = int64_t(1) << 28;

// A new picture whose memory the kernel may back with huge pages: a large output then costs a
// few hundred page faults instead of thousands. Null when memory runs out.
QImage newPicture(QSize size, QImage::Format format)
{
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qsizetype bytesPerLine = ((qsizetype(size.width()) * depth / 8) + 63) & ~qsizetype(63);
    const std::size_t bytes = std::size_t(bytesPerLine) * std::size_t(size.height());
    constexpr std::size_t kHuge = std::size_t(2) << 20;
    if (bytes < 4 * kHuge)
        return QImage(size, format);
    void* memory = std::aligned_alloc(kHuge, (bytes + kHuge - 1) / kHuge * kHuge);
    if (!memory)
        return QImage();
    madvise(memory, bytes, MADV_HUGEPAGE);
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), bytesPerLine, format,
                  [](void* p) { std::free(p); }, memory);
}

// The whole-pixel area a region renders and the image to render it from (moved when the
// region's origin is fractional). False, with a logged line, for regions that are refused.
bool prepare(const FilterImage& image, const Rect& fromRect, FilterImage* source, PixelRect* area)
{
    if (!image) {
        logFailure(QStringLiteral("nothing to render: no image"));
        return false;
    }
    if (IsInfiniteRect(fromRect)) {
        logFailure(QStringLiteral("refusing to render an infinite region of an image; crop it first"));
        return false;
    }
    const QSize size = RenderContext::bitmapSize(fromRect);
    if (size.isEmpty()) {
        logFailure(QStringLiteral("refusing to render the empty region %1").arg(StringFromRect(fromRect)));
        return false;
    }
    if (int64_t(size.width()) * size.height() > kMaxPixels) {
        logFailure(QStringLiteral("refusing to render %1 x %2 pixels").arg(size.width()).arg(size.height()));
        return false;
    }
    const double ox = std::floor(double(fromRect.origin.x));
    const double oy = std::floor(double(fromRect.origin.y));
    if (std::abs(ox) > kPixelLimit / 2 || std::abs(oy) > kPixelLimit / 2) {
        logFailure(QStringLiteral("refusing to render the far region %1").arg(StringFromRect(fromRect)));
        return false;
    }
    const float fx = float(double(fromRect.origin.x) - ox);
    const float fy = float(double(fromRect.origin.y) - oy);
    *source = (fx != 0 || fy != 0) ? image.imageByTranslating(-fx, -fy) : image;
    *area = PixelRect(int(ox), int(oy), size.width(), size.height());
    return true;
}

}

QSize RenderContext::bitmapSize(const Rect& fromRect)
{
    if (IsInfiniteRect(fromRect) || !std::isfinite(fromRect.origin.x) || !std::isfinite(fromRect.origin.y))
        return QSize();
    // A hair of tolerance keeps 99.99999 from becoming 100 + 1.
    const double w = std::ceil(double(fromRect.size.width) - 1.0 / 1024);
    const double h = std::ceil(double(fromRect.size.height) - 1.0 / 1024);
    if (!(w >= 1 && h >= 1) || w > kPixelLimit || h > kPixelLimit)
        return QSize();
    return QSize(int(w), int(h));
}

QImage RenderContext::createImage(const FilterImage& image, const Rect& fromRect, QImage::Format format) const
{
    const QSize size = bitmapSize(fromRect);
    FilterImage source;
    PixelRect area;
    if (!prepare(image, fromRect, &source, &area))
        return QImage();
    const QImage::Format renderFormat = canWritePixels(format) ? format : QImage::Format_ARGB32_Premultiplied;
    QImage result = newPicture(size, renderFormat);
    if (result.isNull()) {
        logFailure(QStringLiteral("not enough memory for a %1 x %2 picture").arg(size.width()).arg(size.height()));
        return QImage();
    }
    if (!render(source, result, QPoint(0, 0), area.toRect()))
        return QImage();
    return renderFormat == format ? result : result.convertToFormat(format);
}

QImage RenderContext::createImage(const FilterImage& image) const
{
    return createImage(image, image.extent());
}

bool RenderContext::render(const FilterImage& image, QImage& destination, QPoint at, const Rect& fromRect) const
{
    FilterImage source;
    PixelRect area;
    if (!prepare(image, fromRect, &source, &area))
        return false;
    if (destination.isNull()) {
        logFailure(QStringLiteral("nothing to render into: no picture"));
        return false;
    }
    if (!canWritePixels(destination.format())) {
        QImage pixels = createImage(source, area.toRect());
        if (pixels.isNull())
            return false;
        QPainter painter(&destination);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(at, pixels);
        return true;
    }
    // Only the rows and columns that land inside the destination.
    const int left = std::max(0, -at.x());
    const int top = std::max(0, -at.y());
    const int columns = std::min(area.w, destination.width() - at.x()) - left;
    const int rows = std::min(area.h, destination.height() - at.y()) - top;
    if (columns <= 0 || rows <= 0)
        return true;
    const PixelRect inside(area.x + left, area.y + (area.h - top - rows), columns, rows);
    uchar* bits = destination.bits();  // detaches once, before the threads write
    const qsizetype bytesPerLine = destination.bytesPerLine();
    const QImage::Format format = destination.format();
    const int topY = area.maxY() - 1;
    return RenderEngine::shared().renderTiles(*source.node(), inside, [&](const PixelBuffer& tile) {
        for (int y = tile.rect.y; y < tile.rect.maxY(); ++y) {
            const int line = at.y() + (topY - y);
            writePixels(format, bits + line * bytesPerLine, at.x() + (tile.rect.x - area.x), tile.rect.w, tile.row(y));
        }
    }, _control.get());
}

FloatBitmap RenderContext::createFloatBitmap(const FilterImage& image, const Rect& fromRect) const
{
    const QSize size = bitmapSize(fromRect);
    FilterImage source;
    PixelRect area;
    if (!prepare(image, fromRect, &source, &area))
        return FloatBitmap();
    FloatBitmap bitmap(size.width(), size.height());
    if (bitmap.isNull())
        return bitmap;
    if (!render(source, area.toRect(), bitmap.data(), bitmap.stride()))
        return FloatBitmap();
    return bitmap;
}

bool RenderContext::render(const FilterImage& image, const Rect& fromRect, float* rgba, qsizetype floatsPerRow) const
{
    FilterImage source;
    PixelRect area;
    if (!prepare(image, fromRect, &source, &area))
        return false;
    if (!rgba || floatsPerRow < qsizetype(area.w) * 4) {
        logFailure(QStringLiteral("nothing to render into: no room for the pixels"));
        return false;
    }
    const int topY = area.maxY() - 1;
    return RenderEngine::shared().renderTiles(*source.node(), area, [&](const PixelBuffer& tile) {
        for (int y = tile.rect.y; y < tile.rect.maxY(); ++y)
            std::memcpy(rgba + (topY - y) * floatsPerRow + qsizetype(tile.rect.x - area.x) * 4, tile.row(y),
                        std::size_t(tile.rect.w) * 4 * sizeof(float));
    }, _control.get());
}

void RenderContext::drawImage(QPainter& painter, const FilterImage& image, const Rect& inRect, const Rect& fromRect) const
{
    if (IsEmptyRect(inRect))
        return;
    FilterImage source = image;
    Rect region = fromRect;
    if (image && !IsInfiniteRect(fromRect) && !IsEmptyRect(fromRect)) {
        // Render at the device's resolution when that is lower than the image's.
        const QRectF device = painter.deviceTransform().mapRect(inRect.toQRectF());
        const double sx = std::min(1.0, device.width() / double(fromRect.size.width));
        const double sy = std::min(1.0, device.height() / double(fromRect.size.height));
        if (sx < 1 || sy < 1) {
            QTransform reduce = QTransform::fromTranslate(-fromRect.origin.x, -fromRect.origin.y);
            reduce *= QTransform::fromScale(sx, sy);
            source = image.imageByCroppingToRect(fromRect).imageByApplyingTransform(reduce);
            region = Rect(0, 0, float(fromRect.size.width * sx), float(fromRect.size.height * sy));
        }
    }
    const QImage pixels = createImage(source, region);
    if (pixels.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(inRect.toQRectF(), pixels, QRectF(0, 0, region.size.width, region.size.height));
    painter.restore();
}
