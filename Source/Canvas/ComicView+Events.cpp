// The canvas's mouse and key handling: presses to the delegate or the pan of the hand tool,
// drag sessions with their undo group, autoscroll, and the ways a drag is broken off.
#include "Canvas/ComicView.h"

#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The hand tool's drag: the content follows the pointer one to one on screen.
class PanSession : public DragSession
{
public:
    PanSession(ComicView* view, QPointF start) : _view(view), _last(start) {}

    void move(Point, const CanvasEvent& event) override
    {
        const QPointF delta = event.viewportPosition - _last;
        _last = event.viewportPosition;
        const float scale = _view->screenScale();
        if (delta.isNull() || !(scale > 0))
            return;
        // The scroll moves the pixels already drawn and repaints what it uncovers.
        const Rect visible = _view->documentVisibleRect();
        _view->scrollRectToVisible(OffsetRect(visible, float(-delta.x()) / scale, float(-delta.y()) / scale));
    }
    void finish(Point, Qt::KeyboardModifiers, bool) override {}
    std::optional<QCursor> cursor() const override { return QCursor(Qt::ClosedHandCursor); }

private:
    ComicView* _view;
    QPointF _last;
};

}  // namespace

void ComicView::_setUpEvents()
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    _autoscrollTimer.setInterval(kAutoscrollInterval);
    connect(&_autoscrollTimer, &QTimer::timeout, this, [this] { _autoscrollStep(); });
    // Rectangles are made pixel-aligned at the zoom they were added at, and the editors' areas
    // follow their handles, which keep their size on screen.
    connect(this, &RZZoomView::scaleChanged, this, [this] {
        invalidateCursorRects();
        updateTrackingAreas();
    });
}

Point ComicView::_pointFromViewport(QPointF position) const
{
    return convertPointFromViewport(Point(float(position.x()), float(position.y())));
}

// ---- Undo groups ----

void ComicView::_openUndoGroup()
{
    if (_undoGroupOpen)
        return;
    UndoManager* manager = _delegate ? _delegate->undoManager() : nullptr;
    _pressUndoManager = manager;
    _undoGroupOpen = true;
    if (manager)
        manager->beginUndoGrouping();
}

void ComicView::_closeUndoGroup()
{
    if (!_undoGroupOpen)
        return;
    _undoGroupOpen = false;
    if (_pressUndoManager)
        _pressUndoManager->endUndoGrouping();
    _pressUndoManager = nullptr;
}

// ---- Drag sessions ----

bool ComicView::beginDragSession(std::unique_ptr<DragSession> session)
{
    if (!session)
        return false;
    if (_dragSession) {
        logFailure(QStringLiteral("ComicView: a drag session is already running; the new one is refused"));
        return false;
    }
    // A session started outside a press still undoes as one step.
    if (!_handlingPress)
        _openUndoGroup();
    _dragSession = std::move(session);
    _lastDragEvent.locationInView = _lastPointerLocation;
    _lastDragEvent.viewportPosition = _lastViewportPosition;
    _lastDragEvent.modifiers = _lastModifiers;
    if (std::optional<QCursor> cursor = _dragSession->cursor()) {
        pushCursor(*cursor);
        _sessionPushedCursor = true;
    }
    setEventTracking(true);
    return true;
}

void ComicView::cancelDragSession()
{
    if (_dragSession)
        _endDragSession(_lastDragEvent.locationInView, _lastDragEvent.modifiers, true);
}

void ComicView::_endDragSession(Point point, Qt::KeyboardModifiers modifiers, bool cancelled)
{
    if (!_dragSession)
        return;
    std::unique_ptr<DragSession> session = std::move(_dragSession);
    _autoscrollTimer.stop();
    QPointer<ComicView> guard(this);
    session->finish(point, modifiers, cancelled);
    if (!guard)
        return;
    // Ended from inside its own move (a question asked mid-drag runs an event loop that takes
    // the focus away): it goes once that move has returned.
    if (_sessionMoveDepth > 0)
        _endedSessions.push_back(std::move(session));
    session.reset();
    if (_sessionPushedCursor) {
        _sessionPushedCursor = false;
        popCursor();
    }
    setEventTracking(false);
    if (!_handlingPress)
        _closeUndoGroup();
    _updateCursor();
}

bool ComicView::autoscroll(const CanvasEvent& event)
{
    if (!_dragSession || _inAutoscrollStep)
        return false;
    const QPointF position = event.viewportPosition;
    const QRectF area = viewport()->rect();
    if (area.contains(position)) {
        _autoscrollTimer.stop();
        return false;
    }
    const bool scrolled = scrollTowards(position, kAutoscrollMaximumStep);
    if (!_autoscrollTimer.isActive())
        _autoscrollTimer.start();
    return scrolled;
}

void ComicView::_autoscrollStep()
{
    if (!_dragSession || viewport()->rect().contains(_lastViewportPosition.toPoint())) {
        _autoscrollTimer.stop();
        return;
    }
    if (!scrollTowards(_lastViewportPosition, kAutoscrollMaximumStep)) {
        _autoscrollTimer.stop();
        return;
    }
    // The content moved under a pointer standing still: the session hears of it as a move.
    CanvasEvent event = _lastDragEvent;
    event.type = CanvasEvent::Type::MouseDragged;
    event.viewportPosition = _lastViewportPosition;
    event.locationInView = _pointFromViewport(_lastViewportPosition);
    _lastPointerLocation = event.locationInView;
    _lastDragEvent = event;
    _inAutoscrollStep = true;
    QPointer<ComicView> guard(this);
    _moveSession(event.locationInView, event);
    if (guard)
        _inAutoscrollStep = false;
}

void ComicView::_moveSession(Point point, const CanvasEvent& event)
{
    DragSession* session = _dragSession.get();
    ++_sessionMoveDepth;
    QPointer<ComicView> guard(this);
    session->move(point, event);
    if (!guard)
        return;
    if (--_sessionMoveDepth == 0)
        _endedSessions.clear();
}

void ComicView::scrollContentsBy(int dx, int dy)
{
    // Everything drawn is anchored to the content: the drawn pixels move along and only the
    // uncovered strips are painted.
    viewport()->scroll(dx, dy);
    if (_inSpaceBarToPanMode)
        invalidateCursorRects();   // the open hand covers the visible area
}

// ---- Hand tool ----

void ComicView::setHandToolMode(bool handToolMode)
{
    if (_inSpaceBarToPanMode == handToolMode)
        return;
    _inSpaceBarToPanMode = handToolMode;
    invalidateCursorRects();
}

// ---- Mouse ----

void ComicView::mousePressEvent(QMouseEvent* event)
{
    _press(event, 1);
}

void ComicView::mouseDoubleClickEvent(QMouseEvent* event)
{
    _press(event, 2);
}

void ComicView::_press(QMouseEvent* event, int clickCount)
{
    event->accept();
    // Presses while a drag runs (another button, a second touch) are not the document's.
    if (event->button() != Qt::LeftButton || _dragSession || _handlingPress)
        return;
    const Point point = _pointFromViewport(event->position());
    _lastPointerLocation = point;
    _lastViewportPosition = event->position();
    _lastModifiers = event->modifiers();
    const CanvasEvent canvasEvent = CanvasEvent::mouseEvent(CanvasEvent::Type::MouseDown, *event, point, clickCount);
    _lastDragEvent = canvasEvent;
    if (_inSpaceBarToPanMode) {
        beginDragSession(std::make_unique<PanSession>(this, event->position()));
        return;
    }
    if (!_delegate)
        return;
    _openUndoGroup();
    _handlingPress = true;
    QPointer<ComicView> guard(this);
    _delegate->processMouseDownInView(this, point, canvasEvent);
    if (!guard)
        return;
    _handlingPress = false;
    if (!_dragSession)
        _closeUndoGroup();
}

void ComicView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    const Point point = _pointFromViewport(event->position());
    _lastPointerLocation = point;
    _lastViewportPosition = event->position();
    _lastModifiers = event->modifiers();
    const bool leftHeld = event->buttons().testFlag(Qt::LeftButton);
    if (_dragSession) {
        if (!leftHeld) {
            // The release went elsewhere (the grab was taken away): end where the drag was.
            cancelDragSession();
            _pointerMoved(CanvasEvent::mouseEvent(CanvasEvent::Type::MouseMoved, *event, point));
            return;
        }
        const CanvasEvent canvasEvent = CanvasEvent::mouseEvent(CanvasEvent::Type::MouseDragged, *event, point);
        _lastDragEvent = canvasEvent;
        _moveSession(point, canvasEvent);
        return;
    }
    if (leftHeld) {
        if (_delegate)
            _delegate->processMouseDraggedInView(
                this, point, CanvasEvent::mouseEvent(CanvasEvent::Type::MouseDragged, *event, point));
        return;
    }
    _pointerMoved(CanvasEvent::mouseEvent(CanvasEvent::Type::MouseMoved, *event, point));
}

void ComicView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const Point point = _pointFromViewport(event->position());
    _lastPointerLocation = point;
    _lastViewportPosition = event->position();
    _lastModifiers = event->modifiers();
    if (_dragSession) {
        _endDragSession(point, event->modifiers(), false);
        return;
    }
    if (_delegate)
        _delegate->processMouseUpInView(this, point, CanvasEvent::mouseEvent(CanvasEvent::Type::MouseUp, *event, point));
}

void ComicView::wheelEvent(QWheelEvent* event)
{
    if (_dragSession) {
        event->accept();
        return;
    }
    RZZoomView::wheelEvent(event);
}

// ---- Keys ----

void ComicView::keyPressEvent(QKeyEvent* event)
{
    const CanvasEvent canvasEvent = CanvasEvent::keyEvent(*event, _lastPointerLocation);
    if (_dragSession) {
        event->accept();
        if (event->key() == Qt::Key_Escape)
            cancelDragSession();
        return;
    }
    if (canvasEvent.firstCharacter() == CanvasEvent::SpaceCharacter) {
        event->accept();
        if (!event->isAutoRepeat())
            setHandToolMode(true);
        return;
    }
    if (!_delegate) {
        event->ignore();
        return;
    }
    _openUndoGroup();
    QPointer<ComicView> guard(this);
    const bool handled = _delegate->processKeyDownInView(this, canvasEvent);
    if (!guard)
        return;
    _closeUndoGroup();
    // Keys the document does not take go on to the window around the canvas.
    event->setAccepted(handled);
}

void ComicView::keyReleaseEvent(QKeyEvent* event)
{
    const CanvasEvent canvasEvent = CanvasEvent::keyEvent(*event, _lastPointerLocation);
    if (canvasEvent.firstCharacter() == CanvasEvent::SpaceCharacter) {
        event->accept();
        if (!event->isAutoRepeat())
            setHandToolMode(false);
        return;
    }
    event->ignore();
}

// ---- Broken-off drags and the pointer leaving ----

void ComicView::focusOutEvent(QFocusEvent* event)
{
    cancelDragSession();
    // The space bar's release goes elsewhere now.
    setHandToolMode(false);
    RZZoomView::focusOutEvent(event);
}

void ComicView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        cancelDragSession();
        setHandToolMode(false);
        _updateTrackingAreasForPointer(_lastDragEvent, false);
    }
    RZZoomView::changeEvent(event);
}

bool ComicView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Leave:
        _pointerLeft();
        break;
    case QEvent::UngrabMouse:
        cancelDragSession();
        break;
    default:
        break;
    }
    return RZZoomView::viewportEvent(event);
}

bool ComicView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::UngrabMouse:
        cancelDragSession();
        break;
    case QEvent::ShortcutOverride:
        // Mid-drag no shortcut may act; the space bar is the hand tool's.
        if (_dragSession) {
            event->accept();
            return true;
        }
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space
            && static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return RZZoomView::event(event);
}
