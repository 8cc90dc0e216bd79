// Conversion between platform paths (move, line, curve and close elements) and arrays of cubic
// segments, on which every outline operation of the library works.
//
// A run is the elements from a given index up to and including the first close element, or to the
// end of the path. Read runs carry their closing side as an explicit last straight segment, unless
// the run already ends at its start point (0.001 on each axis). Written segments join when the next
// one starts within 0.5 of the previous end (after rounding both to hundredths); a wider gap closes
// the subpath drawn so far and starts a new one.
#pragma once

#include "BrenkPathKit/DWBezier.h"
#include "Platform/Geometry/BezierPath.h"

#include <vector>

// YES when, scanning back from the last element and skipping moves, the first line, curve or close
// found is a close; NO for an empty path.
bool isClosed(const BezierPath& path);

// Reads the run that starts at *index (0 when index is null), stores the index of the first element
// after the run through index and whether the run ended at a close element through closed. An index
// at or beyond the element count gives an empty array and leaves *index unchanged. Lines become
// straight segments; segments of zero length are dropped.
std::vector<DWBezier> bezierArrayWithNextIndex(const BezierPath& path, int* index, bool* closed);

// The run starting at element 0.
std::vector<DWBezier> bezierArray(const BezierPath& path);

// A new path filled by setToBezierArray.
BezierPath bezierPathFromBezierArray(const std::vector<DWBezier>& array, bool close = true);

// Removes every element of the path, then addBezierArray.
void setToBezierArray(BezierPath& path, const std::vector<DWBezier>& array, bool close = true);

// Appends the segments: end points snapped to hundredths, segments of no arc length skipped,
// straight segments as lines; close decides only whether the last subpath is closed.
void addBezierArray(BezierPath& path, const std::vector<DWBezier>& array, bool close = true);
// The same for the count segments from first on.
void addBezierArray(BezierPath& path, const DWBezier* first, size_t count, bool close = true);

// The start point of every subpath and every distinct end point of a line or curve; control points
// never, and the start point is not repeated at the end of a closed subpath.
std::vector<Point> cornerPoints(const BezierPath& path);
