/*
 * Hands one can's preview to the views that ask for it. A request gets the preview if it is in;
 * otherwise it gets the placeholder at once and its callback is queued, and the first such request
 * starts a worker that reads the file. The picture comes back through a weak pointer, is stored
 * under the mutex and goes to the queued callbacks. The callback list and the request flag have no
 * lock, so requests and the delivery belong on the main thread.
 */
#include "Starters/SprayCanBrowserItem.h"

#include "Model/StyledObject.h"
#include "Platform/Core/Log.h"
#include "Starters/SprayCanController.h"

#include <QPainter>
#include <QPixmap>

using namespace Qt::StringLiterals;

const QString SprayCanImagesKey = u"images"_s;
const QString SprayCanPreviewImageKey = u"previewImage"_s;
const QString SprayCanCursorImageKey = u"cursorImage"_s;

std::shared_ptr<SprayCanBrowserItem> SprayCanBrowserItem::initWithImages(const QVariantMap& images,
                                                                         const QVariantMap& defaultProperties)
{
    // std::make_shared cannot reach the private constructor, hence new. The shared_ptr must own
    // the item, or weak_from_this() gives an empty pointer and the preview is lost.
    return std::shared_ptr<SprayCanBrowserItem>(new SprayCanBrowserItem(images, defaultProperties));
}

SprayCanBrowserItem::SprayCanBrowserItem(const QVariantMap& images, const QVariantMap& defaultProperties)
    : _allImageURLs(images.value(SprayCanImagesKey).toStringList()),
      _defaultProperties(defaultProperties),
      _previewImageURL(images.value(SprayCanPreviewImageKey).toString())
{
    _cursor = makeCursor(images.value(SprayCanCursorImageKey).toString());
}

QCursor SprayCanBrowserItem::makeCursor(const QString& path)
{
    const QImage picture = path.isEmpty() ? QImage() : SprayCanController::readPictureAtPath(path);
    if (picture.isNull())
        return QCursor(Qt::CrossCursor);
    // A new QImage has undefined pixels, so it is cleared first. The picture is stretched to the
    // square whatever its proportions.
    QImage image(kCursorSide, kCursorSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(0, 0, kCursorSide, kCursorSide), picture);
    painter.end();
    return QCursor(QPixmap::fromImage(image), kCursorSide / 2, kCursorSide / 2);
}

QImage SprayCanBrowserItem::fastPreviewImageRepresentation(QSize size)
{
    static std::mutex placeholderMutex;
    static QImage placeholder;
    // Held while drawing too, so two first callers cannot both make the picture. An empty size
    // returns a null image and leaves the making to a later call.
    std::lock_guard lock(placeholderMutex);
    if (placeholder.isNull() && !size.isEmpty()) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        StyledObject::drawPlaceholderInRect(
            painter, InsetRect(Rect(0, 0, float(size.width()), float(size.height())), kPlaceholderInset, kPlaceholderInset));
        painter.end();
        placeholder = image;
    }
    return placeholder;
}

QImage SprayCanBrowserItem::imageRepresentation() const
{
    std::lock_guard lock(_previewMutex);
    return _preview;
}

void SprayCanBrowserItem::generateImageRepresentationForView(QSize size, const ImageDelivery& deliver)
{
    const QImage preview = imageRepresentation();
    if (!preview.isNull()) {
        if (deliver)
            deliver(preview);
        return;
    }
    if (deliver)
        _deliveries.push_back(deliver);
    const QImage placeholder = fastPreviewImageRepresentation(size);
    if (deliver && !placeholder.isNull())
        deliver(placeholder);
    // Not reset after a failed read, so an unreadable file is tried once.
    if (_requested)
        return;
    _requested = true;
    _waiting = true;
    const std::weak_ptr<SprayCanBrowserItem> weak = weak_from_this();
    const QString path = _previewImageURL;
    // The worker touches only the file: the item (and its cursor) is only ever let go of on the
    // main thread.
    deliverFromWorker([path] { return SprayCanController::readPictureAtPath(path); },
                      [weak](const QImage& picture) {
                          if (const std::shared_ptr<SprayCanBrowserItem> item = weak.lock()) {
                              {
                                  // The inner scope frees the mutex before the callbacks run: one
                                  // that calls imageRepresentation() would otherwise lock it
                                  // twice.
                                  std::lock_guard lock(item->_previewMutex);
                                  item->_preview = picture;
                              }
                              item->_waiting = false;
                              item->_updateView(picture);
                          }
                      });
}

void SprayCanBrowserItem::_updateView(const QImage& preview)
{
    std::vector<ImageDelivery> deliveries;
    // Emptied before the loop, so a callback that makes a new request cannot change the list being
    // walked.
    deliveries.swap(_deliveries);
    // An unreadable preview leaves the placeholder the strip already shows.
    if (preview.isNull())
        return;
    for (const ImageDelivery& deliver : deliveries)
        if (deliver)
            deliver(preview);
}
