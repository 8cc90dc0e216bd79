#include "BrenkPathKit/BezierPath+dwWarp.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"

#include <algorithm>
#include <cmath>

namespace {

// Safeguards against pathological input; no ordinary warp comes near them. Halving a source
// segment until its mapped length is half a unit takes about 20 levels on a page-sized spine.
constexpr int kMaxWarpDepth = 40;
// Samples of one adaptive test, about one per unit of the mapped curve's length.
constexpr float kMaxTestSamples = 65536;
// Samples of all adaptive tests of one warp. Coordinates too large for single precision to
// meet the half-unit threshold would otherwise split every piece down to the depth bound;
// past the budget the remaining pieces are appended untested.
constexpr long kWarpSampleBudget = 1L << 22;

// Distance from p to the line segment a-b.
float distanceToChord(Point p, Point a, Point b)
{
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float length2 = dx * dx + dy * dy;
    float u = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    u = std::clamp(u, 0.0f, 1.0f);
    const float ex = p.x - (a.x + u * dx);
    const float ey = p.y - (a.y + u * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// A spine run with its segments' cumulative lengths, summed in the order the walk along the
// run sums them, so that looking a length up by bisection finds the same segment the walk
// finds.
//
// For the fold test it also keeps the run flattened into short chords, each with a bound on how
// far its piece of curve strays from it, in a tree of their bounds over consecutive chords. A
// segment is asked the exact (and costly) nearest-point question only when one of its chords
// comes near enough to the point for the answer to be in doubt.
struct SpineRun
{
    SpineRun(const std::vector<DWBezier>& segments_, bool closed_)
        : segments(segments_), closed(closed_)
    {
        ends.reserve(segments.size());
        float sum = 0;
        for (const DWBezier& segment : segments) {
            sum += segment.arcLength();
            ends.push_back(sum);
        }
        total = sum;
        if (!usable())
            return;
        for (size_t i = 0; i < segments.size(); ++i) {
            const DWBezier& s = segments[i];
            flatten(s.from(), s.tanFrom(), s.tanTo(), s.to(), int(i), kMaxFlattenDepth);
        }
        buildTree(0, int(chords.size()));
    }

    // A run the mapping can use: its length is positive and finite.
    bool usable() const { return !segments.empty() && total > 0 && std::isfinite(total); }

    // Whether any segment passes strictly closer than d to the point.
    bool passesCloserThan(Point p, float d) const
    {
        if (tree.empty() || !(d > 0))
            return false;
        int asked = -1;
        int stack[64];
        int depth = 0;
        stack[depth++] = 0;
        while (depth > 0) {
            const Node& node = tree[size_t(stack[--depth])];
            if (!(squaredDistanceToRect(p, node.box) < d * d))
                continue;
            if (node.left >= 0) {
                stack[depth++] = node.right;
                stack[depth++] = node.left;
                continue;
            }
            for (int i = node.first; i < node.last; ++i) {
                const Chord& c = chords[size_t(i)];
                if (c.segment == asked || distanceToChord(p, c.a, c.b) - c.spread >= d)
                    continue;
                if (segments[size_t(c.segment)].point(p, d))
                    return true;
                asked = c.segment;
            }
        }
        return false;
    }

    const std::vector<DWBezier>& segments;
    bool closed;
    std::vector<float> ends;
    float total = 0;

private:
    struct Chord
    {
        Point a;
        Point b;
        float spread;   // the piece of curve lies within this distance of the chord
        int segment;
    };
    struct Node
    {
        Rect box;
        int first;
        int last;
        int left = -1;
        int right = -1;
    };
    static constexpr int kLeafSize = 4;
    static constexpr int kMaxFlattenDepth = 10;
    static constexpr float kFlatEnough = 0.05f;

    static float squaredDistanceToRect(Point p, const Rect& r)
    {
        const float dx = std::max({MinX(r) - p.x, 0.0f, p.x - MaxX(r)});
        const float dy = std::max({MinY(r) - p.y, 0.0f, p.y - MaxY(r)});
        return dx * dx + dy * dy;
    }

    // The curve lies in the convex hull of its points, and the hull lies within the larger
    // distance of the two control points from the chord: halve until that is small.
    void flatten(Point p0, Point p1, Point p2, Point p3, int segment, int depth)
    {
        const float spread = std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3));
        if (spread <= kFlatEnough || depth == 0) {
            chords.push_back(Chord{p0, p3, spread, segment});
            return;
        }
        auto mid = [](Point a, Point b) { return Point((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f); };
        const Point p01 = mid(p0, p1), p12 = mid(p1, p2), p23 = mid(p2, p3);
        const Point p012 = mid(p01, p12), p123 = mid(p12, p23);
        const Point m = mid(p012, p123);
        flatten(p0, p01, p012, m, segment, depth - 1);
        flatten(m, p123, p23, p3, segment, depth - 1);
    }

    static Rect boundsOf(const Chord& c)
    {
        const float x0 = std::min(c.a.x, c.b.x) - c.spread;
        const float y0 = std::min(c.a.y, c.b.y) - c.spread;
        return Rect(x0, y0, std::max(c.a.x, c.b.x) + c.spread - x0,
                    std::max(c.a.y, c.b.y) + c.spread - y0);
    }

    static Rect unite(const Rect& a, const Rect& b)
    {
        const float x0 = std::min(MinX(a), MinX(b));
        const float y0 = std::min(MinY(a), MinY(b));
        return Rect(x0, y0, std::max(MaxX(a), MaxX(b)) - x0, std::max(MaxY(a), MaxY(b)) - y0);
    }

    // Depth is about log2 of the chord count, far below the query stack's 64 entries.
    int buildTree(int first, int last)
    {
        const int index = int(tree.size());
        tree.push_back(Node{boundsOf(chords[size_t(first)]), first, last});
        if (last - first <= kLeafSize) {
            for (int i = first + 1; i < last; ++i)
                tree[size_t(index)].box = unite(tree[size_t(index)].box, boundsOf(chords[size_t(i)]));
            return index;
        }
        const int middle = first + (last - first) / 2;
        const int left = buildTree(first, middle);
        const int right = buildTree(middle, last);
        tree[size_t(index)].left = left;
        tree[size_t(index)].right = right;
        tree[size_t(index)].box = unite(tree[size_t(left)].box, tree[size_t(right)].box);
        return index;
    }

    std::vector<Chord> chords;
    std::vector<Node> tree;
};

// The point y units from the spine along the normal's direction; straight up (a quarter turn
// from +x) when the normal is zero. Computed in double precision: (cos, sin) of the normal's
// angle is the normal divided by its length.
Point displaceAlongNormal(Point onSpine, Point normal, float y)
{
    double cx = 0;
    double sy = 1;
    if (normal.x != 0 || normal.y != 0) {
        const double nx = normal.x;
        const double ny = normal.y;
        const double length = std::sqrt(nx * nx + ny * ny);
        cx = nx / length;
        sy = ny / length;
    }
    return Point(float(onSpine.x + y * cx), float(onSpine.y + y * sy));
}

Point mapOnRun(const SpineRun& run, Point point, float alongScale)
{
    float s = point.x * alongScale;
    if (run.closed) {
        if (s >= run.total)
            s -= run.total;
        if (s <= 0)
            s += run.total;
    }
    size_t index = 0;
    if (s > 0) {
        // The first segment whose cumulative end reaches s, else the last one.
        const auto found = std::lower_bound(run.ends.begin(), run.ends.end(), s);
        index = found == run.ends.end() ? run.ends.size() - 1 : size_t(found - run.ends.begin());
        if (index > 0)
            s -= run.ends[index - 1];
    }
    Point normal;
    const Point onSpine = run.segments[index].pointAtArcLength(s, &normal);
    return displaceAlongNormal(onSpine, normal, point.y);
}

bool isFinitePoint(Point p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

float squaredDistance(Point a, Point b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

class Warper
{
public:
    Warper(const SpineRun& run, float refLength, float offset, BezierPath& target, long& budget)
        : _run(run), _refLength(refLength), _offset(offset), _target(target),
          _alongScale(run.total / refLength), _budget(budget)
    {}

    // The source point with the offset wrap of a closed run applied to x, mapped.
    Point map(Point p) const
    {
        float x = p.x;
        if (_offset > 0) {
            x = x + _offset;
            if (x > _refLength)
                x -= _refLength;
            if (x < 0)
                x += _refLength;
        }
        return mapOnRun(_run, Point(x, p.y), _alongScale);
    }

    void addMove(Point p) { _target.moveToPoint(map(p)); }

    void addBezier(const DWBezier& b, int depth)
    {
        const float length = b.arcLength();
        if (!(length > 0) || !std::isfinite(length))
            return;
        // The mapped length estimate decides whether the tests below are worth running.
        const float r = _run.total * length / _refLength;

        const Point p0 = map(b.from());
        const Point c1 = map(b.tanFrom());
        const Point c2 = map(b.tanTo());
        const Point p1 = map(b.to());
        if (!isFinitePoint(p0) || !isFinitePoint(c1) || !isFinitePoint(c2) || !isFinitePoint(p1))
            return;
        const DWBezier candidate = DWBezier::bezierWithPointFrom(p0, c1, c2, p1);

        if (depth < kMaxWarpDepth && _budget > 0) {
            if (r > 0.5f && strays(b, candidate)) {
                const auto halves = b.splitAtMidpoint();
                addBezier(halves[0], depth + 1);
                addBezier(halves[1], depth + 1);
                return;
            }
            if (r > 0.1f && addFolded(b, candidate, length, depth))
                return;
        }
        appendCurve(p0, c1, c2, p1);
    }

private:
    void appendCurve(Point p0, Point c1, Point c2, Point p1)
    {
        // The curve continues from where the last one ended; only a path with no point yet
        // needs its start.
        if (_target.isEmpty())
            _target.moveToPoint(p0);
        _target.curveToPoint(p1, c1, c2);
    }

    // Whether the candidate strays more than half a unit from the true mapping anywhere.
    bool strays(const DWBezier& b, const DWBezier& candidate) const
    {
        const float candidateLength = candidate.arcLength();
        if (!(candidateLength > 1))
            return false;
        const int n = int(std::min(std::ceil(candidateLength), kMaxTestSamples));
        _budget -= n;
        for (int k = 1; k <= n; ++k) {
            const float t = float(k) / float(n + 1);
            if (squaredDistance(map(b.pointForParameter(t)), candidate.pointForParameter(t))
                > 0.25f)
                return true;
        }
        return false;
    }

    // Looks for the first place where the strip, at the source point's distance from the
    // spine, comes back closer to the spine than that distance: the inside of a bend tighter
    // than the strip is wide. Appends what lies before it and answers true when it folds.
    bool addFolded(const DWBezier& b, const DWBezier& candidate, float length, int depth)
    {
        const float candidateLength = candidate.arcLength();
        if (!(candidateLength > 0.01f))
            return false;
        const int n = 2 * int(std::min(std::ceil(candidateLength + 1), kMaxTestSamples));
        _budget -= n + 1;
        for (int j = 0; j <= n; ++j) {
            const Point q = b.pointAtArcLength(length * float(j) / float(n));
            const float y = std::fabs(q.y);
            if (!(y > 1) || !_run.passesCloserThan(map(q), y - 0.5f))
                continue;

            if (j == 0)
                return true;
            float u = 0;
            b.pointAtArcLength(length * float(std::max(j - 1, 1)) / float(n), nullptr, &u);
            const auto parts = b.splitAtParameter(u);
            if (j >= 2) {
                const DWBezier& first = parts[0];
                appendCurve(map(first.from()), map(first.tanFrom()), map(first.tanTo()),
                            map(first.to()));
            }
            if (u > 0 && u < 1)
                addBezier(parts[1], depth + 1);
            return true;
        }
        return false;
    }

    const SpineRun& _run;
    float _refLength;
    float _offset;
    BezierPath& _target;
    float _alongScale;
    long& _budget;
};

// Warps the whole source once along one run.
void warpAlongRun(const BezierPath& source, const SpineRun& run, float refLength,
                  float acrossScale, float offset, BezierPath& result, long& budget)
{
    Warper warper(run, refLength, run.closed ? offset * refLength : 0, result, budget);
    Point current;
    Point start;
    bool lastWasClose = false;

    // On a closed run, a source subpath that spans the whole reference length meets its own
    // start at the end of the run: join the two ends.
    auto closeSeam = [&]() {
        if (std::fabs(std::fabs(double(current.x) - double(start.x)) - double(refLength)) >= 0.1)
            return;
        const Point end(current.x + 0.001f, start.y);
        DWBezier seam = DWBezier::bezierWithStraightLineFrom(current, end);
        seam.scale(Size(1, acrossScale));
        warper.addBezier(seam, 0);
        result.closePath();
        start.x = end.x;
    };

    const int count = source.elementCount();
    for (int e = 0; e < count; ++e) {
        Point points[3];
        const BezierPathElement kind = source.elementAtIndex(e, points);
        std::optional<DWBezier> segment;
        switch (kind) {
        case BezierPathElement::MoveTo:
            if (run.closed && !lastWasClose && e >= 2)
                closeSeam();
            current = start = points[0];
            warper.addMove(Point(points[0].x, points[0].y * acrossScale));
            break;
        case BezierPathElement::LineTo:
            segment = DWBezier::bezierWithStraightLineFrom(current, points[0]);
            current = points[0];
            break;
        case BezierPathElement::CurveTo:
            segment = DWBezier::bezierWithPointFrom(current, points[0], points[1], points[2]);
            current = points[2];
            break;
        case BezierPathElement::ClosePath:
            segment = DWBezier::bezierWithStraightLineFrom(current, start);
            current = start;
            break;
        }
        if (segment && !segment->hasZeroLength()) {
            segment->scale(Size(1, acrossScale));
            warper.addBezier(*segment, 0);
        }
        if (kind == BezierPathElement::ClosePath)
            result.closePath();
        lastWasClose = kind == BezierPathElement::ClosePath;
    }

    if (run.closed) {
        if (!lastWasClose && count >= 2)
            closeSeam();
        if (!(current == start))
            result.setWindingRule(WindingRule::EvenOdd);
    }
}

} // namespace

BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine)
{
    const Rect bounds = source.bounds();
    return bezierPathWarpedOnPath(source, spine, Width(bounds), Height(bounds), Height(bounds),
                                  0);
}

BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine, float width)
{
    const Rect bounds = source.bounds();
    return bezierPathWarpedOnPath(source, spine, Width(bounds), Height(bounds), width, 0);
}

BezierPath bezierPathWarpedOnPath(const BezierPath& source, const BezierPath& spine,
                                  float referenceLength, float referenceWidth, float width,
                                  float offset)
{
    BezierPath result;
    // A source of no length has no place along the spine: dividing by it would put every
    // point at infinity.
    if (!(referenceLength > 0) || !std::isfinite(referenceLength) || !std::isfinite(offset))
        return result;
    // Two equal widths scale by 1, also when both are zero (a flat source warped at its own
    // height).
    const float acrossScale = referenceWidth == width ? 1.0f : width / referenceWidth;
    if (!std::isfinite(acrossScale))
        return result;

    long budget = kWarpSampleBudget;
    const int count = spine.elementCount();
    int index = 0;
    while (index < count) {
        bool closed = false;
        const std::vector<DWBezier> segments = bezierArrayWithNextIndex(spine, &index, &closed);
        const SpineRun run(segments, closed);
        if (run.usable())
            warpAlongRun(source, run, referenceLength, acrossScale, offset, result, budget);
    }
    return result;
}

void addMove(const BezierPath&, Point point, const std::vector<DWBezier>& followingBeziers,
             float refLength, float offset, BezierPath& toBezier, float, bool isClosed)
{
    const SpineRun run(followingBeziers, isClosed);
    if (!run.usable() || !(refLength > 0))
        return;
    long budget = kWarpSampleBudget;
    Warper(run, refLength, offset, toBezier, budget).addMove(point);
}

void addBezier(const BezierPath&, const DWBezier& bezier,
               const std::vector<DWBezier>& followingBeziers, float refLength, float offset,
               BezierPath& toBezier, float, bool isClosed)
{
    const SpineRun run(followingBeziers, isClosed);
    if (!run.usable() || !(refLength > 0))
        return;
    long budget = kWarpSampleBudget;
    Warper(run, refLength, offset, toBezier, budget).addBezier(bezier, 0);
}

Point mapPointOnBezier(Point point, const std::vector<DWBezier>& spineRun, float alongScale,
                       int* segmentIndex, bool isClosed)
{
    if (spineRun.empty()) {
        if (segmentIndex)
            *segmentIndex = -1;
        return point;
    }
    float total = 0;
    for (const DWBezier& segment : spineRun)
        total += segment.arcLength();

    float s = point.x * alongScale;
    if (isClosed) {
        if (s >= total)
            s -= total;
        if (s <= 0)
            s += total;
    }
    size_t index = 0;
    if (s > 0) {
        float before = 0;
        float end = 0;
        for (index = 0; index < spineRun.size(); ++index) {
            before = end;
            end += spineRun[index].arcLength();
            if (end >= s)
                break;
        }
        if (index == spineRun.size())
            index = spineRun.size() - 1;
        s -= before;
    }
    if (segmentIndex)
        *segmentIndex = int(index);
    Point normal;
    const Point onSpine = spineRun[index].pointAtArcLength(s, &normal);
    return displaceAlongNormal(onSpine, normal, point.y);
}
