// Smart guides: the detector, the order of the container, element and spacing tests, panels,
// neighbour subsets and the kept container.
#include "CanvasTestSupport.h"

#include "Canvas/Array+ElementExtras.h"
#include "Canvas/SmartGuideLiner.h"
#include "Model/EditorServices.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A 612 x 792 sheet (trim frame = the sheet, safe and usable frames 18 points in), smart guides
// on. The sheet's own x runs from its frame's origin; the figures of the tests are canvas
// figures, which start at the sheet's left edge, and sx() turns such an x into the sheet's.
struct LinerFixture
{
    LinerFixture()
    {
        settings = fixture.document.viewSettings();
        settings->setSglEnabled(true);
        sheet = fixture.document.addSheet(Size(612, 792));
        liner = std::make_unique<SmartGuideLiner>(&fixture.view, settings);
        fixture.document.liner = liner.get();
        fixture.view.adjustBoundsIfNeeded();
    }
    ~LinerFixture() { fixture.document.liner = nullptr; }

    float sx(float x) const { return x + MinX(sheet->frame()); }
    Rect onSheet(const Rect& r) const { return OffsetRect(r, MinX(sheet->frame()), 0); }
    std::shared_ptr<Element> add(const Rect& frame, ElementContext* in = nullptr)
    {
        return fixture.document.addElement(in ? in : sheet.get(), in ? frame : onSheet(frame), QColor(120, 120, 120));
    }
    std::shared_ptr<ElementContext> addPanel(const Rect& frame)
    {
        auto panel = makeModelObject<TestPanel>(onSheet(frame), sheet.get(), fixture.document.style());
        panel->setInitialized(true);
        sheet->addElement(panel);
        fixture.view.comicDidAddElement(panel.get());
        return panel;
    }

    CanvasFixture fixture{QSize(700, 900)};
    std::shared_ptr<ViewSettings> settings;
    std::shared_ptr<Sheet> sheet;
    std::unique_ptr<SmartGuideLiner> liner;
};

} // namespace

TEST(SmartGuideLiner, DetectorTakesTheFirstQualifyingPairAndIsStrict)
{
    struct Case
    {
        const char* name;
        std::vector<float> sources, targets;
        bool all;
        float delta;
        bool matches;
        float expectedDelta, expectedEdge;
    };
    const Case cases[] = {
        {"first pair beats a closer later one", {0}, {4.0f, 0.5f}, true, 0, true, 4.0f, 4.0f},
        {"sources are the outer loop", {0, 100}, {103, 2}, true, 0, true, 2, 2},
        {"exactly at the tolerance misses", {0}, {5.0f}, true, 0, false, 0, 0},
        {"just inside lands exactly", {0}, {4.9f}, true, 0, true, 4.9f, 4.9f},
        {"the delta is added first", {10}, {30}, true, 16, true, 20, 30},
        {"pairwise never crosses", {0, 10}, {10, 30}, false, 0, false, 0, 0},
        {"all combinations crosses", {0, 10}, {10, 30}, true, 0, true, 0, 10},
        {"negative side", {50}, {46}, true, 0, true, -4, 46},
    };
    for (const Case& c : cases) {
        float delta = c.delta;
        float edge = -1;
        const bool matched = SmartGuideLiner::_detectAlignmentOfEdges(
            c.sources.data(), int(c.sources.size()), c.targets.data(), int(c.targets.size()), c.all, &delta, &edge);
        EXPECT_EQ(matched, c.matches) << c.name;
        EXPECT_FLOAT_EQ(delta, c.matches ? c.expectedDelta : c.delta) << c.name;
        if (c.matches) {
            EXPECT_FLOAT_EQ(edge, c.expectedEdge) << c.name;
        }
    }
}

TEST(SmartGuideLiner, ContainerComesBeforeElementsAndCentresBeforeEdges)
{
    LinerFixture f;
    // Left edge 1 point from the safe frame's, centre 4 points right of the sheet's centre:
    // the trim frame is tried first, centre first.
    Point d = f.liner->guideDragOfRect(Rect(19, 100, 582, 50), Point(0, 0), Point(300, 120));
    EXPECT_FLOAT_EQ(d.x, -4);
    EXPECT_FLOAT_EQ(d.y, 0);
    EXPECT_TRUE(f.liner->showSheetHorizontalGuide());
    EXPECT_FLOAT_EQ(MinX(f.liner->sheetHorizontalGuide()), f.sx(306));
    EXPECT_FLOAT_EQ(Height(f.liner->sheetHorizontalGuide()), 792);
    EXPECT_FALSE(f.liner->showSheetVerticalGuide());

    // A neighbour's edge 2 points away loses to the sheet's centre 3 points away.
    f.add(Rect(301, 500, 40, 40));
    d = f.liner->guideDragOfPoint(Point(303, 200), Point(0, 0));
    EXPECT_FLOAT_EQ(d.x, 3);
    EXPECT_TRUE(f.liner->showSheetHorizontalGuide());
    EXPECT_FALSE(f.liner->showElementHorizontalGuide());

    // Away from the container the neighbour's centre wins over its nearer edge.
    f.add(Rect(100, 100, 10, 40));  // centre x 105, edges 100 and 110
    d = f.liner->guideDragOfPoint(Point(103, 300), Point(4, 0));
    EXPECT_FLOAT_EQ(d.x, 2);  // to 105, although the edge at 110 is 3 away too
    EXPECT_TRUE(f.liner->showElementHorizontalGuide());
    EXPECT_FALSE(f.liner->showSheetHorizontalGuide());
    const Rect guide = f.liner->elementHorizontalGuide();
    EXPECT_FLOAT_EQ(MinX(guide), f.sx(105));
    EXPECT_FLOAT_EQ(MinY(guide), 100);
    EXPECT_FLOAT_EQ(MaxY(guide), 300);
    EXPECT_FLOAT_EQ(f.liner->rectHorizontalCenters()[0], 120);
    EXPECT_FLOAT_EQ(f.liner->rectHorizontalCenters()[1], 300);
}

TEST(SmartGuideLiner, ElementGuidesOfRectanglesArePairwiseAndReachPastBoth)
{
    LinerFixture f;
    f.add(Rect(100, 100, 60, 40));
    // Left edge of the dragged rectangle 3 points from the neighbour's right edge: pairwise,
    // so no match; left-left 3 points: match.
    Point d = f.liner->guideDragOfRect(Rect(163, 250, 50, 30), Point(0, 0), Point(180, 260));
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FALSE(f.liner->showElementHorizontalGuide());
    d = f.liner->guideDragOfRect(Rect(103, 250, 80, 30), Point(0, 0), Point(180, 260));
    EXPECT_FLOAT_EQ(d.x, -3);
    ASSERT_TRUE(f.liner->showElementHorizontalGuide());
    const Rect g = f.liner->elementHorizontalGuide();
    EXPECT_FLOAT_EQ(MinX(g), f.sx(100));
    EXPECT_FLOAT_EQ(MinY(g), 90);
    EXPECT_FLOAT_EQ(MaxY(g), 290);
}

TEST(SmartGuideLiner, ManualGuideEndsTheAxisWithoutAGuideAndIsNeverTriedInAPanel)
{
    LinerFixture f;
    f.settings->addVerticalGuide(QVariant(f.sx(150)));
    f.settings->addHorizontalGuide(QVariant(600.0f));
    f.add(Rect(151, 500, 40, 40));  // its left edge would take the point otherwise
    Point d = f.liner->guideDragOfPoint(Point(148, 200), Point(0, 0));
    EXPECT_FLOAT_EQ(d.x, 2);
    EXPECT_FALSE(f.liner->showsAnyGuide());
    // A rectangle's min, centre and max against the stored order: its bottom meets 600.
    d = f.liner->guideDragOfRect(Rect(200, 540, 40, 57), Point(0, 0), Point(210, 560));
    EXPECT_FLOAT_EQ(d.y, 3);
    EXPECT_FALSE(f.liner->showsAnyGuide());

    // In a panel the sheet's manual guides are not tried.
    auto panel = f.addPanel(Rect(300, 100, 200, 200));
    f.settings->addVerticalGuide(QVariant(52.0f));  // 2 points from the point in the panel's space
    d = f.liner->guideDragOfPoint(Point(350, 240), Point(0, 0));
    EXPECT_EQ(f.liner->context(), panel.get());
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FALSE(f.liner->showsAnyGuide());
}

TEST(SmartGuideLiner, BentPanelAnswersTheDeltaUnchanged)
{
    LinerFixture f;
    auto panel = f.addPanel(Rect(300, 100, 200, 200));
    f.add(Rect(40, 40, 20, 20), panel.get());
    BezierPath outline = BezierPath::bezierPathWithRect(Rect(0, 0, 200, 200));
    panel->setBilbedPath(outline);
    ASSERT_TRUE(panel->isBILBed());
    ASSERT_EQ(f.fixture.view.contextAtPointInView(Point(351, 190)), panel.get());
    f.liner->guideDragOfPoint(Point(20, 20), Point(0, 0));  // a guide on the sheet first
    const Point d = f.liner->guideDragOfPoint(Point(351, 190), Point(1, 0.5f));
    EXPECT_FLOAT_EQ(d.x, 1);
    EXPECT_FLOAT_EQ(d.y, 0.5f);
    EXPECT_FALSE(f.liner->showsAnyGuide());
}

TEST(SmartGuideLiner, InsideATurnedPanelTheSnapFollowsThePanelsAxes)
{
    LinerFixture f;
    auto panel = f.addPanel(Rect(200, 200, 200, 200));
    f.add(Rect(40, 10, 20, 20), panel.get());  // centre x 50 in the panel's space
    for (float angle : {30.0f, 90.0f, -45.0f}) {
        panel->setAngle(angle);
        const Point local(52, 150);
        const Point p = f.fixture.view.convertPointFromSheet(panel->convertPointFromContextToSheet(local), f.sheet.get());
        const Point d(1, 1);
        const Point snapped = f.liner->guideDragOfPoint(p, d);
        ASSERT_EQ(f.liner->context(), panel.get()) << angle;
        auto inPanel = [&](Point canvas) {
            return panel->convertPointFromSheetToContext(f.fixture.view.convertPointToSheet(canvas, f.sheet.get()));
        };
        const Point landed = inPanel(Point(p.x + snapped.x, p.y + snapped.y));
        const Point unsnapped = inPanel(Point(p.x + d.x, p.y + d.y));
        EXPECT_NEAR(landed.x, 50, 1e-3) << angle;
        EXPECT_NEAR(landed.y, unsnapped.y, 1e-3) << angle;
        EXPECT_TRUE(f.liner->showElementHorizontalGuide()) << angle;
    }
}

TEST(SmartGuideLiner, EqualSpacingWhenDraggingTheMiddleOrAnOuterRectangle)
{
    struct Case
    {
        const char* name;
        Rect dragged;
        std::vector<Rect> neighbours;
        float expectedDeltaY;
        bool shown;
    };
    // Gaps of 30 and 36: the middle snaps (6 < 10) to gaps of 33; an outer one does not (6 >= 5).
    const Case cases[] = {
        {"middle", Rect(165, 170, 70, 40), {Rect(150, 100, 60, 40), Rect(140, 246, 50, 40)}, 3, true},
        {"outer, 6 apart", Rect(140, 246, 50, 40), {Rect(150, 100, 60, 40), Rect(165, 170, 70, 40)}, 0, false},
        {"outer, 4 apart", Rect(140, 244, 50, 40), {Rect(150, 100, 60, 40), Rect(165, 170, 70, 40)}, -4, true},
        {"outer at the top", Rect(150, 106, 60, 40), {Rect(165, 176, 70, 40), Rect(140, 250, 50, 40)}, -4, true},
        {"aligned on y: element guide, no spacing", Rect(165, 170, 70, 40),
         {Rect(150, 100, 60, 40), Rect(140, 246, 50, 40), Rect(300, 172, 40, 40)}, 2, false},
    };
    for (const Case& c : cases) {
        LinerFixture f;
        for (const Rect& r : c.neighbours)
            f.add(r);
        const Point d = f.liner->guideDragOfRect(c.dragged, Point(0, 0), DWCenterOfRect(c.dragged));
        EXPECT_FLOAT_EQ(d.y, c.expectedDeltaY) << c.name;
        EXPECT_FLOAT_EQ(d.x, 0) << c.name;
        EXPECT_EQ(f.liner->showVerticalDistanceGuide(), c.shown) << c.name;
    }

    // The boxes come from the rectangles as tested.
    LinerFixture f;
    f.add(Rect(150, 100, 60, 40));
    f.add(Rect(140, 246, 50, 40));
    f.liner->guideDragOfRect(Rect(165, 170, 70, 40), Point(0, 0), Point(200, 190));
    EXPECT_EQ(f.liner->verticalDistanceGuide1(), Rect(f.sx(255), 140, 10, 30));
    EXPECT_EQ(f.liner->verticalDistanceGuide2(), Rect(f.sx(255), 210, 10, 36));
    EXPECT_FLOAT_EQ(f.liner->rectRightEdges()[0], f.sx(215));
    EXPECT_FLOAT_EQ(f.liner->rectRightEdges()[1], f.sx(240));
    EXPECT_FLOAT_EQ(f.liner->rectRightEdges()[2], f.sx(195));

    // The same along x.
    LinerFixture g;
    g.add(Rect(100, 150, 40, 60));
    g.add(Rect(246, 140, 40, 50));
    const Point d = g.liner->guideDragOfRect(Rect(170, 165, 40, 70), Point(0, 0), Point(190, 200));
    EXPECT_FLOAT_EQ(d.x, 3);
    EXPECT_TRUE(g.liner->showHorizontalDistanceGuide());
    EXPECT_EQ(g.liner->horizontalDistanceGuide1(), Rect(g.sx(140), 245, 30, 10));
}

TEST(SmartGuideLiner, SubsetNearRectTable)
{
    LinerFixture f;
    const Rect r = f.onSheet(Rect(100, 100, 100, 100));
    auto touching = f.add(Rect(120, 60, 20, 40));     // bottom on r's top: not above
    auto acrossEdge = f.add(Rect(60, 50, 40, 20));    // right edge on r's left edge: above
    auto above = f.add(Rect(150, 20, 20, 20));        // above
    auto left = f.add(Rect(20, 150, 30, 30));         // left
    auto right = f.add(Rect(250, 120, 10, 10));       // right
    auto below = f.add(Rect(100, 201, 10, 10));       // below
    auto overlapping = f.add(Rect(150, 150, 100, 100));  // overlaps r: on no side
    const auto& all = f.sheet->elements();
    struct Case
    {
        int direction, limit;
        std::vector<Element*> expected;
    };
    const Case cases[] = {
        {NearRectAbove, 5, {acrossEdge.get(), above.get()}},
        {NearRectAbove, 1, {acrossEdge.get()}},
        {NearRectBelow, 5, {below.get()}},
        {NearRectLeft, 5, {left.get()}},
        {NearRectRight, 5, {right.get()}},
        {7, 5, {}},
        {NearRectAbove, 0, {}},
    };
    for (const Case& c : cases) {
        const auto subset = subsetNearRect(all, r, c.direction, c.limit);
        std::vector<Element*> got;
        for (const auto& e : subset)
            got.push_back(e.get());
        EXPECT_EQ(got, c.expected) << c.direction << " limit " << c.limit;
    }
    (void)touching;
    (void)overlapping;
}

TEST(SmartGuideLiner, OnlyTheTwoNearestNeighboursAboveTakePart)
{
    LinerFixture f;
    // Three above, in list order far, near, nearest; the dragged one is the outer one below.
    f.add(Rect(150, 20, 60, 20));   // far: first in the list, last by distance
    f.add(Rect(150, 70, 60, 40));
    f.add(Rect(150, 130, 60, 20));
    const Point d = f.liner->guideDragOfRect(Rect(150, 172, 60, 20), Point(0, 0), Point(180, 180));
    // Gaps 20 (near to nearest) and 22 (nearest to dragged): 2 < 5 snaps to 20.
    EXPECT_FLOAT_EQ(d.y, -2);
}

TEST(SmartGuideLiner, SwitchedOffLeavesDeltaAndGuides)
{
    LinerFixture f;
    f.liner->guideDragOfPoint(Point(304, 200), Point(0, 0));
    ASSERT_TRUE(f.liner->showSheetHorizontalGuide());
    f.settings->setSglEnabled(false);
    const Point d = f.liner->guideDragOfPoint(Point(304, 200), Point(0.5f, 0.25f));
    EXPECT_EQ(d, Point(0.5f, 0.25f));
    EXPECT_TRUE(f.liner->showSheetHorizontalGuide());
}

TEST(SmartGuideLiner, ContextIsForgottenWhenItsPanelOrSheetGoes)
{
    LinerFixture f;
    auto panel = f.addPanel(Rect(300, 100, 200, 200));
    auto other = f.add(Rect(20, 500, 40, 40));
    f.liner->guideDragOfPoint(Point(350, 240), Point(0, 0));
    ASSERT_EQ(f.liner->context(), panel.get());
    f.liner->comicWillRemoveElement(other.get());
    EXPECT_EQ(f.liner->context(), panel.get());
    f.liner->comicWillRemoveSheet(nullptr);
    EXPECT_EQ(f.liner->context(), panel.get());
    f.liner->comicWillRemoveElement(panel.get());
    EXPECT_EQ(f.liner->context(), nullptr);

    f.liner->guideDragOfPoint(Point(350, 240), Point(0, 0));
    ASSERT_EQ(f.liner->context(), panel.get());
    f.liner->comicWillRemoveSheet(f.sheet.get());
    EXPECT_EQ(f.liner->context(), nullptr);

    f.liner->guideDragOfPoint(Point(100, 600), Point(0, 0));
    ASSERT_EQ(f.liner->context(), f.sheet.get());
    f.liner->reset();
    EXPECT_EQ(f.liner->context(), nullptr);
}

TEST(SmartGuideLiner, ClearingRedrawsWhatTheGuideCovered)
{
    LinerFixture f;
    f.liner->guideDragOfPoint(Point(304, 200), Point(0, 0));
    ASSERT_TRUE(f.liner->showSheetHorizontalGuide());
    f.fixture.view.invalidated.clear();
    f.liner->clearGuideLines();
    EXPECT_FALSE(f.liner->showsAnyGuide());
    ASSERT_EQ(f.fixture.view.invalidated.size(), 1u);
    const Rect redrawn = f.fixture.view.invalidated[0];
    EXPECT_LE(MinX(redrawn), 305);
    EXPECT_GE(MaxX(redrawn), 307);
    EXPECT_GE(Height(redrawn), 792);
}

TEST(SmartGuideLiner, ComposedDeltaTakesTheGuidesWhereTheyChangedAnAxis)
{
    EXPECT_EQ(composeSnappedDelta(Point(3, 4), Point(1, 4), Point(9, 9)), Point(1, 9));
    EXPECT_EQ(composeSnappedDelta(Point(3, 4), Point(3, 4), Point(2, 6)), Point(2, 6));
    EXPECT_EQ(composeSnappedDelta(Point(3, 4), Point(5, 0), Point(2, 6)), Point(5, 0));
}

namespace {

// The editor of a panel that is being moved or resized.
class EditingEditor : public EditorServices
{
public:
    using EditorServices::EditorServices;
    int editingState() const override { return 2; }
};

} // namespace

TEST(SmartGuideLiner, APanelBeingEditedSnapsAgainstItsSheet)
{
    LinerFixture f;
    auto panel = f.addPanel(Rect(300, 100, 200, 200));
    // Inside the panel 4 points from its left edge, 2 from the sheet's centre.
    Point d = f.liner->guideDragOfPoint(Point(304, 250), Point(0, 0));
    EXPECT_EQ(f.liner->context(), panel.get());
    EXPECT_FLOAT_EQ(d.x, -4);
    panel->setEditor(std::make_shared<EditingEditor>(panel.get()));
    d = f.liner->guideDragOfPoint(Point(304, 250), Point(0, 0));
    EXPECT_EQ(f.liner->context(), f.sheet.get());
    EXPECT_FLOAT_EQ(d.x, 2);
    EXPECT_TRUE(f.liner->showSheetHorizontalGuide());
    panel->setEditor(nullptr);
}
