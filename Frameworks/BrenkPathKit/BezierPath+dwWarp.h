// Warping a path along another path, the spine. The source is drawn in a straight horizontal
// strip: its x axis is laid along the spine's arc length and its y axis along the spine's
// normal (a quarter turn counter-clockwise from the direction of travel). Brushes draw their
// artwork this way along outlines, and generated tails bend their artwork along the tail's
// centre line. The result is made of cubic curves; each source segment is mapped adaptively,
// split where one mapped cubic would stray from the true mapping or where the strip folds over
// itself on the inside of a tight bend.
//
// Source x is not shifted by the source's bounds: x = 0 maps to the start of each spine run,
// and x = referenceLength to its end. The source is laid once along every run of the spine.
#pragma once

#include "BrenkPathKit/DWBezier.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <vector>

// Reference length = the source's bounds width, reference width = width = its bounds height.
BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine);
// Reference length = the source's bounds width, reference width = its bounds height.
BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine, float width);
// The general form. Source x is scaled by (run length / referenceLength), source y by
// (width / referenceWidth). The offset, a fraction of referenceLength, shifts the source along
// a closed spine run and is ignored on an open one.
//
// Input that has no sound mapping answers an empty path: a reference length that is not
// positive, a width ratio that is not finite (apart from 0 / 0, the ratio of two equal widths,
// which counts as 1), or non-finite numbers. A spine run of zero (or non-finite) length adds
// nothing.
BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine,
                                  float referenceLength, float referenceWidth, float width,
                                  float offset);

// Appends to target a move to the mapped source point. The offset is in source units.
void addMove(const BezierPath& source, Point point, const std::vector<DWBezier>& followingBeziers,
             float refLength, float offset, BezierPath& toBezier, float error, bool isClosed);

// Appends to target the mapped source segment (already scaled across) as one or more curves,
// starting from target's current point. Splits the segment where the mapped cubic strays more
// than half a unit from the mapping, and leaves out what lies past a fold of the strip.
void addBezier(const BezierPath& source, const DWBezier& bezier,
               const std::vector<DWBezier>& followingBeziers, float refLength, float offset,
               BezierPath& toBezier, float error, bool isClosed);

// Maps a source point onto a spine run: x times alongScale is an arc length on the run
// (wrapped once in each direction on a closed run; past either end of an open run it goes on
// along the end tangent), y an offset along the normal. The index of the run's segment used
// goes to *segmentIndex when given.
Point mapPointOnBezier(Point point, const std::vector<DWBezier>& spineRun, float alongScale,
                       int* segmentIndex, bool isClosed);
