/*
 * Does rectangle arithmetic and converts points, sizes and rectangles to and from text. The
 * combining and testing functions work on minimum and maximum edges, and turn the result back into
 * origin and size where they return a rectangle. Writing a rectangle nests the point and size
 * forms, while reading ignores that structure and takes the numbers in order through one shared
 * scanner.
 */
#include "Platform/Geometry/Geometry.h"

#include "Platform/Core/Numbers.h"

#include <algorithm>
#include <cmath>

Rect InsetRect(const Rect& r, float dx, float dy)
{
    return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

Rect OffsetRect(const Rect& r, float dx, float dy)
{
    return Rect(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}

Rect UnionRect(const Rect& a, const Rect& b)
{
    // An empty operand is left out so that its origin cannot stretch the result. Two empty ones
    // give ZeroRect, whatever their origins.
    if (IsEmptyRect(a))
        return IsEmptyRect(b) ? ZeroRect : b;
    if (IsEmptyRect(b))
        return a;
    const float x0 = std::min(MinX(a), MinX(b));
    const float y0 = std::min(MinY(a), MinY(b));
    const float x1 = std::max(MaxX(a), MaxX(b));
    const float y1 = std::max(MaxY(a), MaxY(b));
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

Rect IntersectionRect(const Rect& a, const Rect& b)
{
    const float x0 = std::max(MinX(a), MinX(b));
    const float y0 = std::max(MinY(a), MinY(b));
    const float x1 = std::min(MaxX(a), MaxX(b));
    const float y1 = std::min(MaxY(a), MaxY(b));
    // Rectangles that merely share an edge have no intersection. The negated comparisons also turn
    // a NaN in these edges into ZeroRect.
    if (!(x1 > x0) || !(y1 > y0))
        return ZeroRect;
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool IntersectsRect(const Rect& a, const Rect& b)
{
    if (IsEmptyRect(a) || IsEmptyRect(b))
        return false;
    return MinX(a) < MaxX(b) && MinX(b) < MaxX(a) && MinY(a) < MaxY(b) && MinY(b) < MaxY(a);
}

bool PointInRect(Point p, const Rect& r)
{
    // The minimum edges are inside and the maximum edges outside, so a point on the edge shared by
    // two adjacent rectangles belongs to just one of them.
    return p.x >= MinX(r) && p.x < MaxX(r) && p.y >= MinY(r) && p.y < MaxY(r);
}

bool ContainsRect(const Rect& a, const Rect& b)
{
    return !IsEmptyRect(b) && MinX(a) <= MinX(b) && MinY(a) <= MinY(b) && MaxX(b) <= MaxX(a)
        && MaxY(b) <= MaxY(a);
}

Rect IntegralRect(const Rect& r)
{
    if (IsEmptyRect(r))
        return ZeroRect;
    // Edges move outwards, so the result covers r: (0.5, 0.5, 1, 1) becomes (0, 0, 2, 2).
    const float x0 = std::floor(MinX(r));
    const float y0 = std::floor(MinY(r));
    const float x1 = std::ceil(MaxX(r));
    const float y1 = std::ceil(MaxY(r));
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

void DivideRect(const Rect& r, Rect* slice, Rect* remainder, float amount, RectEdge edge)
{
    Rect s = r;
    Rect rest = r;
    const bool horizontal = edge == RectEdge::MinX || edge == RectEdge::MaxX;
    const float extent = horizontal ? r.size.width : r.size.height;
    // The inner max keeps the upper limit from falling below zero, which clamp requires. Taking 30
    // from the MaxX edge of (0, 0, 100, 50) gives slice (70, 0, 30, 50) and remainder (0, 0, 70,
    // 50).
    amount = std::clamp(amount, 0.0f, std::max(extent, 0.0f));
    switch (edge) {
    case RectEdge::MinX:
        s.size.width = amount;
        rest.origin.x += amount;
        rest.size.width -= amount;
        break;
    case RectEdge::MaxX:
        s.origin.x = MaxX(r) - amount;
        s.size.width = amount;
        rest.size.width -= amount;
        break;
    case RectEdge::MinY:
        s.size.height = amount;
        rest.origin.y += amount;
        rest.size.height -= amount;
        break;
    case RectEdge::MaxY:
        s.origin.y = MaxY(r) - amount;
        s.size.height = amount;
        rest.size.height -= amount;
        break;
    }
    if (slice)
        *slice = s;
    if (remainder)
        *remainder = rest;
}

QString StringFromPoint(Point p)
{
    return QStringLiteral("{%1, %2}").arg(formatShortest(p.x), formatShortest(p.y));
}

QString StringFromSize(Size s)
{
    return QStringLiteral("{%1, %2}").arg(formatShortest(s.width), formatShortest(s.height));
}

QString StringFromRect(const Rect& r)
{
    return QStringLiteral("{%1, %2}").arg(StringFromPoint(r.origin), StringFromSize(r.size));
}

// Reads up to count numbers in order, skipping anything that is not the start of a number.
static void scanNumbers(const QString& text, float* out, int count)
{
    // Numbers absent from the text stay 0, so callers can read the whole array.
    for (int k = 0; k < count; ++k)
        out[k] = 0;
    QStringView view(text);
    int found = 0;
    qsizetype i = 0;
    while (i < view.size() && found < count) {
        double value = 0;
        const qsizetype used = scanNumber(view.mid(i), &value);
        if (used > 0) {
            // A value without a finite float form still fills its slot, as 0, so later numbers
            // keep their positions.
            out[found++] = finiteFloat(value).value_or(0.0f);
            i += used;
        } else {
            ++i;
        }
    }
}

Point PointFromString(const QString& text)
{
    float v[2];
    scanNumbers(text, v, 2);
    return Point(v[0], v[1]);
}

Size SizeFromString(const QString& text)
{
    float v[2];
    scanNumbers(text, v, 2);
    return Size(v[0], v[1]);
}

Rect RectFromString(const QString& text)
{
    float v[4];
    scanNumbers(text, v, 4);
    return Rect(v[0], v[1], v[2], v[3]);
}
