// The press, drag and release of a press on an editor, and the move and resize arithmetic.
//
// A press binds its three handlers from the pressed handle (the editor's defaults where the
// handle names none) and runs the mouse-down handler. The default one starts a drag session of
// the canvas: the canvas hands it every move and the release, and keeps one undo group open
// from the press to the release, so the whole drag is one undo step. The press's closing steps
// run when the session ends.
#include "Canvas/Editor.h"

#include "Canvas/ComicView.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DWSound.h"
#include "Foundation/DrawingContext.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Turns a point about a pivot. With y growing downwards, positive degrees turn clockwise on the
// screen: (10, 0) turned by 90 about the origin gives (0, 10). The sums run in double and are
// narrowed once, at the end.
Point rotatedBy(Point point, float degrees, Point pivot = Point(0, 0))
{
    // An unturned container is the common case, and returning the point itself keeps it bit for
    // bit instead of passing it through the sums.
    if (degrees == 0)
        return point;
    const double radians = double(degrees) * M_PI / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    const double x = double(point.x) - pivot.x, y = double(point.y) - pivot.y;
    return Point(float(pivot.x + x * c - y * s), float(pivot.y + x * s + y * c));
}

// The rotation of a container on the screen: its own and its containers' up to the sheet.
float rotationOfContext(const ElementContext* context)
{
    // A sheet or no container counts as unturned, so callers can use the result without testing
    // the context first.
    return (!context || context->isSheet()) ? 0.0f : context->globalAngle();
}

// Per axis: the smart guides' answer where it changed that axis, else the grid's.
Point composeDelta(Point proposed, std::optional<Point> guided, std::optional<Point> gridded)
{
    // A missing answer is replaced by the proposal itself, which reads as "this source changed
    // neither axis".
    return composeSnappedDelta(proposed, guided.value_or(proposed), gridded.value_or(proposed));
}

}  // namespace

// ============================================================================================
// The drag of one press, run by the canvas
// ============================================================================================

class Editor::TrackingSession : public DragSession
{
public:
    // The press event is kept as the first last event, so a release without any move still has a
    // complete event to build on.
    TrackingSession(Editor* editor, EditorHandle* handle, Point point, const CanvasEvent& event,
                    std::optional<QCursor> cursor)
        : _editor(editor), _handle(handle), _lastPoint(point), _lastEvent(event), _cursor(std::move(cursor))
    {
    }

    void move(Point point, const CanvasEvent& event) override
    {
        // The canvas owns the session and may outlive the editor with it; once the editor is
        // destroyed, later moves and the release do nothing.
        if (!_editor)
            return;
        _lastPoint = point;
        _lastEvent = event;
        _editor->processMouseDraggedAtPoint(point, _handle, event);
        // Tells a drag from a plain click: trackMouseFromHandle sets the flag to false at the
        // press, and it stays false if no move comes.
        _editor->setReceivedDragEvent(true);
    }

    // The cancelled flag is ignored on purpose of the contract: a broken-off drag ends like a
    // release at the last known point, and the changes made so far stay.
    void finish(Point point, Qt::KeyboardModifiers modifiers, bool) override
    {
        if (!_editor)
            return;
        // The canvas passes no event with the release, so one is made from the last event, with
        // its type, modifiers and location replaced. The other fields keep the values of the last
        // move, or of the press.
        CanvasEvent event = _lastEvent;
        event.type = CanvasEvent::Type::MouseUp;
        event.modifiers = modifiers;
        event.locationInView = point;
        _editor->_endTracking(point, _handle, event);
    }

    std::optional<QCursor> cursor() const override { return _cursor; }

private:
    // Becomes null by itself when the editor is destroyed, which move and finish test first.
    QPointer<Editor> _editor;
    // Not owned. Null stands for a press on the contents rather than on a handle.
    EditorHandle* _handle;
    Point _lastPoint;
    CanvasEvent _lastEvent;
    std::optional<QCursor> _cursor;
};


// ============================================================================================
// Presses
// ============================================================================================

bool Editor::processMouseDownAtPoint(Point point, const CanvasEvent& event)
{
    // Hit testing works in editor coordinates, while the press handlers need the canvas point; so
    // the converted point is used for the tests only and the original is passed on.
    const Point e = convertPointToEditor(point);
    EditorHandle* handle = _handleUnderPoint(e);
    if (handle || containsPoint(e))
        return processMouseDownAtPoint(point, handle, event);
    return false;
}

// Runs a press whose handle is already known; null means the contents. It refuses presses it can't
// track, sets up the state of the press, binds the handlers and calls the mouse-down handler. All
// refusals come before the first change of state, so a refused press leaves nothing to undo.
bool Editor::processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    const Point e = convertPointToEditor(point);
    const Rect r = _redrawRect;
    if (!(e.x >= MinX(r) && e.x < MaxX(r) && e.y >= MinY(r) && e.y < MaxY(r))) {
        logFailure(u"mouse down at %1 not in redrawRect %2"_s.arg(StringFromPoint(point), StringFromRect(r)));
        return false;
    }
    if (!handle && !containsPoint(e))
        return false;
    // The handlers, the tracked handle and the previous drag point exist once per editor, so a
    // second press would overwrite those of the running one.
    if (_tracking) {
        logFailure(u"%1: a press while another is tracked is ignored"_s.arg(className()));
        return false;
    }

    DrawingContext* drawing = DrawingContext::sharedDrawingContext();
    // A cast of null gives null, so a press on the contents counts as a move as well. Buttons
    // leave the state alone, and a state already set by someone else is kept.
    if (drawing->state() == DrawingContext::NoInteraction && !dynamic_cast<ButtonHandle*>(handle))
        drawing->setState(DrawingContext::Moving);

    _updateMouseInside(true, handle);
    // Must come before the previous drag point is set below, because the reset clears that point
    // too.
    _resetDragPoints();
    setEditingState(kEditing);
    _previousDragPoint = point;
    // Asked once per press: the same followers go along for the whole drag, until
    // processMouseUpAtPoint clears the list.
    _attractedElements = determineAttractedElements();

    // A handle may leave any of the three empty. An empty mouse-down handler is filled in below;
    // the drag and mouse-up handlers are filled in when first needed.
    if (handle) {
        _dragHandler = handle->dragSelector();
        _mouseDownHandler = handle->mouseDownSelector();
        _mouseUpHandler = handle->mouseUpSelector();
    } else {
        _dragHandler = _defaultDragSelector;
        _mouseDownHandler = _defaultMouseDownSelector;
        _mouseUpHandler = _defaultMouseUpSelector;
    }
    // Taken before anything is resized, so that the drag is measured against the shape at the
    // press and not against a ratio that drifts with each step.
    setOriginalAspectRatio(aspectRatio());
    if (!_mouseDownHandler)
        _mouseDownHandler = _defaultMouseDownSelector;

    // These are set before the handler runs, because trackMouseFromHandle raises _sessionRunning
    // from inside it. The flag then tells whether the press goes on after this call returns.
    _tracking = true;
    _trackedHandle = handle;
    _sessionRunning = false;
    const bool answer = _invoke(_mouseDownHandler, handle, point, event);
    // A drag session ends the press when it ends; otherwise the press is over now.
    if (!_sessionRunning)
        _finishPress(handle);
    return answer;
}

// Closes a press. It runs from processMouseDownAtPoint when no session was started and from
// _endTracking when one was. It drops the handlers, so the mouse-up handler must have run before.
void Editor::_finishPress(EditorHandle* handle)
{
    _updateMouseInside(false, handle);
    setOriginalAspectRatio(aspectRatio());
    _resetDragPoints();
    _dragHandler = nullptr;
    _mouseDownHandler = nullptr;
    _mouseUpHandler = nullptr;
    // From here on the editor accepts a new press.
    _tracking = false;
    _sessionRunning = false;
    _trackedHandle = nullptr;
    if (EditorHost* host = _host())
        host->clearGuideLines();
    // The drag may have moved or resized the editor, so the old cursor rectangles no longer lie
    // over its handles.
    invalidateCursorRects();
}

// Calls a bound member function on this editor; an empty one counts as not handled.
bool Editor::_invoke(EditorHandleOperation operation, EditorHandle* handle, Point point, const CanvasEvent& event)
{
    return operation ? (this->*operation)(handle, point, event) : false;
}

// The default mouse-down handler. It returns as soon as the canvas has taken the session; the
// moves and the release arrive later through TrackingSession. If there is no host or it refuses
// the session, the press is released at once at its starting point.
bool Editor::trackMouseFromHandle(EditorHandle* handle, Point point, const CanvasEvent& event)
{
    setActiveSound(_soundForHandle(handle));
    if (_view)
        _view->setDragInProgress(true);
    setReceivedDragEvent(false);
    EditorHost* host = _host();
    if (host) {
        // Raised before the host gets the session, so that a release coming through it finds the
        // flag set and closes the press in _endTracking.
        _sessionRunning = true;
        auto session = std::make_unique<TrackingSession>(this, handle, point, event, _dragCursorForHandle(handle));
        if (host->beginDragSession(std::move(session)))
            return true;
        // Taken back so that _endTracking leaves the closing steps to processMouseDownAtPoint,
        // which is still on the stack and runs them when the handler returns.
        _sessionRunning = false;
    }
    // No session: no further event comes, so the press is released where it began.
    _endTracking(point, handle, event);
    return true;
}

// Ends the tracking for both ways out. The mouse-up handler runs first, because _finishPress
// clears it.
void Editor::_endTracking(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    if (_view)
        _view->setDragInProgress(false);
    processMouseUpAtPoint(point, handle, event);
    setActiveSound(nullptr);
    // Without a session the caller of the mouse-down handler closes the press instead.
    if (_sessionRunning)
        _finishPress(handle);
}

bool Editor::processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    const Point e = convertPointToEditor(point);
    if (EditorHost* host = _host())
        host->autoscroll(event);
    // Keeps the pressed handle's inside state in step with the pointer, so a button loses its
    // pressed look when the pointer slides off and regains it on return.
    _checkPointIsInsideHandle(e, handle);
    if (!_dragHandler)
        _dragHandler = _defaultDragSelector;
    return _invoke(_dragHandler, handle, point, event);
}

// Runs the release. The followers and the drawing state are reset before the handler, the redraw
// comes after it, so the handler's own changes are shown.
bool Editor::processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    _attractedElements.clear();
    const Point e = convertPointToEditor(point);
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    // Brought up to date for the release point before the handler runs, since mouseUpButtonHandle
    // decides by it.
    _checkPointIsInsideHandle(e, handle);
    if (!_mouseUpHandler)
        _mouseUpHandler = _defaultMouseUpSelector;
    // The mouse-up handler gets the point in editor coordinates; the mouse-down and drag handlers
    // get it in canvas coordinates.
    const bool answer = _invoke(_mouseUpHandler, handle, e, event);
    if (_view) {
        _view->adjustBoundsIfNeeded();
        _view->setNeedsDisplayInRect(boundsOfRectFromEditor(_redrawRect, center()));
    }
    return answer;
}

// ============================================================================================
// Handler operations
// ============================================================================================

bool Editor::dragContentsFromHandle(EditorHandle*, Point point, const CanvasEvent&)
{
    // The delta comes back snapped to guides and grid, so it can differ from the pointer's own
    // motion.
    const Point d = _computeDragDeltaOfRect(contentsBounds(), point);
    _moveContentsByDelta(d, point);
    const Point q = _previousDragPoint.value_or(point);
    // Advances by the applied delta, not to the pointer, so motion held back by snapping isn't
    // lost. With the previous x at 100 and the pointer at 104, a guide may answer 0; the previous
    // x stays 100, and a pointer at 109 then proposes 9, enough to break free.
    _previousDragPoint = Point(q.x + d.x, q.y + d.y);
    return true;
}

bool Editor::doNothing(EditorHandle*, Point, const CanvasEvent&)
{
    return false;
}

bool Editor::defaultMouseUpFromHandle(EditorHandle*, Point, const CanvasEvent&)
{
    return true;
}

// Takes the drag without moving anything; the button's inside state is already kept by
// processMouseDraggedAtPoint.
bool Editor::dragButtonHandle(EditorHandle*, Point, const CanvasEvent&)
{
    return true;
}

bool Editor::mouseUpButtonHandle(EditorHandle* handle, Point, const CanvasEvent&)
{
    auto* button = dynamic_cast<ButtonHandle*>(handle);
    // Acts only if the release falls inside the button, so a user can call off a press by sliding
    // away before letting go.
    if (button && button->mouseInside() && button->action())
        button->action()(button->target(), button);
    return true;
}

bool Editor::dragResizeHandle(EditorHandle* handle, Point point, const CanvasEvent& event)
{
    const Point q = _previousDragPoint.value_or(point);
    const Point d(point.x - q.x, point.y - q.y);
    const bool keep = event.shift() || shouldPreserveAspectRatioDuringResize();
    const bool centred = event.option();
    // The handle's centre is taken from the current frame and turned into canvas coordinates, the
    // space of the delta and of the guides.
    const Point hp = convertPointFromEditor(_centerOfHandle(handle));
    std::optional<Point> s, g;
    if (EditorHost* host = _host(); host && guideDragging()) {
        s = host->smartGuideDragOfPoint(hp, d);
        // The grid also gets the direction the handle may travel in; a zero vector sets no
        // direction.
        g = host->gridDragOfPoint(hp, d, _dragVectorForHandle(handle, keep));
    }
    const Point f = composeDelta(d, s, g);
    const Point next(q.x + f.x, q.y + f.y);
    _resizeContentsByDelta(f, next, handle, keep, centred);
    // As in dragContentsFromHandle, the snapped position is remembered, so the next delta includes
    // what snapping held back.
    _previousDragPoint = next;
    return true;
}

// ============================================================================================
// Move and resize arithmetic
// ============================================================================================

Point Editor::_computeDragDeltaOfRect(const Rect& canvasRect, Point canvasPoint)
{
    // Without a previous point the delta is zero, so a first move can't make the contents jump.
    const Point q = _previousDragPoint.value_or(canvasPoint);
    const Point d(canvasPoint.x - q.x, canvasPoint.y - q.y);
    if (!guideDragging())
        return d;
    EditorHost* host = _host();
    if (!host)
        return d;
    const std::optional<Point> s = host->smartGuideDragOfRect(canvasRect, d, canvasPoint);
    const std::optional<Point> g = host->gridDragOfRect(canvasRect, d);
    return composeDelta(d, s, g);
}

// Empty here: an editor with contents overrides it. Both the drag and the arrow keys arrive here,
// the keys without a point.
void Editor::_moveContentsByDelta(Point, std::optional<Point>) {}

// Moves an element by a canvas delta and, if a point is given, hands it over to the container
// under that point. It then takes the attracted elements along by calling itself for each.
void Editor::_moveElement(Element* element, Point delta, std::optional<Point> atPoint, bool panelizable)
{
    if (!element)
        return;
    ElementContext* old = element->context();
    // The frame is stored in the container's own axes, so the delta is turned back by the
    // container's angle. In a container turned by 90, a canvas delta of (10, 0) becomes (0, -10).
    const Point turned = rotatedBy(delta, -rotationOfContext(old));
    const Point a = _view ? _view->adjustProposedDelta(turned, element) : turned;
    const Rect frame = element->frame();
    element->setFrameOrigin(Point(frame.origin.x + a.x, frame.origin.y + a.y));

    // Without a point (a nudge) the element stays in its container.
    ElementContext* target = old;
    if (atPoint && _view) {
        target = _view->contextAtPointInView(*atPoint);
        if (!target)
            target = old;
        // An element that may not enter panels stays in the panel it is already in, and otherwise
        // goes to the sheet. Followers are moved with this setting.
        if (!panelizable)
            target = (old && old->isPanel()) ? old : (target ? target->sheet() : nullptr);
        if (!element->panelizable() && target)
            target = target->sheet();
    }
    // The last test keeps an element that is itself a container from being put into itself.
    if (atPoint && _view && target && target != old && target != element) {
        const std::shared_ptr<Editor> editor = std::dynamic_pointer_cast<Editor>(element->editor());
        // The canvas position has to be read before the conversion, while the editor still
        // converts by the old container.
        const Point o = editor ? editor->convertPointFromEditor(element->frame().origin) : Point();
        _view->convertElement(element, target, *atPoint);
        setContextChangedDuringDrag(true);
        if (editor) {
            // Keeps the element under the pointer while its container's angle changes: its origin
            // swings about the pointer, back by the old angle and forward by the new one. From a
            // container at 30 to one at 0 it swings by -30.
            Point origin = rotatedBy(o, -rotationOfContext(old), *atPoint);
            origin = rotatedBy(origin, rotationOfContext(target), *atPoint);
            // Runs after the conversion, so the result is in the coordinates of the new container.
            origin = editor->convertPointToEditor(origin);
            element->setFrame(Rect(origin, element->frame().size));
        }
    }

    // The followers move by the pointer's own motion, turned into their containers there.
    const bool isAttracted = std::any_of(_attractedElements.begin(), _attractedElements.end(),
                                         [element](const std::shared_ptr<Element>& e) { return e.get() == element; });
    // Ends the recursion: a call for a follower finds it in the list and moves no others, so each
    // follower moves once per step.
    if (!isAttracted) {
        // A copy, because moving an element can run code that changes the member list during the
        // loop.
        const std::vector<std::shared_ptr<Element>> followers = _attractedElements;
        for (const std::shared_ptr<Element>& follower : followers)
            _moveElement(follower.get(), delta, atPoint, false);
    }
}

void Editor::_resizeContentsByDelta(Point, Point, EditorHandle*, bool, bool) {}

// Moves the edges that belong to the handle and leaves the opposite ones fixed. A side that would
// get too small stops at the minimum: with edges at 0 and 100, a minimum of 20 and the left edge
// moved by 95, left becomes 95 and is then set to 80.
Rect Editor::_resizeElementRect(const Rect& rect, Point delta, const EditorHandle* handle) const
{
    if (!handle || !_isResizeHandle(handle->handleID()))
        return rect;
    float left = MinX(rect), top = MinY(rect), right = MaxX(rect), bottom = MaxY(rect);
    const int32_t id = handle->handleID();
    const bool movesLeft = id == kResizeTopLeft || id == kResizeBottomLeft || id == kResizeMiddleLeft;
    const bool movesRight = id == kResizeTopRight || id == kResizeBottomRight || id == kResizeMiddleRight;
    const bool movesTop = id == kResizeTopLeft || id == kResizeTopMiddle || id == kResizeTopRight;
    const bool movesBottom = id == kResizeBottomLeft || id == kResizeBottomMiddle || id == kResizeBottomRight;
    const float minimumWidth = minWidth(), minimumHeight = minHeight();
    if (movesLeft) {
        left += delta.x;
        if (right - left < minimumWidth)
            left = right - minimumWidth;
    } else if (movesRight) {
        right += delta.x;
        if (right - left < minimumWidth)
            right = left + minimumWidth;
    }
    if (movesTop) {
        top += delta.y;
        if (bottom - top < minimumHeight)
            top = bottom - minimumHeight;
    } else if (movesBottom) {
        bottom += delta.y;
        if (bottom - top < minimumHeight)
            bottom = top + minimumHeight;
    }
    return DWMakeRectFromPoints(Point(left, top), Point(right, bottom));
}

// Fits one side to the ratio, width over height; the origin stays. Side handles keep the side they
// changed, corners keep the one with the larger delta. With ratio 2, a 200 by 50 rectangle becomes
// 200 by 100 from a left or right handle and 100 by 50 from a top or bottom one.
Rect Editor::_rectFromRect(const Rect& rect, float aspectRatio, const EditorHandle* handle, Point delta)
{
    Rect result = rect;
    const int32_t id = handle ? handle->handleID() : 0;
    if (id == kResizeMiddleLeft || id == kResizeMiddleRight) {
        result.size.height = result.size.width / aspectRatio;
    } else if (id == kResizeTopMiddle || id == kResizeBottomMiddle) {
        result.size.width = aspectRatio * result.size.height;
    } else if (std::fabs(delta.x) > std::fabs(delta.y)) {
        result.size.height = result.size.width / aspectRatio;
    } else {
        result.size.width = aspectRatio * result.size.height;
    }
    return result;
}

Point Editor::_dragVectorForHandle(const EditorHandle* handle, bool preserveAspectRatio) const
{
    // Stays zero for a corner that is free to move both ways and for handles that don't resize.
    Point v(0, 0);
    const int32_t id = handle ? handle->handleID() : 0;
    if (id == kResizeMiddleLeft) {
        v = Point(-1, 0);
    } else if (id == kResizeMiddleRight) {
        v = Point(1, 0);
    } else if (id == kResizeTopMiddle) {
        v = Point(0, -1);
    } else if (id == kResizeBottomMiddle) {
        v = Point(0, 1);
    } else if (preserveAspectRatio && (id == kResizeTopLeft || id == kResizeTopRight || id == kResizeBottomRight ||
                                       id == kResizeBottomLeft)) {
        const Point here = _centerOfHandle(handle);
        const Point there = _centerOfHandle(_editorHandleWithID(_oppositeOfResizeHandle(id)));
        Point u(here.x - there.x, here.y - there.y);
        u.y /= _originalAspectRatio;
        const auto sign = [](float value) { return value >= 0 ? 1.0f : -1.0f; };
        // Dividing by the larger part makes that part 1 or -1 with its sign kept, and the other
        // lies between them.
        if (std::fabs(u.x) > std::fabs(u.y))
            v = Point(sign(u.x), u.y / std::fabs(u.x));
        else
            v = Point(u.x / std::fabs(u.y), sign(u.y));
    }
    // The vector was built in the editor's own axes; the grid works in canvas axes.
    v = rotatedBy(v, angle());
    // Rounding removes the traces of the trigonometry: (1, 0) turned by 90 has an x that is tiny
    // but not zero.
    return Point(roundValue(v.x, 3), roundValue(v.y, 3));
}

bool Editor::shouldPreserveAspectRatioDuringResize() const
{
    return false;
}

// ============================================================================================
// Keys
// ============================================================================================

bool Editor::processKeyDown(const CanvasEvent& event)
{
    // One unit per key press, and negative y is up. Other keys answer false, so the caller can
    // pass them on.
    Point delta;
    switch (event.firstCharacter()) {
    case CanvasEvent::UpArrowFunctionKey: delta = Point(0, -1); break;
    case CanvasEvent::DownArrowFunctionKey: delta = Point(0, 1); break;
    case CanvasEvent::LeftArrowFunctionKey: delta = Point(-1, 0); break;
    case CanvasEvent::RightArrowFunctionKey: delta = Point(1, 0); break;
    default: return false;
    }
    // The delta bypasses guides and grid, and without a point _moveElement leaves the element in
    // its container.
    _moveContentsByDelta(delta, std::nullopt);
    return true;
}
