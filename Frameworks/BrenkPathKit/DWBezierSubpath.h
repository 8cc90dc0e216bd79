// A closed loop of cubic segments together with the crossings found with other loops; the unit the
// union of closed paths traces and sorts. A subpath may hold several loops once loops are added
// with addBezierSubPath (the result of a union); each then closes on its own.
#pragma once

#include "BrenkPathKit/DWBezier.h"
#include "BrenkPathKit/DWSubpathIntersection.h"
#include "Platform/Geometry/BezierPath.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class DWBezierSubpath
{
public:
    DWBezierSubpath() = default;
    // Holds a copy of the array; no crossings.
    explicit DWBezierSubpath(const std::vector<DWBezier>& beziers);
    // Takes the array over.
    explicit DWBezierSubpath(std::vector<DWBezier>&& beziers);
    static std::shared_ptr<DWBezierSubpath> bezierSubpathWithBezierArray(const std::vector<DWBezier>& beziers);

    DWBezierSubpath(const DWBezierSubpath&) = delete;
    DWBezierSubpath& operator=(const DWBezierSubpath&) = delete;

    int bezierCount() const { return int(_beziers.size()); }
    const DWBezier& bezierAtIndex(int index) const { return _beziers.at(size_t(index)); }
    const std::vector<DWBezier>& bezierArray() const { return _beziers; }
    // Index of the first segment of every loop added with addBezierSubPath (0 first).
    const std::vector<int>& loopStarts() const { return _loopStarts; }

    // Appends the segment; when it does not start within 0.01 of the previous end, a copy moved to
    // start there is appended instead. Resets the caches.
    void addBezier(const DWBezier& bezier);
    // addBezier for each segment of the other subpath (pieces joined end to start); null adds
    // nothing.
    void appendBezierSubPath(const DWBezierSubpath* subpath);
    // Appends the other subpath's segments unchanged as a loop of its own.
    void addBezierSubPath(const DWBezierSubpath& subpath);

    void addIntersectionForParameter(double param, DWBezierSubpath* withSubpath, double andParameter);
    void _sortIntersections();
    // The first record whose param is strictly greater than x, or the first record of all when
    // none is; null without records.
    DWSubpathIntersection* nextIntersectionFromParameter(double x);
    // The first unvisited record from nextIntersectionFromParameter on, going round once; null
    // when every record is visited. Records with the param of the one just passed are skipped.
    DWSubpathIntersection* nextUnvisitedIntersectionFromParameter(double x);
    const std::vector<std::shared_ptr<DWSubpathIntersection>>& intersections() const { return _intersections; }

    // The stretch from subpath parameter a forward to b, wrapping past the end (once round the
    // loop when both lie on one segment and b is not after a); null when a or b lies beyond the
    // last segment.
    std::shared_ptr<DWBezierSubpath> subpathFromParameter(double a, double toParameter) const;
    // appendBezierSubPath of the other's subpathFromParameter(a, b), without the stretch as a
    // subpath of its own; false (and nothing appended) when a or b lies beyond its last segment.
    bool appendStretch(const DWBezierSubpath& other, double a, double b);
    // Room for this many segments.
    void reserve(size_t count) { _beziers.reserve(count); }

    // Signed area of the control polygons (cached): positive for a loop running clockwise when y
    // points up.
    float area();
    // Non-zero winding containment in the loops, each closed as in its platform path.
    bool containsPoint(Point p) const { return windingNumber(p) != 0; }
    // How often the loops wind round p (anticlockwise when y points up counts positive); a loop
    // that does not end where it starts is closed by a straight line, as in its platform path.
    int windingNumber(Point p) const;
    // YES as soon as one segment passes strictly closer than d to p.
    bool point(Point p, float isCloserThan) const;
    // YES when a start point of one of other's segments lies inside the receiver and not within
    // 1.0 of its outline.
    bool containsBezierSubpath(const DWBezierSubpath& other);
    // Nearest point over all segments; (0, 0) and 1e10 without segments.
    Point closestPoint(Point p, float* distance = nullptr) const;

    // The loops as a platform path (cached): a new loop starts at every added loop and wherever a
    // segment does not start within 0.5 of the previous end; every loop is closed.
    const BezierPath& _quartzPath();
    void _resetCache();

    QString description();

    // Appends segments to a path exactly as they are (no rounding): a move at every loop start and
    // wherever a segment does not start within 0.5 of the previous end; every loop closed.
    static void _appendLoopsToPath(BezierPath& path, const std::vector<DWBezier>& beziers,
                                   const std::vector<int>& loopStarts);

private:
    std::vector<DWBezier> _beziers;
    std::vector<int> _loopStarts;
    std::vector<std::shared_ptr<DWSubpathIntersection>> _intersections;
    bool _intersectionsSorted = true;
    std::optional<BezierPath> _path;
    float _area = 0;

    // The loops as closed chains of pieces with their extents, for the winding count (cached).
    struct WindingPiece
    {
        double x[4];
        double y[4];
        double minY, maxY, maxX;
        bool straight;
    };
    mutable std::vector<WindingPiece> _windingPieces;
    // The pieces sorted into horizontal bands by their y extent, so that a winding count looks
    // only at the pieces of the band its point lies in: band k holds the indexes
    // _bandPieces[_bandStarts[k]] up to _bandPieces[_bandStarts[k + 1]].
    mutable std::vector<std::uint32_t> _bandStarts;
    mutable std::vector<std::uint32_t> _bandPieces;
    mutable double _bandTop = 0;
    mutable double _bandHeight = 0;
    mutable int _windingQueries = 0;
    const std::vector<WindingPiece>& _windingChain() const;
    void _buildBands() const;
};
