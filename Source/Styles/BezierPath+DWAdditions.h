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

// The shape keys a smart shape reads from the object it is drawn for.
extern const QString kSmartShapeInsetXKey;      // "shape_insetX"
extern const QString kSmartShapeInsetYKey;      // "shape_insetY"
extern const QString kSmartShapeHandleXKey;     // "shape_handleX"
extern const QString kSmartShapeHandleYKey;     // "shape_handleY"
extern const QString kSmartShapePointCountKey;  // "shape_pointCount"
extern const QString kSmartShapePointOffsetKey; // "shape_pointOffset"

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
