// The editor of a selection of several elements: handles around the unlocked elements, moves
// and scales of the whole selection as one undo step, align and spread, locks, the selection's
// change notice, and selections that span containers.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Canvas/MultiEditor.h"
#include "Canvas/PanelEditor.h"
#include "Model/Balloon.h"
#include "Model/Panel.h"
#include "Model/TailPart.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Sets up a sheet with loose elements or panels and a MultiEditor over a chosen selection. The
// helpers add the elements, selectMany puts the editor in charge, dragFrom plays the mouse, and
// canvasFrame and handlePixelsAround read the result from the model and from the screen.
// Coordinates passed in are relative to the sheet, whose own origin x0 is added or taken off by
// the helpers.
struct MultiFixture : EditorFixture
{
    MultiFixture() : EditorFixture(QSize(600, 500))
    {
        // Elements added later get their editors from these factories, so they are registered
        // before anything is put on the sheet.
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        x0 = sheet->frame().origin.x;
    }
    ~MultiFixture()
    {
        // The document holds plain pointers to the editor. They are cleared first so that nothing
        // reaches it while it is being taken down.
        document.currentEditor = nullptr;
        document.overlayEditor = nullptr;
        // A test may have made no editor, or have cleaned it already. Otherwise the editor first
        // gives up its observers and tracking area, then goes idle, and is cleaned last.
        if (multi && !multi->isClean()) {
            multi->editorWillBeReplaced();
            multi->setEditingState(Editor::kIdle);
            multi->clean();
        }
        for (const char* name : {"GroupElement", "Panel", "CompoundElement"})
            EditorServices::unregisterFactory(QString::fromLatin1(name));
    }

    // An element at (x, y) of the canvas (the sheet's frame origin taken off) or of the container.
    std::shared_ptr<Element> add(const Rect& r, ElementContext* in = nullptr)
    {
        // A frame inside a container is used as given, because it is already relative to that
        // container. Only frames on the sheet are shifted by x0.
        const Rect frame = in ? r : Rect(x0 + r.origin.x, r.origin.y, r.size.width, r.size.height);
        return addElement(in ? in : sheet.get(), frame, QColor(200, 40, 40));
    }
    // Adds a panel that can serve as a container: pass the returned context to add() and the
    // element's frame counts from the panel's corner.
    std::shared_ptr<ElementContext> addPanel(const Rect& r)
    {
        auto panel = makeModelObject<TestPanel>(&document.comic, Rect(x0 + r.origin.x, r.origin.y, r.size.width,
                                                                        r.size.height),
                                                sheet.get(), document.style());
        panel->setInitialized(true);
        sheet->addElement(panel);
        document.comic.insertObjectInElementsAtIndex(panel, document.comic.countOfElements());
        return panel;
    }
    // The document selects the elements and makes the multi-editor current, as it does.
    void selectMany(std::vector<std::shared_ptr<Element>> elements)
    {
        // The selection comes first, since the editor takes its members from the document. Later
        // calls to document.select reach the same editor through its observer, but another
        // selectMany makes a new one.
        document.select(std::move(elements));
        multi = std::make_shared<MultiEditor>(&document);
        multi->setView(&view);
        multi->setEditingState(Editor::kEditing);
        document.currentEditor = multi.get();
        // Being current brings the editor the input, and being the overlay gets it drawn.
        // handlePixelsAround switches only the second.
        document.overlayEditor = multi.get();
        settle();
    }
    Point handlePoint(int32_t id) const { return multi->_centerOfHandle(multi->_editorHandleWithID(id)); }
    // Presses, moves in four equal steps and releases at the target. A drag of 20 points passes 5,
    // 10, 15 and 20, so the last move is already at the target and the release adds no distance.
    // Code that reacts to each move is thus run several times per drag.
    void dragFrom(Point from, Point to, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        for (int step = 1; step <= 4; ++step)
            drag(Point(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4), modifiers);
        release(to, modifiers);
    }
    // A frame back on the canvas's x (the sheet's origin taken off).
    Rect canvasFrame(const std::shared_ptr<Element>& e) const
    {
        Rect r = e->frame();
        // An element in a panel keeps its frame relative to the panel, where x0 plays no part.
        if (e->context() == sheet.get())
            r.origin.x -= x0;
        return r;
    }
    // How many pixels of the viewport around the canvas point differ with the editor drawn.
    int handlePixelsAround(Point canvasPoint)
    {
        // Takes one picture without the overlay and one with it, so page content cancels out and
        // only what the editor draws is left. The overlay is put back for the second picture,
        // which leaves the fixture as it was.
        document.overlayEditor = nullptr;
        view.viewport()->update();
        const QImage without = grab();
        document.overlayEditor = multi.get();
        view.viewport()->update();
        const QImage with = grab();
        const QPoint c = viewportPoint(canvasPoint);
        // Only a box of 12 x 12 pixels around the point is compared, so other handles of the
        // selection do not count.
        return countDifferingPixels(with.copy(QRect(c.x() - 6, c.y() - 6, 12, 12)),
                                    without.copy(QRect(c.x() - 6, c.y() - 6, 12, 12)), 24);
    }

    std::shared_ptr<Sheet> sheet;
    float x0 = 0;
    std::shared_ptr<MultiEditor> multi;
};

}  // namespace

TEST(MultiEditorSelection, HandlesSurroundTheUnlockedTwoAndOnlyTheyMove)
{
    MultiFixture f;
    auto a = f.add(Rect(50, 50, 60, 40));
    auto b = f.add(Rect(150, 120, 50, 50));
    auto locked = f.add(Rect(300, 250, 40, 40));
    locked->setLocked(true);
    f.selectMany({a, b, locked});

    // The union of the unlocked pair: x from 50 to 200 and y from 50 to 170. With the locked
    // element it would reach to 340 and 290.
    expectRect(f.multi->frame(), Rect(50, 50, 150, 120));
    expectRect(f.multi->contentsBounds(), Rect(50, 50, 150, 120));
    // On screen: a handle at the unlocked pair's corners, none at the locked element's.
    EXPECT_GT(f.handlePixelsAround(Point(50, 50)), 10);
    EXPECT_GT(f.handlePixelsAround(Point(200, 170)), 10);
    EXPECT_EQ(f.handlePixelsAround(Point(340, 290)), 0);

    // A drag inside the locked element moves the unlocked two, as one undo step.
    f.dragFrom(Point(320, 270), Point(340, 300));
    // The drag was 20 right and 30 down, so both unlocked frames shift by exactly that and keep
    // their distance.
    expectRect(f.canvasFrame(a), Rect(70, 80, 60, 40));
    expectRect(f.canvasFrame(b), Rect(170, 150, 50, 50));
    expectRect(f.canvasFrame(locked), Rect(300, 250, 40, 40));
    // The locked element is still observed, although it neither moves nor counts for the frame.
    // Its unlocking could not be noticed otherwise.
    EXPECT_EQ(f.multi->observingElements().size(), 3u);
    expectRect(f.multi->frame(), Rect(70, 80, 150, 120));
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    expectRect(f.canvasFrame(a), Rect(50, 50, 60, 40));
    expectRect(f.canvasFrame(b), Rect(150, 120, 50, 50));
    // The handles followed the elements back.
    expectRect(f.multi->frame(), Rect(50, 50, 150, 120));
}

TEST(MultiEditorSelection, AllLockedShowsNoHandlesAndDoesNotScale)
{
    MultiFixture f;
    auto a = f.add(Rect(50, 50, 60, 40));
    auto b = f.add(Rect(150, 120, 50, 50));
    a->setLocked(true);
    b->setLocked(true);
    f.selectMany({a, b});
    EXPECT_TRUE(IsEmptyRect(f.multi->frame()));
    EXPECT_TRUE(IsEmptyRect(f.multi->contentsBounds()));
    // With an empty frame a handle still has a computed centre, but it must not be hit there.
    EXPECT_EQ(f.multi->handleUnderPoint(f.handlePoint(Editor::kResizeBottomRight)), nullptr);
    EXPECT_EQ(f.handlePixelsAround(Point(200, 170)), 0);
    // An empty rectangle sits at the origin, so handles drawn for it by mistake would show up
    // here.
    EXPECT_EQ(f.handlePixelsAround(Point(0, 0)), 0);
    // A press on the elements still lands on the editor but changes nothing.
    f.dragFrom(Point(200, 170), Point(240, 200));
    // The drag before this one starts at the corner where a handle would be if the elements were
    // unlocked. This one starts inside the first element, where a move would begin.
    f.dragFrom(Point(80, 70), Point(100, 90));
    expectRect(f.canvasFrame(a), Rect(50, 50, 60, 40));
    expectRect(f.canvasFrame(b), Rect(150, 120, 50, 50));
}

TEST(MultiEditorScaling, SideHandleScalesOneAxisAboutTheOppositeEdge)
{
    MultiFixture f;
    auto a = f.add(Rect(100, 100, 40, 20));
    auto b = f.add(Rect(160, 110, 40, 20));
    f.selectMany({a, b});
    expectRect(f.multi->frame(), Rect(100, 100, 100, 30));
    // The right middle handle 20 points right: x scaled by 1.2 about the left edge, y unchanged.
    const Point from = f.handlePoint(Editor::kResizeMiddleRight);
    // The 15 points down are there to be ignored: a side handle takes only the movement along its
    // own axis.
    f.dragFrom(from, Point(from.x + 20, from.y + 15));
    expectRect(f.canvasFrame(a), Rect(100, 100, 48, 20), 0.05f);
    // The second element starts 60 points from the fixed left edge, so it lands at 100 + 60 * 1.2
    // = 172, and its width of 40 becomes 48. Positions scale along with sizes, which keeps the
    // arrangement.
    expectRect(f.canvasFrame(b), Rect(172, 110, 48, 20), 0.05f);
    expectRect(f.multi->frame(), Rect(100, 100, 120, 30), 0.05f);
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    expectRect(f.canvasFrame(b), Rect(160, 110, 40, 20));

    // The bottom-left corner scales both axes about the top-right corner.
    const Point corner = f.handlePoint(Editor::kResizeBottomLeft);
    f.dragFrom(corner, Point(corner.x - 50, corner.y + 30));
    // The corner goes from (100, 130) to (50, 160), so the width grows from 100 to 150 and the
    // height from 30 to 60.
    expectRect(f.multi->frame(), Rect(50, 100, 150, 60), 0.05f);
    // Scaled by 1.5 and 2 about (200, 100): the right edge stays at 200 and the width becomes 60,
    // so x is 140. The top was 10 below the fixed edge and is now 20 below it.
    expectRect(f.canvasFrame(b), Rect(140, 120, 60, 40), 0.05f);
}

TEST(MultiEditorScaling, ShrinkingBelowTheFloorIsRefusedGrowingFromBelowIsAllowed)
{
    MultiFixture f;
    // 12 points wide.
    auto a = f.add(Rect(100, 100, 6, 30));
    auto b = f.add(Rect(106, 140, 6, 30));
    f.selectMany({a, b});
    const EditorHandle* right = f.multi->_editorHandleWithID(Editor::kResizeMiddleRight);
    // The middle of the left edge stays fixed while the right side is dragged. It remains valid
    // after the frames are changed below, because the left edge stays at 100 and the height is
    // unchanged.
    const Point anchor = f.handlePoint(Editor::kResizeMiddleLeft);
    // 12 - 4 = 8 is under the floor of 10 points, so the answer is a scale of 1 on both axes,
    // which means no change, and not a scale cut to fit the floor.
    const Size refused = f.multi->_calculateScaleFromNewDelta(Point(-4, 0), anchor, right, false);
    EXPECT_EQ(refused, Size(1, 1));
    // 11 points are still above the floor, so the scale is simply the new width over the old.
    const Size allowed = f.multi->_calculateScaleFromNewDelta(Point(-1, 0), anchor, right, false);
    EXPECT_NEAR(allowed.width, 11.0 / 12.0, 1e-5);
    EXPECT_EQ(allowed.height, 1.0f);
    // Dragged towards 8 points it stops at the floor.
    const Point from = f.handlePoint(Editor::kResizeMiddleRight);
    // The four moves ask for widths of 11, 10, 9 and 8. The last two are refused, which leaves the
    // selection at 10.
    f.dragFrom(from, Point(from.x - 4, from.y));
    expectRect(f.multi->frame(), Rect(100, 100, 10, 70), 0.05f);

    // Made 8 points wide some other way, it may grow again.
    a->setFrame(Rect(f.x0 + 100, 100, 4, 30));
    b->setFrame(Rect(f.x0 + 104, 140, 4, 30));
    // 9 points are under the floor too, but wider than the present 8. Refusing this would leave a
    // selection that is already too small stuck at its size.
    const Size grow = f.multi->_calculateScaleFromNewDelta(Point(1, 0), anchor, right, false);
    EXPECT_NEAR(grow.width, 9.0 / 8.0, 1e-5);
    const Point edge = f.handlePoint(Editor::kResizeMiddleRight);
    // The moves lead through widths of 10, 12, 14 and 16, so the first one already brings the
    // selection back to the floor.
    f.dragFrom(edge, Point(edge.x + 8, edge.y));
    expectRect(f.multi->frame(), Rect(100, 100, 16, 70), 0.05f);
}

TEST(MultiEditorScaling, KeptRatioFollowsTheSelectionsRatio)
{
    MultiFixture f;
    auto a = f.add(Rect(100, 100, 50, 25));
    auto b = f.add(Rect(150, 125, 50, 25));
    // One member that keeps its ratio is enough to bind the whole selection. The second element
    // does not ask for it.
    a->setMaintainAspectRatio(true);
    f.selectMany({a, b});
    EXPECT_TRUE(f.multi->shouldPreserveAspectRatioDuringResize());
    // The selection is 100 x 50. Dragged 100 points wider it doubles to 200 x 100, and since a
    // side handle fixes the middle of the opposite edge, y = 125 stays the centre and the top
    // moves up to 75.
    const Point from = f.handlePoint(Editor::kResizeMiddleRight);
    f.dragFrom(from, Point(from.x + 100, from.y));
    // Twice as wide and high, about the middle of the left edge.
    expectRect(f.multi->frame(), Rect(100, 75, 200, 100), 0.1f);
}

TEST(MultiEditorCommands, AlignEachCodeAsATable)
{
    // One command with the line it should align to. The codes 0 to 2 stand for top, middle and
    // bottom, and 3 to 5 for left, centre and right, which the checks below rely on when they pick
    // a measure or shift a code to the other axis.
    struct Case
    {
        int code;
        bool horizontalLine;  // alignHorizontallyTo (y) or alignVerticallyTo (x)
        float expected[3];    // the measure every element ends with
    };
    // Frames: (0, 10, 50, 20), (100, 60, 30, 40), (250, 30, 50, 100): x spans 0 ... 300, y 10 ... 130.
    const Case cases[] = {
        {MultiEditor::kAlignLeft, false, {0, 0, 0}},
        {MultiEditor::kAlignCenter, false, {150, 150, 150}},
        {MultiEditor::kAlignRight, false, {300, 300, 300}},
        {MultiEditor::kAlignTop, true, {10, 10, 10}},
        {MultiEditor::kAlignMiddle, true, {70, 70, 70}},
        {MultiEditor::kAlignBottom, true, {130, 130, 130}},
    };
    // Each case gets a fresh fixture, because an alignment changes the very frames that the next
    // one would start from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MultiFixture f;
        std::vector<std::shared_ptr<Element>> elements = {f.add(Rect(0, 10, 50, 20)), f.add(Rect(100, 60, 30, 40)),
                                                          f.add(Rect(250, 30, 50, 100))};
        f.selectMany(elements);
        const std::vector<Rect> before = {f.canvasFrame(elements[0]), f.canvasFrame(elements[1]),
                                          f.canvasFrame(elements[2])};
        if (c.horizontalLine)
            f.multi->alignHorizontallyTo(c.code);
        else
            f.multi->alignVerticallyTo(c.code);
        for (size_t i = 0; i < 3; ++i) {
            const Rect r = f.canvasFrame(elements[i]);
            // The measure is the edge or centre that the code names. The line comes from the whole
            // selection: the centre is (0 + 300) / 2 = 150 and the middle (10 + 130) / 2 = 70, not
            // an average of the elements' own centres.
            const float measure = c.horizontalLine
                                      ? (c.code == 0 ? MinY(r) : c.code == 1 ? MidY(r) : MaxY(r))
                                      : (c.code == 3 ? MinX(r) : c.code == 4 ? MidX(r) : MaxX(r));
            EXPECT_NEAR(measure, c.expected[i], 0.01);
            // The other axis and the size stay.
            EXPECT_EQ(r.size, before[i].size);
            if (c.horizontalLine)
                EXPECT_EQ(r.origin.x, before[i].origin.x);
            else
                EXPECT_EQ(r.origin.y, before[i].origin.y);
        }
        // A code of the other axis, or none, moves nothing.
        const Rect after = elements[1]->frame();
        // Adding or taking off 3 gives the matching code of the other axis, for example left (3)
        // becomes top (0). Each method must ignore codes outside its own three.
        if (c.horizontalLine)
            f.multi->alignHorizontallyTo(c.code + 3);
        else
            f.multi->alignVerticallyTo(c.code - 3);
        f.multi->alignVerticallyTo(9);
        EXPECT_EQ(elements[1]->frame(), after);
    }
}

TEST(MultiEditorCommands, SpreadGivesEvenMeasuresNotEvenGapsAndKeepsTheOuterElements)
{
    // One command with the measure expected for the element in between. The outer two have no
    // entry, since they must stay where they are.
    struct Case
    {
        int code;
        bool horizontally;
        float expectedMiddle;  // the middle element's measure
    };
    // Left edges 10, 50, 200 (the middle one listed last); widths 20, 100, 40; tops 0, 80, 300.
    const Case cases[] = {
        {MultiEditor::kAlignLeft, true, 105},                   // (10 + 200) / 2
        {MultiEditor::kAlignCenter, true, (20 + 220) / 2.0f},  // centres 20, 100, 220
        {MultiEditor::kAlignRight, true, (30 + 240) / 2.0f},   // right edges 30, 150, 240
        {MultiEditor::kAlignTop, false, 150},                  // tops 0, 80, 300
        {MultiEditor::kAlignMiddle, false, (10 + 320) / 2.0f},
        {MultiEditor::kAlignBottom, false, (20 + 340) / 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        MultiFixture f;
        auto first = f.add(Rect(10, 0, 20, 20));
        auto last = f.add(Rect(200, 300, 40, 40));
        auto middle = f.add(Rect(50, 80, 100, 20));
        // The middle element is listed last, so the method has to sort by position. Taken in
        // selection order, the wrong element would be treated as an outer one.
        f.selectMany({first, last, middle});
        const Rect firstBefore = first->frame(), lastBefore = last->frame();
        if (c.horizontally)
            f.multi->spreadHorizontallyTo(c.code);
        else
            f.multi->spreadVerticallyTo(c.code);
        // Compared exactly: the outer elements mark the ends of the range and must not even pick
        // up a rounding error.
        EXPECT_EQ(first->frame(), firstBefore);
        EXPECT_EQ(last->frame(), lastBefore);
        const Rect m = f.canvasFrame(middle);
        const float measure = c.horizontally ? (c.code == 3 ? MinX(m) : c.code == 4 ? MidX(m) : MaxX(m))
                                             : (c.code == 0 ? MinY(m) : c.code == 1 ? MidY(m) : MaxY(m));
        // For the left edges this is 105. Even gaps would give 65 instead: the space from 30 to
        // 200 less the width of 100 leaves 70, or 35 on each side.
        EXPECT_NEAR(measure, c.expectedMiddle, 0.01);
        EXPECT_EQ(m.size, Size(100, 20));
    }
}

TEST(MultiEditorCommands, SortingByEveryCodeAndTheSelectionsOrderForTies)
{
    MultiFixture f;
    auto a = f.add(Rect(100, 0, 10, 50));
    auto b = f.add(Rect(0, 100, 50, 10));
    auto c = f.add(Rect(0, 100, 50, 10));
    f.selectMany({a, b, c});
    // The result is 1, 0 or -1, as for a usual comparison. The first two elements differ in
    // opposite ways by left edge and top, and by width and height, so a mixed-up code would turn
    // the sign.
    EXPECT_EQ(MultiEditor::compareElementsFrames(a.get(), b.get(), MultiEditor::kAlignLeft), 1);
    EXPECT_EQ(MultiEditor::compareElementsFrames(a.get(), b.get(), MultiEditor::kAlignTop), -1);
    EXPECT_EQ(MultiEditor::compareElementsFrames(a.get(), b.get(), MultiEditor::kSortWidth), -1);
    EXPECT_EQ(MultiEditor::compareElementsFrames(a.get(), b.get(), MultiEditor::kSortHeight), 1);
    // A code that is not known makes any two elements equal, even when their frames differ in
    // every measure as here.
    EXPECT_EQ(MultiEditor::compareElementsFrames(a.get(), b.get(), 8), 0);
    EXPECT_EQ(MultiEditor::compareElementsFrames(b.get(), c.get(), MultiEditor::kAlignLeft), 0);
    // The last two elements have the same frame, so the sort must be stable to keep them in the
    // order of the selection. The first one has its left edge at 100 and goes to the end.
    const auto byLeft = f.multi->alignableElements(MultiEditor::kAlignLeft);
    ASSERT_EQ(byLeft.size(), 3u);
    EXPECT_EQ(byLeft[0], b);
    EXPECT_EQ(byLeft[1], c);
    EXPECT_EQ(byLeft[2], a);
    c->setLocked(true);
    // The locked element drops out and the others are sorted by top, 0 before 100. The list is
    // built afresh on each call, so the lock counts at once.
    EXPECT_EQ(f.multi->alignableElements(MultiEditor::kAlignTop), (std::vector<std::shared_ptr<Element>>{a, b}));
}

TEST(MultiEditorCommands, NothingAlignsOrSpreadsAcrossContainersNorWithOneUnlockedElement)
{
    MultiFixture f;
    auto panel = f.addPanel(Rect(200, 50, 200, 200));
    auto onSheet = f.add(Rect(10, 10, 40, 40));
    // This frame counts from the panel's corner, while the other two count from the canvas. Their
    // numbers cannot be compared, which is why the commands must refuse the mix.
    auto inPanel = f.add(Rect(30, 30, 40, 40), panel.get());
    auto other = f.add(Rect(100, 200, 40, 40));
    f.selectMany({onSheet, inPanel, other});
    const Rect s = onSheet->frame(), p = inPanel->frame(), o = other->frame();
    // All six codes go through both an align and a spread, each with the axis it belongs to, so
    // nothing is left unmoved merely because of a wrong code.
    for (int code : {3, 4, 5}) {
        f.multi->alignVerticallyTo(code);
        f.multi->spreadHorizontallyTo(code);
    }
    for (int code : {0, 1, 2}) {
        f.multi->alignHorizontallyTo(code);
        f.multi->spreadVerticallyTo(code);
    }
    EXPECT_EQ(onSheet->frame(), s);
    EXPECT_EQ(inPanel->frame(), p);
    EXPECT_EQ(other->frame(), o);

    // One unlocked element with a locked one: nothing to share out, nothing moves (no NaN).
    MultiFixture g;
    auto lone = g.add(Rect(10, 10, 40, 40));
    auto locked = g.add(Rect(200, 200, 40, 40));
    locked->setLocked(true);
    g.selectMany({lone, locked});
    // With a single movable element the even step would be zero divided by zero. The exact
    // comparison below would catch the result, because NaN is equal to nothing.
    for (int code : {3, 4, 5})
        g.multi->spreadHorizontallyTo(code);
    for (int code : {0, 1, 2})
        g.multi->spreadVerticallyTo(code);
    // A lone unlocked element must not be aligned to the locked one either: its right edge would
    // go from 50 to 240.
    g.multi->alignVerticallyTo(5);
    EXPECT_EQ(g.canvasFrame(lone), Rect(10, 10, 40, 40));
    EXPECT_EQ(g.canvasFrame(locked), Rect(200, 200, 40, 40));
}

TEST(MultiEditorSelection, ASelectionOverTwoPanelsNeitherMovesNorScales)
{
    MultiFixture f;
    auto left = f.addPanel(Rect(20, 20, 150, 150));
    auto right = f.addPanel(Rect(250, 20, 150, 150));
    auto a = f.add(Rect(20, 20, 50, 50), left.get());
    auto b = f.add(Rect(20, 20, 50, 50), right.get());
    f.selectMany({a, b});
    EXPECT_TRUE(f.document.selectionSpansContexts());
    // The left panel starts at (20, 20), so its element covers 40 to 90 on the canvas and the
    // press lands on it. The refusal therefore comes from the two containers and not from a missed
    // press.
    f.dragFrom(Point(60, 60), Point(90, 100));
    EXPECT_EQ(a->frame(), Rect(20, 20, 50, 50));
    EXPECT_EQ(b->frame(), Rect(20, 20, 50, 50));
    const Point corner = f.handlePoint(Editor::kResizeBottomRight);
    f.dragFrom(corner, Point(corner.x + 40, corner.y + 40));
    EXPECT_EQ(a->frame(), Rect(20, 20, 50, 50));
    EXPECT_EQ(b->frame(), Rect(20, 20, 50, 50));
    // Neither the drag of the elements nor that of the handle may leave an empty step that the
    // user would have to undo.
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}

TEST(MultiEditorSelection, TwoElementsInOnePanelMoveInsideIt)
{
    MultiFixture f;
    auto panel = f.addPanel(Rect(20, 20, 300, 300));
    auto a = f.add(Rect(20, 20, 50, 50), panel.get());
    auto b = f.add(Rect(100, 40, 50, 50), panel.get());
    f.selectMany({a, b});
    EXPECT_FALSE(f.document.selectionSpansContexts());
    // The editor's frame is in canvas coordinates although the members' frames are relative to the
    // panel: the panel's (20, 20) is added, giving x from 40 to 170 and y from 40 to 110.
    expectRect(f.multi->frame(), Rect(40, 40, 130, 70));
    f.dragFrom(Point(60, 60), Point(90, 100));
    // Moving must not hand the element over to another container, or its frame would be counted
    // from a different corner.
    EXPECT_EQ(a->context(), panel.get());
    // The drag of (30, 40) on the canvas is the same distance inside the panel, so it is added to
    // (20, 20) directly.
    EXPECT_EQ(a->frame(), Rect(50, 60, 50, 50));
    EXPECT_EQ(b->frame(), Rect(130, 80, 50, 50));
    expectRect(f.multi->frame(), Rect(70, 80, 130, 70));
}

TEST(MultiEditorSelection, LockingAMemberUpdatesTheHandlesAtOnce)
{
    MultiFixture f;
    auto a = f.add(Rect(50, 50, 60, 40));
    auto b = f.add(Rect(150, 120, 50, 50));
    auto c = f.add(Rect(300, 250, 40, 40));
    f.selectMany({a, b, c});
    expectRect(f.multi->frame(), Rect(50, 50, 290, 240));
    EXPECT_GT(f.handlePixelsAround(Point(340, 290)), 10);
    // Read after the selection is set up, so that only the notices caused by the lock are counted.
    const int updates = f.document.selectionUpdates;
    c->setLocked(true);
    // No event-loop pass in between: the frame, the redraw area and the handles follow at once.
    expectRect(f.multi->frame(), Rect(50, 50, 150, 120));
    // Handles reach beyond the frame they sit on, so the area to redraw must cover them too. A
    // smaller one would leave parts of them behind on the screen.
    EXPECT_TRUE(ContainsRect(f.multi->redrawRect(), f.multi->_rectForHandle(
                                                        f.multi->_editorHandleWithID(Editor::kResizeBottomRight))));
    // Exactly one notice for one lock, neither missing nor repeated for each member.
    EXPECT_EQ(f.document.selectionUpdates, updates + 1);
    EXPECT_EQ(f.handlePixelsAround(Point(340, 290)), 0);
    EXPECT_GT(f.handlePixelsAround(Point(200, 170)), 10);
    // A move of a member by someone else moves the handles too.
    a->setFrameOrigin(Point(f.x0 + 20, 50));
    // The first element now starts at 20, so the frame runs from there to the second one's right
    // edge at 200, which is 180 wide.
    expectRect(f.multi->frame(), Rect(20, 50, 180, 120));
}

TEST(MultiEditorSelection, FollowsTheSelectionUntilReplaced)
{
    MultiFixture f;
    auto a = f.add(Rect(50, 50, 60, 40));
    auto b = f.add(Rect(150, 120, 50, 50));
    auto c = f.add(Rect(300, 250, 40, 40));
    // Others may observe the frame as well, so their number is taken before the editor exists and
    // the checks below look only at the difference.
    const int others = a->observerCount(u"frame"_s);
    f.selectMany({a, b});
    EXPECT_EQ(f.document.selectionObservers.size(), 1u);
    EXPECT_EQ(a->observerCount(u"frame"_s), others + 1);
    // The same editor stays in place and has to take up the added member from the document's
    // notice.
    f.document.select({a, b, c});
    EXPECT_EQ(f.multi->observingElements().size(), 3u);
    expectRect(f.multi->frame(), Rect(50, 50, 290, 240));
    f.document.select({b, c});
    // An element that leaves the selection must be let go at once. Otherwise its later moves would
    // still reach an editor it no longer belongs to.
    EXPECT_EQ(a->observerCount(u"frame"_s), others);
    expectRect(f.multi->frame(), Rect(150, 120, 190, 170));
    EXPECT_TRUE(f.multi->containsPoint(Point(320, 270)));
    // This point lies in the element that was just dropped. It is still on the page but no longer
    // counts for the editor.
    EXPECT_FALSE(f.multi->containsPoint(Point(60, 60)));

    // The count includes areas of other editors, so the check further down expects one fewer and
    // not none.
    const int areas = int(f.view.trackingAreas().size());
    ASSERT_NE(f.multi->trackingAreaIdentifier(), 0);
    // This call has to undo all three ties: the observer on the document, those on the members,
    // and the tracking area in the view.
    f.multi->editorWillBeReplaced();
    EXPECT_TRUE(f.document.selectionObservers.empty());
    EXPECT_TRUE(f.multi->observingElements().empty());
    EXPECT_EQ(b->observerCount(u"frame"_s), others);
    EXPECT_EQ(int(f.view.trackingAreas().size()), areas - 1);
    f.document.select({a, c});
    // A new selection finds no observer any more, so the replaced editor must not pick up members
    // again.
    EXPECT_TRUE(f.multi->observingElements().empty());
}

TEST(MultiEditorSelection, SelectedPanelsTakeTheirBalloonsAlongOnce)
{
    MultiFixture f;
    // Makes a real Panel, unlike addPanel, and tells the view about it as well. The frame is again
    // relative to the sheet.
    auto make = [&f](const Rect& r) {
        auto panel = makeModelObject<Panel>(&f.document.comic, Rect(f.x0 + r.origin.x, r.origin.y, r.size.width,
                                                                      r.size.height),
                                            f.sheet.get(), f.document.style());
        f.sheet->addElement(panel);
        f.document.comic.insertObjectInElementsAtIndex(panel, f.document.comic.countOfElements());
        f.view.comicDidAddElement(panel.get());
        return panel;
    };
    auto left = make(Rect(20, 150, 150, 150));
    auto right = make(Rect(200, 150, 150, 150));
    // The default tail's tip lies 40 points right of the balloon's left edge and at its bottom.
    auto balloon = makeModelObject<Balloon>(Rect(f.x0 + 30, 80, 200, 100), f.sheet.get(), f.document.style());
    f.sheet->addElement(balloon);
    f.document.comic.insertObjectInElementsAtIndex(balloon, f.document.comic.countOfElements());
    auto tail = std::dynamic_pointer_cast<TailPart>(balloon->firstPartOfClass(TailPart::staticMetaObject));
    ASSERT_NE(tail, nullptr);
    const Point tip = tail->convertPointFromPart(tail->head());
    // Guards the setup: the balloon covers x 30 to 230 and y 80 to 180, so its tip lies near (70,
    // 180), inside the left panel's 20 to 170 by 150 to 300. Should the default tail change, this
    // fails first and explains the rest.
    ASSERT_TRUE(left->containsPoint(Point(f.x0 + 30 + tip.x, 80 + tip.y)));
    f.selectMany({left, right});
    // The balloon is not selected. It is attracted because its tail points into one of the
    // selected panels, and it is listed once.
    EXPECT_EQ(f.multi->determineAttractedElements(), (std::vector<std::shared_ptr<Element>>{balloon}));
    const Rect before = balloon->frame();
    f.dragFrom(Point(100, 250), Point(130, 270));
    EXPECT_EQ(left->frame().origin, Point(f.x0 + 50, 170));
    EXPECT_EQ(right->frame().origin, Point(f.x0 + 230, 170));
    // The balloon goes exactly as far as the panels, 30 right and 20 down. Carried along a second
    // time it would end 60 right and 40 down.
    EXPECT_EQ(balloon->frame().origin, Point(before.origin.x + 30, before.origin.y + 20));
    // Panels and follower share one step, so an undo cannot part the balloon from its panel.
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    // A balloon selected with the panels moves as a member, not again as a follower.
    f.selectMany({left, right, balloon});
    // Members are left out of the followers, because a balloon in both lists would be moved twice.
    EXPECT_TRUE(f.multi->determineAttractedElements().empty());
    f.dragFrom(Point(130, 270), Point(140, 270));
    // Measured from the very first position: the 30 points of the first drag and 10 of this one,
    // with y left at the earlier 20.
    EXPECT_EQ(balloon->frame().origin, Point(before.origin.x + 40, before.origin.y + 20));
}
