// Cursor rectangles, pushed drag cursors and tracking areas of the canvas.
#include "Canvas/ComicView.h"

#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QTimer>

// ---- Cursor rectangles ----

void ComicView::addCursorRect(const Rect& rect, const QCursor& cursor)
{
    // Pixel-aligned in the viewport and half a point inside, so neighbouring rectangles that
    // share an edge never both claim the pixel on it.
    const Rect inViewport = InsetRect(DWRoundRect(convertRectToViewport(rect)), 0.5f, 0.5f);
    _cursorRects.push_back(CursorRect{convertRectFromViewport(inViewport), cursor});
}

void ComicView::discardCursorRects()
{
    _cursorRects.clear();
}

void ComicView::invalidateCursorRects()
{
    _cursorRectsValid = false;
    if (_cursorRebuildQueued)
        return;
    _cursorRebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        _cursorRebuildQueued = false;
        if (!_cursorRectsValid)
            _updateCursor();
    });
}

void ComicView::resetCursorRects()
{
    if (_inSpaceBarToPanMode) {
        addCursorRect(documentVisibleRect(), QCursor(Qt::OpenHandCursor));
        return;
    }
    if (_delegate)
        _delegate->addCursorRectsInView(this);
}

void ComicView::_rebuildCursorRectsIfNeeded()
{
    if (_cursorRectsValid)
        return;
    discardCursorRects();
    // Valid before the delegate adds: an invalidation made while it adds asks for another pass.
    _cursorRectsValid = true;
    resetCursorRects();
}

void ComicView::pushCursor(const QCursor& cursor)
{
    _cursorStack.push_back(cursor);
    _updateCursor();
}

void ComicView::popCursor()
{
    if (_cursorStack.empty()) {
        logFailure(QStringLiteral("ComicView: popCursor without a pushed cursor"));
        return;
    }
    _cursorStack.pop_back();
    _updateCursor();
}

QCursor ComicView::cursorForPoint(Point point)
{
    if (!_cursorStack.empty())
        return _cursorStack.back();
    _rebuildCursorRectsIfNeeded();
    for (auto it = _cursorRects.rbegin(); it != _cursorRects.rend(); ++it) {
        const Rect& r = it->rect;
        // Left and top edges inside, right and bottom outside (y down).
        if (point.x >= r.origin.x && point.y >= r.origin.y && point.x < r.origin.x + r.size.width
            && point.y < r.origin.y + r.size.height)
            return it->cursor;
    }
    return QCursor(Qt::ArrowCursor);
}

void ComicView::_updateCursor()
{
    // A drag keeps the cursor it began with (or the one it pushed): rebuilding the rectangles
    // of the elements it moves on every step would only find cursors nobody sees. They are
    // rebuilt when the drag ends.
    if (_dragSession && _cursorStack.empty())
        return;
    const QCursor cursor = cursorForPoint(_lastPointerLocation);
    QWidget* target = viewport();
    if (target->testAttribute(Qt::WA_SetCursor) && target->cursor() == cursor)
        return;
    target->setCursor(cursor);
}

// ---- Tracking areas ----

int ComicView::addTrackingArea(const Rect& rect, TrackingAreaOwner* owner, TrackingAreaOptions options)
{
    if (!owner) {
        logFailure(QStringLiteral("ComicView: a tracking area without an owner is not added"));
        return 0;
    }
    TrackingArea area;
    area.identifier = _nextTrackingAreaIdentifier++;
    area.rect = rect;
    area.owner = owner;
    area.options = options;
    _trackingAreas.push_back(area);
    return area.identifier;
}

void ComicView::removeTrackingArea(int identifier)
{
    std::erase_if(_trackingAreas, [identifier](const TrackingArea& a) { return a.identifier == identifier; });
}

void ComicView::removeTrackingAreasOfOwner(const TrackingAreaOwner* owner)
{
    std::erase_if(_trackingAreas, [owner](const TrackingArea& a) { return a.owner == owner; });
}

void ComicView::updateTrackingAreas()
{
    if (_delegate)
        _delegate->updateTrackingAreas();
}

void ComicView::_pointerMoved(const CanvasEvent& event)
{
    _pointerInViewport = true;
    _updateCursor();
    _updateTrackingAreasForPointer(event, true);
}

void ComicView::_pointerLeft()
{
    _pointerInViewport = false;
    CanvasEvent event;
    event.type = CanvasEvent::Type::MouseExited;
    event.locationInView = _lastPointerLocation;
    event.viewportPosition = _lastViewportPosition;
    event.modifiers = _lastModifiers;
    _updateTrackingAreasForPointer(event, false);
}

void ComicView::_updateTrackingAreasForPointer(const CanvasEvent& event, bool pointerInside)
{
    if (_trackingAreas.empty())
        return;
    QPointer<ComicView> guard(this);
    updateTrackingAreasForPointer(_trackingAreas, event, pointerInside, isActiveWindow(), [&guard] { return !guard.isNull(); });
}
