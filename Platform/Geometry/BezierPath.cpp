/*
 * Keeps a path as a list of move, line, curve and close elements, and builds, measures, reverses,
 * flattens and draws it. The building methods end in append, which drops the cached QPainterPath;
 * code that edits the element list directly has to call changed itself. toQPainterPath rebuilds
 * that cache on demand under a mutex, and hit testing, filling, stroking and clipping all go
 * through it. Lines and curves need a current point, so a path normally begins with a move.
 * Attributes a path has not set are looked up in the process-wide defaults at the moment they are
 * read.
 */
#include "Platform/Geometry/BezierPath.h"

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Core/Log.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace {

// The usual control-point distance for a quarter ellipse drawn with one cubic.
constexpr double kQuarterCircleFactor = 0.55228474983079339840;

// Process-wide defaults for attributes a path has not set itself. Atomic, since paths are
// made and drawn on worker threads too.
std::atomic<WindingRule> gDefaultWindingRule{WindingRule::NonZero};
std::atomic<float> gDefaultLineWidth{1.0f};
std::atomic<LineCapStyle> gDefaultLineCap{LineCapStyle::Butt};
std::atomic<LineJoinStyle> gDefaultLineJoin{LineJoinStyle::Miter};
std::atomic<float> gDefaultMiterLimit{10.0f};
std::atomic<float> gDefaultFlatness{0.6f};

// Collects a bounding box in double. It starts inside out, so the first point sets both the
// minimum and the maximum, and a box that got no point can be recognised in rect.
struct Bounds
{
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    void add(double x, double y)
    {
        // The new value is the second argument on purpose: std::min and std::max keep the first
        // one when a comparison with NaN fails, so NaN coordinates are passed over.
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    void add(Point p) { add(p.x, p.y); }
    Rect rect() const
    {
        // Still inside out means nothing was added on that axis; without this test an empty path
        // would report infinite sizes.
        if (!(minX <= maxX) || !(minY <= maxY))
            return ZeroRect;
        return Rect(float(minX), float(minY), float(maxX - minX), float(maxY - minY));
    }
};

// Bernstein form of a one-dimensional cubic: t = 0 gives p0 and t = 1 gives p3. For 0, 1, 1, 0 the
// value at t = 0.5 is 0.75.
double cubicAt(double p0, double p1, double p2, double p3, double t)
{
    const double u = 1 - t;
    return u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
}

// Parameters in (0, 1) where the derivative of a one-dimensional cubic is zero.
int cubicExtrema(double p0, double p1, double p2, double p3, double out[2])
{
    // B'(t)/3 = a t² + b t + c
    const double a = -p0 + 3 * p1 - 3 * p2 + p3;
    const double b = 2 * (p0 - 2 * p1 + p2);
    const double c = p1 - p0;
    int n = 0;
    // The ends of the interval are left out because the caller adds the end points itself. A
    // double root may be kept twice, which still fits the two places in out.
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            out[n++] = t;
    };
    // The largest coefficient serves as a yardstick, so the test for a vanishing a works alike for
    // tiny and huge coordinates. If all three are zero the curve is a single value and has no
    // extremum.
    const double scale = std::max({std::abs(a), std::abs(b), std::abs(c)});
    if (scale == 0)
        return 0;
    // Without a cubic term the derivative is linear, and dividing by a would blow up. For 0, 1, 1,
    // 0: a = 0, b = -2, c = 1, which gives t = 0.5.
    if (std::abs(a) <= 1e-12 * scale) {
        if (b != 0)
            keep(-c / b);
        return n;
    }
    const double disc = b * b - 4 * a * c;
    // No real root: the coordinate runs in one direction along the whole curve, so its end points
    // are enough.
    if (disc < 0)
        return 0;
    const double root = std::sqrt(disc);
    // The numerically stable pair of roots.
    const double q = -0.5 * (b + (b < 0 ? -root : root));
    // b and root are added with the same sign, so no digits cancel. For 0, 2, -1, 1: a = 10, b =
    // -10, c = 2, q is about 7.236, and the roots are 0.724 and 0.276.
    keep(q / a);
    // q is zero only when b and c are too; both roots are then 0, outside the open interval.
    if (q != 0)
        keep(c / q);
    return n;
}

// Butt leaves the switch and shares the flat result with any value outside the enumeration, so a
// valid Qt style comes back in every case.
Qt::PenCapStyle qtCap(LineCapStyle style)
{
    switch (style) {
    case LineCapStyle::Round: return Qt::RoundCap;
    case LineCapStyle::Square: return Qt::SquareCap;
    case LineCapStyle::Butt: break;
    }
    return Qt::FlatCap;
}

Qt::PenJoinStyle qtJoin(LineJoinStyle style)
{
    switch (style) {
    case LineJoinStyle::Round: return Qt::RoundJoin;
    case LineJoinStyle::Bevel: return Qt::BevelJoin;
    case LineJoinStyle::Miter: break;
    }
    return Qt::SvgMiterJoin;
}

Point offsetPoint(Point p, Point by)
{
    return Point(p.x + by.x, p.y + by.y);
}

} // namespace

BezierPath::BezierPath() = default;

BezierPath::BezierPath(const BezierPath& other)
    : _elements(other._elements), _windingRule(other._windingRule), _lineWidth(other._lineWidth),
      _lineCap(other._lineCap), _lineJoin(other._lineJoin), _miterLimit(other._miterLimit),
      _flatness(other._flatness), _dash(other._dash), _dashPhase(other._dashPhase)
{
    // toQPainterPath may be filling the source's cache on another thread even though the source is
    // const, so the cache is read under the source's lock. The elements are copied without it:
    // nobody may edit the source during the copy.
    std::lock_guard<std::mutex> lock(other._cacheMutex);
    _cachedPath = other._cachedPath;
}

// Takes no lock, so the source must not be in use elsewhere. The new path gets its own mutex,
// since a mutex cannot be moved.
BezierPath::BezierPath(BezierPath&& other) noexcept
    : _elements(std::move(other._elements)), _windingRule(other._windingRule),
      _lineWidth(other._lineWidth), _lineCap(other._lineCap), _lineJoin(other._lineJoin),
      _miterLimit(other._miterLimit), _flatness(other._flatness), _dash(std::move(other._dash)),
      _dashPhase(other._dashPhase), _cachedPath(std::move(other._cachedPath))
{
    other._elements.clear();
    // A moved-from optional still counts as holding a value; without the reset the emptied source
    // would go on offering a cached path that no longer matches its elements.
    other._cachedPath.reset();
}

// The copy constructor does the locking and all the allocating. If it throws, this path is still
// unchanged, and the move that follows cannot fail.
BezierPath& BezierPath::operator=(const BezierPath& other)
{
    if (this != &other) {
        BezierPath copy(other);
        *this = std::move(copy);
    }
    return *this;
}

BezierPath& BezierPath::operator=(BezierPath&& other) noexcept
{
    // Moving a path onto itself would otherwise end with its own elements cleared below.
    if (this != &other) {
        _elements = std::move(other._elements);
        _windingRule = other._windingRule;
        _lineWidth = other._lineWidth;
        _lineCap = other._lineCap;
        _lineJoin = other._lineJoin;
        _miterLimit = other._miterLimit;
        _flatness = other._flatness;
        _dash = std::move(other._dash);
        _dashPhase = other._dashPhase;
        _cachedPath = std::move(other._cachedPath);
        other._elements.clear();
        other._cachedPath.reset();
    }
    return *this;
}

BezierPath::~BezierPath() = default;

// ---- factories

BezierPath BezierPath::bezierPathWithRect(const Rect& r)
{
    BezierPath path;
    path.appendBezierPathWithRect(r);
    return path;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const Rect& r)
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(r);
    return path;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const Rect& r, float xRadius, float yRadius)
{
    BezierPath path;
    path.appendBezierPathWithRoundedRect(r, xRadius, yRadius);
    return path;
}

// QPainterPath has no close element: closing a subpath only adds a line back to its start. A drawn
// subpath that ends exactly where it began is therefore taken as closed, even if it was merely
// drawn back to that point. The returning line stays in the result, followed by the close.
BezierPath BezierPath::bezierPathWithQPainterPath(const QPainterPath& qpath)
{
    BezierPath path;
    path.setWindingRule(qpath.fillRule() == Qt::OddEvenFill ? WindingRule::EvenOdd
                                                             : WindingRule::NonZero);
    Point start;
    bool drawn = false;  // the current subpath has a line or curve
    auto closeIfReturned = [&]() {
        // drawn is tested first so that currentPoint is not asked of an empty path, which would
        // log a failure, and so that a lone move is not closed.
        if (drawn && path.currentPoint() == start)
            path.closePath();
        drawn = false;
    };
    const int count = qpath.elementCount();
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = qpath.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // Must come before start is overwritten, since it compares the end of the previous
            // subpath with that subpath's start.
            closeIfReturned();
            start = Point(float(e.x), float(e.y));
            path.moveToPoint(start);
            break;
        case QPainterPath::LineToElement:
            path.lineToPoint(Point(float(e.x), float(e.y)));
            drawn = true;
            break;
        case QPainterPath::CurveToElement:
            // Qt stores a cubic as three elements: the first control point here, then the second
            // control point and the end as data elements. A curve cut short at the end of the list
            // is left out.
            if (i + 2 < count) {
                const QPainterPath::Element c2 = qpath.elementAt(i + 1);
                const QPainterPath::Element end = qpath.elementAt(i + 2);
                path.curveToPoint(Point(float(end.x), float(end.y)), Point(float(e.x), float(e.y)),
                                  Point(float(c2.x), float(c2.y)));
                drawn = true;
                i += 2;
            }
            break;
        case QPainterPath::CurveToDataElement:
            break;  // consumed with its curve
        }
    }
    // No further move follows the last subpath, so it has to be checked here.
    closeIfReturned();
    return path;
}

// ---- construction

void BezierPath::changed()
{
    // The mutex is not taken. It protects only const calls running side by side; whoever edits a
    // path must be its sole user at that time.
    _cachedPath.reset();
}

// A line or move uses only a. For a curve, a and b are the control points and c is the end, the
// order every reader of the elements relies on.
void BezierPath::append(BezierPathElement kind, Point a, Point b, Point c)
{
    _elements.push_back(Element{kind, {a, b, c}});
    changed();
}

// After a close the current point is the start of the closed subpath. Storing a move there makes
// the new subpath explicit: a triangle begun at (0, 0), closed and continued with a line to (5, 5)
// gets a move to (0, 0) before that line.
void BezierPath::startSubpathIfClosed()
{
    if (!_elements.empty() && _elements.back().kind == BezierPathElement::ClosePath)
        append(BezierPathElement::MoveTo, subpathStart(int(_elements.size()) - 1));
}

// Walks back from index to the nearest move. The index is clamped to the last element, and a path
// without a move before it answers the zero point.
Point BezierPath::subpathStart(int index) const
{
    for (int i = std::min(index, int(_elements.size()) - 1); i >= 0; --i)
        if (_elements[size_t(i)].kind == BezierPathElement::MoveTo)
            return _elements[size_t(i)].points[0];
    return ZeroPoint;
}

// Moves are stored even when they follow one another, and each of them counts in bounds.
void BezierPath::moveToPoint(Point p)
{
    append(BezierPathElement::MoveTo, p);
}

void BezierPath::lineToPoint(Point p)
{
    if (!hasCurrentPoint()) {
        logFailure(QStringLiteral("BezierPath: line to a point without a current point; "
                                  "starting the path there"));
        // The point becomes the start of the path; no line is drawn, but later calls have a
        // current point to continue from.
        moveToPoint(p);
        return;
    }
    startSubpathIfClosed();
    append(BezierPathElement::LineTo, p);
}

// The end point comes first in the arguments but is stored last. Without a current point only the
// end is used and the control points are dropped.
void BezierPath::curveToPoint(Point end, Point controlPoint1, Point controlPoint2)
{
    if (!hasCurrentPoint()) {
        logFailure(QStringLiteral("BezierPath: curve to a point without a current point; "
                                  "starting the path there"));
        moveToPoint(end);
        return;
    }
    startSubpathIfClosed();
    append(BezierPathElement::CurveTo, controlPoint1, controlPoint2, end);
}

void BezierPath::closePath()
{
    // Nothing to close, or already closed.
    if (_elements.empty() || _elements.back().kind == BezierPathElement::ClosePath)
        return;
    // The point is a filler. Readers skip it or look up the start of the subpath instead, so it
    // stays right when that start is moved later.
    append(BezierPathElement::ClosePath, ZeroPoint);
}

// Without a current point the offset is taken as an absolute position, just as in the other
// relative methods.
void BezierPath::relativeMoveToPoint(Point p)
{
    if (!hasCurrentPoint()) {
        logFailure(QStringLiteral("BezierPath: relative move without a current point"));
        moveToPoint(p);
        return;
    }
    moveToPoint(offsetPoint(currentPoint(), p));
}

void BezierPath::relativeLineToPoint(Point p)
{
    if (!hasCurrentPoint()) {
        logFailure(QStringLiteral("BezierPath: relative line without a current point; "
                                  "starting the path there"));
        moveToPoint(p);
        return;
    }
    lineToPoint(offsetPoint(currentPoint(), p));
}

void BezierPath::relativeCurveToPoint(Point end, Point controlPoint1, Point controlPoint2)
{
    if (!hasCurrentPoint()) {
        logFailure(QStringLiteral("BezierPath: relative curve without a current point; "
                                  "starting the path there"));
        moveToPoint(end);
        return;
    }
    // Read once, before anything is appended: the end and both control points are all offsets from
    // the old current point, not from each other.
    const Point c = currentPoint();
    curveToPoint(offsetPoint(c, end), offsetPoint(c, controlPoint1), offsetPoint(c, controlPoint2));
}

void BezierPath::appendBezierPath(const BezierPath& path)
{
    // Inserting a vector's own range into itself is not allowed, since growing it may move the
    // elements being read. Appending a path to itself therefore goes through a copy.
    if (&path == this) {
        const std::vector<Element> copy = _elements;
        _elements.insert(_elements.end(), copy.begin(), copy.end());
    } else {
        _elements.insert(_elements.end(), path._elements.begin(), path._elements.end());
    }
    // The elements went in without append, so the cache must be dropped here. The attributes of
    // the other path are not taken over.
    changed();
}

void BezierPath::appendBezierPathWithRect(const Rect& r)
{
    moveToPoint(Point(MinX(r), MinY(r)));
    lineToPoint(Point(MaxX(r), MinY(r)));
    lineToPoint(Point(MaxX(r), MaxY(r)));
    lineToPoint(Point(MinX(r), MaxY(r)));
    closePath();
}

// Four cubics, starting at the middle of the maxX side and turning from +x towards +y. In a 100 by
// 100 rectangle at the origin kx is about 27.6, so the first quarter runs from (100, 50) to (50,
// 100) with controls (100, 77.6) and (77.6, 100).
void BezierPath::appendBezierPathWithOvalInRect(const Rect& r)
{
    const double minX = MinX(r), minY = MinY(r), maxX = MaxX(r), maxY = MaxY(r);
    const double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2;
    const double kx = (maxX - minX) / 2 * kQuarterCircleFactor;
    const double ky = (maxY - minY) / 2 * kQuarterCircleFactor;
    auto P = [](double x, double y) { return Point(float(x), float(y)); };
    moveToPoint(P(maxX, midY));
    curveToPoint(P(midX, maxY), P(maxX, midY + ky), P(midX + kx, maxY));
    curveToPoint(P(minX, midY), P(midX - kx, maxY), P(minX, midY + ky));
    curveToPoint(P(midX, minY), P(minX, midY - ky), P(midX - kx, minY));
    curveToPoint(P(maxX, midY), P(midX + kx, minY), P(maxX, midY - ky));
    closePath();
}

void BezierPath::appendBezierPathWithRoundedRect(const Rect& r, float xRadius, float yRadius)
{
    // Sorting the edges accepts rectangles with a negative width or height. It also keeps the
    // upper limits below from being negative, which std::clamp does not permit.
    const double minX = std::min(MinX(r), MaxX(r)), maxX = std::max(MinX(r), MaxX(r));
    const double minY = std::min(MinY(r), MaxY(r)), maxY = std::max(MinY(r), MaxY(r));
    // A radius reaches at most half the side: 15 on a width of 20 becomes 10, and the straight
    // parts along that side shrink to zero-length lines.
    const double rx = std::clamp(double(xRadius), 0.0, (maxX - minX) / 2);
    const double ry = std::clamp(double(yRadius), 0.0, (maxY - minY) / 2);
    // Written as negations so that a NaN radius, which passes through the clamp, also ends up as a
    // plain rectangle.
    if (!(rx > 0) || !(ry > 0)) {
        appendBezierPathWithRect(Rect(float(minX), float(minY), float(maxX - minX),
                                      float(maxY - minY)));
        return;
    }
    const double kx = rx * kQuarterCircleFactor, ky = ry * kQuarterCircleFactor;
    auto P = [](double x, double y) { return Point(float(x), float(y)); };
    moveToPoint(P(minX + rx, minY));
    lineToPoint(P(maxX - rx, minY));
    curveToPoint(P(maxX, minY + ry), P(maxX - rx + kx, minY), P(maxX, minY + ry - ky));
    lineToPoint(P(maxX, maxY - ry));
    curveToPoint(P(maxX - rx, maxY), P(maxX, maxY - ry + ky), P(maxX - rx + kx, maxY));
    lineToPoint(P(minX + rx, maxY));
    curveToPoint(P(minX, maxY - ry), P(minX + rx - kx, maxY), P(minX, maxY - ry + ky));
    lineToPoint(P(minX, minY + ry));
    curveToPoint(P(minX + rx, minY), P(minX, minY + ry - ky), P(minX + rx - kx, minY));
    closePath();
}

// Continues an existing path with a line to the first point instead of starting a new subpath, and
// leaves the result open.
void BezierPath::appendBezierPathWithPoints(const Point* points, int count)
{
    if (!points || count <= 0)
        return;
    if (isEmpty())
        moveToPoint(points[0]);
    else
        lineToPoint(points[0]);
    for (int i = 1; i < count; ++i)
        lineToPoint(points[i]);
}

// Angles are in degrees, growing from +x towards +y. As with a list of points, a path that already
// has elements is joined to the start of the arc by a line. The arc is not closed.
void BezierPath::appendBezierPathWithArcWithCenter(Point center, float radius, float startAngle,
                                                   float endAngle, bool clockwise)
{
    double sweep = double(endAngle) - double(startAngle);
    if (!std::isfinite(sweep) || !std::isfinite(double(radius))) {
        logFailure(QStringLiteral("BezierPath: arc with a non-finite angle or radius ignored"));
        return;
    }
    // Brings the sweep into 0 to 360: from 350 to 10 the difference is -340, which becomes 20.
    // More than a full turn is cut to one turn, while a negative whole number of turns becomes 0
    // and leaves only the start point.
    if (!clockwise) {
        if (sweep >= 360)
            sweep = 360;
        else if (sweep < 0 && (sweep = std::fmod(sweep, 360.0)) < 0)
            sweep += 360;
    } else {
        // The mirror image, from -360 to 0: clockwise from 10 to 350 the difference of 340 becomes
        // -20.
        if (sweep <= -360)
            sweep = -360;
        else if (sweep > 0 && (sweep = std::fmod(sweep, 360.0)) > 0)
            sweep -= 360;
    }
    const double deg = std::numbers::pi / 180.0;
    const double a0 = double(startAngle) * deg;
    const double cx = center.x, cy = center.y, r = radius;
    auto at = [&](double a, double rr) {
        return Point(float(cx + rr * std::cos(a)), float(cy + rr * std::sin(a)));
    };
    const Point first = at(a0, r);
    if (isEmpty())
        moveToPoint(first);
    else
        lineToPoint(first);
    if (sweep == 0)
        return;
    // One cubic covers at most a quarter turn, so 100 degrees takes two pieces of 50. The small
    // subtraction keeps a rounding excess from adding a piece, and the lower limit of 1 covers
    // sweeps so small that the quotient rounds up to 0.
    const int pieces = std::max(1, int(std::ceil(std::abs(sweep) / 90.0 - 1e-9)));
    const double step = sweep * deg / pieces;
    // Control distance for an arc of this angle, as a share of the radius; a quarter turn gives
    // about 0.5523. It is negative for a clockwise step, which turns both tangents around without
    // a separate case.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < pieces; ++i) {
        const double s = a0 + step * i, e = s + step;
        const Point p0 = at(s, r), p3 = at(e, r);
        // The tangent at angle s is (-sin s, cos s). The first control point lies ahead of the
        // start along it, the second one behind the end.
        const Point c1(float(p0.x - k * r * std::sin(s)), float(p0.y + k * r * std::cos(s)));
        const Point c2(float(p3.x + k * r * std::sin(e)), float(p3.y - k * r * std::cos(e)));
        curveToPoint(p3, c1, c2);
    }
}

// Only the elements go; line width, dash, winding rule and the other attributes remain for the
// next shape.
void BezierPath::removeAllPoints()
{
    _elements.clear();
    changed();
}

// ---- elements

BezierPathElement BezierPath::elementAtIndex(int index, Point* points) const
{
    if (index < 0 || index >= elementCount()) {
        logFailure(QStringLiteral("BezierPath: element index %1 out of range (%2 elements)")
                       .arg(index)
                       .arg(elementCount()));
        // A failed lookup looks like a close element and leaves points untouched, so callers
        // should check the index rather than the result.
        return BezierPathElement::ClosePath;
    }
    const Element& e = _elements[size_t(index)];
    // The buffer needs room for three points when the element is a curve. Passing null asks for
    // the kind alone.
    if (points) {
        switch (e.kind) {
        case BezierPathElement::MoveTo:
        case BezierPathElement::LineTo:
            points[0] = e.points[0];
            break;
        case BezierPathElement::CurveTo:
            points[0] = e.points[0];
            points[1] = e.points[1];
            points[2] = e.points[2];
            break;
        case BezierPathElement::ClosePath:
            // A close has no point of its own, so it reports where it leads back to.
            points[0] = subpathStart(index);
            break;
        }
    }
    return e.kind;
}

// Takes points in the order elementAtIndex hands them out: one for a move or line, three for a
// curve. Moving the point of a move also shifts where a later close of that subpath ends.
void BezierPath::setAssociatedPoints(const Point* points, int index)
{
    if (index < 0 || index >= elementCount()) {
        logFailure(QStringLiteral("BezierPath: cannot set the points of element %1 "
                                  "(%2 elements)")
                       .arg(index)
                       .arg(elementCount()));
        return;
    }
    if (!points)
        return;
    Element& e = _elements[size_t(index)];
    switch (e.kind) {
    case BezierPathElement::MoveTo:
    case BezierPathElement::LineTo:
        e.points[0] = points[0];
        break;
    case BezierPathElement::CurveTo:
        e.points[0] = points[0];
        e.points[1] = points[1];
        e.points[2] = points[2];
        break;
    case BezierPathElement::ClosePath:
        // Nothing was stored, so the cache may stay.
        return;
    }
    changed();
}

Point BezierPath::currentPoint() const
{
    if (_elements.empty()) {
        logFailure(QStringLiteral("BezierPath: an empty path has no current point"));
        return ZeroPoint;
    }
    const Element& e = _elements.back();
    switch (e.kind) {
    case BezierPathElement::MoveTo:
    case BezierPathElement::LineTo:
        return e.points[0];
    case BezierPathElement::CurveTo:
        return e.points[2];
    case BezierPathElement::ClosePath:
        break;
    }
    // Closing takes the pen back to the start of the subpath.
    return subpathStart(elementCount() - 1);
}

bool BezierPath::hasSameElements(const BezierPath& other) const
{
    if (_elements.size() != other._elements.size())
        return false;
    for (size_t i = 0; i < _elements.size(); ++i) {
        const Element& a = _elements[i];
        const Element& b = other._elements[i];
        if (a.kind != b.kind)
            return false;
        // Only the points an element really uses are compared, so fillers cannot make equal paths
        // differ. Line width and the other attributes play no part.
        const int n = a.kind == BezierPathElement::CurveTo ? 3
                    : a.kind == BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k)
            if (!(a.points[k] == b.points[k]))
                return false;
    }
    return true;
}

// ---- measuring

Rect BezierPath::bounds() const
{
    Bounds b;
    Point current;
    for (const Element& e : _elements) {
        switch (e.kind) {
        case BezierPathElement::MoveTo:
        case BezierPathElement::LineTo:
            b.add(e.points[0]);
            current = e.points[0];
            break;
        case BezierPathElement::CurveTo: {
            const Point& c1 = e.points[0];
            const Point& c2 = e.points[1];
            const Point& end = e.points[2];
            b.add(current);
            b.add(end);
            double ts[2];
            // Where x or y turns round inside the curve, the whole curve point is added; it lies
            // on the curve, so it cannot make the box too large. From (0, 0) to (10, 0) with
            // controls (0, 10) and (10, 10) the height comes out as 7.5.
            int n = cubicExtrema(current.x, c1.x, c2.x, end.x, ts);
            for (int i = 0; i < n; ++i)
                b.add(cubicAt(current.x, c1.x, c2.x, end.x, ts[i]),
                      cubicAt(current.y, c1.y, c2.y, end.y, ts[i]));
            n = cubicExtrema(current.y, c1.y, c2.y, end.y, ts);
            for (int i = 0; i < n; ++i)
                b.add(cubicAt(current.x, c1.x, c2.x, end.x, ts[i]),
                      cubicAt(current.y, c1.y, c2.y, end.y, ts[i]));
            current = end;
            break;
        }
        case BezierPathElement::ClosePath:
            break;
        }
        if (e.kind == BezierPathElement::ClosePath) {
            // Drawing continues from the subpath's start, which is already counted.
            current = subpathStart(int(&e - _elements.data()));
        }
    }
    return b.rect();
}

// Needs no root finding. A cubic stays within the hull of its end and control points, so this box
// encloses the one from bounds but may be larger: 10 high instead of 7.5 for that same curve.
Rect BezierPath::controlPointBounds() const
{
    Bounds b;
    for (const Element& e : _elements) {
        const int n = e.kind == BezierPathElement::CurveTo ? 3
                    : e.kind == BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k)
            b.add(e.points[k]);
    }
    return b.rect();
}

bool BezierPath::containsPoint(Point p) const
{
    if (_elements.empty())
        return false;
    // The winding rule in effect decides: with even-odd, a point inside two nested rectangles is
    // outside the path.
    return toQPainterPath().contains(p.toQPointF());
}

// ---- geometry changes

void BezierPath::transformUsingAffineTransform(const AffineTransform& t)
{
    // Transforming the control points is enough, because the affine image of a cubic is the cubic
    // of the transformed points. Line width and dash lengths are not scaled.
    for (Element& e : _elements) {
        const int n = e.kind == BezierPathElement::CurveTo ? 3
                    : e.kind == BezierPathElement::ClosePath ? 0 : 1;
        for (int k = 0; k < n; ++k)
            e.points[k] = t.transformPoint(e.points[k]);
    }
    changed();
}

// Each subpath is gathered as segments and written out from its last end point backwards, while
// the subpaths keep their order. Move A, line B, line C becomes move C, line B, line A; a closed
// subpath stays closed but now starts at C.
BezierPath BezierPath::bezierPathByReversingPath() const
{
    // Copying first carries the attributes over. The copy also brings the cache of the unreversed
    // path, which has to go before the new elements are written directly.
    BezierPath result(*this);
    result._elements.clear();
    result.changed();

    // One subpath at a time: its start, its drawn segments, whether it was closed.
    struct Segment
    {
        BezierPathElement kind;
        // c1 and c2 have meaning only for curves; for a line they hold whatever the element had in
        // those places and are not read.
        Point from, c1, c2, to;
    };
    std::vector<Segment> segments;
    Point start, current;
    bool open = false;  // a subpath has begun
    bool closed = false;

    auto flush = [&]() {
        if (!open)
            return;
        // A subpath made of a lone move is kept as it is.
        if (segments.empty()) {
            result._elements.push_back(Element{BezierPathElement::MoveTo, {start, {}, {}}});
        } else {
            result._elements.push_back(
                Element{BezierPathElement::MoveTo, {segments.back().to, {}, {}}});
            // Each segment now ends where it used to begin. A curve also swaps its control points,
            // since the one nearest its old end must come first.
            for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
                if (it->kind == BezierPathElement::LineTo)
                    result._elements.push_back(Element{BezierPathElement::LineTo, {it->from, {}, {}}});
                else
                    result._elements.push_back(
                        Element{BezierPathElement::CurveTo, {it->c2, it->c1, it->from}});
            }
        }
        if (closed)
            result._elements.push_back(Element{BezierPathElement::ClosePath, {}});
        // start is left alone, because a line after a close resumes from it.
        segments.clear();
        open = false;
        closed = false;
    };

    for (const Element& e : _elements) {
        switch (e.kind) {
        case BezierPathElement::MoveTo:
            // Writes the previous subpath before start changes, since a lone move is written from
            // start.
            flush();
            start = current = e.points[0];
            open = true;
            break;
        case BezierPathElement::LineTo:
        case BezierPathElement::CurveTo: {
            if (!open || closed) {
                // Drawing resumes at the start of the previous subpath.
                flush();
                current = start;
                open = true;
            }
            const Point to = e.kind == BezierPathElement::LineTo ? e.points[0] : e.points[2];
            segments.push_back(Segment{e.kind, current, e.points[0], e.points[1], to});
            current = to;
            break;
        }
        case BezierPathElement::ClosePath:
            if (open)
                closed = true;
            current = start;
            break;
        }
    }
    // The last subpath has no following move to trigger its output.
    flush();
    return result;
}

BezierPath BezierPath::bezierPathByFlatteningPath() const
{
    BezierPath result(*this);
    result._elements.clear();
    result.changed();
    float tolerance = flatness();
    // Keeps the division below away from zero and negative values; the negated test catches NaN as
    // well.
    if (!(tolerance >= 0.01f))
        tolerance = 0.01f;
    Point current;
    for (size_t i = 0; i < _elements.size(); ++i) {
        const Element& e = _elements[i];
        switch (e.kind) {
        case BezierPathElement::MoveTo:
        case BezierPathElement::LineTo:
            result._elements.push_back(e);
            current = e.points[0];
            break;
        case BezierPathElement::ClosePath:
            result._elements.push_back(e);
            current = subpathStart(int(i));
            break;
        case BezierPathElement::CurveTo: {
            const Point p0 = current, p1 = e.points[0], p2 = e.points[1], p3 = e.points[2];
            // Enough lines that none strays from the curve by more than the tolerance.
            const double ddx = std::max(std::abs(p0.x - 2.0 * p1.x + p2.x),
                                        std::abs(p1.x - 2.0 * p2.x + p3.x));
            const double ddy = std::max(std::abs(p0.y - 2.0 * p1.y + p2.y),
                                        std::abs(p1.y - 2.0 * p2.y + p3.y));
            const double dd = std::hypot(ddx, ddy);
            // The distance between a cubic and its n chords is at most 0.75 · dd / n², solved here
            // for n. With tolerance 0.6 and the curve (0, 0), (0, 10), (10, 10), (10, 0), dd is
            // about 14.1, the root about 4.2, and five lines are used.
            double pieces = std::ceil(std::sqrt(0.75 * dd / tolerance));
            // A straight curve with evenly spaced points gives 0 and still needs one line;
            // non-finite coordinates are reduced to one line too.
            if (!std::isfinite(pieces) || pieces < 1)
                pieces = 1;
            // Limited before the conversion, since a double beyond the int range must not be cast.
            // For curves that would need more than 1000 lines the tolerance is no longer kept.
            const int n = int(std::min(pieces, 1000.0));
            for (int k = 1; k < n; ++k) {
                const double t = double(k) / n;
                result._elements.push_back(Element{
                    BezierPathElement::LineTo,
                    {Point(float(cubicAt(p0.x, p1.x, p2.x, p3.x, t)),
                           float(cubicAt(p0.y, p1.y, p2.y, p3.y, t))),
                     {}, {}}});
            }
            // The end is taken as stored, not computed, so the next element joins without a
            // rounding gap.
            result._elements.push_back(Element{BezierPathElement::LineTo, {p3, {}, {}}});
            current = p3;
            break;
        }
        }
    }
    return result;
}

// ---- attributes

WindingRule BezierPath::windingRule() const
{
    return _windingRule.value_or(gDefaultWindingRule.load());
}

void BezierPath::setWindingRule(WindingRule rule)
{
    // No call to changed: toQPainterPath compares the fill rule of its cached path with the
    // current one and rebuilds when they differ.
    _windingRule = rule;
}

float BezierPath::lineWidth() const
{
    return _lineWidth.value_or(gDefaultLineWidth.load());
}

void BezierPath::setLineWidth(float width)
{
    // Stroke attributes are not part of the cached outline; strokePen reads them anew for every
    // stroke, so the cache stays valid.
    _lineWidth = width;
}

LineCapStyle BezierPath::lineCapStyle() const
{
    return _lineCap.value_or(gDefaultLineCap.load());
}

void BezierPath::setLineCapStyle(LineCapStyle style)
{
    _lineCap = style;
}

LineJoinStyle BezierPath::lineJoinStyle() const
{
    return _lineJoin.value_or(gDefaultLineJoin.load());
}

void BezierPath::setLineJoinStyle(LineJoinStyle style)
{
    _lineJoin = style;
}

float BezierPath::miterLimit() const
{
    return _miterLimit.value_or(gDefaultMiterLimit.load());
}

void BezierPath::setMiterLimit(float limit)
{
    _miterLimit = limit;
}

float BezierPath::flatness() const
{
    // Used for flattening only; toQPainterPath hands curves to Qt as cubics.
    return _flatness.value_or(gDefaultFlatness.load());
}

void BezierPath::setFlatness(float flatness)
{
    _flatness = flatness;
}

void BezierPath::setLineDash(const float* pattern, int count, float phase)
{
    // Clearing first means that a null or empty pattern switches back to a solid line.
    _dash.clear();
    _dashPhase = 0;
    if (!pattern || count <= 0)
        return;
    // Negative and non-finite lengths become 0 but keep their place, so the on and off entries do
    // not shift: 4, -1, 2 is stored as 4, 0, 2.
    for (int i = 0; i < count; ++i)
        _dash.push_back(std::isfinite(pattern[i]) ? std::max(0.0f, pattern[i]) : 0.0f);
    _dashPhase = std::isfinite(phase) ? phase : 0.0f;
}

// Each output may be null. Ask for the count first, then pass a pattern buffer with room for that
// many entries; its size is not checked here.
void BezierPath::getLineDash(float* pattern, int* count, float* phase) const
{
    if (pattern)
        std::copy(_dash.begin(), _dash.end(), pattern);
    if (count)
        *count = int(_dash.size());
    if (phase)
        *phase = _dashPhase;
}

// Changing a default also affects existing paths that have no value of their own, from their next
// read on.
WindingRule BezierPath::defaultWindingRule() { return gDefaultWindingRule.load(); }
void BezierPath::setDefaultWindingRule(WindingRule rule) { gDefaultWindingRule = rule; }
float BezierPath::defaultLineWidth() { return gDefaultLineWidth.load(); }
void BezierPath::setDefaultLineWidth(float width) { gDefaultLineWidth = width; }
LineCapStyle BezierPath::defaultLineCapStyle() { return gDefaultLineCap.load(); }
void BezierPath::setDefaultLineCapStyle(LineCapStyle style) { gDefaultLineCap = style; }
LineJoinStyle BezierPath::defaultLineJoinStyle() { return gDefaultLineJoin.load(); }
void BezierPath::setDefaultLineJoinStyle(LineJoinStyle style) { gDefaultLineJoin = style; }
float BezierPath::defaultMiterLimit() { return gDefaultMiterLimit.load(); }
void BezierPath::setDefaultMiterLimit(float limit) { gDefaultMiterLimit = limit; }
float BezierPath::defaultFlatness() { return gDefaultFlatness.load(); }
void BezierPath::setDefaultFlatness(float flatness) { gDefaultFlatness = flatness; }

// ---- Qt forms and drawing

QPainterPath BezierPath::toQPainterPath() const
{
    // Resolved through the default, so a change of the default winding rule also shows up in the
    // comparison with the cached path.
    const Qt::FillRule rule = windingRule() == WindingRule::EvenOdd ? Qt::OddEvenFill
                                                                    : Qt::WindingFill;
    // Several threads may draw the same const path, and the first one fills the cache. The result
    // is returned by value, so it stays valid after the lock is released and after later edits.
    std::lock_guard<std::mutex> lock(_cacheMutex);
    if (_cachedPath && _cachedPath->fillRule() == rule)
        return *_cachedPath;
    QPainterPath qpath;
    qpath.setFillRule(rule);
    for (const Element& e : _elements) {
        switch (e.kind) {
        case BezierPathElement::MoveTo:
            qpath.moveTo(e.points[0].toQPointF());
            break;
        case BezierPathElement::LineTo:
            qpath.lineTo(e.points[0].toQPointF());
            break;
        case BezierPathElement::CurveTo:
            qpath.cubicTo(e.points[0].toQPointF(), e.points[1].toQPointF(),
                          e.points[2].toQPointF());
            break;
        case BezierPathElement::ClosePath:
            qpath.closeSubpath();
            break;
        }
    }
    _cachedPath = qpath;
    return qpath;
}

QPen BezierPath::strokePen(const QBrush& brush) const
{
    const float width = lineWidth();
    QPen pen(brush, width > 0 ? qreal(width) : 0.0, Qt::SolidLine, qtCap(lineCapStyle()),
             qtJoin(lineJoinStyle()));
    // Zero, negative and NaN widths all end here, drawn one device pixel wide at any scale.
    if (!(width > 0))
        pen.setCosmetic(true);  // the thinnest line the device draws
    // With the SVG miter join Qt reads the limit as we do: miter length over line width,
    // beyond which the join is bevelled.
    pen.setMiterLimit(qreal(miterLimit()));
    if (!_dash.empty()) {
        double total = 0;
        for (float d : _dash)
            total += d;
        // A pattern of zeros only has no length to repeat, so the line stays solid.
        if (total > 0) {
            // Qt's dashes are in line widths and must come in on/off pairs; an odd pattern
            // repeats to make pairs.
            const double unit = width > 0 ? double(width) : 1.0;
            QList<qreal> pattern;
            // With width 2 the pattern 6, 2, 4 becomes 3, 1, 2, 3, 1, 2, and a phase of 4 becomes
            // an offset of 2.
            const int rounds = _dash.size() % 2 ? 2 : 1;
            for (int r = 0; r < rounds; ++r)
                for (float d : _dash)
                    pattern.append(qreal(d / unit));
            pen.setDashPattern(pattern);
            pen.setDashOffset(qreal(_dashPhase / unit));
        }
    }
    return pen;
}

QPainterPath BezierPath::strokedQPainterPath() const
{
    // The stroker takes width, cap, join, miter limit and dashes from the pen; the colour has no
    // effect on the outline.
    QPainterPathStroker stroker(strokePen(QBrush(Qt::black)));
    return stroker.createStroke(toQPainterPath());
}

void BezierPath::fill(QPainter& painter) const
{
    if (_elements.empty())
        return;
    // Uses the painter's current brush and does not change the painter's state.
    painter.fillPath(toQPainterPath(), painter.brush());
}

void BezierPath::stroke(QPainter& painter) const
{
    if (_elements.empty())
        return;
    // Only the brush of the painter's pen is used; its width, style, cap and join give way to
    // those of the path.
    painter.strokePath(toQPainterPath(), strokePen(painter.pen().brush()));
}

void BezierPath::addClip(QPainter& painter) const
{
    // With no clip in force there is nothing to intersect with, so the path itself becomes the
    // clip. An empty path is passed on too, unlike in fill and stroke.
    painter.setClipPath(toQPainterPath(),
                        painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void BezierPath::setClip(QPainter& painter) const
{
    // Discards the clip in force, so the drawable area can also grow; callers that need the old
    // clip must save the painter's state first.
    painter.setClipPath(toQPainterPath(), Qt::ReplaceClip);
}
