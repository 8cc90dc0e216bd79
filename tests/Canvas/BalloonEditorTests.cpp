// The balloon editor: a move handle on each plain tail's head shown while revealing or editing,
// a press on a head selecting and dragging that tail, locked balloons, new tails fanned round the
// bubble, cloning a tail, bend presses at a tail's ends, and the tail handles in the redraw
// rectangle, the cursors and the pixels.
#include "CompoundEditorSupport.h"

#include "Canvas/BalloonEditor.h"
#include "Foundation/DWXMLArchiver.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Model/Balloon.h"
#include "Model/BubblePart.h"
#include "Model/ConnectionTailPart.h"
#include "Model/TailPart.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwBilb.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"

#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A fixture with one balloon of one bubble and one plain tail on a style-backed sheet. Coordinates
// pass through three spaces in these tests: a part's own, the editor's and the canvas's. Mouse
// events take canvas points, while head() and the bend paths are in part space.
struct BalloonFixture : CompoundFixture
{
    BalloonFixture()
    {
        // Hovers reach tracking areas of the active window only: a window that shows (offscreen).
        view.hide();
        view.setAttribute(Qt::WA_DontShowOnScreen, false);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        // Both resources go into the style before the balloon is made, because the balloon's
        // constructor is handed that style.
        document.style()->setValueForKey(registry.defaultResourceOfType(kResourceTypeBubble), StyleShapeID);
        document.style()->setValueForKey(registry.defaultResourceOfType(kResourceTypeTail), StyleBalloonTailID);
        // A bubble of 200 x 100 over the top six tenths, a tail down to (0.2 w, h).
        balloon = makeModelObject<Balloon>(Rect(x0 + 120, 80, 200, 500.0f / 3), AttributedString(u"Hi"_s), sheet.get(),
                                           document.style());
        // Adding the balloon takes three steps: the sheet, the comic's element list, then the
        // canvas. The editor is fetched after them.
        sheet->addElement(balloon);
        document.comic.insertObjectInElementsAtIndex(balloon, document.comic.countOfElements());
        view.comicDidAddElement(balloon.get());
        editor = std::dynamic_pointer_cast<BalloonEditor>(balloon->editor());
        // The document gets a bare pointer; the fixture's shared pointer keeps the editor alive
        // beside it.
        document.currentEditor = editor.get();
        tail = balloon->tails().front();
        bubble = balloon->bubbles().front();
        settle();
    }
    // The factory is registered by name and not per fixture, so the entry is taken out again when
    // the fixture ends.
    ~BalloonFixture() { EditorServices::unregisterFactory(u"Balloon"_s); }

    // Goes from part space to editor space, then to canvas space. The result is a snapshot: after
    // the tail or the balloon moves it has to be asked for again.
    Point headOnCanvas(const TailPart& t) const
    {
        return editor->convertPointFromEditor(editor->_convertPointFromPart(t.head(), &t));
    }
    // Repaints the view and counts blue pixels in a 13 x 13 square centred on the point, each
    // channel within 30 of (40, 110, 230). Zero means no handle is painted there.
    int bluePixelsAround(Point canvasPoint)
    {
        const Point p = view.convertPointToViewport(canvasPoint);
        return countPixelsNear(grab(), QColor(40, 110, 230), 30, QRect(int(p.x) - 6, int(p.y) - 6, 13, 13));
    }

    // Members are released in reverse order, so the editor's pointer goes before the balloon's.
    std::shared_ptr<Balloon> balloon;
    std::shared_ptr<BalloonEditor> editor;
    std::shared_ptr<TailPart> tail;
    std::shared_ptr<BubblePart> bubble;
};

}  // namespace

TEST(BalloonEditorTails, OneHandlePerPlainTailShownWhileRevealingOrEditing)
{
    BalloonFixture f;
    ASSERT_NE(f.editor, nullptr);
    EXPECT_TRUE(f.editor->wantsRevealing());
    // A second bubble brings a connection tail, which gets no handle.
    auto second = std::make_shared<BubblePart>(f.balloon.get(), AttributedString(u"more"_s), Rect(150, -60, 90, 50));
    // The connection tail comes with the second bubble and lands last in tails(), which is why
    // back() is cast to it below.
    f.balloon->addPart(second);
    f.settle();
    ASSERT_EQ(f.balloon->tails().size(), 2u);
    // The balloon has two tails, yet the editor lists one and makes one handle rectangle, so the
    // two counts differ on purpose.
    EXPECT_EQ(f.editor->_tailParts().size(), 1u);
    EXPECT_EQ(f.editor->_moveTailHandleRects().size(), 1u);
    const auto connection = std::dynamic_pointer_cast<ConnectionTailPart>(f.balloon->tails().back());
    ASSERT_NE(connection, nullptr);

    const Point head = f.headOnCanvas(*f.tail);
    // Still idle here: the handle must be neither hit by a press nor painted. Both are checked in
    // each state, since hit testing and drawing could disagree.
    EXPECT_FALSE(f.editor->isPointOnRevealedHandle(head));
    EXPECT_EQ(f.bluePixelsAround(head), 0);
    // The pointer over the balloon reveals the handle.
    f.hover(f.editor->convertPointFromEditor(DWCenterOfRect(f.balloon->frame())));
    EXPECT_EQ(f.editor->editingState(), Editor::kRevealing);
    EXPECT_TRUE(f.editor->isPointOnRevealedHandle(head));
    EXPECT_FALSE(f.editor->isPointOnRevealedHandle(f.headOnCanvas(*connection)));
    // More than 8 of the 169 pixels is a loose floor that leaves room for antialiasing and for the
    // tail's own drawing.
    EXPECT_GT(f.bluePixelsAround(head), 8);
    EXPECT_EQ(f.view.cursorForPoint(head).shape(), Qt::CrossCursor);
    const EditorHandle* under = f.editor->handleUnderPoint(head);
    ASSERT_NE(under, nullptr);
    EXPECT_EQ(under->handleID(), CompoundEditor::kPartMoveHandle);
    EXPECT_EQ(under->level(), BalloonEditor::kTailMoveHandleLevel);
    // Always in the redraw rectangle.
    for (const Rect& r : f.editor->_moveTailHandleRects())
        EXPECT_TRUE(ContainsRect(f.editor->redrawRect(), r));
    // Editing too, with the bubble selected; idle hides it again.
    f.editor->setEditingState(Editor::kEditing);
    // The bubble is selected, not the tail, so this shows that the handle does not depend on its
    // tail being selected.
    f.editor->setSelectedPart(f.bubble);
    EXPECT_GT(f.bluePixelsAround(head), 8);
    f.editor->setEditingState(Editor::kIdle);
    EXPECT_FALSE(f.editor->isPointOnRevealedHandle(head));
    EXPECT_EQ(f.bluePixelsAround(head), 0);
}

TEST(BalloonEditorTails, PressingAHeadSelectsThatTailAndDragsItAsOneUndoStep)
{
    BalloonFixture f;
    f.editor->setEditingState(Editor::kEditing);
    // Selecting the bubble first makes the press prove something: it has to switch the selection
    // to the tail by itself.
    f.editor->setSelectedPart(f.bubble);
    f.settle();
    const Point before = f.tail->head();
    const Point head = f.headOnCanvas(*f.tail);
    f.press(head);
    EXPECT_EQ(f.editor->selectedPart(), f.tail.get());
    EXPECT_EQ(f.editor->bilbedPart(), f.tail.get());
    // The drags reach offsets (10, 5), (20, 10), (30, 15) and (40, 20), and the release repeats
    // the last one. The head must end at that offset, not at the sum of the steps.
    for (int step = 1; step <= 4; ++step)
        f.drag(Point(head.x + 10 * step, head.y + 5 * step));
    f.release(Point(head.x + 40, head.y + 20));
    expectNear(f.headOnCanvas(*f.tail), Point(head.x + 40, head.y + 20), 0.1f);
    // The press, four drags and the release must collapse into a single step, so that one undo
    // restores the head.
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    expectNear(f.tail->head(), before, 0.01f);
}

// The lock is tried three ways: through the mouse, by calling the handle's move directly, and by
// asking for a new tail.
TEST(BalloonEditorTails, ALockedBalloonsHeadStays)
{
    BalloonFixture f;
    f.editor->setEditingState(Editor::kEditing);
    f.balloon->setLocked(true);
    f.settle();
    const Point before = f.tail->head();
    const Point head = f.headOnCanvas(*f.tail);
    f.press(head);
    f.drag(Point(head.x + 30, head.y + 30));
    f.release(Point(head.x + 30, head.y + 30));
    expectNear(f.tail->head(), before, 0.001f);
    EditorHandle* mover = f.editor->_editorHandleWithID(CompoundEditor::kPartMoveHandle);
    f.editor->setSelectedPart(f.tail);
    // True means the move was handled, not that anything moved. A locked balloon swallows it,
    // whereas a connection tail answers false in the next test.
    EXPECT_TRUE(f.editor->movePartHandle(mover, Point(head.x + 50, head.y), CanvasEvent()));
    expectNear(f.tail->head(), before, 0.001f);
    f.balloon->addPart(std::make_shared<TailPart>(f.balloon.get(), Rect(0, 0, 20, 100)));
    // Counted after the part added straight to the model, so the comparison concerns the editor's
    // addTail alone.
    const size_t count = f.balloon->tails().size();
    f.editor->addTail();
    EXPECT_EQ(f.balloon->tails().size(), count);
}

TEST(BalloonEditorTails, AConnectionTailIsNotMovedThroughTheHandle)
{
    BalloonFixture f;
    auto second = std::make_shared<BubblePart>(f.balloon.get(), AttributedString(u"more"_s), Rect(150, -60, 90, 50));
    f.balloon->addPart(second);
    auto connection = std::dynamic_pointer_cast<ConnectionTailPart>(f.balloon->tails().back());
    ASSERT_NE(connection, nullptr);
    f.editor->setSelectedPart(connection);
    EditorHandle* mover = f.editor->_editorHandleWithID(CompoundEditor::kPartMoveHandle);
    // The mover handle exists for the whole editor, so a selected connection tail has to be
    // refused here, and its handle rectangle has to be empty.
    EXPECT_FALSE(f.editor->movePartHandle(mover, Point(0, 0), CanvasEvent()));
    EXPECT_TRUE(IsEmptyRect(f.editor->_rectForHandle(mover)));
}

TEST(BalloonEditorTails, AddedTailsFanOutRoundTheBubble)
{
    struct Case
    {
        double u;
        // The expected angle is 90 + 25 for each tail already there + 10 * u. With one tail, u =
        // 0.5 gives 90 + 25 + 5 = 120.
        double degrees;
    };
    for (const Case c : {Case{0.0, 115.0}, Case{0.5, 120.0}, Case{0.999, 124.99}}) {
        BalloonFixture f;
        // Replaces chance by the case's value. The lambda refers to c, which outlives the fixture
        // made inside the loop body.
        f.editor->setRandomSource([&c] { return c.u; });
        f.editor->addTail();
        ASSERT_EQ(f.balloon->tails().size(), 2u);
        const std::shared_ptr<TailPart> added = f.balloon->tails().back();
        EXPECT_EQ(f.editor->selectedPart(), added.get());
        const Point centre = DWCenterOfRect(f.bubble->frame());
        const Point head = added->head();
        // The head lies 140 from the bubble's centre whatever the random value; that value turns
        // only the angle.
        EXPECT_NEAR(std::hypot(head.x - centre.x, head.y - centre.y), 140.0, 0.05);
        // 90 degrees is straight down, 180 straight left (y grows downward).
        EXPECT_NEAR(std::atan2(head.y - centre.y, head.x - centre.x) * 180 / M_PI, c.degrees, 0.02) << c.u;
    }
    // Seeded spread: every added tail 25 degrees further round, within 10 degrees.
    BalloonFixture f;
    // The fixed seed makes each run repeat the same values, and generateDouble gives them from 0
    // up to but not including 1.
    QRandomGenerator random(42);
    f.editor->setRandomSource([&random] { return random.generateDouble(); });
    for (int n = 1; n <= 4; ++n) {
        f.editor->addTail();
        const Point centre = DWCenterOfRect(f.bubble->frame());
        const Point head = f.balloon->tails().back()->head();
        double degrees = std::atan2(head.y - centre.y, head.x - centre.x) * 180 / M_PI;
        // atan2 answers from -180 to 180. The fourth tail belongs between 190 and 200 degrees,
        // which comes back as -170 to -160 and needs the full turn added.
        if (degrees < 0)
            degrees += 360;
        EXPECT_GE(degrees, n * 25 + 90 - 0.01);
        EXPECT_LT(degrees, n * 25 + 100 + 0.01);
    }
}

// allowsPartToBeCopied decides where a clone goes: a refused tail is doubled inside its own
// balloon, an allowed bubble is handed to the document.
TEST(BalloonEditorTails, CloningATailAddsATailOtherPartsGoToTheDocument)
{
    BalloonFixture f;
    EXPECT_FALSE(f.editor->allowsPartToBeCopied(f.tail.get()));
    EXPECT_TRUE(f.editor->allowsPartToBeCopied(f.bubble.get()));
    f.editor->setSelectedPart(f.tail);
    f.editor->_cloneSelectedPart();
    // Counting the exact class keeps connection tails out of the number.
    EXPECT_EQ(f.balloon->countPartsOfExactClass(TailPart::staticMetaObject), 2);
    EXPECT_EQ(f.document.partsAdded, 0);
    f.editor->setSelectedPart(f.bubble);
    f.editor->_cloneSelectedPart();
    EXPECT_EQ(f.document.partsAdded, 1);
    // The bottom edge is the one left out.
    EXPECT_EQ(f.editor->_expandableEdgesForTextPart(f.bubble.get()),
              CompoundEditor::kEdgeLeft | CompoundEditor::kEdgeRight | CompoundEditor::kEdgeTop);
}

TEST(BalloonEditorTails, ABendPressAtEitherEndOfATailDoesNothing)
{
    BalloonFixture f;
    f.editor->setSelectedPart(f.tail);
    // A spine with k corners has k + 1 pieces, so its bend parameter runs from 0 to k + 1.
    const float k = float(f.tail->corners().size());
    struct Case
    {
        float parameter;
        bool allowed;
    };
    // The pairs 0.04 and 0.06 close in on the cutoff at both ends. Without corners the far pair is
    // 0.94, allowed, and 0.96, refused.
    for (const Case c : {Case{0.0f, false}, Case{0.04f, false}, Case{0.06f, true}, Case{0.5f, true},
                         Case{k + 1 - 0.06f, true}, Case{k + 1 - 0.04f, false}, Case{k + 1, false}}) {
        f.editor->setBilbParameter(c.parameter);
        EXPECT_EQ(f.editor->_adjustBilbParameter(), c.allowed) << c.parameter;
        // An allowed parameter is kept unchanged; a refused one is replaced by -1, which stands
        // for no bend point.
        EXPECT_EQ(f.editor->bilbParameter(), c.allowed ? c.parameter : -1.0f) << c.parameter;
    }
    // A press on the tail's start, in the bend tool: nothing bends, nothing moves.
    f.editor->setEditingState(Editor::kEditing);
    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kBendMode);
    f.settle();
    const Rect frame = f.balloon->frame();
    const Point start = f.editor->convertPointFromEditor(
        f.editor->_convertPointFromPart(pointForBendParameter(f.tail->bilbablePath(), 0), f.tail.get()));
    f.press(start);
    f.drag(Point(start.x + 30, start.y + 30));
    f.release(Point(start.x + 30, start.y + 30));
    EXPECT_FALSE(f.tail->isBILBed());
    // The frame is compared too, because a refused bend must not fall through to dragging the
    // whole balloon.
    EXPECT_EQ(f.balloon->frame(), frame);
    EXPECT_EQ(f.document.undo.undoCount(), 0);
    // The middle of the spine bends.
    const Point middle = f.editor->convertPointFromEditor(
        f.editor->_convertPointFromPart(pointForBendParameter(f.tail->bilbablePath(), 0.5f), f.tail.get()));
    // Same tool and same selected tail as the refused press, so the place along the spine alone
    // makes the difference.
    f.press(middle);
    f.drag(Point(middle.x + 30, middle.y));
    f.release(Point(middle.x + 30, middle.y));
    EXPECT_TRUE(f.tail->isBILBed());
}

TEST(BalloonEditorTails, ABubblesSideIsFoundFromFivePointsOnly)
{
    BalloonFixture f;
    EXPECT_EQ(f.editor->_bilbToleranceForPart(f.bubble.get()), 5.0f);
    // Straight above the bubble's outline at its top.
    const BezierPath outline = f.bubble->bilbablePath();
    const Rect bounds = outline.bounds();
    const Point origin = f.balloon->frame().origin;
    // The outline is measured from the balloon's corner, so the frame's origin is added to reach
    // the space _bilbablePartForPoint takes.
    const Point top(origin.x + MidX(bounds), origin.y + MinY(bounds));
    // With a tolerance of 5, a point 4 above the outline finds the bubble and one 8 above finds
    // nothing.
    EXPECT_EQ(f.editor->_bilbablePartForPoint(Point(top.x, top.y - 4)), f.bubble.get());
    EXPECT_EQ(f.editor->_bilbablePartForPoint(Point(top.x, top.y - 8)), nullptr);
}

TEST(BalloonEditorTails, BendingATailsSpineIsOneUndoStepBackToTheSameBalloon)
{
    BalloonFixture f;
    f.editor->setEditingState(Editor::kEditing);
    f.editor->setSelectedPart(f.tail);
    f.editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kBendMode);
    f.settle();
    // Taken after settle(), so layout still pending from the setup cannot show up later as a
    // difference.
    const QByteArray before = DWXMLArchiver::archivedDataWithRootObject(f.balloon.get());
    const Point head = f.tail->head();
    const Point middle = f.editor->convertPointFromEditor(
        f.editor->_convertPointFromPart(pointForBendParameter(f.tail->bilbablePath(), 0.5f), f.tail.get()));
    f.press(middle);
    for (int step = 1; step <= 4; ++step)
        f.drag(Point(middle.x + 8 * step, middle.y - 3 * step));
    f.release(Point(middle.x + 32, middle.y - 12));
    ASSERT_TRUE(f.tail->isBILBed());
    // The head stays where it was; the spine bends between the bubble and the head.
    EXPECT_NEAR(f.tail->head().x, head.x, 0.05f);
    EXPECT_NEAR(f.tail->head().y, head.y, 0.05f);
    // Queued events are run before counting, so a step registered late would be caught as a second
    // one.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    f.document.undo.undo();
    EXPECT_FALSE(f.tail->isBILBed());
    // Comparing the whole archive catches any saved value that undo leaves changed, not just the
    // bend. As strings, a mismatch prints as readable text.
    EXPECT_EQ(DWXMLArchiver::archivedDataWithRootObject(f.balloon.get()).toStdString(), before.toStdString());
}
