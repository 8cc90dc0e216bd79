#include "BrenkPathKit/BezierPath+dwIntersect.h"

#include "BrenkPathKit/BezierPath+DWBezier.h"
#include "BrenkPathKit/cubicBezierIntersectInter.h"
#include "Platform/Core/Log.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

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
        subpaths.push_back(DWBezierSubpath::bezierSubpathWithBezierArray(run));
    }
    return subpaths;
}

static bool strictlyApart(const Rect& a, const Rect& b)
{
    return MaxX(a) < MinX(b) || MaxX(b) < MinX(a) || MaxY(a) < MinY(b) || MaxY(b) < MinY(a);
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
        // Boxes that end strictly left of this one can meet no later box either.
        others.erase(std::remove_if(others.begin(), others.end(), [left](const Entry* e) { return MaxX(e->box) < left; }),
                     others.end());
        for (const Entry* other : others) {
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

// _intersectSubpath; answers whether the pair met in a way that can leave the crossings unpaired:
// segments that overlap along a stretch, or a contact at a corner.
static bool intersectSubpaths(DWBezierSubpath& subpath, DWBezierSubpath& withSubpath)
{
    bool doubtful = false;
    const std::vector<DWBezier>& as = subpath.bezierArray();
    const std::vector<DWBezier>& bs = withSubpath.bezierArray();
    const double countA = double(as.size());
    const double countB = double(bs.size());
    // A parameter is "index + t" with t below 1; kept in double so that it never reaches the next
    // index, and wrapped should it reach the segment count.
    auto subpathParameter = [](size_t index, double t, double count) {
        const double param = double(index) + t;
        return param >= count ? param - count : param;
    };

    for (const auto& [ia, ib] : overlappingBounds(as, bs)) {
        const DWBezier& a = as[ia];
        const DWBezier& b = bs[ib];
        const double xA[4] = {a.from().x, a.tanFrom().x, a.tanTo().x, a.to().x};
        const double yA[4] = {a.from().y, a.tanFrom().y, a.tanTo().y, a.to().y};
        const double xB[4] = {b.from().x, b.tanFrom().x, b.tanTo().x, b.to().x};
        const double yB[4] = {b.from().y, b.tanFrom().y, b.tanTo().y, b.to().y};
        double ta[kMaxCubicIntersections];
        double tb[kMaxCubicIntersections];
        bool overlap = false;
        const int count = cubicBezierIntersectInter(xA, yA, xB, yB, ta, tb, nullptr, nullptr, &overlap);
        doubtful = doubtful || overlap;
        for (int k = 0; k < count; ++k) {
            for (double t : {ta[k], tb[k]})
                doubtful = doubtful || t < kCornerParameter || t > 1 - kCornerParameter;
            const double pa = subpathParameter(ia, ta[k], countA);
            const double pb = subpathParameter(ib, tb[k], countB);
            subpath.addIntersectionForParameter(pa, &withSubpath, pb);
            withSubpath.addIntersectionForParameter(pb, &subpath, pa);
        }
    }
    return doubtful;
}

void _intersectSubpath(DWBezierSubpath& subpath, DWBezierSubpath& withSubpath)
{
    intersectSubpaths(subpath, withSubpath);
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
        addBezierArray(path, std::vector<DWBezier>(beziers.begin() + long(begin), beziers.begin() + long(end)), true);
    }
}

// Checks that the merged loops still cover what the inputs cover: beside every segment of every
// input of the result's orientation, a point that the inputs together cover (non-zero winding)
// must lie inside the result. Holes that the inputs leave open are not checked, since the
// outline fills them by design. Answers the failure, or an empty text.
static QString uncoveredInput(const std::vector<std::shared_ptr<DWBezierSubpath>>& inputs,
                              const DWBezierSubpath& covered, DWBezierSubpath& result, float resultArea)
{
    for (const auto& input : inputs) {
        if (!(double(input->area()) * resultArea > 0))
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
        for (const auto& record : subpath->intersections()) {
            if (!record->visited())
                return false;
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

static std::shared_ptr<DWBezierSubpath> mergeSubpaths(const std::vector<std::shared_ptr<DWBezierSubpath>>& collected,
                                                      const std::vector<std::shared_ptr<DWBezierSubpath>>& originals,
                                                      const DWBezierSubpath& covered, bool keepHoles,
                                                      bool alwaysCheckCoverage, QString* failure)
{
    bool doubtful = false;
    for (size_t i = 0; i < collected.size(); ++i) {
        if (collected[i]->area() == 0)
            continue;
        for (size_t j = i + 1; j < collected.size(); ++j) {
            if (collected[j]->area() != 0)
                doubtful = intersectSubpaths(*collected[i], *collected[j]) || doubtful;
        }
    }

    std::vector<std::shared_ptr<DWBezierSubpath>> loops;
    while (DWSubpathIntersection* start = _findUnvisitedIntersectionInSubpathArray(collected)) {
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
    for (size_t i = 1; i < loops.size(); ++i) {
        DWBezierSubpath& loop = *loops[i];
        const double a = loop.area();
        if (largestArea * a >= 0) {
            // A loop whose vertices all lie within reach of the result's outline escapes the
            // containment test; when the result already covers its inside it adds nothing but a
            // second outline (a duplicate input, the overlap of two nearly equal shapes).
            if (!result->containsBezierSubpath(loop) && !inputsCoverInside(loop, *result))
                result->addBezierSubPath(loop);
        } else if (keepHoles && result->containsBezierSubpath(loop) && !inputsCoverInside(loop, covered)) {
            result->addBezierSubPath(loop);
        }
    }
    if (alwaysCheckCoverage || doubtful || !crossingsPairUp(collected)) {
        *failure = uncoveredInput(originals, covered, *result, float(largestArea));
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
        DWBezierSubpath covered;
        for (const auto& input : collected)
            covered.addBezierSubPath(*input);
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
