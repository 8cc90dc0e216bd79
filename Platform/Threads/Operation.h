// One unit of background work for an OperationQueue: a function (or an override of main) with a
// cancelled flag that the work polls, a queue priority, and the object it works for.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

// Among waiting operations a higher priority starts first; while it runs, the worker thread takes
// the matching thread priority (very low = lowest ... very high = highest).
enum class QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

class OperationQueue;

class Operation
{
public:
    using Work = std::function<void(Operation&)>;

    // An operation that runs main(); subclasses override it.
    Operation() = default;
    // An operation that runs work, which may poll isCancelled() on the operation it is given.
    // target is the object the work is for: queues can cancel or wait for one target's work.
    explicit Operation(Work work, const void* target = nullptr);
    explicit Operation(std::function<void()> work, const void* target = nullptr);
    virtual ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    // Asks the operation to stop: one not yet started is skipped; a running one sees the flag.
    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }
    bool isExecuting() const { return _state.load() == State::Executing; }
    bool isFinished() const { return _state.load() == State::Finished; }

    QueuePriority queuePriority() const { return _priority; }
    // Takes effect for operations not yet added to a queue.
    void setQueuePriority(QueuePriority priority) { _priority = priority; }

    const void* target() const { return _target; }

    // Blocks until the operation has finished (or has been dropped by a cancelling queue).
    // From the main thread it keeps running the calls workers hand to the main thread.
    void waitUntilFinished();

protected:
    virtual void main();

private:
    friend class OperationQueue;
    enum class State { Ready, Queued, Executing, Finished };
    void _run();
    void _markFinished();

    Work _work;
    const void* _target = nullptr;
    QueuePriority _priority = QueuePriority::Normal;
    std::atomic<bool> _cancelled = false;
    std::atomic<State> _state = State::Ready;
    std::mutex _finishMutex;   // with _finishedCondition: waiting for the end
    std::condition_variable _finishedCondition;
};
