// Outlines of the older document dialect: irregular panels and lettering keep their corners in
// eight point slots and a count.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

// A new closed outline from eight point slots: p0, p2, p4 and p6 are the corners of a four-sided
// outline; counts 5 to 8 add p1, p3, p5 and p7 in turn between them, and a count below 4 gives
// the triangle p0, p2, p4.
BezierPath bezierPathFromLegacyPointArray(const Point points[8], int count);

// Appends a curve from the path's current point c to the end point e that bends toward the
// through point t: the control points lie at 0.3 and 0.7 of the way from c to e, each moved by
// t minus the middle of c and e, so the curve's middle lies three quarters of the way from the
// middle of c and e to t.
void curveToPoint(BezierPath& path, Point end, Point throughPoint);
