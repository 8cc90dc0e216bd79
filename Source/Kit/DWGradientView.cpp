/*
 * Draws what the base view draws, without its right border, then strokes the widget's whole
 * outline on top of it.
 */
#include "Kit/DWGradientView.h"

#include "Kit/KitGradients.h"

#include <QPainter>
#include <QPainterPath>

DWGradientView::DWGradientView(QWidget* parent) : DWSmoothBorderView(parent)
{
    setShowRightBorder(false);
}

void DWGradientView::drawRect(QPainter& painter, const QRectF& dirty) const
{
    DWSmoothBorderView::drawRect(painter, dirty);
    QPainterPath bounds;
    bounds.addRect(QRectF(rect()));
    Kit::strokeOutline(painter, bounds, 0.5);
}
