/*
 * Checks a priority queue of operations run on worker threads, and the calls that hand work to the
 * main thread. Several tests keep a one-worker queue busy with a gate or a started promise, so
 * that further operations pile up in a known state, then release or cancel it, wait, and look at
 * the results. Blocks capture the test's locals by reference, and a queue declared before them is
 * destroyed after them, so the wait has to come before the test ends.
 */
#include "Platform/Threads/OperationQueue.h"

#include "Platform/Core/Log.h"
#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

namespace {
// Lets an operation hold its worker until the test opens the gate.
struct Gate
{
    std::promise<void> promise;
    // Initialised from the promise, so it must stay declared after it. Being shared, it can be
    // waited on repeatedly and from several threads.
    std::shared_future<void> future = promise.get_future().share();
    // May be called once per gate; a second set_value throws. A wait that begins after this
    // returns at once.
    void open() { promise.set_value(); }
    void wait() const { future.wait(); }
};
}

TEST(OperationQueue, RunsAtMostMaxConcurrentOperations)
{
    for (int max : {1, 3}) {
        SCOPED_TRACE(max);
        OperationQueue queue(max);
        EXPECT_EQ(queue.maxConcurrentOperationCount(), max);
        std::atomic<int> running = 0, peak = 0, done = 0;
        for (int i = 0; i < 12; ++i) {
            queue.addOperationWithBlock([&] {
                const int now = ++running;
                int seen = peak.load();
                // Raises the peak without a lock. A failed exchange reloads seen: with now 2 and
                // seen 1, if another worker has just stored 3, seen becomes 3 and the loop ends
                // without lowering the peak.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                }
                // Keeps the operation running long enough for others to overlap with it, or the
                // peak would say little about the limit.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --running;
                ++done;
            });
        }
        queue.waitUntilAllOperationsAreFinished();
        EXPECT_EQ(done.load(), 12);
        // An upper bound only, since the scheduler does not promise that max operations ever
        // overlap.
        EXPECT_LE(peak.load(), max);
        EXPECT_EQ(queue.operationCount(), 0);
    }
}

TEST(OperationQueue, HigherQueuePriorityStartsFirst)
{
    OperationQueue queue(1);
    Gate gate;
    queue.addOperationWithBlock([&] { gate.wait(); });
    std::mutex orderMutex;
    std::vector<int> order;
    for (auto p : {QueuePriority::Low, QueuePriority::VeryHigh, QueuePriority::Normal,
                   QueuePriority::VeryLow, QueuePriority::High, QueuePriority::VeryHigh}) {
        // The priority is captured by value because the loop variable is gone by the time the
        // block runs.
        queue.addOperationWithBlock([&, p] {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(int(p));
        }, p);
    }
    // The gated operation still counts until it finishes: 1 + 6 waiting.
    EXPECT_EQ(queue.operationCount(), 7);
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    // The numbers are the enum values from VeryHigh, 8, down to VeryLow, -8. The two equal entries
    // cannot show which of them ran first.
    EXPECT_EQ(order, (std::vector<int>{8, 8, 4, 0, -4, -8}));
}

TEST(OperationQueue, CancelAllStopsWaitingWorkAndFlagsRunningWork)
{
    OperationQueue queue(1);
    std::promise<void> started;
    auto running = std::make_shared<Operation>([&](Operation& self) {
        started.set_value();
        // Cancelling does not interrupt a running block; it sets a flag the block has to poll.
        // Without this check the wait below would not end.
        while (!self.isCancelled())
            std::this_thread::yield();
    });
    queue.addOperation(running);
    std::atomic<int> laterRuns = 0;
    std::vector<std::shared_ptr<Operation>> later;
    for (int i = 0; i < 5; ++i)
        later.push_back(queue.addOperationWithBlock([&] { ++laterRuns; }));
    // Makes sure the first operation is really executing, so the cancel meets one running and five
    // waiting operations.
    started.get_future().wait();
    EXPECT_TRUE(running->isExecuting());

    queue.cancelAllOperations();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(laterRuns.load(), 0);
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_TRUE(running->isFinished());
    EXPECT_TRUE(running->isCancelled());
    for (const auto& op : later) {
        // An operation cancelled while waiting still ends up finished, so waiting for it does not
        // hang.
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }

    // The queue goes on working after a cancel.
    auto next = queue.addOperationWithBlock([&] { ++laterRuns; });
    next->waitUntilFinished();
    EXPECT_EQ(laterRuns.load(), 1);
}

TEST(OperationQueue, OperationCancelledBeforeItStartsDoesNotRun)
{
    OperationQueue queue(1);
    Gate gate;
    queue.addOperationWithBlock([&] { gate.wait(); });
    bool ran = false;
    auto op = queue.addOperationWithBlock([&] { ran = true; }, QueuePriority::Normal, &ran);
    EXPECT_EQ(op->target(), &ran);
    // The gate still holds the only worker, so the cancel arrives before this operation can start.
    op->cancel();
    gate.open();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(op->isFinished());
}

// A worker hands its result to the main thread and waits for it there, while the main thread
// waits for the queue: the wait must keep serving the hand-over instead of deadlocking.
TEST(OperationQueue, MainThreadWaitServesWorkersHandingResultsBack)
{
    OperationQueue queue(2);
    std::vector<int> results;   // main thread only
    // Stays true as long as each handed-over block runs on the main thread; one that runs
    // elsewhere turns it false.
    std::atomic<bool> offMain = true;
    for (int i = 0; i < 6; ++i) {
        queue.addOperationWithBlock([&, i] {
            const int value = i * i;
            MainThread::performAndWait([&, value] {
                if (!MainThread::isMainThread())
                    offMain = false;
                results.push_back(value);
            });
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    // Two workers hand back results in no fixed order, so they are sorted before the comparison.
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<int>{0, 1, 4, 9, 16, 25}));
    EXPECT_TRUE(offMain.load());

    // Waiting for a single operation has to serve the hand-over too, not just waiting for the
    // whole queue.
    auto op = queue.addOperationWithBlock([&] { MainThread::performAndWait([&] { results.clear(); }); });
    op->waitUntilFinished();
    EXPECT_TRUE(results.empty());
}

TEST(OperationQueue, MisuseIsLoggedNotDeadlocked)
{
    OperationQueue queue(1);
    LogCapture capture;
    // The operation waits for a queue that cannot become empty until the operation itself returns.
    auto self = queue.addOperationWithBlock([&] { queue.waitUntilAllOperationsAreFinished(); });
    self->waitUntilFinished();
    EXPECT_TRUE(capture.contains(QStringLiteral("its own queue")));

    queue.addOperation(self);   // already run
    queue.addOperation(nullptr);
    auto loose = std::make_shared<Operation>([] {});
    loose->waitUntilFinished();  // in no queue: returns at once
    // Four misuses, four lines: waiting from inside the queue, adding a finished operation, adding
    // null, and waiting for an operation in no queue.
    EXPECT_EQ(capture.lines().size(), 4);
}

TEST(OperationQueue, FailingOperationIsLoggedAndTheQueueGoesOn)
{
    OperationQueue queue(1);
    LogCapture capture;
    // An exception that left the worker's thread function would end the whole process, so the
    // queue has to catch it.
    queue.addOperationWithBlock([] { throw std::runtime_error("broken picture"); });
    bool ran = false;
    queue.addOperationWithBlock([&] { ran = true; });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(capture.contains(QStringLiteral("broken picture")));
}

TEST(OperationQueue, DestroyingTheQueueCancelsAndWaits)
{
    std::atomic<int> runs = 0;
    std::atomic<bool> finishedRunning = false;
    std::promise<void> started;
    {
        OperationQueue queue(1);
        queue.addOperation(std::make_shared<Operation>([&](Operation& self) {
            started.set_value();
            while (!self.isCancelled())
                std::this_thread::yield();
            finishedRunning = true;
        }));
        for (int i = 0; i < 3; ++i)
            queue.addOperationWithBlock([&] { ++runs; });
        // Without this the queue could be destroyed before the first operation starts, and
        // finishedRunning would stay false.
        started.get_future().wait();
    }
    // True only if the destructor waited for the running block to see its cancel and return.
    EXPECT_TRUE(finishedRunning.load());
    EXPECT_EQ(runs.load(), 0);
}

TEST(OperationQueue, SubclassOverridingMain)
{
    struct Render : Operation
    {
        std::atomic<int>* count;
        explicit Render(std::atomic<int>* c) : count(c) {}
        void main() override { ++*count; }
    };
    // Declared before the queue, so it outlives the operations that hold a raw pointer to it.
    std::atomic<int> count = 0;
    OperationQueue queue;
    EXPECT_EQ(queue.maxConcurrentOperationCount(), OperationQueue::DefaultMaxConcurrentOperationCount);
    for (int i = 0; i < 4; ++i)
        queue.addOperation(std::make_shared<Render>(&count));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(count.load(), 4);
}

TEST(MainThread, AsyncCallsRunLaterOnTheMainThreadInOrder)
{
    QStringList order;
    MainThread::performAsync([&] { order << QStringLiteral("first"); });
    std::thread worker([&] {
        MainThread::performAsync([&] {
            EXPECT_TRUE(MainThread::isMainThread());
            order << QStringLiteral("from worker");
        });
    });
    // Joining fixes the order: "first" was posted before the thread started, and the worker's call
    // is posted by now.
    worker.join();
    EXPECT_TRUE(order.isEmpty());   // nothing runs before the event loop does
    // On the main thread this runs in place and overtakes the two posted calls, which still wait
    // for the event loop.
    MainThread::performAndWait([&] { order << QStringLiteral("at once"); });   // on the main thread
    EXPECT_EQ(order, QStringList({QStringLiteral("at once")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(order, QStringList({QStringLiteral("at once"), QStringLiteral("first"),
                                  QStringLiteral("from worker")}));
}
