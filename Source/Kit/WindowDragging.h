// Moving and resizing frameless windows by hand: the window system's own move or resize when
// the platform offers one (so that snapping and screen edges behave as the desktop's windows
// do), else following the mouse. Main thread only.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QMouseEvent;
class QWidget;

namespace Kit {

// Follows one press-drag-release of the mouse that moves a window.
class WindowMoveTracker
{
public:
    // On a left press: asks the window system to move the window; when it cannot, the tracker
    // moves it on the drags that follow.
    void press(QWidget* window, const QMouseEvent* event);
    // On a drag: moves the window by the mouse's movement since the last event. Answers whether
    // the drag was the tracker's.
    bool drag(QWidget* window, const QMouseEvent* event);
    void release() { _tracking = false; }
    bool isTracking() const { return _tracking; }
    // Whether the window system's own move may be used (off in tests that check the fallback).
    static void setSystemMoveAllowed(bool allowed);

private:
    bool _tracking = false;
    QPoint _lastGlobal;
};

// The frame a corner grip gives: direction 0 top left, 1 top right, 2 bottom right, 3 bottom
// left; delta the mouse movement (y down). The frame is unchanged for another direction or when
// the result is smaller than minimum.
QRect resizedFrame(const QRect& frame, int direction, QPoint delta, const QSize& minimum);

} // namespace Kit
