// The panel editor: click-through to the elements inside, balloons that follow the panel, the
// resize that scales the contents or (with Ctrl) keeps them on the page, the editors of the
// elements inside drawn by the canvas, and every drag as one undo step.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Canvas/PanelEditor.h"
#include "Model/Balloon.h"
#include "Model/Panel.h"
#include "Model/TailPart.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// A photo as far as clicks go.
class TestPicture : public Element
{
public:
    using Element::Element;
    bool isImage() const override { return true; }
};

// Each test builds its own fixture: a 600 x 500 canvas holding one 500 x 400 sheet. Panels are
// placed in sheet-relative x, which addPanel shifts by the sheet's left edge, while elements
// inside a panel take panel coordinates. The last panel added is the one being edited.
struct PanelFixture : EditorFixture
{
    PanelFixture() : EditorFixture(QSize(600, 500))
    {
        // The editor factories have to be registered before an element is added, because addPanel
        // asks the panel for its editor as soon as the view has been told about it.
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        // Expected frames of panels and balloons add this offset, since their x counts from the
        // canvas origin and not from the sheet's edge.
        x0 = sheet->frame().origin.x;
    }
    ~PanelFixture()
    {
        // The document holds the current editor as a plain pointer, so it is cleared before the
        // elements and their editors are torn down.
        document.currentEditor = nullptr;
        // Registration outlives the fixture, so these names are taken out again and the next test
        // starts from a clean registry.
        for (const char* name : {"GroupElement", "Panel", "CompoundElement"})
            EditorServices::unregisterFactory(QString::fromLatin1(name));
    }

    // A panel at (x, y) of the canvas, its editor current and editing.
    std::shared_ptr<Panel> addPanel(const Rect& r, float angle = 0)
    {
        // Only x is shifted to the sheet; y is used as given.
        auto panel = makeModelObject<Panel>(&document.comic, Rect(x0 + r.origin.x, r.origin.y, r.size.width, r.size.height),
                                            sheet.get(), document.style());
        panel->setAngle(angle);
        sheet->addElement(panel);
        // Appending at the current count puts the panel last in the comic's list. The view is then
        // told by hand, before the editor is fetched below.
        document.comic.insertObjectInElementsAtIndex(panel, document.comic.countOfElements());
        view.comicDidAddElement(panel.get());
        auto editor = editorOf(panel);
        if (editor) {
            editor->setEditingState(Editor::kEditing);
            // Each new panel takes over as current editor, so a test that adds a second panel and
            // goes on with the first must set this back itself.
            document.currentEditor = editor.get();
        }
        return panel;
    }
    // The frame is in the panel's coordinates, as the panel is the element's context. The panel's
    // editor stays current, so a test can go straight on to drag the panel's handles.
    template <class T = Element>
    std::shared_ptr<T> addInside(Panel& panel, const Rect& frame)
    {
        auto element = makeModelObject<T>(frame, &panel, document.style());
        element->setInitialized(true);
        panel.addElement(element);
        document.comic.insertObjectInElementsAtIndex(element, document.comic.countOfElements());
        view.comicDidAddElement(element.get());
        return element;
    }
    std::shared_ptr<PanelEditor> editorOf(const std::shared_ptr<Panel>& panel) const
    {
        // Gives null both when the panel has no editor and when the editor is of another type,
        // which is why addPanel checks the result before using it.
        return std::dynamic_pointer_cast<PanelEditor>(panel->editor());
    }
    Point handlePoint(PanelEditor& editor, int32_t id) const
    {
        // The handle's centre is found in the editor's own coordinates and then converted, so the
        // point is right for a turned panel too.
        return editor.convertPointFromEditor(editor._centerOfHandle(editor._editorHandleWithID(id)));
    }
    // Moves in four equal steps, so a drag of 100 points passes 25, 50, 75 and 100. The steps
    // matter: errors that build up from one move to the next show in the frames, and an undo step
    // per move would show in the undo count.
    void dragFrom(Point from, Point to, Qt::KeyboardModifiers modifiers = {})
    {
        press(from, modifiers);
        for (int step = 1; step <= 4; ++step)
            drag(Point(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4), modifiers);
        release(to, modifiers);
    }
    // Where the element's centre lies on the sheet.
    static Point centreOnSheet(const Element& element)
    {
        // The centre lies in the coordinates of the element's context, so it is the context that
        // converts it, taking in the panel's position and turn.
        return element.context()->convertPointFromContextToSheet(DWCenterOfRect(element.frame()));
    }

    std::shared_ptr<Sheet> sheet;
    float x0 = 0;
};

// Only the type and the click count are filled in; the position is handed to the editor
// separately.
CanvasEvent click(int count)
{
    CanvasEvent event;
    event.type = CanvasEvent::Type::MouseDown;
    event.clickCount = count;
    return event;
}

}  // namespace

TEST(PanelEditorBasics, RegisteredForPanelsAndNeverEntersAPanel)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(50, 50, 100, 100));
    auto editor = f.editorOf(panel);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isPanelEditor());
    EXPECT_TRUE(editor->isElementEditor());
    EXPECT_EQ(editor->panel(), panel.get());
    auto other = f.addPanel(Rect(300, 50, 100, 100));
    // Even when told to move its contents to another panel, a panel stays on the sheet.
    editor->moveContentsToPanel(other.get());
    EXPECT_EQ(panel->context(), f.sheet.get());
}

TEST(PanelEditorClicks, ClickThroughAsATable)
{
    struct Case
    {
        const char* name;
        std::vector<Rect> pictures;   // panel coordinates; the panel is 100 x 100
        bool balloonInside;           // a plain element at (60, 60, 30, 30) in front
        Point click;                  // panel coordinates
        int clickCount;
        int editing;                  // index of the picture being edited, -1 for none
        int expected;                 // -1 the panel, -2 the plain element, else the picture's index
    };
    // Two rows have the same area but different results. 96 x 93.75 is 9000 of the panel's 10000,
    // exactly 90 %, and the click goes to the panel. 90 x 100 is also 9000, but its width is only
    // 90 % of the panel's, and the click goes to the picture. A change from "less than" to "at
    // most" in either limit would break one of them.
    const Case cases[] = {
        {"covering picture, single click", {Rect(-5, -5, 110, 110)}, false, Point(50, 50), 1, -1, -1},
        {"covering picture, double click", {Rect(-5, -5, 110, 110)}, false, Point(50, 50), 2, -1, 0},
        {"small picture, single click", {Rect(10, 10, 60, 60)}, false, Point(30, 30), 1, -1, 0},
        {"exactly 90 % of the area is not small", {Rect(2, 3, 96, 93.75f)}, false, Point(50, 50), 1, -1, -1},
        {"visible part exactly 90 % wide gives the picture", {Rect(0, 0, 90, 100)}, false, Point(50, 50), 1, -1, 0},
        {"two covering pictures, single click", {Rect(0, 0, 100, 100), Rect(-2, -2, 104, 104)}, false, Point(50, 50),
         1, -1, -1},
        {"from one picture straight to the other", {Rect(-2, -2, 104, 104), Rect(0, 0, 100, 100)}, false,
         Point(50, 50), 1, 0, 1},
        {"the picture being edited keeps the click", {Rect(-5, -5, 110, 110)}, false, Point(50, 50), 1, 0, 0},
        {"a balloon inside, single click", {Rect(-5, -5, 110, 110)}, true, Point(75, 75), 1, -1, -2},
        {"empty panel area", {Rect(10, 10, 30, 30)}, false, Point(80, 80), 1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture per row keeps the pictures and the editing state of one row out of the
        // next.
        PanelFixture f;
        auto panel = f.addPanel(Rect(50, 50, 100, 100));
        auto editor = f.editorOf(panel);
        std::vector<std::shared_ptr<TestPicture>> pictures;
        // The order of the list is the order of adding, and the indices in the table refer to it.
        for (const Rect& r : c.pictures)
            pictures.push_back(f.addInside<TestPicture>(*panel, r));
        std::shared_ptr<Element> plain;
        if (c.balloonInside)
            plain = f.addInside(*panel, Rect(60, 60, 30, 30));
        // Null stands for no picture being edited. With a picture's editor here the same click can
        // end differently: of two covering pictures neither is chosen at first, but while the
        // first is edited the click goes to the second.
        Editor* current = c.editing >= 0 ? dynamic_cast<Editor*>(pictures[size_t(c.editing)]->editor().get()) : nullptr;
        const Point onSheet = panel->convertPointFromContextToSheet(c.click);
        Element* got = editor->elementSelectedByClickOnPoint(onSheet, current, click(c.clickCount));
        Element* expected = c.expected == -1 ? static_cast<Element*>(panel.get())
                            : c.expected == -2 ? plain.get()
                                               : pictures[size_t(c.expected)].get();
        EXPECT_EQ(got, expected);
    }
}

// The panel grows from 200 to 300 wide, so x and width inside scale by 1.5: 20 becomes 30 and 40
// becomes 60, 100 becomes 150 and 60 becomes 90. The 30 points of vertical movement have no
// effect, as a side handle changes the width alone.
TEST(PanelEditorResize, ASideDragScalesTheContentsAsOneUndoStep)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(50, 50, 200, 100));
    auto editor = f.editorOf(panel);
    auto a = f.addInside(*panel, Rect(20, 10, 40, 30));
    auto b = f.addInside(*panel, Rect(100, 50, 60, 40));
    f.settle();
    const Point from = f.handlePoint(*editor, Editor::kResizeMiddleRight);
    f.dragFrom(from, Point(from.x + 100, from.y + 30));
    expectRect(panel->frame(), Rect(f.x0 + 50, 50, 300, 100));
    expectRect(a->frame(), Rect(30, 10, 60, 30), 0.05f);
    expectRect(b->frame(), Rect(150, 50, 90, 40), 0.05f);
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    // After undo the frames are compared for equality, without the tolerance used above, so the
    // old frames must come back as they were and not as the result of scaling down again.
    EXPECT_EQ(panel->frame(), Rect(f.x0 + 50, 50, 200, 100));
    EXPECT_EQ(a->frame(), Rect(20, 10, 40, 30));
    EXPECT_EQ(b->frame(), Rect(100, 50, 60, 40));
}

TEST(PanelEditorResize, WithCtrlTheContentsStayOnThePage)
{
    struct Case
    {
        const char* name;
        float angle;
        int32_t handle;
        Point by;
        Qt::KeyboardModifiers modifiers;
    };
    // The offsets are in canvas directions, also for turned panels. The clamped rows pull an edge
    // well past the opposite one, 400 points on a width of 200 and 300 on a height of 150, so the
    // contents must be shifted by what the panel really did and not by what the pointer did.
    const Case cases[] = {
        {"left edge 20 points out", 0, Editor::kResizeMiddleLeft, Point(-20, 0), Qt::ControlModifier},
        {"top-left corner in", 0, Editor::kResizeTopLeft, Point(30, 25), Qt::ControlModifier},
        {"turned panel, corner", 30, Editor::kResizeBottomRight, Point(40, -10), Qt::ControlModifier},
        {"turned panel, left edge", -50, Editor::kResizeMiddleLeft, Point(-25, 15), Qt::ControlModifier},
        {"clamped at the minimum size", 0, Editor::kResizeMiddleLeft, Point(400, 0), Qt::ControlModifier},
        {"turned and clamped", 20, Editor::kResizeTopMiddle, Point(0, 300), Qt::ControlModifier},
        {"centred", 0, Editor::kResizeMiddleRight, Point(30, 0), Qt::ControlModifier | Qt::AltModifier},
        {"centred and turned", 35, Editor::kResizeBottomRight, Point(-20, 30),
         Qt::ControlModifier | Qt::AltModifier},
        {"kept ratio with Shift", 10, Editor::kResizeBottomRight, Point(50, 10),
         Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelFixture f;
        auto panel = f.addPanel(Rect(120, 100, 200, 150), c.angle);
        auto editor = f.editorOf(panel);
        auto a = f.addInside(*panel, Rect(20, 10, 40, 30));
        auto b = f.addInside(*panel, Rect(120, 80, 60, 50));
        // A turn of its own on one child shows that the resize leaves it alone.
        a->setAngle(15);
        f.settle();
        const Point ca = PanelFixture::centreOnSheet(*a), cb = PanelFixture::centreOnSheet(*b);
        const Rect panelBefore = panel->frame();
        const Point from = f.handlePoint(*editor, c.handle);
        f.dragFrom(from, Point(from.x + c.by.x, from.y + c.by.y), c.modifiers);
        // Contents that stay put prove nothing unless the panel did change.
        EXPECT_NE(panel->frame(), panelBefore);
        const Point na = PanelFixture::centreOnSheet(*a), nb = PanelFixture::centreOnSheet(*b);
        // The positions go through several conversions and four drag steps, so they get a small
        // tolerance; sizes and angles are not touched and are compared exactly.
        EXPECT_NEAR(na.x, ca.x, 0.05);
        EXPECT_NEAR(na.y, ca.y, 0.05);
        EXPECT_NEAR(nb.x, cb.x, 0.05);
        EXPECT_NEAR(nb.y, cb.y, 0.05);
        // Sizes and turns are their own.
        EXPECT_EQ(a->frame().size, Size(40, 30));
        EXPECT_EQ(a->angle(), 15.0f);
        EXPECT_EQ(b->frame().size, Size(60, 50));
        EXPECT_EQ(f.document.undo.undoCount(), 1);
    }
}

TEST(PanelEditorResize, CtrlOnTheLeftEdgeMovesTheContentsRightInThePanel)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(100, 100, 200, 150));
    auto editor = f.editorOf(panel);
    auto a = f.addInside(*panel, Rect(20, 10, 40, 30));
    f.settle();
    const Point from = f.handlePoint(*editor, Editor::kResizeMiddleLeft);
    f.dragFrom(from, Point(from.x - 20, from.y), Qt::ControlModifier);
    // The panel's origin moves 20 to the left, from 100 to 80, so the child's x must grow from 20
    // to 40 to stay at 120 on the page.
    expectRect(panel->frame(), Rect(f.x0 + 80, 100, 220, 150));
    expectRect(a->frame(), Rect(40, 10, 40, 30));
}

TEST(PanelEditorResize, ContentsStopShrinkingAtTheFloorWhileThePanelGoesOn)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(100, 100, 40, 100));
    auto editor = f.editorOf(panel);
    auto a = f.addInside(*panel, Rect(0, 0, 40, 50));
    f.settle();
    // The floor is 10. A step from 12 to 9 would go below it and is refused whole, giving a scale
    // of 1 instead of stopping at 10. A step from 8 to 9 is growth, so it is let through although
    // both widths are under the floor.
    EXPECT_EQ(PanelEditor::_calculateScaleFromOldFrame(Rect(0, 0, 12, 50), Rect(0, 0, 9, 50)), Size(1, 1));
    EXPECT_EQ(PanelEditor::_calculateScaleFromOldFrame(Rect(0, 0, 8, 50), Rect(0, 0, 9, 50)), Size(9.0f / 8, 1));
    const Point from = f.handlePoint(*editor, Editor::kResizeMiddleRight);
    f.press(from);
    // Child and panel both start 40 wide. Steps of one point bring the child close to the floor
    // before a step is refused, which is why it must end between 10 and 12. The pointer goes on to
    // a width of zero, and the panel stops at its own minimum.
    for (int x = 1; x <= 40; ++x)
        f.drag(Point(from.x - x, from.y));
    f.release(Point(from.x - 40, from.y));
    EXPECT_NEAR(panel->frame().size.width, kElementMinimumSize, 0.01);
    EXPECT_GE(a->frame().size.width, 10.0f - 0.01f);
    EXPECT_LT(a->frame().size.width, 12.0f);
}

// The ratio is set on the child, not on the panel. Scaling the child by 1.5 in width alone would
// distort it, so the 200 x 100 panel becomes 300 x 150 although a side handle is dragged. With
// Ctrl the child is not scaled, so the panel is free to become 300 x 100.
TEST(PanelEditorResize, AKeptRatioChildMakesThePanelKeepItsRatioUnlessCtrl)
{
    for (bool ctrl : {false, true}) {
        SCOPED_TRACE(ctrl);
        PanelFixture f;
        auto panel = f.addPanel(Rect(100, 100, 200, 100));
        auto editor = f.editorOf(panel);
        auto a = f.addInside(*panel, Rect(20, 10, 40, 20));
        a->setMaintainAspectRatio(true);
        f.settle();
        const Point from = f.handlePoint(*editor, Editor::kResizeMiddleRight);
        f.dragFrom(from, Point(from.x + 100, from.y), ctrl ? Qt::ControlModifier : Qt::KeyboardModifiers());
        if (ctrl) {
            EXPECT_EQ(panel->frame().size, Size(300, 100));
        } else {
            EXPECT_NEAR(panel->frame().size.width, 300, 0.05);
            EXPECT_NEAR(panel->frame().size.height, 150, 0.05);
            expectRect(a->frame(), Rect(30, 15, 60, 30), 0.05f);
        }
    }
}

TEST(PanelEditorResize, ALockedPanelDoesNotResizeALockedChildKeepsItsFrame)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(100, 100, 200, 100));
    auto editor = f.editorOf(panel);
    auto locked = f.addInside(*panel, Rect(20, 10, 40, 20));
    auto free = f.addInside(*panel, Rect(100, 10, 40, 20));
    locked->setLocked(true);
    f.settle();
    const Point from = f.handlePoint(*editor, Editor::kResizeBottomRight);
    f.dragFrom(from, Point(from.x + 100, from.y + 50));
    // The locked child does not hold the panel back: both sides grow by 1.5, and only the free
    // child follows.
    EXPECT_EQ(panel->frame().size, Size(300, 150));
    EXPECT_EQ(locked->frame(), Rect(20, 10, 40, 20));
    expectRect(free->frame(), Rect(150, 15, 60, 30), 0.05f);

    panel->setLocked(true);
    f.settle();
    const Rect before = panel->frame();
    // The resize is called directly, so the lock is checked in the resize itself, whether or not a
    // mouse press would reach a handle of a locked panel.
    editor->_resizeContentsByDelta(Point(30, 30), Point(), editor->_editorHandleWithID(Editor::kResizeBottomRight),
                                   false, false);
    EXPECT_EQ(panel->frame(), before);
}

// The balloons belong to the sheet, not to the panel; what ties one to the panel is where its
// tail's tip lies. The follower's body begins above the panel, at y 100 against 150, but its tip
// at y 200 is inside.
TEST(PanelEditorAttraction, BalloonsWhoseTipIsInThePanelFollowItUnlessAnotherPanelCoversTheTip)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(50, 150, 200, 150));
    auto editor = f.editorOf(panel);
    // The default tail's tip is at (40, 100) of a 200 x 100 balloon.
    auto follower = makeModelObject<Balloon>(Rect(f.x0 + 60, 100, 200, 100), f.sheet.get(), f.document.style());
    f.sheet->addElement(follower);
    auto tail = std::dynamic_pointer_cast<TailPart>(follower->firstPartOfClass(TailPart::staticMetaObject));
    ASSERT_NE(tail, nullptr);
    const Point tip = tail->convertPointFromPart(tail->head());
    // This balloon ends at y 100, above the panel's top at 150, and lies to the right of it, so it
    // must stay behind.
    auto stranger = makeModelObject<Balloon>(Rect(f.x0 + 300, 0, 200, 100), f.sheet.get(), f.document.style());
    f.sheet->addElement(stranger);
    // The tip at (x0 + 60 + tip.x, 100 + tip.y) lies in the panel.
    ASSERT_TRUE(panel->containsPoint(Point(f.x0 + 60 + tip.x, 100 + tip.y)));
    EXPECT_EQ(editor->determineAttractedElements(), (std::vector<std::shared_ptr<Element>>{follower}));

    f.settle();
    const Rect before = follower->frame();
    // The y of 260 is inside the panel, which spans 150 to 300, but below the balloon's bottom at
    // 200, so the press takes hold of the panel and not of the balloon.
    const Point start(150, 260);
    f.dragFrom(start, Point(start.x + 40, start.y + 20));
    EXPECT_EQ(panel->frame().origin, Point(f.x0 + 90, 170));
    EXPECT_EQ(follower->frame().origin, Point(before.origin.x + 40, before.origin.y + 20));
    EXPECT_EQ(stranger->frame().origin, Point(f.x0 + 300, 0));
    // The panel and the balloon it took along go back together in one undo.
    EXPECT_EQ(f.document.undo.undoCount(), 1);

    // Another panel over the tip takes it.
    auto cover = f.addPanel(Rect(100 + tip.x - 20, 120 + tip.y - 20, 40, 40));
    // Adding the cover made its editor current, so the first panel's editor is put back before it
    // is asked again.
    f.document.currentEditor = editor.get();
    EXPECT_TRUE(editor->determineAttractedElements().empty());
}

TEST(PanelEditorDrawing, TheEditorsOfElementsInsideAreDrawnWhateverThePanelsState)
{
    PanelFixture f;
    auto panel = f.addPanel(Rect(50, 50, 300, 250), 20);
    auto editor = f.editorOf(panel);
    auto child = f.addInside(*panel, Rect(60, 60, 120, 80));
    f.settle();
    // The panel's editor is made idle first, so whatever the child's editor draws cannot depend on
    // the panel being edited. The picture taken now is the baseline for the second one.
    editor->setEditingState(Editor::kIdle);
    f.view.viewport()->update();
    const QImage idle = f.grab();
    auto childEditor = std::dynamic_pointer_cast<ElementEditor>(child->editor());
    ASSERT_NE(childEditor, nullptr);
    childEditor->setEditingState(Editor::kEditing);
    f.view.viewport()->update();
    const QImage editing = f.grab();
    // The child's corner handle, turned with the panel, shows on screen; nothing far away does.
    const Point corner = childEditor->convertPointFromEditor(Point(180, 140));
    const QPoint c = f.viewportPoint(corner);
    // Looks at a 10 x 10 square around the corner and asks for more than 10 changed pixels, enough
    // for a handle without fixing its exact look.
    EXPECT_GT(countDifferingPixels(editing.copy(QRect(c.x() - 5, c.y() - 5, 10, 10)),
                                   idle.copy(QRect(c.x() - 5, c.y() - 5, 10, 10)), 24),
              10);
    EXPECT_EQ(countDifferingPixels(editing.copy(QRect(500, 400, 60, 60)), idle.copy(QRect(500, 400, 60, 60)), 24), 0);
}
