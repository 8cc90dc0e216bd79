/*
 * Draws grip lines while the mouse is over the strip and moves the whole top-level window by it.
 * Hovering only flips a flag and repaints. A left press first cuts the link to the parent window,
 * then hands the drag to the move tracker, which the later move and release events feed.
 */
#include "Kit/DWPseudoTitlebar.h"

#include "Kit/ChildWindowLink.h"

#include <QMouseEvent>
#include <QPainter>

DWPseudoTitlebar::DWPseudoTitlebar(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
}

void DWPseudoTitlebar::setMouseOver(bool mouseOver)
{
    _mouseOver = mouseOver;
    update();
}

void DWPseudoTitlebar::enterEvent(QEnterEvent* event)
{
    setMouseOver(true);
    QWidget::enterEvent(event);
}

void DWPseudoTitlebar::leaveEvent(QEvent* event)
{
    setMouseOver(false);
    QWidget::leaveEvent(event);
}

void DWPseudoTitlebar::paintEvent(QPaintEvent*)
{
    if (!_mouseOver)
        return;
    QPainter painter(this);
    // A one-point line centred on a half coordinate fills exactly one pixel row. At height 16 the
    // lines lie at 5.5, 10.5 and 15.5.
    painter.setPen(QPen(Qt::black, 1.0));
    // Grip lines every 5 points from the top, on whole pixels.
    for (int o = 5; o < height(); o += 5)
        painter.drawLine(QPointF(0, o + 0.5), QPointF(width(), o + 0.5));
}

void DWPseudoTitlebar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Moved by hand, the palette no longer follows its parent window.
    if (auto* link = window()->findChild<ChildWindowLink*>(QString(), Qt::FindDirectChildrenOnly))
        link->detach();
    _move.press(window(), event);
    event->accept();
}

void DWPseudoTitlebar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves the tracker does not take, such as plain hovering, go on to the base class.
    if (!_move.drag(window(), event))
        QWidget::mouseMoveEvent(event);
}

void DWPseudoTitlebar::mouseReleaseEvent(QMouseEvent* event)
{
    _move.release();
    QWidget::mouseReleaseEvent(event);
}
