/*
 * Checks that a method call can be bound only to an existing object and method, and that a queue
 * can be asked about, or cleared of, the work of one target. Bound calls are turned into
 * operations on a small counting object, whose fields are read once the queue has been waited for.
 * A gate blocks the single worker while the unfinished state is inspected; it has to be released
 * before waiting for the queue, or the wait would not end.
 */
#include "Foundation/Invocation+DWAdditions.h"
#include "Foundation/OperationQueue+DWAdditions.h"
#include "Platform/Threads/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

struct Thumbnailer
{
    int rendered = 0;
    int lastSize = 0;
    void render() { ++rendered; }
    void renderAtSize(int size) { lastSize = size; }
    int twice(int x) const { return 2 * x; }
};

TEST(InvocationAdditions, MissingTargetOrMessageGivesNothing)
{
    Thumbnailer t;
    // The casts give the null pointers a type from which the class and the signature can be
    // deduced.
    EXPECT_FALSE(invocationForTarget(static_cast<Thumbnailer*>(nullptr), &Thumbnailer::render));
    EXPECT_FALSE(invocationForTarget(&t, static_cast<void (Thumbnailer::*)()>(nullptr)));

    const auto render = invocationForTarget(&t, &Thumbnailer::render);
    ASSERT_TRUE(render);
    EXPECT_EQ(render->target(), &t);
    render->invoke();
    (*render)();
    EXPECT_EQ(t.rendered, 2);

    const auto sized = invocationForTarget(&t, &Thumbnailer::renderAtSize);
    ASSERT_TRUE(sized);
    sized->invoke(64);
    EXPECT_EQ(t.lastSize, 64);

    const Thumbnailer& constant = t;
    const auto twice = invocationForTarget(&constant, &Thumbnailer::twice);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->invoke(21), 42);
}

// Holds the queue's single worker until released, so the operations behind it stay unfinished.
class Gate
{
public:
    void wait()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        // The predicate covers spurious wake-ups and also a release() that came before wait(): the
        // flag stays true, so a late waiter passes at once.
        _open.wait(lock, [this] { return _released; });
    }
    void release()
    {
        {
            // Setting the flag under the mutex keeps the waiter from missing it between testing
            // the predicate and going to sleep.
            std::lock_guard<std::mutex> lock(_mutex);
            _released = true;
        }
        _open.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _open;
    bool _released = false;
};

TEST(OperationQueueAdditions, FinishedAndCancelledByTarget)
{
    // With one worker, what is added after the blocker cannot start until the gate opens.
    OperationQueue queue(1);
    EXPECT_TRUE(allOperationsHaveFinished(queue));
    EXPECT_TRUE(allOperationsHaveFinishedWithTarget(queue, nullptr));

    Thumbnailer a, b;
    Gate gate;
    std::atomic<int> ranForA = 0, ranForB = 0;
    // The blocker works for b, so queries about a see only a's own work and the anonymous one.
    queue.addOperationWithBlock([&] { gate.wait(); }, QueuePriority::Normal, &b);
    const auto forA = invocationForTarget(&a, &Thumbnailer::renderAtSize);
    auto opA = invocationOperation(*forA, 64);
    EXPECT_EQ(opA->target(), &a);
    // A plain operation with an explicit target, so that cancelling is checked for both ways of
    // giving work to a.
    auto countA = std::make_shared<Operation>([&] { ++ranForA; }, &a);
    queue.addOperation(opA);
    queue.addOperation(countA);
    queue.addOperationWithBlock([&] { ++ranForB; }, QueuePriority::Normal, &b);

    EXPECT_FALSE(allOperationsHaveFinished(queue));
    EXPECT_FALSE(allOperationsHaveFinishedWithTarget(queue, &a));
    EXPECT_FALSE(allOperationsHaveFinishedWithTarget(queue, &b));
    Thumbnailer nobody;
    EXPECT_TRUE(allOperationsHaveFinishedWithTarget(queue, &nobody));

    cancelAllOperationsWithTarget(queue, &a);
    EXPECT_TRUE(opA->isCancelled());
    EXPECT_TRUE(countA->isCancelled());
    // Cancelled work waiting behind the blocker is still unfinished until its turn comes.
    EXPECT_FALSE(allOperationsHaveFinishedWithTarget(queue, &a));
    // The first entry is the running blocker, which belongs to b.
    EXPECT_FALSE(queue.operations()[0]->isCancelled());

    // An operation without a target is anybody's unfinished work.
    auto anonymous = std::make_shared<Operation>([] {});
    queue.addOperation(anonymous);
    EXPECT_FALSE(allOperationsHaveFinishedWithTarget(queue, &nobody));

    gate.release();
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(allOperationsHaveFinished(queue));
    EXPECT_TRUE(allOperationsHaveFinishedWithTarget(queue, &a));
    EXPECT_EQ(ranForA, 0);       // cancelled before they started
    // Still the initial 0 and not 64, so the bound call did not run.
    EXPECT_EQ(a.lastSize, 0);
    EXPECT_EQ(ranForB, 1);       // b's work was left alone
}

TEST(OperationQueueAdditions, InvocationOperationRunsWithItsArguments)
{
    OperationQueue queue(1);
    Thumbnailer t;
    // The invocation is a temporary that is gone after this statement, so the operation must hold
    // what it needs to make the call later.
    queue.addOperation(invocationOperation(*invocationForTarget(&t, &Thumbnailer::renderAtSize), 128));
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(t.lastSize, 128);
}

} // namespace
