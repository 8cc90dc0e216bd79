// Geometry values in single precision, as the drawing code computes, with the platform's
// rectangle functions and their text forms "{x, y}", "{w, h}" and "{{x, y}, {w, h}}".
// Coordinates here have no fixed orientation; Rect's "min" is the smaller coordinate.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

struct Point
{
    float x = 0;
    float y = 0;

    constexpr Point() = default;
    constexpr Point(float x_, float y_) : x(x_), y(y_) {}
    explicit Point(const QPointF& p) : x(float(p.x())), y(float(p.y())) {}
    QPointF toQPointF() const { return QPointF(x, y); }

    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size
{
    float width = 0;
    float height = 0;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit Size(const QSizeF& s) : width(float(s.width())), height(float(s.height())) {}
    QSizeF toQSizeF() const { return QSizeF(width, height); }

    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect
{
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    explicit Rect(const QRectF& r)
        : origin(float(r.x()), float(r.y())), size(float(r.width()), float(r.height())) {}
    QRectF toQRectF() const { return QRectF(origin.x, origin.y, size.width, size.height); }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

enum class RectEdge { MinX, MinY, MaxX, MaxY };

inline constexpr Point ZeroPoint{};
inline constexpr Size ZeroSize{};
inline constexpr Rect ZeroRect{};

constexpr Point MakePoint(float x, float y) { return Point(x, y); }
constexpr Size MakeSize(float w, float h) { return Size(w, h); }
constexpr Rect MakeRect(float x, float y, float w, float h) { return Rect(x, y, w, h); }

constexpr float MinX(const Rect& r) { return r.origin.x; }
constexpr float MinY(const Rect& r) { return r.origin.y; }
constexpr float MaxX(const Rect& r) { return r.origin.x + r.size.width; }
constexpr float MaxY(const Rect& r) { return r.origin.y + r.size.height; }
constexpr float MidX(const Rect& r) { return r.origin.x + r.size.width * 0.5f; }
constexpr float MidY(const Rect& r) { return r.origin.y + r.size.height * 0.5f; }
constexpr float Width(const Rect& r) { return r.size.width; }
constexpr float Height(const Rect& r) { return r.size.height; }

constexpr bool EqualPoints(Point a, Point b) { return a == b; }
constexpr bool EqualSizes(Size a, Size b) { return a == b; }
constexpr bool EqualRects(const Rect& a, const Rect& b) { return a == b; }

// Empty when the width or the height is not positive.
constexpr bool IsEmptyRect(const Rect& r) { return !(r.size.width > 0) || !(r.size.height > 0); }

// Moves each side inward by dx and dy (outward for negative values).
Rect InsetRect(const Rect& r, float dx, float dy);
Rect OffsetRect(const Rect& r, float dx, float dy);
// The smallest rectangle holding both; an empty rectangle contributes nothing.
Rect UnionRect(const Rect& a, const Rect& b);
// The common part; ZeroRect when they do not overlap.
Rect IntersectionRect(const Rect& a, const Rect& b);
// True when the two overlap with a positive area.
bool IntersectsRect(const Rect& a, const Rect& b);
// Half-open containment: min edges inside, max edges outside.
bool PointInRect(Point p, const Rect& r);
// True when b is not empty and lies completely inside a.
bool ContainsRect(const Rect& a, const Rect& b);
// The smallest rectangle with whole-number edges holding r; ZeroRect for an empty r.
Rect IntegralRect(const Rect& r);
// Cuts a slice of the given amount off the edge of r; the rest goes to remainder.
void DivideRect(const Rect& r, Rect* slice, Rect* remainder, float amount, RectEdge edge);

// Text forms. Parsing reads the numbers in order and never fails: what is missing or
// malformed reads as zero, as the original platform does, and so does a number beyond the
// float range.
QString StringFromPoint(Point p);
QString StringFromSize(Size s);
QString StringFromRect(const Rect& r);
Point PointFromString(const QString& text);
Size SizeFromString(const QString& text);
Rect RectFromString(const QString& text);
