/*
 * Checks calls that wait under a target pointer, an action name and an argument until the main
 * thread's event loop runs them. The tests queue lambdas that record into local variables, pump
 * the loop by hand and then compare what ran with what is still pending. Most targets are
 * addresses of local ints, which serve purely as identities. Since the lambdas capture locals by
 * reference, a test has to run or cancel its requests before it returns.
 */
#include "Platform/Threads/DelayedPerform.h"

#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

void runLoopOnce()
{
    QCoreApplication::processEvents();
}

// Runs the event loop until done() holds; gives up after a generous bound so that a broken
// scheduler fails the test instead of hanging it.
template<typename Done> bool runLoopUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 10000)
            return false;
        // The call returns once no events are pending, even if a timer is still counting down, so
        // the short sleep keeps the wait from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

const QString kGenerate = QStringLiteral("_generateBackgroundFrameContentsCache");
const QString kDidChange = QStringLiteral("_delayedDidChange");

} // namespace

TEST(DelayedPerform, CancelByTargetActionAndArgument)
{
    int sheet = 0;
    QStringList ran;
    DelayedPerform::performAfterDelay(&sheet, kGenerate, QVariant(), 0, [&] { ran << QStringLiteral("nil"); });
    DelayedPerform::performAfterDelay(&sheet, kGenerate, 1, 0, [&] { ran << QStringLiteral("1"); });
    DelayedPerform::performAfterDelay(&sheet, kGenerate, 2, 0, [&] { ran << QStringLiteral("2"); });
    DelayedPerform::performAfterDelay(&sheet, QStringLiteral("other"), 1, 0, [&] { ran << QStringLiteral("other"); });
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&sheet), 4);

    // Of the four requests, this removes the one with argument 1 under this action; "other" also
    // has argument 1 but keeps its place. The empty QVariant then removes just the "nil" request
    // and is no wildcard, which leaves 4 - 2 = 2.
    DelayedPerform::cancelPreviousPerformRequests(&sheet, kGenerate, 1);
    DelayedPerform::cancelPreviousPerformRequests(&sheet, kGenerate, QVariant());
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&sheet), 2);
    EXPECT_TRUE(ran.isEmpty());   // nothing runs before the event loop does
    ASSERT_TRUE(runLoopUntil([&] { return DelayedPerform::pendingRequestCount(&sheet) == 0; }));
    EXPECT_EQ(ran, QStringList({QStringLiteral("2"), QStringLiteral("other")}));
}

TEST(DelayedPerform, CancelEveryRequestOfATarget)
{
    int sheet = 0, other = 0;
    int sheetCalls = 0, otherCalls = 0;
    DelayedPerform::performAfterDelay(&sheet, kGenerate, QVariant(), 0.05, [&] { ++sheetCalls; });
    DelayedPerform::performAfterDelay(&sheet, kDidChange, QVariant(), 0, [&] { ++sheetCalls; });
    DelayedPerform::performAfterDelay(&other, kGenerate, QVariant(), 0.05, [&] { ++otherCalls; });
    DelayedPerform::cancelPreviousPerformRequests(&sheet);
    // The other target's request has the same delay as the sheet's first and was made later, so
    // once it has run, both of the sheet's requests would have had their turn.
    ASSERT_TRUE(runLoopUntil([&] { return otherCalls == 1; }));
    EXPECT_EQ(sheetCalls, 0);
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&sheet), 0);
}

// A burst of changes renders once, after the last one: cancel and request again.
TEST(DelayedPerform, DelayedRequestRestartedByEachChange)
{
    int sheet = 0;
    int renders = 0;
    for (int change = 0; change < 5; ++change) {
        DelayedPerform::cancelPreviousPerformRequests(&sheet, kGenerate, QVariant());
        DelayedPerform::performAfterDelay(&sheet, kGenerate, QVariant(), 0.1, [&] { ++renders; });
        // Gives a request that fires too early the chance to show up in the count. Five requests
        // and the cancels between them leave one pending.
        runLoopOnce();
    }
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&sheet), 1);
    ASSERT_TRUE(runLoopUntil([&] { return renders > 0; }));
    // One more pass, so that a leftover second render would be counted.
    runLoopOnce();
    EXPECT_EQ(renders, 1);
}

TEST(DelayedPerform, ChangeNoticeCoalescedOncePerPass)
{
    int element = 0;
    int notices = 0;
    for (int i = 0; i < 10; ++i)
        DelayedPerform::performOncePerPass(&element, kDidChange, [&] { ++notices; });
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&element), 1);
    ASSERT_TRUE(runLoopUntil([&] { return notices > 0; }));
    EXPECT_EQ(notices, 1);

    // A notice that changes its object again is answered on a later pass, not in a loop.
    int passes = 0;
    // A std::function, because the callback has to name itself to ask again. It runs with passes 1
    // and 2, requesting another call each time, and stops at 3.
    std::function<void()> notice = [&] {
        if (++passes < 3)
            DelayedPerform::performOncePerPass(&element, kDidChange, notice);
    };
    DelayedPerform::performOncePerPass(&element, kDidChange, notice);
    runLoopOnce();
    // At most one, not exactly one: a single pass may come before the call is due, but it must not
    // also run the repeat.
    EXPECT_LE(passes, 1);
    ASSERT_TRUE(runLoopUntil([&] { return passes == 3; }));
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&element), 0);
}

TEST(DelayedPerform, EarlierDueRunsFirstAndEqualDueInRequestOrder)
{
    int target = 0;
    QStringList ran;
    DelayedPerform::performAfterDelay(&target, QStringLiteral("late"), QVariant(), 0.03, [&] { ran << QStringLiteral("late"); });
    DelayedPerform::performAfterDelay(&target, QStringLiteral("a"), QVariant(), 0, [&] { ran << QStringLiteral("a"); });
    // A negative delay counts as due now, like 0, so "b" stays behind "a" instead of overtaking
    // it.
    DelayedPerform::performAfterDelay(&target, QStringLiteral("b"), QVariant(), -1, [&] { ran << QStringLiteral("b"); });
    ASSERT_TRUE(runLoopUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("late")}));
}

TEST(DelayedPerform, CallCancellingALaterDueCall)
{
    int target = 0;
    QStringList ran;
    DelayedPerform::performAfterDelay(&target, QStringLiteral("first"), QVariant(), 0, [&] {
        ran << QStringLiteral("first");
        // Both calls are due together, so the scheduler has to notice a cancel made while it is
        // working through the due calls.
        DelayedPerform::cancelPreviousPerformRequests(&target, QStringLiteral("second"), QVariant());
    });
    DelayedPerform::performAfterDelay(&target, QStringLiteral("second"), QVariant(), 0, [&] { ran << QStringLiteral("second"); });
    ASSERT_TRUE(runLoopUntil([&] { return DelayedPerform::pendingRequestCount(&target) == 0; }));
    runLoopOnce();
    EXPECT_EQ(ran, QStringList({QStringLiteral("first")}));
}

TEST(DelayedPerform, RequestsFromAWorkerRunOnTheMainThread)
{
    int sheet = 0;
    std::atomic<bool> ranOnMain = false;
    std::atomic<int> calls = 0;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            DelayedPerform::performOncePerPass(&sheet, kGenerate, [&] {
                ranOnMain = MainThread::isMainThread();
                ++calls;
            });
    });
    // The main thread is blocked here and runs no events, so all three requests are in before the
    // first can be served and they merge into one call.
    worker.join();
    ASSERT_TRUE(runLoopUntil([&] { return calls.load() > 0; }));
    runLoopOnce();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_TRUE(ranOnMain.load());
}

TEST(DelayedPerform, CallForADestroyedQObjectIsDropped)
{
    auto object = std::make_unique<QObject>();
    bool called = false;
    DelayedPerform::performAfterDelay(object.get(), kDidChange, QVariant(), 0, [&] { called = true; });
    int marker = 0;
    bool markerCalled = false;
    // Queued after the object's request with the same delay: when the marker has run, the dropped
    // call's turn has passed.
    DelayedPerform::performAfterDelay(&marker, kDidChange, QVariant(), 0, [&] { markerCalled = true; });
    object.reset();
    ASSERT_TRUE(runLoopUntil([&] { return markerCalled; }));
    EXPECT_FALSE(called);
}
