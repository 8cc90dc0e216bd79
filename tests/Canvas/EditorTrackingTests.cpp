// Presses, drags and releases on editors, driven by mouse and key events through the canvas and
// checked as model state, undo steps and the document's XML.
#include "EditorTestSupport.h"

#include "Foundation/DWXMLArchiver.h"
#include "Foundation/DrawingContext.h"
#include "Model/ViewSettings.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The archive stamps the current revision with the time; a fixed date keeps two archives taken
// on either side of a second's turn comparable.
QByteArray xmlOf(const Comic& comic)
{
    // The date is set only around the archiving call and reset to nullopt afterwards, so the fixed
    // value does not leak into archives made elsewhere. The call on the next line has to stay
    // between the two.
    Comic::setRevisionDateForTesting(u"2026-01-02 03:04:05 +0000"_s);
    const QByteArray xml = DWXMLArchiver::archivedDataWithRootObject(&comic);
    Comic::setRevisionDateForTesting(std::nullopt);
    return xml;
}

// Returns a panel that is known in three places: the sheet's elements, the end of the comic's
// element list and the view. The angle and the initialized flag are set before any of them sees
// the panel, and the view is told last, when the model is complete.
std::shared_ptr<TestPanel> addPanel(EditorFixture& f, Sheet* sheet, const Rect& frame, float angle = 0)
{
    auto panel = makeModelObject<TestPanel>(&f.document.comic, frame, sheet, f.document.style());
    panel->setInitialized(true);
    panel->setAngle(angle);
    sheet->addElement(panel);
    f.document.comic.insertObjectInElementsAtIndex(panel, f.document.comic.countOfElements());
    f.view.comicDidAddElement(panel.get());
    return panel;
}

// The canvas point of a point of the element's container.
Point canvasPointOf(EditorFixture& f, const Element& element, Point inContainer)
{
    // An element with no context, or with the sheet as its context, already has its frame in sheet
    // coordinates. In any other container, such as a turned panel, the point must first go through
    // the container's conversion, or the canvas point would be wrong by the container's offset and
    // angle.
    Point p = inContainer;
    if (const ElementContext* context = element.context(); context && !context->isSheet())
        p = context->convertPointFromContextToSheet(p);
    return f.view.convertPointFromSheet(p, element.sheet());
}

Point centreInCanvas(EditorFixture& f, const Element& element)
{
    // The frame is in the container's coordinates, so this stays correct while a drag moves the
    // element from one container to another. Tests can call it again after a reparenting and
    // compare the result with the pointer.
    return canvasPointOf(f, element, DWCenterOfRect(element.frame()));
}

// An editor of a fixed frame in canvas coordinates.
class FrameEditor : public Editor
{
public:
    explicit FrameEditor(Rect frame) : _frame(frame) {}
    Rect frame() const override { return _frame; }
    // Moves the frame at once and keeps the delta, so a test can check both where the editor ended
    // up and how many moves brought it there. The optional point is ignored.
    void _moveContentsByDelta(Point delta, std::optional<Point>) override
    {
        _frame.origin.x += delta.x;
        _frame.origin.y += delta.y;
        moves.push_back(delta);
    }
    // One entry for each move, in order of arrival. It stays empty when a press and drag never
    // moved the contents.
    std::vector<Point> moves;

private:
    Rect _frame;
};

}  // namespace

// Two gestures run one after the other, sheet to panel and panel to sheet, with an archive taken
// before the first and one between them. The undo steps are then taken back in reverse order and
// compared with those archives, which catches leftovers that the frame and context alone would not
// show.
TEST(EditorTracking, ADragIntoAPanelAndOutIsOneUndoStepEach)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    // Frames on a sheet are measured in a space where the sheet's left edge is at x0, not at 0, so
    // x0 is added to every x given for an element on the sheet.
    const float x0 = sheet->frame().origin.x;
    auto panel = addPanel(f, sheet.get(), Rect(x0 + 200, 50, 150, 150));
    auto element = f.addElement(sheet.get(), Rect(x0 + 20, 20, 60, 40), Qt::red);
    auto editor = f.editorOf(element);
    ASSERT_NE(editor, nullptr);
    f.document.currentEditor = editor.get();
    f.settle();
    const QByteArray before = xmlOf(f.document.comic);

    const Point start = centreInCanvas(f, *element);
    f.press(start);
    EXPECT_EQ(editor->editingState(), Editor::kEditing);
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::Moving);
    // Moves the element's left edge from x0 + 20 to x0 + 120 and its right edge to x0 + 180. The
    // panel starts at x0 + 200, so this first drag must leave the element on the sheet.
    f.drag(Point(start.x + 100, start.y + 30));
    EXPECT_EQ(element->context(), sheet.get());
    EXPECT_EQ(element->frame().origin, Point(x0 + 120, 50));
    const Point inside = centreInCanvas(f, *panel);
    f.drag(inside);
    EXPECT_EQ(element->context(), panel.get());
    // The element stays under the pointer: its centre is where the pointer is.
    EXPECT_NEAR(centreInCanvas(f, *element).x, inside.x, 0.01);
    EXPECT_NEAR(centreInCanvas(f, *element).y, inside.y, 0.01);
    f.release(inside);
    EXPECT_TRUE(editor->contextChangedAtRelease);
    EXPECT_TRUE(editor->receivedDragAtRelease);
    // The drag's own flag reads false once the release is over, so the change of context has to be
    // checked through contextChangedAtRelease.
    EXPECT_FALSE(editor->contextChangedDuringDrag());
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::NoInteraction);
    EXPECT_EQ(editor->editingState(), Editor::kEditing);
    EXPECT_FALSE(f.view.inDragSession());
    const QByteArray inPanel = xmlOf(f.document.comic);

    // Back out onto the sheet.
    f.press(inside);
    // The panel's centre is at x0 + 275 and its left edge at x0 + 200. Going 150 to the left puts
    // the pointer at x0 + 125, outside the panel but still on the sheet.
    f.drag(Point(inside.x - 150, inside.y + 50));
    f.release(Point(inside.x - 150, inside.y + 50));
    EXPECT_EQ(element->context(), sheet.get());
    EXPECT_TRUE(editor->contextChangedAtRelease);

    // The first undo takes back only the second gesture, so the document must match the archive
    // taken between the two.
    f.document.undo.undo();
    EXPECT_EQ(element->context(), panel.get());
    EXPECT_EQ(xmlOf(f.document.comic), inPanel);
    f.document.undo.undo();
    EXPECT_EQ(element->context(), sheet.get());
    EXPECT_EQ(element->frame(), Rect(x0 + 20, 20, 60, 40));
    EXPECT_EQ(xmlOf(f.document.comic), before);
    // The first gesture had two drag events and a change of container, yet nothing is left after
    // two undos. This also shows that adding the panel and the element put no steps on the stack.
    EXPECT_FALSE(f.document.undo.canUndo());
}

TEST(EditorTracking, APressWithoutMotionReleasesAndOutsideTheRedrawRectangleIsRefused)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.addElement(sheet.get(), Rect(x0 + 20, 20, 60, 40), Qt::red);
    auto editor = f.editorOf(element);
    f.document.currentEditor = editor.get();
    f.settle();

    // Outside: refused, nothing changes.
    CanvasEvent event;
    // Calls the editor directly with one of its own handles, so the refusal can come only from the
    // point: (300, 250) is far from the element's frame, which ends near (80, 60).
    EXPECT_FALSE(editor->processMouseDownAtPoint(Point(300, 250), editor->_editorHandleWithID(Editor::kResizeTopLeft),
                                                 event));
    EXPECT_EQ(editor->editingState(), Editor::kIdle);
    EXPECT_FALSE(f.view.inDragSession());

    const Point start = centreInCanvas(f, *element);
    // Press and release at the same point with no drag between them. Such a click must not leave
    // an undo step that changes nothing.
    f.press(start);
    f.release(start);
    EXPECT_FALSE(editor->receivedDragAtRelease);
    EXPECT_EQ(element->frame(), Rect(x0 + 20, 20, 60, 40));
    EXPECT_FALSE(f.document.undo.canUndo());
}

// Both hooks receive a rectangle and the delta wanted for it, and return the delta to apply. The
// test follows how the part of the motion that the grid holds back is carried over to later drags.
TEST(EditorTracking, AGridHeldDragCatchesUpOnceThePointerHasGoneFarEnough)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.addElement(sheet.get(), Rect(x0 + 20, 20, 60, 40), Qt::red);
    auto editor = f.editorOf(element);
    f.document.currentEditor = editor.get();
    // A grid of 10 points in canvas coordinates: the rectangle's origin lands on it.
    f.view.gridOfRect = [](const Rect& r, Point d) {
        // For an origin at 20, a wanted delta of 3 gives round(2.3) * 10 = 20 and so no motion,
        // while a delta of 6 gives round(2.6) * 10 = 30 and so a motion of 10.
        return Point(std::round((r.origin.x + d.x) / 10) * 10 - r.origin.x,
                     std::round((r.origin.y + d.y) / 10) * 10 - r.origin.y);
    };
    // The smart guides catch nothing, except a y guide at canvas y 33 for the top edge.
    f.view.guideOfRect = [](const Rect& r, Point d) {
        // Catches only when the top edge would land less than 2 points from 33. Otherwise the
        // delta comes back unchanged, which stands for no guide found.
        return std::fabs(r.origin.y + d.y - 33) < 2 ? Point(d.x, 33 - r.origin.y) : d;
    };
    f.settle();
    const Point start = centreInCanvas(f, *element);
    const Rect origin = f.view.convertElementFrameToView(element.get());
    // All the grid numbers below start from this canvas origin, so the test stops here if it does
    // not hold.
    ASSERT_EQ(origin.origin, Point(20, 20));

    f.press(start);
    f.drag(Point(start.x + 3, start.y));
    EXPECT_EQ(f.view.convertElementFrameToView(element.get()).origin, Point(20, 20));
    // The previous point stays at the press because nothing moved. The next drag therefore
    // measures 6 points rather than 3; if the point followed the pointer, a slow drag in steps of
    // 3 would be rounded back to 20 each time and the element would never move.
    EXPECT_EQ(*editor->previousDragPoint(), start);
    f.drag(Point(start.x + 6, start.y));
    EXPECT_EQ(f.view.convertElementFrameToView(element.get()).origin, Point(30, 20));
    // The point advances by the applied 10, not by the pointer's 6, and so runs ahead of the
    // pointer. The next drag, to 22, then measures 12: 30 + 12 = 42 rounds to 40.
    EXPECT_EQ(*editor->previousDragPoint(), Point(start.x + 10, start.y));
    f.drag(Point(start.x + 22, start.y));
    EXPECT_EQ(f.view.convertElementFrameToView(element.get()).origin, Point(40, 20));
    // The smart guide wins on y over the grid.
    f.drag(Point(start.x + 22, start.y + 12));
    // The wanted top edge is 20 + 12 = 32. The grid alone would give 30, but 32 is within 2 of the
    // guide at 33, so y becomes 33 while x stays on the grid at 40.
    EXPECT_EQ(f.view.convertElementFrameToView(element.get()).origin, Point(40, 33));
    f.release(Point(start.x + 22, start.y + 12));
    EXPECT_GE(f.view.guideClears, 1);
}

// Uses a real GridSnapper in place of the hooks. The element starts at 22 and 27, and the snapping
// is checked against the snapper's own offset for the sheet.
TEST(EditorTracking, TheWindowsGridHoldsTheDraggedElementOnItsLines)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.addElement(sheet.get(), Rect(x0 + 22, 27, 60, 40), Qt::red);
    auto editor = f.editorOf(element);
    f.document.currentEditor = editor.get();
    const std::shared_ptr<ViewSettings> settings = f.document.comic.viewSettings();
    settings->setGridSpacingInterval(10);
    settings->setSnapEnabled(true);
    f.document.gridSnapper = std::make_unique<GridSnapper>(&f.view, settings);
    f.settle();
    const Point offset = f.document.gridSnapper->_snapOffsetForSheet(sheet.get());
    const auto onLine = [&](float value, float origin) {
        // A value a hair below a line leaves a remainder close to 10 instead of 0, so both ends of
        // the range count as being on the line. The absolute value is needed because fmod keeps
        // the sign of its first argument.
        const float r = std::fmod(std::fabs(value - origin), 10.0f);
        return r < 1e-3f || r > 10 - 1e-3f;
    };

    const Point start = centreInCanvas(f, *element);
    f.press(start);
    // The steps are offsets from the press point, not from one another, so each position is
    // compared with the unsnapped one without adding up earlier errors.
    for (const Point step : {Point(2, 1), Point(7, 3), Point(18, 16), Point(31, 24)}) {
        f.drag(Point(start.x + step.x, start.y + step.y));
        const Rect r = f.view.convertElementFrameToView(element.get());
        SCOPED_TRACE(StringFromRect(r).toStdString());
        // Either edge may be the one that snapped. With a width of 60 and a height of 40, both
        // multiples of the spacing, the opposite edge lands on a line as well.
        EXPECT_TRUE(onLine(MinX(r), offset.x) || onLine(MaxX(r), offset.x));
        EXPECT_TRUE(onLine(MinY(r), offset.y) || onLine(MaxY(r), offset.y));
        // Never further from the pointer than half a spacing on each axis.
        EXPECT_LE(std::fabs(MinX(r) - (f.view.convertRectFromSheet(Rect(x0 + 22, 27, 60, 40), sheet.get()).origin.x +
                                       step.x)),
                  5.0f);
    }
    f.release(Point(start.x + 31, start.y + 24));
    f.document.undo.undo();
    EXPECT_EQ(element->frame(), Rect(x0 + 22, 27, 60, 40));
}

// Checks the geometry functions directly, without events or a document, so a failure here points
// to the arithmetic rather than to the tracking.
TEST(EditorTracking, ResizedRectanglesForEveryHandle)
{
    FrameEditor editor(Rect(0, 0, 10, 10));
    const Rect r(100, 100, 50, 40);
    struct Row
    {
        int32_t id;
        Point delta;
        Rect expected;
    };
    // Each handle moves only the edges it touches, and the component of the delta across a middle
    // handle is dropped. When an edge would pass the opposite one the size stops at 5: for the
    // top-left handle with (100, 100), the right edge 150 and bottom edge 140 stay, giving an
    // origin of (145, 135).
    const Row rows[] = {
        {Editor::kResizeTopLeft, Point(10, 6), Rect(110, 106, 40, 34)},
        {Editor::kResizeTopMiddle, Point(10, 6), Rect(100, 106, 50, 34)},
        {Editor::kResizeTopRight, Point(10, 6), Rect(100, 106, 60, 34)},
        {Editor::kResizeMiddleRight, Point(10, 6), Rect(100, 100, 60, 40)},
        {Editor::kResizeBottomRight, Point(10, 6), Rect(100, 100, 60, 46)},
        {Editor::kResizeBottomMiddle, Point(10, 6), Rect(100, 100, 50, 46)},
        {Editor::kResizeBottomLeft, Point(10, 6), Rect(110, 100, 40, 46)},
        {Editor::kResizeMiddleLeft, Point(10, 6), Rect(110, 100, 40, 40)},
        // Past the opposite edge: the minimum, with that edge fixed.
        {Editor::kResizeTopLeft, Point(100, 100), Rect(145, 135, 5, 5)},
        {Editor::kResizeBottomRight, Point(-100, -100), Rect(100, 100, 5, 5)},
        {Editor::kResizeMiddleLeft, Point(100, 0), Rect(145, 100, 5, 40)},
        {Editor::kResizeTopMiddle, Point(0, 100), Rect(100, 135, 50, 5)},
    };
    for (const Row& row : rows) {
        // Puts the handle's four-character code into the failure message, so a failing row can be
        // told from the others.
        SCOPED_TRACE(fourCharCodeString(row.id).toStdString());
        EXPECT_EQ(editor._resizeElementRect(r, row.delta, editor._editorHandleWithID(row.id)), row.expected);
    }
    ButtonHandle button(fourCharCode("butn"), &editor);
    // A button is not a resize handle, so the rectangle must come back unchanged whatever the
    // delta.
    EXPECT_EQ(editor._resizeElementRect(r, Point(10, 10), &button), r);

    // The ratio correction, ratio 2.
    const Rect wide(0, 0, 240, 105);
    // On a corner the larger component of the motion decides. With (40, 5) the width leads and the
    // height becomes 240 / 2 = 120; with (4, 5) the height leads and the width becomes 105 * 2 =
    // 210.
    EXPECT_EQ(Editor::_rectFromRect(wide, 2, editor._editorHandleWithID(Editor::kResizeBottomRight), Point(40, 5)),
              Rect(0, 0, 240, 120));
    EXPECT_EQ(Editor::_rectFromRect(wide, 2, editor._editorHandleWithID(Editor::kResizeBottomRight), Point(4, 5)),
              Rect(0, 0, 210, 105));
    // A middle handle has its leading side fixed by the edge it moves. The width leads here
    // although the delta is all vertical, and for the bottom handle the height leads although the
    // delta is all horizontal.
    EXPECT_EQ(Editor::_rectFromRect(wide, 2, editor._editorHandleWithID(Editor::kResizeMiddleRight), Point(0, 50)),
              Rect(0, 0, 240, 120));
    EXPECT_EQ(Editor::_rectFromRect(wide, 2, editor._editorHandleWithID(Editor::kResizeBottomMiddle), Point(50, 0)),
              Rect(0, 0, 210, 105));

    // Directions for the grid.
    EXPECT_EQ(editor._dragVectorForHandle(editor._editorHandleWithID(Editor::kResizeMiddleLeft), false), Point(-1, 0));
    EXPECT_EQ(editor._dragVectorForHandle(editor._editorHandleWithID(Editor::kResizeTopMiddle), true), Point(0, -1));
    // With false a corner has no single direction and yields the zero vector. The edge handles
    // yield their outward direction with either value of the flag.
    EXPECT_EQ(editor._dragVectorForHandle(editor._editorHandleWithID(Editor::kResizeBottomRight), false), Point(0, 0));
    FrameEditor wideEditor(Rect(0, 0, 200, 100));
    wideEditor.setOriginalAspectRatio(2);
    // With true and an aspect ratio set, a corner does get a direction, pointing away from the
    // opposite corner: both components are positive for bottom right and negative for top left.
    EXPECT_EQ(wideEditor._dragVectorForHandle(wideEditor._editorHandleWithID(Editor::kResizeBottomRight), true),
              Point(1, 0.25f));
    EXPECT_EQ(wideEditor._dragVectorForHandle(wideEditor._editorHandleWithID(Editor::kResizeTopLeft), true),
              Point(-1, -0.25f));
}

// Runs the resizing through real presses and drags, and undoes each gesture so that the second
// starts again from the 200 by 100 frame.
TEST(EditorTracking, ResizeDragsKeepTheOppositeEdgeAndTheRatioWithShift)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.addElement(sheet.get(), Rect(x0 + 50, 50, 200, 100), Qt::red);
    auto editor = f.editorOf(element);
    f.document.currentEditor = editor.get();
    // No earlier press has brought this editor into the editing state, so it is set by hand before
    // the handles are used.
    editor->setEditingState(Editor::kEditing);
    f.settle();

    // The left handle dragged past the right edge: the minimum width, the right edge fixed.
    const Point left = canvasPointOf(f, *element, Point(x0 + 50, 100));
    f.press(left);
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::Moving);
    // The pointer goes from x0 + 50 to x0 + 350, well past the right edge at x0 + 250. The width
    // stops at 5 and the left edge at x0 + 245.
    f.drag(Point(left.x + 300, left.y));
    EXPECT_EQ(element->frame(), Rect(x0 + 245, 50, 5, 100));
    // The view was given the middle-left handle's direction, the same vector that
    // _dragVectorForHandle returns for it.
    EXPECT_EQ(f.view.lastAlongVector, Point(-1, 0));
    f.release(Point(left.x + 300, left.y));
    f.document.undo.undo();
    EXPECT_EQ(element->frame(), Rect(x0 + 50, 50, 200, 100));

    // Shift on the bottom-right corner: mostly horizontal motion sets the width, height = width / 2.
    const Point corner = canvasPointOf(f, *element, Point(x0 + 250, 150));
    f.press(corner, Qt::ShiftModifier);
    // Without the ratio the size would be 240 by 105. As 40 is larger than 5 the width leads, and
    // the height becomes 240 / 2 = 120 while the top-left corner stays.
    f.drag(Point(corner.x + 40, corner.y + 5), Qt::ShiftModifier);
    EXPECT_EQ(element->frame(), Rect(x0 + 50, 50, 240, 120));
    f.release(Point(corner.x + 40, corner.y + 5), Qt::ShiftModifier);
    f.document.undo.undo();
    EXPECT_EQ(element->frame(), Rect(x0 + 50, 50, 200, 100));
}

TEST(EditorTracking, FollowersGoToTheSheetUnderThePointerButNeverIntoAPanel)
{
    EditorFixture f(QSize(1000, 400));
    auto first = f.document.addSheet(Size(400, 300));
    auto second = f.document.addSheet(Size(400, 300));
    const float a0 = first->frame().origin.x;
    const float b0 = second->frame().origin.x;
    auto panel = addPanel(f, second.get(), Rect(b0 + 100, 50, 200, 200));
    auto element = f.addElement(first.get(), Rect(a0 + 20, 20, 60, 40), Qt::red);
    auto follower = f.addElement(first.get(), Rect(a0 + 20, 100, 30, 30), Qt::blue);
    auto editor = f.editorOf(element);
    // Set before the press, so that the follower is in place when the gesture begins.
    editor->attract = {follower};
    f.document.currentEditor = editor.get();
    f.settle();
    const QByteArray before = xmlOf(f.document.comic);

    const Point start = centreInCanvas(f, *element);
    const Point target = centreInCanvas(f, *panel);
    f.press(start);
    f.drag(target);
    EXPECT_EQ(element->context(), panel.get());
    // One pointer position gives two containers: the dragged element enters the panel, while its
    // follower stops at the sheet that holds the panel.
    EXPECT_EQ(follower->context(), second.get());
    // The follower moved with the pointer on the page.
    const Point moved = f.view.convertElementFrameToView(follower.get()).origin;
    // The starting canvas position is worked out from the original frame and the first sheet,
    // because by now the follower's own frame belongs to the second sheet.
    const Point was = f.view.convertRectFromSheet(Rect(a0 + 20, 100, 30, 30), first.get()).origin;
    EXPECT_NEAR(moved.x - was.x, target.x - start.x, 0.01);
    EXPECT_NEAR(moved.y - was.y, target.y - start.y, 0.01);
    f.release(target);
    // The release ends the attraction, so a later drag does not pull along followers from this
    // one.
    EXPECT_TRUE(editor->attractedElements().empty());

    // The dragged element and its follower crossed to another sheet in one gesture, so one undo
    // must bring both back.
    f.document.undo.undo();
    EXPECT_EQ(element->context(), first.get());
    EXPECT_EQ(follower->context(), first.get());
    EXPECT_EQ(xmlOf(f.document.comic), before);
}

TEST(EditorTracking, FollowersMoveByThePointersMotionWhateverTheDraggedElementsTurn)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto turned = addPanel(f, sheet.get(), Rect(x0 + 100, 50, 200, 200), 90);
    auto inner = f.addElement(turned.get(), Rect(20, 20, 40, 40), Qt::red);
    auto follower = f.addElement(sheet.get(), Rect(x0 + 10, 260, 20, 20), Qt::blue);
    auto editor = f.editorOf(inner);
    // Set directly, since _moveElement is called below without a press.
    editor->setAttractedElements({follower});

    const Point innerBefore = canvasPointOf(f, *inner, inner->frame().origin);
    // The delta is in canvas coordinates. Inside a panel turned by 90 degrees, a horizontal motion
    // of 10 becomes a vertical one, so the dragged element is compared on the canvas and not by
    // its frame.
    editor->_moveElement(inner.get(), Point(10, 0), std::nullopt);
    // The dragged element moves with the pointer on screen, in its turned container.
    const Point innerAfter = canvasPointOf(f, *inner, inner->frame().origin);
    EXPECT_NEAR(innerAfter.x - innerBefore.x, 10, 1e-3);
    EXPECT_NEAR(innerAfter.y - innerBefore.y, 0, 1e-3);
    // The follower on the sheet moves by the pointer's motion, not by the turned delta.
    EXPECT_EQ(follower->frame().origin, Point(x0 + 20, 260));
    EXPECT_EQ(inner->context(), turned.get());
    EXPECT_EQ(follower->context(), sheet.get());
}

TEST(EditorTracking, ArrowKeysNudgeByOnePointAndNeverReparent)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    // The panel covers the element's whole frame although the element belongs to the sheet. A
    // nudge that chose the container by position would move the element into the panel and fail
    // the context check.
    addPanel(f, sheet.get(), Rect(x0 + 10, 10, 200, 200));
    auto element = f.addElement(sheet.get(), Rect(x0 + 50, 50, 60, 40), Qt::red);
    auto editor = f.editorOf(element);
    f.document.currentEditor = editor.get();
    f.settle();

    struct Row
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        Point delta;
    };
    const Row rows[] = {{Qt::Key_Up, {}, Point(0, -1)},
                        {Qt::Key_Down, Qt::ShiftModifier, Point(0, 1)},
                        {Qt::Key_Left, Qt::ShiftModifier, Point(-1, 0)},
                        {Qt::Key_Right, {}, Point(1, 0)}};
    for (const Row& row : rows) {
        const Point was = element->frame().origin;
        f.key(row.key, row.modifiers);
        // Runs the events queued by the key before the frame is read and before the next key is
        // sent.
        QCoreApplication::processEvents();
        EXPECT_EQ(element->frame().origin, Point(was.x + row.delta.x, was.y + row.delta.y));
        EXPECT_EQ(element->context(), sheet.get());
    }
    // A plain character and an empty event must both be reported as not handled, so that the key
    // stays free for others.
    CanvasEvent other;
    other.characters = u"a"_s;
    EXPECT_FALSE(editor->processKeyDown(other));
    EXPECT_FALSE(editor->processKeyDown(CanvasEvent()));
    // One step per key.
    for (int i = 0; i < 4; ++i)
        f.document.undo.undo();
    EXPECT_EQ(element->frame().origin, Point(x0 + 50, 50));
}

TEST(EditorTracking, AButtonFiresOnceWhenReleasedInsideAndNeverOutside)
{
    EditorFixture f;
    f.document.addSheet(Size(400, 300));
    FrameEditor editor(Rect(0, 0, 100, 100));
    editor.setView(&f.view);
    // This editor is built by hand and not by the fixture. It needs its view first and then a
    // redraw rectangle, because presses outside that rectangle are refused.
    editor.recalcRedrawRect();
    editor.setEditingState(Editor::kEditing);
    QObject target;
    auto button = std::make_shared<ButtonHandle>(fourCharCode("butn"), &editor);
    button->setTarget(&target);
    // Counts the calls in a dynamic property of the target. The property does not exist at first
    // and then reads as 0, so the first call makes it 1.
    button->setAction([](QObject* t, EditorHandle*) { t->setProperty("fired", t->property("fired").toInt() + 1); });
    editor._addHandle(button);
    f.document.currentEditor = &editor;

    f.press(Point(1, 1));
    EXPECT_TRUE(button->mouseInside());
    // A press on a button does not start a move, unlike a press on the contents or on a resize
    // handle.
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::NoInteraction);
    f.drag(Point(50, 50));
    EXPECT_FALSE(button->mouseInside());
    // Coming back inside before the release makes the button ready again, so leaving it on the way
    // does not cancel the press.
    f.drag(Point(2, 2));
    EXPECT_TRUE(button->mouseInside());
    f.release(Point(2, 2));
    EXPECT_EQ(target.property("fired").toInt(), 1);
    EXPECT_FALSE(button->mouseInside());
    // The drag to (50, 50) and back must not have reached the editor's contents.
    EXPECT_TRUE(editor.moves.empty());

    f.press(Point(1, 1));
    f.drag(Point(50, 50));
    f.release(Point(50, 50));
    EXPECT_EQ(target.property("fired").toInt(), 1);
    // The editor is declared after the fixture and is destroyed before it, so it is cleaned here
    // while its view and document still exist.
    editor.clean();
}

// With a plain EditorHandle the drag goes to the editor's _moveContentsByDelta. The frame keeps
// its size of 100 by 100 and moves as a whole, where a resize handle with the same id would have
// moved only two edges.
TEST(EditorTracking, AHandleWithoutOperationsUsesTheDefaults)
{
    EditorFixture f;
    f.document.addSheet(Size(400, 300));
    FrameEditor editor(Rect(20, 20, 100, 100));
    editor.setView(&f.view);
    editor.recalcRedrawRect();
    editor.setEditingState(Editor::kEditing);
    // A plain handle in place of the top-left resize handle.
    editor._addHandle(std::make_shared<EditorHandle>(Editor::kResizeTopLeft, &editor));
    f.document.currentEditor = &editor;

    f.press(Point(20, 20));
    EXPECT_TRUE(f.view.inDragSession());
    f.drag(Point(30, 25));
    f.release(Point(30, 25));
    // Exactly one move is expected: the release at the last drag point adds none. The test stops
    // here on a mismatch, because the next line reads the first entry.
    ASSERT_EQ(editor.moves.size(), 1u);
    EXPECT_EQ(editor.moves[0], Point(10, 5));
    EXPECT_EQ(editor.frame(), Rect(30, 25, 100, 100));
    editor.clean();
}
