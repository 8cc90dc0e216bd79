// What the canvas does for its editors' drags: snapping to the window's smart guides and grid.
#include "Canvas/ComicView.h"

std::optional<Point> ComicView::smartGuideDragOfRect(const Rect&, Point, Point)
{
    // The window has no smart guides yet: the delta stays as proposed.
    return std::nullopt;
}

std::optional<Point> ComicView::smartGuideDragOfPoint(Point, Point)
{
    return std::nullopt;
}

std::optional<Point> ComicView::gridDragOfRect(const Rect&, Point)
{
    return std::nullopt;
}

std::optional<Point> ComicView::gridDragOfPoint(Point, Point, Point)
{
    return std::nullopt;
}

void ComicView::clearGuideLines() {}
