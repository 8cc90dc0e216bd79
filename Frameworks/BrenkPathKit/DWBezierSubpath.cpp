#include "BrenkPathKit/DWBezierSubpath.h"

#include "BrenkPathKit/BrenkPathKit.h"

#include <algorithm>
#include <cmath>

// Tolerance within which consecutive segments of a loop count as joined.
static constexpr float kJoinTolerance = 0.01f;
// Winding counts asked of one loop before its pieces are sorted into bands.
static constexpr int kQueriesBeforeBands = 8;
// A point closer than this to a loop's outline does not count as inside it.
static constexpr float kContainmentMargin = 1.0f;

static bool equalPoints(Point a, Point b, float tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

DWBezierSubpath::DWBezierSubpath(const std::vector<DWBezier>& beziers)
    : _beziers(beziers)
{
    if (!_beziers.empty())
        _loopStarts.push_back(0);
}

DWBezierSubpath::DWBezierSubpath(std::vector<DWBezier>&& beziers)
    : _beziers(std::move(beziers))
{
    if (!_beziers.empty())
        _loopStarts.push_back(0);
}

std::shared_ptr<DWBezierSubpath> DWBezierSubpath::bezierSubpathWithBezierArray(const std::vector<DWBezier>& beziers)
{
    return std::make_shared<DWBezierSubpath>(beziers);
}

void DWBezierSubpath::addBezier(const DWBezier& bezier)
{
    if (_beziers.empty()) {
        _loopStarts.assign(1, 0);
        _beziers.push_back(bezier);
    } else {
        const Point end = _beziers.back().to();
        if (equalPoints(bezier.from(), end, kJoinTolerance)) {
            _beziers.push_back(bezier);
        } else {
            DWBezier moved = bezier.copy();
            moved.setFrom(end);
            _beziers.push_back(moved);
        }
    }
    _resetCache();
}

void DWBezierSubpath::appendBezierSubPath(const DWBezierSubpath* subpath)
{
    if (!subpath)
        return;
    for (const DWBezier& bezier : subpath->_beziers)
        addBezier(bezier);
    _resetCache();
}

void DWBezierSubpath::addBezierSubPath(const DWBezierSubpath& subpath)
{
    const int offset = int(_beziers.size());
    if (!subpath._beziers.empty()) {
        if (subpath._loopStarts.empty())
            _loopStarts.push_back(offset);
        for (int start : subpath._loopStarts)
            _loopStarts.push_back(offset + start);
    }
    _beziers.insert(_beziers.end(), subpath._beziers.begin(), subpath._beziers.end());
    _resetCache();
}

void DWBezierSubpath::addIntersectionForParameter(double param, DWBezierSubpath* withSubpath, double andParameter)
{
    _intersections.push_back(DWSubpathIntersection::pathIntersectionWithParameter(param, andParameter, withSubpath));
    _intersectionsSorted = false;
}

void DWBezierSubpath::_sortIntersections()
{
    std::stable_sort(_intersections.begin(), _intersections.end(),
                     [](const auto& a, const auto& b) { return a->compareWithIntersection(*b) < 0; });
    _intersectionsSorted = true;
}

// Index of the first record whose param is strictly greater than x in records sorted by param,
// or 0 when none is. Binary search: the trace asks at every step, and a union of many shapes
// holds thousands of records.
static size_t indexAfter(const std::vector<std::shared_ptr<DWSubpathIntersection>>& records, double x)
{
    const auto after = std::upper_bound(records.begin(), records.end(), x,
                                        [](double value, const auto& record) { return value < record->param(); });
    return after != records.end() ? size_t(after - records.begin()) : 0;
}

DWSubpathIntersection* DWBezierSubpath::nextIntersectionFromParameter(double x)
{
    if (_intersections.empty())
        return nullptr;
    if (!_intersectionsSorted)
        _sortIntersections();
    return _intersections[indexAfter(_intersections, x)].get();
}

DWSubpathIntersection* DWBezierSubpath::nextUnvisitedIntersectionFromParameter(double x)
{
    if (_intersections.empty())
        return nullptr;
    if (!_intersectionsSorted)
        _sortIntersections();
    // Steps as nextIntersectionFromParameter(record's param) would, through the sorted records:
    // to the first record of the next larger param, wrapping to the first of all, once round.
    const size_t count = _intersections.size();
    size_t index = indexAfter(_intersections, x);
    const size_t start = index;
    // The bound only guards against a param that compares with nothing (NaN).
    for (size_t steps = 0; steps <= count; ++steps) {
        DWSubpathIntersection* record = _intersections[index].get();
        if (!record->visited())
            return record;
        size_t next = index + 1;
        while (next < count && !(_intersections[next]->param() > record->param()))
            ++next;
        index = next < count ? next : 0;
        if (index == start)
            return nullptr;
    }
    return nullptr;
}

// The pieces of the stretch from a forward to b of the segments, each handed to add; false when a
// or b lies beyond the last segment.
template <typename Add>
static bool forEachPieceOfStretch(const std::vector<DWBezier>& beziers, double a, double b, Add&& add)
{
    const int n = int(beziers.size());
    if (!(std::isfinite(a) && std::isfinite(b)))
        return false;
    const double floorA = std::floor(a);
    const double floorB = std::floor(b);
    const int ia = floorA < 0 ? 0 : (floorA >= n ? n : int(floorA));
    const int ib = floorB < 0 ? 0 : (floorB >= n ? n : int(floorB));
    if (ia >= n || ib >= n)
        return false;
    const double ta = a - floorA;
    const double tb = b - floorB;

    if (ia == ib && ta < tb) {
        const auto first = beziers[size_t(ia)].splitAtParameter(float(ta));
        const auto second = first[1].splitAtParameter(float((tb - ta) / (1 - ta)));
        add(second[0]);
        return true;
    }
    add(beziers[size_t(ia)].splitAtParameter(float(ta))[1]);
    for (int i = (ia + 1) % n; i != ib; i = (i + 1) % n)
        add(beziers[size_t(i)]);
    add(beziers[size_t(ib)].splitAtParameter(float(tb))[0]);
    return true;
}

std::shared_ptr<DWBezierSubpath> DWBezierSubpath::subpathFromParameter(double a, double b) const
{
    auto result = std::make_shared<DWBezierSubpath>();
    if (!forEachPieceOfStretch(_beziers, a, b, [&result](const DWBezier& piece) { result->addBezier(piece); }))
        return nullptr;
    return result;
}

bool DWBezierSubpath::appendStretch(const DWBezierSubpath& other, double a, double b)
{
    // Room for the whole stretch at once, growing by doubling as a vector does.
    const double span = b - a >= 0 ? b - a : b - a + double(other._beziers.size());
    const size_t needed = _beziers.size() + size_t(std::min(span, double(other._beziers.size()))) + 2;
    if (_beziers.capacity() < needed)
        _beziers.reserve(std::max(needed, 2 * _beziers.capacity()));
    return forEachPieceOfStretch(other._beziers, a, b, [this](const DWBezier& piece) { addBezier(piece); });
}

float DWBezierSubpath::area()
{
    if (_area != 0)
        return _area;
    double sum = 0;
    Point running(-1e10f, -1e10f);
    auto term = [&sum](Point p, Point q) { sum += double(p.y) * q.x - double(p.x) * q.y; };
    for (const DWBezier& bezier : _beziers) {
        if (!(bezier.from() == running))
            running = bezier.from();
        term(running, bezier.tanFrom());
        term(bezier.tanFrom(), bezier.tanTo());
        term(bezier.tanTo(), bezier.to());
        running = bezier.to();
    }
    _area = float(sum / 2);
    return _area;
}

// Signed crossings of the ray from p towards +x with the line a-b: +1 upwards, -1 downwards, each
// end counted on the upper side only, so that joined pieces never count a crossing twice.
static int lineWinding(double ax, double ay, double bx, double by, double px, double py)
{
    if (ay <= py && py < by) {
        if (ax + (py - ay) * (bx - ax) / (by - ay) > px)
            return 1;
    } else if (by <= py && py < ay) {
        if (ax + (py - ay) * (bx - ax) / (by - ay) > px)
            return -1;
    }
    return 0;
}

// The same for a cubic: pieces that lie beside or wholly to one side of the ray are decided by
// their control points, the others are halved.
static int cubicWinding(const double x[4], const double y[4], double px, double py, int depth)
{
    const double minY = std::min({y[0], y[1], y[2], y[3]});
    const double maxY = std::max({y[0], y[1], y[2], y[3]});
    if (py < minY || py >= maxY)
        return 0;
    const double maxX = std::max({x[0], x[1], x[2], x[3]});
    if (maxX <= px)
        return 0;
    const double minX = std::min({x[0], x[1], x[2], x[3]});
    // A point beyond the band around the chord that holds all four control points lies outside
    // the piece's convex hull: the piece then winds round it as its chord does.
    const double dx = x[3] - x[0], dy = y[3] - y[0];
    if (dx != 0 || dy != 0) {
        const double e1 = dx * (y[1] - y[0]) - dy * (x[1] - x[0]);
        const double e2 = dx * (y[2] - y[0]) - dy * (x[2] - x[0]);
        const double ep = dx * (py - y[0]) - dy * (px - x[0]);
        const double margin = 1e-9 * (dx * dx + dy * dy);
        if (ep > std::max({0.0, e1, e2}) + margin || ep < std::min({0.0, e1, e2}) - margin)
            return lineWinding(x[0], y[0], x[3], y[3], px, py);
    }
    if (minX > px || depth >= 40 || (maxX - minX < 1e-9 && maxY - minY < 1e-9)) {
        if (minX > px) {
            // Wholly right of p: the piece crosses the ray as often as it crosses the line.
            if (y[0] <= py && py < y[3])
                return 1;
            if (y[3] <= py && py < y[0])
                return -1;
            return 0;
        }
        return lineWinding(x[0], y[0], x[3], y[3], px, py);
    }
    double lx[4], ly[4], rx[4], ry[4];
    auto split = [](const double* v, double* l, double* r) {
        const double m01 = (v[0] + v[1]) / 2, m12 = (v[1] + v[2]) / 2, m23 = (v[2] + v[3]) / 2;
        const double m012 = (m01 + m12) / 2, m123 = (m12 + m23) / 2, m = (m012 + m123) / 2;
        l[0] = v[0], l[1] = m01, l[2] = m012, l[3] = m;
        r[0] = m, r[1] = m123, r[2] = m23, r[3] = v[3];
    };
    split(x, lx, rx);
    split(y, ly, ry);
    return cubicWinding(lx, ly, px, py, depth + 1) + cubicWinding(rx, ry, px, py, depth + 1);
}

const std::vector<DWBezierSubpath::WindingPiece>& DWBezierSubpath::_windingChain() const
{
    if (!_windingPieces.empty() || _beziers.empty())
        return _windingPieces;
    auto line = [this](Point a, Point b) {
        WindingPiece piece{{a.x, 0, 0, b.x}, {a.y, 0, 0, b.y}, std::min<double>(a.y, b.y),
                           std::max<double>(a.y, b.y), std::max<double>(a.x, b.x), true};
        _windingPieces.push_back(piece);
    };
    _windingPieces.reserve(_beziers.size() + _loopStarts.size() + 8);
    Point loopStart;
    Point previousEnd;
    size_t nextLoop = 0;
    for (size_t i = 0; i < _beziers.size(); ++i) {
        const DWBezier& bezier = _beziers[i];
        bool startsLoop = i == 0;
        while (nextLoop < _loopStarts.size() && size_t(_loopStarts[nextLoop]) <= i) {
            startsLoop = startsLoop || size_t(_loopStarts[nextLoop]) == i;
            ++nextLoop;
        }
        if (startsLoop || !equalPoints(bezier.from(), previousEnd, kPointEqualTolerance)) {
            if (i > 0)
                line(previousEnd, loopStart);
            loopStart = bezier.from();
        } else if (!(bezier.from() == previousEnd)) {
            // Pieces that meet within the tolerance are bridged, as the platform path draws them.
            line(previousEnd, bezier.from());
        }
        if (bezier.isStraight()) {
            line(bezier.from(), bezier.to());
        } else {
            const Point* p = bezier.points();
            WindingPiece piece{{p[0].x, p[1].x, p[2].x, p[3].x}, {p[0].y, p[1].y, p[2].y, p[3].y}, 0, 0, 0, false};
            piece.minY = std::min({piece.y[0], piece.y[1], piece.y[2], piece.y[3]});
            piece.maxY = std::max({piece.y[0], piece.y[1], piece.y[2], piece.y[3]});
            piece.maxX = std::max({piece.x[0], piece.x[1], piece.x[2], piece.x[3]});
            _windingPieces.push_back(piece);
        }
        previousEnd = bezier.to();
    }
    line(previousEnd, loopStart);
    return _windingPieces;
}

void DWBezierSubpath::_buildBands() const
{
    double top = _windingPieces.front().minY;
    double bottom = _windingPieces.front().maxY;
    for (const WindingPiece& piece : _windingPieces) {
        top = std::min(top, piece.minY);
        bottom = std::max(bottom, piece.maxY);
    }
    // About one band per two pieces: most bands then hold a handful of pieces.
    const size_t bands = std::clamp<size_t>(_windingPieces.size() / 2, 1, 1024);
    _bandTop = top;
    _bandHeight = (bottom - top) / double(bands);
    if (!(_bandHeight > 0) || !std::isfinite(_bandHeight)) {
        // Flat or not finite: one band with every piece.
        _bandHeight = 0;
        _bandStarts.assign({0, std::uint32_t(_windingPieces.size())});
        _bandPieces.resize(_windingPieces.size());
        for (size_t i = 0; i < _windingPieces.size(); ++i)
            _bandPieces[i] = std::uint32_t(i);
        return;
    }
    auto bandOf = [&](double y) {
        const double k = std::floor((y - top) / _bandHeight);
        return size_t(std::clamp(k, 0.0, double(bands - 1)));
    };
    _bandStarts.assign(bands + 1, 0);
    for (const WindingPiece& piece : _windingPieces) {
        for (size_t k = bandOf(piece.minY), last = bandOf(piece.maxY); k <= last; ++k)
            ++_bandStarts[k + 1];
    }
    for (size_t k = 0; k < bands; ++k)
        _bandStarts[k + 1] += _bandStarts[k];
    _bandPieces.resize(_bandStarts[bands]);
    std::vector<std::uint32_t> fill(_bandStarts.begin(), _bandStarts.end() - 1);
    for (size_t i = 0; i < _windingPieces.size(); ++i) {
        const WindingPiece& piece = _windingPieces[i];
        for (size_t k = bandOf(piece.minY), last = bandOf(piece.maxY); k <= last; ++k)
            _bandPieces[fill[k]++] = std::uint32_t(i);
    }
}

int DWBezierSubpath::windingNumber(Point p) const
{
    const double px = p.x;
    const double py = p.y;
    const std::vector<WindingPiece>& pieces = _windingChain();
    if (pieces.empty())
        return 0;
    // The bands pay for themselves once a loop is asked a few times; a loop asked once or twice
    // (the containment of one traced loop) is cheaper to run through whole.
    if (_bandStarts.empty() && ++_windingQueries > kQueriesBeforeBands)
        _buildBands();
    if (_bandStarts.empty()) {
        int winding = 0;
        for (const WindingPiece& piece : pieces) {
            if (py < piece.minY || py >= piece.maxY || piece.maxX <= px)
                continue;
            if (piece.straight)
                winding += lineWinding(piece.x[0], piece.y[0], piece.x[3], piece.y[3], px, py);
            else
                winding += cubicWinding(piece.x, piece.y, px, py, 0);
        }
        return winding;
    }
    size_t band = 0;
    if (_bandHeight > 0) {
        const double k = std::floor((py - _bandTop) / _bandHeight);
        if (!(k >= 0 && k < double(_bandStarts.size() - 1)))
            return 0;
        band = size_t(k);
    }
    int winding = 0;
    for (std::uint32_t i = _bandStarts[band]; i < _bandStarts[band + 1]; ++i) {
        const WindingPiece& piece = pieces[_bandPieces[i]];
        if (py < piece.minY || py >= piece.maxY || piece.maxX <= px)
            continue;
        if (piece.straight)
            winding += lineWinding(piece.x[0], piece.y[0], piece.x[3], piece.y[3], px, py);
        else
            winding += cubicWinding(piece.x, piece.y, px, py, 0);
    }
    return winding;
}

bool DWBezierSubpath::point(Point p, float isCloserThan) const
{
    for (const DWBezier& bezier : _beziers) {
        if (bezier.point(p, isCloserThan))
            return true;
    }
    return false;
}

bool DWBezierSubpath::containsBezierSubpath(const DWBezierSubpath& other)
{
    for (const DWBezier& bezier : other._beziers) {
        const Point start = bezier.from();
        if (containsPoint(start) && !point(start, kContainmentMargin))
            return true;
    }
    return false;
}

Point DWBezierSubpath::closestPoint(Point p, float* distance) const
{
    Point best;
    float bestDistance = 1e10f;
    for (const DWBezier& bezier : _beziers) {
        float parameter = 0;
        float d = 0;
        const Point q = bezier.closestPointOnBezier(p, &parameter, &d);
        if (d < bestDistance) {
            bestDistance = d;
            best = q;
        }
    }
    if (distance)
        *distance = bestDistance;
    return best;
}

void DWBezierSubpath::_appendLoopsToPath(BezierPath& path, const std::vector<DWBezier>& beziers,
                                         const std::vector<int>& loopStarts)
{
    Point previousEnd(-1e10f, -1e10f);
    size_t nextLoop = 0;
    for (size_t i = 0; i < beziers.size(); ++i) {
        const DWBezier& bezier = beziers[i];
        bool startsLoop = i == 0;
        while (nextLoop < loopStarts.size() && size_t(loopStarts[nextLoop]) <= i) {
            startsLoop = startsLoop || size_t(loopStarts[nextLoop]) == i;
            ++nextLoop;
        }
        if (startsLoop || !equalPoints(bezier.from(), previousEnd, kPointEqualTolerance)) {
            if (i > 0)
                path.closePath();
            path.moveToPoint(bezier.from());
        }
        if (bezier.isStraight())
            path.lineToPoint(bezier.to());
        else
            path.curveToPoint(bezier.to(), bezier.tanFrom(), bezier.tanTo());
        previousEnd = bezier.to();
    }
    if (!beziers.empty())
        path.closePath();
}

const BezierPath& DWBezierSubpath::_quartzPath()
{
    if (!_path) {
        _path.emplace();
        _appendLoopsToPath(*_path, _beziers, _loopStarts);
    }
    return *_path;
}

void DWBezierSubpath::_resetCache()
{
    _area = 0;
    _path.reset();
    _windingPieces.clear();
    _bandStarts.clear();
    _bandPieces.clear();
    _windingQueries = 0;
}

QString DWBezierSubpath::description()
{
    _sortIntersections();
    QString beziers;
    for (const DWBezier& bezier : _beziers)
        beziers += QStringLiteral("\n    ") + bezier.description();
    QString records;
    for (const auto& record : _intersections)
        records += QStringLiteral("\n    ") + record->description();
    return QStringLiteral("<DWBezierSubpath: 0x%1> beziers:(%2\n) intersections:(%3\n)")
        .arg(quintptr(this), 0, 16)
        .arg(beziers, records);
}
