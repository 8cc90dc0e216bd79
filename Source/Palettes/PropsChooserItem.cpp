/*
 * Makes a picture file's thumbnail the first time it is asked for and keeps it in a shared slot,
 * from which later requests are answered at once with whatever it holds by then.
 */
#include "Palettes/PropsChooserItem.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <memory>

PropsChooserItem::PropsChooserItem(const QString& path, unsigned index)
    : _path(path), _index(index)
{
}

QString PropsChooserItem::imageTitle() const
{
    // Only the last suffix goes: "wolf.small.png" gives "wolf.small".
    return QFileInfo(_path).completeBaseName();
}

QImage PropsChooserItem::makeThumbnail(const QString& path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the file, so the proportions below are those of the
    // upright picture.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return QImage();
    const qreal aspect = qreal(picture.width()) / picture.height();
    // A 200 x 100 picture becomes 64 x 32. For 1000 x 5 the height rounds to 0 and is raised to 1,
    // since an empty image cannot be painted on.
    const QSize size = aspect > 1 ? QSize(kThumbnailSide, std::max(1, qRound(kThumbnailSide / aspect)))
                                  : QSize(std::max(1, qRound(kThumbnailSide * aspect)), kThumbnailSide);
    QImage thumbnail(size, QImage::Format_ARGB32_Premultiplied);
    thumbnail.fill(Qt::transparent);
    QPainter painter(&thumbnail);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return thumbnail;
}

void PropsChooserItem::generateImageRepresentationForView(QSize, const ImageDelivery& deliver)
{
    if (_asked || !_thumbnail->isNull()) {
        deliver(*_thumbnail);
        return;
    }
    _asked = true;
    // Copied so that the work does not touch the item, which may be gone by then.
    const QString path = _path;
    deliverFromWorker([path] { return makeThumbnail(path); },
                      [slot = _thumbnail, deliver](const QImage& thumbnail) {
                          *slot = thumbnail;
                          deliver(thumbnail);
                      });
}
