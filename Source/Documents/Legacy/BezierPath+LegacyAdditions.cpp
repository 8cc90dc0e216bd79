/*
 * Builds the straight-edged outlines and the bent edges that the older dialect's items need.
 */
#include "Documents/Legacy/BezierPath+LegacyAdditions.h"

#include "Platform/Geometry/DWGeometry.h"

BezierPath bezierPathFromLegacyPointArray(const Point points[8], int count)
{
    BezierPath path;
    path.moveToPoint(points[0]);
    if (count > 4)
        path.lineToPoint(points[1]);
    path.lineToPoint(points[2]);
    if (count > 5)
        path.lineToPoint(points[3]);
    path.lineToPoint(points[4]);
    // None of the tests for extra points above holds here, so the path is p0, p2, p4.
    if (count < 4) {
        path.closePath();
        return path;
    }
    if (count > 6)
        path.lineToPoint(points[5]);
    path.lineToPoint(points[6]);
    if (count > 7)
        path.lineToPoint(points[7]);
    path.closePath();
    return path;
}

void curveToPoint(BezierPath& path, Point end, Point throughPoint)
{
    // The path needs a current point already. From (0, 0) to (10, 0) through (5, 4), the control
    // points are (3, 4) and (7, 4), and the curve's middle is (5, 3).
    const Point current = path.currentPoint();
    const Point delta = DWDeltaBetweenPoints(throughPoint, DWPointAlongLine(current, end, 0.5f));
    path.curveToPoint(end, DWOffsetPoint(DWPointAlongLine(current, end, 0.3f), delta),
                      DWOffsetPoint(DWPointAlongLine(current, end, 0.7f), delta));
}
