// The canvas's input: presses, drag sessions and their undo steps, keys, the hand tool,
// autoscroll and the ways a drag is broken off.
#include "Canvas/ComicViewEventsSupport.h"

#include "Platform/Runtime/UndoManager.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// A drag that moves an element with the pointer and takes it into the panel under the pointer,
// the way an editor's move does: frame changes registered step by step, the container changed
// through the document.
struct MoveSession : DragSession
{
    // The start point becomes the first `last`, so the first move is measured from the press. The
    // document is borrowed and must outlive the session.
    MoveSession(ComicView* view, EventDocument* document, std::shared_ptr<Element> element, Point start)
        : view(view), undo(&document->undo), record(&document->lastFinish), element(std::move(element)), last(start)
    {
    }
    // Shifts the element by the pointer's distance since the previous call, not since the press.
    // Going from 70,70 to 100,90 adds 30,20 to the frame; a further move to 110,90 adds 10,0.
    void move(Point point, const CanvasEvent&) override
    {
        ++moves;
        const Rect old = element->frame();
        // Registered before the frame changes, with the old frame copied. Undo runs the newest
        // registration first, so after several moves the last one run is the first registered,
        // which brings back the frame from before the drag.
        undo->registerUndo(element.get(), [e = element, old] { e->setFrame(old); });
        element->setFrame(OffsetRect(old, point.x - last.x, point.y - last.y));
        last = point;
        // The pointer decides the container, not the element's frame, and the view is asked to
        // convert only when it differs from the present one. Without that check each step would
        // convert the element anew.
        ElementContext* target = view->contextAtPointInView(point);
        if (target != element->context())
            view->convertElement(element.get(), target, point);
    }
    // Leaves the element where it is, cancelled or not, and only notes how the drag ended.
    void finish(Point point, Qt::KeyboardModifiers, bool cancelled) override
    {
        record->point = point;
        record->cancelled = cancelled;
        ++record->count;
    }
    std::optional<QCursor> cursor() const override { return QCursor(Qt::SizeAllCursor); }

    ComicView* view;
    UndoManager* undo;
    // Lives in the document because the session is destroyed when the drag ends, before the test
    // reads the result.
    EventDocument::FinishRecord* record;
    std::shared_ptr<Element> element;
    Point last;
    int moves = 0;
};

// Places one sheet with an empty panel and, beside it, a small element, and makes a press start a
// move of that element. Tests may replace the press callback.
struct EventsFixture : EventCanvasFixture
{
    EventsFixture()
    {
        sheet = document.addSheet(Size(612, 792));
        x0 = sheet->frame().origin.x;
        panel = makeModelObject<TestPanel>(&document.comic, Rect(x0 + 300, 100, 200, 200), sheet.get(),
                                           document.style());
        panel->setInitialized(true);
        sheet->addElement(panel);
        element = document.addElement(sheet.get(), Rect(x0 + 50, 50, 40, 40), Qt::red);
        settle();
        // Everything the press starts is one session that moves the element.
        document.onMouseDown = [this](ComicView* v, Point p, const CanvasEvent&) {
            auto s = std::make_unique<MoveSession>(v, &document, element, p);
            // The plain pointer is taken before ownership passes to the view, and it dangles once
            // the drag is over. Use it only to tell that a session began, or while one runs.
            session = s.get();
            v->beginDragSession(std::move(s));
            return true;
        };
    }
    std::shared_ptr<Sheet> sheet;
    std::shared_ptr<TestPanel> panel;
    std::shared_ptr<Element> element;
    MoveSession* session = nullptr;
    float x0 = 0;
};

}  // namespace

// Undoes a press, four moves and a release with a single call. Frame changes and the change of
// container must share one undo group although the event loop runs between the moves.
TEST(ComicViewEvents, DragIntoAPanelIsOneUndoStepRestoringFrameAndContainer)
{
    EventsFixture f;
    const Rect before = f.element->frame();
    QWidget* vp = f.view.viewport();
    const QPoint start = f.viewportPoint(Point(70, 70));
    QTest::mousePress(vp, Qt::LeftButton, {}, start);
    ASSERT_NE(f.session, nullptr);
    EXPECT_TRUE(f.view.inDragSession());
    EXPECT_TRUE(f.view.inEventTracking());
    EXPECT_EQ(vp->cursor().shape(), Qt::SizeAllCursor);
    for (int step = 1; step <= 4; ++step) {
        // The moves add 70,40 each, taking the canvas point from 70,70 to 350,230, which is inside
        // the panel, whose y range is 100 to 300.
        f.mouse(QEvent::MouseMove, start + QPoint(70 * step, 40 * step), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();   // each move its own pass of the event loop
    }
    f.mouse(QEvent::MouseButtonRelease, start + QPoint(280, 160), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();

    EXPECT_FALSE(f.view.inDragSession());
    EXPECT_FALSE(f.view.inEventTracking());
    EXPECT_EQ(f.element->context(), f.panel.get());
    EXPECT_EQ(f.panel->indexOfElement(f.element.get()), 0);
    EXPECT_EQ(f.document.undo.undoCount(), 1);
    EXPECT_EQ(f.view.pushedCursorCount(), 0);
    EXPECT_EQ(vp->cursor().shape(), Qt::ArrowCursor);

    f.document.undo.undo();
    EXPECT_EQ(f.element->context(), f.sheet.get());
    // Index 1 shows the element went back to its old place after the panel, not merely to the
    // right container.
    EXPECT_EQ(f.sheet->indexOfElement(f.element.get()), 1);
    EXPECT_EQ(f.panel->countOfElements(), 0);
    EXPECT_EQ(f.element->frame(), before);
    EXPECT_EQ(f.document.undo.undoCount(), 0);
}

// A drag keeps its cursor: the cursor rectangles its steps invalidate are rebuilt once it ends,
// not on every step.
TEST(ComicViewEvents, CursorRectanglesAreRebuiltWhenADragEnds)
{
    EventsFixture f;
    f.document.onCursorRects = [](ComicView* view) { view->addCursorRect(view->documentVisibleRect(), QCursor(Qt::CrossCursor)); };
    f.document.onMouseDown = [](ComicView* view, Point, const CanvasEvent&) {
        view->beginDragSession(std::make_unique<FunctionDragSession>(
            [view](Point, const CanvasEvent&) { view->invalidateCursorRects(); }, nullptr));
        return true;
    };
    QWidget* vp = f.view.viewport();
    const QPoint start = f.viewportPoint(Point(70, 70));
    f.mouse(QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(vp->cursor().shape(), Qt::CrossCursor);
    f.view.invalidateCursorRects();
    QTest::mousePress(vp, Qt::LeftButton, {}, start);
    // Counted after the press, so a rebuild that the press itself may cause is left out of the
    // comparison.
    const int builds = f.document.cursorRectBuilds;
    for (int step = 1; step <= 4; ++step) {
        f.mouse(QEvent::MouseMove, start + QPoint(10 * step, 5 * step), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(f.document.cursorRectBuilds, builds);
    EXPECT_EQ(vp->cursor().shape(), Qt::CrossCursor);
    // A different shape from here on tells a fresh build from the old one; with the cross again,
    // the last check would pass without a rebuild.
    f.document.onCursorRects = [](ComicView* view) { view->addCursorRect(view->documentVisibleRect(), QCursor(Qt::PointingHandCursor)); };
    f.mouse(QEvent::MouseButtonRelease, start + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.document.cursorRectBuilds, builds + 1);
    EXPECT_EQ(vp->cursor().shape(), Qt::PointingHandCursor);
}

// The press callback starts no session, so the view closes the undo group before the press event
// returns, and the move and release that follow go to the document's counters.
TEST(ComicViewEvents, PressesWithoutASessionGroupAtOnceAndAnIdlePressLeavesNoStep)
{
    EventsFixture f;
    int downs = 0;
    f.document.onMouseDown = [&](ComicView*, Point, const CanvasEvent& event) {
        ++downs;
        EXPECT_EQ(f.document.undo.groupingLevel(), 1);   // the group is open before the document sees it
        EXPECT_EQ(event.clickCount, downs == 2 ? 2 : 1);
        return false;
    };
    const QPoint at = f.viewportPoint(Point(70, 70));
    f.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(f.document.undo.groupingLevel(), 0);
    f.mouse(QEvent::MouseMove, at + QPoint(5, 5), Qt::NoButton, Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, at + QPoint(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.document.drags, 1);
    EXPECT_EQ(f.document.ups, 1);
    // A double click reaches the document as a press of count 2.
    f.mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(downs, 2);
    // Two groups were opened and closed with nothing registered in them, and such groups must not
    // show up as empty undo steps.
    EXPECT_EQ(f.document.undo.undoCount(), 0);
    EXPECT_EQ(f.document.undo.groupingLevel(), 0);
}

// Runs the same short drag five times, each broken off another way. Each time the session must
// finish once, as cancelled, at the last point it was given, and what it moved stays moved as one
// undo step.
TEST(ComicViewEvents, BrokenOffDragsEndAtTheLastPointAsOneStep)
{
    enum class Breaker { Escape, FocusLoss, LostGrab, ReleaseElsewhere, Deactivation };
    for (Breaker breaker : {Breaker::Escape, Breaker::FocusLoss, Breaker::LostGrab, Breaker::ReleaseElsewhere,
                            Breaker::Deactivation}) {
        SCOPED_TRACE(int(breaker));
        EventsFixture f;
        f.view.activateWindow();
        f.view.setFocus();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
        const Rect before = f.element->frame();
        const QPoint start = f.viewportPoint(Point(70, 70));
        f.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        f.mouse(QEvent::MouseMove, start + QPoint(30, 20), Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(f.view.inDragSession());
        // Read before the break, since the buttonless move in one case brings a new pointer
        // position.
        const Point last = f.view.lastPointerLocation();
        QWidget other;
        switch (breaker) {
        case Breaker::Escape: QTest::keyClick(&f.view, Qt::Key_Escape); break;
        case Breaker::FocusLoss: {
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(&f.view, &out);
            break;
        }
        case Breaker::LostGrab: {
            QEvent ungrab(QEvent::UngrabMouse);
            QCoreApplication::sendEvent(f.view.viewport(), &ungrab);
            break;
        }
        case Breaker::ReleaseElsewhere:
            // The next move comes without the button: its release went to someone else.
            f.mouse(QEvent::MouseMove, start + QPoint(90, 90), Qt::NoButton, Qt::NoButton);
            break;
        case Breaker::Deactivation:
            other.show();
            other.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
            break;
        }
        EXPECT_FALSE(f.view.inDragSession());
        EXPECT_EQ(f.document.lastFinish.count, 1);
        EXPECT_TRUE(f.document.lastFinish.cancelled);
        EXPECT_EQ(f.document.lastFinish.point, last);
        // One viewport pixel is one canvas unit here, so 30,20 is the first move alone. The move
        // to 90,90 in the lost release case must not be applied.
        EXPECT_EQ(f.element->frame(), OffsetRect(before, 30, 20));
        EXPECT_EQ(f.view.pushedCursorCount(), 0);
        EXPECT_NE(f.view.viewport()->cursor().shape(), Qt::SizeAllCursor);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.document.undo.groupingLevel(), 0);
        EXPECT_EQ(f.document.undo.undoCount(), 1);
        // A later release reaches the document, not the finished session.
        f.mouse(QEvent::MouseButtonRelease, start + QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(f.element->frame(), OffsetRect(before, 30, 20));
        EXPECT_EQ(f.document.lastFinish.count, 1);
    }
}

// Sends a second button, a double click, two keys and a wheel turn into a running drag. None may
// reach the document or scroll the view, and none may end the drag, as Escape would.
TEST(ComicViewEvents, PressesKeysAndTheWheelMidSessionAreIgnored)
{
    EventsFixture f;
    const QPoint start = f.viewportPoint(Point(70, 70));
    f.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(f.view.inDragSession());
    const int scrollY = f.view.verticalScrollBar()->value();
    f.mouse(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    f.mouse(QEvent::MouseButtonDblClick, start, Qt::LeftButton, Qt::LeftButton);
    QTest::keyClick(&f.view, Qt::Key_Delete);
    QTest::keyClick(&f.view, Qt::Key_Space);
    QWheelEvent wheel(QPointF(start), f.view.viewport()->mapToGlobal(QPointF(start)), QPoint(), QPoint(0, -120),
                      Qt::LeftButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(f.view.viewport(), &wheel);
    EXPECT_EQ(f.document.downs, 1);
    EXPECT_TRUE(f.document.keys.empty());
    EXPECT_FALSE(f.view.inHandToolMode());
    EXPECT_EQ(f.view.verticalScrollBar()->value(), scrollY);
    // A second session is refused while one runs, and the running one carries on to its normal
    // release.
    EXPECT_FALSE(f.view.beginDragSession(std::make_unique<FunctionDragSession>(nullptr, nullptr)));
    f.mouse(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(f.view.inDragSession());
    EXPECT_EQ(f.document.lastFinish.count, 1);
    EXPECT_FALSE(f.document.lastFinish.cancelled);
}

// Builds the view by hand instead of through the fixture, because it needs a parent widget. Qt
// passes a key event that a widget ignores on to its parent, which here notes the key.
TEST(ComicViewEvents, EachHandledKeyIsOneStepAndUnhandledKeysReachTheParent)
{
    struct Parent : QWidget
    {
        void keyPressEvent(QKeyEvent* event) override { received.push_back(event->key()); }
        std::vector<int> received;
    };
    Parent parent;
    EventDocument document;
    // Both sit on the stack. The view is declared after its parent and so destroyed first, which
    // takes it out of the parent's list of children; the other way round the parent would delete
    // it.
    ComicView view(&parent, 72);
    view.setDelegate(&document);
    document.view = &view;
    auto sheet = document.addSheet(Size(612, 792));
    auto element = document.addElement(sheet.get(), Rect(sheet->frame().origin.x + 50, 50, 40, 40), Qt::red);
    parent.show();
    QCoreApplication::processEvents();
    document.undo.removeAllActions();
    document.onKeyDown = [&](const CanvasEvent& event) {
        EXPECT_EQ(document.undo.groupingLevel(), 1);
        if (event.firstCharacter() == CanvasEvent::RightArrowFunctionKey) {
            const Rect old = element->frame();
            document.undo.registerUndo(element.get(), [element, old] { element->setFrame(old); });
            element->setFrame(OffsetRect(old, 1, 0));
            return true;
        }
        return false;
    };
    const Rect before = element->frame();
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_A);
    QTest::keyClick(&view, Qt::Key_Enter);
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::keyClick(&view, Qt::Key_Backspace);
    QCoreApplication::processEvents();

    EXPECT_EQ(document.undo.undoCount(), 2);
    EXPECT_EQ(parent.received, (std::vector<int>{Qt::Key_A, Qt::Key_Enter, Qt::Key_Delete, Qt::Key_Backspace}));
    ASSERT_EQ(document.keys.size(), 6u);
    EXPECT_EQ(document.keys[2].firstCharacter(), u'a');
    EXPECT_EQ(document.keys[3].firstCharacter(), CanvasEvent::EnterCharacter);
    // Delete and Backspace arrive as different characters: the forward key is the function key
    // code, Backspace the plain delete character.
    EXPECT_EQ(document.keys[4].firstCharacter(), CanvasEvent::DeleteFunctionKey);
    EXPECT_EQ(document.keys[5].firstCharacter(), CanvasEvent::DeleteCharacter);
    document.undo.undo();
    EXPECT_EQ(element->frame(), OffsetRect(before, 1, 0));
    document.undo.undo();
    EXPECT_EQ(element->frame(), before);
    view.setDelegate(nullptr);
    document.view = nullptr;
}

TEST(ComicViewEvents, ModifiersAndClickCountInTheProgramsTerms)
{
    EventCanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.settle();
    CanvasEvent seen;
    f.document.onMouseDown = [&](ComicView*, Point, const CanvasEvent& event) {
        seen = event;
        return false;
    };
    f.mouse(QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton, Qt::LeftButton,
            Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(seen.shift());
    // Alt reads as option, and Control, further down, as command.
    EXPECT_TRUE(seen.option());
    EXPECT_FALSE(seen.command());
    EXPECT_EQ(seen.clickCount, 1);
    EXPECT_EQ(seen.locationInView, f.view.convertPointFromViewport(Point(40, 40)));
    f.mouse(QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
    f.mouse(QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(seen.command());
    EXPECT_FALSE(seen.shift());
    f.mouse(QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton, Qt::NoButton);
}

// Pans with the space bar held at two zooms. The visible area must move by the pixel distance
// divided by the screen scale, and neither the keys nor the press may reach the document.
TEST(ComicViewEvents, HandToolPansByThePointerDistanceOverTheZoom)
{
    for (float scale : {1.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        EventCanvasFixture f;
        f.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        f.view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        for (int i = 0; i < 3; ++i)
            f.document.addSheet(Size(612, 792));
        f.settle();
        f.view.zoomViewToAbsoluteScale(scale);
        f.view.scrollPoint(Point(300, 300));
        QCoreApplication::processEvents();

        QTest::keyPress(&f.view, Qt::Key_Space);
        EXPECT_TRUE(f.view.inHandToolMode());
        const Rect visible = f.view.documentVisibleRect();
        EXPECT_EQ(f.view.cursorForPoint(Point(visible.origin.x + 10, visible.origin.y + 10)).shape(),
                  Qt::OpenHandCursor);
        const Rect before = f.view.documentVisibleRect();
        f.mouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::ClosedHandCursor);
        // Holding the space bar repeats the key: the pan goes on.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, u" "_qs, true);
        QCoreApplication::sendEvent(&f.view, &repeat);
        // Key repeat sends releases as well as presses. Only the real release further down may end
        // the hand tool.
        QKeyEvent repeatUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, u" "_qs, true);
        QCoreApplication::sendEvent(&f.view, &repeatUp);
        // Two moves of 30,20 and 30,40 add up to 60,60, and the total must hold however it is
        // split.
        f.mouse(QEvent::MouseMove, QPoint(170, 130), Qt::NoButton, Qt::LeftButton);
        f.mouse(QEvent::MouseMove, QPoint(140, 90), Qt::NoButton, Qt::LeftButton);
        EXPECT_TRUE(f.view.inHandToolMode());
        f.mouse(QEvent::MouseButtonRelease, QPoint(140, 90), Qt::LeftButton, Qt::NoButton);
        const Rect after = f.view.documentVisibleRect();
        // At a screen scale of 3 the 60 pixels are 20 canvas units, with half a pixel, about 0.17,
        // allowed for rounding. The sign is positive since dragging left uncovers what lies to the
        // right.
        EXPECT_NEAR(after.origin.x - before.origin.x, 60.0f / f.view.screenScale(), 0.5f / f.view.screenScale());
        EXPECT_NEAR(after.origin.y - before.origin.y, 60.0f / f.view.screenScale(), 0.5f / f.view.screenScale());
        EXPECT_EQ(f.document.downs, 0);
        EXPECT_EQ(f.view.pushedCursorCount(), 0);
        QTest::keyRelease(&f.view, Qt::Key_Space);
        EXPECT_FALSE(f.view.inHandToolMode());
        EXPECT_TRUE(f.document.keys.empty());
        QCoreApplication::processEvents();
        EXPECT_EQ(f.document.undo.undoCount(), 0);
    }
}

// The session asks the view to autoscroll on each move. With the pointer outside, a timer must go
// on scrolling and calling the session with no further mouse events, and stop once the pointer is
// back inside.
TEST(ComicViewEvents, AutoscrollWhileThePointerIsOutside)
{
    EventCanvasFixture f;
    f.view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int i = 0; i < 3; ++i)
        f.document.addSheet(Size(612, 792));
    f.settle();
    std::vector<Point> moves;
    f.document.onMouseDown = [&](ComicView* view, Point, const CanvasEvent&) {
        // `view` is captured by value because it is a parameter of the press callback and would
        // dangle once that returns. The vector outlives the drag, so a reference to it will do.
        view->beginDragSession(std::make_unique<FunctionDragSession>(
            [&, view](Point p, const CanvasEvent& event) {
                moves.push_back(p);
                view->autoscroll(event);
            },
            nullptr));
        return true;
    };
    f.mouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    const float x = f.view.documentVisibleRect().origin.x;
    f.mouse(QEvent::MouseMove, QPoint(430, 150), Qt::NoButton, Qt::LeftButton);
    EXPECT_GT(f.view.documentVisibleRect().origin.x, x);
    const size_t movesBefore = moves.size();
    QTest::qWait(4 * ComicView::kAutoscrollInterval);
    EXPECT_GT(moves.size(), movesBefore);   // the timer keeps scrolling and telling the session
    // The pointer stays at the same pixel, but the document slides beneath it, so the timer's
    // moves carry larger x values.
    EXPECT_GT(moves.back().x, moves[movesBefore - 1].x);
    f.mouse(QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::LeftButton);
    const size_t movesInside = moves.size();
    // No event is sent during this wait, so a timer left running would show up as extra moves.
    QTest::qWait(3 * ComicView::kAutoscrollInterval);
    EXPECT_EQ(moves.size(), movesInside);
    f.mouse(QEvent::MouseButtonRelease, QPoint(200, 150), Qt::LeftButton, Qt::NoButton);
}

// The session's move sends the view a focus loss, which ends the drag while that move is still on
// the stack. The view must hold the session until it returns, because the move goes on to use its
// members.
TEST(ComicViewEvents, ASessionEndedDuringItsOwnMoveLivesUntilTheMoveReturns)
{
    EventCanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.settle();
    struct AskingSession : DragSession
    {
        AskingSession(ComicView* view, std::vector<QString>* log) : view(view), log(log) {}
        ~AskingSession() override { log->push_back(u"gone"_qs); }
        void move(Point, const CanvasEvent&) override
        {
            // A question mid-drag: its window takes the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(view, &out);
            log->push_back(u"answered"_qs);
        }
        void finish(Point, Qt::KeyboardModifiers, bool cancelled) override
        {
            log->push_back(cancelled ? u"broken off"_qs : u"released"_qs);
        }
        ComicView* view;
        std::vector<QString>* log;
    };
    std::vector<QString> log;
    f.document.onMouseDown = [&](ComicView* view, Point, const CanvasEvent&) {
        view->beginDragSession(std::make_unique<AskingSession>(view, &log));
        return true;
    };
    f.mouse(QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
    f.mouse(QEvent::MouseMove, QPoint(60, 60), Qt::NoButton, Qt::LeftButton);
    // The order is the proof: finish runs inside the nested event, the move then completes, and
    // only after that is the session destroyed.
    EXPECT_EQ(log, (std::vector<QString>{u"broken off"_qs, u"answered"_qs, u"gone"_qs}));
    EXPECT_FALSE(f.view.inDragSession());
    f.mouse(QEvent::MouseButtonRelease, QPoint(60, 60), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log.size(), 3u);
}

// Compares pictures of the viewport from before and after a hand tool pan. The content must shift
// by just the pointer's 30,20 pixels, in the pointer's direction.
TEST(ComicViewEvents, ThePannedPictureFollowsThePointer)
{
    EventCanvasFixture f;
    f.document.paintOverlay = false;
    auto sheet = f.document.addSheet(Size(612, 792));
    const float x0 = sheet->frame().origin.x;
    f.document.addElement(sheet.get(), Rect(x0 + 150, 150, 120, 90), Qt::red);
    f.document.addElement(sheet.get(), Rect(x0 + 300, 260, 80, 140), Qt::blue);
    f.settle();
    f.view.scrollPoint(Point(100, 100));
    auto grab = [&] {
        QImage image(f.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        f.view.viewport()->render(&image);
        return image;
    };
    const QImage before = grab();
    QTest::keyPress(&f.view, Qt::Key_Space);
    f.mouse(QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton, Qt::LeftButton);
    f.mouse(QEvent::MouseMove, QPoint(230, 170), Qt::NoButton, Qt::LeftButton);
    f.mouse(QEvent::MouseButtonRelease, QPoint(230, 170), Qt::LeftButton, Qt::NoButton);
    QTest::keyRelease(&f.view, Qt::Key_Space);
    const QImage after = grab();
    // After the pan, pixel 30,20 shows what was at 0,0. The strip of 30 columns and 20 rows at the
    // left and top is newly uncovered and has no counterpart, so it is left out.
    const QRect overlap(30, 20, before.width() - 30, before.height() - 20);
    EXPECT_EQ(countDifferingPixels(after.copy(overlap), before.copy(overlap.translated(-30, -20)), 2), 0);
    // Guards against two blank pictures passing as equal. The red element is 120 by 90 units,
    // which is 10800 pixels at one pixel per unit.
    EXPECT_GT(countPixelsNear(after, Qt::red, 10), 1000);
}
