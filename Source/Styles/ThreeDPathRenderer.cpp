/*
 * Walks an outline element by element, cuts its segments into pieces and keeps the pieces that
 * face the viewer as records the painter can order and fill. A record pairs a flat quad, used for
 * culling, shade and ordering, with a curved path, which is what gets painted. The orientation has
 * to be known before the first piece is tested, and pieces have to be built in outline order,
 * since a silhouette at the end of one is handed to the next through a member. The finished list
 * is cached: setters whose value is baked into the records drop it. Methods call one another with
 * the lock held, so it must be recursive.
 */
#include "Styles/ThreeDPathRenderer.h"

#include "BrenkPathKit/DWBezier.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Overlap of two rectangles; touching does not count.
bool overlaps(const Rect& a, const Rect& b)
{
    return MinX(a) < MaxX(b) && MinX(b) < MaxX(a) && MinY(a) < MaxY(b) && MinY(b) < MaxY(a);
}

// Corners sharper than 5 degrees get an edge line.
constexpr double kCornerAngleThreshold = 0.08726646259971647;
// Curved sides are cut into pieces of at most this arc length when shaded, and until each
// piece strays at most this far from its chord otherwise.
constexpr float kPieceLength = 5.0f;
// Halving a segment more often than this cannot be needed within kMaxPiecesPerSegment.
constexpr int kMaxHalvings = 10;
constexpr float kEdgeLineWidth = 2.0f;
constexpr float kFaceLineWidth = 1.0f;

Point3D minus(Point3D a, Point3D b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float dot(Point3D a, Point3D b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point3D at(Point p, float z)
{
    return {p.x, p.y, z};
}

Point sub(Point a, Point b)
{
    return Point(a.x - b.x, a.y - b.y);
}

// Beyond this arc length a segment's parameters are found from a fixed number of chords
// instead of the segment's table of one entry per unit, which would cost time in proportion to
// the length at every halving.
constexpr float kLongSegmentLength = 4096.0f;
constexpr int kLongSegmentChords = 256;

// The parameter at arc length s from the segment's start (s within the segment).
float parameterAtArcLength(const DWBezier& g, float s)
{
    // The table branch starts t as the plain share s / length; the lower bound on the divisor
    // keeps a segment of no length from dividing by zero.
    if (g.arcLength() <= kLongSegmentLength) {
        float t = s / std::max(g.arcLength(), 1e-6f);
        g.pointAtArcLength(s, nullptr, &t);
        return t;
    }
    float accumulated = 0;
    Point previous = g.from();
    for (int i = 1; i <= kLongSegmentChords; ++i) {
        const float t = float(i) / kLongSegmentChords;
        const Point p = g.pointForParameter(t);
        const float chord = DWDistanceBetweenPoints(previous, p);
        // Walks the chords until they add up to s, then interpolates inside the chord that reaches
        // it. With 3000 accumulated before chord 151, a chord of 20 and s = 3010, the result is
        // (150 + 0.5) / 256, about 0.588. A chord of length 0 is passed over, as it would be the
        // divisor.
        if (accumulated + chord >= s && chord > 0)
            return (float(i - 1) + (s - accumulated) / chord) / kLongSegmentChords;
        accumulated += chord;
        previous = p;
    }
    // Chords add up to no more than the arc, so an s close to the end may not be reached; the end
    // itself is the answer then.
    return 1;
}

QPen edgePen(const Color& color)
{
    return QPen(QBrush(color.toQColor()), kEdgeLineWidth);
}

} // namespace

// ---- dwLine

QString dwLine::description() const
{
    return QStringLiteral("<dwLine: 0x%1>:%2 %3")
        .arg(quintptr(this), 0, 16)
        .arg(StringFromPoint(_from), StringFromPoint(_to));
}

// ---- dwFlatQuad

Point3D dwFlatQuad::normal() const
{
    // Cross product of the front edge and the edge going back from its start; corner c takes no
    // part. For a = (10, 0, 0), b = (10, 10, 0), d = (20, 10, 50) the edges are (0, 10, 0) and
    // (10, 10, 50), which gives (500, 0, -100) before scaling to length 1.
    const Point3D u = minus(_b, _a);
    const Point3D v = minus(_d, _a);
    const Point3D n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float length = std::sqrt(dot(n, n));
    // A face without area has no direction; (0, 0, 0) fails every facing test.
    if (!(length > 0) || !std::isfinite(length))
        return {};
    return {n.x / length, n.y / length, n.z / length};
}

Rect dwFlatQuad::bounds() const
{
    const float x0 = std::min({_a.x, _b.x, _c.x, _d.x});
    const float x1 = std::max({_a.x, _b.x, _c.x, _d.x});
    const float y0 = std::min({_a.y, _b.y, _c.y, _d.y});
    const float y1 = std::max({_a.y, _b.y, _c.y, _d.y});
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool dwFlatQuad::boundsIntersectsWith(const dwFlatQuad& other) const
{
    return overlaps(bounds(), other.bounds());
}

bool dwFlatQuad::pointIsInside(Point3D p) const
{
    // The comparison is exact and includes z. Neighbouring faces share corners, and a shared
    // corner must not pass for an overlap of the two.
    if (p == _a || p == _b || p == _c || p == _d)
        return false;
    const Point3D corners[4] = {_a, _b, _c, _d};
    bool inside = false;
    for (int i = 0; i < 4; ++i) {
        const Point3D& pi = corners[i];
        const Point3D& pj = corners[(i + 1) % 4];
        // Strict on both sides, so a level edge is not crossed and pj.y - pi.y in the next test
        // cannot be 0. A crossing counts when it lies to the right of p.
        const bool between = (pi.y < p.y && p.y < pj.y) || (pj.y < p.y && p.y < pi.y);
        if (between && p.x < pi.x + (pj.x - pi.x) * (p.y - pi.y) / (pj.y - pi.y))
            inside = !inside;
    }
    return inside;
}

int dwFlatQuad::comparePlane(const dwFlatQuad& other) const
{
    // Uses the plane equation n·v + D, which is 0 for points on the plane and otherwise the signed
    // distance, since n has unit length. When every corner of the other face lies exactly on the
    // plane both flags hold, and the answer is -1 because that case is tested first.
    const Point3D n = normal();
    const float D = -dot(n, _a);
    const Point3D points[4] = {other._a, other._b, other._c, other._d};
    bool allAbove = true, allBelow = true;
    for (const Point3D& v : points) {
        const float s = dot(n, v) + D;
        allAbove = allAbove && s >= 0;
        allBelow = allBelow && s <= 0;
    }
    if (allAbove)
        return -1;
    if (allBelow)
        return 1;
    return 0;
}

int dwFlatQuad::compare(const dwFlatQuad& other) const
{
    // The first corner found inside the other outline decides, so later corners are not consulted.
    // When the corner belongs to this face the roles are swapped, and the sign is turned to keep
    // the answer from this face's point of view.
    if (!boundsIntersectsWith(other))
        return 0;
    for (const Point3D& p : {other._a, other._b, other._c, other._d})
        if (pointIsInside(p))
            return comparePlane(other);
    for (const Point3D& p : {_a, _b, _c, _d})
        if (other.pointIsInside(p))
            return -other.comparePlane(*this);
    return 0;
}

// The result can lie anywhere between -2π and 2π: from a direction of 170° to one of -170° it is
// -340°, not 20°. A caller that reads the sign as a side has to fold the value first, as the side
// test in _addBezierPieces does.
float angleBetween(Point u, Point w)
{
    if ((u.x == 0 && u.y == 0) || (w.x == 0 && w.y == 0))
        return 0;
    return float(std::atan2(double(w.y), double(w.x)) - std::atan2(double(u.y), double(u.x)));
}

// ---- ThreeDPathRenderer: values

ThreeDPathRenderer::ThreeDPathRenderer()
{
    // Goes through the setter so that the stored colour is in calibrated RGB from the start;
    // _addFace reads its red, green and blue components.
    setShadingColor(Color::redColor());
}

std::optional<BezierPath> ThreeDPathRenderer::path() const
{
    std::lock_guard lock(_faceLock);
    return _path;
}

void ThreeDPathRenderer::setPath(const std::optional<BezierPath>& path)
{
    std::lock_guard lock(_faceLock);
    // Both absent or both present with the same elements counts as no change. Comparing has_value
    // first is what allows *_path to be read. In that case the path object already held stays in
    // place and the faces are kept.
    const bool same = path.has_value() == _path.has_value()
                      && (!path || path->hasSameElements(*_path));
    if (same)
        return;
    _path = path;
    invalidate();
}

std::optional<Color> ThreeDPathRenderer::color() const
{
    std::lock_guard lock(_faceLock);
    return _color;
}

void ThreeDPathRenderer::setColor(const std::optional<Color>& color)
{
    std::lock_guard lock(_faceLock);
    // No invalidate here: this colour is not stored in the face records, so the cached faces
    // remain right for the next draw.
    _color = color;
}

std::optional<Color> ThreeDPathRenderer::edgesColor() const
{
    std::lock_guard lock(_faceLock);
    return _edgesColor;
}

void ThreeDPathRenderer::setEdgesColor(const std::optional<Color>& color)
{
    std::lock_guard lock(_faceLock);
    _edgesColor = color;
}

Color ThreeDPathRenderer::shadingColor() const
{
    std::lock_guard lock(_faceLock);
    return _shadingColor;
}

void ThreeDPathRenderer::setShadingColor(const Color& color)
{
    std::lock_guard lock(_faceLock);
    // Converted before the comparison, so a colour that differs only in its colour space does not
    // cost a rebuild.
    const Color rgb = color.calibratedRGBColor();
    if (rgb == _shadingColor)
        return;
    _shadingColor = rgb;
    invalidate();
}

// Defines a locked getter and a setter that drops the faces on a real change. These values go into
// the geometry or the shade stored in the records, so a new one must not be added with a plain
// assignment. A NaN differs from itself and therefore drops the faces each time it is set.
#define FLOAT_PROPERTY(getter, setter, field)                                                    \
    float ThreeDPathRenderer::getter() const                                                     \
    {                                                                                            \
        std::lock_guard lock(_faceLock);                                                         \
        return field;                                                                            \
    }                                                                                            \
    void ThreeDPathRenderer::setter(float value)                                                 \
    {                                                                                            \
        std::lock_guard lock(_faceLock);                                                         \
        if (value == field)                                                                      \
            return;                                                                              \
        field = value;                                                                           \
        invalidate();                                                                            \
    }

FLOAT_PROPERTY(dX, setDX, _dX)
FLOAT_PROPERTY(dY, setDY, _dY)
FLOAT_PROPERTY(lightAngle, setLightAngle, _lightAngle)
FLOAT_PROPERTY(perspective, setPerspective, _perspective)
FLOAT_PROPERTY(depth, setDepth, _depth)
#undef FLOAT_PROPERTY

bool ThreeDPathRenderer::useShading() const
{
    std::lock_guard lock(_faceLock);
    return _useShading;
}

void ThreeDPathRenderer::setUseShading(bool flag)
{
    std::lock_guard lock(_faceLock);
    if (flag == _useShading)
        return;
    // The flag decides more than the colour: curved sides are cut more finely when shaded, so the
    // pieces themselves have to be rebuilt.
    _useShading = flag;
    invalidate();
}

bool ThreeDPathRenderer::showEdges() const
{
    std::lock_guard lock(_faceLock);
    return _showEdges;
}

void ThreeDPathRenderer::setShowEdges(bool flag)
{
    std::lock_guard lock(_faceLock);
    if (flag == _showEdges)
        return;
    // Edge lines are collected while the faces are built, so turning them on or off needs a
    // rebuild, unlike a change of their colour.
    _showEdges = flag;
    invalidate();
}

std::vector<std::shared_ptr<ThreeDFace>> ThreeDPathRenderer::faces() const
{
    std::lock_guard lock(_faceLock);
    // The list is copied but the records are shared with the renderer, so the caller's list
    // survives an invalidate while its records can still change during a draw.
    return _faces ? *_faces : std::vector<std::shared_ptr<ThreeDFace>>();
}

bool ThreeDPathRenderer::hasFaces() const
{
    std::lock_guard lock(_faceLock);
    return _faces.has_value();
}

float ThreeDPathRenderer::normalDirection() const
{
    std::lock_guard lock(_faceLock);
    return _normalDirection;
}

void ThreeDPathRenderer::invalidate()
{
    // Under the lock, so a draw on another thread finishes with the faces it is painting.
    std::lock_guard lock(_faceLock);
    // An absent list means "not built", whereas an empty one means "built, nothing visible";
    // bounds and draw build only in the first case. The direction goes back to 0 so that
    // _buildFaces works it out again.
    _faces.reset();
    _normalDirection = 0;
}

// ---- building

AffineTransform ThreeDPathRenderer::_backTransform() const
{
    std::lock_guard lock(_faceLock);
    const Point offset(_depth * _dX, _depth * _dY);
    const Rect b = _path ? _path->bounds() : ZeroRect;
    const Point centre = DWCenterOfRect(b);
    // The scale is 1 at perspective 0, about 0.707 at 0.5 and practically 0 at 1, where the back
    // outline shrinks to a point.
    const auto s = float(std::cos(double(_perspective) * std::numbers::pi * 0.5));
    AffineTransform back =
        transformToScaleXBy(s, s, Point(centre.x + offset.x, centre.y + offset.y));
    // The shift has to come before the scaling. With a centre of (50, 50), an offset of (10, 10)
    // and s = 0.707, the point (0, 0) moves to (10, 10) and is then pulled towards (60, 60),
    // ending near (24.6, 24.6).
    back.prependTransform(AffineTransform::translation(offset.x, offset.y));
    return back;
}

// Sums cross products of successive end points, which is twice the enclosed area with a sign;
// curves count as their chords. The square (0,0), (10,0), (10,10), (0,10) gives 0 - 100 - 100 + 0
// = -200, so the direction is -1. Closed subpaths are totalled by sign and the larger total wins,
// so a smaller hole running the other way does not flip the result. A tie, including no closed
// subpath, gives -1.
void ThreeDPathRenderer::_computeNormalDirection()
{
    double positive = 0, negative = 0, sum = 0;
    Point cur, start;
    const int count = _path ? _path->elementCount() : 0;
    for (int i = 0; i < count; ++i) {
        Point points[3];
        switch (_path->elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            start = cur = points[0];
            break;
        case BezierPathElement::LineTo:
            sum += double(points[0].x) * cur.y - double(points[0].y) * cur.x;
            cur = points[0];
            break;
        case BezierPathElement::CurveTo:
            sum += double(points[2].x) * cur.y - double(points[2].y) * cur.x;
            cur = points[2];
            break;
        case BezierPathElement::ClosePath: {
            const double v = double(start.x) * cur.y - double(start.y) * cur.x + sum;
            sum = 0;
            if (v > 0)
                positive += v;
            else
                negative -= v;
            start = cur = Point();
            break;
        }
        }
    }
    _normalDirection = positive > negative ? 1.0f : -1.0f;
}

void ThreeDPathRenderer::_buildFaces()
{
    std::lock_guard lock(_faceLock);
    // The list has to exist before anything else: _addFace appends to it, and without a path an
    // empty list still records that building was done.
    _faces.emplace();
    _pendingSilhouette.reset();
    if (!_path)
        return;
    if (_normalDirection == 0)
        _computeNormalDirection();

    const AffineTransform back = _backTransform();
    // The z value matters for normals and for the painting order; the painted paths use x and y
    // alone.
    const float backZ = _depth * 100;
    std::shared_ptr<ThreeDFace> prevDict, firstDict;
    Point prevTangent = kInvalidPoint, firstTangent = kInvalidPoint;
    Point cur, start;
    const int count = _path->elementCount();
    for (int i = 0; i < count; ++i) {
        // Every element gets a fresh record, but a record enters the list only when _addFace
        // accepts a face for it. Lines added to one that is not accepted are not painted.
        auto dict = std::make_shared<ThreeDFace>();
        Point points[3];
        const BezierPathElement kind = _path->elementAtIndex(i, points);
        switch (kind) {
        case BezierPathElement::MoveTo:
            start = cur = points[0];
            // A silhouette left over from the previous subpath must not end up on the first piece
            // of this one.
            _pendingSilhouette.reset();
            break;
        case BezierPathElement::LineTo: {
            const Point p = points[0];
            // Straight sides take the same route as curves, because with perspective the direction
            // to the back image varies along the line and a straight side can have a silhouette
            // too.
            const DWBezier segment = DWBezier::bezierWithStraightLineFrom(cur, p);
            const Point tangent = sub(p, cur);
            _addLineFrom(cur, back, prevTangent, tangent, dict.get(), prevDict.get());
            auto last = _addBezier(segment, back, dict, prevDict, true);
            cur = p;
            prevDict = last;
            prevTangent = tangent;
            break;
        }
        case BezierPathElement::CurveTo: {
            const Point p = points[2];
            const DWBezier segment(cur, points[0], points[1], p);
            _addLineFrom(cur, back, prevTangent, segment.tangentForParameter(0), dict.get(),
                         prevDict.get());
            _addBezier(segment, back, dict, prevDict, true);
            prevTangent = segment.tangentForParameter(1);
            cur = p;
            // The next corner's line goes with the curve's first piece.
            prevDict = dict;
            break;
        }
        case BezierPathElement::ClosePath: {
            // The closing side does not pass through _addBezierPieces, so it has to collect the
            // line left by the last piece itself.
            if (_pendingSilhouette) {
                dict->lines.push_back(*_pendingSilhouette);
                _pendingSilhouette.reset();
            }
            const Point tangent = sub(start, cur);
            _addLineFrom(cur, back, prevTangent, tangent, dict.get(), prevDict.get());
            // The corner at the start can be judged only now, when the closing direction is known.
            // The first face may already be in the list; its line still arrives because the record
            // is shared.
            _addLineFrom(start, back, tangent, firstTangent, dict.get(), firstDict.get());
            const Point backStart = back.transformPoint(start);
            const Point backCur = back.transformPoint(cur);
            BezierPath face;
            face.moveToPoint(cur);
            face.lineToPoint(start);
            face.lineToPoint(backStart);
            face.lineToPoint(backCur);
            face.closePath();
            // When the outline has already returned to its start this quad has no area, and
            // _addFace drops it.
            _addFace(dwFlatQuad(at(cur, 0), at(start, 0), at(backStart, backZ), at(backCur, backZ)),
                     face, dict);
            cur = start;
            // Cleared so that the next subpath does not get a corner line against a segment of
            // this one.
            prevDict = firstDict = nullptr;
            prevTangent = firstTangent = kInvalidPoint;
            break;
        }
        }
        if (kind == BezierPathElement::LineTo || kind == BezierPathElement::CurveTo) {
            // Kept until the subpath closes, when ClosePath needs it for the corner at the start.
            if (!firstDict)
                firstDict = prevDict;
            if (!DWPointIsValid(firstTangent))
                firstTangent = prevTangent;
        }
    }
}

std::shared_ptr<ThreeDFace> ThreeDPathRenderer::_addBezier(const DWBezier& segment,
                                                           const AffineTransform& back,
                                                           std::shared_ptr<ThreeDFace> dict,
                                                           std::shared_ptr<ThreeDFace> prevDict,
                                                           bool split)
{
    std::lock_guard lock(_faceLock);
    // Bounded work for any outline: a long segment gets longer pieces and wider sampling.
    const float length = segment.arcLength();
    // A length of 500 keeps pieces of 5, while 2560 raises them to 2560 / 256 = 10. The sampling
    // step grows in the same way beyond a length of 2048. An infinite or NaN length falls back to
    // the smallest values.
    const float pieceLength =
        std::max(kPieceLength, std::isfinite(length) ? length / kMaxPiecesPerSegment : 0.0f);
    const float sampleStep =
        std::max(1.0f, std::isfinite(length) ? length / kMaxSilhouetteSamples : 1.0f);
    return _addBezierPieces(segment, back, std::move(dict), std::move(prevDict), split,
                            pieceLength, sampleStep, kMaxHalvings);
}

std::shared_ptr<ThreeDFace> ThreeDPathRenderer::_addBezierPieces(
    DWBezier g, const AffineTransform& back, std::shared_ptr<ThreeDFace> dict,
    std::shared_ptr<ThreeDFace> prev, bool split, float pieceLength, float sampleStep,
    int depthLeft)
{
    // A silhouette found at the end of the previous piece: this piece starts there.
    if (_pendingSilhouette) {
        dict->lines.push_back(*_pendingSilhouette);
        _pendingSilhouette.reset();
    }
    // Each silhouette found continues with the rest of the segment in this loop rather than
    // by recursion, so the number of silhouettes never deepens the stack.
    for (;;) {
        const float length = g.arcLength();
        // A shaded curve is cut by its length, since a piece has a single shade. Otherwise the
        // excess of arc over chord decides: an arc of 20 over a chord of 12 is halved because 8 >
        // 5, while one over a chord of 17 stays whole. The halving limit ends the recursion even
        // if the lengths do not shrink as expected.
        const bool subdivide =
            depthLeft > 0 && ((_useShading && !g.isStraight() && length > pieceLength)
                              || length - g.distanceFromStartToEnd() > pieceLength);
        if (subdivide) {
            // Halved by arc length rather than at t = 0.5, so that the pieces come out about
            // equally long even where the parameter runs unevenly.
            const float t = parameterAtArcLength(g, length / 2);
            const auto halves = g.splitAtParameter(t);
            // The first half must be finished before the second begins, because it may leave a
            // pending silhouette that the second picks up on entry. The second half needs its own
            // record, as a record holds one face.
            auto first = _addBezierPieces(halves[0], back, dict, prev, split, pieceLength,
                                          sampleStep, depthLeft - 1);
            auto next = std::make_shared<ThreeDFace>();
            return _addBezierPieces(halves[1], back, next, first, split, pieceLength, sampleStep,
                                    depthLeft - 1);
        }

        // The search is skipped for a part already searched, and for a length that is not finite,
        // which could not be converted to int below.
        if (split && std::isfinite(length)) {
            // Which side of the segment its extrusion direction lies on; a change of sign is
            // a silhouette, where the side turns from visible to hidden.
            auto side = [&](Point p, Point v) {
                // The turn is folded into 0 to 2π and shifted by -π, so its sign names the side.
                // For a tangent (1, 0), a back direction of (1, 1) gives π/4 - π, about -2.36, and
                // (1, -1) gives 7π/4 - π, about 2.36.
                const Point toBack = sub(back.transformPoint(p), p);
                const double turn = angleBetween(v, toBack);
                return float(std::fmod(turn + 2 * std::numbers::pi, 2 * std::numbers::pi)
                             - std::numbers::pi);
            };
            float a = side(g.from(), g.tangentForParameter(0));
            // Samples stay below the whole part of the length: for 7.6 and a step of 1 they fall
            // at 1 to 6, and the rest is left to the test at the end of the piece.
            const auto limit = float(int(length));
            bool found = false;
            for (int k = 1; float(k) * sampleStep < limit; ++k) {
                const float t = parameterAtArcLength(g, float(k) * sampleStep);
                const Point p = g.pointForParameter(t);
                const float a2 = side(p, g.tangentForParameter(t));
                if (a * a2 < 0) {
                    auto next = std::make_shared<ThreeDFace>();
                    // The line goes to both sides of the cut, so it is painted even though one of
                    // the two faces is culled.
                    if (_showEdges) {
                        const dwLine line(p, back.transformPoint(p));
                        dict->lines.push_back(line);
                        next->lines.push_back(line);
                    }
                    const auto halves = g.splitAtParameter(t);
                    // This part was sampled up to the cut, so it is added with split off and not
                    // searched again. The halving budget is unchanged because a cut at a
                    // silhouette is not a halving.
                    prev = _addBezierPieces(halves[0], back, dict, prev, false, pieceLength,
                                            sampleStep, depthLeft);
                    g = halves[1];
                    dict = next;
                    found = true;
                    break;
                }
                a = a2;
            }
            if (found)
                continue;
            // The samples stop short of the piece's end; a silhouette between the last sample
            // and the end (or right on the end, where a halving cut the segment) would go
            // unmarked, since the next piece starts its search afresh. Its line goes with this
            // piece and with the next, as one side of a silhouette is always hidden.
            if (_showEdges && a * side(g.to(), g.tangentForParameter(1)) < 0) {
                const dwLine line(g.to(), back.transformPoint(g.to()));
                dict->lines.push_back(line);
                // Held until the next piece starts or the closing side is built; a MoveTo discards
                // it.
                _pendingSilhouette = line;
            }
        }

        const float backZ = _depth * 100;
        const Point backFrom = back.transformPoint(g.from());
        const Point backTo = back.transformPoint(g.to());
        BezierPath face;
        face.moveToPoint(g.from());
        face.curveToPoint(g.to(), g.tanFrom(), g.tanTo());
        face.lineToPoint(backTo);
        // The back edge runs in the opposite direction, so its control points are swapped. Mapping
        // the control points is enough, because an affine map of a Bézier curve is the curve of
        // its mapped points.
        face.curveToPoint(backFrom, back.transformPoint(g.tanTo()),
                          back.transformPoint(g.tanFrom()));
        face.closePath();
        // The quad joins the ends of the piece and ignores its bulge, so normal and order are
        // those of the chord.
        _addFace(dwFlatQuad(at(g.from(), 0), at(g.to(), 0), at(backTo, backZ),
                            at(backFrom, backZ)),
                 face, dict);
        return dict;
    }
}

// An invalid previous tangent means that no segment precedes this one, so there is no corner. The
// line goes to both neighbours, because either of them may be culled and take its lines with it.
void ThreeDPathRenderer::_addLineFrom(Point p, const AffineTransform& back, Point prevTangent,
                                      Point tangent, ThreeDFace* dict, ThreeDFace* prevDict)
{
    std::lock_guard lock(_faceLock);
    if (!_showEdges || !DWPointIsValid(prevTangent))
        return;
    if (!(std::fabs(double(angleBetween(tangent, prevTangent))) > kCornerAngleThreshold))
        return;
    const dwLine line(p, back.transformPoint(p));
    if (dict)
        dict->lines.push_back(line);
    if (prevDict)
        prevDict->lines.push_back(line);
}

void ThreeDPathRenderer::_addFace(const dwFlatQuad& quad, const BezierPath& path,
                                  const std::shared_ptr<ThreeDFace>& dict)
{
    std::lock_guard lock(_faceLock);
    if (path.isEmpty() || !dict)
        return;
    // With a direction of -1, the right side of a square extruded down and to the right has a
    // normal of about (0.98, 0, -0.20); the product is positive and the face is kept. Its top side
    // has a positive z, so it is culled.
    const Point3D n = quad.normal();
    // Faces turned away are culled; so are faces without area, whose normal is (0, 0, 0).
    if (!(n.z * _normalDirection > 0))
        return;
    dict->path = path;
    if (!_useShading) {
        dict->color = _shadingColor;
    } else {
        const double theta = double(_lightAngle) * std::numbers::pi / 180.0;
        const double nd = _normalDirection;
        // The light lies in the drawing plane. Multiplying by the direction makes up for normals
        // that point the other way when the outline runs the other way, so the shade does not
        // depend on how the outline was drawn.
        const double lx = std::sin(theta) * nd, ly = -std::cos(theta) * nd, lz = 0 * nd;
        const double lightLength = std::sqrt(lx * lx + ly * ly + lz * lz);
        const double normalLength = std::sqrt(double(dot(n, n)));
        double cosine = (lx * n.x + ly * n.y + lz * n.z) / (lightLength * normalLength);
        // Rounding can push the cosine just past ±1, where acos has no value.
        cosine = std::isfinite(cosine) ? std::clamp(cosine, -1.0, 1.0) : 0.0;
        // The angle becomes a factor from 0 to 1: 0 where the normal points along the light
        // vector, 0.5 at right angles, 1 where it points against it. A cosine of 0.98 gives about
        // 0.06, a nearly black face.
        const float f = acosf(float(cosine)) / std::numbers::pi_v<float>;
        dict->color = Color::colorWithCalibratedRed(f * _shadingColor.redComponent(),
                                                    f * _shadingColor.greenComponent(),
                                                    f * _shadingColor.blueComponent(), 1.0f);
    }
    dict->quad = quad;
    dict->quadBounds = quad.bounds();
    dict->hasFace = true;
    _faces->push_back(dict);
}

// ---- drawing

Rect ThreeDPathRenderer::bounds()
{
    std::lock_guard lock(_faceLock);
    if (!_faces)
        _buildFaces();
    Rect united = ZeroRect;
    for (const auto& face : *_faces)
        united = UnionRect(united, face->path.bounds());
    // Negative insets enlarge the rectangle, which leaves room for the strokes that reach beyond
    // the face paths.
    return InsetRect(united, -2, -2);
}

void ThreeDPathRenderer::draw(QPainter& painter)
{
    std::lock_guard lock(_faceLock);
    if (!_faces)
        _buildFaces();
    painter.save();
    const bool edges = _showEdges && _edgesColor.has_value() && _path.has_value();
    if (edges) {
        // Stroked before the faces so that they cover the parts of the back outline behind them.
        BezierPath backOutline = _backTransform().transformBezierPath(*_path);
        backOutline.setLineWidth(kEdgeLineWidth);
        painter.setPen(edgePen(*_edgesColor));
        backOutline.stroke(painter);
    }
    // The records outlive a draw, so the marks of the previous one must be cleared first;
    // otherwise _drawFace would skip every face.
    for (const auto& face : *_faces)
        face->done = false;
    for (int i = 0; i < int(_faces->size()); ++i)
        _drawFace(painter, i);
    if (edges) {
        // The stored path itself takes the width for the stroke and is left at kFaceLineWidth
        // afterwards.
        _path->setLineWidth(kEdgeLineWidth);
        painter.setPen(edgePen(*_edgesColor));
        _path->stroke(painter);
        _path->setLineWidth(kFaceLineWidth);
    }
    // Filled last, so an opaque colour covers the side faces under the front as well as the inner
    // half of the outline just stroked.
    if (_color && _path) {
        painter.setBrush(_color->toQColor());
        _path->fill(painter);
    }
    painter.restore();
}

void ThreeDPathRenderer::_drawFace(QPainter& painter, int index)
{
    std::lock_guard lock(_faceLock);
    if (!_faces || index < 0 || index >= int(_faces->size()))
        return;
    auto& faces = *_faces;
    if (faces[size_t(index)]->done)
        return;
    // Faces that must lie behind a face are painted before it. The chain of "behind" can be
    // as long as the face list, so it is walked with a stack of its own, not by recursion.
    struct Frame
    {
        int face;
        int next;  // the next face to compare with
    };
    std::vector<Frame> stack;
    // Marked when put on the stack, not when painted. Faces that lie behind one another in a ring
    // would otherwise push each other without end; this way a face enters the stack at most once
    // per draw.
    faces[size_t(index)]->done = true;
    stack.push_back({index, 0});
    const int count = int(faces.size());
    const float nd = _normalDirection;
    while (!stack.empty()) {
        // The reference does not survive a push_back, which may move the frames; the loop
        // therefore goes round and fetches it again after pushing.
        Frame& top = stack.back();
        const ThreeDFace& face = *faces[size_t(top.face)];
        int behind = -1;
        while (top.next < count) {
            const int j = top.next++;
            ThreeDFace& other = *faces[size_t(j)];
            // Most faces lie apart; the rectangles kept with the faces tell so cheaply.
            if (other.done || !overlaps(face.quadBounds, other.quadBounds))
                continue;
            // With a direction of 1 and a positive depth, normals of kept faces point towards
            // larger z, which is farther away, so -1 means the other face is behind. With -1 the
            // normals and the meaning are reversed, and the product evens that out.
            if (float(face.quad.compare(other.quad)) * nd == -1) {
                behind = j;
                break;
            }
        }
        // If 2 lies behind 0 and 1 behind 2, the stack grows to 0, 2, 1 and is painted as 1, 2, 0.
        // Each frame resumes its scan where it stopped, so no pair is compared twice from the same
        // side.
        if (behind >= 0) {
            faces[size_t(behind)]->done = true;
            stack.push_back({behind, 0});
            continue;
        }
        _paintFace(painter, *faces[size_t(top.face)]);
        stack.pop_back();
    }
}

void ThreeDPathRenderer::_paintFace(QPainter& painter, ThreeDFace& face)
{
    // Lines come before the face's own fill, which then covers the half of each line that falls
    // inside it.
    if (_showEdges && _edgesColor) {
        painter.setPen(edgePen(*_edgesColor));
        for (const dwLine& line : face.lines) {
            BezierPath edge;
            edge.moveToPoint(line.from());
            edge.lineToPoint(line.to());
            edge.setLineWidth(kEdgeLineWidth);
            edge.stroke(painter);
        }
    }
    face.path.setLineWidth(kFaceLineWidth);
    const QColor color = face.color.toQColor();
    painter.setBrush(color);
    painter.setPen(QPen(QBrush(color), kFaceLineWidth));
    // A first pass without antialiasing leaves no light seams between neighbouring faces.
    if (painter.testRenderHint(QPainter::Antialiasing)) {
        painter.setRenderHint(QPainter::Antialiasing, false);
        face.path.fill(painter);
        // Switched back on so that the second pass smooths the borders, and so that the painter's
        // setting is the same for the next face.
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    face.path.fill(painter);
    face.path.stroke(painter);
}
