/*
 * Shows camera frames that it does not store: each paint and each press asks the controller for
 * its last corrected image, so the controller only has to call update() when a new one is ready.
 * previewBounds() places the picture for painting and also sizes the drag picture. The message is
 * painted only while there is no frame.
 */
#include "Starters/ImageSourceCaptureView.h"

#include "Documents/ComicDocument.h"
#include "Kit/DWDragImage.h"
#include "Starters/ImageSourceController.h"

#include <QBuffer>
#include <QDrag>
#include <QImageWriter>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

ImageSourceCaptureView::ImageSourceCaptureView(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"captureView"_s);
    setMinimumSize(80, 60);
    // paintEvent fills the whole rectangle, so Qt need not clear the background first; a paint
    // that left parts out would show garbage there.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageSourceCaptureView::setMessage(const QString& message)
{
    if (_message == message)
        return;
    _message = message;
    update();
}

QRect ImageSourceCaptureView::previewBounds() const
{
    const QImage frame = _controller ? _controller->lastPreviewImage() : QImage();
    if (frame.isNull())
        return rect();
    // A 640x480 frame in a 320x300 view is fitted to 320x240 and placed at (0, 30).
    const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QMimeData* ImageSourceCaptureView::mimeDataForFrame(const QImage& frame)
{
    if (frame.isNull())
        return nullptr;
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.write(frame))
        return nullptr;
    // Made only once the encoding worked; the caller owns it until a drag takes it over.
    auto* data = new QMimeData;
    data->setData(u"image/tiff"_s, tiff);
    return data;
}

QImage ImageSourceCaptureView::dragPictureForFrame(const QImage& frame) const
{
    if (frame.isNull())
        return QImage();
    QImage picture(frame.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setOpacity(kDragOpacity);
    painter.drawImage(QRect(QPoint(), frame.size()), frame);
    return picture;
}

void ImageSourceCaptureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage frame = _controller ? _controller->lastPreviewImage() : QImage();
    if (!frame.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(previewBounds(), frame);
        return;
    }
    if (!_message.isEmpty()) {
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, _message);
    }
}

void ImageSourceCaptureView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses after the controller is gone, get the default handling.
    if (event->button() != Qt::LeftButton || !_controller) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The frame of the moment of the press: a frozen one while frozen.
    const QImage frame = _controller->lastPreviewImage();
    // Encoded before the drag starts, so frames arriving meanwhile do not change what is dropped.
    QMimeData* data = mimeDataForFrame(frame);
    if (!data)
        return;
    // Shown at the preview's size, centred on the pointer; it slides back when refused.
    const QImage picture =
        dragPictureForFrame(frame).scaled(previewBounds().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    auto* drag = new QDrag(this);
    // The drag owns the data from here.
    drag->setMimeData(data);
    DWDragImage::execDrag(*drag, picture, Qt::CopyAction, Qt::CopyAction);
}
