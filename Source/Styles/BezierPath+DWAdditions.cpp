/*
 * Fits, mirrors, measures and hit-tests paths, turns text into outlines, and picks the builder for
 * a numbered smart shape. Fitting and flipping change the path they are given, and the text
 * outline uses both as its last steps, flip before fit. Stroke bounds take a shortcut for plain
 * rectangles and otherwise measure the stroked outline. The smart-shape call that takes an object
 * first reads its values into a struct, then hands over to the overload that holds the switch, so
 * callers that already have the values can go there directly.
 */
#include "Styles/BezierPath+DWAdditions.h"

#include "BrenkPathKit/BezierPath+dwBilb.h"
#include "BrenkPathKit/BezierPath+dwIntersect.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/Object.h"
#include "Styles/StyleDef.h"

#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <optional>

using namespace Qt::StringLiterals;

void fitPathToRect(BezierPath& path, const Rect& rect)
{
    const Rect b = path.bounds();
    // A path without extent along an axis has nothing to stretch there: it is only moved.
    const float sx = Width(b) != 0 ? Width(rect) / Width(b) : 1.0f;
    const float sy = Height(b) != 0 ? Height(rect) / Height(b) : 1.0f;
    // The step added last acts on the points first: the path moves to the origin, is scaled there,
    // then moves to the rectangle. With bounds from x 10 to 30 and a rectangle at x 100 of width
    // 40, sx is 2 and x 20 goes to 10, 20, then 120. Scaling before the move to the origin would
    // also stretch the path's distance from it.
    AffineTransform t = AffineTransform::translation(MinX(rect), MinY(rect));
    t.scaleXBy(sx, sy);
    t.translateXBy(-MinX(b), -MinY(b));
    path.transformUsingAffineTransform(t);
}

// Negating y alone would mirror about y = 0; the offset brings the result back into the rectangle.
// With minY 10 and height 20 the offset is 40, so y 10 becomes 30 and y 30 becomes 10.
void flipWithinRect(BezierPath& path, const Rect& rect)
{
    path.transformUsingAffineTransform(
        AffineTransform(1, 0, 0, -1, 0, 2 * MinY(rect) + Height(rect)));
}

void flip(BezierPath& path)
{
    flipWithinRect(path, path.bounds());
}

namespace {

// Glyph outlines are laid out in points: a device of 72 dots per inch.
const QPaintDevice* pointDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        // 2835 dots per metre times 0.0254 is about 72 per inch, so a 12 point font is laid out
        // with an em of about 12 units whatever the screen's resolution.
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

} // namespace

// Lays the text out with Qt, gathers the glyph outlines in layout coordinates, then converts them
// to the y-up form. Only a null string gives no value; an empty one goes through the layout like
// other text.
std::optional<BezierPath> bezierPathFromString(const QString& string, const QFont* font,
                                               const Rect& rect, bool flipped)
{
    if (string.isNull())
        return std::nullopt;

    // Lines of the text stack downwards from the first baseline.
    QString text = string;
    // The pair has to be replaced first; the two single replacements below would otherwise turn
    // each CR LF into two line breaks.
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);

    QTextLayout layout(text, font ? *font : QFont(), pointDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();

    // The layout runs y down with the first baseline at its ascent; the outline runs y up with
    // that baseline at 0.
    const qreal baseline = layout.lineCount() > 0 ? layout.lineAt(0).ascent() : 0;
    QPainterPath outline;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        // A glyph's path is relative to its own origin, so it is shifted to its place in the
        // layout before it joins the outline.
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            outline.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
    }

    BezierPath path;
    path.moveToPoint(Point(0, 0));
    BezierPath glyphs = BezierPath::bezierPathWithQPainterPath(outline);
    // Maps y to baseline - y. With the baseline at 12, a point at y 2 ends 10 above it, at 10, and
    // a descender reaching y 15 ends at -3.
    glyphs.transformUsingAffineTransform(AffineTransform(1, 0, 0, -1, 0, float(baseline)));
    path.appendBezierPath(glyphs);

    // Mirroring within the path's own bounds leaves those bounds unchanged, so the fit that
    // follows scales by the same factors either way.
    if (flipped)
        flip(path);
    if (rect != ZeroRect)
        fitPathToRect(path, rect);
    return path;
}

namespace {

// A closed axis-aligned rectangle, drawn undashed, strokes to its bounds grown by half the line
// width whatever the join: at a right angle the miter reaches the grown box's corner, a bevel or
// round join stays inside it, and a closed path has no caps. It is the outline of most elements
// and panels, and measuring it this way spares the stroker on every style change.
std::optional<Rect> strokedRectangleBounds(const BezierPath& path)
{
    // Five elements are a move, three lines and a close; six have one more line, drawn back to the
    // start before the close. Dashes, other counts and a width that is not positive are left to
    // the stroker.
    const int count = path.elementCount();
    if (count < 5 || count > 6 || !path.lineDash().empty() || !(path.lineWidth() > 0))
        return std::nullopt;
    Point corners[6];
    Point points[3];
    if (path.elementAtIndex(0, points) != BezierPathElement::MoveTo)
        return std::nullopt;
    corners[0] = points[0];
    int cornerCount = 1;
    for (int i = 1; i < count - 1; ++i) {
        if (path.elementAtIndex(i, points) != BezierPathElement::LineTo)
            return std::nullopt;
        corners[cornerCount++] = points[0];
    }
    if (path.elementAtIndex(count - 1, points) != BezierPathElement::ClosePath)
        return std::nullopt;
    // The fifth corner must repeat the first exactly; it is then dropped so that the side test
    // sees four distinct sides.
    if (cornerCount == 5) {
        if (corners[4] != corners[0])
            return std::nullopt;
        cornerCount = 4;
    }
    if (cornerCount != 4)
        return std::nullopt;
    // Sides alternate between horizontal and vertical, starting either way.
    const bool firstHorizontal = corners[0].y == corners[1].y;
    for (int i = 0; i < 4; ++i) {
        const Point a = corners[i];
        const Point b = corners[(i + 1) % 4];
        // Sides 0 and 2 must run one way and sides 1 and 3 the other, each with a length other
        // than zero. For (0,0), (10,0), (10,5), (0,5) the first side is horizontal, so the second
        // must be vertical, and so on round to the start.
        const bool horizontal = (i % 2 == 0) == firstHorizontal;
        if (horizontal ? (a.y != b.y || a.x == b.x) : (a.x != b.x || a.y == b.y))
            return std::nullopt;
    }
    const float half = path.lineWidth() / 2;
    const Rect box = path.bounds();
    // Half the width is added on both sides of each axis: a 10 by 5 box at (0,0) stroked with
    // width 2 gives (-1,-1) and 12 by 7.
    return Rect(box.origin.x - half, box.origin.y - half, box.size.width + 2 * half, box.size.height + 2 * half);
}

}

Rect strokedBounds(const BezierPath& path)
{
    if (path.isEmpty())
        return ZeroRect;
    if (const std::optional<Rect> rectangle = strokedRectangleBounds(path))
        return *rectangle;
    return Rect(path.strokedQPainterPath().boundingRect());
}

bool containsPoint(const BezierPath& path, Point point, float tolerance)
{
    if (path.containsPoint(point))
        return true;
    // Reached only for points outside the fill. A result below 0 means no side was near enough,
    // and a tolerance of 0 leaves a pure inside test.
    return tolerance > 0 && findBendParameterForPoint(path, point, tolerance, tolerance) >= 0;
}

Point centroid(const BezierPath& path)
{
    const Rect bounds = path.bounds();
    // The formula needs the signed area with the same sign as the edge products summed below,
    // hence the negation. A zero area must leave here, since the sums are divided by it.
    const double a = -double(area(path));
    if (a == 0)
        return DWCenterOfRect(bounds);

    double sx = 0;
    double sy = 0;
    auto edge = [&](Point p, Point q) {
        // The cross product weights each edge's coordinate sum. For the square (0,0), (2,0),
        // (2,2), (0,2) the products are 0, 4, 4, 0 and sx is 16 + 8 = 24; with area 4, 24 / (6 *
        // 4) gives x = 1.
        const double c = double(p.x) * q.y - double(q.x) * p.y;
        sx += (double(p.x) + q.x) * c;
        sy += (double(p.y) + q.y) * c;
    };
    Point current;
    Point start;
    Point points[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        switch (path.elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            current = start = points[0];
            break;
        case BezierPathElement::LineTo:
            edge(current, points[0]);
            current = points[0];
            break;
        case BezierPathElement::CurveTo:
            // A curve counts as the three legs through its control points, so the result belongs
            // to the control polygon and not to the exact curved area.
            edge(current, points[0]);
            edge(points[0], points[1]);
            edge(points[1], points[2]);
            current = points[2];
            break;
        case BezierPathElement::ClosePath:
            edge(current, start);
            // Elements that follow a close without a new move continue from the subpath's start.
            current = start;
            break;
        }
    }
    const Point c(float(sx / (6 * a)), float(sy / (6 * a)));
    // Subpaths running in opposite directions can nearly cancel the area and throw the quotient
    // far off, so a point outside the bounds is replaced by their centre.
    return PointInRect(c, bounds) ? c : DWCenterOfRect(bounds);
}

// ---- Smart shapes ----

SmartShapeValues SmartShapeValues::fromObject(const Object* object)
{
    SmartShapeValues values;
    if (!object)
        return values;
    values.insetX = object->valueForKey(StyleShapeInsetX).toFloat();
    values.insetY = object->valueForKey(StyleShapeInsetY).toFloat();
    values.handleX = object->valueForKey(StyleShapeHandleX).toFloat();
    values.handleY = object->valueForKey(StyleShapeHandleY).toFloat();
    values.pointCount = object->valueForKey(StyleShapePointCount).toInt();
    values.pointOffset = object->valueForKey(StyleShapePointOffset).toFloat();
    return values;
}

BezierPath bezierPathWithSmartShapeRect(const Rect& rect, const Object* object, int type)
{
    return bezierPathWithSmartShapeRect(rect, SmartShapeValues::fromObject(object), type);
}

// The type numbers select the shape, so renumbering a case changes what callers holding that
// number get. A new shape needs its own case and a larger kSmartShapeTypeCount. Values a shape
// does not use are ignored, and the same inset serves as a bulge, a radius or a slant depending on
// the case.
BezierPath bezierPathWithSmartShapeRect(const Rect& rect, const SmartShapeValues& values, int type)
{
    // One case per type; each passes the values its handle edits.
    const float inset = values.insetX;
    const Point handle(values.handleX, values.handleY);
    const int count = values.pointCount;
    const float offset = values.pointOffset;
    switch (type) {
    case 0:
        return BezierPath::bezierPathWithRect(rect);
    case 1:
        return BezierPath::bezierPathWithOvalInRect(rect);
    case 2:
        return bezierPathWithDiamondInRect(rect);
    case 3:
        return bezierPathWithTriangleInRect(rect);
    case 4:
        return bezierPathWithHedronInRect(rect, count);
    case 5:
        return bezierPathWithRightTriangleInRect(rect);
    case 6:
        return bezierPathWithArcInRect(rect);
    case 7:
        return bezierPathWithSemiOvalInRect(rect);
    case 8:
        return bezierPathWithBulgingRect(rect, inset);
    case 9:
        return bezierPathWithTrapezoidInRect(rect, inset);
    case 10:
        return BezierPath::bezierPathWithRoundedRect(rect, inset, inset);
    case 11:
        return bezierPathWithInsetRoundedRect(rect, inset);
    case 12:
        return bezierPathWithBeveledRect(rect, inset);
    case 13:
        return bezierPathWithInsetSquareRect(rect, inset);
    case 14:
        return bezierPathWithSkewedRect(rect, inset);
    case 15:
        return bezierPathWithStarInRect(rect, offset, count);
    case 16:
        return bezierPathWithCogInRect(rect, offset, count);
    case 17:
        return bezierPathWithArrowInRect(rect, handle);
    case 18:
        return bezierPathWithDoubleArrowInRect(rect, handle);
    case 19:
        return bezierPathWithArrowheadInRect(rect, inset);
    case 20:
        return bezierPathWithCloudInRect(rect, count);
    case 21:
        return bezierPathWithExclaimInRect(rect, offset, count);
    case 22:
        return bezierPathWithExclaim2InRect(rect, offset, count);
    case 23:
        return bezierPathWithRoughOvalInRect(rect, count);
    case 24:
        return bezierPathWithSpaceOvalInRect(rect);
    case 25:
        // The heart's notch is a vertical depth, so it comes from insetY, unlike the other inset
        // shapes, which take insetX.
        return bezierPathWithHeartInRect(rect, values.insetY);
    default:
        break;
    }
    // An unknown type still yields a usable outline, the same one as type 0.
    logFailure(u"unknown smart shape type: %1"_s.arg(type));
    return BezierPath::bezierPathWithRect(rect);
}
