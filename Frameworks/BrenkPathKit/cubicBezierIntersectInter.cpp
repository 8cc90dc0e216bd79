#include "BrenkPathKit/cubicBezierIntersectInter.h"

#include <algorithm>
#include <cmath>

namespace {

// Intervals this short count as converged.
constexpr double kSmallInterval = 1e-6;
// Every interval is at most 20 times halved before it is small, so 61 records suffice.
constexpr int kStackSize = 80;
constexpr int kNewtonSteps = 13;
constexpr double kParameterGrid = 1e-8;
// Lines of flat pieces that cross at an angle whose sine is below this cross at a glance.
constexpr double kGlancing = 1e-2;

struct Box
{
    // Interval ends on the first and on the second segment, ordered so that x does not
    // decrease from the first end to the second; then the end points (x, y) of both pieces.
    double t0, t1, u0, u1;
    double ax0, ay0, ax1, ay1;
    double bx0, by0, bx1, by1;
};

inline double horner(const double* c, double t)
{
    return ((c[3] * t + c[2]) * t + c[1]) * t + c[0];
}

inline double derivative(const double* c, double t)
{
    return (3 * c[3] * t + 2 * c[2]) * t + c[1];
}

// A piece of a segment between two parameters with its end points, ordered by x.
inline void orderedPiece(double p0, double x0, double y0, double p1, double x1, double y1,
                         double* q0, double* qx0, double* qy0, double* q1, double* qx1,
                         double* qy1)
{
    if (x1 < x0) {
        *q0 = p1, *qx0 = x1, *qy0 = y1;
        *q1 = p0, *qx1 = x0, *qy1 = y0;
    } else {
        *q0 = p0, *qx0 = x0, *qy0 = y0;
        *q1 = p1, *qx1 = x1, *qy1 = y1;
    }
}

// Whether the chords of two tiny pieces cross: g and h are the fractions along each chord
// where the lines meet. Parallel or degenerate chords are accepted. Each chord runs from its
// lower parameter to its higher one, so that a crossing exactly at a piece's lower end counts
// and one at its higher end is left to the neighbouring piece, whatever the direction of x:
// two segments that start at the same point always report that meeting.
bool chordsCross(const Box& r)
{
    const bool flipA = r.t0 > r.t1;
    const bool flipB = r.u0 > r.u1;
    const double axs = flipA ? r.ax1 : r.ax0, ays = flipA ? r.ay1 : r.ay0;
    const double axe = flipA ? r.ax0 : r.ax1, aye = flipA ? r.ay0 : r.ay1;
    const double bxs = flipB ? r.bx1 : r.bx0, bys = flipB ? r.by1 : r.by0;
    const double bxe = flipB ? r.bx0 : r.bx1, bye = flipB ? r.by0 : r.by1;
    const double dxA = axe - axs, dyA = aye - ays;
    const double dxB = bxe - bxs, dyB = bye - bys;
    const double ox = axs - bxs, oy = ays - bys;
    double g, h;
    if (dxB != 0 && dyB != 0) {
        const double D = dyA / dyB - dxA / dxB;
        if (D == 0)
            return true;
        g = (ox / dxB - oy / dyB) / D;
        h = (dxA * g + ox) / dxB;
    } else if (dxB != 0) {
        if (dyA == 0)
            return true;
        g = -oy / dyA;
        h = (ox + dxA * g) / dxB;
    } else {
        if (dxA == 0 || dyB == 0)
            return true;
        g = -ox / dxA;
        h = (oy + dyA * g) / dyB;
    }
    return g >= 0 && g < 1 && h >= 0 && h < 1;
}

// The control points of the piece of a segment between parameters t0 and t1 (in either order),
// from its power-basis form, in the frame whose y is multiplied by sy.
inline void pieceControls(const double* xm, const double* ym, double sy, double t0, double t1,
                          double* x, double* y)
{
    const double third = (t1 - t0) / 3;
    x[0] = horner(xm, t0), y[0] = sy * horner(ym, t0);
    x[3] = horner(xm, t1), y[3] = sy * horner(ym, t1);
    x[1] = x[0] + third * derivative(xm, t0), y[1] = y[0] + sy * third * derivative(ym, t0);
    x[2] = x[3] - third * derivative(xm, t1), y[2] = y[3] - sy * third * derivative(ym, t1);
}

// Whether the four control points of one piece all lie strictly beyond the band that holds the
// other piece: the band between the lines parallel to the other's chord through its farthest
// control points on either side (its convex hull lies inside). Pieces of nearly parallel
// outlines that their boxes cannot tell apart are told apart this way long before the boxes
// shrink to their distance. The margin keeps touching pieces.
// Whether the control points of a piece stray from its chord by less than limit.
inline bool flatterThan(const double* x, const double* y, double limit)
{
    const double dx = x[3] - x[0], dy = y[3] - y[0];
    const double square = dx * dx + dy * dy;
    if (!(square > 0))
        return std::fabs(x[1] - x[0]) + std::fabs(y[1] - y[0]) + std::fabs(x[2] - x[0]) + std::fabs(y[2] - y[0]) < limit;
    // Distances scaled by the chord's length, compared squared.
    const double d1 = dx * (y[1] - y[0]) - dy * (x[1] - x[0]);
    const double d2 = dx * (y[2] - y[0]) - dy * (x[2] - x[0]);
    const double bound = limit * limit * square;
    return d1 * d1 < bound && d2 * d2 < bound;
}

// Where the chords of two flat pieces cross, as fractions along each chord from its lower
// parameter; false when they do not, or run parallel. As in chordsCross, a crossing at a chord's
// lower end counts and one at its higher end is left to the neighbouring piece.
inline bool flatPiecesCross(const Box& r, double* g, double* h, double* sine)
{
    const bool flipA = r.t0 > r.t1;
    const bool flipB = r.u0 > r.u1;
    const double axs = flipA ? r.ax1 : r.ax0, ays = flipA ? r.ay1 : r.ay0;
    const double bxs = flipB ? r.bx1 : r.bx0, bys = flipB ? r.by1 : r.by0;
    const double dxA = (flipA ? r.ax0 : r.ax1) - axs, dyA = (flipA ? r.ay0 : r.ay1) - ays;
    const double dxB = (flipB ? r.bx0 : r.bx1) - bxs, dyB = (flipB ? r.by0 : r.by1) - bys;
    const double denominator = dxA * dyB - dyA * dxB;
    if (denominator == 0)
        return false;
    const double ox = bxs - axs, oy = bys - ays;
    *sine = std::fabs(denominator) / (std::hypot(dxA, dyA) * std::hypot(dxB, dyB));
    *g = (ox * dyB - oy * dxB) / denominator;
    *h = (ox * dyA - oy * dxA) / denominator;
    return *g >= 0 && *g < 1 && *h >= 0 && *h < 1;
}

inline bool outsideFatLine(const double* x, const double* y, const double* ox, const double* oy)
{
    // Distances from the chord, all scaled by the chord's length, which saves the root.
    const double dx = x[3] - x[0], dy = y[3] - y[0];
    const double square = dx * dx + dy * dy;
    if (!(square > 0))
        return false;
    const double d1 = dx * (y[1] - y[0]) - dy * (x[1] - x[0]);
    const double d2 = dx * (y[2] - y[0]) - dy * (x[2] - x[0]);
    const double margin = 1e-9 * ((std::fabs(x[0]) + std::fabs(y[0])) * (std::fabs(dx) + std::fabs(dy)) + square);
    const double low = std::min({0.0, d1, d2}) - margin;
    const double high = std::max({0.0, d1, d2}) + margin;
    bool allBelow = true, allAbove = true;
    for (int i = 0; i < 4; ++i) {
        const double d = dx * (oy[i] - y[0]) - dy * (ox[i] - x[0]);
        allBelow = allBelow && d < low;
        allAbove = allAbove && d > high;
    }
    return allBelow || allAbove;
}

} // namespace

void _convertBezierToMonomial(const double* x, const double* y, double* xm, double* ym)
{
    const double* src[2] = {x, y};
    double* dst[2] = {xm, ym};
    for (int axis = 0; axis < 2; ++axis) {
        const double* P = src[axis];
        double* c = dst[axis];
        c[0] = P[0];
        c[1] = -3 * (P[0] - P[1]);
        c[2] = 3 * (P[0] - 2 * P[1] + P[2]);
        c[3] = 3 * (P[1] - P[2]) + P[3] - P[0];
    }
}

int _solveQuadratic(double a, double b, double c, double* roots)
{
    if (a != 0) {
        const double d = b * b - 4 * a * c;
        if (d < 0)
            return 0;
        const double f = 0.5 / a;
        if (d != 0) {
            const double sd = std::sqrt(d);
            roots[0] = (-b - sd) * f;
            roots[1] = (sd - b) * f;
            return 2;
        }
        roots[0] = -b * f;
        return 1;
    }
    if (b != 0) {
        roots[0] = -c / b;
        return 1;
    }
    return 0;
}

int _findSplittingPoints(const double* xm, const double* ym, double* params)
{
    double roots[4];
    int count = _solveQuadratic(3 * xm[3], 2 * xm[2], xm[1], roots);
    count += _solveQuadratic(3 * ym[3], 2 * ym[2], ym[1], roots + count);
    for (int i = 1; i < count; ++i) {
        const double r = roots[i];
        int j = i - 1;
        for (; j >= 0 && roots[j] > r; --j)
            roots[j + 1] = roots[j];
        roots[j + 1] = r;
    }
    int n = 0;
    params[n++] = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && roots[i] == roots[i - 1])
            continue;
        if (roots[i] > 0 && roots[i] < 1)
            params[n++] = roots[i];
    }
    params[n++] = 1;
    return n;
}

int cubicBezierIntersectInter(const double* xA, const double* yA, const double* xB,
                              const double* yB, double* tA, double* tB, double* px, double* py,
                              bool* overlap)
{
    if (overlap)
        *overlap = false;
    double axm[4], aym[4], bxm[4], bym[4];
    _convertBezierToMonomial(xA, yA, axm, aym);
    _convertBezierToMonomial(xB, yB, bxm, bym);

    double splitA[6], splitB[6];
    const int countA = _findSplittingPoints(axm, aym, splitA);
    const int countB = _findSplittingPoints(bxm, bym, splitB);
    double pax[6], pay[6], pbx[6], pby[6];
    for (int i = 0; i < countA; ++i) {
        pax[i] = horner(axm, splitA[i]);
        pay[i] = horner(aym, splitA[i]);
    }
    for (int i = 0; i < countB; ++i) {
        pbx[i] = horner(bxm, splitB[i]);
        pby[i] = horner(bym, splitB[i]);
    }

    double candT[kMaxCubicIntersections], candU[kMaxCubicIntersections];
    double candWidthT[kMaxCubicIntersections], candWidthU[kMaxCubicIntersections];
    bool candFlat[kMaxCubicIntersections];
    int candidates = 0;
    // Pieces flatter than this, relative to the size of the coordinates, count as lines.
    double magnitude = 1;
    for (int i = 0; i < 4; ++i)
        magnitude = std::max({magnitude, std::fabs(xA[i]), std::fabs(yA[i]), std::fabs(xB[i]), std::fabs(yB[i])});
    const double flatness = 1e-6 * magnitude;
    Box stack[kStackSize];

    for (int i = 0; i + 1 < countA; ++i) {
        for (int j = 0; j + 1 < countB; ++j) {
            Box r;
            orderedPiece(splitA[i], pax[i], pay[i], splitA[i + 1], pax[i + 1], pay[i + 1], &r.t0,
                         &r.ax0, &r.ay0, &r.t1, &r.ax1, &r.ay1);
            orderedPiece(splitB[j], pbx[j], pby[j], splitB[j + 1], pbx[j + 1], pby[j + 1], &r.u0,
                         &r.bx0, &r.by0, &r.u1, &r.bx1, &r.by1);
            // Examine the pair with the first piece rising in y: where it falls, the pair is
            // looked at in a frame reflected in the x axis, which changes no parameter.
            const double sy = r.ay1 < r.ay0 ? -1.0 : 1.0;
            if (sy < 0) {
                r.ay0 = -r.ay0, r.ay1 = -r.ay1, r.by0 = -r.by0, r.by1 = -r.by1;
            }

            int top = 0;
            stack[top++] = r;
            while (top > 0) {
                const Box b = stack[--top];
                const double bLow = b.by0 < b.by1 ? b.by0 : b.by1;
                const double bHigh = b.by0 < b.by1 ? b.by1 : b.by0;
                if (!(b.bx0 <= b.ax1 && b.ax0 <= b.bx1 && bLow <= b.ay1 && b.ay0 <= bHigh))
                    continue;
                const bool smallT = std::fabs(b.t1 - b.t0) < kSmallInterval;
                const bool smallU = std::fabs(b.u1 - b.u0) < kSmallInterval;
                const double tm = (b.t0 + b.t1) / 2;
                const double um = (b.u0 + b.u1) / 2;
                if (smallT && smallU) {
                    if (chordsCross(b)) {
                        if (candidates == kMaxCubicIntersections) {
                            // More crossings than two cubics can have: they overlap.
                            if (overlap)
                                *overlap = true;
                            return 0;
                        }
                        candT[candidates] = tm;
                        candU[candidates] = um;
                        candWidthT[candidates] = kSmallInterval;
                        candWidthU[candidates] = kSmallInterval;
                        candFlat[candidates] = false;
                        ++candidates;
                    }
                    continue;
                }
                double cax[4], cay[4], cbx[4], cby[4];
                pieceControls(axm, aym, sy, b.t0, b.t1, cax, cay);
                pieceControls(bxm, bym, sy, b.u0, b.u1, cbx, cby);
                if (outsideFatLine(cax, cay, cbx, cby) || outsideFatLine(cbx, cby, cax, cay))
                    continue;
                // Pieces that stray from their chords by less than can matter are their chords,
                // and are not halved further. Whether a piece is halved thus depends on the piece
                // alone, so each segment is cut into the same lines whatever it is paired with,
                // and nearly parallel outlines end in crossings of two lines, each found once,
                // not in a swarm of tiny pieces that all seem to meet.
                const bool keepT = smallT || flatterThan(cax, cay, flatness);
                const bool keepU = smallU || flatterThan(cbx, cby, flatness);
                if (keepT && keepU) {
                    double g = 0, h = 0, sine = 0;
                    if (flatPiecesCross(b, &g, &h, &sine)) {
                        if (candidates == kMaxCubicIntersections) {
                            if (overlap)
                                *overlap = true;
                            return 0;
                        }
                        const double tLow = std::min(b.t0, b.t1), tHigh = std::max(b.t0, b.t1);
                        const double uLow = std::min(b.u0, b.u1), uHigh = std::max(b.u0, b.u1);
                        candT[candidates] = tLow + g * (tHigh - tLow);
                        candU[candidates] = uLow + h * (uHigh - uLow);
                        candWidthT[candidates] = tHigh - tLow;
                        candWidthU[candidates] = uHigh - uLow;
                        candFlat[candidates] = sine < kGlancing;
                        ++candidates;
                    }
                    continue;
                }
                if (top + 4 > kStackSize)
                    continue; // cannot happen with halving intervals; never overrun
                const double amx = horner(axm, tm), amy = sy * horner(aym, tm);
                const double bmx = horner(bxm, um), bmy = sy * horner(bym, um);
                auto push = [&](bool lowerT, bool lowerU) {
                    Box& n = stack[top++];
                    n = b;
                    if (!keepT) {
                        if (lowerT)
                            n.t1 = tm, n.ax1 = amx, n.ay1 = amy;
                        else
                            n.t0 = tm, n.ax0 = amx, n.ay0 = amy;
                    }
                    if (!keepU) {
                        if (lowerU)
                            n.u1 = um, n.bx1 = bmx, n.by1 = bmy;
                        else
                            n.u0 = um, n.bx0 = bmx, n.by0 = bmy;
                    }
                };
                if (!keepT && !keepU) {
                    push(true, true);
                    push(false, true);
                    push(true, false);
                    push(false, false);
                } else if (keepU) {
                    push(true, true);
                    push(false, true);
                } else {
                    push(true, true);
                    push(true, false);
                }
            }
        }
    }

    int found = 0;
    for (int c = 0; c < candidates; ++c) {
        double t = candT[c], u = candU[c];
        const double startT = t, startU = u;
        // A glancing crossing of the lines of two flat pieces stays where the lines cross: those
        // lines cut each segment the same way whatever it is paired with, so every crossing of
        // the two outlines is counted once, where polishing might carry two of them onto one.
        // The lines lie closer to the curves than can be seen.
        for (int step = 0; step < kNewtonSteps && !candFlat[c]; ++step) {
            const double fx = horner(axm, t) - horner(bxm, u);
            const double fy = horner(aym, t) - horner(bym, u);
            const double dax = derivative(axm, t), day = derivative(aym, t);
            const double nbx = -derivative(bxm, u), nby = -derivative(bym, u);
            const double det = dax * nby - nbx * day;
            if (det == 0)
                break;
            t -= (nby * fx - nbx * fy) / det;
            u -= (dax * fy - day * fx) / det;
        }
        // Nearly parallel curves leave Newton's method little to go on: a step that leaves the
        // pieces the crossing was found in keeps the estimate instead.
        if (!(std::fabs(t - startT) <= candWidthT[c] && std::fabs(u - startU) <= candWidthU[c]))
            t = startT, u = startU;
        t = std::round(t / kParameterGrid) * kParameterGrid;
        u = std::round(u / kParameterGrid) * kParameterGrid;
        // The pieces the crossing was found in decide which segment it belongs to; polishing that
        // carries it a hair past an end keeps it on this one, since the neighbour's pieces did
        // not claim it.
        constexpr double kDrift = 1e-6;
        if (t >= 1 && t < 1 + kDrift)
            t = 1 - kParameterGrid;
        if (u >= 1 && u < 1 + kDrift)
            u = 1 - kParameterGrid;
        if (t < 0 && t > -kDrift)
            t = 0;
        if (u < 0 && u > -kDrift)
            u = 0;
        if (!(t >= 0 && t < 1 && u >= 0 && u < 1))
            continue;
        // Lines of neighbouring pieces that meet in one crossing report it once.
        bool seen = false;
        for (int k = 0; k < found; ++k)
            seen = seen || (std::fabs(tA[k] - t) < 1e-7 && std::fabs(tB[k] - u) < 1e-7);
        if (seen)
            continue;
        tA[found] = t;
        tB[found] = u;
        if (px) {
            px[found] = horner(axm, t);
            py[found] = horner(aym, t);
        }
        ++found;
    }
    return found;
}
