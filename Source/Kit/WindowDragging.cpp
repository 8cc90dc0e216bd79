/*
 * Moves a window by handing the drag to the window system or by adding up mouse steps, and
 * computes the frame for a corner resize. A press decides which way the move goes, and later drags
 * act only if that press left the tracker tracking.
 */
#include "Kit/WindowDragging.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace Kit {

namespace {
bool systemMoveAllowed = true;
}

void WindowMoveTracker::setSystemMoveAllowed(bool allowed)
{
    systemMoveAllowed = allowed;
}

void WindowMoveTracker::press(QWidget* window, const QMouseEvent* event)
{
    _tracking = false;
    if (!window || event->button() != Qt::LeftButton)
        return;
    if (systemMoveAllowed && window->windowHandle() && window->windowHandle()->startSystemMove())
        return;
    _tracking = true;
    // Global positions, because local ones would shift as the window moves under the mouse.
    _lastGlobal = event->globalPosition().toPoint();
}

bool WindowMoveTracker::drag(QWidget* window, const QMouseEvent* event)
{
    if (!_tracking || !window)
        return false;
    const QPoint global = event->globalPosition().toPoint();
    const QPoint delta = global - _lastGlobal;
    _lastGlobal = global;
    if (!delta.isNull())
        window->move(window->pos() + delta);
    return true;
}

QRect resizedFrame(const QRect& frame, int direction, QPoint delta, const QSize& minimum)
{
    int x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const int dx = delta.x(), dy = delta.y();
    switch (direction) {
    // The opposite corner stays put: dx = 10 moves x right by 10 and narrows w by 10.
    case 0: x += dx; w -= dx; y += dy; h -= dy; break;
    case 1: w += dx; y += dy; h -= dy; break;
    case 2: w += dx; h += dy; break;
    case 3: x += dx; w -= dx; h += dy; break;
    default: return frame;
    }
    // Refuses the whole step instead of clamping it.
    if (w < minimum.width() || h < minimum.height())
        return frame;
    return QRect(x, y, w, h);
}

} // namespace Kit
