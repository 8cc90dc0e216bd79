// The particle system with a fixed generator and a clock the test moves: births, ages, positions
// and removals worked out by hand, the tick rates, and the burst window.
#include "KitTestSupport.h"

#include "Kit/DWParticleLayer.h"
#include "Kit/DWParticleView.h"

#include "Canvas/ComicView.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <deque>
#include <memory>

namespace {

// Values whose reduction by the random-limits rule gives exactly these steps (0 … 99).
DWParticleLayer::RandomSource steps(std::vector<std::uint32_t> ks)
{
    // The queue is held through a shared pointer, so copies of the returned function draw from one
    // sequence instead of each starting again at the front.
    auto queue = std::make_shared<std::deque<std::uint32_t>>(ks.begin(), ks.end());
    return [queue] {
        // Once the script runs out every further draw is 0, which the random-limits rule turns
        // into the lower limit. A test only has to list the draws it depends on.
        if (queue->empty())
            return std::uint32_t(0);
        const std::uint32_t k = queue->front();
        queue->pop_front();
        // The random-limits rule drops the low four bits and takes the rest modulo 100, so
        // shifting k up by four makes it come out as step k. Step 75 between −100 and 100 is −100
        // + 200 × 0.75 = 50.
        return k << 4;
    };
}

// A clock in seconds that moves only when a test changes now. The function from clock() keeps a
// pointer to this object, so it must outlive the layer that uses it; the tests declare it before
// the layer for that reason.
struct ManualClock
{
    // The start is not zero, so the layer has to work with differences between readings rather
    // than with the reading itself.
    double now = 100.0;
    DWParticleLayer::Clock clock() { return [this] { return now; }; }
};

TEST(ParticleRandom, StepsOfOneHundredthNeverReachingTheTop)
{
    EXPECT_FLOAT_EQ(randomValueBetweenLimits(-100, 100, 0), -100);
    // Step 99 is the highest there is: −100 + 200 × 0.99 = 98, one step of 2 below the upper
    // limit.
    EXPECT_FLOAT_EQ(randomValueBetweenLimits(-100, 100, 99u << 4), 98);
    // Shifting right by four leaves 100, which wraps to step 0 and so gives the lower limit again.
    EXPECT_FLOAT_EQ(randomValueBetweenLimits(-100, 100, (100u << 4) | 0xf), -100);  // the low bits are dropped
    float largest = -1000;
    // Going up by 7 never skips a whole block of 16 values, and 5000 / 16 is over 312 blocks, so
    // all hundred steps are met about three times.
    for (std::uint32_t v = 0; v < 5000; v += 7)
        largest = std::max(largest, randomValueBetweenLimits(-100, 100, v));
    EXPECT_FLOAT_EQ(largest, 98);
}

// With a point source each particle takes four draws in the order x velocity, y velocity, size,
// spin. Velocities run from −100 to 100, sizes from 50 to 100 and spins from −0.5 to 0.5, so the
// draws 50, 75, 0, 60 give 0, 50, 50 and 0.1.
TEST(ParticleLayer, ASmallBurstFollowsTheHandWorkedSteps)
{
    ManualClock time;
    DWParticleLayer layer;
    // The clock has to be in place before start(), because the first tick measures its elapsed
    // time from there.
    layer.setClock(time.clock());
    // Two particles: (vx 0, vy 50, size 50, spin 0.1) and (vx −50, vy 0, size 99.5, spin 0).
    layer.setRandomSource(steps({50, 75, 0, 60, 25, 50, 99, 50}));
    layer.setBounds(QSizeF(100, 50));
    layer.setParticleCount(2);
    layer.setSourceType(DWParticleLayer::AtPoint);  // centre, top: (50, 45)
    // A delta of −1 takes 2 off the size in a tenth of a second, as the sizes 50 → 48 and 99.5 →
    // 97.5 below show.
    layer.setSizeDelta(-1);
    layer.start();
    EXPECT_TRUE(layer.isRunning());

    time.now = 100.1;
    // One tick both creates the burst and moves it on by the 0.1 s since start(), so the newborn
    // particles are already 0.1 s old when they are first looked at.
    layer.timerFired();
    ASSERT_EQ(layer.particles().size(), 2u);
    const DWParticle& a = layer.particles()[0];
    // The origin keeps the birthplace while the position moves away from it.
    EXPECT_EQ(a.origin, QPointF(50, 45));
    EXPECT_NEAR(a.position.x(), 50, 1e-4);
    // Gravity changes the velocity first and the new velocity then moves the particle: 50 − 5 =
    // 45, then 45 × 0.1 = 4.5. The opposite order would give 50 here.
    EXPECT_NEAR(a.position.y(), 49.5, 1e-4);  // 45 + (50 − 5) × 0.1
    EXPECT_NEAR(a.vector.y(), 45, 1e-4);
    EXPECT_NEAR(a.angle, 0.1, 1e-6);
    EXPECT_NEAR(a.size, 48, 1e-4);
    // Opacity falls by 0.02 in each tenth of a second, which is why it stands at 0.94 after three
    // of them.
    EXPECT_NEAR(a.opacity, 0.98, 1e-6);
    EXPECT_NEAR(a.age, 0.1, 1e-5);
    const DWParticle& b = layer.particles()[1];
    EXPECT_NEAR(b.position.x(), 45, 1e-4);
    // The second particle starts with no vertical speed, so gravity alone makes it −5 and lowers
    // it by 0.5 from 45.
    EXPECT_NEAR(b.position.y(), 44.5, 1e-4);
    EXPECT_NEAR(b.size, 97.5, 1e-4);
    EXPECT_EQ(b.angle, 0);

    // The first rises out of the bounds (y 53.5) and goes; no new burst while one lives.
    time.now = 100.2;
    // The first particle's velocity drops to 40, taking it from 49.5 to 53.5, above the height of
    // 50.
    layer.timerFired();
    ASSERT_EQ(layer.particles().size(), 1u);
    time.now = 100.3;
    layer.timerFired();
    ASSERT_EQ(layer.particles().size(), 1u);
    // The removal has moved the second particle to index 0, so it is fetched again here.
    const DWParticle& last = layer.particles()[0];
    EXPECT_NEAR(last.position.x(), 35, 1e-3);
    // The velocity is −10 in the second tick and −15 in the third, which gives the two drops of 1
    // and 1.5.
    EXPECT_NEAR(last.position.y(), 42, 1e-3);   // 44.5 − 1 − 1.5
    EXPECT_NEAR(last.vector.y(), -15, 1e-4);
    EXPECT_NEAR(last.opacity, 0.94, 1e-5);
    EXPECT_NEAR(last.size, 93.5, 1e-3);
    EXPECT_NEAR(last.age, 0.3, 1e-4);
    // The default life span is 25 seconds, and the value is the fraction of it still to come.
    EXPECT_NEAR(last.percentLifeRemaining(), (25 - 0.3) / 25, 1e-5);
}

TEST(ParticleLayer, DefaultsBurstSixtyFourAlongTheLineAndWaitForThemAllToGo)
{
    ManualClock time;
    DWParticleLayer layer;
    layer.setClock(time.clock());
    // Every draw is the same, so the particles of a burst share one x position and one velocity
    // and can be checked in a single loop.
    layer.setRandomSource(steps(std::vector<std::uint32_t>(1000, 37)));
    layer.setBounds(QSizeF(200, 100));
    EXPECT_EQ(layer.particleCount(), 64);
    EXPECT_EQ(layer.birthMode(), DWParticleLayer::Burst);
    EXPECT_EQ(layer.timer().interval(), 33);
    EXPECT_FALSE(layer.isRunning());  // made paused
    EXPECT_FALSE(layer.image().isNull());
    EXPECT_EQ(layer.particleName(), QStringLiteral("sparkle.png"));
    // With gravity and vertical velocity at zero the particles stay at y 90, inside the height of
    // 100. Only their age can then remove them.
    layer.setGravity(0);
    layer.setYMinVelocity(0);
    layer.setYMaxVelocity(0);
    // The span lies between one and two ticks of 0.1 s: at age 0.1 the particles live, at 0.2 they
    // are past 0.15.
    layer.setLifeSpan(0.15f);
    layer.start();
    layer.timerFired();  // no time has passed: the particles sit where they were born
    ASSERT_EQ(layer.particles().size(), 64u);
    for (const DWParticle& p : layer.particles()) {
        EXPECT_EQ(p.position.y(), 90);           // ⌊0.9 × 100⌋
        EXPECT_EQ(p.position.x(), double(37 % 200));
    }
    time.now += 0.1;
    layer.timerFired();
    EXPECT_EQ(layer.particles().size(), 64u);  // all alive, none born
    time.now += 0.1;
    // The tick that empties the layer does not refill it, so there is one tick with nothing to
    // show between two bursts.
    layer.timerFired();  // all have lived out their span and go
    EXPECT_TRUE(layer.particles().empty());
    time.now += 0.1;
    layer.timerFired();  // only now is the next burst born
    EXPECT_EQ(layer.particles().size(), 64u);
    // The new burst has aged only by its own tick, not by the time since the layer started.
    EXPECT_NEAR(layer.particles().front().age, 0.1, 1e-4);
}

// Each case runs one particle through one tick of 0.1 s with a single cause of removal at work, so
// a failure points at that cause.
TEST(ParticleLayer, LeavingTheBoundsOrShrinkingToNothingRemovesAParticle)
{
    struct Case
    {
        const char* name;
        float velocity;
        float sizeDelta;
        size_t left;
    };
    // From x 50, a velocity of 10 leads to 51 and 5000 leads to 550, far beyond the width of 100.
    // A size delta of −30 takes 60 off a size of 50 in the tick, leaving less than nothing.
    const Case cases[] = {{"stays", 10, 0, 1}, {"flies out", 5000, 0, 0}, {"shrinks away", 10, -30, 0}};
    for (const Case& c : cases) {
        ManualClock time;
        DWParticleLayer layer;
        layer.setClock(time.clock());
        layer.setRandomSource(steps({0, 0, 0, 50}));  // size 50, no spin
        layer.setBounds(QSizeF(100, 100));
        layer.setParticleCount(1);
        layer.setSourceType(DWParticleLayer::AtPoint);
        layer.setSourceYLocation(1);
        layer.setGravity(0);
        // Equal limits make the velocity independent of the draw, so the zeros scripted for it
        // have no effect.
        layer.setXMinVelocity(c.velocity);
        layer.setXMaxVelocity(c.velocity);
        layer.setYMinVelocity(0);
        layer.setYMaxVelocity(0);
        layer.setSizeDelta(c.sizeDelta);
        layer.start();
        time.now += 0.1;
        layer.timerFired();
        EXPECT_EQ(layer.particles().size(), c.left) << c.name;
    }
}

// The location settings pick 10 % or 90 % of a side, and y is measured upwards, so y setting 0
// lies near the top. A line takes a random x at the set height, and Anywhere draws both. An
// unknown type, or a width below one whole point where a draw is needed, gives the centre.
TEST(ParticleLayer, SeedLocations)
{
    struct Case
    {
        int type, x, y;
        QSizeF bounds;
        QPointF expected;
    };
    // An unknown setting is treated differently by type: 7 puts a point source at 0 on both axes,
    // while 9 puts a line at half the height.
    const Case cases[] = {
        {DWParticleLayer::AtPoint, 0, 0, {200, 100}, {20, 90}},
        {DWParticleLayer::AtPoint, 2, 2, {200, 100}, {180, 10}},
        {DWParticleLayer::AtPoint, 7, 7, {200, 100}, {0, 0}},
        {DWParticleLayer::AlongLine, 1, 2, {200, 100}, {37, 10}},
        {DWParticleLayer::AlongLine, 1, 9, {200, 100}, {37, 50}},
        {DWParticleLayer::Anywhere, 1, 0, {200, 100}, {37 % 200, 37 % 100}},
        {DWParticleLayer::Anywhere, 1, 0, {0.5, 100}, {0.25, 50}},   // no whole point across
        {9, 1, 0, {200, 100}, {100, 50}},
        {DWParticleLayer::AlongLine, 1, 0, {0, 100}, {0, 50}},
    };
    for (const Case& c : cases) {
        DWParticleLayer layer;
        // Both draws are 37 and both sides are longer than that where a draw is used, so the
        // remainder leaves 37 in x and in y.
        layer.setRandomSource(steps({37, 37}));
        layer.setBounds(c.bounds);
        layer.setSourceType(c.type);
        layer.setSourceXLocation(c.x);
        layer.setSourceYLocation(c.y);
        EXPECT_EQ(layer.seedLocation(), c.expected) << c.type << " " << c.x << " " << c.y;
    }
}

// No clock or generator is set, since only the timer's rate is looked at. The flag is read by the
// tick, so each change is followed by one before the interval is checked.
TEST(ParticleLayer, TweeningSwitchesTheTickRateAtTheNextTick)
{
    DWParticleLayer layer;
    layer.setBounds(QSizeF(50, 50));
    layer.start();
    layer.setTweening(true);
    layer.timerFired();
    EXPECT_EQ(layer.fps(), 0);
    // Tweening slows the ticks from 33 to 100 ms without stopping the timer.
    EXPECT_EQ(layer.timer().interval(), 100);
    EXPECT_TRUE(layer.isRunning());
    layer.setTweening(false);
    layer.timerFired();
    EXPECT_EQ(layer.fps(), 1);
    EXPECT_EQ(layer.timer().interval(), 33);
    // Resetting stops the timer as well as clearing the particles, so start() is needed to run
    // again.
    layer.reset();
    EXPECT_FALSE(layer.isRunning());
    EXPECT_TRUE(layer.particles().empty());
}

TEST(ParticleLayer, AnUnreadablePictureLeavesParticlesWithoutOne)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("broken.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered bytes, so the layer finds the full contents when it reads
    // the path.
    file.close();
    ManualClock time;
    DWParticleLayer layer;
    layer.setClock(time.clock());
    layer.setBounds(QSizeF(100, 100));
    layer.setParticlePath(path);
    EXPECT_TRUE(layer.image().isNull());
    // The name follows the path even though the picture could not be loaded.
    EXPECT_EQ(layer.particleName(), QStringLiteral("broken.png"));
    layer.start();
    layer.timerFired();
    // Births do not depend on the picture; the default burst of 64 still comes.
    EXPECT_EQ(layer.particles().size(), 64u);
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    layer.paint(painter);  // nothing to show, nothing fails
}

TEST(ParticleLayer, ParticlesAreDrawnWithYGrowingUpwards)
{
    ManualClock time;
    DWParticleLayer layer;
    layer.setClock(time.clock());
    // One particle takes the first four draws: x velocity −60, y velocity 0, a size fixed at 20 by
    // its limits, and no spin. No time passes before painting, so the velocity has no effect.
    layer.setRandomSource(steps({20, 50, 0, 50, 0, 50, 0, 50}));
    layer.setBounds(QSizeF(100, 100));
    layer.setParticleCount(1);
    layer.setMinSize(20);
    layer.setMaxSize(20);
    layer.setSourceType(DWParticleLayer::AtPoint);
    layer.setSourceXLocation(0);   // x 10
    layer.setSourceYLocation(0);   // y 90, near the top
    layer.start();
    layer.timerFired();
    ASSERT_EQ(layer.particles().size(), 1u);
    QImage canvas(100, 100, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        layer.paint(painter);
    }
    // Particle y 90 in a height of 100 is image row 10, because rows count downwards. Without the
    // flip the sparkle would be at row 90 instead.
    EXPECT_GT(qAlpha(canvas.pixel(10, 10)), 100);  // the sparkle's core, near the top
    EXPECT_EQ(qAlpha(canvas.pixel(10, 90)), 0);
}

TEST(ParticleView, OneShotPlaysOverTheRectangleAndHidesAfterTwoSeconds)
{
    ManualClock time;
    DWParticleView view;
    // Set before the burst starts, so that its two seconds are counted on the test's clock.
    view.particleLayer().setClock(time.clock());
    view.oneShotInRect(QRect(300, 200, 160, 120));
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.geometry(), QRect(300, 200, 160, 120));
    EXPECT_EQ(view.particleLayer().bounds(), QSizeF(160, 120));
    // The view lies over other windows' content, and this attribute lets clicks go through to it.
    EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));
    time.now += 0.5;
    view.particleLayer().timerFired();
    EXPECT_FALSE(view.particleLayer().particles().empty());
    EXPECT_TRUE(view.isVisible());
    // 0.5 and 1.5 are exact in binary, so the elapsed time is exactly 2 and the check shows that
    // the end needs strictly more than two seconds.
    time.now += 1.5;  // exactly two seconds: not yet over
    view.particleLayer().timerFired();
    EXPECT_TRUE(view.isVisible());
    time.now += 0.04;
    // The view is hidden from within a tick, so nothing ends until the layer's timer fires after
    // the limit.
    view.particleLayer().timerFired();
    EXPECT_FALSE(view.isVisible());
    EXPECT_TRUE(view.particleLayer().particles().empty());
    EXPECT_FALSE(view.particleLayer().isRunning());
}

TEST(ParticleView, TheDocumentWindowPlaysTheBurstOverAPictureBackFromEditing)
{
    QTemporaryDir scratch;
    const QString blank = scratch.filePath(QStringLiteral("Blank.fyntpl"));
    ASSERT_TRUE(BlankTemplate::write(blank));
    // The pane factory and the chooser actions are shared by the whole process, so they are set up
    // before the document opens and put back at the end.
    DWParticleView::registerParticleWindowPane();
    AppController::setComicChooserActions([] {}, [] {});
    {
        ComicDocument document;
        ASSERT_TRUE(document.openURL(QUrl::fromLocalFile(blank)));
        document.waitForPictureRestore();
        ComicWindow window(&document);
        window.resize(1000, 700);
        window.windowControllerDidLoadNib();
        window.show();
        // The expected rectangle is worked out in screen coordinates, so the window must really be
        // on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        document.nixelDoneInRect(Rect(100, 120, 200, 80));
        DWParticleView* sparkle = nullptr;
        // The burst is a top-level window of its own, not a child of the document window, so it is
        // looked for among all top-level widgets.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* view = qobject_cast<DWParticleView*>(top); view && view->isVisible())
                sparkle = view;
        ASSERT_NE(sparkle, nullptr);
        const Rect inView = window.comicView()->convertRectToViewport(Rect(100, 120, 200, 80));
        // The rectangle may have fractions after the view's scaling; it is grown outwards to whole
        // pixels before it is moved to screen coordinates.
        const QRect local = inView.toQRectF().toAlignedRect();
        EXPECT_EQ(sparkle->geometry(),
                  QRect(window.comicView()->viewport()->mapToGlobal(local.topLeft()), local.size()));
        EXPECT_TRUE(sparkle->particleLayer().isRunning());
        window.close();
        document.close();
    }
    ComicWindow::unregisterPaneFactory(WindowPane::ParticleWindow);
    AppController::setComicChooserActions({}, {});
    // The document is gone by now, and the shared controller must not go on pointing to it.
    AppController::sharedAppController().setCurrentDocument(nullptr);
}

} // namespace
