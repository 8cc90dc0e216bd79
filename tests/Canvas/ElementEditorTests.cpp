// The element editor: registration, moves, resizes about the opposite handle or the centre,
// rotation by the knob, locked elements, the reach of a panel and undo steps.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Styles/StyleDef.h"
#include "Model/GroupElement.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The editor fixture with the canvas's own editors registered while it lives.
struct ElementEditorFixture : EditorFixture
{
    ElementEditorFixture() : EditorFixture(QSize(600, 500))
    {
        // Registration comes before any element is made, because the tests expect
        // element->editor() to give an ElementEditor.
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        x0 = sheet->frame().origin.x;
    }
    ~ElementEditorFixture()
    {
        // The factories are reached through static calls and outlive the fixture, so this one is
        // taken out before another test runs.
        EditorServices::unregisterFactory(u"GroupElement"_s);
    }

    // Adds a red element and leaves its editor editing and current. The frame is in the
    // coordinates of its container: the sheet when none is given, otherwise the panel passed in,
    // whose own origin then counts as zero.
    std::shared_ptr<Element> add(const Rect& frame, float angle = 0, ElementContext* in = nullptr)
    {
        auto element = addElement(in ? in : sheet.get(), frame, QColor(200, 40, 40));
        element->setAngle(angle);
        auto e = editorOf(element);
        // The cast gives null for another kind of editor; the current editor is then null too, and
        // the test can report it.
        if (e)
            e->setEditingState(Editor::kEditing);
        document.currentEditor = e.get();
        settle();
        return element;
    }
    std::shared_ptr<ElementEditor> editorOf(const std::shared_ptr<Element>& element) const
    {
        return std::dynamic_pointer_cast<ElementEditor>(element->editor());
    }
    // A handle's centre on the canvas.
    Point handlePoint(ElementEditor& editor, int32_t id) const
    {
        return editor.convertPointFromEditor(editor._centerOfHandle(editor._editorHandleWithID(id)));
    }
    // Moves in four equal steps and releases at the end. The step size matters to tests where a
    // single step may be refused: a drag of 60 points passes 15, 30, 45 and 60.
    void dragFrom(ElementEditor&, Point from, Point to, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        for (int step = 1; step <= 4; ++step)
            drag(Point(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4), modifiers);
        release(to, modifiers);
    }

    std::shared_ptr<Sheet> sheet;
    // The sheet's left edge on the canvas. Frames of elements directly on the sheet are given from
    // here, while frames inside a panel are not.
    float x0 = 0;
};

}  // namespace

TEST(ElementEditorRegistration, NewAndDecodedElementsGetCanvasEditors)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 50, 50, 80, 60));
    auto editor = f.editorOf(element);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isElementEditor());
    EXPECT_EQ(editor->element(), element.get());
    EXPECT_EQ(editor->view(), &f.view);

    // The group is never added to the sheet or to the comic's elements; asking it for its editor
    // is enough to get one from the registered factory.
    auto group = makeModelObject<GroupElement>(&f.document.comic, Rect(f.x0 + 10, 10, 50, 50), f.sheet.get(),
                                               f.document.style(), ElementList{});
    EXPECT_NE(std::dynamic_pointer_cast<GroupEditor>(group->editor()), nullptr);
    // The rotate and move knobs, the carrousel and reshape buttons besides the eight resize
    // handles; a group has no reshape button.
    EXPECT_EQ(editor->handles().size(), 12u);
    EXPECT_EQ(std::dynamic_pointer_cast<GroupEditor>(group->editor())->handles().size(), 11u);
    ASSERT_NE(editor->_editorHandleWithID(ElementEditor::kRotateHandle), nullptr);
    EXPECT_EQ(editor->_editorHandleWithID(ElementEditor::kRotateHandle)->level(), 0);
    EXPECT_EQ(editor->_editorHandleWithID(ElementEditor::kCarrouselHandle)->level(), 2);
}

TEST(ElementEditorDrags, MoveIsOneUndoStepBackToTheSameFrame)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 50, 50, 80, 60));
    auto editor = f.editorOf(element);
    const Rect before = element->frame();
    // The middle of the frame: 50 + 80 / 2 = 90 across and 50 + 60 / 2 = 80 down, well away from
    // the resize handles.
    const Point start = editor->convertPointFromEditor(Point(f.x0 + 90, 80));
    f.dragFrom(*editor, start, Point(start.x + 40, start.y + 30));
    EXPECT_EQ(element->frame(), Rect(f.x0 + 90, 80, 80, 60));
    // The drag came in four steps, yet they must be gathered into a single undo step.
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_EQ(element->frame(), before);
    f.document.undo.redo();
    EXPECT_EQ(element->frame(), Rect(f.x0 + 90, 80, 80, 60));
}

TEST(ElementEditorDrags, ResizesByHandleAltAndMinimum)
{
    struct Case
    {
        const char* name;
        int32_t handle;
        Point by;
        Qt::KeyboardModifiers modifiers;
        Rect expected;   // relative to (x0, 0)
    };
    const Case cases[] = {
        {"bottom right grows", Editor::kResizeBottomRight, Point(20, 10), {}, Rect(100, 100, 100, 70)},
        {"top left shrinks", Editor::kResizeTopLeft, Point(10, 20), {}, Rect(110, 120, 70, 40)},
        {"right edge keeps height", Editor::kResizeMiddleRight, Point(30, 40), {}, Rect(100, 100, 110, 60)},
        {"alt widens both sides", Editor::kResizeMiddleRight, Point(10, 0), Qt::AltModifier, Rect(90, 100, 100, 60)},
        {"minimum size", Editor::kResizeBottomRight, Point(-200, -200), {},
         Rect(100, 100, kElementMinimumSize, kElementMinimumSize)},
    };
    // Each case starts from an 80 by 60 frame at (100, 100). Dragging the top left by (10, 20)
    // leaves the bottom right at (180, 160), so the size becomes 70 by 40. With Alt, 10 points on
    // the right are matched by 10 on the left: the width grows to 100 and the origin goes back to
    // 90. At the minimum size the top left must still be at (100, 100), so the overshoot of the
    // pointer does not push the frame along.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ElementEditorFixture f;
        auto element = f.add(Rect(f.x0 + 100, 100, 80, 60));
        auto editor = f.editorOf(element);
        // The press lands on the handle's exact centre, so the pointer's travel equals the change
        // expected of the edge.
        const Point from = f.handlePoint(*editor, c.handle);
        f.dragFrom(*editor, from, Point(from.x + c.by.x, from.y + c.by.y), c.modifiers);
        const Rect got = element->frame();
        EXPECT_NEAR(got.origin.x - f.x0, c.expected.origin.x, 0.01);
        EXPECT_NEAR(got.origin.y, c.expected.origin.y, 0.01);
        EXPECT_NEAR(got.size.width, c.expected.size.width, 0.01);
        EXPECT_NEAR(got.size.height, c.expected.size.height, 0.01);
        EXPECT_EQ(f.document.undo.undoCount(), 1);
        f.document.undo.undo();
        EXPECT_EQ(element->frame(), Rect(f.x0 + 100, 100, 80, 60));
    }
}

TEST(ElementEditorDrags, ATurnedElementsOppositeCornerStaysPutOnScreen)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 150, 150, 100, 60), 30);
    auto editor = f.editorOf(element);
    // Taken on the canvas before the drag. The frame turns about its own centre, and a resize
    // shifts that centre, so keeping only the unturned top-left corner would let this point wander
    // on screen.
    const Point anchor = f.handlePoint(*editor, Editor::kResizeTopLeft);
    const Point from = f.handlePoint(*editor, Editor::kResizeBottomRight);
    f.dragFrom(*editor, from, Point(from.x + 25, from.y + 35));
    // Without a real change of size the anchor check below would pass for a drag that did nothing.
    EXPECT_NE(element->frame().size, Size(100, 60));
    EXPECT_FLOAT_EQ(element->angle(), 30);
    expectNear(f.handlePoint(*editor, Editor::kResizeTopLeft), anchor);
    // The dragged corner follows the pointer on screen.
    expectNear(f.handlePoint(*editor, Editor::kResizeBottomRight), Point(from.x + 25, from.y + 35), 0.1f);
}

TEST(ElementEditorDrags, RotationFollowsThePointerAndShiftStepsDown)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 150, 150, 100, 60));
    auto editor = f.editorOf(element);
    // The centre is converted as well, so that it can be compared with the knob and the pointer in
    // canvas points.
    const Point centre = editor->convertPointFromEditor(editor->center());
    const Point knob = f.handlePoint(*editor, ElementEditor::kRotateHandle);
    EXPECT_NEAR(knob.x, centre.x, 0.01);
    // Half the frame's height is 30, so the knob stands above the top edge and not on it.
    EXPECT_LT(knob.y, centre.y - 30);

    // Straight below the centre: half a turn; the knob then points at the pointer.
    f.dragFrom(*editor, knob, Point(centre.x, centre.y + 80));
    // A half turn may be stored as 180 or -180; both are the same position.
    EXPECT_NEAR(std::fabs(element->angle()), 180, 0.01);
    const Point turned = f.handlePoint(*editor, ElementEditor::kRotateHandle);
    EXPECT_NEAR(turned.x, centre.x, 0.01);
    EXPECT_GT(turned.y, centre.y + 30);
    EXPECT_EQ(f.document.undo.undoCount(), 1);

    // With Shift, 100 degrees from straight up goes down to 90.
    const float radians = 100 * float(M_PI) / 180;
    // Angles run clockwise from straight up and y grows downward, so x takes the sine and y the
    // negative cosine. At 100 degrees the pointer is about 78.8 right of the centre and 13.9 below
    // it.
    const Point aim(centre.x + 80 * std::sin(radians), centre.y - 80 * std::cos(radians));
    // The knob is looked up again because the first drag left it below the centre.
    f.dragFrom(*editor, f.handlePoint(*editor, ElementEditor::kRotateHandle), aim, Qt::ShiftModifier);
    EXPECT_NEAR(element->angle(), 90, 0.01);
    // Clockwise on screen: the knob now stands right of the centre.
    const Point right = f.handlePoint(*editor, ElementEditor::kRotateHandle);
    EXPECT_GT(right.x, centre.x + 30);
    EXPECT_NEAR(right.y, centre.y, 0.01);
    // One undo for each of the two rotations. The frame is compared afterwards too, since turning
    // must not have moved or resized the element.
    f.document.undo.undo();
    f.document.undo.undo();
    EXPECT_FLOAT_EQ(element->angle(), 0);
    EXPECT_EQ(element->frame(), Rect(f.x0 + 150, 150, 100, 60));
}

TEST(ElementEditorLocked, NoCursorsNoDragsOnlyLockedHandles)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 100, 100, 80, 60));
    element->setLocked(true);
    f.settle();
    auto editor = f.editorOf(element);
    f.view.invalidateCursorRects();
    QCoreApplication::processEvents();
    // Called directly as well, so that the empty list does not depend on whether the view has
    // already asked its editors for cursor areas.
    editor->addCursorRects();
    EXPECT_TRUE(f.view.cursorRects().empty());
    // A locked resize handle cannot be hit although it is still drawn; the two checks below
    // separate drawing from hitting.
    EXPECT_EQ(editor->handleUnderPoint(f.handlePoint(*editor, Editor::kResizeBottomRight)), nullptr);
    EXPECT_FALSE(editor->_imageForHandleShouldBeRevealed(editor->_editorHandleWithID(ElementEditor::kRotateHandle)));
    EXPECT_TRUE(editor->_imageForHandleShouldBeRevealed(editor->_editorHandleWithID(Editor::kResizeTopLeft)));

    const Point body = editor->convertPointFromEditor(Point(f.x0 + 140, 130));
    // Three attempts follow: dragging the body, dragging the rotate knob and pressing an arrow
    // key.
    f.dragFrom(*editor, body, Point(body.x + 50, body.y + 50));
    f.dragFrom(*editor, f.handlePoint(*editor, ElementEditor::kRotateHandle), Point(body.x + 90, body.y));
    f.key(Qt::Key_Right);
    EXPECT_EQ(element->frame(), Rect(f.x0 + 100, 100, 80, 60));
    EXPECT_FLOAT_EQ(element->angle(), 0);
    // Even an undo step that changes nothing would count as a failure here.
    EXPECT_FALSE(f.document.undo.canUndo());

    // The locked picture: grey inside the rim, no white.
    const QImage image = f.grab();
    const Point corner = f.view.convertPointToViewport(f.handlePoint(*editor, Editor::kResizeBottomRight));
    // The grab is in viewport pixels, so the corner is converted first. The box of 6 by 6 pixels
    // looks at the middle of the handle.
    const QRect box(int(corner.x) - 3, int(corner.y) - 3, 6, 6);
    EXPECT_EQ(countPixelsNear(image, QColor(255, 255, 255), 10, box), 0);
    EXPECT_GT(countPixelsNear(image, QColor(150, 150, 150), 12, box), 10);
}

TEST(ElementEditorDrawing, ATurnedElementsHandlesTurnWithIt)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 150, 150, 120, 80), 30);
    auto editor = f.editorOf(element);
    const QImage image = f.grab();
    for (int32_t id : {Editor::kResizeTopLeft, Editor::kResizeBottomRight, Editor::kResizeTopRight}) {
        // Handle ids are four-character codes; as text they make a failure readable.
        SCOPED_TRACE(fourCharCodeString(id).toStdString());
        const Point p = f.view.convertPointToViewport(f.handlePoint(*editor, id));
        const QRect box(int(p.x) - 6, int(p.y) - 6, 12, 12);
        EXPECT_GE(countPixelsNear(image, QColor(48, 48, 48), 12, box), 12);
        // Where the unturned corner would be there is no handle.
        const Point flat = f.view.convertPointToViewport(editor->_centerOfHandle(editor->_editorHandleWithID(id)));
        const QRect flatBox(int(flat.x) - 3, int(flat.y) - 3, 6, 6);
        EXPECT_EQ(countPixelsNear(image, QColor(48, 48, 48), 12, flatBox), 0);
    }
}

TEST(ElementEditorPanels, AResizeThatLeavesThePanelIsRefusedWithinTheStep)
{
    ElementEditorFixture f;
    auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(f.x0 + 100, 100, 200, 200), f.sheet.get(),
                                            f.document.style());
    panel->setInitialized(true);
    f.sheet->addElement(panel);
    f.settle();
    // In the panel's coordinates: the element reaches from 170 to 210 and already sticks out of
    // the 200-point panel by 10.
    auto element = f.add(Rect(170, 170, 40, 40), 0, panel.get());
    auto editor = f.editorOf(element);
    // The first frame shares 50 points with the panel in each direction. The second overlaps it by
    // 8 points at the right edge and the third by 3 at the left, too little to get hold of.
    EXPECT_FALSE(editor->_elementWouldBeUnreachable(Rect(150, 150, 60, 60)));
    EXPECT_TRUE(editor->_elementWouldBeUnreachable(Rect(192, 10, 40, 40)));
    EXPECT_TRUE(editor->_elementWouldBeUnreachable(Rect(-40, 10, 43, 40)));
    // The top-left handle dragged right: the first step (to 185) is taken, the next would put
    // the left edge past the panel's reach and is refused.
    const Point from = f.handlePoint(*editor, Editor::kResizeTopLeft);
    f.dragFrom(*editor, from, Point(from.x + 60, from.y));
    // The right edge stays at 210, so a left edge at 185 leaves a width of 25. A refused step
    // keeps the last accepted frame and does not undo the whole drag.
    EXPECT_EQ(element->frame(), Rect(185, 170, 25, 40));
    EXPECT_EQ(element->context(), panel.get());
    EXPECT_EQ(f.document.undo.undoCount(), 1);
}

TEST(ElementEditorHandles, KnobAndCarrouselAnswerInEveryStateOthersOnlyWhileEditing)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 150, 150, 100, 60));
    auto editor = f.editorOf(element);
    for (int state : {Editor::kIdle, Editor::kRevealing, Editor::kEditing}) {
        SCOPED_TRACE(state);
        // The same editor is put through the three states, so the handles must answer to the
        // current state and not to one remembered from an earlier call.
        editor->setEditingState(state);
        for (int32_t id : {ElementEditor::kRotateHandle, ElementEditor::kCarrouselHandle}) {
            const EditorHandle* hit = editor->handleUnderPoint(f.handlePoint(*editor, id));
            ASSERT_NE(hit, nullptr);
            EXPECT_EQ(hit->handleID(), id);
        }
        const EditorHandle* mover = editor->handleUnderPoint(f.handlePoint(*editor, ElementEditor::kRepositionerHandle));
        EXPECT_EQ(mover != nullptr, state == Editor::kEditing);
    }
    // The move knob below the frame, the carrousel button off the top-left corner.
    const Point knob = editor->_centerOfHandle(editor->_editorHandleWithID(ElementEditor::kRepositionerHandle));
    // Top 150, height 60 and a gap of 30 put the knob's centre at 240, in editor points.
    EXPECT_NEAR(knob.y, 150 + 60 + 30, 0.01);
    const Point button = editor->_centerOfHandle(editor->_editorHandleWithID(ElementEditor::kCarrouselHandle));
    EXPECT_LT(button.x, f.x0 + 150 - 7);
    EXPECT_LT(button.y, 150 - 7);
    // The redraw rectangle takes them all in.
    EXPECT_TRUE(ContainsRect(editor->redrawRect(),
                             editor->_rectForHandle(editor->_editorHandleWithID(ElementEditor::kRepositionerHandle))));
    EXPECT_TRUE(ContainsRect(editor->redrawRect(),
                             editor->_rectForHandle(editor->_editorHandleWithID(ElementEditor::kCarrouselHandle))));
}

TEST(ElementEditorPanels, DropTargetMarkedWhileDraggingAndClearedAtRelease)
{
    ElementEditorFixture f;
    auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(f.x0 + 250, 50, 200, 200), f.sheet.get(),
                                            f.document.style());
    panel->setInitialized(true);
    f.sheet->addElement(panel);
    auto element = f.add(Rect(f.x0 + 40, 40, 40, 40));
    auto editor = f.editorOf(element);
    const Point start = editor->convertPointFromEditor(Point(f.x0 + 60, 60));
    f.press(start);
    // The pointer goes to x0 + 160, still left of the panel's edge at x0 + 250. The next step
    // takes it to x0 + 340, inside the panel.
    f.drag(Point(start.x + 100, start.y + 20));
    EXPECT_FALSE(panel->dropTarget());
    f.drag(Point(start.x + 280, start.y + 60));
    EXPECT_TRUE(panel->dropTarget());
    // Back out again: the mark has to go during the drag, not just at the release.
    f.drag(Point(start.x + 100, start.y + 60));
    EXPECT_FALSE(panel->dropTarget());
    f.drag(Point(start.x + 280, start.y + 60));
    f.release(Point(start.x + 280, start.y + 60));
    EXPECT_FALSE(panel->dropTarget());
    // The release does two things, clearing the mark and moving the element into the panel.
    EXPECT_EQ(element->context(), panel.get());
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    // The single undo must restore the container together with the frame, because the frame's
    // numbers only make sense within their container.
    EXPECT_EQ(element->context(), f.sheet.get());
    EXPECT_EQ(element->frame(), Rect(f.x0 + 40, 40, 40, 40));
}

TEST(ElementEditorDrags, TheMoveKnobKeepsTheContainerWhileItOverlaps)
{
    ElementEditorFixture f;
    auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(f.x0 + 100, 50, 200, 200), f.sheet.get(),
                                            f.document.style());
    panel->setInitialized(true);
    f.sheet->addElement(panel);
    f.settle();
    auto element = f.add(Rect(20, 20, 40, 40), 0, panel.get());
    auto editor = f.editorOf(element);
    // The knob hangs below the frame, so the pointer is not over the element during this drag.
    const Point from = f.handlePoint(*editor, ElementEditor::kRepositionerHandle);
    f.dragFrom(*editor, from, Point(from.x + 30, from.y + 10));
    EXPECT_EQ(element->context(), panel.get());
    // Still in panel coordinates: (20, 20) moved by (30, 10). Had the element gone to the sheet,
    // the same place would read (x0 + 150, 80).
    EXPECT_EQ(element->frame(), Rect(50, 30, 40, 40));
    EXPECT_EQ(f.document.undo.undoCount(), 1);
}

TEST(SmartShapeAssistant, HandlePlaceAndDragByType)
{
    struct Case
    {
        int type;
        QString key;         // the value set before
        float before;
        bool handle;         // a handle is shown
        Point place;         // its centre, relative to the frame's origin
        Point dragTo;        // relative to the frame's origin
        QString changedKey;  // empty: nothing changes
        float after;
    };
    // Frame 100 x 80.
    const Case cases[] = {
        {8, StyleShapeInsetX, 20, true, Point(20, 0), Point(70, 10), StyleShapeInsetX, 50},   // stops at w/2
        {12, StyleShapeInsetX, 60, false, Point(), Point(30, 10), StyleShapeInsetX, 30},     // past w/2: hidden
        {17, StyleShapeHandleX, 30, true, Point(70, 0), Point(90, 60), StyleShapeHandleX, 10},
        {18, StyleShapeHandleX, 20, true, Point(20, 0), Point(80, 10), StyleShapeHandleX, 50},
        {19, StyleShapeInsetX, 30, true, Point(30, 40), Point(150, 40), QString(), 30},       // outside: unchanged
        {25, StyleShapeInsetY, 10, true, Point(50, 10), Point(50, 30), StyleShapeInsetY, 30},
        // Assisted without a handle: the drag still sets the inset, held to half the width.
        {4, StyleShapeInsetX, 10, false, Point(), Point(70, 50), StyleShapeInsetX, 50},
        {20, StyleShapeInsetX, 10, false, Point(), Point(30, 50), StyleShapeInsetX, 30},
    };
    // The frame is 100 wide, so limits at half the width come out as 50. Type 17 measures from the
    // right edge: a value of 30 puts the handle at 70, and dragging to 90 leaves 10. Type 12
    // starts at 60, past the half, so it shows no handle, yet a drag to 30 still sets 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ElementEditorFixture f;
        auto element = f.add(Rect(f.x0 + 100, 100, 100, 80));
        element->setShapeID(u"smartShape%1"_s.arg(c.type));
        element->setFloatValue(c.before, c.key);
        // With the vertical value at zero, the handles of types 17 and 18 are expected on the top
        // edge.
        element->setFloatValue(0, StyleShapeHandleY);
        auto editor = f.editorOf(element);
        SmartShapeAsstEditor* assistant = editor->smartAssistant();
        EXPECT_EQ(assistant->smartType(), c.type);
        EXPECT_TRUE(assistant->wantsToProvideAssistance());
        // The handle exists even for types that show none; those are told apart by the empty
        // rectangle below.
        ASSERT_NE(editor->_editorHandleWithID(ElementEditor::kSmartHandle), nullptr);
        const Rect r = assistant->rectForHandle();
        EXPECT_EQ(!IsEmptyRect(r), c.handle);
        if (c.handle) {
            EXPECT_NEAR(MidX(r), f.x0 + 100 + c.place.x, 0.01);
            EXPECT_NEAR(MidY(r), 100 + c.place.y, 0.01);
        }
        // The assistant is called without mouse events, so the point is given in the editor's
        // points and not converted to the canvas.
        EXPECT_TRUE(assistant->dragHandleToPoint(Point(f.x0 + 100 + c.dragTo.x, 100 + c.dragTo.y), CanvasEvent()));
        // An empty key marks a drag that must be ignored, so the value set before is checked
        // instead.
        if (!c.changedKey.isEmpty())
            EXPECT_NEAR(element->floatValueForKey(c.changedKey), c.after, 0.01);
        else
            EXPECT_NEAR(element->floatValueForKey(c.key), c.before, 0.01);
    }
}

TEST(SmartShapeAssistant, StarOffsetsOnlyInsideTheBandAndNoShapeIdAnswersNo)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 100, 100, 100, 100));
    element->setShapeID(u"smartShape15"_s);
    element->setIntValue(5, StyleShapePointCount);
    // An offset of 40 percent shortens the half axis of 50 to 50 * (1 - 0.4) = 30. Five points are
    // 72 degrees apart, which puts the first inner corner halfway, at 36 degrees.
    element->setFloatValue(40, StyleShapePointOffset);
    auto editor = f.editorOf(element);
    SmartShapeAsstEditor* assistant = editor->smartAssistant();
    EXPECT_TRUE(assistant->shapeHasVarieties());
    // 36 degrees clockwise from the top of the inner ellipse (half axes 30).
    const Rect r = assistant->rectForHandle();
    const double t = 36 * M_PI / 180;
    EXPECT_NEAR(MidX(r), f.x0 + 150 + 30 * std::sin(t), 0.01);
    EXPECT_NEAR(MidY(r), 150 - 30 * std::cos(t), 0.01);
    // Along the handle's direction: 25 from the centre is 50 percent; 2.5 would be 95.
    const auto along = [&](double distance) {
        return Point(float(f.x0 + 150 + distance * std::sin(t)), float(150 - distance * std::cos(t)));
    };
    // The drag is answered with true although the value is outside the band and stays at 40.
    EXPECT_TRUE(assistant->dragHandleToPoint(along(2.5), CanvasEvent()));
    EXPECT_NEAR(element->floatValueForKey(StyleShapePointOffset), 40, 0.01);
    EXPECT_TRUE(assistant->dragHandleToPoint(along(25), CanvasEvent()));
    EXPECT_NEAR(element->floatValueForKey(StyleShapePointOffset), 50, 0.01);

    // Another shape, not smart: the handle goes; no shape id: the drag answers NO.
    element->setShapeID(QString());
    EXPECT_EQ(assistant->smartType(), -1);
    // Here the handle itself is gone from the editor, unlike the smart types without a visible
    // handle, which keep one with an empty rectangle.
    EXPECT_EQ(editor->_editorHandleWithID(ElementEditor::kSmartHandle), nullptr);
    EXPECT_FALSE(assistant->dragHandleToPoint(along(25), CanvasEvent()));
}

namespace {

// A photo as the editor sees one.
class TestPhoto : public Element
{
public:
    using Element::Element;
    // The one difference from a plain element; the test below uses it to reach the photo's
    // handling of drops.
    bool isImage() const override { return true; }
};

}  // namespace

TEST(ElementEditorPanels, PhotoDropsAcceptedCoverThePanelDeclinedGoBackToTheSheet)
{
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        ElementEditorFixture f;
        f.document.acceptsDrops = accept;
        f.document.dropIndex = 0;
        auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(f.x0 + 250, 50, 100, 100), f.sheet.get(),
                                                f.document.style());
        panel->setInitialized(true);
        f.sheet->addElement(panel);
        // The panel already holds an element, so an index of 0 shows that the document's choice
        // was used: adding at the end would give 1.
        auto other = f.addElement(panel.get(), Rect(10, 10, 20, 20), Qt::blue);
        // The fixture's addElement is not used here, so the photo is put on the sheet, into the
        // comic's elements and before the view by hand, in that order.
        auto photo = makeModelObject<TestPhoto>(Rect(f.x0 + 20, 20, 150, 120), f.sheet.get(), f.document.style());
        photo->setInitialized(true);
        f.sheet->addElement(photo);
        f.document.comic.insertObjectInElementsAtIndex(photo, f.document.comic.countOfElements());
        f.view.comicDidAddElement(photo.get());
        auto editor = f.editorOf(photo);
        ASSERT_NE(editor, nullptr);
        editor->setEditingState(Editor::kEditing);
        f.document.currentEditor = editor.get();
        f.settle();
        // Drops are counted from here, so that the check below sees this drag's request alone.
        const int asked = f.document.acceptedDrops;

        const Point start = editor->convertPointFromEditor(Point(f.x0 + 95, 80));
        f.press(start);
        f.drag(Point(start.x + 100, start.y + 10));
        // From the photo's middle at (x0 + 95, 80) the pointer ends at (x0 + 300, 100), the exact
        // centre of the panel.
        f.drag(Point(start.x + 205, start.y + 20));
        f.release(Point(start.x + 205, start.y + 20));
        EXPECT_EQ(f.document.acceptedDrops, asked + 1);
        EXPECT_FALSE(photo->isClean());
        // The photo keeps the same editor object after the drop, whether it was accepted or
        // declined.
        EXPECT_EQ(photo->editor(), editor);
        if (accept) {
            EXPECT_EQ(photo->context(), panel.get());
            EXPECT_EQ(panel->indexOfElement(photo.get()), 0);   // the z-order the document asked for
            // Covering the panel at the photo's ratio, centred.
            const Rect r = photo->frame();
            // The photo's ratio is 150 / 120 = 1.25. At the panel's height of 100 it is 125 wide
            // and covers the width with 12.5 points over on each side; at the panel's width it
            // would be only 80 high.
            EXPECT_NEAR(r.size.height, 100, 0.01);
            EXPECT_NEAR(r.size.width, 125, 0.01);
            EXPECT_NEAR(MidX(r), 50, 0.01);
            EXPECT_NEAR(MidY(r), 50, 0.01);
        } else {
            EXPECT_EQ(photo->context(), f.sheet.get());
            EXPECT_EQ(panel->indexOfElement(photo.get()), -1);
            // In place on the page where the drag left it.
            EXPECT_EQ(photo->frame(), Rect(f.x0 + 20 + 205, 40, 150, 120));
        }
        // Moving, changing container and, when accepted, fitting to the panel make up one step
        // together.
        EXPECT_EQ(f.document.undo.undoCount(), 1);
        f.document.undo.undo();
        EXPECT_EQ(photo->context(), f.sheet.get());
        EXPECT_EQ(photo->frame(), Rect(f.x0 + 20, 20, 150, 120));
        // Only the element that was there before is left, so the undo has taken the photo out of
        // the panel's list as well.
        EXPECT_EQ(panel->countOfElements(), 1);
    }
}

TEST(ElementEditorLifecycle, ContainsPointAndRemovalFromTheComic)
{
    ElementEditorFixture f;
    auto element = f.add(Rect(f.x0 + 100, 100, 80, 60), 30);
    auto editor = f.editorOf(element);
    // Editor points: the frame's inside, and 4 points outside its edge (within the tolerance).
    EXPECT_TRUE(editor->containsPoint(Point(f.x0 + 140, 130)));
    EXPECT_TRUE(editor->containsPoint(Point(f.x0 + 184, 130)));
    EXPECT_FALSE(editor->containsPoint(Point(f.x0 + 200, 130)));
    EXPECT_EQ(editor->elementSelectedByClickOnPoint(Point(), nullptr, CanvasEvent()), element.get());

    // Checked first, so that the null view after the removal shows a change.
    ASSERT_NE(editor->view(), nullptr);
    // Called directly, without taking the element out of the comic. The editor has to leave its
    // editing state and let go of its view and tracking area by itself.
    editor->comicWillRemoveElement();
    EXPECT_EQ(editor->editingState(), Editor::kIdle);
    EXPECT_EQ(editor->view(), nullptr);
    EXPECT_EQ(editor->trackingAreaIdentifier(), 0);
}
