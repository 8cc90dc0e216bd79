/*
 * Draws a grey line with a light one beneath it, then covers both ends with gradients made from
 * the surrounding colour.
 */
#include "Kit/DWSeparatorView.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QPainter>

DWSeparatorView::DWSeparatorView(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(3);
}

Color DWSeparatorView::bgColor() const
{
    return Kit::ancestorColor(this);
}

void DWSeparatorView::drawRect(QPainter& painter) const
{
    const QRectF bounds(rect());
    // Centres a band 3 high and moves it down by half a point: in a view 11 high it starts at 4.5.
    const QRectF s(bounds.x(), bounds.y() + (bounds.height() - 3) / 2 + 0.5, bounds.width(), 3);
    painter.fillRect(QRectF(s.x(), s.y(), s.width(), 1), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f));
    painter.fillRect(QRectF(s.x(), s.y() + 1, s.width(), 1), Kit::white(0.4));
    // Each separator fades into the colour where it sits.
    const QGradientStops fade = KitGradients::separator(bgColor().toQColor());
    // These must follow the lines, since they hide the ends by painting over them; the right one
    // is turned by 180 degrees.
    Kit::drawGradient(painter, QRectF(s.x(), s.y(), kFadeLength, 3), fade, 0);
    Kit::drawGradient(painter, QRectF(s.right() - kFadeLength, s.y(), kFadeLength, 3), fade, 180);
}

void DWSeparatorView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter);
}
