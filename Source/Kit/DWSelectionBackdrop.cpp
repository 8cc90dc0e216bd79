/*
 * Paints a flat ground in the surrounding colour, then a gradient and an outline in a rounded
 * shape over the whole view.
 */
#include "Kit/DWSelectionBackdrop.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QPaintEvent>
#include <QPainter>

DWSelectionBackdrop::DWSelectionBackdrop(QWidget* parent) : QWidget(parent)
{
}

Color DWSelectionBackdrop::bgColor() const
{
    return Kit::ancestorColor(this);
}

void DWSelectionBackdrop::drawRect(QPainter& painter, const QRectF& dirty) const
{
    // The ground comes first because the corners outside the rounded outline are left showing it.
    painter.fillRect(dirty, bgColor().toQColor());
    const QPainterPath outline = Kit::roundedOutline(QRectF(rect()), 2);
    Kit::drawGradient(painter, outline, KitGradients::selectionBackdrop(), -90);
    Kit::strokeOutline(painter, outline);
}

void DWSelectionBackdrop::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    drawRect(painter, QRectF(event->rect()));
}
