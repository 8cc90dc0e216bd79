/*
 * Lets a splitter paint its dividers as an optional flat fill with a striped grip on top.
 * QSplitter calls createHandle for its handles, and each handle's paintEvent calls back into the
 * splitter's drawDividerInRect, so the colour is held once, in the view. The grip is a static
 * function that needs only a rectangle and an orientation, so a handle placed in another kind of
 * splitter still paints it.
 */
#include "Kit/DWSplitView.h"

#include <QPainter>

#include <cmath>

DWSplitView::DWSplitView(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent)
{
    // Without this call the handles would keep the style's width while dividerThickness() already
    // answered 12.
    setDividerThickness(kDefaultDividerThickness);
}

void DWSplitView::setDividerThickness(qreal thickness)
{
    // The negated test also turns away NaN, which fails every comparison. A refused value leaves
    // the previous thickness in force.
    if (!(thickness >= 0) || !std::isfinite(thickness))
        return;
    _dividerThickness = thickness;
    // Handles are whole pixels wide: 12.4 is kept as given but makes a handle of 12.
    setHandleWidth(int(std::lround(thickness)));
}

void DWSplitView::setDividerColor(const QColor& color)
{
    _dividerColor = color;
    for (int i = 0; i < count(); ++i)
        handle(i)->update();
}

void DWSplitView::drawDividerInRect(QPainter& painter, const QRectF& rect) const
{
    if (_dividerColor.isValid())
        painter.fillRect(rect, _dividerColor);
    drawGrip(painter, rect, orientation());
}

void DWSplitView::drawGrip(QPainter& painter, const QRectF& rect, Qt::Orientation orientation)
{
    if (!(rect.width() > 0) || !(rect.height() > 0) || !std::isfinite(rect.width()) || !std::isfinite(rect.height()))
        return;
    // Panes side by side have a vertical divider: lines run down it, stepping across.
    const bool verticalDivider = orientation == Qt::Horizontal;
    const QPointF step = verticalDivider ? QPointF(2, 0) : QPointF(0, 2);
    const QPointF line = verticalDivider ? QPointF(0, 24) : QPointF(24, 0);
    const QPointF across = verticalDivider ? QPointF(1, 0) : QPointF(0, 1);
    const QPointF centre = rect.center();
    // In a 12 × 200 vertical divider the centre is (6, 100), so start is (4.5, 76.5). Black lines
    // fall at x = 4.5, 6.5 and 8.5 and grey ones at 5.5, 7.5 and 9.5, which fills columns 4 to 9
    // and leaves 3 free on each side.
    QPointF start(std::round(centre.x() - step.x() - line.x()) + 0.5, std::round(centre.y() - step.y() - line.y()) + 0.5);
    painter.save();
    // Lines on half-pixel centres cover whole pixels exactly.
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QPen blackPen(Qt::black, 1, Qt::SolidLine, Qt::FlatCap);
    const QPen greyPen(QColor::fromRgbF(0.5f, 0.5f, 0.5f), 1, Qt::SolidLine, Qt::FlatCap);
    for (int i = 0; i < 3; ++i) {
        painter.setPen(blackPen);
        painter.drawLine(QLineF(start, start + line));
        painter.setPen(greyPen);
        painter.drawLine(QLineF(start + across, start + across + line));
        start += step;
    }
    painter.restore();
}

QSplitterHandle* DWSplitView::createHandle()
{
    return new DWSplitViewHandle(orientation(), this);
}

DWSplitViewHandle::DWSplitViewHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent)
{
}

void DWSplitViewHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (const auto* split = qobject_cast<const DWSplitView*>(splitter()))
        split->drawDividerInRect(painter, QRectF(rect()));
    else
        DWSplitView::drawGrip(painter, QRectF(rect()), orientation());
}
