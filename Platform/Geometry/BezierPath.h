// A drawable path of move, line, curve and close elements with float points, as the drawing
// code builds and edits outlines, plus the stroke and fill attributes drawing uses.
//
// Unlike QPainterPath, a close element is an element of its own, so that code walking the
// elements sees exactly what was built. The QPainterPath form (for drawing, containment and
// stroking) is made on demand and cached; every change drops the cache.
//
// A value type: copies are independent. Reading a path from several threads at once is safe;
// changing it while others read is not.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <QPainterPath>

#include <mutex>
#include <optional>
#include <vector>

struct AffineTransform;
class QPainter;
class QPen;

enum class BezierPathElement { MoveTo, LineTo, CurveTo, ClosePath };
enum class WindingRule { NonZero, EvenOdd };
enum class LineCapStyle { Butt, Round, Square };
enum class LineJoinStyle { Miter, Round, Bevel };

class BezierPath
{
public:
    BezierPath();
    BezierPath(const BezierPath& other);
    BezierPath(BezierPath&& other) noexcept;
    BezierPath& operator=(const BezierPath& other);
    BezierPath& operator=(BezierPath&& other) noexcept;
    ~BezierPath();

    // Factories.
    static BezierPath bezierPath() { return BezierPath(); }
    static BezierPath bezierPathWithRect(const Rect& r);
    static BezierPath bezierPathWithOvalInRect(const Rect& r);
    static BezierPath bezierPathWithRoundedRect(const Rect& r, float xRadius, float yRadius);
    // A path from a QPainterPath: its moves, lines and curves; a subpath QPainterPath closes
    // by returning to its start point gets a close element.
    static BezierPath bezierPathWithQPainterPath(const QPainterPath& path);

    // Construction. Adding a line or curve right after a close element first starts a new
    // subpath (a move element) at the closed subpath's start point, where drawing continues.
    void moveToPoint(Point p);
    void lineToPoint(Point p);
    void curveToPoint(Point end, Point controlPoint1, Point controlPoint2);
    void closePath();
    // The same with points relative to the current point.
    void relativeMoveToPoint(Point p);
    void relativeLineToPoint(Point p);
    void relativeCurveToPoint(Point end, Point controlPoint1, Point controlPoint2);

    // Appends all elements of another path (its attributes are not taken over).
    void appendBezierPath(const BezierPath& path);
    // A closed subpath: move to the origin, lines along minY, maxX and maxY, close.
    void appendBezierPathWithRect(const Rect& r);
    // A closed subpath of four quarter-ellipse curves, starting at (maxX, midY) and running
    // towards (midX, maxY).
    void appendBezierPathWithOvalInRect(const Rect& r);
    // Radii are clamped to half the width and height; zero radii give a plain rectangle.
    void appendBezierPathWithRoundedRect(const Rect& r, float xRadius, float yRadius);
    // A move to the first point when the path is empty, else a line to it; lines to the rest.
    void appendBezierPathWithPoints(const Point* points, int count);
    // An arc of a circle from startAngle to endAngle (degrees; counter-clockwise means
    // increasing angle). Starts with a move to the arc's first point when the path is empty,
    // else a line to it. Sweeps of more than 360 degrees are cut to one full turn.
    void appendBezierPathWithArcWithCenter(Point center, float radius, float startAngle,
                                           float endAngle, bool clockwise = false);
    void removeAllPoints();

    // Elements.
    int elementCount() const { return int(_elements.size()); }
    // Answers the element's kind and, when points is given, stores its points: one for a move
    // or line, three for a curve (control point 1, control point 2, end point), and for a close
    // the start point of the subpath it closes. An index out of range is a programming error:
    // it logs and answers a close element without points.
    BezierPathElement elementAtIndex(int index, Point* points = nullptr) const;
    // Replaces the points of the element at index (one for a move or line, three for a curve;
    // a close element takes none). An index out of range logs and changes nothing.
    void setAssociatedPoints(const Point* points, int index);

    // The end of the last element; after a close, the closed subpath's start. An empty path
    // has none: logs and answers (0, 0).
    Point currentPoint() const;
    bool isEmpty() const { return _elements.empty(); }

    // The smallest rectangle holding the drawn path: the curves' extremes, not their control
    // points; move points count. ZeroRect for an empty path.
    Rect bounds() const;
    // The smallest rectangle holding every point, control points included.
    Rect controlPointBounds() const;

    // Containment of the filled area by the path's winding rule; open subpaths count as closed.
    bool containsPoint(Point p) const;

    // Geometry changes.
    void transformUsingAffineTransform(const AffineTransform& t);
    // A new path drawing the same subpaths in the same order, each in the opposite direction.
    BezierPath bezierPathByReversingPath() const;
    // A new path with every curve replaced by lines, within the path's flatness.
    BezierPath bezierPathByFlatteningPath() const;

    // Attributes. Until set on a path, each follows the process-wide default of its kind.
    WindingRule windingRule() const;
    void setWindingRule(WindingRule rule);
    float lineWidth() const;
    void setLineWidth(float width);
    LineCapStyle lineCapStyle() const;
    void setLineCapStyle(LineCapStyle style);
    LineJoinStyle lineJoinStyle() const;
    void setLineJoinStyle(LineJoinStyle style);
    // The longest miter allowed, as a multiple of the line width (the usual 10 by default).
    float miterLimit() const;
    void setMiterLimit(float limit);
    // The largest distance, in device pixels, that flattened curves may stray (0.6 default).
    float flatness() const;
    void setFlatness(float flatness);
    // Dash lengths in path units, alternating drawn and skipped; count 0 or a null pattern
    // turns dashing off. Negative lengths are taken as zero.
    void setLineDash(const float* pattern, int count, float phase);
    // Stores up to the pattern's length of entries when pattern is given; count and phase
    // when given.
    void getLineDash(float* pattern, int* count, float* phase) const;
    std::vector<float> lineDash() const { return _dash; }
    float lineDashPhase() const { return _dashPhase; }

    static WindingRule defaultWindingRule();
    static void setDefaultWindingRule(WindingRule rule);
    static float defaultLineWidth();
    static void setDefaultLineWidth(float width);
    static LineCapStyle defaultLineCapStyle();
    static void setDefaultLineCapStyle(LineCapStyle style);
    static LineJoinStyle defaultLineJoinStyle();
    static void setDefaultLineJoinStyle(LineJoinStyle style);
    static float defaultMiterLimit();
    static void setDefaultMiterLimit(float limit);
    static float defaultFlatness();
    static void setDefaultFlatness(float flatness);

    // The path as a QPainterPath with the winding rule as its fill rule (cached).
    QPainterPath toQPainterPath() const;
    // A pen carrying the path's stroke attributes, drawing with the given brush.
    QPen strokePen(const QBrush& brush) const;
    // The area the stroke covers, as a QPainterPath.
    QPainterPath strokedQPainterPath() const;

    // Drawing: fill with the painter's brush, stroke with the painter's pen colour (its
    // brush) and the path's own width, cap, join, miter limit and dash.
    void fill(QPainter& painter) const;
    void stroke(QPainter& painter) const;
    // Intersects the painter's clip with the filled area; setClip replaces the clip.
    void addClip(QPainter& painter) const;
    void setClip(QPainter& painter) const;

    // Same elements with the same points (attributes not compared).
    bool hasSameElements(const BezierPath& other) const;

private:
    struct Element
    {
        BezierPathElement kind;
        Point points[3];
    };

    void changed();
    void append(BezierPathElement kind, Point a, Point b = Point(), Point c = Point());
    void startSubpathIfClosed();
    bool hasCurrentPoint() const { return !_elements.empty(); }
    Point subpathStart(int index) const;

    std::vector<Element> _elements;
    std::optional<WindingRule> _windingRule;
    std::optional<float> _lineWidth;
    std::optional<LineCapStyle> _lineCap;
    std::optional<LineJoinStyle> _lineJoin;
    std::optional<float> _miterLimit;
    std::optional<float> _flatness;
    std::vector<float> _dash;
    float _dashPhase = 0;

    mutable std::mutex _cacheMutex;             // guards _cachedPath
    mutable std::optional<QPainterPath> _cachedPath;
};
