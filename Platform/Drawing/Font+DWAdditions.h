// Font operations the application adds to the platform's fonts: looking a font up by name with
// a fallback, the texts the font palette shows, and fitting a string into a rectangle.
//
// A font's name is its family for the family's regular face and "Family-Face" otherwise, with
// the spaces of the face name removed ("DejaVu Sans-BoldOblique"); safeFontWithName reads both
// forms, so the names written by fontName always come back to the same face.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>

// The largest point size a font is given, as the fitting below and the font size controls allow;
// a larger size read from a file is clamped to it.
inline constexpr float kMaximumFontPointSize = 998.0f;

// Metrics of the font in points (a 72 dpi device), the unit the drawing code lays text out in.
QFontMetricsF pointFontMetrics(const QFont& font);

// The font of that name and size; when the system has no such font, the user font (the
// application's general font) of that size. *found, when given, tells which of the two it is.
QFont safeFontWithName(const QString& name, float size, bool* found = nullptr);

// The name safeFontWithName reads back to this font's family and face.
QString fontName(const QFont& font);

// "%@ %.1f" of the font's display name ("DejaVu Sans Bold") and point size: "DejaVu Sans Bold 12.0".
QString userVisibleName(const QFont& font);

// The face ("Bold", "Book") of the member of the font's family whose name is this font's name;
// the empty string when none matches (the family is not installed).
QString face(const QFont& font);

// How many faces the font's family has on this system.
int countOfFacesInFamily(const QFont& font);

// "1 Face", "4 Faces": the localized "FaceFormat" applied to the count and the localized
// "Face" or "Faces".
QString userVisibleCountOfFacesInFamily(const QFont& font);

// The family's name as the system shows it to the user.
QString localizedFamilyName(const QFont& font);

// The string's drawn size (widest line, line height times lines) with this font's face at
// that point size.
Size _sizeOfString(const QFont& font, const QString& string, float pointSize);

// The two searches of fitToString: the point size found, or the font's own size when no size
// in range answers.
float _decreasePointSizeForString(const QFont& font, const QString& string, const Rect& rect);
float _increasePointSizeForString(const QFont& font, const QString& string, const Rect& rect);

// This font's face at the size at which the string fits the rectangle: the largest whole size
// (6 to 998) at which it is strictly smaller in both directions when it is now too big; the
// size just below the first one at which it no longer fits when it now has room; the font's
// own size on an exact fit or when no size in range answers.
QFont fitToString(const QFont& font, const QString& string, const Rect& rect);
