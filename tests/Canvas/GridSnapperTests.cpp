// The grid: its origin per sheet, point, rectangle and direction snapping, drawing as pixels,
// a spacing below one point, and the settings dialog.
#include "CanvasTestSupport.h"

#include "Canvas/GridSnapper.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One sheet of the size; canvas x = the x measured from the sheet's left edge.
struct GridFixture
{
    explicit GridFixture(Size sheetSize = Size(612, 792))
    {
        settings = fixture.document.viewSettings();
        settings->setSnapEnabled(true);
        settings->setGridSpacingInterval(18);
        sheet = fixture.document.addSheet(sheetSize);
        grid = std::make_unique<GridSnapper>(&fixture.view, settings);
        fixture.document.gridSnapper = grid.get();
        fixture.view.adjustBoundsIfNeeded();
    }
    ~GridFixture() { fixture.document.gridSnapper = nullptr; }

    // The grid origin measured from the sheet's frame origin.
    Point relativeOrigin() const
    {
        const Point o = grid->_snapOffsetForSheet(sheet.get());
        return Point(o.x - sheet->frame().origin.x, o.y - sheet->frame().origin.y);
    }

    CanvasFixture fixture{QSize(700, 900)};
    std::shared_ptr<ViewSettings> settings;
    std::shared_ptr<Sheet> sheet;
    std::unique_ptr<GridSnapper> grid;
};

// The grid of a 100 x 100 sheet drawn alone over a background at the zoom.
QImage drawGridAlone(GridFixture& f, float zoom, const QColor& background)
{
    const int side = int(100 * zoom);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    painter.scale(qreal(zoom), qreal(zoom));
    painter.translate(-qreal(f.sheet->frame().origin.x), 0);
    f.grid->drawGridOnSheet(painter, f.sheet.get(), zoom);
    return image;
}

// Rows of the column whose pixel differs from the background by more than the tolerance.
int differingRowsInColumn(const QImage& image, int column, const QColor& background, int tolerance = 24)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QColor c = image.pixelColor(column, y);
        if (std::abs(c.red() - background.red()) > tolerance || std::abs(c.green() - background.green()) > tolerance
            || std::abs(c.blue() - background.blue()) > tolerance)
            ++count;
    }
    return count;
}

} // namespace

TEST(GridSnapper, OriginPutsALineThroughTheSheetsCentre)
{
    struct Case
    {
        Size size;
        float spacing;
        Point origin;
    };
    const Case cases[] = {
        {Size(612, 792), 18, Point(-18, -18)},
        {Size(595, 842), 18, Point(-8.5f, -11)},
        {Size(612, 792), 12.5f, Point(-6.5f, -4)},
        {Size(100, 100), 25, Point(-25, -25)},
    };
    for (const Case& c : cases) {
        GridFixture f(c.size);
        f.settings->setGridSpacingInterval(c.spacing);
        EXPECT_EQ(f.relativeOrigin(), c.origin) << c.size.width << " " << c.spacing;
    }
}

TEST(GridSnapper, PointSnappingTable)
{
    struct Case
    {
        const char* name;
        Size sheet;
        float spacing;
        Point point, delta, expected;
    };
    // Lines of the 612-point sheet at 18 lie at 0, 18, 36, ...; y stays on the line at 198.
    const Case cases[] = {
        {"8.9 past a line snaps back", Size(612, 792), 18, Point(40, 198), Point(4.9f, 0), Point(-4, 0)},
        {"half-way does not snap", Size(612, 792), 18, Point(40, 198), Point(5, 0), Point(5, 0)},
        {"near the upper line", Size(612, 792), 18, Point(40, 198), Point(10, 0), Point(14, 0)},
        {"both axes", Size(612, 792), 18, Point(40, 190), Point(1, 3), Point(-4, 8)},
        {"odd spacing leaves a middle band", Size(612, 792), 5, Point(8.5f, 1), Point(0, 0), Point(0, 0)},
        {"odd spacing inside the half", Size(612, 792), 5, Point(7.9f, 1), Point(0, 0), Point(-1.9f, 0)},
        {"truncated spacing snaps in whole steps", Size(612, 792), 12.5f, Point(18, 8), Point(0, 0), Point(-1, 0)},
        {"odd width lands on whole points", Size(595, 842), 18, Point(10, 7), Point(0, 0), Point(-1, 0)},
    };
    for (const Case& c : cases) {
        GridFixture f(c.sheet);
        f.settings->setGridSpacingInterval(c.spacing);
        const Point d = f.grid->guideDragOfPoint(c.point, c.delta);
        EXPECT_NEAR(d.x, c.expected.x, 1e-4) << c.name;
        EXPECT_NEAR(d.y, c.expected.y, 1e-4) << c.name;
    }
}

TEST(GridSnapper, RectangleTakesTheSmallestMovePerAxis)
{
    GridFixture f;
    // Left edge 33 would snap to 36 (3 points); right edge 44 + 1 lies half-way (no snap).
    const Rect r(33, 198, 11, 18);
    EXPECT_EQ(f.grid->guideDragOfRect(r, Point(1, 0)), Point(1, 0));
    EXPECT_EQ(f.grid->guideDragOfRect(r, Point(4, 0)), Point(3, 0));
    // Every corner snapped: the smallest move of them on each axis (-4 or 3; -2 or -4).
    EXPECT_EQ(f.grid->guideDragOfRect(Rect(40, 200, 11, 20), Point(0, 0)), Point(3, -2));
}

TEST(GridSnapper, AlongADirectionTheLineCrossingNearestWins)
{
    GridFixture f;
    // From (10, 10) along (1, 1) to (16, 17): the crossings (18, 18), (0, 0), (18, 18), (0, 0).
    EXPECT_EQ(f.grid->guideDragOfPoint(Point(10, 10), Point(6, 7), Point(1, 1)), Point(8, 8));
    // Along (2, 1) from (0, 0) proposed (30, 14): x lines give (36, 18) and (18, 9); y lines
    // (36, 18) and (0, 0). (36, 18) is nearer than (18, 9).
    EXPECT_EQ(f.grid->guideDragOfPoint(Point(0, 0), Point(30, 14), Point(2, 1)), Point(36, 18));
    // A direction without slope or along an axis: plain point snapping.
    for (Point v : {Point(0, 0), Point(0, 1), Point(1, 0)})
        EXPECT_EQ(f.grid->guideDragOfPoint(Point(40, 190), Point(1, 3), v), Point(-4, 8));
}

TEST(GridSnapper, SnappingAndDrawingAreIndependentSwitches)
{
    GridFixture f;
    f.settings->setSnapEnabled(false);
    f.settings->setGridEnabled(true);
    EXPECT_EQ(f.grid->guideDragOfPoint(Point(40, 198), Point(4.9f, 0)), Point(4.9f, 0));
    EXPECT_EQ(f.grid->guideDragOfRect(Rect(33, 198, 11, 18), Point(4, 0)), Point(4, 0));
    EXPECT_EQ(f.grid->guideDragOfPoint(Point(10, 10), Point(6, 7), Point(1, 1)), Point(6, 7));

    // Snapping on, grid off: nothing drawn.
    f.settings->setSnapEnabled(true);
    f.settings->setGridEnabled(false);
    f.fixture.document.paintOverlay = false;
    const QImage without = f.fixture.grab();
    f.fixture.document.gridSnapper = nullptr;
    const QImage noGrid = f.fixture.grab();
    EXPECT_EQ(countDifferingPixels(without, noGrid, 0), 0);
    f.fixture.document.gridSnapper = f.grid.get();
    f.settings->setGridEnabled(true);
    const QImage with = f.fixture.grab();
    EXPECT_GT(countDifferingPixels(with, noGrid, 16), 1000);
}

TEST(GridSnapper, GridAsPixelsOnLightAndDarkAtZoomOneAndThree)
{
    GridFixture f(Size(100, 100));
    f.settings->setGridEnabled(true);
    // Lines at -4, 14, 32, 50, ... drawn half a point further: at 14.5, 32.5, ...
    for (float zoom : {1.0f, 3.0f}) {
        const QColor white(255, 255, 255), black(0, 0, 0);
        const QImage onBlack = drawGridAlone(f, zoom, black);
        const QImage onWhite = drawGridAlone(f, zoom, white);
        const int line = int(14.5f * zoom);
        const int between = int(23 * zoom);
        const int rows = onBlack.height();
        // The white line runs unbroken over dark ground...
        EXPECT_GT(differingRowsInColumn(onBlack, line, black), rows * 8 / 10) << zoom;
        // ...the dark dots, one point on, two off, show on light ground.
        const int dots = differingRowsInColumn(onWhite, line, white);
        EXPECT_GT(dots, rows / 5) << zoom;
        EXPECT_LT(dots, rows / 2) << zoom;
        // Between the vertical lines only the five horizontal ones cross.
        EXPECT_LE(differingRowsInColumn(onBlack, between, black, 0), 10) << zoom;
        EXPECT_LE(differingRowsInColumn(onWhite, between, white, 0), 10) << zoom;
    }
}

TEST(GridSnapper, GridPathIsCutToTheSheetAndSitsHalfAPointPast)
{
    GridFixture f(Size(100, 100));
    const BezierPath path = f.grid->_gridPathForSheet(f.sheet.get());
    const Rect bounds = path.bounds();
    const Rect frame = f.sheet->frame();
    EXPECT_GE(MinX(bounds), MinX(frame));
    EXPECT_LE(MaxX(bounds), MaxX(frame));
    EXPECT_GE(MinY(bounds), 0);
    EXPECT_LE(MaxY(bounds), 100);
    // 14.5, 32.5, 50.5, 68.5, 86.5 on each axis: five lines each, two elements a line.
    EXPECT_EQ(path.elementCount(), 20);
}

TEST(GridSnapper, SpacingBelowOnePointNeitherSnapsNorDrawsAndLogsOnce)
{
    GridFixture f(Size(100, 100));
    f.settings->setGridEnabled(true);
    for (float bad : {0.0f, 0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        f.settings->setGridSpacingInterval(bad);
        LogCapture log;
        EXPECT_EQ(f.grid->guideDragOfPoint(Point(40, 50), Point(4.9f, 1)), Point(4.9f, 1)) << bad;
        EXPECT_EQ(f.grid->guideDragOfRect(Rect(33, 50, 11, 18), Point(4, 0)), Point(4, 0)) << bad;
        EXPECT_EQ(f.grid->guideDragOfPoint(Point(10, 10), Point(6, 7), Point(1, 1)), Point(6, 7)) << bad;
        EXPECT_EQ(f.grid->_gridPathForSheet(f.sheet.get()).elementCount(), 0) << bad;
        const QImage image = drawGridAlone(f, 1, QColor(0, 0, 0));
        EXPECT_EQ(differingRowsInColumn(image, 14, QColor(0, 0, 0), 0), 0) << bad;
        EXPECT_EQ(log.lines().size(), 1) << bad;
    }
}

TEST(GridSnapper, HugeSpacingFromADamagedFileGivesFiniteMoves)
{
    GridFixture f;
    // The largest spacing the dialog offers leaves one line each way on this sheet, through its
    // middle (306, 396). A spacing beyond it from a damaged file snaps as the largest does
    // (logged once), not to wherever float arithmetic on it would put the lines.
    f.settings->setGridSpacingInterval(GridSnapper::kMaximumSpacing);
    const Point pointOnMiddle = f.grid->guideDragOfPoint(Point(300, 390), Point(1, 1));
    const Point rectOnMiddle = f.grid->guideDragOfRect(Rect(33, 198, 11, 18), Point(4, 0));
    EXPECT_EQ(pointOnMiddle, Point(6, 6));
    for (const float huge : {1e6f, 3e30f, std::numeric_limits<float>::max()}) {
        SCOPED_TRACE(huge);
        f.settings->setGridSpacingInterval(huge);
        LogCapture log;
        EXPECT_EQ(f.relativeOrigin(), Point(306 - GridSnapper::kMaximumSpacing, 396 - GridSnapper::kMaximumSpacing));
        const Point d = f.grid->guideDragOfPoint(Point(300, 390), Point(1, 1));
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        EXPECT_EQ(d, pointOnMiddle);
        EXPECT_EQ(f.grid->guideDragOfRect(Rect(33, 198, 11, 18), Point(4, 0)), rectOnMiddle);
        EXPECT_EQ(log.lines().size(), 1);
    }
}

TEST(GridSnapper, DialogShowsTheSpacingInForceAndOkWritesIt)
{
    GridFixture f;
    f.grid->run();
    ASSERT_TRUE(f.grid->dialog());
    EXPECT_EQ(f.grid->dialog()->windowModality(), Qt::WindowModal);
    EXPECT_DOUBLE_EQ(f.grid->spacingField()->value(), 18);
    f.grid->spacingField()->setValue(30);
    f.grid->cancel();
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(f.settings->gridSpacingInterval(), 18);

    // Changed elsewhere (an undo, a script) meanwhile: the dialog offers what is in force.
    f.settings->setGridSpacingInterval(24);
    f.grid->run();
    EXPECT_DOUBLE_EQ(f.grid->spacingField()->value(), 24);
    f.grid->ok();
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(f.settings->gridSpacingInterval(), 24);

    // One point is the least the field takes.
    f.grid->run();
    f.grid->spacingField()->setValue(0.2);
    EXPECT_DOUBLE_EQ(f.grid->spacingField()->value(), 1);
    f.grid->spacingField()->setValue(12.5);
    f.grid->ok();
    QCoreApplication::processEvents();
    EXPECT_FLOAT_EQ(f.settings->gridSpacingInterval(), 12.5f);
}
