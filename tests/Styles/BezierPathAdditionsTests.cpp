#include "Styles/BezierPath+DWAdditions.h"

#include "BrenkPathKit/PathTestSupport.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QFont>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {

void expectRectNear(const Rect& r, float x, float y, float w, float h, float tol = 0.01f)
{
    EXPECT_NEAR(MinX(r), x, tol);
    EXPECT_NEAR(MinY(r), y, tol);
    EXPECT_NEAR(Width(r), w, tol);
    EXPECT_NEAR(Height(r), h, tol);
}

bool allFinite(const BezierPath& path)
{
    Point p[3];
    for (int i = 0; i < path.elementCount(); ++i) {
        const int n = path.elementAtIndex(i, p) == BezierPathElement::CurveTo ? 3 : 1;
        for (int k = 0; k < n; ++k)
            if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y))
                return false;
    }
    return true;
}

// Rows of the image holding any dark pixel, top to bottom: count per half.
std::pair<int, int> inkInHalves(const QImage& image)
{
    int top = 0;
    int bottom = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (y < image.height() / 2 ? top : bottom)++;
    return {top, bottom};
}

} // namespace

TEST(PathAdditions, FitPathToRectStretchesEachAxis)
{
    BezierPath circle = BezierPath::bezierPathWithOvalInRect(Rect(3, 4, 10, 10));
    fitPathToRect(circle, Rect(0, 0, 100, 50));
    expectRectNear(circle.bounds(), 0, 0, 100, 50);
    // The oval's rightmost point sits on the middle of the right side.
    EXPECT_TRUE(circle.containsPoint(Point(99, 25)));
    EXPECT_FALSE(circle.containsPoint(Point(95, 3)));
}

TEST(PathAdditions, FitPathToRectLeavesAnAxisWithoutExtentUnscaled)
{
    struct Case { BezierPath path; Rect rect; Rect expected; };
    const Case cases[] = {
        {line(Point(10, 5), Point(30, 5)), Rect(0, 100, 60, 40), Rect(0, 100, 60, 0)},
        {line(Point(7, 0), Point(7, 20)), Rect(50, 0, 30, 10), Rect(50, 0, 0, 10)},
        {polyline({Point(2, 2)}), Rect(10, 10, 5, 5), Rect(10, 10, 0, 0)},
    };
    for (const Case& c : cases) {
        BezierPath path = c.path;
        fitPathToRect(path, c.rect);
        EXPECT_TRUE(allFinite(path)) << describe(path).toStdString();
        const Rect b = path.bounds();
        expectRectNear(b, MinX(c.expected), MinY(c.expected), Width(c.expected), Height(c.expected));
    }
}

TEST(PathAdditions, FlipMirrorsAboutTheMiddleOfTheBounds)
{
    BezierPath path = polygon({{0, 0}, {10, 0}, {10, 40}});
    const Rect before = path.bounds();
    flip(path);
    expectRectNear(path.bounds(), MinX(before), MinY(before), Width(before), Height(before));
    EXPECT_EQ(describe(path), QStringLiteral("M0,40 L10,40 L10,0 Z"));

    BezierPath inRect = line(Point(0, 10), Point(5, 12));
    flipWithinRect(inRect, Rect(0, 10, 20, 30));   // y goes to 2 * 10 + 30 - y
    EXPECT_EQ(describe(inRect), QStringLiteral("M0,40 L5,38"));
}

TEST(PathAdditions, StrokedBoundsFollowWidthAndCaps)
{
    BezierPath stroke = line(Point(0, 0), Point(100, 0));
    stroke.setLineWidth(10);
    stroke.setLineCapStyle(LineCapStyle::Butt);
    expectRectNear(strokedBounds(stroke), 0, -5, 100, 10);
    stroke.setLineCapStyle(LineCapStyle::Square);
    expectRectNear(strokedBounds(stroke), -5, -5, 110, 10);

    EXPECT_EQ(strokedBounds(BezierPath()), ZeroRect);

    // A dash that leaves the end undrawn keeps it out of the bounds.
    BezierPath dashed = line(Point(0, 0), Point(100, 0));
    dashed.setLineWidth(2);
    dashed.setLineCapStyle(LineCapStyle::Butt);
    const float pattern[] = {30, 80};
    dashed.setLineDash(pattern, 2, 0);
    expectRectNear(strokedBounds(dashed), 0, -1, 30, 2);
}

// Rectangles are measured without the stroker; whatever the join, limit, winding or explicit
// closing line, they must come out where the stroker puts them. The shapes that are not plain
// rectangles go to the stroker and are listed to show they still agree.
TEST(PathAdditions, StrokedBoundsOfRectanglesMatchTheStroker)
{
    auto polygon = [](std::initializer_list<Point> points, bool closeWithLine, bool close) {
        BezierPath path;
        const Point first = *points.begin();
        path.moveToPoint(first);
        for (auto it = points.begin() + 1; it != points.end(); ++it)
            path.lineToPoint(*it);
        if (closeWithLine)
            path.lineToPoint(first);
        if (close)
            path.closePath();
        return path;
    };
    const std::vector<BezierPath> shapes{
        BezierPath::bezierPathWithRect(Rect(10, 20, 25, 25)),
        BezierPath::bezierPathWithRect(Rect(-3.5f, 7.25f, 120, 0.5f)),
        polygon({{0, 0}, {0, 40}, {30, 40}, {30, 0}}, false, true),           // the other winding
        polygon({{0, 0}, {30, 0}, {30, 40}, {0, 40}}, true, true),            // closed by a line too
        polygon({{0, 0}, {30, 0}, {30, 40}, {0, 40}}, false, false),          // open: caps show
        polygon({{0, 0}, {30, 0}, {30, 40}, {0, 40}}, true, false),           // open, ends meet
        polygon({{0, 10}, {10, 0}, {20, 10}, {10, 20}}, false, true),         // a diamond
        polygon({{0, 0}, {30, 0}, {30, 0}, {0, 40}}, false, true),            // a repeated corner
        polygon({{0, 0}, {30, 0}, {40, 40}, {0, 40}}, false, true),           // not square-cornered
    };
    for (std::size_t s = 0; s < shapes.size(); ++s) {
        for (float width : {0.5f, 2.0f, 17.0f}) {
            for (LineJoinStyle join : {LineJoinStyle::Miter, LineJoinStyle::Round, LineJoinStyle::Bevel}) {
                for (float limit : {1.0f, 1.5f, 10.0f}) {
                    for (LineCapStyle cap : {LineCapStyle::Butt, LineCapStyle::Square, LineCapStyle::Round}) {
                        BezierPath path = shapes[s];
                        path.setLineWidth(width);
                        path.setLineJoinStyle(join);
                        path.setMiterLimit(limit);
                        path.setLineCapStyle(cap);
                        const QRectF stroker = path.strokedQPainterPath().boundingRect();
                        SCOPED_TRACE(testing::Message() << "shape " << s << " width " << width << " join "
                                                        << int(join) << " limit " << limit << " cap " << int(cap));
                        expectRectNear(strokedBounds(path), float(stroker.x()), float(stroker.y()),
                                       float(stroker.width()), float(stroker.height()), 1e-4f);
                    }
                }
            }
        }
    }
}

TEST(PathAdditions, ContainsPointWithTolerance)
{
    const BezierPath box = square(0, 0, 100);
    struct Case { Point p; float tolerance; bool expected; };
    const Case cases[] = {
        {{50, 50}, 0, true},
        {{103, 50}, 0, false},
        {{103, 50}, 3, false},   // strictly closer than the tolerance
        {{103, 50}, 4, true},
        {{50, -3}, 4, true},
        {{-2, -2}, 3, true},     // near a corner
        {{110, 110}, 4, false},
        {{103, 50}, -5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(containsPoint(box, c.p, c.tolerance), c.expected)
            << c.p.x << "," << c.p.y << " tol " << c.tolerance;
}

TEST(PathAdditions, Centroid)
{
    EXPECT_POINT_NEAR(centroid(BezierPath::bezierPathWithRect(Rect(10, 20, 40, 60))), 30, 50, 1e-3);
    // Both orientations give the same point.
    EXPECT_POINT_NEAR(centroid(polygon({{0, 0}, {30, 0}, {0, 30}})), 10, 10, 1e-3);
    EXPECT_POINT_NEAR(centroid(polygon({{0, 0}, {0, 30}, {30, 0}})), 10, 10, 1e-3);
    // An open line has no area: the centre of its bounds.
    EXPECT_POINT_NEAR(centroid(line(Point(0, 0), Point(100, 50))), 50, 25, 1e-3);
    // A circle's control polygon centroid is its centre.
    EXPECT_POINT_NEAR(centroid(BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 20, 20))), 10, 10, 1e-3);
}

TEST(PathAdditions, GlyphOutlines)
{
    EXPECT_FALSE(bezierPathFromString(QString(), nullptr, ZeroRect, true).has_value());

    QFont font;
    font.setPointSize(40);
    // Unflipped, the outline runs y up: glyphs stand above the baseline at y = 0.
    const std::optional<BezierPath> raw = bezierPathFromString(QStringLiteral("T"), &font, ZeroRect, false);
    ASSERT_TRUE(raw.has_value());
    ASSERT_FALSE(raw->isEmpty());
    EXPECT_GT(MaxY(raw->bounds()), 20);
    EXPECT_GE(MinY(raw->bounds()), -1);

    // Flipped and fitted, drawn on a y-down sheet, a "T" has its bar at the top and an "L" its
    // foot at the bottom.
    for (const auto& [text, barAtTop] : {std::pair{QStringLiteral("T"), true}, std::pair{QStringLiteral("L"), false}}) {
        const std::optional<BezierPath> path = bezierPathFromString(text, &font, Rect(10, 10, 80, 80), true);
        ASSERT_TRUE(path.has_value());
        QImage image(100, 100, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        path->fill(painter);
        painter.end();
        const auto [top, bottom] = inkInHalves(image);
        if (barAtTop)
            EXPECT_GT(top, bottom * 1.5) << text.toStdString();
        else
            EXPECT_GT(bottom, top * 1.5) << text.toStdString();
    }

    // The fitted outline's bounds are the rectangle (the move to the origin counts).
    const std::optional<BezierPath> fitted = bezierPathFromString(QStringLiteral("Ab"), &font, Rect(5, 5, 200, 50), true);
    ASSERT_TRUE(fitted.has_value());
    expectRectNear(fitted->bounds(), 5, 5, 200, 50, 0.05f);
}

TEST(PathAdditions, SmartShapesOfTheBuiltInTypes)
{
    const Rect r(10, 20, 100, 60);
    SmartShapeValues values;
    values.insetX = 15;
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, values, 0).hasSameElements(BezierPath::bezierPathWithRect(r)));
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, values, 1).hasSameElements(BezierPath::bezierPathWithOvalInRect(r)));
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, values, 10).hasSameElements(
        BezierPath::bezierPathWithRoundedRect(r, 15, 15)));
    // Without an object every value reads 0: a rounded rectangle of radius 0.
    EXPECT_TRUE(bezierPathWithSmartShapeRect(r, static_cast<const Object*>(nullptr), 10).hasSameElements(
        BezierPath::bezierPathWithRoundedRect(r, 0, 0)));

    for (int type : {-1, 26, 1000}) {
        LogCapture log;
        EXPECT_TRUE(bezierPathWithSmartShapeRect(r, values, type).hasSameElements(BezierPath::bezierPathWithRect(r)));
        EXPECT_TRUE(log.contains(QStringLiteral("unknown smart shape type: %1").arg(type)));
    }
}
