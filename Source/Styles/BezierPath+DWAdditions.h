// Path operations the element classes use throughout: fitting a path into a rectangle,
// flipping it vertically, outlines of a string's glyphs, the bounds of a stroke, a hit test
// with a tolerance and a centroid; and the smart shapes, the parametric outlines panels,
// captions and balloons can take instead of artwork.
//
// The Quartz form of a path is BezierPath::toQPainterPath().
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QFont>
#include <QString>

#include <optional>

class Object;

// Transforms the path so that its bounds become the rectangle; width and height are scaled
// independently. An axis along which the path has no extent (a horizontal or vertical line,
// a single point) is moved but not scaled, so no coordinate becomes NaN or infinite.
void fitPathToRect(BezierPath& path, const Rect& rect);

// Mirrors the path vertically inside the rectangle: (x, y) goes to (x, 2 * minY + h - y).
void flipWithinRect(BezierPath& path, const Rect& rect);
// flipWithinRect with the path's own bounds.
void flip(BezierPath& path);

// The outlines of the string's glyphs, laid out from (0, 0) with the font (the application's
// default font when none is given). The outline runs y up, with the baseline at y = 0 and the
// glyphs above it: flipped = true turns it upright for a sheet, whose y runs down. A rectangle
// other than ZeroRect then receives the outline (fitPathToRect). Nothing for a null string; an
// empty path for an empty one.
std::optional<BezierPath> bezierPathFromString(const QString& string, const QFont* font,
                                               const Rect& rect, bool flipped);

// The bounds of the area that stroking the path with its own width, join, cap, miter limit and
// dash would paint; ZeroRect for a path without elements.
Rect strokedBounds(const BezierPath& path);

// Inside the path, or (with a positive tolerance) within the tolerance of a corner or side of
// its first run.
bool containsPoint(const BezierPath& path, Point point, float tolerance);

// The centroid of the path's control polygon; the centre of its bounds when the polygon has no
// area or the centroid falls outside the bounds.
Point centroid(const BezierPath& path);

// ---- Smart shapes ----

// Types 0 to 25.
inline constexpr int kSmartShapeTypeCount = 26;

// The values of the shape keys, read from an object in one go.
struct SmartShapeValues
{
    float insetX = 0;
    float insetY = 0;
    float handleX = 0;
    float handleY = 0;
    int pointCount = 0;
    float pointOffset = 0;

    // Reads, in this order, shape_insetX, shape_insetY, shape_handleX, shape_handleY (floats),
    // shape_pointCount (integer) and shape_pointOffset (float); all 0 for a null object.
    static SmartShapeValues fromObject(const Object* object);
};

// The outline of the smart shape of the type in the rectangle, its free values read from the
// object (which answers valueForKey for the shape keys). A type outside 0 ... 25 logs
// "unknown smart shape type: %d" and gives the rectangle.
BezierPath bezierPathWithSmartShapeRect(const Rect& rect, const Object* object, int type);
// The same with the values already read.
BezierPath bezierPathWithSmartShapeRect(const Rect& rect, const SmartShapeValues& values, int type);

// ---- The outlines of the smart shapes (BezierPath+DWSmartShapes.cpp) ----
//
// One pair of operations per shape: the bezierPathWith… form answers a new path, the
// appendBezierPathWith… form appends the same outline to a path. Every outline is a closed
// subpath made of moves, lines and cubic curves, except the rough oval, which ends on its
// start point without a close.
//
// Rectangles are taken as they come: limits such as w/2 − 2 are not clamped at zero, so a
// rectangle narrower or lower than 4 gives a small inside-out outline rather than nothing.
// Counts below 1 are taken as 1, and counts are capped at kMaxSmartShapeCount so that a
// document with an absurd count cannot stall the drawing threads. The shapes with random
// jitter (cloud, exclamations, rough oval) seed a generator of their own for each build, so
// they are the same every time and on every thread.

// The largest point, tooth, bump or roughness count a smart shape is built with.
inline constexpr int kMaxSmartShapeCount = 100;

BezierPath bezierPathWithDiamondInRect(const Rect& r);
void appendBezierPathWithDiamondInRect(BezierPath& path, const Rect& r);

BezierPath bezierPathWithTriangleInRect(const Rect& r);
void appendBezierPathWithTriangleInRect(BezierPath& path, const Rect& r);

// A regular polygon of count corners inscribed in the rectangle's ellipse, the first corner at
// the top middle.
BezierPath bezierPathWithHedronInRect(const Rect& r, int count);
void appendBezierPathWithHedronInRect(BezierPath& path, const Rect& r, int count);

BezierPath bezierPathWithRightTriangleInRect(const Rect& r);
void appendBezierPathWithRightTriangleInRect(BezierPath& path, const Rect& r);

BezierPath bezierPathWithArcInRect(const Rect& r);
void appendBezierPathWithArcInRect(BezierPath& path, const Rect& r);

// Flat along maxY, its curve reaching minY in the middle.
BezierPath bezierPathWithSemiOvalInRect(const Rect& r);
void appendBezierPathWithSemiOvalInRect(BezierPath& path, const Rect& r);

BezierPath bezierPathWithBulgingRect(const Rect& r, float bulge);
void appendBezierPathWithBulgingRect(BezierPath& path, const Rect& r, float bulge);

BezierPath bezierPathWithTrapezoidInRect(const Rect& r, float inset);
void appendBezierPathWithTrapezoidInRect(BezierPath& path, const Rect& r, float inset);

// Quarter circles of the radius cut out of the four corners.
BezierPath bezierPathWithInsetRoundedRect(const Rect& r, float radius);
void appendBezierPathWithInsetRoundedRect(BezierPath& path, const Rect& r, float radius);

BezierPath bezierPathWithBeveledRect(const Rect& r, float radius);
void appendBezierPathWithBeveledRect(BezierPath& path, const Rect& r, float radius);

// Square notches of the radius cut out of the four corners.
BezierPath bezierPathWithInsetSquareRect(const Rect& r, float radius);
void appendBezierPathWithInsetSquareRect(BezierPath& path, const Rect& r, float radius);

BezierPath bezierPathWithSkewedRect(const Rect& r, float radius);
void appendBezierPathWithSkewedRect(BezierPath& path, const Rect& r, float radius);

BezierPath bezierPathWithTwistedRect(const Rect& r, float radius);
void appendBezierPathWithTwistedRect(BezierPath& path, const Rect& r, float radius);

// offset is in percent of the outer radii: 0 puts the inner points on the outer ellipse, 100
// on the centre.
BezierPath bezierPathWithStarInRect(const Rect& r, float offset, int count);
void appendBezierPathWithStarInRect(BezierPath& path, const Rect& r, float offset, int count);

BezierPath bezierPathWithCogInRect(const Rect& r, float offset, int count);
void appendBezierPathWithCogInRect(BezierPath& path, const Rect& r, float offset, int count);

// inset.x is the head's length, inset.y the distance of the shaft from the top and bottom.
BezierPath bezierPathWithArrowInRect(const Rect& r, Point inset);
void appendBezierPathWithArrowInRect(BezierPath& path, const Rect& r, Point inset);

BezierPath bezierPathWithDoubleArrowInRect(const Rect& r, Point inset);
void appendBezierPathWithDoubleArrowInRect(BezierPath& path, const Rect& r, Point inset);

BezierPath bezierPathWithArrowheadInRect(const Rect& r, float inset);
void appendBezierPathWithArrowheadInRect(BezierPath& path, const Rect& r, float inset);

// An oval ringed by count bumps, filling the rectangle.
BezierPath bezierPathWithCloudInRect(const Rect& r, int count);
void appendBezierPathWithCloudInRect(BezierPath& path, const Rect& r, int count);

BezierPath bezierPathWithExclaimInRect(const Rect& r, float offset, int count);
void appendBezierPathWithExclaimInRect(BezierPath& path, const Rect& r, float offset, int count);

BezierPath bezierPathWithExclaim2InRect(const Rect& r, float offset, int count);
void appendBezierPathWithExclaim2InRect(BezierPath& path, const Rect& r, float offset, int count);

// Not closed: its last curve ends on its first point.
BezierPath bezierPathWithRoughOvalInRect(const Rect& r, int roughness);
void appendBezierPathWithRoughOvalInRect(BezierPath& path, const Rect& r, int roughness);

BezierPath bezierPathWithSpaceOvalInRect(const Rect& r);
void appendBezierPathWithSpaceOvalInRect(BezierPath& path, const Rect& r);

// inset is the depth of the notch below minY, at most half the height.
BezierPath bezierPathWithHeartInRect(const Rect& r, float inset);
void appendBezierPathWithHeartInRect(BezierPath& path, const Rect& r, float inset);

// Control points c1 and c2 of the cubic from p0 to p3 that passes through q1 at parameter t1
// and q2 at t2 (computed in double precision). Answers false and leaves c1 and c2 alone unless
// 0 < t1 < t2 < 1 and the system has a solution.
bool findBezierTangents(Point p0, Point p3, float t1, float t2, Point q1, Point q2, Point* c1,
                        Point* c2);
