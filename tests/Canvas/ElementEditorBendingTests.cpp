// Outline bending in the element editor: the hover highlight and when it is drawn again, the
// bend, smooth, add-corner and delete-corner tools, snapping of corners, the highlight's width at
// several zooms, undo and locked elements.
#include "EditorTestSupport.h"

#include "Canvas/ElementEditor.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Foundation/DrawingContext.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwBilb.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct BendFixture : EditorFixture
{
    BendFixture() : EditorFixture(QSize(600, 500))
    {
        ElementEditor::registerEditors();
        sheet = document.addSheet(Size(500, 400));
        x0 = sheet->frame().origin.x;
        element = addElement(sheet.get(), Rect(x0 + 100, 100, 200, 100), QColor(60, 120, 200));
        editor = std::dynamic_pointer_cast<ElementEditor>(element->editor());
        editor->setEditingState(Editor::kEditing);
        document.currentEditor = editor.get();
        // Hovers reach tracking areas of the active window only: a window that shows (offscreen).
        view.hide();
        view.setAttribute(Qt::WA_DontShowOnScreen, false);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        settle();
    }
    ~BendFixture() { EditorServices::unregisterFactory(u"GroupElement"_s); }

    void setMode(int mode) { editor->reshapeAssistant()->setMode(mode); }
    // A canvas point given relative to the element's frame origin.
    Point at(float x, float y) const { return editor->convertPointFromEditor(Point(MinX(element->frame()) + x, MinY(element->frame()) + y)); }
    void hover(Point point) { mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::NoButton, {}); }
    void dragTo(Point from, Point to, int steps = 4)
    {
        press(from);
        for (int step = 1; step <= steps; ++step)
            drag(Point(from.x + (to.x - from.x) * step / steps, from.y + (to.y - from.y) * step / steps));
        release(to);
    }
    BezierPath outline() const { return element->_outlinePath(); }

    std::shared_ptr<Sheet> sheet;
    float x0 = 0;
    std::shared_ptr<Element> element;
    std::shared_ptr<ElementEditor> editor;
};

bool hasCornerNear(const std::vector<Point>& corners, Point p, float tolerance = 0.05f)
{
    for (const Point& c : corners)
        if (std::abs(c.x - p.x) <= tolerance && std::abs(c.y - p.y) <= tolerance)
            return true;
    return false;
}

}  // namespace

TEST(OutlineBendingHover, ASideIsDrawnOnceACornerSwitchesFarAwayClears)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kBendMode);
    RedrawCounter redraws(f.editor.get());

    // Along the top side: one redraw when the side lights up, none while sliding along it.
    f.hover(f.at(60, 2));
    EXPECT_EQ(redraws.count, 1);
    const float side = f.editor->bilbParameter();
    EXPECT_GE(side, 0);
    EXPECT_NE(std::trunc(side), side);
    for (float x : {70.0f, 90.0f, 120.0f, 150.0f})
        f.hover(f.at(x, -3));
    EXPECT_EQ(redraws.count, 1);
    EXPECT_EQ(std::trunc(f.editor->bilbParameter()), std::trunc(side));

    // Onto the top-right corner: the corner, drawn again.
    f.hover(f.at(198, 1));
    EXPECT_EQ(redraws.count, 2);
    const float corner = f.editor->bilbParameter();
    EXPECT_EQ(std::trunc(corner), corner);
    expectNear(pointForBendParameter(f.outline(), corner), Point(MaxX(f.element->frame()), MinY(f.element->frame())));

    // Down the right side, then more than 5 points away from every side: the highlight goes.
    f.hover(f.at(202, 50));
    EXPECT_EQ(redraws.count, 3);
    f.hover(f.at(100, 50));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_EQ(redraws.count, 4);
    f.hover(f.at(100, 60));
    EXPECT_EQ(redraws.count, 4);

    // The select tool highlights nothing.
    f.setMode(0);
    f.hover(f.at(60, 2));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
}

TEST(OutlineBendingHover, TheHeldSideIsOpaqueTheRestFaint)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kBendMode);
    f.hover(f.at(100, 1));
    const QImage image = f.grab();
    const QColor orange(255, 128, 0);
    const QPoint top = f.viewportPoint(f.at(100, 0));
    const QPoint bottom = f.viewportPoint(f.at(100, 100));
    // The top side in full orange; the bottom only in the faint highlight over the fill.
    EXPECT_GT(countPixelsNear(image, orange, 12, QRect(top.x() - 40, top.y() - 1, 80, 3)), 60);
    EXPECT_EQ(countPixelsNear(image, orange, 12, QRect(bottom.x() - 40, bottom.y() - 1, 80, 3)), 0);
    EXPECT_GT(countPixelsNear(image, QColor(206, 126, 50), 40, QRect(bottom.x() - 40, bottom.y() - 1, 80, 3)), 30);

    // Away from the outline nothing is highlighted: the top looks like the bottom.
    f.hover(f.at(100, 50));
    const QImage plain = f.grab();
    EXPECT_EQ(countPixelsNear(plain, orange, 12, QRect(top.x() - 40, top.y() - 1, 80, 3)), 0);
}

TEST(OutlineBendingDrags, ACornerSnapsASideDoesNot)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kBendMode);
    // A grid of 10 points on the canvas: the delta that takes the point onto the nearest line.
    const auto snap = [](Point p, Point d) {
        const float x = p.x + d.x, y = p.y + d.y;
        return Point(std::round(x / 10) * 10 - p.x, std::round(y / 10) * 10 - p.y);
    };
    f.view.gridOfPoint = snap;
    const Rect before = f.element->frame();
    // The top-left corner, dragged in one step to a point 3 and 4 points off the grid.
    const Point corner = f.at(0, 0);
    f.press(Point(corner.x + 1, corner.y + 1));
    f.drag(Point(corner.x - 23, corner.y - 36));
    f.release(Point(corner.x - 23, corner.y - 36));
    const Point snapped(std::round((corner.x - 23) / 10) * 10, std::round((corner.y - 36) / 10) * 10);
    const Point landed = f.editor->convertPointFromEditor(f.element->corners().front());
    expectNear(landed, snapped);
    EXPECT_TRUE(f.element->isBILBed());
    EXPECT_EQ(f.element->frame(), f.element->_outlinePath().bounds());
    EXPECT_NE(f.element->frame(), before);

    // The bottom side pulled down 30 points at its middle: the grid is not asked.
    const Point side = f.at(f.element->frame().size.width / 2 + 5, f.element->frame().size.height);
    const float bottomBefore = MaxY(f.element->frame());
    f.dragTo(side, Point(side.x, side.y + 33));
    // The side's point under the press follows the pointer exactly, 33 points down.
    const BezierPath outline = f.outline();
    const float parameter = findBendParameterForPoint(outline, f.editor->convertPointToEditor(Point(side.x, side.y + 33)), 0.5f, 0.5f);
    EXPECT_GE(parameter, 0) << "the bent side passes through the release point";
    EXPECT_GT(MaxY(f.element->frame()), bottomBefore + 20);
}

TEST(OutlineBendingDrags, AfterTheReleaseTheFrameIsTheOutlinesBoundsAndOneUndoStep)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kBendMode);
    const Rect before = f.element->frame();
    f.dragTo(f.at(200, 100), f.at(240, 150));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::NoInteraction);
    EXPECT_TRUE(hasCornerNear(f.element->corners(), Point(MinX(before) + 240, MinY(before) + 150)));
    EXPECT_EQ(f.element->frame(), f.outline().bounds());
    EXPECT_EQ(f.element->frame(), Rect(MinX(before), MinY(before), 240, 150));
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_FALSE(f.element->isBILBed());
    EXPECT_EQ(f.element->frame(), before);
    f.document.undo.redo();
    EXPECT_EQ(f.element->frame(), Rect(MinX(before), MinY(before), 240, 150));
}

TEST(OutlineBendingTools, AddCornerThenDragMovesTheNewCorner)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kAddCornerMode);
    ASSERT_EQ(f.element->corners().size(), 4u);
    // A press on a corner adds nothing, but the outline is stored as bent.
    f.press(f.at(0, 0));
    f.release(f.at(0, 0));
    EXPECT_EQ(f.element->corners().size(), 4u);
    EXPECT_TRUE(f.element->isBILBed());

    const Point top = f.at(80, 0);
    f.dragTo(top, Point(top.x, top.y - 40));
    const std::vector<Point> corners = f.element->corners();
    EXPECT_EQ(corners.size(), 5u);
    const Rect frame = f.element->frame();
    EXPECT_TRUE(hasCornerNear(corners, Point(f.x0 + 180, 60), 0.1f));
    EXPECT_EQ(MinY(frame), 60);
}

TEST(OutlineBendingTools, SmoothACornerAndASideDeleteACorner)
{
    BendFixture f;
    // A side curved by a bend, then straightened by the smooth tool.
    f.setMode(ReshapeAsstEditor::kBendMode);
    f.dragTo(f.at(100, 0), f.at(100, -30));
    EXPECT_LT(MinY(f.element->frame()), 100);
    f.setMode(ReshapeAsstEditor::kSmoothMode);
    f.press(f.at(100, 0));
    f.release(f.at(100, 0));
    // Straight again: the top runs at the corners' height.
    EXPECT_NEAR(MinY(f.element->frame()), 100, 0.05f);

    // A corner smoothed: the two sides meeting there leave it along one line.
    f.setMode(ReshapeAsstEditor::kSmoothMode);
    f.press(f.at(200, 0));
    f.release(f.at(200, 0));
    const std::vector<DWBezier> segments = bezierArray(f.outline());
    bool found = false;
    for (size_t i = 0; i < segments.size(); ++i) {
        const DWBezier& next = segments[(i + 1) % segments.size()];
        if (DWDistanceBetweenPoints(segments[i].to(), Point(f.x0 + 300, 100)) < 0.1f) {
            const Point in(segments[i].to().x - segments[i].tanTo().x, segments[i].to().y - segments[i].tanTo().y);
            const Point out(next.tanFrom().x - next.from().x, next.tanFrom().y - next.from().y);
            EXPECT_NEAR(in.x * out.y - in.y * out.x, 0, 0.01f * (1 + std::hypot(in.x, in.y) * std::hypot(out.x, out.y)));
            EXPECT_GT(in.x * out.x + in.y * out.y, 0);
            found = true;
        }
    }
    EXPECT_TRUE(found);

}

TEST(OutlineBendingTools, DeleteCornerKeepsThree)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kDeleteCornerMode);
    // A side gives no corner to delete; then corners go while more than three remain.
    f.press(f.at(100, 0));
    f.release(f.at(100, 0));
    EXPECT_EQ(f.element->corners().size(), 4u);
    f.press(f.at(0, 100));
    f.release(f.at(0, 100));
    EXPECT_EQ(f.element->corners().size(), 3u);
    const Point remaining = f.editor->convertPointFromEditor(f.element->corners().front());
    f.press(remaining);
    f.release(remaining);
    EXPECT_EQ(f.element->corners().size(), 3u);
}

TEST(OutlineBendingDrawing, TheHighlightIsThreePointsButAtMostThreePixels)
{
    struct Case
    {
        float zoom;
        float width;   // points
        int pixels;    // on screen, across the held side
    };
    for (const Case c : {Case{0.5f, 3.0f, 2}, Case{1.0f, 3.0f, 3}, Case{2.0f, 1.5f, 3}, Case{4.0f, 0.75f, 3}}) {
        BendFixture f;
        f.view.zoomViewToAbsoluteScale(c.zoom);
        f.view.scrollPointToCenter(f.at(100, 0));
        f.setMode(ReshapeAsstEditor::kBendMode);
        EXPECT_FLOAT_EQ(f.editor->_bilbLineWidth(), c.width) << "zoom " << c.zoom;
        f.hover(f.at(100, 1));
        ASSERT_GE(f.editor->bilbParameter(), 0);
        // A column across the held top side, away from the corners and handles.
        const QImage image = f.grab();
        const QPoint top = f.viewportPoint(f.at(70, 0));
        int orange = 0;
        for (int y = top.y() - 8; y <= top.y() + 8; ++y) {
            const QColor p = image.pixelColor(top.x(), y);
            orange += p.red() > 200 && p.green() > 80 && p.green() < 180 && p.blue() < 90;
        }
        EXPECT_NEAR(orange, c.pixels, 1) << "zoom " << c.zoom;
    }
}

TEST(OutlineBendingTools, TheToolsCursorCoversTheEditorAndADragBendsAsAnOutlineBend)
{
    BendFixture f;
    const Point inside = f.at(100, 50);
    EXPECT_FALSE(f.editor->pointOnBilbablePath(inside));
    EXPECT_TRUE(f.editor->pointOnBilbablePath(f.at(100, 3)));
    f.view.invalidateCursorRects();
    const Qt::CursorShape plain = f.view.cursorForPoint(inside).shape();
    f.setMode(ReshapeAsstEditor::kBendMode);
    f.view.invalidateCursorRects();
    EXPECT_EQ(f.view.cursorForPoint(inside).shape(), Qt::BitmapCursor);
    EXPECT_NE(plain, Qt::BitmapCursor);
    // While a side is dragged, drawing knows an outline is being bent.
    const Point side = f.at(100, 0);
    f.press(side);
    f.drag(Point(side.x, side.y - 10));
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::BendingOutline);
    f.release(Point(side.x, side.y - 10));
    EXPECT_EQ(DrawingContext::sharedDrawingContext()->state(), DrawingContext::NoInteraction);
}

TEST(OutlineBendingLocked, ALockedElementShowsAndBendsNothing)
{
    BendFixture f;
    f.setMode(ReshapeAsstEditor::kBendMode);
    f.element->setLocked(true);
    f.settle();
    const QImage before = f.grab();
    f.hover(f.at(100, 1));
    EXPECT_EQ(f.editor->bilbParameter(), -1);
    EXPECT_EQ(countDifferingPixels(before, f.grab(), 2), 0);
    const Rect frame = f.element->frame();
    f.dragTo(f.at(200, 100), f.at(260, 160));
    EXPECT_EQ(f.element->frame(), frame);
    EXPECT_FALSE(f.element->isBILBed());
    for (int mode : {ReshapeAsstEditor::kSmoothMode, ReshapeAsstEditor::kAddCornerMode,
                     ReshapeAsstEditor::kDeleteCornerMode}) {
        f.setMode(mode);
        f.press(f.at(100, 0));
        f.release(f.at(100, 0));
    }
    EXPECT_FALSE(f.element->isBILBed());
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}
