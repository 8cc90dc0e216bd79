// The editor base: handles, hit tests, cursors, the redraw rectangle, drawing, sounds.
#include "EditorTestSupport.h"

#include "Foundation/Cursor+DWAdditions.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/UserDefaults.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An editor of a fixed frame in canvas coordinates.
class FrameEditor : public Editor
{
public:
    explicit FrameEditor(Rect frame) : _frame(frame) {}
    Rect frame() const override { return _frame; }
    void setFrame(Rect frame) { _frame = frame; }
    float angle() const override { return turn; }
    float contextAngle() const override { return contextTurn; }
    // Lets a test hide one handle by pointing hidden at it; the other handles keep the base's
    // answer.
    bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const override
    {
        return handle != hidden && Editor::_cursorForHandleShouldBeRevealed(handle);
    }
    // Moves the frame and logs the delta, so a test can check both the result and the single
    // steps.
    void _moveContentsByDelta(Point delta, std::optional<Point>) override
    {
        _frame.origin.x += delta.x;
        _frame.origin.y += delta.y;
        moves.push_back(delta);
    }
    float turn = 0;
    float contextTurn = 0;
    const EditorHandle* hidden = nullptr;
    std::vector<Point> moves;

private:
    Rect _frame;
};

struct ChangeCounter : KeyValueObserver
{
    void observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*) override
    {
        keys << keyPath;
    }
    QStringList keys;
};

}  // namespace

TEST(EditorHandles, CodesDescriptionsAndLevelOrder)
{
    // The first character goes into the highest byte: r, h, t, l are 72, 68, 74, 6C. A wrong
    // packing already fails at compile time.
    static_assert(fourCharCode("rhtl") == 0x7268746C);
    static_assert(Editor::kResizeMiddleLeft == 0x72686D6C);
    EXPECT_EQ(fourCharCodeString(Editor::kResizeBottomMiddle), u"rhbm"_s);

    FrameEditor editor(Rect(0, 0, 10, 10));
    // On a little-endian machine the lowest byte comes first, so 0x7268746C lies as 6C 74 68 72
    // and the description reads lthr, the code backwards.
    ResizeHandle resize(Editor::kResizeTopLeft, &editor);
    // The four bytes as they lie in memory.
    EXPECT_EQ(resize.description(), u"<ResizeHandle: id = lthr>"_s);
    EXPECT_EQ(resize.dragSelector(), &Editor::dragResizeHandle);
    EXPECT_EQ(resize.level(), 0);

    ButtonHandle button(fourCharCode("butn"), &editor);
    EXPECT_EQ(button.level(), 2);
    EXPECT_EQ(button.dragSelector(), &Editor::dragButtonHandle);
    EXPECT_EQ(button.mouseUpSelector(), &Editor::mouseUpButtonHandle);
    EXPECT_EQ(button.mouseDownSelector(), nullptr);

    EditorHandle smart(fourCharCode("smrt"), &editor);
    smart.setLevel(3);
    // The receiver with the higher level compares as smaller: 3 against 2 gives -1, 0 against 2
    // gives 1. Sorting in ascending order by this therefore puts the highest level first.
    EXPECT_EQ(smart.compareReverseLevelOrder(button), -1);
    EXPECT_EQ(resize.compareReverseLevelOrder(button), 1);
    EXPECT_EQ(button.compareReverseLevelOrder(button), 0);
    const auto sorted = handlesSortedByHighestLevelFirst({&resize, &smart, &button});
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], &smart);
    EXPECT_EQ(sorted[1], &button);
    EXPECT_EQ(sorted[2], &resize);
}

TEST(EditorHandles, TheEightResizeHandlesSitOnTheFrameWithTheirOpposites)
{
    // The right edge is at 300 and the bottom at 130, so the middle handles sit at x 200 or y 90.
    // The unequal sides would expose swapped axes.
    FrameEditor editor(Rect(100, 50, 200, 80));
    struct Row
    {
        int32_t id;
        Point at;
        int32_t opposite;
    };
    const Row rows[] = {
        {Editor::kResizeTopLeft, Point(100, 50), Editor::kResizeBottomRight},
        {Editor::kResizeTopMiddle, Point(200, 50), Editor::kResizeBottomMiddle},
        {Editor::kResizeTopRight, Point(300, 50), Editor::kResizeBottomLeft},
        {Editor::kResizeMiddleRight, Point(300, 90), Editor::kResizeMiddleLeft},
        {Editor::kResizeBottomRight, Point(300, 130), Editor::kResizeTopLeft},
        {Editor::kResizeBottomMiddle, Point(200, 130), Editor::kResizeTopMiddle},
        {Editor::kResizeBottomLeft, Point(100, 130), Editor::kResizeTopRight},
        {Editor::kResizeMiddleLeft, Point(100, 90), Editor::kResizeMiddleRight},
    };
    EXPECT_EQ(editor.handles().size(), 8u);
    for (const Row& row : rows) {
        // Names the handle in the failure message, since all rows share the same checks.
        SCOPED_TRACE(fourCharCodeString(row.id).toStdString());
        auto* handle = dynamic_cast<ResizeHandle*>(editor._editorHandleWithID(row.id));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->oppositeID(), row.opposite);
        EXPECT_EQ(editor._centerOfHandle(handle), row.at);
        EXPECT_TRUE(Editor::_isResizeHandle(row.id));
    }
    // An unknown id finds no handle, and a null handle has its center at the origin instead of
    // crashing, so a lookup's result can be passed on unchecked.
    EXPECT_EQ(editor._editorHandleWithID(fourCharCode("none")), nullptr);
    EXPECT_EQ(editor._centerOfHandle(nullptr), Point(0, 0));
    EXPECT_FALSE(Editor::_isResizeHandle(fourCharCode("ERot")));
}

TEST(EditorHitTests, ByLevelWithLeftAndTopEdgesIn)
{
    FrameEditor editor(Rect(100, 100, 200, 100));
    // In state 0 nothing is hit.
    EXPECT_EQ(editor._handleUnderPoint(Point(100, 100)), nullptr);
    // Handles can be hit only after this; the same corner point gave null above.
    editor.setEditingState(Editor::kEditing);
    EditorHandle* topLeft = editor._editorHandleWithID(Editor::kResizeTopLeft);
    // The square of the top-left handle runs from 96 to 104 on both axes.
    struct Row
    {
        Point p;
        bool hit;
    };
    // The square is half open: 96 and 103.9 are in, 95.9 and 104 are out. The last four rows leave
    // it on one axis only, so each edge is tested alone.
    const Row rows[] = {{Point(96, 96), true},     {Point(103.9f, 103.9f), true}, {Point(104, 100), false},
                        {Point(100, 104), false},  {Point(95.9f, 100), false},    {Point(100, 95.9f), false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(StringFromPoint(row.p).toStdString());
        EXPECT_EQ(editor._handleUnderPoint(row.p), row.hit ? topLeft : nullptr);
        EXPECT_EQ(editor.pointOnHandle(row.p), row.hit);
    }
    // A button of a higher level over the same place wins.
    auto button = std::make_shared<ButtonHandle>(fourCharCode("butn"), &editor);
    editor._addHandle(button);
    // The base places unknown handles at (0, 0): move the frame so the corner lies there.
    editor.setFrame(Rect(0, 0, 200, 100));
    // Both handles are now centered on (0, 0) and their squares reach from -4 to 4, so the point
    // lies in both. The button has level 2 and the resize handle level 0.
    EXPECT_EQ(editor._handleUnderPoint(Point(1, 1)), button.get());
    // A handle whose cursor is not revealed is never hit.
    editor.hidden = button.get();
    // Hiding the button doesn't block the place: the search goes on to the resize handle beneath
    // it.
    EXPECT_EQ(editor._handleUnderPoint(Point(1, 1)), editor._editorHandleWithID(Editor::kResizeTopLeft));
    // The revealing state shows nothing of the base's handles.
    editor.setEditingState(Editor::kRevealing);
    EXPECT_EQ(editor._handleUnderPoint(Point(1, 1)), nullptr);
}

TEST(EditorCursors, ResizeCursorsByDirection)
{
    using K = Editor::ResizeCursorKind;
    struct Row
    {
        float degrees;
        K kind;
    };
    // Each cursor covers 45 degrees around its direction, so 45 is the middle of DiagonalUp. The
    // borders give no cursor, except 22.5 and 337.5, which still count as vertical. Angles outside
    // one turn wrap: -45 acts as 315 and 405 as 45.
    const Row rows[] = {
        {0, K::Vertical},        {22.5f, K::Vertical},     {22.6f, K::DiagonalUp},   {67.5f, K::None},
        {90, K::Horizontal},     {112.5f, K::None},        {120, K::DiagonalDown},   {157.5f, K::None},
        {180, K::Vertical},      {202.5f, K::None},        {225, K::DiagonalUp},     {247.5f, K::None},
        {270, K::Horizontal},    {292.5f, K::None},        {315, K::DiagonalDown},   {337.5f, K::Vertical},
        {915 - 720, K::Vertical}, {-45, K::DiagonalDown},  {360 + 45, K::DiagonalUp},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.degrees);
        EXPECT_EQ(Editor::resizeCursorKindForAngle(row.degrees), row.kind);
    }

    FrameEditor editor(Rect(0, 0, 100, 100));
    // The editor's turn is added to the handle's own direction: top middle is 0 + 30 = 30, middle
    // right is 90 + 30 = 120.
    editor.turn = 30;
    EXPECT_EQ(editor._resizeCursorKindForHandle(editor._editorHandleWithID(Editor::kResizeTopMiddle)), K::DiagonalUp);
    EXPECT_EQ(editor._resizeCursorKindForHandle(editor._editorHandleWithID(Editor::kResizeMiddleRight)),
              K::DiagonalDown);
    // The container's turn counts as well: the top-left handle's 315 plus 300 plus 300 is 915,
    // which is 195 after two full turns and so vertical. This needs more than one turn taken off.
    editor.turn = 300;
    editor.contextTurn = 300;
    EXPECT_EQ(editor._resizeCursorKindForHandle(editor._editorHandleWithID(Editor::kResizeTopLeft)), K::Vertical);
    // The top-right handle points to 45 + 22.5 = 67.5, exactly on a border without a cursor, so
    // the optional is empty.
    editor.turn = 22.5f;
    editor.contextTurn = 0;
    EXPECT_FALSE(editor._cursorForHandle(editor._editorHandleWithID(Editor::kResizeTopRight)).has_value());
    ButtonHandle button(fourCharCode("butn"), &editor);
    EXPECT_FALSE(editor._cursorForHandle(&button).has_value());
}

TEST(EditorObservation, TheCanvasHearsOnlyRealChanges)
{
    EXPECT_FALSE(Editor::shouldObserve(u"previousDragPoint"_s));
    EXPECT_FALSE(Editor::shouldObserve(u"contextChangedDuringDrag"_s));
    EXPECT_TRUE(Editor::shouldObserve(u"redrawRect"_s));

    FrameEditor editor(Rect(10, 10, 50, 50));
    const QStringList observed = allObservableProperties(editor);
    EXPECT_TRUE(observed.contains(u"editingState"_s));
    EXPECT_TRUE(observed.contains(u"redrawRect"_s));
    EXPECT_FALSE(observed.contains(u"originalAspectRatio"_s));

    ChangeCounter counter;
    editor.addObserver(&counter, u"redrawRect"_s, KeyValueObservingOption::New | KeyValueObservingOption::Old);
    editor.recalcRedrawRect();
    // The frame grows by 8 on each side: the origin goes from 10 to 2 and the size from 50 to 50 +
    // 16 = 66.
    EXPECT_EQ(editor.redrawRect(), Rect(2, 2, 66, 66));
    EXPECT_EQ(counter.keys.size(), 1);
    // The same frame gives the same rectangle, and an unchanged value must not notify, or the
    // canvas would repaint for nothing.
    editor.recalcRedrawRect();
    EXPECT_EQ(counter.keys.size(), 1);
    editor.setFrame(Rect(11, 10, 50, 50));
    editor.recalcRedrawRect();
    EXPECT_EQ(counter.keys.size(), 2);
    // The counter is destroyed before the editor, so it has to be removed here, while the editor
    // could still call it.
    editor.removeObserver(&counter, u"redrawRect"_s);
}

TEST(EditorStates, RevealingOnMouseOverAndTrackingArea)
{
    struct Revealing : FrameEditor
    {
        using FrameEditor::FrameEditor;
        bool wantsRevealing() const override { return true; }
    };
    EditorFixture f;
    Revealing editor(Rect(50, 50, 100, 100));
    FrameEditor plain(Rect(50, 50, 100, 100));
    CanvasEvent event;
    // Entering reveals only an editor that wants it; this one keeps the base's answer and stays
    // idle.
    plain.mouseEntered(event);
    EXPECT_EQ(plain.editingState(), Editor::kIdle);
    editor.mouseEntered(event);
    EXPECT_EQ(editor.editingState(), Editor::kRevealing);
    EXPECT_TRUE(editor.isRevealing());
    EXPECT_FALSE(editor.isEditing());
    editor.mouseExited(event);
    EXPECT_EQ(editor.editingState(), Editor::kIdle);
    editor.setEditingState(Editor::kEditing);
    // Leaving ends only the revealing state. An editor in use must not fall back to idle when the
    // mouse moves off it.
    editor.mouseExited(event);
    EXPECT_EQ(editor.editingState(), Editor::kEditing);

    // Without a view nothing is added; with one a single area covers the redraw rectangle.
    editor.updateTrackingArea();
    EXPECT_TRUE(f.view.trackingAreas().empty());
    // Asking for a cursor builds the cursor rectangles. They have to be valid first, or the check
    // after setView couldn't show that setView invalidates them.
    f.view.cursorForPoint(Point(0, 0));
    ASSERT_TRUE(f.view.cursorRectsValid());
    editor.setView(&f.view);
    EXPECT_FALSE(f.view.cursorRectsValid());
    editor.recalcRedrawRect();
    editor.updateTrackingArea();
    // The second call must replace the first area, not add another beside it.
    editor.updateTrackingArea();
    ASSERT_EQ(f.view.trackingAreas().size(), 1u);
    EXPECT_EQ(f.view.trackingAreas()[0].rect, editor.redrawRect());
    EXPECT_EQ(f.view.trackingAreas()[0].owner, &editor);
    // Cleaning twice must do no harm. The area names the editor as its owner, and the editor dies
    // before the fixture's view, so the area has to be gone by then.
    editor.clean();
    editor.clean();
    EXPECT_TRUE(f.view.trackingAreas().empty());
    EXPECT_EQ(editor.view(), nullptr);
}

TEST(EditorCursors, CursorRectanglesOnlyForRevealedResizeHandles)
{
    EditorFixture f;
    FrameEditor editor(Rect(50, 50, 100, 100));
    // There is no view yet, so this call must return without needing one.
    editor.addCursorRects();
    editor.setView(&f.view);
    // The document hands the canvas's request for cursor rectangles to this editor; without it the
    // view would get none in either state.
    f.document.currentEditor = &editor;
    f.view.cursorForPoint(Point(0, 0));
    EXPECT_TRUE(f.view.cursorRects().empty());
    editor.setEditingState(Editor::kEditing);
    // The change of state must have made the old, empty set invalid, so this call builds the
    // rectangles anew.
    f.view.cursorForPoint(Point(0, 0));
    EXPECT_EQ(f.view.cursorRects().size(), 8u);
    for (const auto& record : f.view.cursorRects())
        EXPECT_NEAR(Width(record.rect), 8.0f, 1.0f);
    // Over the top-middle handle the vertical resize cursor shows.
    EXPECT_EQ(f.view.cursorForPoint(Point(100, 50)).pixmap().toImage(), resizeVerticalCursor().pixmap().toImage());
    // The editor is a local that dies before the fixture, so the document must not keep its
    // pointer.
    f.document.currentEditor = nullptr;
}

TEST(EditorSounds, ADragsSoundPausesAfterItAndResumesWithTheNext)
{
    UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);
    // The players write through raw pointers to these lists, so the lists are declared before the
    // sounds and outlive them.
    QStringList moveCalls, resizeCalls;
    auto move = std::make_shared<DWSound>(std::make_unique<RecordingSoundPlayer>(&moveCalls), u"move"_s);
    auto resize = std::make_shared<DWSound>(std::make_unique<RecordingSoundPlayer>(&resizeCalls), u"resize"_s);
    FrameEditor editor(Rect(0, 0, 100, 100));
    // Each sound is started and paused at once. That leaves it paused, the only state from which
    // the player accepts the resume of the first drag.
    editor._setSounds(move, resize);
    EXPECT_EQ(moveCalls, (QStringList{u"play"_s, u"pause"_s}));

    // No handle means a drag of the body, which has the move sound. Buttons have no sound.
    EXPECT_EQ(editor._soundForHandle(nullptr), move.get());
    EXPECT_EQ(editor._soundForHandle(editor._editorHandleWithID(Editor::kResizeTopLeft)), resize.get());
    ButtonHandle button(fourCharCode("butn"), &editor);
    EXPECT_EQ(editor._soundForHandle(&button), nullptr);

    // Two presses on the body: the editor has no canvas, so each is released at once.
    editor.setEditingState(Editor::kEditing);
    // Set by hand to reach past the frame on all sides, so the press at (50, 50) falls well inside
    // it.
    editor.setRedrawRect(Rect(-10, -10, 120, 120));
    CanvasEvent event;
    // The second round shows that the first left the sound paused and not stopped: a stopped
    // player would refuse to resume.
    for (int i = 0; i < 2; ++i) {
        moveCalls.clear();
        EXPECT_TRUE(editor.processMouseDownAtPoint(Point(50, 50), event));
        EXPECT_EQ(moveCalls, (QStringList{u"resume"_s, u"pause"_s}));
        EXPECT_EQ(editor.activeSound(), nullptr);
        EXPECT_FALSE(move->isPlaying());
    }
    // The defaults are shared by the whole process, so the setting would leak into later tests.
    // The checks above are EXPECTs, so a failed one still gets here.
    UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference);
}

TEST(EditorDrawing, HandlesKeepTheirScreenSizeAtEveryZoom)
{
    EditorFixture f(QSize(600, 500));
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.document.addElement(sheet.get(), Rect(x0 + 100, 100, 80, 60), QColor(200, 40, 40));
    auto editor = f.editorOf(element);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->view(), &f.view);

    // Paints the canvas anew on each call, then counts the rim-colored pixels in a box of 20 by 20
    // around the handle's center. The handle is converted from the container to the canvas and on
    // to the viewport, so the box follows it through zoom and scrolling.
    const auto rimPixelsAroundHandle = [&](int32_t id) {
        const QImage image = f.grab();
        const Rect handle = editor->boundsOfRectFromEditor(editor->_rectForHandle(editor->_editorHandleWithID(id)));
        const Point c = f.view.convertPointToViewport(DWCenterOfRect(handle));
        const QRect box(int(c.x) - 10, int(c.y) - 10, 20, 20);
        return countPixelsNear(image, QColor(48, 48, 48), 12, box);
    };
    const EditorHandle* corner = editor->_editorHandleWithID(Editor::kResizeBottomRight);
    // Counted before editing starts, to prove that nothing else in the box has the rim's color.
    const int idle = rimPixelsAroundHandle(Editor::kResizeBottomRight);
    editor->setEditingState(Editor::kEditing);
    const int atOne = rimPixelsAroundHandle(Editor::kResizeBottomRight);
    // The 8-pixel square's rim: 28 pixels, give or take the smoothing.
    EXPECT_EQ(idle, 0);
    EXPECT_GE(atOne, 20);
    EXPECT_LE(atOne, 40);
    EXPECT_FLOAT_EQ(Width(editor->_rectForHandle(corner)), 8.0f);

    f.document.comic.viewSettings()->setScale(4);
    ASSERT_FLOAT_EQ(f.view.userScale(), 4.0f);
    // Zooming by 4 can carry the corner out of the viewport, where grab would not see it.
    f.view.scrollPointToCenter(editor->boundsOfRectFromEditor(editor->_rectForHandle(corner)).origin);
    // The size is in canvas units: 8 / 4 = 2, which the zoom turns back into 8 pixels on screen.
    EXPECT_FLOAT_EQ(Width(editor->_rectForHandle(corner)), 2.0f);
    const int atFour = rimPixelsAroundHandle(Editor::kResizeBottomRight);
    EXPECT_NEAR(atFour, atOne, 8);
    // The redraw rectangle keeps its margin on screen too.
    editor->recalcRedrawRect();
    // The margin shrinks in the same way, 8 / 4 = 2 on each side, which makes 84 for the element's
    // width of 80.
    EXPECT_FLOAT_EQ(Width(editor->redrawRect()), 80 + 2 * 2.0f);
}

TEST(EditorCanvas, TheCanvasGivesEditorsItsViewAndForgetsThemWithTheirElements)
{
    EditorFixture f;
    auto sheet = f.document.addSheet(Size(400, 300));
    const float x0 = sheet->frame().origin.x;
    auto element = f.document.addElement(sheet.get(), Rect(x0 + 100, 100, 80, 60), QColor(200, 40, 40));
    auto editor = f.editorOf(element);
    ASSERT_EQ(editor->view(), &f.view);
    EXPECT_GT(editor->observerCount(u"redrawRect"_s), 0);

    // A new redraw rectangle repaints the old and the new area, each grown by the canvas's margin.
    f.view.invalidated.clear();
    // Read before the frame changes. The comparison below also shows that moving the element alone
    // leaves the editor's rectangle as it was until recalcRedrawRect runs.
    const Rect old = editor->redrawRect();
    element->setFrame(Rect(x0 + 110, 100, 80, 60));
    // Cleared again because setting the frame may itself invalidate areas, which would spoil the
    // count of two.
    f.view.invalidated.clear();
    editor->recalcRedrawRect();
    ASSERT_EQ(f.view.invalidated.size(), 2u);
    // Negative insets enlarge the rectangle, here by 8 on each side. The old area comes first,
    // then the new one.
    EXPECT_EQ(f.view.invalidated[0], InsetRect(editor->boundsOfRectFromEditor(old), -8, -8));
    EXPECT_EQ(f.view.invalidated[1], InsetRect(editor->boundsOfRectFromEditor(editor->redrawRect()), -8, -8));

    // Only the canvas is told of the deletion. The local shared pointers keep the element and its
    // editor alive, so the editor can still be asked whether the view and its observers let go.
    f.view.comicDidDeleteElement(element.get());
    EXPECT_EQ(editor->view(), nullptr);
    EXPECT_EQ(editor->observerCount(u"redrawRect"_s), 0);
}
