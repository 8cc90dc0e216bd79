// The canvas's layout: bounds from the sheets and the spaces, sheet and page rectangles, the
// converters and their inverses, the hit bands and the panel under a point.
#include "CanvasTestSupport.h"

#include "Foundation/DrawingContext.h"
#include "Model/CompoundElement.h"
#include "Model/Part.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// One row of the bounds table: a fresh canvas of the given viewport receives the sheets, and its
// bounds must then equal the expected rectangle.
struct LayoutCase
{
    const char* name;
    std::vector<Size> sheets;  // one-page sheets in order; a width of 0 adds a spread
    QSize viewport;
    float bleed;               // top and bottom bleed of the page settings
    Rect expected;
};

}  // namespace

// Spaces of 36 all round, page height 792 unless the bleed makes sheets taller.
TEST(ComicViewLayout, BoundsFollowTheSheetsAndSpaces)
{
    // The origin is the left and top space of 36, and the size adds the spaces to the sheets. Two
    // sheets give 36 + 612 + 36 + 500 + 36 = 1220, a spread of two 612 wide pages gives 36 + 1224
    // + 36 = 1296, and an empty canvas keeps 36 + 36 = 72 by 36 + 792 + 36 = 864. Width and height
    // each grow to the viewport where that is larger. In the bleed row 792 + 100 + 100 = 992, so
    // the height is 992 + 72 = 1064.
    const std::vector<LayoutCase> cases = {
        {"no sheets", {}, QSize(50, 50), 0, Rect(-36, -36, 72, 864)},
        {"no sheets in a large view", {}, QSize(1000, 1200), 0, Rect(-36, -36, 1000, 1200)},
        {"one sheet", {Size(612, 792)}, QSize(50, 50), 0, Rect(-36, -36, 684, 864)},
        {"two with a gap", {Size(612, 792), Size(500, 700)}, QSize(50, 50), 0, Rect(-36, -36, 1220, 864)},
        {"a spread", {Size(0, 0)}, QSize(50, 50), 0, Rect(-36, -36, 1296, 864)},
        {"a large visible area", {Size(612, 792)}, QSize(2000, 1500), 0, Rect(-36, -36, 2000, 1500)},
        // The tallest sheet with its bleed fits, not only the page height.
        {"a large bleed", {Size(612, 992)}, QSize(50, 50), 100, Rect(-36, -36, 684, 1064)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        CanvasFixture f(c.viewport);
        f.document.comic.pageSettings()->setBleedTopMargin(c.bleed);
        f.document.comic.pageSettings()->setBleedBottomMargin(c.bleed);
        for (const Size& size : c.sheets) {
            // The zero width is a marker in the table; the spread takes its size from the
            // document, not from the row.
            if (size.width == 0)
                f.document.addSpread();
            else
                f.document.addSheet(size);
        }
        f.view.adjustBoundsIfNeeded();
        EXPECT_EQ(f.view.bounds(), c.expected) << StringFromRect(f.view.bounds()).toStdString();
        // One adjustment has to settle the bounds: if it still asked for another, repeated layout
        // passes would not come to rest.
        EXPECT_FALSE(f.view.adjustBoundsNeeded());
    }
}

TEST(ComicViewLayout, SheetRectanglesAndConvertersWithTheirInverses)
{
    CanvasFixture f;
    auto first = f.document.addSheet(Size(612, 792));
    auto second = f.document.addSheet(Size(500, 700));
    auto third = f.document.addSheet(Size(300, 400));

    // Sheets run left to right with a space of 36 between them and share the top edge y = 0,
    // however tall they are: 612 + 36 = 648 and 648 + 500 + 36 = 1184.
    EXPECT_EQ(f.view.drawableRectForSheet(first.get()), Rect(0, 0, 612, 792));
    EXPECT_EQ(f.view.drawableRectForSheet(second.get()), Rect(648, 0, 500, 700));
    EXPECT_EQ(f.view.drawableRectForSheet(third.get()), Rect(1184, 0, 300, 400));
    EXPECT_EQ(f.view.drawableRectForSheet(nullptr), ZeroRect);
    // Sheets lie left of their own x = 0; a view point maps by the sheet's origin x.
    EXPECT_FLOAT_EQ(f.view._originXOfSheetAtIndex(1), 648 - second->frame().origin.x);
    const Point onSecond = f.view.convertPointToSheet(Point(650, 100), second.get());
    EXPECT_FLOAT_EQ(onSecond.x, second->frame().origin.x + 2);
    EXPECT_FLOAT_EQ(onSecond.y, 100);

    for (const auto& sheet : {first, second, third}) {
        // This point lies on the first sheet but left of the other two, so the round trip also
        // shows that the converters work for points outside the sheet they are asked about.
        const Point p(123.5f, 77.25f);
        const Point there = f.view.convertPointFromSheet(f.view.convertPointToSheet(p, sheet.get()), sheet.get());
        EXPECT_FLOAT_EQ(there.x, p.x);
        EXPECT_FLOAT_EQ(there.y, p.y);
        const Rect r(10, 20, 30, 40);
        EXPECT_EQ(f.view.convertRectToSheet(f.view.convertRectFromSheet(r, sheet.get()), sheet.get()), r);
        // A sheet's own frame maps onto its drawable rectangle.
        EXPECT_EQ(f.view.convertRectFromSheet(sheet->frame(), sheet.get()), f.view.drawableRectForSheet(sheet.get()));
    }

    // An element's frame, redraw rectangle and moving it to another sheet keeping its place.
    auto element = f.document.addElement(second.get(), Rect(second->frame().origin.x + 10, 20, 50, 60), Qt::red);
    // The element sits 10 points inside the second sheet, which is drawn at 648, so it appears at
    // x 658.
    EXPECT_EQ(f.view.convertElementFrameToView(element.get()), Rect(658, 20, 50, 60));
    const Rect redraw = f.view.convertElementRedrawRectToView(element.get());
    EXPECT_EQ(redraw, f.view.convertRectFromSheet(element->redrawRect(), second.get()));
    // The element changes sheets but must stay at canvas x 658, so its new frame x is 658 minus
    // the third sheet's offset. The document records exactly one move, to the third sheet.
    f.view.convertElement(element.get(), third.get(), Point());
    ASSERT_EQ(f.document.moves.size(), 1u);
    EXPECT_EQ(f.document.moves[0].second, third.get());
    EXPECT_FLOAT_EQ(element->frame().origin.x, 658 - f.view._originXOfSheetAtIndex(2));
    EXPECT_EQ(element->frame().size, Size(50, 60));
}

TEST(ComicViewLayout, HitBandsClampAndSplitTheGaps)
{
    CanvasFixture f;
    // A canvas without sheets finds neither a sheet nor a context. As soon as there is one sheet,
    // even a point far outside it finds that sheet.
    EXPECT_EQ(f.view.sheetAtPointInView(Point(10, 10)), nullptr);
    EXPECT_EQ(f.view.contextAtPointInView(Point(10, 10)), nullptr);

    auto only = f.document.addSheet(Size(612, 792));
    EXPECT_EQ(f.view.sheetAtPointInView(Point(-5000, 5000)), only);
    auto second = f.document.addSheet(Size(500, 700));
    auto third = f.document.addSheet(Size(300, 400));
    // Probes outside the canvas are clamped into the bounds, so the bounds have to cover all three
    // sheets before the points are tried.
    f.view.adjustBoundsIfNeeded();

    struct Probe
    {
        Point point;
        int sheet;
    };
    // The sheets span 0 to 612, 648 to 1148 and 1184 to 1484. The gaps are therefore split at (612
    // + 648) / 2 = 630 and (1148 + 1184) / 2 = 1166, and the split value itself counts for the
    // right-hand sheet.
    const std::vector<Probe> probes = {
        {Point(-1000, -1000), 0},  // clamped into the bounds: the first sheet
        {Point(300, 5000), 0},     // below a sheet: that sheet
        {Point(629.9f, 10), 0},
        {Point(630, 10), 1},       // the middle of the gap belongs to the sheet on the right
        {Point(1165.9f, 10), 1},
        {Point(1166, 10), 2},
        {Point(99999, -50), 2},
    };
    const std::vector<std::shared_ptr<Sheet>> sheets{only, second, third};
    for (const Probe& probe : probes) {
        SCOPED_TRACE(StringFromPoint(probe.point).toStdString());
        EXPECT_EQ(f.view.sheetAtPointInView(probe.point), sheets[size_t(probe.sheet)]);
    }
    const Rect b = f.view.bounds();
    // The bands tile the bounds without a gap: the first starts at the left edge, the second is
    // 1166 - 630 = 536 wide and the last runs to the right edge. The extra 1 in the heights and in
    // the last width keeps points lying exactly on the far edges of the bounds inside a band. The
    // outer edges come from the bounds because a large viewport can widen them.
    EXPECT_EQ(f.view._clickableRectForSheetAtIndex(0), Rect(MinX(b), MinY(b), 630 - MinX(b), Height(b) + 1));
    EXPECT_EQ(f.view._clickableRectForSheetAtIndex(1), Rect(630, MinY(b), 536, Height(b) + 1));
    EXPECT_EQ(f.view._clickableRectForSheetAtIndex(2), Rect(1166, MinY(b), MaxX(b) + 1 - 1166, Height(b) + 1));
}

TEST(ComicViewLayout, ContextUnderAPointIsTheTurnedPanelOnlyInsideItsShape)
{
    CanvasFixture f;
    auto sheet = f.document.addSheet(Size(612, 792));
    // The first sheet is drawn at canvas x 0, so a sheet x becomes a canvas x by subtracting this
    // value. The panel's centre is thus at (200, 200) on the canvas.
    const float x0 = sheet->frame().origin.x;
    auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(x0 + 100, 100, 200, 200), sheet.get(),
                                            f.document.style());
    panel->setInitialized(true);
    panel->setAngle(45);
    sheet->addElement(panel);
    // A plain element in front is no container.
    f.document.addElement(sheet.get(), Rect(x0 + 180, 180, 40, 40), Qt::blue);

    EXPECT_EQ(f.view.contextAtPointInView(Point(200, 200)), panel.get());
    // Inside the turned panel's bounding box, outside its diamond.
    const Rect box = panel->boundsOfRotatedFrame();
    // A square of side 200 turned by 45 degrees has a box about 282.8 wide, from 58.6 to 341.4 on
    // both axes. The probe at about (63.6, 63.6) is inside that box, but the diamond reaches only
    // 141.4 from the centre along the axes, so the sheet is the answer.
    const Point corner(MinX(box) + 5 - x0, MinY(box) + 5);
    EXPECT_EQ(f.view.contextAtPointInView(corner), sheet.get());
    EXPECT_EQ(f.view.contextAtPointInView(Point(500, 600)), sheet.get());
}

TEST(ComicViewLayout, PageRectanglesAndPrintingRectangles)
{
    CanvasFixture f;
    const std::shared_ptr<PageSettings> settings = f.document.comic.pageSettings();
    // The two bleeds differ on purpose of the check below: a mix-up of left and right would change
    // the printed rectangles.
    settings->setBleedLeftMargin(9);
    settings->setBleedRightMargin(12);
    auto single = f.document.addSheet();
    auto spread = f.document.addSpread();

    int location = 0;
    int length = 0;
    // Pages are numbered from 1 and a spread counts as two, so one single sheet and one spread
    // give 3 pages. Page number n has index n - 1 in the drawable rectangles.
    EXPECT_TRUE(f.view.knowsPageRange(&location, &length));
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 3);

    const float spreadLeft = single->size().width + 36;
    const Rect leftFrame = spread->leftPage()->frame();
    const Rect rightFrame = spread->rightPage()->frame();
    EXPECT_EQ(f.view._drawableRectForPageAtIndex(0), Rect(0, 0, single->size().width, single->size().height));
    EXPECT_EQ(f.view._drawableRectForPageAtIndex(1), Rect(Point(spreadLeft, 0), leftFrame.size));
    // The right page starts where the left one ends, with no space between the halves of a spread.
    EXPECT_EQ(f.view._drawableRectForPageAtIndex(2), Rect(Point(spreadLeft + leftFrame.size.width, 0), rightFrame.size));

    // Printed pages of a spread carry bleed on their inner side too.
    EXPECT_EQ(f.view.rectForPage(1), f.view._drawableRectForPageAtIndex(0));
    // The left page reaches 12, the right bleed, beyond the fold, and the right page starts 9, the
    // left bleed, before it. The two printed rectangles therefore overlap by 21 points, while the
    // drawable ones merely touch.
    EXPECT_EQ(f.view.rectForPage(2), Rect(spreadLeft, 0, leftFrame.size.width + 12, leftFrame.size.height));
    EXPECT_EQ(f.view.rectForPage(3), Rect(spreadLeft + leftFrame.size.width - 9, 0, rightFrame.size.width + 9,
                                          rightFrame.size.height));
    EXPECT_EQ(f.view.rectForExportPage(spread->rightPage().get()), f.view.rectForPage(3));
    // A number past the last page yields the zero rectangle.
    EXPECT_EQ(f.view.rectForPage(7), ZeroRect);
}

TEST(ComicViewLayout, DropQuestionsGoToTheDocumentAndDeltasPassUnchanged)
{
    CanvasFixture f;
    // Starts at a value the document does not answer with, so the 3 below proves that the out
    // parameter was passed through and written.
    int replaced = -1;
    EXPECT_TRUE(f.view.userAcceptsDropOfImage(nullptr, nullptr, &replaced));
    EXPECT_EQ(replaced, 3);
    EXPECT_EQ(f.document.acceptedDrops, 1);
    EXPECT_EQ(f.view.adjustProposedDelta(Point(3, -4), nullptr), Point(3, -4));
}

TEST(ComicViewLayout, PartFramesInTheView)
{
    CanvasFixture f;
    f.document.addSheet(Size(300, 300));
    auto second = f.document.addSheet(Size(400, 300));
    const float x0 = second->frame().origin.x;
    auto compound = makeModelObject<CompoundElement>(Rect(x0 + 50, 60, 120, 80), second.get(), f.document.style());
    compound->setInitialized(true);
    second->addElement(compound);
    // A part's frame is in element coordinates, so the view has to add the element's origin and
    // then the sheet's offset.
    auto part = std::make_shared<Part>(compound.get(), Rect(10, 5, 30, 20));
    compound->addPart(part);
    // The second sheet is drawn at 300 + 36 = 336, which gives x = 336 + 50 + 10 = 396 and y = 60
    // + 5 = 65.
    EXPECT_EQ(f.view.convertPartFrameToView(part.get()), Rect(336 + 50 + 10, 65, 30, 20));
    EXPECT_EQ(f.view.convertPartFrameToView(nullptr), ZeroRect);
}

TEST(ComicViewLayout, ResizingTheWindowKeepsTheBoundsAtLeastTheVisibleArea)
{
    // The viewport starts smaller than the sheet with its spaces, so the first bounds come from
    // the sheet alone.
    CanvasFixture f(QSize(50, 50));
    f.document.addSheet(Size(612, 792));
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 684, 864));
    f.view.resize(1000, 1100);
    // Runs pending events so that work queued by the resize is done before the bounds are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 1000, 1100));
    f.view.resize(60, 60);
    QCoreApplication::processEvents();
    // The growth is not kept: once the window is small again, the bounds return to 612 + 72 by 792
    // + 72.
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 684, 864));
}
