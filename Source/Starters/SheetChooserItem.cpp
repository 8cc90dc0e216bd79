/*
 * Turns a sheet into a small picture for the grids and the menu. A first request draws or reuses
 * the shared placeholder, hands it over and queues one render; the worker draws the sheet's
 * contents into a local picture, stores it under the mutex and posts to the main thread, where
 * updateView passes it on. The mutex is held to read or change the shared state, but not while a
 * delivery callback runs. Items have to live in a shared_ptr, since the queued blocks find them
 * again through weak_from_this.
 */
#include "Starters/SheetChooserItem.h"

#include "Foundation/DWImage.h"
#include "Model/Sheet.h"
#include "Model/StyledObject.h"
#include "Platform/Drawing/Compositing.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/OperationQueue.h"

#include <QAction>
#include <QIcon>
#include <QPainter>

#include <cmath>

std::shared_ptr<SheetChooserItem> SheetChooserItem::initWithSheet(const std::shared_ptr<Sheet>& sheet, unsigned index)
{
    return std::shared_ptr<SheetChooserItem>(new SheetChooserItem(sheet, index));
}

SheetChooserItem::SheetChooserItem(const std::shared_ptr<Sheet>& sheet, unsigned index) : _sheet(sheet), _index(index)
{
}

SheetChooserItem::~SheetChooserItem() = default;

std::shared_ptr<Sheet> SheetChooserItem::sheet() const
{
    std::lock_guard lock(_thumbnailMutex);
    return _sheet.lock();
}

void SheetChooserItem::setSheet(const std::shared_ptr<Sheet>& sheet)
{
    std::lock_guard lock(_thumbnailMutex);
    _sheet = sheet;
}

QImage SheetChooserItem::imageRepresentation() const
{
    std::lock_guard lock(_thumbnailMutex);
    return _realThumbnail ? _thumbnail : QImage();
}

QImage SheetChooserItem::thumbnail() const
{
    std::lock_guard lock(_thumbnailMutex);
    return _thumbnail;
}

bool SheetChooserItem::hasRealThumbnail() const
{
    std::lock_guard lock(_thumbnailMutex);
    return _realThumbnail;
}

OperationQueue& SheetChooserItem::thumbnailQueue()
{
    static OperationQueue queue;
    return queue;
}

// The smaller ratio wins so that both sides fit: 1024 × 768 gives min(0.25, 0.333), so 256 × 192.
// Small sheets are not enlarged, and a side of zero or less yields Size().
Size SheetChooserItem::fittedThumbnailSize(Size sheetSize)
{
    if (sheetSize.width <= 0 || sheetSize.height <= 0)
        return Size();
    if (sheetSize.width <= kMaxThumbnailSide && sheetSize.height <= kMaxThumbnailSide)
        return sheetSize;
    const float scale = std::min(kMaxThumbnailSide / sheetSize.width, kMaxThumbnailSide / sheetSize.height);
    return Size(sheetSize.width * scale, sheetSize.height * scale);
}

QImage SheetChooserItem::fastFakeThumbnailInRect(const QRect& rect)
{
    static std::mutex placeholderMutex;
    static QImage placeholder;
    // Held through the drawing as well, so two threads asking first together make one picture. An
    // empty rect before that returns a null picture and leaves the making to a later request.
    std::lock_guard lock(placeholderMutex);
    if (placeholder.isNull() && !rect.isEmpty()) {
        QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        StyledObject::drawPlaceholderInRect(painter, Rect(0, 0, float(rect.width()), float(rect.height())));
        painter.end();
        placeholder = image;
    }
    return placeholder;
}

QImage SheetChooserItem::menuImage(const QImage& thumbnail)
{
    QImage image(kMenuImageSide, kMenuImageSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (thumbnail.isNull())
        return image;
    const Rect fitted = DWFitRectInRect(Rect(0, 0, float(thumbnail.width()), float(thumbnail.height())),
                                        Rect(0, 0, kMenuImageSide, kMenuImageSide), false);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(fitted.toQRectF(), thumbnail);
    return image;
}

void SheetChooserItem::generateImageRepresentationForView(QSize size, const ImageDelivery& deliver)
{
    QImage now;
    bool queue = false;
    {
        // Looking for the real thumbnail and joining _deliveries happen under one lock, so a
        // callback is either served from _thumbnail here or found by updateView later; none falls
        // between.
        std::lock_guard lock(_thumbnailMutex);
        if (_realThumbnail) {
            now = _thumbnail;
        } else {
            if (deliver)
                _deliveries.push_back(deliver);
            if (!_requested) {
                _requested = true;
                queue = true;
                // The placeholder takes the sheet's proportions in the grid's tile.
                const std::shared_ptr<Sheet> sheet = _sheet.lock();
                const Size sheetSize = sheet ? sheet->frame().size : Size(float(size.width()), float(size.height()));
                const Rect fitted = DWFitRectInRect(Rect(Point(), sheetSize),
                                                    Rect(0, 0, float(size.width()), float(size.height())), false);
                // A very flat sheet can round to nothing: 1000 × 2 in a 100 × 100 tile fits as 100
                // × 0.2, and max makes that one pixel high.
                _thumbnail = fastFakeThumbnailInRect(
                    QRect(0, 0, std::max(1, int(std::lround(fitted.size.width))), std::max(1, int(std::lround(fitted.size.height)))));
            }
            now = _thumbnail;
        }
    }
    if (deliver && !now.isNull())
        deliver(now);
    if (!queue)
        return;
    // Set before the block is queued; set afterwards, it could overwrite the false of a render
    // that had already finished.
    _waiting = true;
    const std::weak_ptr<SheetChooserItem> weak = weak_from_this();
    thumbnailQueue().addOperationWithBlock([weak] {
        if (const std::shared_ptr<SheetChooserItem> item = weak.lock())
            item->generateRealThumbnail();
    });
}

void SheetChooserItem::generateRealThumbnail()
{
    std::shared_ptr<Sheet> sheet = this->sheet();
    if (!sheet) {
        _waiting = false;
        return;
    }
    QImage picture;
    if (const std::shared_ptr<DWImage> contents = sheet->generateFrameContentsCache()) {
        const Size size = fittedThumbnailSize(contents->size());
        // Rounded up so the last partial row has a pixel: a 1200 × 800 picture fits as 256 ×
        // 170.67 and gets 171 rows.
        const QSize pixels(int(std::ceil(size.width)), int(std::ceil(size.height)));
        if (!pixels.isEmpty()) {
            picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            contents->drawInRect(painter, Rect(0, 0, size.width, size.height), CompositingOperation::Copy, 1.0f);
        }
    }
    if (!picture.isNull()) {
        std::lock_guard lock(_thumbnailMutex);
        _thumbnail = picture;
        _realThumbnail = true;
    }
    // The sheet's last reference, should its owner have let go meanwhile, goes on the main thread.
    const std::weak_ptr<SheetChooserItem> weak = weak_from_this();
    const bool made = !picture.isNull();
    // Posted even when no picture was made, because the block also carries the sheet's reference
    // off the worker. The lambda is mutable so that it can reset that reference before updateView.
    MainThread::performAsync([weak, made, sheet = std::move(sheet)]() mutable {
        sheet.reset();
        if (const std::shared_ptr<SheetChooserItem> item = weak.lock(); item && made)
            item->updateView();
    });
    _waiting = false;
}

void SheetChooserItem::updateView()
{
    std::vector<ImageDelivery> deliveries;
    QImage picture;
    {
        std::lock_guard lock(_thumbnailMutex);
        if (!_realThumbnail)
            return;
        // Taken out of the item, so each callback gets the real picture once, and called after the
        // lock is gone, so one may ask this item for its thumbnail without blocking itself.
        deliveries.swap(_deliveries);
        picture = _thumbnail;
    }
    for (const ImageDelivery& deliver : deliveries)
        if (deliver)
            deliver(picture);
    if (_menuItem)
        _menuItem->setIcon(QIcon(QPixmap::fromImage(menuImage(picture))));
}
