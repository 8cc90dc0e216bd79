#include "Kit/DWDial.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

DWDial::DWDial(QWidget* parent) : QDial(parent)
{
    setWrapping(true);
}

int DWDial::valueAtPoint(const QPointF& point) const
{
    // The dial is the circle in the square at the top left of the frame inset by 3.
    const QRectF r = QRectF(rect()).adjusted(3, 3, -3, -3);
    const qreal s = std::min(r.width(), r.height());
    const QPointF centre(r.x() + s / 2, r.y() + s / 2);
    const qreal dx = point.x() - centre.x();
    const qreal dy = point.y() - centre.y();
    if (dx == 0 && dy == 0)
        return value();
    // Clockwise from the top, in degrees 0 to 360.
    qreal degrees = std::atan2(dx, -dy) * 180.0 / M_PI;
    if (degrees < 0)
        degrees += 360;
    const qreal range = qreal(maximum()) - minimum();
    const int v = minimum() + int(std::lround(degrees / 360.0 * range));
    // A full turn comes back to the minimum.
    return v > maximum() ? minimum() : v;
}

void DWDial::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    _tracking = true;
    setSliderDown(true);
    setSliderPosition(valueAtPoint(event->position()));
    event->accept();
}

void DWDial::mouseMoveEvent(QMouseEvent* event)
{
    if (!_tracking || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    setSliderPosition(valueAtPoint(event->position()));
    event->accept();
}

void DWDial::mouseReleaseEvent(QMouseEvent* event)
{
    if (!_tracking || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _tracking = false;
    setSliderPosition(valueAtPoint(event->position()));
    setSliderDown(false);
    event->accept();
}
