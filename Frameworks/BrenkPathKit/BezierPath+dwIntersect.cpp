#include "BrenkPathKit/BezierPath+dwIntersect.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/cubicBezierIntersectInter.h"
#include "Platform/Core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Distance of the coverage samples from the outline they are taken beside.
static constexpr float kCoverageSampleOffset = 0.25f;
// Distance of the point taken inside a loop to tell a hole from a stretch the inputs cover.
static constexpr float kInsideSampleOffset = 0.05f;
// A coverage sample this close to an input outline may fall either way and proves nothing.
static constexpr float kCoverageSampleMargin = 0.05f;

static std::atomic<int> mergeRetries{0};

int _mergeRetryCount()
{
    return mergeRetries.load();
}

BezierPath combineBezierPaths(std::vector<BezierPath>& paths)
{
    return _mergeBezierPaths(paths, true);
}

BezierPath outlineBezierPaths(std::vector<BezierPath>& paths)
{
    return _mergeBezierPaths(paths, false);
}

BezierPath combineBezierPaths(const std::vector<BezierPath>& paths)
{
    std::vector<BezierPath> copy = paths;
    return _mergeBezierPaths(copy, true);
}

BezierPath outlineBezierPaths(const std::vector<BezierPath>& paths)
{
    std::vector<BezierPath> copy = paths;
    return _mergeBezierPaths(copy, false);
}

int compareBeziersArea(DWBezierSubpath& first, DWBezierSubpath& second)
{
    const float a = std::fabs(second.area());
    const float b = std::fabs(first.area());
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

std::vector<std::shared_ptr<DWBezierSubpath>> _bezierSubpathsOfClosedSubpaths(const BezierPath& path)
{
    std::vector<std::shared_ptr<DWBezierSubpath>> subpaths;
    int index = 0;
    for (;;) {
        bool closed = false;
        std::vector<DWBezier> run = bezierArrayWithNextIndex(path, &index, &closed);
        if (run.empty() || !closed)
            break;
        subpaths.push_back(std::make_shared<DWBezierSubpath>(std::move(run)));
    }
    return subpaths;
}

static bool strictlyApart(const Rect& a, const Rect& b)
{
    return MaxX(a) < MinX(b) || MaxX(b) < MinX(a) || MaxY(a) < MinY(b) || MaxY(b) < MinY(a);
}

// The box of a subpath's control points. By hand: the rectangle union skips the flat boxes of
// straight sides.
static Rect controlBox(const DWBezierSubpath& subpath, float margin = 0)
{
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool first = true;
    for (const DWBezier& b : subpath.bezierArray()) {
        for (int k = 0; k < 4; ++k) {
            const Point p = b.points()[k];
            minX = first ? p.x : std::min(minX, p.x);
            maxX = first ? p.x : std::max(maxX, p.x);
            minY = first ? p.y : std::min(minY, p.y);
            maxY = first ? p.y : std::max(maxY, p.y);
            first = false;
        }
    }
    return Rect(minX - margin, minY - margin, maxX - minX + 2 * margin, maxY - minY + 2 * margin);
}

// Index pairs (i < j, in that order) of the boxes that meet. Swept along the axis over which
// the boxes spread the most, so that many shapes in a row (the ovals of a thought tail, in any
// direction) are compared with their neighbours only, not all against all.
static std::vector<std::pair<std::uint32_t, std::uint32_t>> meetingBoxes(const std::vector<Rect>& boxes)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    if (boxes.size() < 2)
        return pairs;
    float lowX = MidX(boxes[0]), highX = lowX, lowY = MidY(boxes[0]), highY = lowY;
    for (const Rect& box : boxes) {
        lowX = std::min(lowX, MidX(box));
        highX = std::max(highX, MidX(box));
        lowY = std::min(lowY, MidY(box));
        highY = std::max(highY, MidY(box));
    }
    const bool alongX = !(highY - lowY > highX - lowX);
    auto low = [alongX](const Rect& r) { return alongX ? MinX(r) : MinY(r); };
    auto high = [alongX](const Rect& r) { return alongX ? MaxX(r) : MaxY(r); };
    std::vector<std::uint32_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = std::uint32_t(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return low(boxes[a]) < low(boxes[b]); });
    std::vector<std::uint32_t> open;
    for (const std::uint32_t index : order) {
        const Rect& box = boxes[index];
        for (size_t k = 0; k < open.size();) {
            const std::uint32_t other = open[k];
            // Boxes that end before this one starts can meet no later box either.
            if (high(boxes[other]) < low(box)) {
                open[k] = open.back();
                open.pop_back();
                continue;
            }
            ++k;
            if (!strictlyApart(box, boxes[other]))
                pairs.emplace_back(std::min(index, other), std::max(index, other));
        }
        open.push_back(index);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Which boxes meet no other box.
static std::vector<bool> apartFromAll(const std::vector<Rect>& boxes)
{
    std::vector<bool> apart(boxes.size(), true);
    for (const auto& [i, j] : meetingBoxes(boxes))
        apart[i] = apart[j] = false;
    return apart;
}

// Index pairs (segment of the first array, segment of the second) whose exact bounds overlap or
// touch, in the order of the first index, then the second. Found by sorting the boxes of both
// arrays by their left edge and sweeping across, so that long outlines are not compared all
// against all.
static std::vector<std::pair<std::uint32_t, std::uint32_t>> overlappingBounds(const std::vector<DWBezier>& as,
                                                                              const std::vector<DWBezier>& bs)
{
    struct Entry
    {
        Rect box;
        std::uint32_t index;
        bool second;
    };
    std::vector<Entry> entries;
    entries.reserve(as.size() + bs.size());
    for (size_t i = 0; i < as.size(); ++i)
        entries.push_back({as[i].controlBounds(), std::uint32_t(i), false});
    for (size_t i = 0; i < bs.size(); ++i)
        entries.push_back({bs[i].controlBounds(), std::uint32_t(i), true});
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return MinX(a.box) < MinX(b.box) || (MinX(a.box) == MinX(b.box) && a.second < b.second);
    });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<const Entry*> openA, openB;
    for (const Entry& entry : entries) {
        const float left = MinX(entry.box);
        std::vector<const Entry*>& own = entry.second ? openB : openA;
        std::vector<const Entry*>& others = entry.second ? openA : openB;
        for (size_t k = 0; k < others.size();) {
            const Entry* other = others[k];
            // Boxes that end strictly left of this one can meet no later box either.
            if (MaxX(other->box) < left) {
                others[k] = others.back();
                others.pop_back();
                continue;
            }
            ++k;
            // The control boxes hold the exact ones: only pairs that meet there are measured.
            if (strictlyApart(entry.box, other->box))
                continue;
            const DWBezier& a = entry.second ? as[other->index] : as[entry.index];
            const DWBezier& b = entry.second ? bs[entry.index] : bs[other->index];
            if (!strictlyApart(a.bounds(), b.bounds()))
                pairs.push_back(entry.second ? std::make_pair(other->index, entry.index)
                                             : std::make_pair(entry.index, other->index));
        }
        own.push_back(&entry);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Crossings this close to a segment's end are contacts at a corner, where the intersection of
// the segments alone cannot tell a crossing from a touch.
static constexpr double kCornerParameter = 1e-6;
// Points this close to a segment lie on it, for finding the stretches two outlines share.
static constexpr double kCoincidence = 1e-5;
// A corner this close to another outline lies on it. Contacts at corners come from outlines that
// share corners or sides exactly; a corner merely near another outline is left to the crossings.
static constexpr double kContact = 1e-6;
// Subpath parameters this close name the same place.
static constexpr double kSameParameter = 1e-6;

namespace {

// A segment in power-basis form, evaluated in double precision.
struct Curve
{
    double xm[4], ym[4];
    explicit Curve(const DWBezier& b)
    {
        const double x[4] = {b.from().x, b.tanFrom().x, b.tanTo().x, b.to().x};
        const double y[4] = {b.from().y, b.tanFrom().y, b.tanTo().y, b.to().y};
        _convertBezierToMonomial(x, y, xm, ym);
    }
    static double value(const double* c, double t) { return ((c[3] * t + c[2]) * t + c[1]) * t + c[0]; }
    static double slope(const double* c, double t) { return (3 * c[3] * t + 2 * c[2]) * t + c[1]; }
    static double bend(const double* c, double t) { return 6 * c[3] * t + 2 * c[2]; }
    double x(double t) const { return value(xm, t); }
    double y(double t) const { return value(ym, t); }
    double dx(double t) const { return slope(xm, t); }
    double dy(double t) const { return slope(ym, t); }
};

// The parameter of the point of c nearest to (px, py): the best of a coarse scan, polished by
// Newton's method. Its distance goes to distance.
double project(const Curve& c, double px, double py, double* distance)
{
    double best = 0;
    double bestSquare = std::numeric_limits<double>::infinity();
    auto square = [&](double t) {
        const double ex = c.x(t) - px, ey = c.y(t) - py;
        return ex * ex + ey * ey;
    };
    for (int k = 0; k <= 16; ++k) {
        const double t = k / 16.0;
        const double d = square(t);
        if (d < bestSquare)
            bestSquare = d, best = t;
    }
    double t = best;
    for (int i = 0; i < 8; ++i) {
        const double ex = c.x(t) - px, ey = c.y(t) - py;
        const double dx = c.dx(t), dy = c.dy(t);
        const double f = ex * dx + ey * dy;
        const double g = dx * dx + dy * dy + ex * Curve::bend(c.xm, t) + ey * Curve::bend(c.ym, t);
        if (!(g > 0))
            break;
        t = std::clamp(t - f / g, 0.0, 1.0);
    }
    const double polished = square(t);
    if (!(polished <= bestSquare))
        t = best;
    *distance = std::sqrt(std::min(polished, bestSquare));
    return t;
}

// The stretch along which two segments run on one another: [ta0, ta1] on the first (ta0 < ta1)
// and the matching parameters tb0, tb1 on the second.
struct Overlap
{
    double ta0, ta1, tb0, tb1;
};

// Whether p lies within kCoincidence of the band round the chord of a segment that holds all its
// control points: a point outside lies farther than that from the curve.
bool nearBand(const DWBezier& b, Point p)
{
    const Point* q = b.points();
    const double dx = double(q[3].x) - q[0].x, dy = double(q[3].y) - q[0].y;
    const double length = std::hypot(dx, dy);
    if (!(length > 0))
        return true;
    auto distance = [&](Point r) { return (dx * (double(r.y) - q[0].y) - dy * (double(r.x) - q[0].x)) / length; };
    const double d1 = distance(q[1]), d2 = distance(q[2]), d = distance(p);
    return d >= std::min({0.0, d1, d2}) - kCoincidence && d <= std::max({0.0, d1, d2}) + kCoincidence;
}

std::optional<Overlap> overlapOf(const DWBezier& a, const DWBezier& b)
{
    // Two of the four ends must lie on the other segment; the bands rule out most pairs cheaply.
    const int nearA = int(nearBand(b, a.from())) + int(nearBand(b, a.to()));
    const int nearB = int(nearBand(a, b.from())) + int(nearBand(a, b.to()));
    if (nearA + nearB < 2)
        return std::nullopt;
    const Curve ca(a), cb(b);
    std::pair<double, double> ends[4];
    int n = 0;
    double d = 0;
    for (double ta : {0.0, 1.0}) {
        const double tb = project(cb, ca.x(ta), ca.y(ta), &d);
        if (d < kCoincidence)
            ends[n++] = {ta, tb};
    }
    // A stretch needs two ends; with neither end of the first on the second, both ends of the
    // second must lie on the first.
    for (double tb : {0.0, 1.0}) {
        if (n == 0 && tb == 1.0)
            break;
        const double ta = project(ca, cb.x(tb), cb.y(tb), &d);
        if (d < kCoincidence)
            ends[n++] = {ta, tb};
        else if (n == 0)
            return std::nullopt;
    }
    if (n < 2)
        return std::nullopt;
    const auto [low, high] = std::minmax_element(ends, ends + n, [](const auto& p, const auto& q) { return p.first < q.first; });
    if (high->first - low->first < kSameParameter || std::fabs(high->second - low->second) < kSameParameter)
        return std::nullopt;
    // Outlines that cross at a glancing angle run within the tolerance of one another for a
    // short way without sharing anything: a shared stretch is far longer than the tolerance.
    if (std::hypot(ca.x(high->first) - ca.x(low->first), ca.y(high->first) - ca.y(low->first)) < 1000 * kCoincidence)
        return std::nullopt;
    for (double f : {0.125, 0.375, 0.625, 0.875}) {
        const double ta = low->first + (high->first - low->first) * f;
        project(cb, ca.x(ta), ca.y(ta), &d);
        if (!(d < kCoincidence))
            return std::nullopt;
    }
    return Overlap{low->first, high->first, low->second, high->second};
}

struct Vector2
{
    double x, y;
};

double cross(Vector2 u, Vector2 v)
{
    return u.x * v.y - u.y * v.x;
}

// Direction from the point at a subpath parameter to a point a little way along the outline,
// forward or backward: far enough for the curvature of branches that leave a point with one
// tangent to tell them apart, and within the segment next to the point.
Vector2 branchDirection(const std::vector<DWBezier>& beziers, double param, bool forward)
{
    constexpr double kStep = 0.05;
    const size_t n = beziers.size();
    double whole = std::floor(param);
    double t = param - whole;
    size_t i = size_t(std::clamp(whole, 0.0, double(n - 1)));
    if (forward && t > 1 - kSameParameter) {
        i = (i + 1) % n;
        t = 0;
    } else if (!forward && t < kSameParameter) {
        i = (i + n - 1) % n;
        t = 1;
    }
    const Curve c(beziers[i]);
    const double speed = std::hypot(c.dx(t), c.dy(t));
    const double room = (forward ? 1 - t : t) * 0.5;
    const double dt = speed > 0 ? std::min(room, kStep / speed) : room;
    const double u = forward ? t + dt : t - dt;
    return {c.x(u) - c.x(t), c.y(u) - c.y(t)};
}

// Angle turned counter-clockwise (y up) from u to v, in [0, 2π).
double turn(Vector2 u, Vector2 v)
{
    double angle = std::atan2(cross(u, v), u.x * v.x + u.y * v.y);
    if (angle < 0)
        angle += 2 * 3.14159265358979323846;
    return angle;
}

// Whether the second outline, moved off a stretch it shares with the first by an amount too
// small to see towards side (a normal of the stretch), crosses the first next to one end of the
// stretch. into: from that end into the stretch; first, second: from that end along the branch
// of each outline that leaves the stretch there.
bool movedCopyCrosses(Vector2 into, Vector2 first, Vector2 second, Vector2 side)
{
    const double toFirst = turn(into, first);
    const double toSecond = turn(into, second);
    // Branches that leave together cross nowhere near the end.
    if (std::fabs(toSecond - toFirst) < 1e-9)
        return false;
    const bool secondBetween = toSecond < toFirst;
    const bool sideBetween = cross(into, side) > 0;
    return secondBetween != sideBetween;
}

// A stretch two subpaths share, from end S to end E along the first: parameters on the first run
// forward from a0 for lengthA; b0 is S on the second, which runs forward from b0 (same) or
// backward, for lengthB.
struct SharedRun
{
    double a0, lengthA, b0, lengthB;
    bool same;
};

// Distance forward from a to b on a loop of the given parameter length.
double forwardDistance(double a, double b, double count)
{
    double d = std::fmod(b - a, count);
    if (d < 0)
        d += count;
    return d;
}

bool withinRun(double param, double start, double length, double count)
{
    const double d = forwardDistance(start, param, count);
    return d <= length + kSameParameter || d >= count - kSameParameter;
}

} // namespace

// _intersectSubpath, with the stretches the two share: a crossing record goes to each end of a
// shared stretch exactly where the second subpath, moved off the first by an invisible amount
// (towards the filled side of the first for a loop of orientation sign, away from it for a loop
// of the other orientation), would cross the first. The trace then leaves a stretch shared by
// outlines on either side of it at both ends, and takes a stretch shared in one direction in
// one loop only. Answers whether the pair met in a way that can leave the crossings unpaired:
// a shared stretch, segments that overlap without being found to, or a contact at a corner.
static bool intersectSubpaths(DWBezierSubpath& subpath, DWBezierSubpath& withSubpath, float orientation)
{
    bool doubtful = false;
    const std::vector<DWBezier>& as = subpath.bezierArray();
    const std::vector<DWBezier>& bs = withSubpath.bezierArray();
    const double countA = double(as.size());
    const double countB = double(bs.size());
    // A parameter is "index + t" with t below 1; kept in double so that it never reaches the next
    // index, and wrapped should it reach the segment count.
    auto wrap = [](double param, double count) { return param >= count ? param - count : param; };

    struct Crossing
    {
        double pa, pb;
        double x, y;
    };
    // Places where a corner of one lies on the other: the segments alone cannot tell there
    // whether the outlines cross or touch, so the corner is looked at as a whole.
    std::vector<Crossing> contacts;
    auto addContact = [&](double pa, double pb, Point p) {
        for (const Crossing& c : contacts) {
            if (std::fabs(c.x - p.x) < 10 * kContact && std::fabs(c.y - p.y) < 10 * kContact)
                return;
        }
        contacts.push_back({wrap(pa, countA), wrap(pb, countB), p.x, p.y});
    };
    struct Piece
    {
        double a0, a1, b0, b1;
        bool same;
    };
    std::vector<Crossing> crossings;
    std::vector<Piece> pieces;
    for (const auto& [ia, ib] : overlappingBounds(as, bs)) {
        const DWBezier& a = as[ia];
        const DWBezier& b = bs[ib];
        if (const std::optional<Overlap> overlap = overlapOf(a, b)) {
            pieces.push_back({double(ia) + overlap->ta0, double(ia) + overlap->ta1, double(ib) + overlap->tb0,
                              double(ib) + overlap->tb1, overlap->tb1 > overlap->tb0});
            continue;
        }
        // Each corner is the start of one segment.
        double d = 0;
        if (nearBand(b, a.from())) {
            const double tb = project(Curve(b), a.from().x, a.from().y, &d);
            if (d < kContact)
                addContact(double(ia), tb > 1 - kSameParameter ? double(ib + 1) : double(ib) + tb, a.from());
        }
        if (nearBand(a, b.from())) {
            const double ta = project(Curve(a), b.from().x, b.from().y, &d);
            if (d < kContact)
                addContact(ta > 1 - kSameParameter ? double(ia + 1) : double(ia) + ta, double(ib), b.from());
        }
        const double xA[4] = {a.from().x, a.tanFrom().x, a.tanTo().x, a.to().x};
        const double yA[4] = {a.from().y, a.tanFrom().y, a.tanTo().y, a.to().y};
        const double xB[4] = {b.from().x, b.tanFrom().x, b.tanTo().x, b.to().x};
        const double yB[4] = {b.from().y, b.tanFrom().y, b.tanTo().y, b.to().y};
        double ta[kMaxCubicIntersections];
        double tb[kMaxCubicIntersections];
        bool overlap = false;
        double px[kMaxCubicIntersections];
        double py[kMaxCubicIntersections];
        const int count = cubicBezierIntersectInter(xA, yA, xB, yB, ta, tb, px, py, &overlap);
        doubtful = doubtful || overlap;
        for (int k = 0; k < count; ++k) {
            for (double t : {ta[k], tb[k]})
                doubtful = doubtful || t < kCornerParameter || t > 1 - kCornerParameter;
            crossings.push_back({wrap(double(ia) + ta[k], countA), wrap(double(ib) + tb[k], countB), px[k], py[k]});
        }
    }

    std::vector<SharedRun> runs;
    if (!pieces.empty()) {
        doubtful = true;
        // Pieces join into runs where one ends where the next starts on both subpaths.
        std::sort(pieces.begin(), pieces.end(), [](const Piece& p, const Piece& q) { return p.a0 < q.a0; });
        const size_t n = pieces.size();
        auto sameParam = [](double p, double q, double count) {
            const double d = forwardDistance(p, q, count);
            return d < kSameParameter || d > count - kSameParameter;
        };
        std::vector<int> next(n, -1), previous(n, -1);
        for (size_t i = 0; i < n; ++i) {
            const Piece& p = pieces[i];
            // Candidates start where p ends on the first subpath: the next piece in order, or
            // the first of all past the end of the loop.
            for (size_t j : {(i + 1) % n, size_t(0)}) {
                const Piece& q = pieces[j];
                if (j == i || previous[j] >= 0 || q.same != p.same || !sameParam(p.a1, q.a0, countA))
                    continue;
                if (!sameParam(p.b1, q.b0, countB))
                    continue;
                next[i] = int(j);
                previous[j] = int(i);
                break;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            // Runs that close on themselves make both loops the same outline: nothing to cross.
            if (previous[i] >= 0)
                continue;
            SharedRun run{pieces[i].a0, 0, pieces[i].b0, 0, pieces[i].same};
            for (int k = int(i); k >= 0; k = next[size_t(k)]) {
                run.lengthA += pieces[size_t(k)].a1 - pieces[size_t(k)].a0;
                run.lengthB += std::fabs(pieces[size_t(k)].b1 - pieces[size_t(k)].b0);
            }
            runs.push_back(run);
        }
    }

    auto record = [&](double pa, double pb) {
        subpath.addIntersectionForParameter(pa, &withSubpath, pb);
        withSubpath.addIntersectionForParameter(pb, &subpath, pa);
    };
    auto onRun = [&](const Crossing& c) {
        for (const SharedRun& run : runs) {
            const double b0 = run.same ? run.b0 : std::fmod(run.b0 - run.lengthB + countB, countB);
            if (withinRun(c.pa, run.a0, run.lengthA, countA) || withinRun(c.pb, b0, run.lengthB, countB))
                return true;
        }
        return false;
    };
    // A corner contact crosses when the second outline's two branches leave it on different
    // sides of the first; otherwise the outlines only touch there and need no record. Branches
    // that leave along one another, or nearly so (where a crossing a little way off may belong
    // to the contact), leave the crossings found there as they are.
    std::vector<Crossing> decided;
    for (const Crossing& c : contacts) {
        if (onRun(c))
            continue;
        const Vector2 out = branchDirection(as, c.pa, true);
        const Vector2 in = branchDirection(as, c.pa, false);
        const Vector2 bOut = branchDirection(bs, c.pb, true);
        const Vector2 bIn = branchDirection(bs, c.pb, false);
        const double toIn = turn(out, in), toBOut = turn(out, bOut), toBIn = turn(out, bIn);
        constexpr double kAlong = 1e-3;
        if (toBOut < kAlong || toBIn < kAlong || std::fabs(toBOut - toIn) < kAlong || std::fabs(toBIn - toIn) < kAlong
            || 2 * 3.14159265358979323846 - toBOut < kAlong || 2 * 3.14159265358979323846 - toBIn < kAlong) {
            doubtful = true;
            continue;
        }
        decided.push_back(c);
        if ((toBOut < toIn) != (toBIn < toIn))
            record(c.pa, c.pb);
    }
    for (const Crossing& c : crossings) {
        // Crossings on a shared stretch or at its ends are replaced by the ends' own records,
        // those at a corner by the corner's.
        bool atCorner = false;
        for (const Crossing& corner : decided)
            atCorner = atCorner || (std::fabs(corner.x - c.x) < 1e-5 && std::fabs(corner.y - c.y) < 1e-5);
        if (!atCorner && !onRun(c))
            record(c.pa, c.pb);
    }
    const bool interiorOnLeft = subpath.area() < 0;
    const bool sameAsResult = double(subpath.area()) * orientation > 0;
    for (const SharedRun& run : runs) {
        const double sa = wrap(run.a0, countA);
        const double ea = std::fmod(run.a0 + run.lengthA, countA);
        const double sb = wrap(std::fmod(run.b0, countB), countB);
        const double eb = std::fmod(run.same ? run.b0 + run.lengthB : run.b0 - run.lengthB + countB, countB);
        for (bool atStart : {true, false}) {
            const double pa = atStart ? sa : ea;
            const double pb = atStart ? sb : eb;
            const Vector2 into = branchDirection(as, pa, atStart);
            const Vector2 first = branchDirection(as, pa, !atStart);
            const Vector2 second = branchDirection(bs, pb, atStart != run.same);
            // Forward along the first at this end, its normal on the left (y up), then the side
            // the second moves to.
            const Vector2 forward = atStart ? into : Vector2{-into.x, -into.y};
            Vector2 side{-forward.y, forward.x};
            if (interiorOnLeft != sameAsResult)
                side = {-side.x, -side.y};
            if (movedCopyCrosses(into, first, second, side))
                record(pa, pb);
        }
    }
    return doubtful;
}

void _intersectSubpath(DWBezierSubpath& subpath, DWBezierSubpath& withSubpath)
{
    intersectSubpaths(subpath, withSubpath, subpath.area());
}

DWSubpathIntersection* _findUnvisitedIntersectionInSubpathArray(
    const std::vector<std::shared_ptr<DWBezierSubpath>>& subpaths)
{
    for (const auto& subpath : subpaths) {
        if (DWSubpathIntersection* record = subpath->nextUnvisitedIntersectionFromParameter(0))
            return record;
    }
    return nullptr;
}

static bool isFinite(const DWBezierSubpath& subpath)
{
    for (const DWBezier& b : subpath.bezierArray()) {
        for (Point p : {b.from(), b.tanFrom(), b.tanTo(), b.to()}) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                return false;
        }
    }
    return true;
}

static bool isFinite(const std::vector<std::shared_ptr<DWBezierSubpath>>& subpaths)
{
    return std::all_of(subpaths.begin(), subpaths.end(), [](const auto& s) { return isFinite(*s); });
}

// Every loop of the subpath as its own closed subpath of the path, end points snapped to
// hundredths. Loops are written one by one, so loops that touch stay separate.
static void addLoops(BezierPath& path, const DWBezierSubpath& subpath)
{
    const std::vector<DWBezier>& beziers = subpath.bezierArray();
    std::vector<int> starts = subpath.loopStarts();
    if (starts.empty() || starts.front() != 0)
        starts.insert(starts.begin(), 0);
    for (size_t i = 0; i < starts.size(); ++i) {
        const size_t begin = size_t(starts[i]);
        const size_t end = i + 1 < starts.size() ? size_t(starts[i + 1]) : beziers.size();
        if (begin >= end)
            continue;
        addBezierArray(path, beziers.data() + begin, end - begin, true);
    }
}

// Checks that the merged loops still cover what the inputs cover: beside every segment of every
// input of the result's orientation, a point that the inputs together cover (non-zero winding)
// must lie inside the result. Holes that the inputs leave open are not checked, since the
// outline fills them by design. Answers the failure, or an empty text.
static QString uncoveredInput(const std::vector<std::shared_ptr<DWBezierSubpath>>& inputs,
                              const DWBezierSubpath& covered, DWBezierSubpath& result, float resultArea)
{
    // An input whose samples no other input comes near is a loop of the result as it stands,
    // and checking it would only cost time.
    std::vector<Rect> reach;
    reach.reserve(inputs.size());
    for (const auto& input : inputs)
        reach.push_back(controlBox(*input, 2 * kCoverageSampleOffset));
    const std::vector<bool> alone = apartFromAll(reach);
    for (size_t n = 0; n < inputs.size(); ++n) {
        const auto& input = inputs[n];
        if (alone[n] || !(double(input->area()) * resultArea > 0))
            continue;
        // A bounded number of samples per input keeps the check linear in the outline's size.
        const std::vector<DWBezier>& beziers = input->bezierArray();
        const size_t stride = std::max<size_t>(1, beziers.size() / 64);
        for (size_t i = 0; i < beziers.size(); i += stride) {
            const DWBezier& bezier = beziers[i];
            const Point middle = bezier.pointForParameter(0.5f);
            const Point normal = bezier.normalForParameter(0.5f);
            const float length = std::hypot(normal.x, normal.y);
            if (!(length > 0))
                continue;
            for (float side : {kCoverageSampleOffset, -kCoverageSampleOffset}) {
                const Point sample(middle.x + normal.x / length * side, middle.y + normal.y / length * side);
                // A loop traced twice round (two outlines joined end to start) fills right by the
                // non-zero rule but nothing by the even-odd rule, and strokes an edge inside.
                if (std::abs(result.windingNumber(sample)) > 1)
                    return QStringLiteral("the merged outline runs twice round %1").arg(StringFromPoint(sample));
                if (!covered.containsPoint(sample) || result.containsPoint(sample))
                    continue;
                bool nearOutline = false;
                for (const auto& other : inputs) {
                    float distance = 1e10f;
                    other->closestPoint(sample, &distance);
                    if (distance < kCoverageSampleMargin) {
                        nearOutline = true;
                        break;
                    }
                }
                if (!nearOutline)
                    return QStringLiteral("the merged outline leaves %1 uncovered").arg(StringFromPoint(sample));
            }
        }
    }
    return QString();
}

// Whether the inputs (or the result so far) cover the inside of a traced loop next to its
// outline. A loop of the opposite orientation is a hole of the union only when the inputs do
// not: where several inputs overlap around a stretch that only one of them covers, the trace
// yields a loop of the opposite orientation too, and taking it as a hole would cut that stretch
// out of the union. Decided on the longest segments by majority; undecided loops count as
// uncovered.
static bool inputsCoverInside(DWBezierSubpath& loop, const DWBezierSubpath& covered)
{
    const std::vector<DWBezier>& beziers = loop.bezierArray();
    std::vector<size_t> order(beziers.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto chord = [&beziers](size_t i) { return beziers[i].distanceFromStartToEnd(); };
    const size_t tried = std::min<size_t>(order.size(), 3);
    std::partial_sort(order.begin(), order.begin() + long(tried), order.end(),
                      [&chord](size_t a, size_t b) { return chord(a) > chord(b); });
    int coveredVotes = 0;
    int openVotes = 0;
    for (size_t k = 0; k < tried; ++k) {
        const DWBezier& bezier = beziers[order[k]];
        const Point middle = bezier.pointForParameter(0.5f);
        const Point normal = bezier.normalForParameter(0.5f);
        const float length = std::hypot(normal.x, normal.y);
        if (!(length > 0))
            continue;
        for (float side : {kInsideSampleOffset, -kInsideSampleOffset}) {
            const Point sample(middle.x + normal.x / length * side, middle.y + normal.y / length * side);
            if (!loop.containsPoint(sample))
                continue;
            if (covered.containsPoint(sample))
                ++coveredVotes;
            else
                ++openVotes;
            break;
        }
    }
    return coveredVotes > openVotes;
}

// Steps of the union after the subpaths are collected: crossings, loop tracing, the area sort and
// the containment pass, then the check that the result covers what the original inputs cover.
// Answers null with the reason when the merge cannot be trusted.
// Whether the trace went cleanly: every crossing record was passed, and every subpath crosses each
// other one an even number of times, as closed outlines in general position do. Then every
// stretch of every outline went into exactly one loop, and the sampled coverage check is left out.
static bool crossingsPairUp(const std::vector<std::shared_ptr<DWBezierSubpath>>& subpaths)
{
    std::vector<const DWBezierSubpath*> others;
    for (const auto& subpath : subpaths) {
        others.clear();
        const DWSubpathIntersection* previous = nullptr;
        // Asking for a record sorts them, should the trace not have. Several outlines crossing this one in one point leave
        // records that the trace passes together, whose loops cannot be trusted either.
        subpath->nextIntersectionFromParameter(0);
        for (const auto& record : subpath->intersections()) {
            if (!record->visited())
                return false;
            if (previous && record->param() - previous->param() < 1e-9 && record->otherSubpath() != previous->otherSubpath())
                return false;
            previous = record.get();
            others.push_back(record->otherSubpath());
        }
        std::sort(others.begin(), others.end());
        for (size_t i = 0; i < others.size();) {
            size_t j = i;
            while (j < others.size() && others[j] == others[i])
                ++j;
            if ((j - i) % 2 != 0)
                return false;
            i = j;
        }
    }
    return true;
}

// All input loops as one subpath, for asking what the inputs together cover; built on first use,
// since a clean merge never asks.
class Coverage
{
public:
    explicit Coverage(const std::vector<std::shared_ptr<DWBezierSubpath>>& inputs)
        : _inputs(inputs)
    {
    }
    const DWBezierSubpath& loops()
    {
        if (!_loops) {
            _loops.emplace();
            for (const auto& input : _inputs)
                _loops->addBezierSubPath(*input);
        }
        return *_loops;
    }

private:
    const std::vector<std::shared_ptr<DWBezierSubpath>>& _inputs;
    std::optional<DWBezierSubpath> _loops;
};

static std::shared_ptr<DWBezierSubpath> mergeSubpaths(const std::vector<std::shared_ptr<DWBezierSubpath>>& collected,
                                                      const std::vector<std::shared_ptr<DWBezierSubpath>>& originals,
                                                      Coverage& covered, bool keepHoles,
                                                      bool alwaysCheckCoverage, QString* failure)
{
    // The orientation of the largest loop, which the result takes.
    float orientation = 0;
    float largest = 0;
    for (const auto& subpath : collected) {
        if (std::fabs(subpath->area()) > largest) {
            largest = std::fabs(subpath->area());
            orientation = subpath->area() > 0 ? 1.0f : -1.0f;
        }
    }
    // Subpaths whose boxes lie apart have no segments that meet: a ring of many shapes skips
    // most pairs at once.
    std::vector<Rect> boxes;
    boxes.reserve(collected.size());
    for (const auto& subpath : collected)
        boxes.push_back(controlBox(*subpath));
    bool doubtful = false;
    for (const auto& [i, j] : meetingBoxes(boxes)) {
        if (collected[i]->area() != 0 && collected[j]->area() != 0)
            doubtful = intersectSubpaths(*collected[i], *collected[j], orientation) || doubtful;
    }

    std::vector<std::shared_ptr<DWBezierSubpath>> loops;
    // As _findUnvisitedIntersectionInSubpathArray, resuming where the last search ended: records
    // are only ever marked visited, so a subpath found without one stays so.
    size_t firstWithRecords = 0;
    auto nextStart = [&]() -> DWSubpathIntersection* {
        for (; firstWithRecords < collected.size(); ++firstWithRecords) {
            if (DWSubpathIntersection* record = collected[firstWithRecords]->nextUnvisitedIntersectionFromParameter(0))
                return record;
        }
        return nullptr;
    };
    while (DWSubpathIntersection* start = nextStart()) {
        auto loop = std::make_shared<DWBezierSubpath>();
        DWSubpathIntersection* current = start;
        bool closed = false;
        for (;;) {
            DWBezierSubpath* other = current->otherSubpath();
            const double p = current->otherParam();
            DWSubpathIntersection* next = other->nextUnvisitedIntersectionFromParameter(p);
            if (!next)
                break;
            if (!loop->appendStretch(*other, p, next->param())) {
                *failure = QStringLiteral("a crossing lies beyond the end of its outline");
                return nullptr;
            }
            next->setVisited(true);
            current = next;
            if (current == start) {
                closed = true;
                break;
            }
        }
        start->setVisited(true);
        current->setVisited(true);
        if (!closed) {
            // The crossings do not pair up (a touch or shared stretch recorded on one side only):
            // the traced loop would cut the outline short.
            *failure = QStringLiteral("a traced loop found no crossing to continue with");
            return nullptr;
        }
        if (loop->area() != 0)
            loops.push_back(loop);
    }
    for (const auto& subpath : collected) {
        if (subpath->intersections().size() < 2)
            loops.push_back(subpath);
    }
    std::stable_sort(loops.begin(), loops.end(),
                     [](const auto& a, const auto& b) { return compareBeziersArea(*a, *b) < 0; });

    if (loops.empty())
        return std::make_shared<DWBezierSubpath>();
    // The largest loop starts the result. It is copied, since it may be an input subpath, which
    // must stay as it was for the coverage check and for answering the loops unmerged.
    auto result = std::make_shared<DWBezierSubpath>();
    result->addBezierSubPath(*loops.front());
    const double largestArea = result->area();
    // A loop whose box meets the box of no loop taken so far lies outside the result: it is
    // taken (or, as a hole, left) without asking the result, whose every change would make it
    // measure all its loops again.
    std::vector<Rect> loopBoxes;
    loopBoxes.reserve(loops.size());
    for (const auto& loop : loops)
        loopBoxes.push_back(controlBox(*loop));
    std::vector<std::vector<std::uint32_t>> meeting(loops.size());
    for (const auto& [i, j] : meetingBoxes(loopBoxes)) {
        meeting[i].push_back(j);
        meeting[j].push_back(i);
    }
    std::vector<bool> taken(loops.size(), false);
    taken[0] = true;
    for (size_t i = 1; i < loops.size(); ++i) {
        DWBezierSubpath& loop = *loops[i];
        const double a = loop.area();
        const bool nearResult = std::any_of(meeting[i].begin(), meeting[i].end(),
                                            [&taken](std::uint32_t j) { return taken[j]; });
        if (largestArea * a >= 0) {
            // A loop whose vertices all lie within reach of the result's outline escapes the
            // containment test; when the result already covers its inside it adds nothing but a
            // second outline (a duplicate input, the overlap of two nearly equal shapes).
            if (!nearResult || (!result->containsBezierSubpath(loop) && !inputsCoverInside(loop, *result))) {
                result->addBezierSubPath(loop);
                taken[i] = true;
            }
        } else if (keepHoles && nearResult && result->containsBezierSubpath(loop)
                   && !inputsCoverInside(loop, covered.loops())) {
            result->addBezierSubPath(loop);
            taken[i] = true;
        }
    }
    if (alwaysCheckCoverage || doubtful || !crossingsPairUp(collected)) {
        *failure = uncoveredInput(originals, covered.loops(), *result, float(largestArea));
        if (!failure->isEmpty())
            return nullptr;
    }
    return result;
}

// Copies of the subpaths, each grown about the centre of its control bounds so that no point moves
// by more than a few thousandths, by a different amount for every subpath.
static std::vector<std::shared_ptr<DWBezierSubpath>> perturbedCopies(
    const std::vector<std::shared_ptr<DWBezierSubpath>>& subpaths, int attempt)
{
    std::vector<std::shared_ptr<DWBezierSubpath>> copies;
    copies.reserve(subpaths.size());
    for (size_t i = 0; i < subpaths.size(); ++i) {
        const std::vector<DWBezier>& beziers = subpaths[i]->bezierArray();
        // Control bounds by hand: the rectangle union skips the flat bounds of straight sides.
        double minX = 1e30, minY = 1e30, maxX = -1e30, maxY = -1e30;
        for (const DWBezier& b : beziers) {
            for (Point p : {b.from(), b.tanFrom(), b.tanTo(), b.to()}) {
                minX = std::min(minX, double(p.x));
                maxX = std::max(maxX, double(p.x));
                minY = std::min(minY, double(p.y));
                maxY = std::max(maxY, double(p.y));
            }
        }
        const double halfExtent = std::max({maxX - minX, maxY - minY, 1e-3}) / 2;
        // Golden-ratio steps spread the displacements of the subpaths over (0.001, 0.004).
        const double fraction = std::fmod(0.618033988749895 * double(i + 1) + 0.31 * attempt, 1.0);
        const double displacement = (0.001 + 0.003 * fraction) * attempt;
        const double factor = 1 + displacement / halfExtent;
        const double cx = (minX + maxX) / 2;
        const double cy = (minY + maxY) / 2;
        auto grow = [&](Point p) {
            return Point(float(cx + (p.x - cx) * factor), float(cy + (p.y - cy) * factor));
        };
        std::vector<DWBezier> grown;
        grown.reserve(beziers.size());
        for (const DWBezier& b : beziers) {
            if (b.isStraight())
                grown.push_back(DWBezier::bezierWithStraightLineFrom(grow(b.from()), grow(b.to())));
            else
                grown.emplace_back(grow(b.from()), grow(b.tanFrom()), grow(b.tanTo()), grow(b.to()));
        }
        copies.push_back(DWBezierSubpath::bezierSubpathWithBezierArray(grown));
    }
    return copies;
}

BezierPath _mergeBezierPaths(std::vector<BezierPath>& paths, bool keepHoles)
{
    if (paths.empty())
        return BezierPath();
    std::vector<std::shared_ptr<DWBezierSubpath>> collected;
    size_t holder = 0;
    bool holderFound = false;
    for (size_t i = 0; i < paths.size(); ++i) {
        BezierPath& path = paths[i];
        if (path.isEmpty())
            continue;
        if (!isClosed(path))
            path.closePath();
        std::vector<std::shared_ptr<DWBezierSubpath>> subpaths = _bezierSubpathsOfClosedSubpaths(path);
        if (!subpaths.empty() && !holderFound) {
            holder = i;
            holderFound = true;
        }
        collected.insert(collected.end(), subpaths.begin(), subpaths.end());
    }
    // Nothing to merge: the path that supplied the only subpath (not an empty first path).
    if (collected.size() < 2)
        return paths[holder];

    QString failure;
    std::shared_ptr<DWBezierSubpath> result;
    if (!isFinite(collected)) {
        failure = QStringLiteral("an outline has coordinates that are not finite and is left out");
    } else {
        Coverage covered(collected);
        result = mergeSubpaths(collected, collected, covered, keepHoles, false, &failure);
        // Outlines that share edges, corners or tangents can leave the crossings inconsistent.
        // Such coincidences do not survive a displacement far below the hundredths that the
        // result is written in, so the merge is tried again on slightly grown copies.
        for (int attempt = 1; !result && attempt <= 2; ++attempt) {
            if (attempt == 1)
                ++mergeRetries;
            QString retryFailure;
            result = mergeSubpaths(perturbedCopies(collected, attempt), collected, covered, keepHoles, true,
                                   &retryFailure);
        }
    }
    BezierPath merged;
    if (result) {
        addLoops(merged, *result);
    } else {
        // The loops unmerged still fill what the inputs fill; an empty path would lose them.
        // Loops that cannot be drawn (coordinates not finite) are left out.
        logFailure(QStringLiteral("Error while merging paths : %1").arg(failure));
        for (const auto& subpath : collected) {
            if (isFinite(*subpath))
                addLoops(merged, *subpath);
        }
    }
    return merged;
}

float area(const BezierPath& path)
{
    double sum = 0;
    Point running;
    Point start;
    auto term = [&sum](Point p, Point q) { sum += double(p.y) * q.x - double(p.x) * q.y; };
    Point points[3];
    const int count = path.elementCount();
    for (int i = 0; i < count; ++i) {
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            running = start = points[0];
            break;
        case BezierPathElement::LineTo:
            term(running, points[0]);
            running = points[0];
            break;
        case BezierPathElement::CurveTo:
            term(running, points[0]);
            term(points[0], points[1]);
            term(points[1], points[2]);
            running = points[2];
            break;
        case BezierPathElement::ClosePath:
            term(running, start);
            running = start;
            break;
        }
    }
    return float(sum / 2);
}

Point closestPoint(const BezierPath& path, Point p, float* distance)
{
    return DWBezierSubpath(bezierArray(path)).closestPoint(p, distance);
}

bool point(Point p, float isCloserThan, const std::vector<DWBezier>& fromArray)
{
    for (const DWBezier& bezier : fromArray) {
        float parameter = 0;
        float distance = 0;
        bezier.closestPointOnBezier(p, &parameter, &distance);
        if (distance <= isCloserThan)
            return true;
    }
    return false;
}

bool point(const BezierPath& path, Point p, float isCloserThan)
{
    return point(p, isCloserThan, bezierArray(path));
}

bool containsBezier(const BezierPath& path, const BezierPath& other)
{
    DWBezierSubpath receiver(bezierArray(path));
    return receiver.containsBezierSubpath(DWBezierSubpath(bezierArray(other)));
}
