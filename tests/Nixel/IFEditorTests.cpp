// The element editor: handle places at two zooms and turned, the groups a resize may switch
// within, the closest handle, resizing from every handle (inside out, Alt, the largest size, a
// turned element), rotating, the editor's area, hover, drags through the canvas, and the
// drawing against a reviewed picture.
#include "NixelEditorFixture.h"

#include "GoldenImages.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Builds a fresh document for each test, adds frame elements and drives their editors in one of
// two ways: directly with mouseDown, mouseDragged and mouseUp, or through the canvas with drag and
// hover. Expected handle positions come from a table kept here, so they do not depend on the
// editor's own rectangles; for turned elements the editor's transform maps them to the canvas. A
// press has to come before any check of the current handle, since mouseDown sets it and mouseUp
// puts it back to -1. The last two tests compare pixels, one against a stored picture and one
// between two ways of drawing the same editor.
constexpr float kPi = std::numbers::pi_v<float>;

// Only the modifiers are filled in; the pointer position goes to the mouse methods as an argument
// of its own. The default means no key is held, so a resize keeps the opposite side fixed.
CanvasEvent event(Qt::KeyboardModifiers modifiers = {})
{
    CanvasEvent e;
    e.modifiers = modifiers;
    return e;
}

// The handle's point on the unturned frame, as the handle table places it.
Point tablePoint(int handle, const Rect& r, float zoom)
{
    // The index is the handle number, with empty points for 0 and 9, which have no place of their
    // own here. There is no range check, so callers must stay within 0 to 10. For the frame (100,
    // 100, 80, 60) handle 5 is at (180, 160), while handle 10 is at (140, 170) at zoom 1 and (140,
    // 165) at zoom 2, keeping its distance on screen.
    const Point points[] = {{},
                            {MinX(r), MinY(r)}, {MidX(r), MinY(r)}, {MaxX(r), MinY(r)}, {MaxX(r), MidY(r)},
                            {MaxX(r), MaxY(r)}, {MidX(r), MaxY(r)}, {MinX(r), MaxY(r)}, {MinX(r), MidY(r)},
                            {}, {MidX(r), MaxY(r) + 10 / zoom}};
    return points[handle];
}

// Uses the transform the editor has at the moment of the call. A resize moves the centre the
// element turns about, so points wanted from before a drag must be mapped before it, and points of
// the new frame after it.
Point turned(const IFEditor& editor, Point p)
{
    return editor._transform().transformPoint(p);
}

void expectNear(Point a, Point b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
}

void expectRect(const Rect& seen, const Rect& expected, const std::string& what, float tolerance = 1e-3f)
{
    EXPECT_NEAR(seen.origin.x, expected.origin.x, tolerance) << what;
    EXPECT_NEAR(seen.origin.y, expected.origin.y, tolerance) << what;
    EXPECT_NEAR(seen.size.width, expected.size.width, tolerance) << what;
    EXPECT_NEAR(seen.size.height, expected.size.height, tolerance) << what;
}

}  // namespace

TEST(IFEditor, HandleRectanglesAtTwoZoomsAndTurnedWithTheElement)
{
    EditorDocument d;
    const Rect frame(100, 100, 80, 60);
    auto element = d.addFrame(frame);
    IFEditor& editor = *element->editor();
    const QImage rotate = applicationImageNamed(QStringLiteral("handle_rotate_small"));
    // The expected width of handle 10 is taken from this picture; a null image has width 0 and
    // would make that expectation meaningless.
    ASSERT_FALSE(rotate.isNull());
    for (const float zoom : {1.0f, 2.0f}) {
        d.document.setZoom(zoom);
        for (int handle = 1; handle <= 10; ++handle) {
            const std::string what = "zoom " + std::to_string(zoom) + " handle " + std::to_string(handle);
            const Rect r = editor._rectForHandle(handle);
            if (handle == 9) {
                EXPECT_EQ(r, ZeroRect) << what;
                continue;
            }
            // The centre is checked apart from the size because zoom acts on them differently:
            // handle 1 stays centred on (100, 100) while its side goes from 10 to 5 at zoom 2.
            expectNear(DWCenterOfRect(r), tablePoint(handle, frame, zoom), 1e-4f, what);
            const float side = handle == 10 ? float(rotate.width()) / zoom : 10 / zoom;
            EXPECT_FLOAT_EQ(r.size.width, side) << what;
        }
        // Covers the body (0), the unused number 9 and one number beyond each end of the range.
        for (const int none : {-1, 0, 9, 11})
            EXPECT_EQ(editor._rectForHandle(none), ZeroRect) << none;
    }

    // Turned by 30 degrees: the handles are hit where they show, not where they would unturned;
    // between two handles the body is hit inside the turned frame only.
    d.document.setZoom(1);
    element->setAngle(30 * kPi / 180);
    const Point centre = DWCenterOfRect(frame);
    for (int handle : {1, 2, 3, 4, 5, 6, 7, 8, 10}) {
        // The table gives the unturned place, so it is turned first: handle 5 moves from (180,
        // 160) to about (159.6, 176).
        const Point shown = turned(editor, tablePoint(handle, frame, 1));
        EXPECT_EQ(editor._findHandleAtPoint(shown), handle) << handle;
    }
    // The unturned corner is now about 26 points from where handle 5 shows, far outside its 10
    // point square.
    EXPECT_NE(editor._findHandleAtPoint(tablePoint(5, frame, 1)), 5);
    const AffineTransform turn = transformToRotateByDegrees(30, centre);
    // At x 125 the point is clear of handle 1, which ends at 105, and of handle 2, which starts at
    // 135. The two checks lie 2 points inside and 3 points outside the edge at y 100, so only the
    // turned frame can tell them apart.
    EXPECT_EQ(editor._findHandleAtPoint(turn.transformPoint(Point(125, 102))), 0);   // between 1 and 2, inside
    EXPECT_EQ(editor._findHandleAtPoint(turn.transformPoint(Point(125, 97))), -1);   // between, outside
    EXPECT_EQ(editor._findOppositeHandlePosition(5), turn.transformPoint(Point(100, 100)));
    // The rotation handle has no opposite handle, which is answered with the zero point.
    EXPECT_EQ(editor._findOppositeHandlePosition(10), ZeroPoint);
}

TEST(IFEditor, ResizeSwitchesOnlyWithinItsGroupToTheClosestHandle)
{
    EditorDocument d;
    auto element = d.addFrame(Rect(100, 100, 80, 60));
    IFEditor& editor = *element->editor();
    struct Case
    {
        int current;
        std::vector<int> allowed;
    };
    // Corners switch among corners and edge handles only with the handle across from them, so an
    // edge drag can never turn into one that changes both sides. The body and the rotation handle
    // switch to nothing, not even to themselves.
    const Case cases[] = {
        {1, {1, 3, 5, 7}}, {5, {1, 3, 5, 7}}, {2, {2, 6}}, {6, {2, 6}},
        {4, {4, 8}},       {8, {4, 8}},       {0, {}},     {10, {}},
    };
    for (const Case& c : cases) {
        // The press sets the current handle.
        const Point grab = c.current == 0 ? Point(140, 130) : tablePoint(c.current, element->bounds(), 1);
        // No drag follows the press, so the frame keeps its bounds and the next case can grab from
        // the same table points.
        ASSERT_TRUE(editor.mouseDown(event(), grab));
        ASSERT_EQ(editor.currentHandle(), c.current);
        // Runs one number past each end of 0 to 10, so numbers that are no handle must be refused
        // too.
        for (int target = -1; target <= 11; ++target) {
            const bool expected = std::find(c.allowed.begin(), c.allowed.end(), target) != c.allowed.end();
            EXPECT_EQ(editor._canSwitchToHandle(target), expected) << c.current << " to " << target;
        }
        editor.mouseUp(event(), grab);
    }

    // The closest: on a tie the lower number.
    struct Closest
    {
        int current;
        Point point;
        int expected;
    };
    // The current handle decides which candidates count. With handle 1 held, (141, 100) is 41 from
    // handle 1 and 39 from handle 3, so 3 wins; with handle 2 held, (140, 130) is 30 from both 2
    // and 6, and 2 stays.
    const Closest closest[] = {
        {1, Point(140, 100), 1},     // halfway between 1 and 3
        {1, Point(141, 100), 3},
        {4, Point(140, 130), 4},     // halfway between 4 and 8
        {4, Point(139, 130), 8},
        {2, Point(140, 130), 2},     // halfway between 2 and 6
        {10, Point(140, 130), -1},   // nothing to switch to
    };
    for (const Closest& c : closest) {
        ASSERT_TRUE(editor.mouseDown(event(), tablePoint(c.current, element->bounds(), 1)));
        EXPECT_EQ(editor._findClosestResizeHandleAtPoint(c.point), c.expected) << c.current;
        editor.mouseUp(event(), c.point);
    }
}

TEST(IFEditor, ResizingFromEachHandleAndItsEdgeCases)
{
    EditorDocument d;
    struct Step
    {
        Point to;
        Qt::KeyboardModifiers modifiers = {};
    };
    struct Case
    {
        const char* what;
        int handle;
        Point grab;   // where the handle is grabbed (on its rectangle)
        std::vector<Step> steps;
        Rect expected;
        int handleAfter;
        Size maxSize = Size(FLT_MAX, FLT_MAX);
    };
    // The frame (100, 100, 80, 60): handles at x 100, 140, 180 and y 100, 130, 160.
    const Case cases[] = {
        {"1", 1, {100, 100}, {{{106, 104}}}, Rect(106, 104, 74, 56), 1},
        {"2", 2, {140, 100}, {{{146, 104}}}, Rect(100, 104, 80, 56), 2},
        {"3", 3, {180, 100}, {{{186, 104}}}, Rect(100, 104, 86, 56), 3},
        {"4", 4, {180, 130}, {{{186, 134}}}, Rect(100, 100, 86, 60), 4},
        {"5", 5, {180, 160}, {{{186, 164}}}, Rect(100, 100, 86, 64), 5},
        {"6", 6, {140, 160}, {{{146, 164}}}, Rect(100, 100, 80, 64), 6},
        {"7", 7, {100, 160}, {{{106, 164}}}, Rect(106, 100, 74, 64), 7},
        {"8", 8, {100, 130}, {{{106, 134}}}, Rect(106, 100, 74, 60), 8},
        // Grabbed 3 off its centre: after the first step deltas count from the handle's centre.
        {"deltas from the handle", 4, {183, 133}, {{{190, 133}}, {{190, 133}}}, Rect(100, 100, 90, 60), 4},
        {"past the opposite edge", 4, {180, 130}, {{{80, 130}}, {{70, 130}}}, Rect(70, 100, 30, 60), 8},
        {"corner past both edges", 5, {180, 160}, {{{90, 90}}}, Rect(90, 90, 10, 10), 1},
        {"Alt about the centre", 5, {180, 160}, {{{185, 165}, Qt::AltModifier}}, Rect(95, 95, 90, 70), 5},
        {"the largest size", 8, {100, 130}, {{{50, 130}}}, Rect(80, 100, 100, 60), 8, Size(100, 1000)},
        {"the largest height", 6, {140, 160}, {{{140, 300}}}, Rect(100, 100, 80, 90), 6, Size(1000, 90)},
    };
    for (const Case& c : cases) {
        // The tool is shared by all cases, so the limit is set every time and the default lifts
        // the one before. With width 100, dragging the left edge to 50 would ask for 130; the
        // right edge stays at 180 and the left stops at 80.
        d.tool->setMaxSize(c.maxSize);
        // A new element per case, since a resize would otherwise change the frame the next grab
        // point is written for.
        auto element = d.addFrame(Rect(100, 100, 80, 60));
        IFEditor& editor = *element->editor();
        ASSERT_TRUE(editor.mouseDown(event(), c.grab)) << c.what;
        ASSERT_EQ(editor.currentHandle(), c.handle) << c.what;
        for (const Step& step : c.steps)
            EXPECT_TRUE(editor.mouseDragged(event(step.modifiers), step.to));
        expectRect(element->bounds(), c.expected, c.what);
        EXPECT_EQ(editor.currentHandle(), c.handleAfter) << c.what;
        editor.mouseUp(event(), c.steps.back().to);
        EXPECT_EQ(editor.currentHandle(), -1) << c.what;
    }
}

TEST(IFEditor, ATurnedCornerDragKeepsTheOppositeCornerOnTheCanvas)
{
    EditorDocument d;
    // The two angles send the same pointer step different ways along the element's own axes. The
    // first step, (7, -3), is about (4.6, -6.1) at 30 degrees, wider and lower, but about (-7.1,
    // -2.8) at 135 degrees, where both sides shrink.
    for (const float degrees : {30.0f, 135.0f}) {
        auto element = d.addFrame(Rect(100, 100, 80, 60));
        element->setAngle(degrees * kPi / 180);
        IFEditor& editor = *element->editor();
        // Taken before the drag as the fixed reference; for 30 degrees it is about (120.4, 84).
        const Point opposite = turned(editor, Point(100, 100));
        const Point corner = turned(editor, Point(180, 160));
        ASSERT_TRUE(editor.mouseDown(event(), corner));
        ASSERT_EQ(editor.currentHandle(), 5);
        const Point steps[] = {Point(corner.x + 7, corner.y - 3), Point(corner.x + 12, corner.y + 9)};
        for (const Point& to : steps) {
            editor.mouseDragged(event(), to);
            const Rect b = element->bounds();
            const std::string what = std::to_string(degrees);
            // The bounds are unturned, and their corner shifts during the drag because the centre
            // does. Only after turning about the new centre must it land on the recorded point.
            expectNear(turned(editor, Point(MinX(b), MinY(b))), opposite, 1e-3f, what + " opposite");
            // The dragged corner follows the pointer.
            expectNear(turned(editor, Point(MaxX(b), MaxY(b))), to, 1e-3f, what + " corner");
        }
        editor.mouseUp(event(), steps[1]);
    }
}

TEST(IFEditor, RotationIsAbsoluteWhereverTheHandleIsGrabbed)
{
    EditorDocument d;
    // The rotation handle is 11 wide, centred at (140, 165), over the top edge's handle up to 165.
    for (const Point grab : {Point(140, 167), Point(144, 169), Point(136, 166)}) {
        auto element = d.addFrame(Rect(100, 100, 80, 60));
        IFEditor& editor = *element->editor();
        // All three grab points have y above 165, where the square of handle 6 ends, so the press
        // can only mean handle 10. They lie off its centre on purpose: an angle counted from the
        // grab point would differ between them.
        ASSERT_TRUE(editor.mouseDown(event(), grab));
        ASSERT_EQ(editor.currentHandle(), 10);
        editor.mouseDragged(event(), Point(200, 130));   // straight right of the centre
        // The handle starts straight up from the centre (140, 130). Pointing right is a quarter
        // turn clockwise, reported as three quarters counter-clockwise and not as a negative
        // angle.
        EXPECT_NEAR(element->angle(), 1.5f * kPi, 1e-4);
        // The handle points at the pointer.
        const Point handle = turned(editor, DWCenterOfRect(editor._rectForHandle(10)));
        // The angle alone would not show which way the handle went. Its centre moves from (140,
        // 170) to (180, 130), level with the element's centre and to the right of it.
        EXPECT_NEAR(handle.y, 130, 1e-3);
        EXPECT_GT(handle.x, 140);
        editor.mouseDragged(event(), Point(140, 200));   // straight up again
        EXPECT_NEAR(element->angle(), 0, 1e-4);
        editor.mouseUp(event(), Point(140, 200));
    }
}

TEST(IFEditor, APointLikeElementIsHitInAnEightPointSquare)
{
    EditorDocument d;
    auto element = d.addFrame(Rect(150, 150, 1, 1), nullptr, {true, false, false});
    IFEditor& editor = *element->editor();
    struct Case
    {
        float zoom;
        float dx;
        bool inside;
    };
    // The square's half side is 4 screen points.
    const Case cases[] = {{1, 3.9f, true}, {1, 4.1f, false}, {2, 1.9f, true}, {2, 2.1f, false}};
    for (const Case& c : cases) {
        d.document.setZoom(c.zoom);
        EXPECT_EQ(editor.isInside(Point(150.5f + c.dx, 150.5f)), c.inside) << c.zoom << " " << c.dx;
        EXPECT_EQ(editor.isInside(Point(150.5f, 150.5f - c.dx)), c.inside) << c.zoom << " " << c.dx;
    }

    // Without extent it catches every press while its tool is chosen, and none otherwise.
    auto empty = d.addFrame(ZeroRect, d.otherTool, {true, false, false});
    // The point is far from the empty frame, so the geometry cannot explain a hit; the chosen tool
    // does.
    EXPECT_TRUE(empty->editor()->_isInsideElement(Point(300, 20)));
    d.editor()->setSelectedTool(d.tool);
    EXPECT_FALSE(empty->editor()->_isInsideElement(Point(300, 20)));
}

TEST(IFEditor, TheEditorAreaFollowsZoomAndHandles)
{
    EditorDocument d;
    auto plain = d.addFrame(Rect(100, 100, 80, 60), nullptr, {true, false, false});
    auto handled = d.addFrame(Rect(100, 100, 80, 60));
    for (const float zoom : {1.0f, 2.0f}) {
        d.document.setZoom(zoom);
        // Without handles: the ring and its shadow around the frame.
        const float margin = std::ceil(5 / zoom);
        // The margin is rounded up to whole points: 5 at zoom 1 gives (95, 95, 90, 70), and 2.5 at
        // zoom 2 becomes 3 and gives (97, 97, 86, 66).
        expectRect(plain->editor()->bounds(), InsetRect(plain->bounds(), -margin, -margin), "plain");
        // With handles, turned: every handle inside the area.
        handled->setAngle(0.4f);
        const Rect area = handled->editor()->bounds();
        for (int handle : {1, 2, 3, 4, 5, 6, 7, 8, 10}) {
            const Rect r = handled->editor()->_rectForHandle(handle);
            // The helper takes degrees while the element keeps radians. It gives the upright box
            // around the turned handle, which is what an upright area has to contain.
            const Rect shown = DWBoundsOfRotatedRectAroundPoint(r, 0.4f * 180 / kPi, DWCenterOfRect(handled->bounds()));
            EXPECT_LE(MinX(area), MinX(shown)) << handle;
            EXPECT_LE(MinY(area), MinY(shown)) << handle;
            EXPECT_GE(MaxX(area), MaxX(shown)) << handle;
            EXPECT_GE(MaxY(area), MaxY(shown)) << handle;
        }
        // The rotation handle sits above the frame.
        EXPECT_GT(MaxY(area), MaxY(InsetRect(handled->bounds(), -margin, -margin)));
    }
    // A zoom the canvas makes itself (Alt and the wheel) counts as well.
    d.document.setZoom(1);
    // This path does not go through setZoom on the document, yet the editors' areas and handle
    // sizes must be renewed just the same.
    d.view->zoomViewByFactor(2, Point(100, 100));
    ASSERT_FLOAT_EQ(d.document.zoom(), 2);
    expectRect(plain->editor()->bounds(), InsetRect(plain->bounds(), -3, -3), "canvas zoom");
    EXPECT_FLOAT_EQ(handled->editor()->_rectForHandle(1).size.width, 5);
    // The area follows the element.
    d.document.setZoom(1);
    // The zoom is back at 1 first, so the margin is 5 again and the expected area starts at (5,
    // 15).
    plain->setBounds(Rect(10, 20, 30, 40));
    expectRect(plain->editor()->bounds(), Rect(5, 15, 40, 50), "moved");
}

TEST(IFEditor, MovingResizingAndRotatingThroughTheCanvasAreOneUndoStepEach)
{
    EditorDocument d;
    auto element = d.addFrame(Rect(100, 100, 80, 60));
    // Drops what adding the frame recorded, leaving only the steps of the drags below.
    d.document.undoManager()->removeAllActions();
    struct Case
    {
        const char* what;
        Point from;
        Point to;
        std::function<bool()> done;
    };
    // The cases build on each other and cannot be reordered: each grab point is written for the
    // frame the case before leaves. The move by (20, -10) gives origin (120, 90), then handle 4
    // pulled 30 to the right makes the width 110. The bodies run after the drag and so read the
    // new bounds.
    const Case cases[] = {
        {"move by the body", {130, 120}, {150, 110}, [&] { return std::abs(MinX(element->bounds()) - 120) < 1.5f && std::abs(MinY(element->bounds()) - 90) < 1.5f; }},
        {"resize by handle 4", {200, 120}, {230, 120}, [&] { return std::abs(Width(element->bounds()) - 110) < 1.5f; }},
        {"rotate", {175, 162}, {280, 120}, [&] { return std::abs(element->angle() - 1.5f * kPi) < 0.03f; }},
    };
    // After the move the frame is (120, 90, 80, 60) with handle 4 at (200, 120); after the
    // resize its rotation handle is at (175, 160), above the centre (175, 120).
    for (const Case& c : cases) {
        const Rect before = element->bounds();
        const float angle = element->angle();
        d.drag(c.from, c.to);
        EXPECT_TRUE(c.done()) << c.what << " " << StringFromRect(element->bounds()).toStdString() << " " << element->angle();
        EXPECT_EQ(element->editor()->currentHandle(), -1) << c.what;
        // One undo must restore both bounds and angle. Had the drag recorded a step for each
        // pointer move, the frame would stop part way and the comparison would fail.
        d.document.undoManager()->undo();
        expectRect(element->bounds(), before, c.what);
        EXPECT_FLOAT_EQ(element->angle(), angle) << c.what;
        // Brings the change back, because the next case starts from it.
        d.document.undoManager()->redo();
    }
}

TEST(IFEditor, HoverComesFromTheCanvasTrackingArea)
{
    EditorDocument d;
    auto element = d.addFrame(Rect(100, 100, 80, 60));
    IFEditor& editor = *element->editor();
    ASSERT_NE(editor.trackingArea(), 0);
    d.hover(Point(20, 20));
    EXPECT_FALSE(editor.isEntered());
    d.hover(Point(140, 130));
    EXPECT_TRUE(editor.isEntered());
    // Inside the area but off the element and its handles.
    d.hover(Point(97, 115));
    EXPECT_FALSE(editor.isEntered());
    d.hover(Point(97, 130));   // handle 8
    EXPECT_TRUE(editor.isEntered());
    d.hover(Point(20, 20));
    EXPECT_FALSE(editor.isEntered());
    // Removed from the layer: no area left on the canvas.
    const int area = editor.trackingArea();
    // The identifier is read before the removal, since the editor then reports 0. The element held
    // by the test keeps the editor usable for the check that follows.
    d.layer->deleteElement(element.get());
    EXPECT_EQ(editor.trackingArea(), 0);
    for (const TrackingArea& a : d.view->trackingAreas())
        EXPECT_NE(a.identifier, area);
}

TEST(IFEditor, DrawsSelectedHoveredAndDisabledFrames)
{
    EditorDocument d;
    auto hovered = d.addFrame(Rect(20, 30, 70, 50), nullptr, {true, false, false});
    auto disabled = d.addFrame(Rect(120, 30, 60, 60));
    disabled->setIsDisabled(true);
    auto point = d.addFrame(Rect(215, 40, 1, 1), nullptr, {true, false, false});
    auto selected = d.addFrame(Rect(60, 110, 120, 50));
    selected->setAngle(10 * kPi / 180);
    // The frame added last is the selected one, and the stored picture relies on that.
    ASSERT_EQ(d.editor()->selectedElement(), selected.get());
    // Sets the hover state directly, so the picture needs no pointer or shown window.
    hovered->editor()->set_isEntered(true);

    QImage image(260, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. An opaque fill gives the translucent edges a fixed
    // colour to blend with.
    image.fill(QColor(90, 120, 150));
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&image);
        // The canvas draws in image coordinates, y up.
        painter.translate(0, image.height());
        // Follows the shift by the height, so y becomes 200 - y: the hovered frame, y 30 to 80,
        // covers rows 120 to 170.
        painter.scale(1, -1);
        d.editor()->drawRect(painter, Rect(0, 0, 260, 200));
    }
    expectMatchesGolden(image, QStringLiteral("nixel-element-editors.png"));
}

TEST(IFEditor, TheKeptPictureFollowsEveryChangeOfLook)
{
    EditorDocument d;
    auto frame = d.addFrame(Rect(40, 40, 80, 50));
    IFEditor& editor = *frame->editor();
    // Drawn through the kept picture and shape by shape, under the canvas's y-up transform
    // shifted by the given device offset.
    const auto render = [&](bool kept, QPointF offset) {
        QImage image(240, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(90, 120, 150));
        QPainter painter(&image);
        // The shift comes before the scale, which keeps the offset in device pixels whatever the
        // zoom.
        painter.translate(offset.x(), image.height() + offset.y());
        painter.scale(d.document.zoom(), -d.document.zoom());
        if (kept)
            editor.draw(painter);
        else
            editor._drawEditor(painter);
        return image;
    };
    struct Change
    {
        const char* what;
        std::function<void()> apply;
        QPointF offset;
    };
    // The changes add up on one editor, so the disabled case is also hovered and deselected. The
    // first three change nothing but the offset: a picture kept from one may serve the next, but
    // drawn unchanged it would be off by fractions such as 0.5 and 0.25 pixel in the third.
    const Change changes[] = {
        {"selected", [] {}, QPointF(0, 0)},
        {"moved by whole pixels", [] {}, QPointF(7, -3)},
        {"moved by part of a pixel", [] {}, QPointF(7.5, -3.25)},
        {"hovered", [&] { editor.set_isEntered(true); }, QPointF(0, 0)},
        {"deselected", [&] { d.editor()->setSelectedElement(nullptr); }, QPointF(0, 0)},
        {"disabled", [&] { frame->setIsDisabled(true); }, QPointF(0, 0)},
        {"turned", [&] { frame->setAngle(0.3f); }, QPointF(0, 0)},
        {"resized", [&] { frame->setBounds(Rect(30, 30, 60, 70)); }, QPointF(0, 0)},
        {"zoomed", [&] { d.document.setZoom(1.5f); }, QPointF(0, 0)},
    };
    for (const Change& change : changes) {
        change.apply();
        // The kept way is drawn straight after the change, so a picture that was not renewed still
        // shows the old look and differs from the direct drawing.
        const QImage kept = render(true, change.offset);
        // At most 20 of the 240 x 200 = 48000 pixels may count as different, which leaves room for
        // edge smoothing but not for a missing ring or handle.
        EXPECT_LE(differingPixels(kept, render(false, change.offset), 12), 20) << change.what;
    }
}
