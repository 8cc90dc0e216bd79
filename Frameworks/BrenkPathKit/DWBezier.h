// One cubic Bezier segment: the unit of geometry of the path library.
//
// A segment is a small value with lazily filled caches (arc length, arc-length table, exact
// bounds). Plain C++ copies keep the points, the straight flag and the caches (the table is
// immutable once built and shared between copies); copy() gives the library's fresh copy,
// which is not marked straight and has empty caches. A segment, its caches included, is used
// by one thread at a time; different segments may be used on different threads.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DWBezier
{
public:
    // All four points at (0, 0).
    DWBezier() = default;
    // The points in the order from, tanFrom, tanTo, to.
    explicit DWBezier(const Point points[4]);
    DWBezier(Point from, Point tanFrom, Point tanTo, Point to);

    static DWBezier bezier() { return DWBezier(); }
    static DWBezier bezierWithPoints(const Point points[4]) { return DWBezier(points); }
    static DWBezier bezierWithPointFrom(Point from, Point tanFrom, Point tanTo, Point to)
    {
        return DWBezier(from, tanFrom, tanTo, to);
    }
    // A straight line whose control points lie at a third and two thirds of the chord.
    static DWBezier bezierWithStraightLineFrom(Point from, Point to);

    // Same points, not marked straight, empty caches.
    DWBezier copy() const;

    // Points and flags.
    Point from() const { return _point[0]; }
    Point tanFrom() const { return _point[1]; }
    Point tanTo() const { return _point[2]; }
    Point to() const { return _point[3]; }
    // The four points in the order from, tanFrom, tanTo, to; valid while the segment lives
    // and is not changed.
    const Point* points() const { return _point; }

    void setFrom(Point p);
    void setTanFrom(Point p);
    void setTanTo(Point p);
    void setTo(Point p);
    void setPointFrom(Point from, Point tanFrom, Point tanTo, Point to);
    void setToStraightLineFrom(Point a, Point b);

    bool isStraight() const { return _straight; }
    // True when all four points are exactly equal.
    bool hasZeroLength() const;
    float distanceFromStartToEnd() const;
    // Forgets the arc length, the arc-length table and the bounds.
    void resetCache();
    QString description() const;

    // Evaluation and measurement.
    // The curve at t; t is not clamped.
    Point pointForParameter(float t) const;
    // The derivative at t (clamped to [0, 1]) divided by 3.
    Point tangentForParameter(float t) const;
    // The tangent turned a quarter turn counter-clockwise; not normalised.
    Point normalForParameter(float t) const;
    Rect controlBounds() const;
    // The exact bounding box of the curve (cached).
    Rect bounds() const;
    // The length of the control polygon: a cheap upper bound of the arc length.
    float fastArcLength() const;
    // The arc length by subdivision of the control polygon (cached); never below the true length.
    float arcLength() const;
    // The point at arc length s from the start. Beyond either end the point continues straight
    // along the end tangent. normal and parameter are optional; neither is written when the
    // segment has no length.
    Point pointAtArcLength(float s, Point* normal = nullptr, float* parameter = nullptr) const;
    // The point of the curve nearest to p, its parameter and its distance to p.
    Point closestPointOnBezier(Point p, float* parameter, float* distance) const;
    // True when the curve passes strictly closer than isCloserThan to p.
    bool point(Point p, float isCloserThan) const;
    // 0 to 3 for the first of from, tanFrom, tanTo, to strictly within the tolerance of p; -1.
    int hitTestControlPoint(Point p, float tolerance) const;
    // The crossings with another segment (0 to 9); params and bezParams (each null or room
    // for 9 floats) receive the parameters on this and on the other segment, pairwise.
    int intersectWithBezier(const DWBezier& other, float* params, float* bezParams) const;
    // Where the curve crosses the horizontal line at y. Nothing when the line misses the y
    // range of the four points or the equation has no root; an empty list when roots exist
    // but none lies in (-1e-8, 1).
    std::optional<std::vector<Point>> intersectionPointsWithYCoordinate(float y) const;

    // New segments and changes in place.
    // Index 0 runs from the start to t, index 1 from t to the end.
    std::array<DWBezier, 2> splitAtParameter(float t) const;
    std::array<DWBezier, 2> splitAtMidpoint() const { return splitAtParameter(0.5f); }
    // Each point moved the fraction param of the way towards the other segment's point.
    DWBezier intermediateBezier(const DWBezier& other, float param) const;
    DWBezier bezierByReversingBezier() const;
    // Moves both control points so that the curve passes through toPoint at t clamped to
    // [0.1, 0.9]; the end points stay.
    void bendParam(float t, Point toPoint);
    DWBezier bezierByBendingParam(float t, Point toPoint) const;
    void transformUsingAffineTransform(const AffineTransform& transform);
    void scale(Size factor);
    // Move to from, then a line (straight segment) or a curve to to.
    BezierPath bezierPath() const;

    // Roots of a·t² + b·t + c = 0 (a single root when a is 0); answers the count.
    static int _solveQuadraticEquation(double a, double b, double c, double roots[2]);

private:
    void setPoint(int index, Point p);

    Point _point[4];
    mutable float _cachedLength = -1;
    // Entry k holds the parameter at which the sampled length first reached k units.
    mutable std::shared_ptr<const float[]> _cachedPos;
    mutable std::uint32_t _cachedPosSize = 0;
    bool _straight = false;
    mutable Rect _cachedBounds;
};
