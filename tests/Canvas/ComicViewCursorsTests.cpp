// Cursor rectangles, pushed cursors and tracking areas of the canvas.
#include "Canvas/ComicViewEventsSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Writes what it is told into a log shared by several owners, so that the order of calls between
// them can be checked. The log is not owned and has to outlive the owner.
struct RecordingOwner : TrackingAreaOwner
{
    explicit RecordingOwner(QString name, std::vector<QString>* log) : name(std::move(name)), log(log) {}
    void mouseEntered(const CanvasEvent&) override { log->push_back(name + u" entered"_qs); }
    void mouseExited(const CanvasEvent&) override { log->push_back(name + u" exited"_qs); }
    void mouseMoved(const CanvasEvent&) override { log->push_back(name + u" moved"_qs); }
    QString name;
    std::vector<QString>* log;
};

}  // namespace

// The document's callback adds the rectangles while the canvas rebuilds them. The test looks at
// their alignment, then at which events cause a rebuild, by counting cursorRectBuilds.
TEST(ComicViewCursors, RectanglesArePixelAlignedInsetAndTheLastOneWins)
{
    EventCanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.settle();
    f.view.zoomViewToAbsoluteScale(2);
    QCoreApplication::processEvents();
    // Read after the zoom, since the visible part of the canvas depends on the scale.
    const Point origin = f.view.documentVisibleRect().origin;
    const Rect wide(origin.x + 10, origin.y + 10, 100, 100);
    const Rect inner(origin.x + 30.3f, origin.y + 30.3f, 20, 20);
    f.document.onCursorRects = [&](ComicView* view) {
        view->addCursorRect(wide, QCursor(Qt::CrossCursor));
        view->addCursorRect(inner, QCursor(Qt::PointingHandCursor));
    };
    f.view.invalidateCursorRects();
    // This point lies in both rectangles, the next one only in the wide one and the third in
    // neither, which leaves the arrow.
    EXPECT_EQ(f.view.cursorForPoint(Point(origin.x + 40, origin.y + 40)).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(f.view.cursorForPoint(Point(origin.x + 15, origin.y + 15)).shape(), Qt::CrossCursor);
    EXPECT_EQ(f.view.cursorForPoint(Point(origin.x + 200, origin.y + 15)).shape(), Qt::ArrowCursor);
    ASSERT_EQ(f.view.cursorRects().size(), 2u);
    // At zoom 2 the inner rectangle starts at 60.6 pixels: rounded to 61, then half a point in.
    const Point innerOrigin = f.view.convertPointToViewport(f.view.cursorRects()[1].rect.origin);
    // The origin is compared in viewport pixels, where the alignment takes place.
    EXPECT_NEAR(innerOrigin.x, 61.5f, 0.01f);
    // 100 units are 200 pixels at zoom 2. Half a pixel off each side leaves 199, which is 99.5
    // units.
    EXPECT_NEAR(f.view.cursorRects()[0].rect.size.width, 100 - 0.5f, 0.01f);

    // Rebuilt only after an invalidation.
    const int builds = f.document.cursorRectBuilds;
    // Mouse positions are viewport pixels: (90, 90) is 45 units in, inside both rectangles, and
    // (30, 30) is 15 units in, inside the wide one alone.
    f.mouse(QEvent::MouseMove, QPoint(90, 90), Qt::NoButton, Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPoint(30, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.document.cursorRectBuilds, builds);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
    // Without the callback a rebuild would yield no rectangles. The cross that stays after the
    // next move shows that the old ones are still in use.
    f.document.onCursorRects = nullptr;
    f.mouse(QEvent::MouseMove, QPoint(31, 31), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
    f.view.invalidateCursorRects();
    EXPECT_FALSE(f.view.cursorRectsValid());
    f.mouse(QEvent::MouseMove, QPoint(32, 32), Qt::NoButton, Qt::NoButton);
    // The move finds the rectangles invalid and rebuilds them before choosing a cursor; with none
    // left the arrow comes back.
    EXPECT_EQ(f.document.cursorRectBuilds, builds + 1);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::ArrowCursor);
    // An invalidation alone rebuilds on the next pass of the event loop.
    f.view.invalidateCursorRects();
    QCoreApplication::processEvents();
    // Two more than at the start: each of the two invalidations cost one rebuild, whether a mouse
    // move or the event loop came first.
    EXPECT_EQ(f.document.cursorRectBuilds, builds + 2);
}

TEST(ComicViewCursors, PushedCursorsWinUntilPopped)
{
    EventCanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.settle();
    f.document.onCursorRects = [](ComicView* view) {
        // Covers the whole visible area, so the cross is the cursor beneath the pushed ones
        // wherever the mouse is.
        view->addCursorRect(view->documentVisibleRect(), QCursor(Qt::CrossCursor));
    };
    f.view.invalidateCursorRects();
    f.mouse(QEvent::MouseMove, QPoint(30, 30), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
    f.view.pushCursor(QCursor(Qt::SizeVerCursor));
    f.view.pushCursor(QCursor(Qt::SizeHorCursor));
    // Pushed cursors form a stack with the latest on top. Popping shows the one below, and after
    // the last one the rectangle's cursor, without another mouse move.
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::SizeHorCursor);
    f.view.popCursor();
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::SizeVerCursor);
    f.view.popCursor();
    EXPECT_EQ(f.view.viewport()->cursor().shape(), Qt::CrossCursor);
    f.view.popCursor();   // one too many: logged, nothing else
    // The extra pop must not take the count below zero, or the next push would be out of step.
    EXPECT_EQ(f.view.pushedCursorCount(), 0);
}

TEST(ComicViewCursors, TrackingAreasReportEnterMoveExitInOrderOnlyInAnActiveWindow)
{
    EventCanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.settle();
    f.view.activateWindow();
    // The areas report only in the active window, so nothing would be logged before activation has
    // come through.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.view));
    std::vector<QString> log;
    RecordingOwner a(u"a"_qs, &log);
    RecordingOwner b(u"b"_qs, &log);
    // The viewport's corner in canvas coordinates. With the areas offset from it, the mouse's
    // viewport positions can be read against them: a covers x from 10 to 60, b from 40 to 90.
    const Point origin = f.view.convertPointFromViewport(Point(0, 0));
    const TrackingAreaOptions options = TrackingAreaOption::MouseEnteredAndExited | TrackingAreaOption::MouseMoved
                                        | TrackingAreaOption::ActiveInKeyWindow;
    const int areaA = f.view.addTrackingArea(Rect(origin.x + 10, origin.y + 10, 50, 50), &a, options);
    // This area does not ask for moves, so the log holds no "b moved" although the mouse moves
    // inside it.
    f.view.addTrackingArea(Rect(origin.x + 40, origin.y + 10, 50, 50), &b, TrackingAreaOption::MouseEnteredAndExited
                                                                               | TrackingAreaOption::ActiveInKeyWindow);
    EXPECT_NE(areaA, 0);
    // Starts outside both areas. x = 20 then enters a and also counts as a move there, 25 moves in
    // a, 50 enters b while still in a, and 70 leaves a.
    f.mouse(QEvent::MouseMove, QPoint(5, 20), Qt::NoButton, Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPoint(25, 20), Qt::NoButton, Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPoint(50, 20), Qt::NoButton, Qt::NoButton);
    f.mouse(QEvent::MouseMove, QPoint(70, 20), Qt::NoButton, Qt::NoButton);
    QEvent leave(QEvent::Leave);
    // The mouse was last at x = 70, inside b, so leaving the viewport has to produce b's exit.
    QCoreApplication::sendEvent(f.view.viewport(), &leave);
    EXPECT_EQ(log, (std::vector<QString>{u"a entered"_qs, u"a moved"_qs, u"a moved"_qs, u"b entered"_qs,
                                         u"a moved"_qs, u"a exited"_qs, u"b exited"_qs}));

    // Removed areas say nothing more; areas of an inactive window neither.
    log.clear();
    f.view.removeTrackingArea(areaA);
    // x = 20 lies in a's former area only, so b has no reason to report either.
    f.mouse(QEvent::MouseMove, QPoint(20, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(log.empty());
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    // This point is inside b, which would report an entry if its window were active.
    f.mouse(QEvent::MouseMove, QPoint(50, 20), Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(log.empty());
    f.view.removeTrackingAreasOfOwner(&b);
    // Area a went by its number and b by its owner, so the list must be empty.
    EXPECT_TRUE(f.view.trackingAreas().empty());
}

TEST(ComicViewCursors, UpdatingTrackingAreasAsksTheDocument)
{
    EventCanvasFixture f;
    // Setting up the canvas may already have asked for updates, so the test compares with the
    // count so far.
    const int before = f.document.trackingAreaUpdates;
    f.view.updateTrackingAreas();
    EXPECT_EQ(f.document.trackingAreaUpdates, before + 1);
}
