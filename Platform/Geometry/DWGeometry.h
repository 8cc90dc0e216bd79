// Plain functions on points, sizes and rectangles that drawing, layout and editing use
// everywhere, and two small numeric helpers. Single precision throughout; angles in degrees;
// tolerances always come from the caller. To round is roundf: halves away from zero.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QImage>

#include <cfloat>

// "No point": a missing drop location, a missing previous direction. Test it only with
// DWPointIsValid.
inline constexpr Point kInvalidPoint{FLT_MAX, FLT_MAX};

// False exactly when p equals kInvalidPoint.
constexpr bool DWPointIsValid(Point p)
{
    return !(p.x == kInvalidPoint.x && p.y == kInvalidPoint.y);
}

// The rectangle of that size centred on the point.
Rect DWMakeRectFromCenterAndSize(Point center, Size size);
// The direction from p2 to p1 in degrees in [0, 360): 0 straight along +y, growing
// counter-clockwise (90 towards -x). Coincident points give 270.
float DWAngleBetweenPoints(Point p1, Point p2);
float DWDistanceBetweenPoints(Point p1, Point p2);
// p1 + (p2 - p1)·t; t is not clamped.
Point DWPointAlongLine(Point p1, Point p2, float t);
// Width divided by height, unguarded.
float DWCalcAspectRatio(const Rect& r);
// The largest rectangle of the ratio (width / height) inside r, centred on both axes.
Rect DWMakeCenteredRectInRectWithAspectRatio(const Rect& r, float ratio);
// Origin and size multiplied by the factor.
Rect DWScaleRect(const Rect& r, float factor);
// Rounds the origin and lets the far edges land where the unrounded far edges round to, so
// that adjacent rectangles stay adjacent.
Rect DWRoundRect(const Rect& r);
Point DWRoundPoint(Point p);
// The point of the cubic curve at t by de Casteljau's construction; t is not clamped.
Point DWPointOnBezierCurve(Point start, Point control1, Point control2, Point end, float t);
// p1 - p2.
Point DWDeltaBetweenPoints(Point p1, Point p2);
// Both coordinate differences strictly below the tolerance.
bool DWEqualPoints(Point p1, Point p2, float tolerance);
bool DWEqualSizes(Size s1, Size s2, float tolerance);
// All four components strictly within the tolerance.
bool DWEqualRects(const Rect& r1, const Rect& r2, float tolerance);
Point DWOffsetPoint(Point p, Point delta);
// The rectangle spanned by two corners.
Rect DWMakeRectFromPoints(Point p1, Point p2);
Point DWCenterOfRect(const Rect& r);
// The bounding box of the rectangle's corners rotated by the degrees (counter-clockwise when
// y points up) about the pivot.
Rect DWBoundsOfRotatedRectAroundPoint(const Rect& r, float degrees, Point pivot);
// About the rectangle's own centre.
Rect DWBoundsOfRotatedRect(const Rect& r, float degrees);
// The empty gap between the two along x (vertical false) or y (vertical true); FLT_MAX when
// they overlap or touch on that axis.
float DWDistanceBetweenRects(const Rect& a, const Rect& b, bool vertical);
// (minX, minY), (maxX, minY), (minX, maxY), (maxX, maxY).
void DWRectCornersAsPoints(const Rect& r, Point* p1, Point* p2, Point* p3, Point* p4);
// r's size scaled down uniformly (never up) to fit the container, centred in it; r's origin
// is ignored.
Rect DWCenterInRect(const Rect& container, const Rect& r);
// A rectangle of r's aspect ratio centred on target: inside it (fill false) or covering it
// (fill true); r's origin is ignored.
Rect DWFitRectInRect(const Rect& r, const Rect& target, bool fill);

// value rounded to that many decimal places; negative places round to tens, hundreds, ...
float roundValue(float value, int places);
// The opacity 0 to 1 of the pixel (x from the left, y from the bottom) of the image drawn at
// width x height pixels; 0 outside that size or for a null image.
float pixelAlpha(const QImage& image, int width, int height, int x, int y);
