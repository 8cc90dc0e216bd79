/*
 * Paints the card's picture and turns a left press followed by enough movement into a drag of the
 * card's element. The element isn't stored here: dragData climbs through the box to the card and
 * asks it for its object at that moment, so the drag carries what the card holds now.
 */
#include "Palettes/StyleBrowserImageView.h"

#include "Canvas/ComicPasteboard.h"
#include "Kit/DWDragImage.h"
#include "Model/Element.h"
#include "Palettes/StyleBrowserItemView.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

StyleBrowserImageView::StyleBrowserImageView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void StyleBrowserImageView::setImage(const QImage& image)
{
    _image = image;
    update();
}

StyleBrowserItemView* StyleBrowserImageView::itemView() const
{
    // The view sits in the image box, which sits in the card.
    QWidget* box = parentWidget();
    return box ? qobject_cast<StyleBrowserItemView*>(box->parentWidget()) : nullptr;
}

// The caller owns the result; startDrag hands it to the QDrag, which takes it over.
QMimeData* StyleBrowserImageView::dragData() const
{
    StyleBrowserItemView* card = itemView();
    auto* element = card ? dynamic_cast<Element*>(card->object().get()) : nullptr;
    if (!element)
        return nullptr;
    auto* data = new QMimeData;
    ComicPasteboard::writePrototypeElement(data, element);
    return data;
}

Qt::DropAction StyleBrowserImageView::startDrag()
{
    QMimeData* data = dragData();
    if (!data)
        return Qt::IgnoreAction;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const Qt::DropAction result = DWDragImage::execDrag(*drag, _image, Qt::CopyAction, Qt::CopyAction);
    drag->deleteLater();
    return result;
}

void StyleBrowserImageView::paintEvent(QPaintEvent*)
{
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Measured in points, not pixels, so a high-density picture keeps its intended size. A 60 x 40
    // picture in a 120 x 80 view stays 60 x 40 and is drawn at (30, 20).
    const QSizeF picture = _image.deviceIndependentSize();
    QSizeF fitted = picture.scaled(size(), Qt::KeepAspectRatio);
    // Never blown up beyond its own size: small prototypes stay crisp.
    if (fitted.width() > picture.width())
        fitted = picture;
    const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawImage(target, _image);
}

void StyleBrowserImageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    _pressPoint = event->position().toPoint();
    event->accept();
}

void StyleBrowserImageView::mouseMoveEvent(QMouseEvent* event)
{
    if (!_pressed || (event->position().toPoint() - _pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the drag, which blocks and may swallow the release; otherwise later moves
    // would start another drag.
    _pressed = false;
    startDrag();
}

void StyleBrowserImageView::mouseReleaseEvent(QMouseEvent* event)
{
    _pressed = false;
    QWidget::mouseReleaseEvent(event);
}
