// The element editor's side of drawing during drags (which interaction is running, so the
// canvas draws turning and resizing elements cheaply) and its handles following the zoom.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Foundation/DrawingContext.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A 120 by 80 element whose editor is already editing and current, so a test can press on it at
// once. The drawing state is read from a context shared by the whole process, not from the
// fixture.
struct StateFixture : EditorFixture
{
    StateFixture() : EditorFixture(QSize(600, 500))
    {
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        auto added = addElement(sheet.get(), Rect(sheet->frame().origin.x + 150, 80, 120, 80), QColor(200, 40, 40));
        element = added;
        editor = std::dynamic_pointer_cast<ElementEditor>(added->editor());
        editor->setEditingState(Editor::kEditing);
        document.currentEditor = editor.get();
        settle();
    }
    ~StateFixture()
    {
        // The document is given a bare pointer and, being inherited, outlives the editor pointer
        // declared here, so the pointer is cleared first.
        document.currentEditor = nullptr;
        EditorServices::unregisterFactory(u"GroupElement"_s);
    }
    Point handlePoint(int32_t id) const
    {
        // Handle centres are in the editor's unturned points; press and drag take canvas points,
        // hence the conversion.
        return editor->convertPointFromEditor(editor->_centerOfHandle(editor->_editorHandleWithID(id)));
    }
    static int drawingState() { return DrawingContext::sharedDrawingContext()->state(); }

    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<Element> element;
    std::shared_ptr<ElementEditor> editor;
};

}  // namespace

TEST(ElementEditorDrawingState, EachDragTellsDrawingWhatRunsAndTheReleaseEndsIt)
{
    struct Case {
        int32_t handle;  // 0: the body
        Point by;
        int state;
    } cases[] = {
        {ElementEditor::kRotateHandle, Point(30, 10), DrawingContext::Rotating},
        {Editor::kResizeBottomRight, Point(15, 10), DrawingContext::Resizing},
        {0, Point(12, 8), DrawingContext::Moving},
    };
    // A new fixture for each case keeps one drag's frame and angle out of the next comparison.
    for (const Case& c : cases) {
        StateFixture f;
        const Point from = c.handle ? f.handlePoint(c.handle) : DWCenterOfRect(f.editor->contentsBounds());
        const Rect before = f.element->frame();
        const float angleBefore = f.element->angle();
        f.press(from);
        f.drag(Point(from.x + c.by.x / 2, from.y + c.by.y / 2));
        f.drag(Point(from.x + c.by.x, from.y + c.by.y));
        // Read between the last drag and the release, since the release resets the state.
        EXPECT_EQ(StateFixture::drawingState(), c.state) << c.handle;
        f.release(Point(from.x + c.by.x, from.y + c.by.y));
        EXPECT_EQ(StateFixture::drawingState(), DrawingContext::NoInteraction) << c.handle;
        // A rotation changes the angle and the other two drags the frame; either proves that the
        // drag took hold and did more than set the state.
        EXPECT_TRUE(f.element->frame() != before || f.element->angle() != angleBefore) << c.handle;
    }

    // A locked element's knob turns nothing and starts no rotation.
    StateFixture f;
    f.element->setLocked(true);
    f.settle();
    CanvasEvent event;
    // Called directly, past any hit test. It still answers true for a locked element, so the
    // result alone does not tell whether anything turned.
    EXPECT_TRUE(f.editor->dragRotateHandle(f.editor->_editorHandleWithID(ElementEditor::kRotateHandle),
                                           Point(0, 0), event));
    EXPECT_EQ(StateFixture::drawingState(), DrawingContext::NoInteraction);
    EXPECT_EQ(f.element->angle(), 0.0f);
}

TEST(ElementEditorDrawingState, HandlesKeepTheirScreenSizeWhenTheCanvasZooms)
{
    StateFixture f;
    const auto knobOnScreen = [&f] {
        const Rect r = f.editor->_rectForHandle(f.editor->_editorHandleWithID(ElementEditor::kRepositionerHandle));
        // The handle's rectangle is in points, so at zoom 2 it must be half as wide for the scaled
        // width to stay the same.
        return f.view.scaleFullSizeToCurrentZoom(r.size);
    };
    const Rect area = f.editor->redrawRect();
    const Size knob = knobOnScreen();
    f.view.zoomViewToAbsoluteScale(2.0f);
    ASSERT_FLOAT_EQ(f.view.screenScale(), 2.0f);
    // The move knob keeps its 35 pixels; the area the editor redraws follows at once.
    EXPECT_NEAR(knobOnScreen().width, knob.width, 0.01f);
    // The stored rectangle must equal a fresh calculation without a settle in between. It gets
    // lower because the handles around the frame take fewer points when zoomed in.
    EXPECT_TRUE(EqualRects(f.editor->redrawRect(), f.editor->calcRedrawRect()));
    EXPECT_LT(Height(f.editor->redrawRect()), Height(area));
}

TEST(ElementEditorDrawingState, ObservationLeavesOutTheBendParameterAndTheRotateSound)
{
    // The question is put to the meta-object, so no editor has to exist.
    for (const QString& key : {u"bilbParameter"_s, u"rotateSound"_s, u"previousDragPoint"_s})
        EXPECT_FALSE(shouldObserve(ElementEditor::staticMetaObject, key)) << key.toStdString();
    EXPECT_TRUE(shouldObserve(ElementEditor::staticMetaObject, u"redrawRect"_s));
    EXPECT_FALSE(shouldObserve(GroupEditor::staticMetaObject, u"rotateSound"_s));
}
