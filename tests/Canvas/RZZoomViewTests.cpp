// The zoom view: user and screen scales, the zoom range, relative and absolute zooms, the
// centre of a zoom and the wheel.
#include "Canvas/RZZoomView.h"
#include "Platform/Runtime/NotificationCenter.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A view of 400 x 300 pixels over a content space of 2000 x 1500 points.
struct ZoomFixture
{
    explicit ZoomFixture(float dpi) : view(nullptr, dpi)
    {
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFrameShape(QFrame::NoFrame);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.resize(400, 300);
        view.show();
        view.setBounds(Rect(-50, -20, 2000, 1500));
        token = NotificationCenter::defaultCenter().addObserver(
            this, kRZDrawingViewDidChangeScale, &view, [this](const Notification&) { ++notices; });
    }
    ~ZoomFixture() { NotificationCenter::defaultCenter().removeObserver(token); }

    RZZoomView view;
    NotificationCenter::Token token = 0;
    int notices = 0;
};

}  // namespace

TEST(RZZoomView, UserAndScreenScalesFollowTheResolution)
{
    ZoomFixture at72(72);
    EXPECT_FLOAT_EQ(at72.view._resolutionAdjustment(), 1.0f);
    at72.view.zoomViewToAbsoluteScale(2);
    EXPECT_FLOAT_EQ(at72.view.userScale(), 2.0f);
    EXPECT_FLOAT_EQ(at72.view.screenScale(), 2.0f);

    ZoomFixture at96(96);
    EXPECT_FLOAT_EQ(at96.view._resolutionAdjustment(), 96.0f / 72.0f);
    EXPECT_FLOAT_EQ(at96.view.minimumScale(), 0.01f * 96 / 72);
    EXPECT_FLOAT_EQ(at96.view.maximumScale(), 10.0f * 96 / 72);
    at96.view.zoomViewToAbsoluteScale(1.5f);
    EXPECT_FLOAT_EQ(at96.view.userScale(), 1.5f);
    EXPECT_FLOAT_EQ(at96.view.screenScale(), 2.0f);
    // Handles keep their size on screen; content sizes grow with the zoom.
    EXPECT_FLOAT_EQ(at96.view.scaleSizeToScreen(Size(8, 8)).width, 4.0f);
    EXPECT_FLOAT_EQ(at96.view.scaleFullSizeToCurrentZoom(Size(100, 50)).height, 100.0f);
    EXPECT_FLOAT_EQ(at96.view.calcScaleForHeight(300), 300.0f / 300.0f / (96.0f / 72.0f));
}

TEST(RZZoomView, RequestsAreClampedAndARepeatChangesNothing)
{
    ZoomFixture f(96);
    const Rect bounds = f.view.bounds();
    f.view.zoomViewToAbsoluteScale(25);
    EXPECT_FLOAT_EQ(f.view.userScale(), 10.0f);
    EXPECT_EQ(f.notices, 1);
    f.view.zoomViewToAbsoluteScale(25);
    f.view.zoomViewToAbsoluteScale(10);
    EXPECT_EQ(f.notices, 1);
    f.view.zoomViewByFactor(1.0f);
    EXPECT_EQ(f.notices, 1);
    f.view.zoomViewToAbsoluteScale(0.001f);
    EXPECT_FLOAT_EQ(f.view.userScale(), 0.01f);
    EXPECT_EQ(f.notices, 2);
    // The content space stays; only its magnification changes.
    EXPECT_EQ(f.view.bounds(), bounds);
    EXPECT_FLOAT_EQ(f.view.frameSize().width, 2000 * f.view.screenScale());
    // Bad requests change nothing.
    f.view.zoomViewByFactor(std::nanf(""));
    f.view.zoomViewByFactor(-2);
    f.view.zoomViewToAbsoluteScale(0);
    EXPECT_EQ(f.notices, 2);
}

TEST(RZZoomView, TheZoomCentreEndsInTheMiddleOfTheView)
{
    ZoomFixture f(72);
    const Point centre(700, 600);
    f.view.zoomViewByFactor(2, centre);
    const Point middle = f.view.centeredPointInDocView();
    EXPECT_NEAR(middle.x, centre.x, 1.0);
    EXPECT_NEAR(middle.y, centre.y, 1.0);
    // Near the edge the scroll position is clamped: the view shows the bounds' corner.
    f.view.zoomViewByFactor(1.5f, Point(-50, -20));
    EXPECT_NEAR(f.view.documentVisibleRect().origin.x, -50, 0.01);
    EXPECT_NEAR(f.view.documentVisibleRect().origin.y, -20, 0.01);
    f.view.scrollPointToCenter(Point(1000, 700));
    EXPECT_NEAR(f.view.centeredPointInDocView().x, 1000, 1.0);
    EXPECT_NEAR(f.view.centeredPointInDocView().y, 700, 1.0);
}

// Relative zooms scale by the factor itself, whatever the screen's resolution.
TEST(RZZoomView, RelativeZoomsIgnoreTheResolution)
{
    ZoomFixture f(96);
    // A new view shows one point per pixel: user scale 0.75 here.
    EXPECT_FLOAT_EQ(f.view.userScale(), 0.75f);
    f.view.zoomViewByFactor(2);
    EXPECT_FLOAT_EQ(f.view.userScale(), 1.5f);
    EXPECT_FLOAT_EQ(f.view.screenScale(), 2.0f);

    // Fitting: the frame ends exactly inside the viewport.
    f.view.zoomFitInWindow();
    const Size frame = f.view.frameSize();
    EXPECT_LE(frame.width, 400.01f);
    EXPECT_LE(frame.height, 300.01f);
    EXPECT_TRUE(std::fabs(frame.width - 400) < 0.01f || std::fabs(frame.height - 300) < 0.01f);

    // A content rectangle fills the visible area.
    f.view.zoomViewToRect(Rect(100, 100, 200, 100));
    const Rect visible = f.view.documentVisibleRect();
    EXPECT_NEAR(visible.size.width, 200, 0.5);
    EXPECT_NEAR(MidX(visible), 200, 1.0);
    EXPECT_NEAR(MidY(visible), 150, 1.0);

    // The wheel step that zooms out does zoom out.
    const float before = f.view.userScale();
    f.view.zoomWithScrollWheelDelta(120, f.view.centeredPointInDocView());
    EXPECT_NEAR(f.view.userScale(), before * 0.9f, 1e-4);
    f.view.zoomWithScrollWheelDelta(0, f.view.centeredPointInDocView());
    EXPECT_NEAR(f.view.userScale(), before * 0.9f * 1.1f, 1e-4);
}

TEST(RZZoomView, AltWheelZoomsOnEitherAxisAndPlainWheelScrolls)
{
    ZoomFixture f(72);
    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers modifiers) {
        QWheelEvent event(QPointF(200, 150), QPointF(200, 150), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(f.view.viewport(), &event);
    };
    wheel(QPoint(0, 120), Qt::AltModifier);
    EXPECT_NEAR(f.view.userScale(), 0.9f, 1e-5);
    wheel(QPoint(-120, 0), Qt::AltModifier);
    EXPECT_NEAR(f.view.userScale(), 0.99f, 1e-5);
    EXPECT_EQ(f.notices, 2);
    wheel(QPoint(0, -120), Qt::NoModifier);
    EXPECT_NEAR(f.view.userScale(), 0.99f, 1e-5);
    EXPECT_EQ(f.notices, 2);
}

TEST(RZZoomView, ConversionsAndPixelAlignment)
{
    ZoomFixture f(72);
    f.view.zoomViewToAbsoluteScale(2, Point(-50, -20));
    // The bounds' corner is the viewport's corner.
    const Point corner = f.view.convertPointToViewport(Point(-50, -20));
    EXPECT_NEAR(corner.x, 0, 1e-4);
    EXPECT_NEAR(corner.y, 0, 1e-4);
    const Point back = f.view.convertPointFromViewport(f.view.convertPointToViewport(Point(12.5f, 40)));
    EXPECT_NEAR(back.x, 12.5, 1e-4);
    EXPECT_NEAR(back.y, 40, 1e-4);
    // At zoom 2 pixels are half points: (10.3, 10.7) lands on 10.0 and 10.5.
    const Rect rounded = f.view.roundRect(Rect(10.3f, 10.7f, 5.2f, 5.2f));
    EXPECT_NEAR(rounded.origin.x, 10.0, 1e-4);
    EXPECT_NEAR(rounded.origin.y, 10.5, 1e-4);
    EXPECT_NEAR(MaxX(rounded), 15.5, 1e-4);
    EXPECT_NEAR(MaxY(rounded), 16.0, 1e-4);
}
