/*
 * Paints a widget's background as one rounded path filled twice, first with the plate colour, then
 * with the translucent shade over it; paintEvent hands the widget's own rectangle to drawRect,
 * which also works with a caller's painter.
 */
#include "Canvas/ToolbarView.h"

#include "Platform/Drawing/Color+DWAdditions.h"

#include <QPainter>
#include <QPainterPath>

ToolbarView::ToolbarView(QWidget* parent) : QWidget(parent)
{
    // The corners outside the rounded plate stay unpainted, so what lies behind the widget has to
    // show through there.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

Color ToolbarView::color() const
{
    return _color ? *_color : vestrelGrey1();
}

void ToolbarView::setColor(const Color& color)
{
    _color = color;
    update();
}

const QGradientStops& ToolbarView::gradient()
{
    static const QGradientStops stops = {
        {0.0, QColor::fromRgbF(1, 1, 1, 0.1f)},
        {0.5, QColor::fromRgbF(0, 0, 0, 0)},
        {0.6, QColor::fromRgbF(0, 0, 0, 0)},
        {1.0, QColor::fromRgbF(0, 0, 0, 0.4f)},
    };
    return stops;
}

void ToolbarView::drawRect(QPainter& painter, const QRectF& rect) const
{
    QPainterPath plate;
    plate.addRoundedRect(rect, kCornerRadius, kCornerRadius);
    // Saved and restored so that the antialiasing hint doesn't leak into the caller's later
    // drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(plate, color().toQColor());
    // Downwards on screen: the light end at the top edge.
    QLinearGradient shade(rect.topLeft(), rect.bottomLeft());
    shade.setStops(gradient());
    painter.fillPath(plate, shade);
    painter.restore();
}

void ToolbarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawRect(painter, QRectF(rect()));
}
