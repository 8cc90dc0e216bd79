// The floating drag picture and the ripple: where the window goes, how it follows the pointer,
// how it ends after an accepted and a refused drop (the animations' clocks driven by the test),
// and what the ripple's frames show.
#include "KitTestSupport.h"

#include "Kit/DWDragImage.h"
#include "Kit/DWRippleAnimationHelper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QPointer>
#include <QTest>

namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Runs an animation to its end on its own clock.
void finish(QVariantAnimation& animation)
{
    ASSERT_EQ(animation.state(), QAbstractAnimation::Running);
    animation.setCurrentTime(animation.duration());
}

class DragImageFixture : public ::testing::Test
{
protected:
    ~DragImageFixture() override { DWDragImage::close(); }
    DWDragImage& drag = DWDragImage::sharedDragImage();
};

TEST_F(DragImageFixture, ShownTwiceTheSizeCentredOnThePointAndRipplingIn)
{
    DWDragImage::displayAtLocation(QPoint(500, 400), solid(QSize(64, 48), Qt::red));
    ASSERT_TRUE(drag.isShown());
    EXPECT_EQ(drag.window()->geometry(), QRect(436, 352, 128, 96));
    EXPECT_EQ(drag.originalFrame(), QRect(436, 352, 128, 96));
    EXPECT_EQ(drag.rippleAnimation().state(), QAbstractAnimation::Running);
    finish(drag.rippleAnimation());
    const QImage shown = KitTest::render(*drag.window());
    EXPECT_EQ(KitTest::pixel(shown, 64, 48).red(), 255);     // the picture in the middle ...
    EXPECT_EQ(KitTest::pixel(shown, 64, 48).alphaF() > 0.7, true);
    EXPECT_EQ(KitTest::pixel(shown, 5, 5).alpha(), 0);      // ... on a clear ground
    EXPECT_TRUE(drag.window()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(DragImageFixture, FollowsTheCursorAndAMoveStopsTheRippleAtOnce)
{
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    ASSERT_EQ(drag.rippleAnimation().state(), QAbstractAnimation::Running);
    QCursor::setPos(QPoint(420, 380));
    drag.followCursor();
    EXPECT_EQ(drag.rippleAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(drag.window()->geometry().center(), QRect(QPoint(380, 340), QSize(80, 80)).center());
    EXPECT_EQ(drag.window()->size(), QSize(80, 80));
    EXPECT_EQ(KitTest::pixel(KitTest::render(*drag.window()), 40, 40).blue(), 255);
}

TEST_F(DragImageFixture, AcceptedDropClosesAtOnce)
{
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    DWDragImage::close();
    EXPECT_EQ(drag.window(), nullptr);
    EXPECT_FALSE(drag.isShown());
}

TEST_F(DragImageFixture, RefusedDropSlidesBackThenRipplesOutAndGoes)
{
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    DWDragImage::moveTo(QPoint(600, 500));
    const QRect start = drag.originalFrame();
    DWDragImage::slideBack();
    EXPECT_EQ(drag.slideAnimation().state(), QAbstractAnimation::Running);
    drag.slideAnimation().setCurrentTime(DWDragImage::kSlideBackDurationMs / 2);
    const QPoint halfWay = drag.window()->geometry().center();
    EXPECT_GT(halfWay.x(), start.center().x());
    EXPECT_LT(halfWay.x(), 600);
    finish(drag.slideAnimation());
    EXPECT_EQ(drag.window()->geometry(), start);
    EXPECT_TRUE(drag.contents().isNull());
    EXPECT_EQ(drag.rippleAnimation().state(), QAbstractAnimation::Running);  // rippling out
    EXPECT_TRUE(drag.isShown());
    finish(drag.rippleAnimation());
    EXPECT_EQ(drag.window(), nullptr);
}

TEST_F(DragImageFixture, ANewDragOrRefusalDuringASlideBackLeavesOneWindowAndThenNone)
{
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    DWDragImage::moveTo(QPoint(600, 500));
    DWDragImage::slideBack();
    QPointer<QWidget> first = drag.window();
    // The next drag starts before the first has slid back: it takes the same window.
    DWDragImage::displayAtLocation(QPoint(100, 100), solid(QSize(20, 20), Qt::green));
    EXPECT_EQ(drag.slideAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(drag.window(), first.data());
    EXPECT_EQ(drag.window()->geometry(), QRect(80, 80, 40, 40));
    // ... and is refused while its own slide back runs, twice.
    DWDragImage::moveTo(QPoint(400, 400));
    DWDragImage::slideBack();
    drag.slideAnimation().setCurrentTime(50);
    DWDragImage::slideBack();
    finish(drag.slideAnimation());
    EXPECT_EQ(drag.window()->geometry(), QRect(80, 80, 40, 40));
    // Refused again while it ripples out: it simply goes.
    DWDragImage::slideBack();
    EXPECT_EQ(drag.window(), nullptr);
    EXPECT_TRUE(first.isNull());
    const auto floating = [] {
        int shown = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            shown += window->objectName() == QStringLiteral("dragImageWindow") && window->isVisible();
        return shown;
    };
    EXPECT_EQ(floating(), 0);
}

TEST_F(DragImageFixture, InfoAndPictureSwapKeepTheWindow)
{
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    EXPECT_FALSE(DWDragImage::info().isValid());
    DWDragImage::setInfo(QVariant::fromValue(drag.contents()));
    DWDragImage::setImage(solid(QSize(40, 40), Qt::yellow));
    EXPECT_FALSE(drag.animatesNextChange());  // a swap does not ripple
    EXPECT_EQ(KitTest::pixel(KitTest::render(*drag.window()), 40, 40).red(), 255);
    DWDragImage::setImage(DWDragImage::info().value<QImage>());
    EXPECT_EQ(KitTest::pixel(KitTest::render(*drag.window()), 40, 40).blue(), 255);
    // A new drag forgets what the last one kept.
    DWDragImage::displayAtLocation(QPoint(300, 300), solid(QSize(40, 40), Qt::blue));
    EXPECT_FALSE(DWDragImage::info().isValid());
}

// ---- Ripple ---------------------------------------------------------------------------------

TEST(Ripple, FramesRunFromTheFirstPictureToTheSecond)
{
    const QSize size(128, 96);
    const QImage from = solid(size, Qt::red);
    const QImage to = solid(size, Qt::blue);
    EXPECT_EQ(DWRipple::renderFrame(from, to, size, 0.0f, 5.0f), from);
    EXPECT_EQ(DWRipple::renderFrame(from, to, size, 1.0f, 5.0f), to);
    // Early the wave has not reached the corners; late it has passed the middle.
    EXPECT_EQ(DWRipple::renderFrame(from, to, size, 0.3f, 5.0f).pixel(0, 0), from.pixel(0, 0));
    EXPECT_EQ(DWRipple::renderFrame(from, to, size, 0.75f, 5.0f).pixel(64, 48), to.pixel(64, 48));
    const QImage middle = DWRipple::renderFrame(from, to, size, 0.5f, 5.0f);
    // In between, the ring blends and shines.
    bool blended = false;
    for (int x = 64; x < 128 && !blended; ++x) {
        const QColor c = QColor::fromRgba(middle.pixel(x, 48));
        blended = c.red() > 10 && c.blue() > 10;
    }
    EXPECT_TRUE(blended);
    // From nothing: whatever shows lies on the picture, never outside it.
    QImage small(size, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::transparent);
    QPainter(&small).fillRect(QRect(32, 24, 64, 48), Qt::green);
    const QImage appearing = DWRipple::renderFrame(QImage(), small, size, 0.3f, 5.0f);
    for (int y = 0; y < size.height(); y += 3)
        for (int x = 0; x < size.width(); x += 3)
            if (x < 26 || x > 102 || y < 18 || y > 78) {
                ASSERT_EQ(qAlpha(appearing.pixel(x, y)), 0) << x << "," << y;
            }
    EXPECT_FALSE(DWRipple::shadingImage().isNull());
}

TEST(RippleWindow, CloseRipplesTheContentOutThenClosesTheWindow)
{
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setGeometry(200, 200, 160, 120);
    window->setStyleSheet(QStringLiteral("background: orange"));
    window->show();
    QPointer<QWidget> alive(window);
    closeWithRippleAnimation(window);
    DWRippleAnimationHelper* helper = DWRippleAnimationHelper::rippleAnimationHelperForWindow(window);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper, DWRippleAnimationHelper::rippleAnimationHelperForWindow(window));  // one per window
    EXPECT_EQ(helper->operation(), DWRippleAnimationHelper::Close);
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(helper->rippleWindow(), nullptr);
    EXPECT_TRUE(helper->rippleWindow()->isVisible());
    EXPECT_EQ(helper->rippleWindow()->geometry(), window->geometry());
    EXPECT_EQ(helper->animation().duration(), 1000);
    helper->animation().setCurrentTime(500);
    EXPECT_FALSE(alive.isNull());
    helper->animation().setCurrentTime(1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return alive.isNull(); }, 1000));
}

TEST(RippleWindow, OrderFrontShowsTheWindowUnseenUntilTheWaveHasPassed)
{
    QWidget window;
    window.setGeometry(200, 200, 160, 120);
    orderFrontWithRippleAnimation(&window);
    DWRippleAnimationHelper* helper = DWRippleAnimationHelper::rippleAnimationHelperForWindow(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowOpacity(), 0.0);
    helper->animation().setCurrentTime(helper->animation().duration());
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(helper->rippleWindow()->isVisible());
    EXPECT_EQ(helper->operation(), -1);
    // Ordered out while ordering front: the first ends where it was going, the second runs.
    orderFrontWithRippleAnimation(&window);
    orderOutWithRippleAnimation(&window);
    EXPECT_EQ(window.windowOpacity(), 1.0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(helper->operation(), DWRippleAnimationHelper::OrderOut);
    helper->animation().setCurrentTime(helper->animation().duration());
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(helper->rippleWindow()->isVisible());
}

} // namespace
