// What an editor needs of its canvas beyond drawing and coordinate conversion.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Canvas/DragSession.h"
#include "Canvas/TrackingArea.h"
#include "Platform/Geometry/Geometry.h"

#include <QCursor>

#include <memory>
#include <optional>

// The canvas services an editor needs beyond drawing and coordinate conversion: cursor
// rectangles, tracking areas, drag sessions, autoscroll and snapping. The comic canvas provides
// them; an editor whose view does not answers as if none were there.
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    // Tracking areas in canvas coordinates; the identifier is never 0.
    virtual int addTrackingArea(const Rect& rect, TrackingAreaOwner* owner, TrackingAreaOptions options) = 0;
    virtual void removeTrackingArea(int identifier) = 0;
    virtual void addCursorRect(const Rect& rect, const QCursor& cursor) = 0;
    virtual void invalidateCursorRects() = 0;
    // Runs the session for the press being handled; false when refused.
    virtual bool beginDragSession(std::unique_ptr<DragSession> session) = 0;
    // Scrolls towards a pointer outside the visible area; whether it did.
    virtual bool autoscroll(const CanvasEvent& event) = 0;

    // Snapping of one drag step, canvas coordinates. Nothing when the window has no smart
    // guides (grid): the delta then stays as it is on that side.
    virtual std::optional<Point> smartGuideDragOfRect(const Rect& rect, Point delta, Point usingPoint) = 0;
    virtual std::optional<Point> smartGuideDragOfPoint(Point point, Point delta) = 0;
    virtual std::optional<Point> gridDragOfRect(const Rect& rect, Point delta) = 0;
    virtual std::optional<Point> gridDragOfPoint(Point point, Point delta, Point alongVector) = 0;
    virtual void clearGuideLines() = 0;
};
