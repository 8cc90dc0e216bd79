#include "Styles/ThreeDPathRenderer.h"

#include "BrenkPathKit/DWBezier.h"
#include "BrenkPathKit/PathTestSupport.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "GoldenImages.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

Point direction(double degrees)
{
    return Point(float(std::cos(degrees * kDegree)), float(std::sin(degrees * kDegree)));
}

// Every edge line collected by the built faces.
std::vector<dwLine> allLines(const ThreeDPathRenderer& renderer)
{
    std::vector<dwLine> lines;
    for (const auto& face : renderer.faces())
        lines.insert(lines.end(), face->lines.begin(), face->lines.end());
    return lines;
}

bool hasLineFrom(const std::vector<dwLine>& lines, Point p)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const dwLine& l) { return DWEqualPoints(l.from(), p, 1e-3f); });
}

QImage render(ThreeDPathRenderer& renderer, QSize size = QSize(240, 240))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.draw(painter);
    painter.end();
    return image;
}

// A renderer set up as an element does it.
void setUp(ThreeDPathRenderer& renderer, const BezierPath& path)
{
    renderer.setPath(path);
    renderer.setEdgesColor(Color::blackColor());
    renderer.setColor(Color::colorWithCalibratedRed(1.0f, 0.9f, 0.5f, 1.0f));
    renderer.setDX(40);
    renderer.setDY(30);
}

bool anyPixel(const QImage& image, const std::function<bool(QRgb)>& test)
{
    const QImage x = image.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (test(x.pixel(col, row)))
                return true;
    return false;
}

} // namespace

TEST(ThreeDPathRenderer, DefaultsAndSettersThatDropTheFaces)
{
    ThreeDPathRenderer renderer;
    EXPECT_FALSE(renderer.path().has_value());
    EXPECT_FALSE(renderer.color().has_value());
    EXPECT_FALSE(renderer.edgesColor().has_value());
    EXPECT_EQ(renderer.shadingColor(), Color::redColor().calibratedRGBColor());
    EXPECT_EQ(renderer.dX(), 20);
    EXPECT_EQ(renderer.dY(), 20);
    EXPECT_EQ(renderer.lightAngle(), 0);
    EXPECT_EQ(renderer.perspective(), 0);
    EXPECT_EQ(renderer.depth(), 0.5f);
    EXPECT_TRUE(renderer.useShading());
    EXPECT_TRUE(renderer.showEdges());
    EXPECT_EQ(renderer.normalDirection(), 0);
    EXPECT_FALSE(renderer.hasFaces());

    renderer.setPath(square(0, 0, 50));
    using Change = std::function<void(ThreeDPathRenderer&)>;
    const struct
    {
        const char* name;
        Change change;
        bool drops;
    } cases[] = {
        {"same path again", [](auto& r) { r.setPath(square(0, 0, 50)); }, false},
        {"other path", [](auto& r) { r.setPath(square(0, 0, 60)); }, true},
        {"no path", [](auto& r) { r.setPath(std::nullopt); }, true},
        {"dX", [](auto& r) { r.setDX(21); }, true},
        {"same dY", [](auto& r) { r.setDY(20); }, false},
        {"dY", [](auto& r) { r.setDY(5); }, true},
        {"light angle", [](auto& r) { r.setLightAngle(45); }, true},
        {"perspective", [](auto& r) { r.setPerspective(0.2f); }, true},
        {"depth", [](auto& r) { r.setDepth(0.8f); }, true},
        {"shading", [](auto& r) { r.setUseShading(false); }, true},
        {"edges", [](auto& r) { r.setShowEdges(false); }, true},
        {"shading colour", [](auto& r) { r.setShadingColor(Color::blueColor()); }, true},
        // The same colour in another space is the same value once converted.
        {"same shading colour as device RGB",
         [](auto& r) { r.setShadingColor(Color::colorWithCalibratedRed(1, 0, 0, 1)); }, false},
        {"front colour", [](auto& r) { r.setColor(Color::greenColor()); }, false},
        {"edges colour", [](auto& r) { r.setEdgesColor(Color::greenColor()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        renderer.setPath(square(0, 0, 50));
        renderer.setDX(20);
        renderer.setDY(20);
        renderer.setShadingColor(Color::redColor());
        renderer.bounds();
        ASSERT_TRUE(renderer.hasFaces());
        ASSERT_NE(renderer.normalDirection(), 0);
        c.change(renderer);
        EXPECT_EQ(!renderer.hasFaces(), c.drops);
        EXPECT_EQ(renderer.normalDirection() == 0, c.drops);
    }
}

TEST(ThreeDPathRenderer, OrientationOfTheOutline)
{
    const struct
    {
        const char* name;
        BezierPath path;
        float expected;
    } cases[] = {
        // Counter-clockwise when y points up.
        {"unit square (0,0) (1,0) (1,1) (0,1)", square(0, 0, 1), -1},
        {"the same square reversed", polygon({{0, 0}, {0, 1}, {1, 1}, {1, 0}}), 1},
        {"empty path", BezierPath(), -1},
        {"an open path only", polyline({{0, 0}, {5, 0}, {5, 5}}), -1},
        // The larger loop decides.
        {"large reversed loop with a small square",
         [] {
             BezierPath p = polygon({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
             p.appendBezierPath(square(10, 10, 5));
             return p;
         }(),
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeDPathRenderer renderer;
        renderer.setPath(c.path);
        renderer._buildFaces();
        EXPECT_EQ(renderer.normalDirection(), c.expected);
    }
}

TEST(ThreeDPathRenderer, CornerLinesFromFiveDegreesOn)
{
    ThreeDPathRenderer renderer;
    const AffineTransform back = AffineTransform::translation(10, 10);
    const struct
    {
        const char* name;
        Point prevTangent, tangent;
        bool line;
    } cases[] = {
        {"4.9 degrees", direction(0), direction(4.9), false},
        {"5.1 degrees", direction(0), direction(5.1), true},
        {"-5.1 degrees", direction(0), direction(-5.1), true},
        {"a right angle", Point(1, 0), Point(0, 1), true},
        {"straight on", Point(2, 0), Point(7, 0), false},
        // The turn is not reduced: a smooth join across the negative x axis counts.
        {"smooth across the negative x axis", Point(-1, 0.001f), Point(-1, -0.001f), true},
        {"no previous direction", kInvalidPoint, Point(0, 1), false},
        {"zero tangent", Point(1, 0), Point(0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreeDFace dict, prev;
        renderer._addLineFrom(Point(3, 4), back, c.prevTangent, c.tangent, &dict, &prev);
        ASSERT_EQ(dict.lines.size(), c.line ? 1u : 0u);
        ASSERT_EQ(prev.lines.size(), c.line ? 1u : 0u);
        if (c.line) {
            EXPECT_EQ(dict.lines[0].from(), Point(3, 4));
            EXPECT_EQ(dict.lines[0].to(), Point(13, 14));
        }
    }
    // With edges hidden no line is collected.
    renderer.setShowEdges(false);
    ThreeDFace dict;
    renderer._addLineFrom(Point(3, 4), back, Point(1, 0), Point(0, 1), &dict, nullptr);
    EXPECT_TRUE(dict.lines.empty());

    EXPECT_EQ(angleBetween(Point(0, 0), Point(1, 0)), 0);
    EXPECT_NEAR(angleBetween(Point(-1, 0.001f), Point(-1, -0.001f)), -2 * std::numbers::pi, 0.01);
}

TEST(ThreeDPathRenderer, ClosingSegmentOfZeroLengthGivesNoFaceAndNoCornerLine)
{
    // Extruded up and to the left, so that the top and left sides face the viewer.
    auto build = [](const BezierPath& path) {
        auto renderer = std::make_unique<ThreeDPathRenderer>();
        renderer->setPath(path);
        renderer->setDX(-20);
        renderer->setDY(-20);
        renderer->_buildFaces();
        return renderer;
    };
    const auto closed = build(square(0, 0, 100));
    ASSERT_EQ(closed->faces().size(), 2u);  // the top and the closing left side
    EXPECT_TRUE(hasLineFrom(allLines(*closed), Point(0, 0)));

    // The same square drawn back to its start before the close.
    const auto returning = build(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}));
    ASSERT_EQ(returning->faces().size(), 2u);  // the top and the left side as a line
    for (const auto& face : returning->faces())
        EXPECT_NE(face->quad.a(), face->quad.b());
    EXPECT_FALSE(hasLineFrom(allLines(*returning), Point(0, 0)));
    EXPECT_TRUE(hasLineFrom(allLines(*returning), Point(0, 100)));
}

TEST(ThreeDPathRenderer, FacesOfASquareAndTheirQuads)
{
    ThreeDPathRenderer renderer;
    renderer.setPath(square(0, 0, 100));
    renderer.setDX(40);
    renderer.setDY(20);  // offset (20, 10) at depth 0.5
    const auto faces = renderer.faces();
    EXPECT_TRUE(faces.empty());  // not built before use
    EXPECT_TRUE(DWEqualRects(renderer.bounds(), Rect(-2, -2, 124, 114), 1e-4f));
    const auto built = renderer.faces();
    ASSERT_EQ(built.size(), 2u);
    // The right side, then the bottom, each at z 0 in front and depth · 100 behind.
    const dwFlatQuad right = built[0]->quad;
    EXPECT_EQ(right.a(), (Point3D{100, 0, 0}));
    EXPECT_EQ(right.b(), (Point3D{100, 100, 0}));
    EXPECT_EQ(right.c(), (Point3D{120, 110, 50}));
    EXPECT_EQ(right.d(), (Point3D{120, 10, 50}));
    EXPECT_EQ(built[1]->quad.a(), (Point3D{100, 100, 0}));
    // The right side's normal is at a right angle to the light of angle 0 (along +y): half
    // the colour. The bottom's normal runs nearly along the light: nearly black.
    const Point3D n = right.normal();
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1, 1e-6);
    EXPECT_NEAR(built[0]->color.redComponent(), 0.5f, 1e-3);
    EXPECT_NEAR(built[0]->color.greenComponent(), 0, 1e-6);
    EXPECT_EQ(built[0]->color.alphaComponent(), 1.0f);
    EXPECT_LT(built[1]->color.redComponent(), 0.1f);
    // Corner lines at the three corners the two faces meet or end at.
    const std::vector<dwLine> lines = allLines(renderer);
    EXPECT_TRUE(hasLineFrom(lines, Point(100, 0)));
    EXPECT_TRUE(hasLineFrom(lines, Point(100, 100)));
    EXPECT_TRUE(hasLineFrom(lines, Point(0, 100)));

    renderer.setUseShading(false);
    renderer.setShadingColor(Color::colorWithCalibratedWhite(0.5f, 1));
    EXPECT_FALSE(renderer.hasFaces());
    renderer.bounds();
    for (const auto& face : renderer.faces())
        EXPECT_EQ(face->color, Color::colorWithCalibratedRed(0.5f, 0.5f, 0.5f, 1));
}

TEST(ThreeDPathRenderer, PerspectiveDepthAndEmptyBounds)
{
    ThreeDPathRenderer renderer;
    EXPECT_EQ(renderer.bounds(), Rect(-2, -2, 4, 4));  // no path
    const QImage blank = render(renderer);  // nothing to draw
    EXPECT_FALSE(anyPixel(blank, [](QRgb c) { return c != qRgb(255, 255, 255); }));

    renderer.setPath(square(0, 0, 100));
    renderer.setDepth(0);
    EXPECT_TRUE(renderer.faces().empty());
    EXPECT_EQ(renderer.bounds(), Rect(-2, -2, 4, 4));
    EXPECT_TRUE(renderer.faces().empty());

    // Perspective 1 shrinks the back outline to the offset centre, here (250, 250), outside
    // the square, so that the pyramid's sides are seen.
    renderer.setDepth(0.5f);
    renderer.setDX(400);
    renderer.setDY(400);
    renderer.setPerspective(1);
    const AffineTransform back = renderer._backTransform();
    for (Point p : {Point(0, 0), Point(100, 0), Point(100, 100), Point(37, 81)})
        EXPECT_POINT_NEAR(back.transformPoint(p), 250, 250, 1e-3);
    renderer.bounds();
    ASSERT_EQ(renderer.faces().size(), 2u);
    for (const auto& face : renderer.faces()) {
        EXPECT_NEAR(face->quad.c().x, 250, 1e-3);
        EXPECT_NEAR(face->quad.d().y, 250, 1e-3);
    }
    // A half perspective scales the back by cos(π/4) about the offset centre.
    renderer.setPerspective(0.5f);
    const Point corner = renderer._backTransform().transformPoint(Point(0, 0));
    EXPECT_NEAR(corner.x, 250 - 50 * std::sqrt(0.5), 1e-3);
}

TEST(ThreeDPathRenderer, LightAngleRebuildsTheShades)
{
    ThreeDPathRenderer renderer;
    renderer.setPath(BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 100, 100)));
    renderer.bounds();
    const auto before = renderer.faces();
    ASSERT_GT(before.size(), 10u);
    renderer.setLightAngle(90);
    EXPECT_FALSE(renderer.hasFaces());
    renderer.bounds();
    const auto after = renderer.faces();
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i]->quad.a(), before[i]->quad.a());
        changed += !(after[i]->color == before[i]->color);
    }
    EXPECT_GT(changed, int(after.size()) / 2);
}

TEST(ThreeDPathRenderer, CurvesAreCutIntoShadedPiecesWithSilhouettes)
{
    ThreeDPathRenderer renderer;
    const BezierPath circle = BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 100, 100));
    renderer.setPath(circle);
    // The two silhouettes, where the circle's tangent runs along the extrusion, have their
    // lines: for the usual diagonal extrusion they fall exactly where halving cuts the
    // quarter arcs; for the other one inside a piece.
    for (Point offset : {Point(20, 20), Point(30, 10), Point(-7, 25)}) {
        SCOPED_TRACE(StringFromPoint(offset).toStdString());
        renderer.setDX(offset.x);
        renderer.setDY(offset.y);
        renderer.bounds();
        int silhouettes = 0;
        for (const dwLine& line : allLines(renderer)) {
            const Point p = line.from();
            const Point radial(p.x - 50, p.y - 50);
            const float along = (radial.x * offset.x + radial.y * offset.y)
                                / std::hypot(offset.x, offset.y);
            EXPECT_NEAR(DWDistanceBetweenPoints(p, Point(50, 50)), 50, 0.1);
            if (std::abs(along) < 1.5f)
                ++silhouettes;
        }
        EXPECT_GE(silhouettes, 2);
    }
    renderer.setDX(20);
    renderer.setDY(20);
    renderer.bounds();
    // With shading, pieces of at most 5 units of arc length: the visible half of a circle
    // of circumference 314 has at least 157 / 5 of them.
    const size_t shaded = renderer.faces().size();
    EXPECT_GE(shaded, 31u);

    // Without shading only until each piece is near its chord.
    renderer.setUseShading(false);
    renderer.bounds();
    EXPECT_LT(renderer.faces().size(), shaded / 2);

    // A huge curve is cut into a bounded number of pieces.
    BezierPath huge;
    huge.moveToPoint(Point(0, 0));
    huge.curveToPoint(Point(1e6f, 0), Point(0, 1e6f), Point(1e6f, 1e6f));
    huge.closePath();
    renderer.setUseShading(true);
    renderer.setPath(huge);
    renderer.bounds();
    EXPECT_LE(renderer.faces().size(), size_t(ThreeDPathRenderer::kMaxPiecesPerSegment) + 8);
}

TEST(ThreeDPathRenderer, ShadesStayFiniteWhenNormalsMeetTheLight)
{
    // A nearly flat extrusion: normals almost in the drawing plane, where the cosine with the
    // light rounds to ±1.
    ThreeDPathRenderer renderer;
    renderer.setPath(BezierPath::bezierPathWithOvalInRect(Rect(0, 0, 300, 300)));
    renderer.setDX(1e-4f);
    renderer.setDY(1e-4f);
    for (float angle = 0; angle < 360; angle += 7.5f) {
        renderer.setLightAngle(angle);
        renderer.bounds();
        for (const auto& face : renderer.faces()) {
            const float r = face->color.redComponent();
            ASSERT_TRUE(std::isfinite(r) && r >= 0 && r <= 1) << angle;
        }
    }
}

TEST(ThreeDPathRenderer, PaintingOrderOfOverlappingFaces)
{
    // Two parallel faces, one behind the other in z, seen overlapping in x and y.
    const dwFlatQuad front({0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0});
    const dwFlatQuad behind({2, 2, 5}, {12, 2, 5}, {12, 12, 5}, {2, 12, 5});
    const dwFlatQuad apart({20, 20, 5}, {30, 20, 5}, {30, 30, 5}, {20, 30, 5});
    EXPECT_TRUE(front.boundsIntersectsWith(behind));
    EXPECT_FALSE(front.boundsIntersectsWith(apart));
    // Touching edges do not count as overlapping.
    EXPECT_FALSE(front.boundsIntersectsWith(dwFlatQuad({10, 0, 0}, {20, 0, 0}, {20, 10, 0}, {10, 10, 0})));
    EXPECT_TRUE(front.pointIsInside({5, 5, 3}));
    EXPECT_FALSE(front.pointIsInside({10, 10, 0}));  // a corner itself
    EXPECT_FALSE(front.pointIsInside({15, 5, 0}));
    // The normal of the front face is +z; the other face lies on its positive side.
    EXPECT_EQ(front.normal(), (Point3D{0, 0, 1}));
    EXPECT_EQ(front.comparePlane(behind), -1);
    EXPECT_EQ(behind.comparePlane(front), 1);
    EXPECT_EQ(front.compare(behind), -1);
    EXPECT_EQ(behind.compare(front), 1);
    EXPECT_EQ(front.compare(apart), 0);
    // A face crossing the plane cannot be ordered by it.
    const dwFlatQuad crossing({2, 2, -5}, {12, 2, 5}, {12, 12, 5}, {2, 12, -5});
    EXPECT_EQ(front.comparePlane(crossing), 0);
    // Without area there is no normal.
    EXPECT_EQ(dwFlatQuad({1, 1, 0}, {1, 1, 0}, {2, 2, 1}, {2, 2, 1}).normal(), (Point3D{0, 0, 0}));
    EXPECT_TRUE(dwLine(Point(1, 2), Point(3, 4)).description().endsWith(QStringLiteral(":{1, 2} {3, 4}")));
}

TEST(ThreeDPathRenderer, HiddenEdgesCollectNoLinesAndStrokeNothing)
{
    ThreeDPathRenderer renderer;
    setUp(renderer, BezierPath::bezierPathWithOvalInRect(Rect(40, 40, 120, 120)));
    renderer.setEdgesColor(Color::blueColor());
    renderer.setShadingColor(Color::colorWithCalibratedRed(1, 0.5f, 0, 1));
    const auto isBlue = [](QRgb c) { return qBlue(c) > 150 && qRed(c) < 100 && qGreen(c) < 100; };
    EXPECT_TRUE(anyPixel(render(renderer), isBlue));
    renderer.setShowEdges(false);
    const QImage hidden = render(renderer);
    EXPECT_TRUE(allLines(renderer).empty());
    EXPECT_FALSE(renderer.faces().empty());
    EXPECT_FALSE(anyPixel(hidden, isBlue));
    // The faces are still painted: some pixels carry the shading colour's hue.
    EXPECT_TRUE(anyPixel(hidden, [](QRgb c) { return qRed(c) > 60 && qBlue(c) < 40 && qGreen(c) < qRed(c); }));
    // Drawing changes no process-wide stroke setting.
    EXPECT_EQ(BezierPath::defaultLineWidth(), 1.0f);
}

TEST(ThreeDPathRenderer, PicturesOfExtrudedShapes)
{
    ThreeDPathRenderer squareRenderer;
    setUp(squareRenderer, square(50, 50, 100));
    squareRenderer.setLightAngle(30);
    expectMatchesGolden(render(squareRenderer), QStringLiteral("threed-square.png"));
    // The front outline keeps line width 1 after a draw with edges.
    EXPECT_EQ(squareRenderer.path()->lineWidth(), 1.0f);

    ThreeDPathRenderer circleRenderer;
    setUp(circleRenderer, BezierPath::bezierPathWithOvalInRect(Rect(40, 40, 130, 130)));
    circleRenderer.setPerspective(0.3f);
    circleRenderer.setLightAngle(120);
    circleRenderer.setShadingColor(Color::colorWithCalibratedRed(0.3f, 0.5f, 1.0f, 1));
    expectMatchesGolden(render(circleRenderer), QStringLiteral("threed-circle.png"));

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    const std::optional<BezierPath> glyph =
        bezierPathFromString(QStringLiteral("R"), &font, Rect(50, 30, 120, 150), true);
    ASSERT_TRUE(glyph.has_value());
    ThreeDPathRenderer glyphRenderer;
    setUp(glyphRenderer, *glyph);
    glyphRenderer.setDX(-40);
    glyphRenderer.setLightAngle(300);
    glyphRenderer.setShadingColor(Color::colorWithCalibratedRed(0.2f, 0.8f, 0.3f, 1));
    expectMatchesGolden(render(glyphRenderer), QStringLiteral("threed-glyph.png"));
}

TEST(ThreeDPathRenderer, ThreadsDrawWhileTheMainThreadChangesIt)
{
    const BezierPath paths[2] = {BezierPath::bezierPathWithOvalInRect(Rect(40, 40, 120, 120)),
                                 square(60, 50, 110)};
    const float angles[2] = {0, 135};
    // Every state the renderer can be seen in, drawn alone.
    QImage expected[2][2];
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < 2; ++a) {
            ThreeDPathRenderer alone;
            setUp(alone, paths[p]);
            alone.setLightAngle(angles[a]);
            expected[p][a] = render(alone);
        }

    ThreeDPathRenderer shared;
    setUp(shared, paths[0]);
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0}, unmatched{0};
    auto worker = [&] {
        while (!stop) {
            const QImage image = render(shared);
            bool matched = false;
            for (auto& row : expected)
                for (const QImage& e : row)
                    matched = matched || image == e;
            unmatched += !matched;
            ++drawn;
        }
    };
    std::thread a(worker), b(worker);
    for (int i = 0; i < 200 || drawn < 20; ++i) {
        shared.setLightAngle(angles[i % 2]);
        shared.setPath(paths[(i / 2) % 2]);
        if (i % 16 == 0)
            std::this_thread::yield();
    }
    stop = true;
    a.join();
    b.join();
    EXPECT_GE(drawn.load(), 20);
    EXPECT_EQ(unmatched.load(), 0);
}

TEST(ThreeDPathRenderer, LongChainsOfOverlappingFacesDrawWithoutDeepRecursion)
{
    // A comb of long parallel strokes a little apart, built upwards: each stroke's side face
    // overlaps the previous one's and lies behind it, so the painting order chains through
    // all of them (a thousand deep). Drawn on a thread with a small stack.
    const int strokes = 1000;
    {
        BezierPath comb;
        for (int i = 0; i < strokes; ++i) {
            const auto y = float(strokes - i) * 2.0f;
            if (i == 0)
                comb.moveToPoint(Point(0, y));
            else
                comb.lineToPoint(Point(0, y));
            comb.lineToPoint(Point(300, y));
            comb.lineToPoint(Point(300, y - 1));
            comb.lineToPoint(Point(0, y - 1));
        }
        comb.closePath();
        ThreeDPathRenderer renderer;
        setUp(renderer, comb);
        renderer.setDX(4);
        renderer.setDY(30);
        bool done = false;
        QThread* thread = QThread::create([&] {
            QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            renderer.draw(painter);
            done = true;
        });
        thread->setStackSize(128 * 1024);
        thread->start();
        thread->wait();
        delete thread;
        EXPECT_TRUE(done);
        EXPECT_GT(renderer.faces().size(), size_t(strokes / 2));
    }
}
