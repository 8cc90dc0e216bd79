// A queue of background operations run on a thread pool of its own, at most
// maxConcurrentOperationCount at a time, higher queue priority first and otherwise in the order
// they were added. Results go back to the main thread through MainThread.
#pragma once

#include "Platform/Threads/Operation.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

class OperationQueue
{
public:
    // As many concurrent operations as the machine has cores.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(int maxConcurrentOperationCount = DefaultMaxConcurrentOperationCount);
    // Cancels what has not started and waits for what runs.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    int maxConcurrentOperationCount() const;
    // Values below 1 other than DefaultMaxConcurrentOperationCount count as 1.
    void setMaxConcurrentOperationCount(int count);

    // Adds an operation; one that is already in a queue or has run is refused with a logged line.
    void addOperation(const std::shared_ptr<Operation>& operation);
    std::shared_ptr<Operation> addOperationWithBlock(std::function<void()> work,
                                                     QueuePriority priority = QueuePriority::Normal,
                                                     const void* target = nullptr);

    // Cancels every operation in the queue: waiting ones are dropped and count as finished,
    // running ones see their cancelled flag.
    void cancelAllOperations();
    // Blocks until the queue is empty. On the main thread it keeps running the calls that
    // workers hand to the main thread, so a worker waiting for the main thread can finish.
    // From inside one of this queue's own operations it would wait forever: it logs and returns.
    void waitUntilAllOperationsAreFinished();

    // Waits for the queue to empty and lets its threads exit, as pooled threads do after 30 s
    // idle; later operations run on new threads. For tests of work that outlives its thread.
    void endIdleThreads();

    // Operations waiting or running.
    int operationCount() const;
    std::vector<std::shared_ptr<Operation>> operations() const;

private:
    void _dispatchLocked();
    void _workerLoop();
    int _effectiveMaxLocked() const;

    mutable std::mutex _queueMutex;   // guards everything below except _pool
    std::condition_variable _drained;   // signalled whenever an operation leaves the queue
    std::vector<std::shared_ptr<Operation>> _waiting;   // not yet started, in arrival order
    std::vector<std::shared_ptr<Operation>> _operations;   // waiting and running
    int _maxConcurrent = DefaultMaxConcurrentOperationCount;
    int _activeWorkers = 0;
    std::unique_ptr<QThreadPool> _pool;
};
