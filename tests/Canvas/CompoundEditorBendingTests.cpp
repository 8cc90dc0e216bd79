// Bending single parts of compound elements: which part the pointer finds, hover redraws per
// part and segment, drags that bend a part as one undo step, the smooth tool on a part, locked
// elements, and a deleted part's highlight.
#include "CompoundEditorSupport.h"

#include "Canvas/ReshapeAsstEditor.h"
#include "Foundation/DWXMLArchiver.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwBilb.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two overlapping parts: (0, 0, 100, 60) and (3, 3, 100, 60), the element in bend mode.
struct PartBendFixture : CompoundFixture
{
    PartBendFixture()
    {
        // Hovers reach tracking areas of the active window only: a window that shows (offscreen).
        view.hide();
        view.setAttribute(Qt::WA_DontShowOnScreen, false);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        element = make(Rect(x0 + 100, 100, 103, 63), {Rect(0, 0, 100, 60), Rect(3, 3, 100, 60)});
        editor = editorOf(element);
        first = element->parts()[0];
        second = element->parts()[1];
        editor->setEditingState(Editor::kEditing);
        editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kBendMode);
        settle();
    }
    // Element coordinates to the canvas.
    Point at(float x, float y) const
    {
        const Point o = element->frame().origin;
        return editor->convertPointFromEditor(Point(o.x + x, o.y + y));
    }
    Point inEditor(float x, float y) const
    {
        const Point o = element->frame().origin;
        return Point(o.x + x, o.y + y);
    }
    int opaqueOrange() { return countPixelsNear(grab(), QColor(255, 128, 0), 12); }

    std::shared_ptr<CompoundElement> element;
    std::shared_ptr<CompoundEditor> editor;
    std::shared_ptr<Part> first, second;
};

}  // namespace

TEST(PartBending, TheSelectedPartWinsOverAnOverlappingOneOtherwiseTheFirst)
{
    PartBendFixture f;
    // 1.5 points from the top sides of both parts.
    const Point both = f.inEditor(50, 1.5f);
    EXPECT_EQ(f.editor->_bilbablePartForPoint(both), f.first.get());
    f.editor->setSelectedPart(f.second);
    EXPECT_EQ(f.editor->_bilbablePartForPoint(both), f.second.get());
    // Only the second part's far side is there.
    EXPECT_EQ(f.editor->_bilbablePartForPoint(f.inEditor(107, 40)), f.second.get());
    EXPECT_EQ(f.editor->_bilbablePartForPoint(f.inEditor(50, 30)), nullptr);
    EXPECT_TRUE(f.editor->pointOnBilbablePath(f.at(107, 40)));
    EXPECT_FALSE(f.editor->pointOnBilbablePath(f.at(50, 30)));
}

TEST(PartBending, HoverRedrawsForAnotherSegmentOrPartNotAlongOneSide)
{
    PartBendFixture f;
    RedrawCounter redraws(f.editor.get());
    f.hover(f.at(30, -2));
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(f.editor->bilbedPart(), f.first.get());
    const float side = f.editor->bilbParameter();
    for (float x : {35.0f, 45.0f, 60.0f, 80.0f})
        f.hover(f.at(x, -2));
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(std::trunc(f.editor->bilbParameter()), std::trunc(side));
    // Down the first part's left side: another segment.
    f.hover(f.at(-2, 40));
    EXPECT_EQ(redraws.count, 2);
    // The second part's right side, which only it has.
    f.hover(f.at(107, 40));
    EXPECT_EQ(f.editor->bilbedPart(), f.second.get());
    EXPECT_EQ(redraws.count, 3);
    // Nothing under the pointer.
    f.hover(f.at(50, 30));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_EQ(redraws.count, 4);
}

TEST(PartBending, ADragBendsThePartTheElementRefitsOneUndoStep)
{
    PartBendFixture f;
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.element.get());
    const Rect partBefore = f.second->frame();
    // The second part's right side, pulled 30 points out at its middle.
    const Point from = f.at(106, 33);
    f.press(from);
    EXPECT_EQ(f.editor->selectedPart(), f.second.get());
    for (int step = 1; step <= 3; ++step)
        f.drag(Point(from.x + 10 * step, from.y));
    f.release(Point(from.x + 30, from.y));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_TRUE(f.second->isBILBed());
    EXPECT_FALSE(f.first->isBILBed());
    // The side follows the pointer: from 3 points outside it, 30 points further out.
    EXPECT_NEAR(MaxX(f.second->frame()) - MaxX(partBefore), 33, 0.5f);
    // The element is the union of its parts again.
    EXPECT_NEAR(f.element->frame().size.width, 136, 0.5f);
    // The bent side passes through the release point.
    const Point released = f.editor->_convertPointToPart(f.editor->convertPointToEditor(Point(from.x + 30, from.y)),
                                                         f.second.get());
    EXPECT_GE(findBendParameterForPoint(f.second->bilbablePath(), released, 0.5f, 0.5f), 0);

    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_FALSE(f.second->isBILBed());
    const QByteArray after = DWXMLArchiver::archivedDataWithRootObject(f.element.get());
    EXPECT_EQ(after.toStdString(), before.toStdString());
}

TEST(PartBending, SmoothStraightensABentSideOfAPart)
{
    PartBendFixture f;
    const Point from = f.at(50, 0);
    f.press(from);
    f.drag(Point(from.x, from.y - 20));
    f.release(Point(from.x, from.y - 20));
    ASSERT_TRUE(f.first->isBILBed());
    EXPECT_NEAR(f.first->frame().size.height, 80, 1.0f);
    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kSmoothMode);
    // The apex of the curved top side, hit again.
    f.settle();
    const Point apex = f.editor->convertPointFromEditor(
        f.editor->_convertPointFromPart(Point(50, f.first->frame().origin.y), f.first.get()));
    f.press(apex);
    f.release(apex);
    EXPECT_NEAR(f.first->frame().size.height, 60, 0.05f);
    EXPECT_EQ(f.first->corners().size(), 4u);
}

TEST(PartBending, ALockedElementShowsAndBendsNoPart)
{
    PartBendFixture f;
    f.element->setLocked(true);
    f.settle();
    f.hover(f.at(30, -1));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_EQ(f.opaqueOrange(), 0);
    const Point from = f.at(106, 33);
    f.press(from);
    f.drag(Point(from.x + 30, from.y));
    f.release(Point(from.x + 30, from.y));
    EXPECT_FALSE(f.second->isBILBed());
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}

TEST(PartBending, ADeletedPartsHighlightIsGone)
{
    PartBendFixture f;
    f.hover(f.at(107, 40));
    ASSERT_EQ(f.editor->bilbedPart(), f.second.get());
    EXPECT_GT(f.opaqueOrange(), 20);
    f.element->deletePart(f.second);
    f.settle();
    EXPECT_EQ(f.editor->bilbedPart(), nullptr);
    EXPECT_EQ(f.opaqueOrange(), 0);
    // Hovering where it was finds nothing.
    f.hover(f.at(107, 40));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
}
