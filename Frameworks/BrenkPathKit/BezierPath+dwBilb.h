// Outline bending: the editors reshape balloons, captions, panels and smart shapes by dragging
// corners and sides of their outlines. A place on the outline is addressed by a bend parameter
// on the path's first run of segments: its integer part i is the segment, its fraction the
// parameter on that segment. A whole number i is corner i, the start of segment i; the segment
// count names the end of the last segment. Negative values mean nothing (-1 when nothing is
// found).
//
// The operations that rebuild the outline keep only its first run, closed exactly when the
// path was closed, with end points snapped to hundredths.
#pragma once

#include "BrenkPathKit/DWBezier.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <optional>
#include <vector>

// Hit test, corners first: the corner of the first segment whose start or end lies strictly
// closer than cornerTolerance, else i + t of the first side passing strictly closer than
// sideTolerance, else -1. Control points are never hit.
float findBendParameterForPoint(const BezierPath& path, Point point, float cornerTolerance,
                                float sideTolerance);

// True when the value has no fractional part; -1 is a whole number too.
bool isBendParameterCorner(const BezierPath& path, float parameter);

// The point of the outline at the parameter; values below 0 count as 0 and values at or past
// the segment count give the end of the last segment. (0, 0) for a path without segments.
Point pointForBendParameter(const BezierPath& path, float parameter);

// A new path with the corner or the side point at the parameter dragged to the point; nothing
// for a negative parameter or an index out of range. The path itself is unchanged.
std::optional<BezierPath> bezierPathByBendingParameter(const BezierPath& path, float parameter,
                                                       Point toPoint);

// Splits the segment at a side parameter, adding a corner there.
void insertCornerPointAtBendingParameter(BezierPath& path, float parameter);
// Joins the two segments meeting at a corner into one that still passes through the corner
// (a straight one when both were straight).
void removeCornerPointAtBendingParameter(BezierPath& path, float parameter);
// Makes the segment at a side parameter a straight line between its own end points.
void straightenSegmentAtBendingParameter(BezierPath& path, float parameter);
// Makes the two handles at a corner collinear, each keeping its length. A corner whose
// handles give no direction (a handle lying on its corner, or both pointing the same way)
// stays as it is.
void straightenCornerAtBendingParameter(BezierPath& path, float parameter);

// A path of the single segment holding a side parameter, for highlighting the side under the
// mouse; nothing for a negative or whole parameter or an index past the last segment.
std::optional<BezierPath> bezierPathForSegmentContainingBendParameter(const BezierPath& path,
                                                                      float parameter);

// Steps of bezierPathByBendingParameter for a corner and for a side.
std::optional<BezierPath> _bendCorner(const BezierPath& path, int corner, Point toPoint);
std::optional<BezierPath> _bendSideParameter(const BezierPath& path, float parameter,
                                             Point toPoint);

// The first segment ending at the corner (previous) and the first starting there (next), ends
// compared within kPointEqualTolerance; -1 where there is none.
void _connectingBezierIndexesForCorner(const BezierPath& path, int corner,
                                       const std::vector<DWBezier>& bezierArray, int* previous,
                                       int* next);
