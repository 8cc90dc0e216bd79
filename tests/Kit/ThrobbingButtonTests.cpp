// The throbbing button's face, clicks inside and outside it, the pressed veil, the throb as
// pixels, and the container's attaching and fading.
#include "KitTestSupport.h"

#include "Kit/ThrobbingButton.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace {

// Gives each test a new button of 140 × 40. The face is inset by 4 on every side, so it covers x 4
// to 136 and y 4 to 36, and the click positions in the tests rely on that.
class ThrobbingButtonTest : public ::testing::Test
{
protected:
    ThrobbingButtonTest() { button.resize(140, 40); }
    ThrobbingButton button;
};

TEST_F(ThrobbingButtonTest, FacePictureAndTitlePlaces)
{
    EXPECT_EQ(button.buttonPath().boundingRect(), QRectF(4, 4, 132, 32));
    // The picture is centred in height: 7.5 + 25 / 2 = 20, half of the button's 40.
    EXPECT_EQ(button.imageRect(), QRectF(10, 7.5, 25, 25));
    // The title starts 5 to the right of the picture, which ends at 10 + 25 = 35.
    EXPECT_EQ(button.titleOrigin().x(), 40);
    // Corners 132/7 ≈ 18.9 across and 16 high: just inside the face's end the corner is cut.
    EXPECT_FALSE(button.buttonPath().contains(QPointF(5, 5)));
    EXPECT_TRUE(button.buttonPath().contains(QPointF(4 + 18.9, 5)));
    // At half height the corners no longer cut into the face, so a point 1 inside its left edge
    // belongs to it.
    EXPECT_TRUE(button.buttonPath().contains(QPointF(5, 20)));
}

// What counts is where the mouse is released. A press outside the face followed by a release
// inside it still sends the action, while a press inside released outside does not.
TEST_F(ThrobbingButtonTest, AClickInsideTheFaceSendsTheActionOutsideItDoesNot)
{
    QSignalSpy clicked(&button, &ThrobbingButton::clicked);
    struct Case
    {
        const char* name;
        QPoint press, release;
        int sent;
    };
    // The point 138, 38 is within the widget but past the face, which ends at 136 and 36. The
    // point 70, 1 lies in the margin above the face.
    const Case cases[] = {
        {"inside", {70, 20}, {70, 20}, 1},
        {"in the cut corner", {5, 5}, {5, 5}, 0},
        {"in the margin", {70, 1}, {70, 1}, 0},
        {"pressed inside, released outside", {70, 20}, {138, 38}, 0},
        {"pressed outside, released inside", {2, 2}, {70, 20}, 1},
    };
    for (const Case& c : cases) {
        // The cases share one button and one spy, so the count starts again for each.
        clicked.clear();
        QTest::mousePress(&button, Qt::LeftButton, {}, c.press);
        QTest::mouseMove(&button, c.release);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, c.release);
        EXPECT_EQ(clicked.count(), c.sent) << c.name;
        EXPECT_FALSE(button.isDepressed()) << c.name;
    }
}

// The veil follows the pointer while the mouse is held: isDepressed() turns false when it leaves
// the face and true when it returns, without a new press.
TEST_F(ThrobbingButtonTest, DraggingOutOfTheFaceLiftsTheVeilAndBackInRestoresIt)
{
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(70, 20));
    EXPECT_TRUE(button.isDepressed());
    const QImage pressed = KitTest::render(button);
    // The event is built by hand so that it says the left button is held. The button that changed
    // is NoButton, as for any move.
    QMouseEvent out(QEvent::MouseMove, QPointF(139, 39), button.mapToGlobal(QPointF(139, 39)), Qt::NoButton,
                    Qt::LeftButton, {});
    QApplication::sendEvent(&button, &out);
    EXPECT_FALSE(button.isDepressed());
    const QImage lifted = KitTest::render(button);
    // The veil darkens the face, so the same pixel must be lighter once it is lifted.
    EXPECT_GT(KitTest::pixel(lifted, 70, 20).lightness(), KitTest::pixel(pressed, 70, 20).lightness());
    QMouseEvent in(QEvent::MouseMove, QPointF(70, 20), button.mapToGlobal(QPointF(70, 20)), Qt::NoButton,
                   Qt::LeftButton, {});
    QApplication::sendEvent(&button, &in);
    EXPECT_TRUE(button.isDepressed());
    // The release ends the press, so the button is not torn down in the middle of one.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(70, 20));
}

// The animation runs only while the button is visible. The test sets its time directly instead of
// waiting, so the highlight can be checked at exact points of the throb.
TEST_F(ThrobbingButtonTest, TheHighlightThrobs)
{
    button.show();
    QVariantAnimation& throb = button.throbAnimation();
    EXPECT_EQ(throb.state(), QAbstractAnimation::Running);
    // A loop count of −1 makes a Qt animation repeat until it is stopped.
    EXPECT_EQ(throb.loopCount(), -1);
    throb.setCurrentTime(0);
    const QImage dim = KitTest::render(button);
    EXPECT_NEAR(button.highlightOpacity(), 0.0, 1e-6);
    // The half period is the peak; from there the light goes back down.
    throb.setCurrentTime(ThrobbingButton::kThrobHalfPeriodMs);
    EXPECT_NEAR(button.highlightOpacity(), 1.0, 1e-6);
    const QImage bright = KitTest::render(button);
    EXPECT_NE(dim, bright);
    EXPECT_GT(KitTest::pixel(bright, 70, 20).green(), KitTest::pixel(dim, 70, 20).green());
    // Eased: a quarter of the way up is less than a quarter of the light.
    throb.setCurrentTime(ThrobbingButton::kThrobHalfPeriodMs / 4);
    // A straight ramp would give exactly 0.25 here.
    EXPECT_LT(button.highlightOpacity(), 0.25);
    button.hide();
    EXPECT_EQ(throb.state(), QAbstractAnimation::Stopped);
}

// Attaching to a new parent moves the container to the point and keeps it shown or hidden as it
// was. Attaching to the parent it already has ignores the point and fades it in.
TEST(ThrobbingContainer, AttachingFadesInWhereItIsOrMovesItAsItWas)
{
    QWidget canvas, other;
    canvas.resize(400, 300);
    other.resize(400, 300);
    ThrobbingContainerView container;
    container.hide();
    container.attachAtPoint(QPoint(220, 0), &canvas);
    EXPECT_EQ(container.parentWidget(), &canvas);
    EXPECT_EQ(container.pos(), QPoint(220, 0));
    EXPECT_TRUE(container.isHidden());          // moved, not shown
    container.attachAtPoint(QPoint(0, 0), &canvas);
    EXPECT_FALSE(container.isHidden());         // already there: fades in where it was
    EXPECT_EQ(container.pos(), QPoint(220, 0));
    EXPECT_EQ(container.fadeAnimation().endValue().toReal(), 1.0);
    // Jumping to the end finishes the fade at once, so the move that follows starts from a settled
    // state.
    container.fadeAnimation().setCurrentTime(ThrobbingContainerView::kFadeDurationMs);
    container.attachAtPoint(QPoint(10, 20), &other);
    EXPECT_EQ(container.parentWidget(), &other);
    EXPECT_FALSE(container.isHidden());         // shown it was, shown it stays
    container.detach();
    // Detaching starts a fade out, and the container is hidden only when that fade has finished.
    EXPECT_FALSE(container.isHidden());
    container.fadeAnimation().setCurrentTime(ThrobbingContainerView::kFadeDurationMs);
    EXPECT_TRUE(container.isHidden());
    // A widget deletes its children, so a container made on the stack must not be left with a
    // parent that could be destroyed before it.
    container.setParent(nullptr);
}

TEST(ThrobbingContainer, OnlyTheCornerAtTheOriginIsRounded)
{
    QWidget host;
    host.resize(200, 80);
    ThrobbingContainerView container(&host);
    container.move(0, 0);
    // The button is hidden so that the container's own background is all that is painted.
    container.button()->hide();
    QImage image(container.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Without the flag for the window background Qt does not fill the area first, so the cut
    // corner keeps the transparent pixels set above.
    container.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    const int w = image.width(), h = image.height();
    // The origin is the lower left corner, which is column 0 and the last row in the image, where
    // rows count downwards.
    EXPECT_EQ(KitTest::pixel(image, 1, h - 2).alpha(), 0);      // the rounded corner
    EXPECT_GT(KitTest::pixel(image, w - 2, h - 2).alpha(), 200);
    EXPECT_GT(KitTest::pixel(image, 1, 1).alpha(), 200);
    EXPECT_GT(KitTest::pixel(image, w - 2, 1).alpha(), 200);
}

} // namespace
