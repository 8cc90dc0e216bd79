#include "BrenkPathKit/DWBezier.h"

#include "BrenkPathKit/cubicBezierIntersectInter.h"
#include "BrenkPathKit/rpoly.h"

#include <algorithm>
#include <cmath>

namespace {

// Arc length: subdivide until the control polygon is at most this much longer than its chord.
constexpr float kArcLengthTolerance = 0.1f;
// For very long segments single precision cannot resolve 0.1 units; the tolerance then grows
// with the length, so that measuring ends in bounded time.
constexpr float kArcLengthRelativeTolerance = 1e-6f;
// Subdivision never needs to go this deep for representable coordinates.
constexpr int kArcLengthMaxDepth = 48;
// Arc-length table entries per unit of length.
constexpr float kFactor = 1.0f;
// Longest segment that gets an arc-length table (one float per unit of length).
constexpr float kMaxTableLength = 1.0e6f;
// Parameters at which an end's direction is taken when its tangent is zero.
constexpr float kStartRetryParameter = 0.001f;
constexpr float kEndRetryParameter = 0.999f;
constexpr float kBendParameterLimit = 0.1f;
// A root of the nearest-point polynomial counts as real below this imaginary part.
constexpr double kRealRootLimit = 1e-7;
constexpr double kLowestScanLineParameter = -1e-8;
constexpr double kDoubleRootLimit = 1e-14;
constexpr float kQuickRejectStart = 1e10f;

inline float distance(Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

inline Point midpoint(Point a, Point b)
{
    return Point((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
}

// Adds the control-polygon length of every piece whose polygon is close to its chord.
void addifclose(Point p0, Point p1, Point p2, Point p3, float tolerance, float* sum, int depth)
{
    const float polygon = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
    const float chord = distance(p0, p3);
    if (!(polygon - chord > tolerance) || depth >= kArcLengthMaxDepth) {
        *sum += polygon;
        return;
    }
    const Point m01 = midpoint(p0, p1);
    const Point m12 = midpoint(p1, p2);
    const Point m23 = midpoint(p2, p3);
    const Point m012 = midpoint(m01, m12);
    const Point m123 = midpoint(m12, m23);
    const Point m = midpoint(m012, m123);
    addifclose(p0, m01, m012, m, tolerance, sum, depth + 1);
    addifclose(m, m123, m23, p3, tolerance, sum, depth + 1);
}

float distanceToSegment(Point p, Point a, Point b, bool squared)
{
    Point q = a;
    if (!(a == b)) {
        const float bx = b.x - a.x;
        const float by = b.y - a.y;
        const float u = ((p.x - a.x) * bx + (p.y - a.y) * by) / (bx * bx + by * by);
        if (u > 1)
            q = b;
        else if (!(u < 0))
            q = Point(a.x + u * bx, a.y + u * by);
    }
    const float dx = p.x - q.x;
    const float dy = p.y - q.y;
    const float d2 = dx * dx + dy * dy;
    return squared ? d2 : std::sqrt(d2);
}

// The point at distance s beyond a segment end along the end's direction; the tangent used
// is written to *tangentUsed.
Point continueStraight(const DWBezier& b, Point end, float t, float retryT, double s,
                       Point* tangentUsed)
{
    Point tangent = b.tangentForParameter(t);
    if (tangent == Point(0, 0))
        tangent = b.tangentForParameter(retryT);
    const double angle = tangent == Point(0, 0) ? 0.0 : std::atan2(double(tangent.y), double(tangent.x));
    *tangentUsed = tangent;
    return Point(float(end.x + s * std::cos(angle)), float(end.y + s * std::sin(angle)));
}

} // namespace

DWBezier::DWBezier(const Point points[4])
{
    for (int i = 0; i < 4; ++i)
        _point[i] = points[i];
}

DWBezier::DWBezier(Point from, Point tanFrom, Point tanTo, Point to)
    : _point{from, tanFrom, tanTo, to}
{
}

DWBezier DWBezier::bezierWithStraightLineFrom(Point from, Point to)
{
    DWBezier b;
    b.setToStraightLineFrom(from, to);
    return b;
}

DWBezier DWBezier::copy() const
{
    return DWBezier(_point);
}

void DWBezier::setPoint(int index, Point p)
{
    _point[index] = p;
    _straight = false;
    resetCache();
}

void DWBezier::setFrom(Point p) { setPoint(0, p); }
void DWBezier::setTanFrom(Point p) { setPoint(1, p); }
void DWBezier::setTanTo(Point p) { setPoint(2, p); }
void DWBezier::setTo(Point p) { setPoint(3, p); }

void DWBezier::setPointFrom(Point from, Point tanFrom, Point tanTo, Point to)
{
    _point[0] = from;
    _point[1] = tanFrom;
    _point[2] = tanTo;
    _point[3] = to;
    _straight = false;
    resetCache();
}

void DWBezier::setToStraightLineFrom(Point a, Point b)
{
    // The controls at the thirds make the parameter run linearly along the line.
    setPointFrom(a, Point((a.x + a.x) / 3 + b.x / 3, (a.y + a.y) / 3 + b.y / 3),
                 Point(a.x / 3 + (b.x + b.x) / 3, a.y / 3 + (b.y + b.y) / 3), b);
    _straight = true;
    resetCache();
}

bool DWBezier::hasZeroLength() const
{
    return _point[1] == _point[0] && _point[2] == _point[0] && _point[3] == _point[0];
}

float DWBezier::distanceFromStartToEnd() const
{
    return distance(_point[0], _point[3]);
}

void DWBezier::resetCache()
{
    _cachedPos.reset();
    _cachedLength = -1;
    _cachedPosSize = 0;
    _cachedBounds = ZeroRect;
}

QString DWBezier::description() const
{
    const QString base = QStringLiteral("<DWBezier: 0x%1>").arg(quintptr(this), 0, 16);
    if (_straight)
        return QStringLiteral("%1 from:%2 to:%3")
            .arg(base, StringFromPoint(_point[0]), StringFromPoint(_point[3]));
    return QStringLiteral("%1 from:%2 tanFrom:%3 tanTo:%4 to:%5")
        .arg(base, StringFromPoint(_point[0]), StringFromPoint(_point[1]),
             StringFromPoint(_point[2]), StringFromPoint(_point[3]));
}

Point DWBezier::pointForParameter(float t) const
{
    const float s = 1 - t;
    const float k0 = s * s * s;
    const float k1 = 3 * s * s * t;
    const float k2 = 3 * s * t * t;
    const float k3 = t * t * t;
    const Point* p = _point;
    return Point(k0 * p[0].x + k1 * p[1].x + k2 * p[2].x + k3 * p[3].x,
                 k0 * p[0].y + k1 * p[1].y + k2 * p[2].y + k3 * p[3].y);
}

Point DWBezier::tangentForParameter(float t) const
{
    t = std::clamp(t, 0.0f, 1.0f);
    const Point* p = _point;
    const float cx = 3 * (p[1].x - p[0].x);
    const float cy = 3 * (p[1].y - p[0].y);
    const float bx = 3 * (p[2].x - p[1].x) - cx;
    const float by = 3 * (p[2].y - p[1].y) - cy;
    const float ax = p[3].x - p[0].x - cx - bx;
    const float ay = p[3].y - p[0].y - cy - by;
    return Point((cx + (2 * bx + 3 * ax * t) * t) / 3, (cy + (2 * by + 3 * ay * t) * t) / 3);
}

Point DWBezier::normalForParameter(float t) const
{
    const Point tangent = tangentForParameter(t);
    return Point(-tangent.y, tangent.x);
}

Rect DWBezier::controlBounds() const
{
    float x0 = _point[0].x, x1 = x0, y0 = _point[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, _point[i].x);
        x1 = std::max(x1, _point[i].x);
        y0 = std::min(y0, _point[i].y);
        y1 = std::max(y1, _point[i].y);
    }
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

int DWBezier::_solveQuadraticEquation(double a, double b, double c, double roots[2])
{
    if (a == 0) {
        if (b == 0)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    const double d = b * b - 4 * a * c;
    if (d < 0)
        return 0;
    if (d == 0) {
        roots[0] = b / (-2 * a);
        return 1;
    }
    const double sd = std::sqrt(d);
    roots[0] = (-b - sd) / (2 * a);
    roots[1] = (sd - b) / (2 * a);
    return 2;
}

Rect DWBezier::bounds() const
{
    if (!(_cachedBounds == ZeroRect))
        return _cachedBounds;
    double lo[2], hi[2];
    for (int axis = 0; axis < 2; ++axis) {
        double P[4];
        for (int i = 0; i < 4; ++i)
            P[i] = axis == 0 ? _point[i].x : _point[i].y;
        lo[axis] = std::min(P[0], P[3]);
        hi[axis] = std::max(P[0], P[3]);
        const double A = -P[0] + 3 * P[1] - 3 * P[2] + P[3];
        const double B = 3 * (P[0] - 2 * P[1] + P[2]);
        const double C = 3 * (P[1] - P[0]);
        double roots[2];
        const int count = _solveQuadraticEquation(3 * A, 2 * B, C, roots);
        for (int i = 0; i < count; ++i) {
            const double t = roots[i];
            if (t >= 0 && t <= 1) {
                const double v = ((A * t + B) * t + C) * t + P[0];
                lo[axis] = std::min(lo[axis], v);
                hi[axis] = std::max(hi[axis], v);
            }
        }
    }
    _cachedBounds = Rect(float(lo[0]), float(lo[1]), float(hi[0] - lo[0]), float(hi[1] - lo[1]));
    return _cachedBounds;
}

float DWBezier::fastArcLength() const
{
    return distance(_point[0], _point[1]) + distance(_point[1], _point[2])
        + distance(_point[2], _point[3]);
}

float DWBezier::arcLength() const
{
    if (_cachedLength < 0) {
        const float tolerance =
            std::max(kArcLengthTolerance, kArcLengthRelativeTolerance * fastArcLength());
        float sum = 0;
        addifclose(_point[0], _point[1], _point[2], _point[3], tolerance, &sum, 0);
        _cachedLength = sum;
    }
    return _cachedLength;
}

Point DWBezier::pointAtArcLength(float s, Point* normal, float* parameter) const
{
    const float L = arcLength();
    // No length, a length that is not finite, or no position asked for: the start.
    if (!(L > 0) || !std::isfinite(L) || std::isnan(s))
        return _point[0];

    if (s <= 0) {
        Point tangent;
        const Point p = continueStraight(*this, _point[0], 0, kStartRetryParameter, s, &tangent);
        if (normal)
            *normal = Point(-tangent.y, tangent.x);
        if (parameter)
            *parameter = 0;
        return p;
    }
    if (s >= L) {
        Point tangent;
        const Point p = continueStraight(*this, _point[3], 1, kEndRetryParameter,
                                         double(s) - double(L), &tangent);
        if (normal)
            *normal = Point(-tangent.y, tangent.x);
        if (parameter)
            *parameter = 1;
        return p;
    }

    // A table of one float per unit of length would be unbounded for absurd lengths.
    if (L > kMaxTableLength)
        return _point[0];

    if (!_cachedPos) {
        // Two samples per unit of length, at least one.
        const std::uint32_t n = std::max<std::uint32_t>(1, std::uint32_t(2 * L));
        const std::uint32_t size = std::uint32_t(std::ceil(L * kFactor));
        auto table = std::make_shared<float[]>(size + 1);
        Point previous = pointForParameter(0);
        float accumulated = 0;
        for (std::uint32_t i = 0; i <= n; ++i) {
            const float t = float(i) / float(n);
            const Point p = pointForParameter(t);
            accumulated += distance(previous, p);
            previous = p;
            const std::uint32_t k = std::min(size, std::uint32_t(accumulated * kFactor));
            // Entry 0 is the start of the segment and stays 0; the samples of the first unit
            // would otherwise overwrite it and push every point of that unit along.
            if (k > 0 && table[k] == 0)
                table[k] = t;
        }
        table[size] = 1;
        _cachedPos = std::move(table);
        _cachedPosSize = size;
    }

    const float* table = _cachedPos.get();
    const float whole = std::floor(s);
    std::uint32_t lo = std::min(_cachedPosSize, std::uint32_t(whole));
    while (lo > 0 && table[lo] == 0)
        --lo;
    std::uint32_t hi = std::min(_cachedPosSize, std::uint32_t(std::ceil(s)));
    while (hi < _cachedPosSize && table[hi] == 0)
        ++hi;
    const float t = table[lo] + (table[hi] - table[lo]) * (s - whole);
    if (normal)
        *normal = normalForParameter(t);
    if (parameter)
        *parameter = t;
    return pointForParameter(t);
}

Point DWBezier::closestPointOnBezier(Point p, float* parameter, float* distanceOut) const
{
    const Point* q = _point;
    const double ax = double(q[3].x) - q[0].x + 3 * (double(q[1].x) - q[2].x);
    const double ay = double(q[3].y) - q[0].y + 3 * (double(q[1].y) - q[2].y);
    const double bx = 3 * (double(q[0].x) - 2 * double(q[1].x) + q[2].x);
    const double by = 3 * (double(q[0].y) - 2 * double(q[1].y) + q[2].y);
    const double cx = 3 * (double(q[1].x) - q[0].x);
    const double cy = 3 * (double(q[1].y) - q[0].y);
    const double dx = double(q[0].x) - p.x;
    const double dy = double(q[0].y) - p.y;
    auto dot = [](double x1, double y1, double x2, double y2) { return x1 * x2 + y1 * y2; };
    const double coefficients[6] = {
        6 * dot(ax, ay, ax, ay),
        10 * dot(ax, ay, bx, by),
        4 * (dot(bx, by, bx, by) + 2 * dot(ax, ay, cx, cy)),
        6 * (dot(bx, by, cx, cy) + dot(ax, ay, dx, dy)),
        2 * (dot(cx, cy, cx, cy) + 2 * dot(bx, by, dx, dy)),
        2 * dot(cx, cy, dx, dy),
    };
    double zeror[5], zeroi[5];
    const int count = rpoly(coefficients, 5, zeror, zeroi);

    auto squaredDistance = [p](Point a) {
        const float ex = p.x - a.x;
        const float ey = p.y - a.y;
        return ex * ex + ey * ey;
    };
    Point best = q[0];
    float bestT = 0;
    float bestD2 = squaredDistance(q[0]);
    const float toD2 = squaredDistance(q[3]);
    if (toD2 < bestD2) {
        best = q[3];
        bestT = 1;
        bestD2 = toD2;
    }
    for (int i = 0; i < count; ++i) {
        const double r = zeror[i];
        if (zeroi[i] < kRealRootLimit && r >= 0 && r <= 1) {
            const Point candidate = pointForParameter(float(r));
            const float d2 = squaredDistance(candidate);
            if (d2 < bestD2) {
                best = candidate;
                bestT = float(r);
                bestD2 = d2;
            }
        }
    }
    if (parameter)
        *parameter = bestT;
    if (distanceOut)
        *distanceOut = std::sqrt(bestD2);
    return best;
}

bool DWBezier::point(Point p, float isCloserThan) const
{
    const float d2 = isCloserThan * isCloserThan;
    if (d2 > 0) {
        // The curve lies in the box of its points: a point farther than d from the box is
        // farther from the curve.
        const Rect box = controlBounds();
        if (p.x < MinX(box) - isCloserThan || p.x > MaxX(box) + isCloserThan || p.y < MinY(box) - isCloserThan
            || p.y > MaxY(box) + isCloserThan)
            return false;
        float nearest = kQuickRejectStart;
        for (int i = 0; i < 4; ++i)
            nearest = std::min(nearest, distanceToSegment(p, _point[i], _point[(i + 1) % 4], true));
        if (nearest > d2)
            return false;
        // A point of the curve strictly closer than d answers at once, without the roots of
        // the nearest-point polynomial.
        for (int k = 0; k <= 8; ++k) {
            const Point q = pointForParameter(float(k) / 8);
            const float dx = q.x - p.x, dy = q.y - p.y;
            if (dx * dx + dy * dy < d2)
                return true;
        }
    }
    float t, found;
    closestPointOnBezier(p, &t, &found);
    return isCloserThan > found;
}

int DWBezier::hitTestControlPoint(Point p, float tolerance) const
{
    const float limit = tolerance * tolerance;
    for (int i = 0; i < 4; ++i) {
        const float dx = p.x - _point[i].x;
        const float dy = p.y - _point[i].y;
        if (dx * dx + dy * dy < limit)
            return i;
    }
    return -1;
}

int DWBezier::intersectWithBezier(const DWBezier& other, float* params, float* bezParams) const
{
    double xA[4], yA[4], xB[4], yB[4];
    for (int i = 0; i < 4; ++i) {
        xA[i] = _point[i].x;
        yA[i] = _point[i].y;
        xB[i] = other._point[i].x;
        yB[i] = other._point[i].y;
    }
    double tA[kMaxCubicIntersections], tB[kMaxCubicIntersections];
    const int count = cubicBezierIntersectInter(xA, yA, xB, yB, tA, tB, nullptr, nullptr);
    for (int i = 0; i < count; ++i) {
        if (params)
            params[i] = float(tA[i]);
        if (bezParams)
            bezParams[i] = float(tB[i]);
    }
    return count;
}

std::optional<std::vector<Point>> DWBezier::intersectionPointsWithYCoordinate(float y) const
{
    float lowest = _point[0].y, highest = _point[0].y;
    for (int i = 1; i < 4; ++i) {
        lowest = std::min(lowest, _point[i].y);
        highest = std::max(highest, _point[i].y);
    }
    if (y < lowest || y > highest)
        return std::nullopt;

    const double P0 = _point[0].y, P1 = _point[1].y, P2 = _point[2].y, P3 = _point[3].y;
    const double a = P3 - P0 + 3 * (P1 - P2);
    const double b = 3 * (P0 - 2 * P1 + P2);
    const double c = 3 * (P1 - P0);
    const double d = P0 - double(y);
    double roots[3];
    int count = 0;
    if (a == 0) {
        count = _solveQuadraticEquation(b, c, d, roots);
    } else {
        const double A = b / a, B = c / a, C = d / a;
        const double Q = (A * A - 3 * B) / 9;
        const double R = (2 * A * A * A - 9 * A * B + 27 * C) / 54;
        const double Q3 = Q * Q * Q;
        if (Q3 > R * R) {
            const double theta = std::acos(std::clamp(R / std::sqrt(Q3), -1.0, 1.0));
            const double m = -2 * std::sqrt(Q);
            for (int k = 0; k < 3; ++k) {
                const double root = m * std::cos((theta + 2 * M_PI * k) / 3) - A / 3;
                if (std::find(roots, roots + count, root) == roots + count)
                    roots[count++] = root;
            }
        } else {
            double S = std::cbrt(std::fabs(R) + std::sqrt(R * R - Q3));
            if (R > 0)
                S = -S;
            const double T = S == 0 ? 0 : Q / S;
            roots[count++] = S + T - A / 3;
            if (std::fabs(S - T) < kDoubleRootLimit)
                roots[count++] = -(S + T) / 2 - A / 3;
        }
    }
    if (count == 0)
        return std::nullopt;

    const double X0 = _point[0].x, X1 = _point[1].x, X2 = _point[2].x, X3 = _point[3].x;
    const double ax = X3 - X0 + 3 * (X1 - X2);
    const double bx = 3 * (X0 - 2 * X1 + X2);
    const double cx = 3 * (X1 - X0);
    std::vector<Point> points;
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        // A crossing exactly at the end belongs to the next segment of a path.
        if (t > kLowestScanLineParameter && t < 1)
            points.emplace_back(float(((ax * t + bx) * t + cx) * t + X0), y);
    }
    return points;
}

std::array<DWBezier, 2> DWBezier::splitAtParameter(float t) const
{
    const Point* p = _point;
    if (_straight) {
        const Point m(p[0].x + (p[3].x - p[0].x) * t, p[0].y + (p[3].y - p[0].y) * t);
        return {bezierWithStraightLineFrom(p[0], m), bezierWithStraightLineFrom(m, p[3])};
    }
    auto lerp = [t](Point a, Point b) {
        return Point(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    const Point f1 = lerp(p[0], p[1]);
    const Point f2 = lerp(p[1], p[2]);
    const Point f3 = lerp(p[2], p[3]);
    const Point s1 = lerp(f1, f2);
    const Point s2 = lerp(f2, f3);
    const Point m = lerp(s1, s2);
    return {DWBezier(p[0], f1, s1, m), DWBezier(m, s2, f3, p[3])};
}

DWBezier DWBezier::intermediateBezier(const DWBezier& other, float param) const
{
    Point points[4];
    for (int i = 0; i < 4; ++i)
        points[i] = Point(_point[i].x + (other._point[i].x - _point[i].x) * param,
                          _point[i].y + (other._point[i].y - _point[i].y) * param);
    return DWBezier(points);
}

DWBezier DWBezier::bezierByReversingBezier() const
{
    return DWBezier(_point[3], _point[2], _point[1], _point[0]);
}

void DWBezier::bendParam(float t, Point toPoint)
{
    t = std::clamp(t, kBendParameterLimit, 1 - kBendParameterLimit);
    const Point p = pointForParameter(t);
    const float s = 1 - t;
    const float w = 3 * t * s * (t * t + s * s);
    const float dx = (toPoint.x - p.x) / w;
    const float dy = (toPoint.y - p.y) / w;
    _point[1] = Point(_point[1].x + s * dx, _point[1].y + s * dy);
    _point[2] = Point(_point[2].x + t * dx, _point[2].y + t * dy);
    resetCache();
    _straight = false;
}

DWBezier DWBezier::bezierByBendingParam(float t, Point toPoint) const
{
    DWBezier bent = copy();
    bent.bendParam(t, toPoint);
    return bent;
}

void DWBezier::scale(Size factor)
{
    for (Point& p : _point) {
        p.x *= factor.width;
        p.y *= factor.height;
    }
    resetCache();
}

void DWBezier::transformUsingAffineTransform(const AffineTransform& transform)
{
    for (Point& p : _point)
        p = transform.transformPoint(p);
    resetCache();
}

BezierPath DWBezier::bezierPath() const
{
    BezierPath path;
    path.moveToPoint(_point[0]);
    if (_straight)
        path.lineToPoint(_point[3]);
    else
        path.curveToPoint(_point[3], _point[1], _point[2]);
    return path;
}
