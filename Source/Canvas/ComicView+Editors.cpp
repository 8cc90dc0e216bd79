// What the canvas does for its editors' drags: snapping to the window's smart guides and grid.
// A window without either leaves the delta as proposed on that side.
#include "Canvas/ComicView.h"

#include "Canvas/GridSnapper.h"
#include "Model/ElementContext.h"
#include "Canvas/SmartGuideLiner.h"

std::optional<Point> ComicView::smartGuideDragOfRect(const Rect& rect, Point delta, Point usingPoint)
{
    SmartGuideLiner* liner = sgl();
    return liner ? std::optional<Point>(liner->guideDragOfRect(rect, delta, usingPoint)) : std::nullopt;
}

std::optional<Point> ComicView::smartGuideDragOfPoint(Point point, Point delta)
{
    SmartGuideLiner* liner = sgl();
    return liner ? std::optional<Point>(liner->guideDragOfPoint(point, delta)) : std::nullopt;
}

std::optional<Point> ComicView::gridDragOfRect(const Rect& rect, Point delta)
{
    const GridSnapper* snapper = grid();
    return snapper ? std::optional<Point>(snapper->guideDragOfRect(rect, delta)) : std::nullopt;
}

std::optional<Point> ComicView::gridDragOfPoint(Point point, Point delta, Point alongVector)
{
    const GridSnapper* snapper = grid();
    return snapper ? std::optional<Point>(snapper->guideDragOfPoint(point, delta, alongVector)) : std::nullopt;
}

void ComicView::clearGuideLines()
{
    if (SmartGuideLiner* liner = sgl())
        liner->clearGuideLines();
}
