// Paths as text: the path-data text that documents store every path in, and the subset of SVG
// that the library reads artwork from (single paths here, coloured brushes in DWVectorBrush).
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Drawing/Color.h"

#include <QString>

#include <optional>

// Coordinates read from path data or SVG whose magnitude exceeds this are refused (with a logged
// line): the text comes from documents and files, and such values make later measuring allocate
// without bound.
inline constexpr double kMaxPathDataCoordinate = 1.0e7;

// One group per element, each ending in one blank: "M %f %f ", "L %f %f ",
// "C %f %f %f %f %f %f " (control point 1, control point 2, end point), "Z ". Numbers are in
// fixed notation with six decimals and a dot, whatever the user's locale. An empty path gives "".
QString stringFromBezierPath(const BezierPath& path);

// Reads path-data text with the reduced command set (M, L, C, Z and their relative forms).
// Malformed text yields whatever commands could be read; unknown characters are logged.
BezierPath bezierPathFromString(const QString& text);

// Appends the commands of a zero-terminated UTF-8 text read with the reduced command set to the
// path; a null text does nothing.
void _decodeBezierData(BezierPath& path, const char* data);

// The drawing of the top-level "path", "polyline" and "polygon" elements of an SVG file; an empty
// path when the file cannot be read (one logged line).
BezierPath bezierPathWithSVGFile(const QString& filePath);

// --- Pieces of the SVG subset shared with the brush reader ---

// Appends SVG path data read with the full command set (M, L, H, V, C, S, Z and their relative
// forms), keeping its own current and reflection points; a null text does nothing.
void _decodeSVGPathData(BezierPath& path, const char* data);

// A "points" list of a polyline or polygon: numbers in pairs, the first a move, the others lines;
// closed when asked (polygon).
BezierPath bezierPathFromSVGPoints(const char* points, bool closed);

// "rgb(r,g,b)" with integers out of 255, or "#RRGGBB" as one hexadecimal number: a calibrated RGB
// colour with alpha 1. Anything else ("none", colour names, percentages) is not a colour.
std::optional<Color> colorFromSVGValue(const char* value);

// An "opacity"-style number: the decimal number the text starts with, 0 when it starts with none
// or with one beyond the float range.
float numberFromSVGValue(const char* value);
