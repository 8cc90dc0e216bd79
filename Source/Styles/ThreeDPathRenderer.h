// Draws an outline extruded into an oblique solid: the "threeD" look of an element.
//
// The back copy of the outline is offset by the extrusion vector (times the depth) and, with
// perspective, shrunk towards its centre. Every segment becomes a side face between its front
// and back copies; faces turned away are culled, the others are shaded by the angle between
// their normal and the light direction and painted back to front. Edge lines mark the front
// and back outlines, sharp corners and the silhouettes of curved sides.
//
// The faces are built on the first draw or bounds after a change and kept until an input they
// depend on changes. The element's outline and the coordinates are the element's (y down).
//
// Threads: draw and bounds may run on the main thread and the drawing workers at once; every
// operation takes the renderer's recursive face lock, so faces are built once and a face list
// being painted is never dropped under the painter.
#pragma once

#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DWBezier;
class QPainter;

struct Point3D
{
    float x = 0;
    float y = 0;
    float z = 0;

    friend constexpr bool operator==(const Point3D&, const Point3D&) = default;
};

// An edge line drawn with a face: from a point of the front outline to its back image.
class dwLine
{
public:
    dwLine() = default;
    dwLine(Point from, Point to) : _from(from), _to(to) {}

    Point from() const { return _from; }
    void setFrom(Point p) { _from = p; }
    Point to() const { return _to; }
    void setTo(Point p) { _to = p; }
    // "<dwLine: address>:{x, y} {x, y}".
    QString description() const;

private:
    Point _from;
    Point _to;
};

// A side face as four points in space: a and b are the front ends of its segment at z = 0,
// c and d the back ends (a = front start, b = front end, c = back end, d = back start).
class dwFlatQuad
{
public:
    dwFlatQuad() = default;
    dwFlatQuad(Point3D a, Point3D b, Point3D c, Point3D d) : _a(a), _b(b), _c(c), _d(d) {}

    Point3D a() const { return _a; }
    void setA(Point3D p) { _a = p; }
    Point3D b() const { return _b; }
    void setB(Point3D p) { _b = p; }
    Point3D c() const { return _c; }
    void setC(Point3D p) { _c = p; }
    Point3D d() const { return _d; }
    void setD(Point3D p) { _d = p; }

    // The unit vector of (b − a) × (d − a); (0, 0, 0) for a face without area.
    Point3D normal() const;
    // The rectangle the four points span in x and y.
    Rect bounds() const;
    // The two rectangles overlap; touching does not count.
    bool boundsIntersectsWith(const dwFlatQuad& other) const;
    // Even-odd test in x and y; false for one of the four corners themselves.
    bool pointIsInside(Point3D p) const;
    // −1 when all of other's corners lie on the positive side of the receiver's plane (or on
    // it), +1 when all lie on the negative side, otherwise 0.
    int comparePlane(const dwFlatQuad& other) const;
    // The painting order of two overlapping faces: −1, 0 or +1 (0 when they do not overlap or
    // the order cannot be told from a corner inside the other face).
    int compare(const dwFlatQuad& other) const;

private:
    Point3D _a, _b, _c, _d;
};

// The turn from u to w in radians: atan2 of w minus atan2 of u, not reduced to a half turn;
// 0 when either vector is (0, 0).
float angleBetween(Point u, Point w);

// One side face with the edge lines painted with it. Records are shared: corner lines found
// after a face was added still go to it.
struct ThreeDFace
{
    std::vector<dwLine> lines;
    dwFlatQuad quad;
    BezierPath path;
    Color color;
    Rect quadBounds;       // the quad's bounds, for a quick test of overlap while painting
    bool hasFace = false;  // path, quad and colour are set
    bool done = false;     // painted in the draw in progress
};

class ThreeDPathRenderer
{
public:
    ThreeDPathRenderer();
    ThreeDPathRenderer(const ThreeDPathRenderer&) = delete;
    ThreeDPathRenderer& operator=(const ThreeDPathRenderer&) = delete;

    // The front outline (none at first). Setting an outline with other elements than the
    // current one drops the faces.
    std::optional<BezierPath> path() const;
    void setPath(const std::optional<BezierPath>& path);
    // The front face's fill; none leaves the front unfilled. Read at draw time.
    std::optional<Color> color() const;
    void setColor(const std::optional<Color>& color);
    // The colour of every edge line; without one no edge is drawn. Read at draw time.
    std::optional<Color> edgesColor() const;
    void setEdgesColor(const std::optional<Color>& color);
    // The side faces' base colour, kept in calibrated RGB (red at first).
    Color shadingColor() const;
    void setShadingColor(const Color& color);
    // The extrusion offset before the depth factor (20, 20 at first).
    float dX() const;
    void setDX(float dX);
    float dY() const;
    void setDY(float dY);
    // The light's direction in the drawing plane, degrees (0 at first).
    float lightAngle() const;
    void setLightAngle(float degrees);
    // 0 for a parallel extrusion; the back outline is scaled by cos(perspective · π/2) (0).
    float perspective() const;
    void setPerspective(float perspective);
    // The factor on the offset; the back outline lies at depth · 100 on the z axis (0.5).
    float depth() const;
    void setDepth(float depth);
    // Shade faces by the light (on at first); off paints them in the shading colour.
    bool useShading() const;
    void setUseShading(bool flag);
    // Draw edge lines (on at first).
    bool showEdges() const;
    void setShowEdges(bool flag);
    // The built faces (empty until built).
    std::vector<std::shared_ptr<ThreeDFace>> faces() const;
    bool hasFaces() const;
    // The outline's orientation: 0 until the faces are built, then +1 or −1.
    float normalDirection() const;

    // Drops the faces; the next draw or bounds builds them again.
    void invalidate();
    // The rectangle all faces cover, outset by 2 (the empty rectangle outset by 2 when no face
    // is visible).
    Rect bounds();
    // Paints the solid: back outline, faces back to front, front outline, front fill.
    void draw(QPainter& painter);

    // Steps of building and painting, open for tests.
    void _buildFaces();
    // The map of a front point to its back image: p → B(p + offset), B the perspective
    // scaling about the offset centre of the outline's bounds.
    AffineTransform _backTransform() const;
    // Side faces of the segment; answers the record that received the last piece.
    std::shared_ptr<ThreeDFace> _addBezier(const DWBezier& segment, const AffineTransform& back,
                                           std::shared_ptr<ThreeDFace> dict,
                                           std::shared_ptr<ThreeDFace> prevDict, bool split);
    // A corner line at p when the direction turns by more than 5 degrees there.
    void _addLineFrom(Point p, const AffineTransform& back, Point prevTangent, Point tangent,
                      ThreeDFace* dict, ThreeDFace* prevDict);
    void _addFace(const dwFlatQuad& quad, const BezierPath& path,
                  const std::shared_ptr<ThreeDFace>& dict);
    void _drawFace(QPainter& painter, int index);

    // The most pieces one segment is cut into and the most points sampled along it for its
    // silhouette; longer segments get longer pieces and wider sampling.
    static constexpr int kMaxPiecesPerSegment = 256;
    static constexpr int kMaxSilhouetteSamples = 2048;

private:
    void _computeNormalDirection();
    std::shared_ptr<ThreeDFace> _addBezierPieces(DWBezier segment,
                                                 const AffineTransform& back,
                                                 std::shared_ptr<ThreeDFace> dict,
                                                 std::shared_ptr<ThreeDFace> prevDict, bool split,
                                                 float pieceLength, float sampleStep,
                                                 int depthLeft);
    void _paintFace(QPainter& painter, ThreeDFace& face);

    std::optional<BezierPath> _path;
    std::optional<Color> _color;
    std::optional<Color> _edgesColor;
    Color _shadingColor;
    float _dX = 20;
    float _dY = 20;
    float _lightAngle = 0;
    float _perspective = 0;
    float _depth = 0.5f;
    bool _useShading = true;
    bool _showEdges = true;
    std::optional<std::vector<std::shared_ptr<ThreeDFace>>> _faces;
    float _normalDirection = 0;
    std::optional<dwLine> _pendingSilhouette;  // while building: for the next piece's record
    mutable std::recursive_mutex _faceLock;  // guards every field above
};
