/*
 * Fills the view with one colour and lays a gradient band along the left edge, the right edge or
 * both. The setters store a value and repaint; drawRect() fills only the dirty area and skips
 * bands outside it.
 */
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
    // findChildren() searches all levels, so nested controls are repainted as well.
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
    // The bands are white light over any colour: each is drawn once per size and kept.
    const auto band = [&](qreal left, qreal angle) {
        // The inset narrows the band from both sides: width 10 with inset 2 leaves 6, and an inset
        // of 5 leaves no band.
        const QRectF r = QRectF(left, bounds.y(), _borderWidth, bounds.height()).adjusted(_borderInset, 0, -_borderInset, 0);
        if (!(r.width() > 0) || !(r.height() > 0) || !r.intersects(dirty))
            return;
        // The cached picture needs whole coordinates, so the band's fractional offset within it
        // goes into the key.
        const QRect whole = r.toAlignedRect();
        Kit::drawCached(painter, whole.topLeft(), whole.size(),
                        QStringLiteral("band|%1|%2|%3").arg(r.x() - whole.x()).arg(r.width()).arg(angle), [&](QPainter& p) {
                            Kit::drawGradient(p, r.translated(-whole.topLeft()), gradient(), angle);
                        });
    };
    if (_showLeftBorder)
        band(bounds.x(), 0);
    if (_showRightBorder)
        band(bounds.right() - _borderWidth, 180);
}

void DWSmoothBorderView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, QRectF(event->rect()));
}
