// Union of closed paths, signed area and nearest point of a path.
//
// The union merges closed subpaths into one path that bounds everything they cover:
// combineBezierPaths keeps holes (loops of the opposite orientation inside the result),
// outlineBezierPaths drops them and gives the filled silhouette. Inputs are expected to share one
// orientation (as the application normalises them). Outlines that share edges are merged into one
// outline without the shared edge; a stretch two outlines run along in the same direction appears
// once; outlines that touch at a corner stay separate loops. Where the crossings found cannot be
// trusted, the merge is tried once more on copies grown by a few thousandths. When merging fails,
// the line "Error while merging paths : ..." is logged and the input loops are answered unmerged,
// which still fill the same region.
#pragma once

#include "BrenkPathKit/DWBezier.h"
#include "BrenkPathKit/DWBezierSubpath.h"
#include "Platform/Geometry/BezierPath.h"

#include <memory>
#include <vector>

// Open paths of the array are closed in place. An array with fewer than two closed subpaths
// answers the path that holds the subpath (the first path when there is none).
BezierPath combineBezierPaths(std::vector<BezierPath>& paths);
BezierPath outlineBezierPaths(std::vector<BezierPath>& paths);
// The same on a copy of the array, whose paths are left as they are.
BezierPath combineBezierPaths(const std::vector<BezierPath>& paths);
BezierPath outlineBezierPaths(const std::vector<BezierPath>& paths);
BezierPath _mergeBezierPaths(std::vector<BezierPath>& paths, bool keepHoles);

// Half the sum of p.y * q.x - p.x * q.y over consecutive control-polygon points of every element;
// a close adds the side back to the subpath start. Positive for a loop running clockwise when y
// points up: the closed rectangle (0, 0), (1, 0), (1, 1), (0, 1) has area -1.
float area(const BezierPath& path);

// Nearest point of the path's first run to p; (0, 0) and 1e10 when it has no segment.
Point closestPoint(const BezierPath& path, Point p, float* distance = nullptr);

// YES when the first run passes within d of p (inclusive).
bool point(const BezierPath& path, Point p, float isCloserThan);
// YES as soon as one segment's nearest point lies within d of p (inclusive); NO for no segment.
bool point(Point p, float isCloserThan, const std::vector<DWBezier>& fromArray);

// YES when the loop of the path's first run contains the loop of the other's first run (one of its
// start points inside and not within 1.0 of the outline).
bool containsBezier(const BezierPath& path, const BezierPath& other);

// One subpath per run of the path from element 0 on, stopping at the first run that is empty or
// not closed.
std::vector<std::shared_ptr<DWBezierSubpath>> _bezierSubpathsOfClosedSubpaths(const BezierPath& path);

// Records every crossing of the two subpaths on both, with the parameters swapped. A stretch the
// two share (identical or overlapping segments) records no crossing along it; each of its ends
// records one where the second subpath, moved off the first by an invisible amount, would cross
// the first there. A corner of one lying on the other records one where the outlines cross there
// and none where they only touch.
void _intersectSubpath(DWBezierSubpath& subpath, DWBezierSubpath& withSubpath);

// The first unvisited crossing after parameter 0, over the subpaths in array order; null when none.
DWSubpathIntersection* _findUnvisitedIntersectionInSubpathArray(
    const std::vector<std::shared_ptr<DWBezierSubpath>>& subpaths);

// How often, since the program started, a union had to be tried again on slightly grown copies of
// its outlines (which moves written corners by a few thousandths); for tests and measurements.
int _mergeRetryCount();

// Sort order of the union: larger absolute area first (-1, 0, 1 as for a sort function).
int compareBeziersArea(DWBezierSubpath& first, DWBezierSubpath& second);
