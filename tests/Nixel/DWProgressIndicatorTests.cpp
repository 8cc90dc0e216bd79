// The busy indicator's refresh timer: one, made at the first start, reused; none when
// determinate. Its ring turns with the timer.
#include "Nixel/DWProgressIndicator.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

TEST(DWProgressIndicator, OneRefreshTimerAcrossStopAndStart)
{
    DWProgressIndicator indicator;
    EXPECT_EQ(indicator.refreshTimer(), nullptr);
    indicator.startAnimation();
    // Kept to show later that the restart uses the same object; the indicator owns it, so it must
    // not be used once the indicator is gone.
    const QTimer* timer = indicator.refreshTimer();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), DWProgressIndicator::kRefreshInterval);
    EXPECT_TRUE(timer->isActive());
    const int phase = indicator.phase();
    // Two intervals and 100 ms of slack leave the timer room to fire. qWait runs the event loop,
    // without which no timeout would be delivered.
    QTest::qWait(DWProgressIndicator::kRefreshInterval * 2 + 100);
    EXPECT_NE(indicator.phase(), phase);

    indicator.stopAnimation();
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(indicator.isAnimating());
    indicator.startAnimation();
    EXPECT_EQ(indicator.refreshTimer(), timer);
    EXPECT_TRUE(timer->isActive());
    // Resumed a whole interval after the start.
    EXPECT_GT(timer->remainingTime(), DWProgressIndicator::kRefreshInterval / 2);
    EXPECT_EQ(indicator.findChildren<QTimer*>().size(), 1);
}

TEST(DWProgressIndicator, ADeterminateIndicatorMakesNoTimer)
{
    DWProgressIndicator indicator;
    indicator.setIndeterminate(false);
    indicator.setRange(0, 10);
    indicator.setDoubleValue(15);
    // 15 is above the range and is brought down to its maximum.
    EXPECT_EQ(indicator.doubleValue(), 10);
    indicator.startAnimation();
    indicator.stopAnimation();
    indicator.startAnimation();
    // Two starts with a stop between them cover a first start and a restart.
    EXPECT_EQ(indicator.refreshTimer(), nullptr);
    EXPECT_TRUE(indicator.findChildren<QTimer*>().isEmpty());
}
