#include "Kit/DWSmoothBorderView.h"

#include "Kit/KitGradients.h"

#include <QPaintEvent>
#include <QPainter>

DWSmoothBorderView::DWSmoothBorderView(QWidget* parent) : QWidget(parent), _color(Kit::greyFallback())
{
}

void DWSmoothBorderView::setColor(const Color& color)
{
    _color = color;
    // The controls inside paint from this colour too.
    update();
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void DWSmoothBorderView::setShowLeftBorder(bool show)
{
    _showLeftBorder = show;
    update();
}

void DWSmoothBorderView::setShowRightBorder(bool show)
{
    _showRightBorder = show;
    update();
}

void DWSmoothBorderView::setBorderWidth(qreal width)
{
    _borderWidth = width;
    update();
}

void DWSmoothBorderView::setBorderInset(qreal inset)
{
    _borderInset = inset;
    update();
}

const QGradientStops& DWSmoothBorderView::gradient()
{
    return KitGradients::smoothBorder();
}

void DWSmoothBorderView::drawRect(QPainter& painter, const QRectF& dirty) const
{
    painter.fillRect(dirty, _color.toQColor());
    const QRectF bounds(rect());
    if (_showLeftBorder) {
        const QRectF band = QRectF(bounds.x(), bounds.y(), _borderWidth, bounds.height()).adjusted(_borderInset, 0, -_borderInset, 0);
        Kit::drawGradient(painter, band, gradient(), 0);
    }
    if (_showRightBorder) {
        const QRectF band = QRectF(bounds.right() - _borderWidth, bounds.y(), _borderWidth, bounds.height())
                                .adjusted(_borderInset, 0, -_borderInset, 0);
        Kit::drawGradient(painter, band, gradient(), 180);
    }
}

void DWSmoothBorderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, QRectF(event->rect()));
}
