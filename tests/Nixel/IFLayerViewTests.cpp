// The editing canvas: where the picture lies at a zoom, the conversions, what a redraw request
// marks, the background renders (one per zoom step, none for a sub-point scroll, stale ones
// cancelled), the slide, and the drags (delegate drags in one undo group, pans, broken drags).
#include "Nixel/DWProgressIndicator.h"
#include "Nixel/DWUndoManager.h"
#include "Nixel/IFLayerView.h"
#include "Platform/Imaging/PixelBuffer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// The fill covers the whole picture, so a probe at any pixel reads the one colour and a test can
// tell pictures apart by a single sample.
QImage solidPicture(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// Records what the canvas hands it; registers an undo action on every drag move.
class RecordingDelegate : public IFLayerViewDelegate
{
public:
    struct Call
    {
        CanvasEvent::Type type;
        Point location;
    };

    // The size and the picture are separate answers to the canvas. CanvasFixture sets both before
    // it calls setDelegate, so the canvas does not start from mismatched values.
    Size size{100, 100};
    FilterImage picture;
    // Mutable because undoManager() is const in the interface yet hands out a pointer through
    // which the canvas changes the manager.
    mutable DWUndoManager undo;
    std::vector<Call> calls;
    std::vector<int> keys;
    // The number of drag moves not yet undone: each move adds one, and the action registered with
    // it takes one away when undo runs.
    int dragsRegistered = 0;

    Size documentSize() const override { return size; }
    FilterImage composedImage() const override { return picture; }
    UndoManager* undoManager() const override { return &undo; }
    void mouseDown(const CanvasEvent&, Point location) override
    {
        calls.push_back({CanvasEvent::Type::MouseDown, location});
    }
    void mouseDragged(const CanvasEvent&, Point location) override
    {
        calls.push_back({CanvasEvent::Type::MouseDragged, location});
        // The action registers no counterpart while it runs, so these moves can be undone but not
        // redone. It captures this, so the manager's actions depend on the delegate, which owns
        // the manager.
        undo.registerUndo(this, [this] { --dragsRegistered; });
        ++dragsRegistered;
    }
    void mouseUp(const CanvasEvent&, Point location) override { calls.push_back({CanvasEvent::Type::MouseUp, location}); }
    // Returning true tells the canvas that the key was used. The list holds just the keys that the
    // canvas passed on, which is how a test sees that Space was kept back.
    bool keyDown(const CanvasEvent& event) override
    {
        keys.push_back(event.key);
        return true;
    }
    // The rectangle is in document points. The pan test asks for the cursor at (10, 10), inside
    // it, to see that the cross comes back once panning ends.
    void resetCursorRects(IFLayerView& view) override { view.addCursorRect(Rect(0, 0, 50, 50), QCursor(Qt::CrossCursor)); }
    void updateTrackingAreas(IFLayerView&) override {}
    void drawRect(QPainter&, const Rect&) override {}
};

// A canvas with its delegate, shown and with its first frame ready. The defaults, a 100 x 100
// document in a 500 x 400 viewport, are what the pixel numbers in the tests are worked out from:
// at zoom 2 the picture is 200 pixels wide, leaving margins of 150 at the sides and 100 above and
// below.
struct CanvasFixture
{
    explicit CanvasFixture(Size size = Size(100, 100), QSize viewportSize = QSize(500, 400))
    {
        delegate.size = size;
        delegate.picture = FilterImage::imageWithQImage(quadrants(QSize(int(size.width), int(size.height))));
        // Without scroll bars and a frame the viewport has the full size given to the view. Either
        // of them would take pixels from it and shift the expected offsets. The bars' values still
        // work for scrolling when the bars are hidden.
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        // The widget must count as shown to be laid out and painted, but no window should appear
        // on the screen. The attribute has to be set before show().
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(viewportSize);
        view.show();
        view.setDelegate(&delegate);
        // Waiting here keeps the first render out of the tests' own counts and recordings. It is
        // an EXPECT because googletest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(view.waitForFrame());
    }

    // Red top-left quadrant, blue elsewhere: shows where the picture's top and left went.
    static QImage quadrants(QSize size)
    {
        QImage image = solidPicture(size, Qt::blue);
        QPainter painter(&image);
        painter.fillRect(QRect(0, 0, size.width() / 2, size.height() / 2), Qt::red);
        return image;
    }

    // Grabbing paints the viewport as it stands at this moment, so a slide is caught at its
    // current position.
    QImage shown() { return view.viewport()->grab().toImage(); }

    // sendEvent delivers at once, so the canvas has handled the event when this returns. The
    // buttons argument is what tells a drag from a hover: a move with NoButton means that nothing
    // is held, even if a press came before.
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
    // Gives steps + 2 events: with four steps from (160, 290) to (240, 210), a press, moves to
    // (180, 270), (200, 250), (220, 230) and (240, 210), then a release at that same last point.
    // The release carries NoButton because Qt reports the buttons still held after it.
    void drag(QPointF from, QPointF to, int steps = 4)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= steps; ++step)
            mouse(QEvent::MouseMove, from + (to - from) * step / steps, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
    }
    // Keys go to the view itself, unlike the mouse events, which go to its viewport.
    void key(QEvent::Type type, int key)
    {
        QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString());
        QCoreApplication::sendEvent(&view, &event);
    }

    // Declared before the view so that it is destroyed after it: the view holds a pointer to the
    // delegate.
    RecordingDelegate delegate;
    IFLayerView view;
};

// Paint events of the viewport, by their rectangles.
class PaintRecorder : public QObject
{
public:
    // The widget has to outlive the recorder, whose destructor removes the filter from it. A
    // recorder declared after the fixture meets this, as locals are destroyed in reverse order.
    explicit PaintRecorder(QWidget* widget) : _widget(widget) { widget->installEventFilter(this); }
    ~PaintRecorder() override { _widget->removeEventFilter(this); }
    // The union of all regions painted since the recorder was made. It is not cleared between
    // paints, so a stray repaint elsewhere would widen its bounding rectangle.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the viewport, which therefore still paints while it is
        // being watched.
        return false;
    }

private:
    QWidget* _widget;
};

}  // namespace

TEST(IFLayerView, OriginOffsetCentresASmallPictureAndIsNeverNegative)
{
    struct Case
    {
        Size picture;
        float zoom;
        Point expected;
    };
    // Each offset is half of what the enlarged picture leaves free, floored at zero. 300 x 100 at
    // 1.5 is 450 x 150, so (500 - 450) / 2 = 25 and (400 - 150) / 2 = 125. 1000 x 800 at 1 would
    // give -250 and -200, and becomes (0, 0); at 0.25 it is 250 x 200 and is centred again.
    const Case cases[] = {
        {Size(100, 100), 2.0f, Point(150, 100)},
        {Size(100, 100), 4.0f, Point(50, 0)},
        {Size(300, 100), 1.5f, Point(25, 125)},
        {Size(1000, 800), 1.0f, Point(0, 0)},
        {Size(1000, 800), 0.25f, Point(125, 100)},
    };
    for (const Case& c : cases) {
        CanvasFixture fixture(c.picture);
        fixture.view.setZoom(c.zoom);
        EXPECT_FLOAT_EQ(fixture.view.zoom(), c.zoom);
        const Point offset = fixture.view.originOffset();
        EXPECT_FLOAT_EQ(offset.x, c.expected.x) << c.picture.width << " at " << c.zoom;
        EXPECT_FLOAT_EQ(offset.y, c.expected.y) << c.picture.width << " at " << c.zoom;
    }
}

TEST(IFLayerView, BoundsAreTheDocumentEnlargedToTheVisibleArea)
{
    CanvasFixture small(Size(100, 100));
    small.view.setZoom(2);
    // 500 x 400 pixels are 250 x 200 points; one point less on each side.
    EXPECT_EQ(small.view.bounds().size, Size(248, 198));
    // Larger than the viewport in both directions, so there is nothing to enlarge and the bounds
    // stay the document's own size.
    CanvasFixture large(Size(1000, 800));
    EXPECT_EQ(large.view.bounds().size, Size(1000, 800));
}

TEST(IFLayerView, ThePictureShowsUprightWhereTheConversionsPutIt)
{
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    ASSERT_TRUE(fixture.view.waitForFrame());
    const QImage shown = fixture.shown();
    // The picture spans (150, 100) - (350, 300); its top-left quadrant is red.
    EXPECT_EQ(shown.pixelColor(160, 110), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(340, 110), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(160, 290), QColor(Qt::blue));
    // Ten pixels left of the picture's edge at 150, in the margin that the canvas fills itself.
    EXPECT_EQ(shown.pixelColor(140, 110), fixture.view.backgroundColor());
    // Document y goes up: the top-left quadrant is where y is large.
    const Point red = fixture.view.convertPointToView(Point(25, 75), fixture.view.viewport());
    EXPECT_EQ(shown.pixelColor(QPointF(red.x, red.y).toPoint()), QColor(Qt::red));
    // The document's origin is the picture's lower-left corner, hence y = 300, the bottom edge,
    // and not 100.
    EXPECT_EQ(Point(fixture.view.documentToViewportTransform().map(QPointF(0, 0))), Point(150, 300));

    // One point has a fractional coordinate and one lies outside the document, since the
    // conversions must neither round nor clamp.
    for (Point p : {Point(0, 0), Point(12.5f, 80), Point(-30, 140)}) {
        // A null widget is accepted as well; the two directions have to agree on what it stands
        // for. The casts give both entries one type, without which the list could not be deduced.
        for (const QWidget* other : {static_cast<const QWidget*>(fixture.view.viewport()), static_cast<const QWidget*>(nullptr)}) {
            const Point back = fixture.view.convertPointFromView(fixture.view.convertPointToView(p, other), other);
            EXPECT_NEAR(back.x, p.x, 1e-3);
            EXPECT_NEAR(back.y, p.y, 1e-3);
        }
    }
}

TEST(IFLayerView, APartialRedrawMarksItsViewportRectangleOnly)
{
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    ASSERT_TRUE(fixture.view.waitForFrame());
    // Paints still queued from the zoom are delivered before the recorder exists. Otherwise they
    // would be counted, and the region would be the whole viewport.
    QCoreApplication::processEvents();
    PaintRecorder recorder(fixture.view.viewport());
    fixture.view.setNeedsDisplayInRect(Rect(10, 10, 20, 20));
    ASSERT_TRUE(fixture.view.waitForFrame());
    // A finished frame has only asked for a repaint; the paint event itself is delivered by the
    // event loop.
    QCoreApplication::processEvents();
    // x: 150 + 2 x 10; y (down): 400 - 100 - 2 x 30.
    EXPECT_EQ(recorder.painted.boundingRect(), QRect(170, 240, 40, 40));
}

TEST(IFLayerView, OneRenderPerZoomStepAndNoneForAScrollUnderAPoint)
{
    // At zoom 2 and 4 this document is far larger than the viewport, so the scroll bar has room to
    // move.
    CanvasFixture fixture(Size(1000, 1000));
    fixture.view.setZoom(2);
    ASSERT_TRUE(fixture.view.waitForFrame());
    int renders = fixture.view.renderCount();
    fixture.view.setZoom(4);
    ASSERT_TRUE(fixture.view.waitForFrame());
    // Exactly one more: neither an extra render for the same step nor a reused one.
    EXPECT_EQ(fixture.view.renderCount(), renders + 1);

    renders = fixture.view.renderCount();
    QScrollBar* bar = fixture.view.horizontalScrollBar();
    bar->setValue(bar->value() + 3);   // 0.75 point at zoom 4
    // waitForFrame also succeeds when no render is under way, so the unchanged count below is what
    // shows that the scroll started none.
    ASSERT_TRUE(fixture.view.waitForFrame());
    EXPECT_EQ(fixture.view.renderCount(), renders);
    // The distance is counted from the last rendered frame, not from the last scroll. This move
    // alone is 2 / 4 = 0.5 point and would start nothing, but with the earlier 3 pixels it is 5 /
    // 4 = 1.25.
    bar->setValue(bar->value() + 2);   // 1.25 points from the frame
    ASSERT_TRUE(fixture.view.waitForFrame());
    EXPECT_EQ(fixture.view.renderCount(), renders + 1);
}

TEST(IFLayerView, ANewerChangeCancelsARunningRenderAndOnlyItsPictureShows)
{
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    ASSERT_TRUE(fixture.view.waitForFrame());
    // Atomic because the provider runs on render threads while the test changes the flag and reads
    // the counter.
    std::atomic<bool> release{false};
    std::atomic<int> slowTiles{0};
    fixture.delegate.picture = FilterImage::imageWithProvider(Rect(0, 0, 100, 100), [&](const PixelBuffer& out) {
        ++slowTiles;
        // Holds the tile until released, but for at most 400 x 5 ms, about two seconds, so a
        // failing test ends instead of hanging.
        for (int i = 0; i < 400 && !release; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
            // row() takes the absolute y of the picture, while x counts from the left edge of the
            // tile.
            float* row = out.row(y);
            for (int x = 0; x < out.rect.w; ++x) {
                // Opaque green, four floats to a pixel: a colour that would stand out if the
                // cancelled render reached the screen.
                row[4 * x] = 0, row[4 * x + 1] = 1, row[4 * x + 2] = 0, row[4 * x + 3] = 1;
            }
        }
    });
    int framesShown = 0;
    QObject::connect(&fixture.view, &IFLayerView::frameShown, [&] { ++framesShown; });
    fixture.view.setNeedsDisplay(true);
    // Runs the event loop past the indicator's delay, with some margin. The render is still held
    // back by the flag, so it must be under way.
    QTest::qWait(IFLayerView::kBusyIndicatorDelay + 150);
    ASSERT_TRUE(fixture.view.isRendering());
    // A slow render shows the busy indicator.
    EXPECT_TRUE(fixture.view.busyIndicator()->isVisible());
    EXPECT_TRUE(fixture.view.busyIndicator()->isAnimating());

    fixture.delegate.picture = FilterImage::imageWithQImage(solidPicture(QSize(100, 100), Qt::yellow));
    fixture.view.setNeedsDisplay(true);
    // Released only after the newer change is asked for. In the other order the slow render could
    // finish while still current and rightly be shown, and two frames would be counted.
    release = true;
    ASSERT_TRUE(fixture.view.waitForFrame());
    // Gives a stale result time to arrive, so that the count of one below also rules out a late
    // frame.
    QTest::qWait(50);
    // Shows that the slow picture really was being rendered; without this the cancelling might
    // never have been put to use.
    EXPECT_GE(slowTiles.load(), 1);
    EXPECT_EQ(framesShown, 1);
    EXPECT_FALSE(fixture.view.busyIndicator()->isVisible());
    EXPECT_EQ(fixture.shown().pixelColor(250, 200), QColor(Qt::yellow));
}

TEST(IFLayerView, APositiveSlideBringsTheNewPictureInFromTheRight)
{
    // 250 x 200 at zoom 2 fills the 500 x 400 viewport exactly, so probes ten pixels from the
    // edges hit a picture and never the background.
    CanvasFixture fixture(Size(250, 200), QSize(500, 400));
    fixture.view.setZoom(2);
    fixture.delegate.picture = FilterImage::imageWithQImage(solidPicture(QSize(250, 200), Qt::red));
    fixture.view.setNeedsDisplay(true);
    ASSERT_TRUE(fixture.view.waitForFrame());
    // An ordinary change shows at once.
    EXPECT_FALSE(fixture.view.isSliding());
    EXPECT_EQ(fixture.shown().pixelColor(250, 200), QColor(Qt::red));

    fixture.delegate.picture = FilterImage::imageWithQImage(solidPicture(QSize(250, 200), Qt::green));
    // No redraw request is made here: the transition itself fetches the new picture. The slide
    // begins once that picture's frame is ready, which is why the wait for the frame comes before
    // isSliding().
    fixture.view.startTransition(1);
    ASSERT_TRUE(fixture.view.waitForFrame());
    ASSERT_TRUE(fixture.view.isSliding());
    QTest::qWait(IFLayerView::kTransitionDuration / 2);
    ASSERT_TRUE(fixture.view.isSliding());
    const QImage halfway = fixture.shown();
    // The old picture still on the left, the new one entering on the right.
    EXPECT_EQ(halfway.pixelColor(10, 200), QColor(Qt::red));
    EXPECT_EQ(halfway.pixelColor(490, 200), QColor(Qt::green));
    // Together with the half already waited this is well beyond the duration, which leaves room
    // for a slow timer.
    QTest::qWait(IFLayerView::kTransitionDuration);
    EXPECT_FALSE(fixture.view.isSliding());
    EXPECT_EQ(fixture.shown().pixelColor(10, 200), QColor(Qt::green));
}

TEST(IFLayerView, ADragReachesTheDelegateConvertedAndIsOneUndoStep)
{
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    // At zoom 2 with the picture's lower-left corner at (150, 300), the start is ((160 - 150) / 2,
    // (300 - 290) / 2) = (5, 5) and the end (45, 45).
    fixture.drag(QPointF(160, 290), QPointF(240, 210));
    ASSERT_EQ(fixture.delegate.calls.size(), 6u);
    EXPECT_EQ(fixture.delegate.calls.front().type, CanvasEvent::Type::MouseDown);
    EXPECT_NEAR(fixture.delegate.calls.front().location.x, 5, 1e-3);
    EXPECT_NEAR(fixture.delegate.calls.front().location.y, 5, 1e-3);
    EXPECT_EQ(fixture.delegate.calls.back().type, CanvasEvent::Type::MouseUp);
    EXPECT_NEAR(fixture.delegate.calls.back().location.x, 45, 1e-3);
    EXPECT_NEAR(fixture.delegate.calls.back().location.y, 45, 1e-3);
    // Four actions were registered, one for each move, yet they make one step: the canvas holds an
    // undo group open from the press to the release.
    EXPECT_EQ(fixture.delegate.undo.undoCount(), 1);
    fixture.drag(QPointF(200, 200), QPointF(220, 220));
    EXPECT_EQ(fixture.delegate.undo.undoCount(), 2);
    EXPECT_EQ(fixture.delegate.dragsRegistered, 8);
    // Takes back the whole second drag, four moves, so the count falls from 8 to 4.
    fixture.delegate.undo.undo();
    EXPECT_EQ(fixture.delegate.dragsRegistered, 4);
    fixture.delegate.undo.undo();
    EXPECT_EQ(fixture.delegate.dragsRegistered, 0);
}

TEST(IFLayerView, SpaceAndADragPanWhileTheDelegateSeesNothing)
{
    CanvasFixture fixture(Size(1000, 1000));
    fixture.view.setZoom(2);
    // Moves away from the corner so that the pan can go both ways; at the end of its range a bar
    // would clamp and the distances below would not come out.
    fixture.view.scrollPoint(Point(200, 200));
    const int x = fixture.view.horizontalScrollBar()->value();
    const int y = fixture.view.verticalScrollBar()->value();
    // A plain hover tells the canvas where the pointer is, so that the key press alone can change
    // the cursor there.
    fixture.mouse(QEvent::MouseMove, QPointF(250, 200), Qt::NoButton);
    fixture.key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_TRUE(fixture.view.inSpaceBarToPanMode());
    // The pointer standing still shows the open hand on the next pass.
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.view.viewport()->cursor().shape(), Qt::OpenHandCursor);
    // cursorForPoint takes document points, so the pointer's pixel position has to be converted
    // first.
    const Point onScreen = fixture.view.convertPointFromView(Point(250, 200), fixture.view.viewport());
    EXPECT_EQ(fixture.view.cursorForPoint(onScreen).shape(), Qt::OpenHandCursor);
    fixture.mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    EXPECT_EQ(fixture.view.cursorForPoint(onScreen).shape(), Qt::ClosedHandCursor);
    fixture.mouse(QEvent::MouseMove, QPointF(150, 230), Qt::LeftButton);
    // Space released mid-pan: the drag stays a pan until its release.
    fixture.key(QEvent::KeyRelease, Qt::Key_Space);
    fixture.mouse(QEvent::MouseMove, QPointF(100, 260), Qt::LeftButton);
    EXPECT_EQ(fixture.view.dragKind(), IFLayerView::DragKind::Pan);
    fixture.mouse(QEvent::MouseButtonRelease, QPointF(100, 260), Qt::NoButton);
    // The picture followed the pointer: 100 pixels left, 60 down.
    EXPECT_EQ(fixture.view.horizontalScrollBar()->value(), x + 100);
    EXPECT_EQ(fixture.view.verticalScrollBar()->value(), y - 60);
    EXPECT_TRUE(fixture.delegate.calls.empty());
    EXPECT_FALSE(fixture.view.inSpaceBarToPanMode());
    // With the drag over and Space up, the delegate's cursor rectangle rules again.
    EXPECT_EQ(fixture.view.cursorForPoint(Point(10, 10)).shape(), Qt::CrossCursor);
    EXPECT_EQ(fixture.delegate.undo.undoCount(), 0);
}

TEST(IFLayerView, ADragKeepsTheKindItStartedWithAndABrokenDragEndsAtItsLastPoint)
{
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    // Space pressed mid-drag: the delegate still gets the rest of its drag.
    fixture.mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
    fixture.key(QEvent::KeyPress, Qt::Key_Space);
    fixture.mouse(QEvent::MouseMove, QPointF(210, 200), Qt::LeftButton);
    fixture.mouse(QEvent::MouseButtonRelease, QPointF(220, 200), Qt::NoButton);
    ASSERT_EQ(fixture.delegate.calls.size(), 3u);
    EXPECT_EQ(fixture.delegate.calls[2].type, CanvasEvent::Type::MouseUp);
    // Space goes up before the next presses; a press made while it is held would start a pan and
    // not a delegate drag.
    fixture.key(QEvent::KeyRelease, Qt::Key_Space);
    fixture.delegate.calls.clear();

    // Broken off by a lost grab, focus loss or a release the canvas never saw: a release at
    // the last point, the undo group closed, the arrow back.
    const std::function<void()> breakOffs[] = {
        [&] { QEvent ungrab(QEvent::UngrabMouse); QCoreApplication::sendEvent(fixture.view.viewport(), &ungrab); },
        [&] { QFocusEvent out(QEvent::FocusOut); QCoreApplication::sendEvent(&fixture.view, &out); },
        [&] { fixture.mouse(QEvent::MouseMove, QPointF(300, 300), Qt::NoButton); },
    };
    for (const auto& breakOff : breakOffs) {
        fixture.delegate.calls.clear();
        // A baseline for each round, since the steps of the earlier rounds stay in the manager.
        const int steps = fixture.delegate.undo.undoCount();
        fixture.mouse(QEvent::MouseButtonPress, QPointF(200, 200), Qt::LeftButton);
        // Becomes the last known point: ((240 - 150) / 2, (300 - 220) / 2) = (45, 40). The third
        // way of breaking off moves the pointer to (300, 300), yet the release must still be
        // reported here.
        fixture.mouse(QEvent::MouseMove, QPointF(240, 220), Qt::LeftButton);
        breakOff();
        EXPECT_EQ(fixture.view.dragKind(), IFLayerView::DragKind::None);
        ASSERT_EQ(fixture.delegate.calls.size(), 3u);
        EXPECT_EQ(fixture.delegate.calls[2].type, CanvasEvent::Type::MouseUp);
        EXPECT_NEAR(fixture.delegate.calls[2].location.x, 45, 1e-3);
        EXPECT_NEAR(fixture.delegate.calls[2].location.y, 40, 1e-3);
        // A group left open would swallow whatever is registered later into this drag's undo step.
        EXPECT_EQ(fixture.delegate.undo.groupingLevel(), 0);
        EXPECT_EQ(fixture.delegate.undo.undoCount(), steps + 1);
        // A release after the break reaches nobody.
        fixture.mouse(QEvent::MouseButtonRelease, QPointF(240, 220), Qt::NoButton);
        EXPECT_EQ(fixture.delegate.calls.size(), 3u);
    }
    EXPECT_EQ(fixture.view.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST(IFLayerView, OtherKeysGoToTheDelegate)
{
    CanvasFixture fixture;
    fixture.key(QEvent::KeyPress, Qt::Key_Delete);
    // Space belongs to the canvas for panning, so it is missing from the delegate's list.
    fixture.key(QEvent::KeyPress, Qt::Key_Space);
    EXPECT_EQ(fixture.delegate.keys, std::vector<int>{Qt::Key_Delete});
}

TEST(IFLayerView, TrackingAreasTellTheirOwnersOfEnteringMovingAndLeaving)
{
    // Declared before the fixture, so the owner is still alive whenever the view could call it.
    struct Owner : TrackingAreaOwner
    {
        std::vector<CanvasEvent::Type> heard;
        void mouseEntered(const CanvasEvent& e) override { heard.push_back(e.type); }
        void mouseExited(const CanvasEvent& e) override { heard.push_back(e.type); }
        void mouseMoved(const CanvasEvent& e) override { heard.push_back(e.type); }
    } owner;
    CanvasFixture fixture;
    fixture.view.setZoom(2);
    fixture.view.activateWindow();
    // The rectangle is in document points. ActiveAlways keeps the result independent of whether
    // the window system really gives this unshown window the focus.
    fixture.view.addTrackingArea(Rect(0, 0, 50, 50), &owner,
                                 TrackingAreaOption::MouseEnteredAndExited | TrackingAreaOption::MouseMoved
                                     | TrackingAreaOption::ActiveAlways);
    fixture.mouse(QEvent::MouseMove, QPointF(340, 110), Qt::NoButton);   // outside: (95, 95)
    fixture.mouse(QEvent::MouseMove, QPointF(160, 290), Qt::NoButton);   // (5, 5)
    fixture.mouse(QEvent::MouseMove, QPointF(170, 280), Qt::NoButton);
    fixture.mouse(QEvent::MouseMove, QPointF(340, 110), Qt::NoButton);
    using T = CanvasEvent::Type;
    // The first move, outside, is not heard. The move that enters gives two events, entered and
    // then moved; the one that leaves gives an exit without a move.
    EXPECT_EQ(owner.heard, (std::vector<T>{T::MouseEntered, T::MouseMoved, T::MouseMoved, T::MouseExited}));
    fixture.view.removeTrackingAreasOfOwner(&owner);
    EXPECT_TRUE(fixture.view.trackingAreas().empty());
}
