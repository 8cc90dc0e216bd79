/*
 * Runs operations on a private thread pool through worker loops, each taking one waiting operation
 * after another until none is left or the limit has dropped. An operation stays in _operations
 * from being added until it finishes, but in _waiting only until a worker takes it, so an empty
 * _operations means the queue has drained. One mutex guards both lists and the worker count, and
 * the work itself runs without it.
 */
#include "Platform/Threads/OperationQueue.h"

#include "Platform/Core/Log.h"
#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <chrono>
#include <exception>

namespace {

// The queue whose operation the current thread is running, to catch a wait on itself.
thread_local const OperationQueue* runningQueue = nullptr;

QThread::Priority threadPriority(QueuePriority priority)
{
    switch (priority) {
    case QueuePriority::VeryLow:
        return QThread::LowestPriority;
    case QueuePriority::Low:
        return QThread::LowPriority;
    case QueuePriority::Normal:
        return QThread::NormalPriority;
    case QueuePriority::High:
        return QThread::HighPriority;
    case QueuePriority::VeryHigh:
        return QThread::HighestPriority;
    }
    return QThread::NormalPriority;
}

} // namespace

OperationQueue::OperationQueue(int maxConcurrentOperationCount)
    : _pool(std::make_unique<QThreadPool>())
{
    setMaxConcurrentOperationCount(maxConcurrentOperationCount);
}

OperationQueue::~OperationQueue()
{
    cancelAllOperations();
    // Comes before waitForDone because only this wait serves main-thread calls, which a worker may
    // be blocked on. The pool is still waited for afterwards, since a worker touches the mutex and
    // _drained after its last operation has left the lists.
    waitUntilAllOperationsAreFinished();
    _pool->waitForDone();
}

void OperationQueue::endIdleThreads()
{
    waitUntilAllOperationsAreFinished();
    _pool->waitForDone();
}

int OperationQueue::_effectiveMaxLocked() const
{
    return _maxConcurrent == DefaultMaxConcurrentOperationCount ? std::max(1, QThread::idealThreadCount())
                                                                : _maxConcurrent;
}

int OperationQueue::maxConcurrentOperationCount() const
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    return _maxConcurrent;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    // The default of -1 is stored as it is and resolved at each use; 0 and -5 become 1, and 4
    // stays 4.
    _maxConcurrent = count == DefaultMaxConcurrentOperationCount ? count : std::max(1, count);
    // Lowering the limit interrupts nothing: going from 4 to 2 with four loops active, the first
    // two to finish an operation leave, and the others carry on.
    _pool->setMaxThreadCount(_effectiveMaxLocked());
    _dispatchLocked();
}

void OperationQueue::addOperation(const std::shared_ptr<Operation>& operation)
{
    if (!operation) {
        logFailure(QStringLiteral("OperationQueue: a null operation was not added"));
        return;
    }
    auto expected = Operation::State::Ready;
    // The atomic exchange lets just one caller move the operation out of Ready, even if two
    // threads add it at once.
    if (!operation->_state.compare_exchange_strong(expected, Operation::State::Queued)) {
        logFailure(QStringLiteral("OperationQueue: an operation already queued or run was not added again"));
        return;
    }
    std::lock_guard<std::mutex> lock(_queueMutex);
    _waiting.push_back(operation);
    _operations.push_back(operation);
    _dispatchLocked();
}

std::shared_ptr<Operation> OperationQueue::addOperationWithBlock(std::function<void()> work,
                                                                 QueuePriority priority,
                                                                 const void* target)
{
    auto operation = std::make_shared<Operation>(std::move(work), target);
    // Set before adding, because a worker may read the priority as soon as the operation is
    // queued.
    operation->setQueuePriority(priority);
    addOperation(operation);
    return operation;
}

void OperationQueue::_dispatchLocked()
{
    const int max = _effectiveMaxLocked();
    while (_activeWorkers < max && _activeWorkers < int(_waiting.size())) {
        // Counted here under the lock, not when the thread starts, so that the next check already
        // includes it. The loop takes itself off the count when it leaves.
        ++_activeWorkers;
        _pool->start([this] { _workerLoop(); });
    }
}

void OperationQueue::_workerLoop()
{
    runningQueue = this;
    for (;;) {
        std::shared_ptr<Operation> operation;
        {
            std::lock_guard<std::mutex> lock(_queueMutex);
            // Deciding to leave and lowering the count happen under one lock, so an operation
            // added just afterwards is dispatched against the lower count.
            if (_waiting.empty() || _activeWorkers > _effectiveMaxLocked()) {
                --_activeWorkers;
                break;
            }
            // Highest priority first; the earliest among equals.
            auto next = _waiting.begin();
            for (auto it = _waiting.begin(); it != _waiting.end(); ++it) {
                // Strictly greater, so with priorities 0, 4 and 4 waiting, the first 4 is taken.
                if (int((*it)->queuePriority()) > int((*next)->queuePriority()))
                    next = it;
            }
            operation = std::move(*next);
            _waiting.erase(next);
            // Changed under the same lock as the removal from _waiting, so cancelAllOperations
            // either drops the operation unstarted or only flags it as running.
            operation->_state = Operation::State::Executing;
        }

        // Read once, so that raising and restoring the thread's priority stay paired even if the
        // operation's value changes while it runs.
        const QueuePriority priority = operation->queuePriority();
        if (priority != QueuePriority::Normal)
            QThread::currentThread()->setPriority(threadPriority(priority));
        // An operation cancelled while waiting skips its work but still passes through the
        // finishing steps below, which wake its waiters.
        if (!operation->isCancelled()) {
            // An exception let through would skip those steps and leave waiters blocked.
            try {
                operation->main();
            } catch (const std::exception& e) {
                logFailure(QStringLiteral("OperationQueue: an operation failed: %1").arg(QString::fromLocal8Bit(e.what())));
            } catch (...) {
                logFailure(QStringLiteral("OperationQueue: an operation failed with an unknown error"));
            }
        }
        // The thread goes on to other operations, and one of normal priority sets nothing itself.
        if (priority != QueuePriority::Normal)
            QThread::currentThread()->setPriority(QThread::NormalPriority);

        {
            // Finished before it leaves: whoever sees the queue empty sees its operations finished.
            std::lock_guard<std::mutex> lock(_queueMutex);
            operation->_markFinished();
            std::erase(_operations, operation);
        }
        _drained.notify_all();
    }
    runningQueue = nullptr;
}

void OperationQueue::cancelAllOperations()
{
    // Declared outside the locked block so that operations whose last owner is this list are
    // destroyed after the mutex is released.
    std::vector<std::shared_ptr<Operation>> dropped;
    {
        std::lock_guard<std::mutex> lock(_queueMutex);
        for (const auto& operation : _operations)
            operation->cancel();
        dropped.swap(_waiting);
        for (const auto& operation : dropped)
            operation->_markFinished();
        // Running operations remain listed until their own worker removes them, so a later wait
        // still covers them.
        std::erase_if(_operations, [&](const std::shared_ptr<Operation>& operation) {
            return std::find(dropped.begin(), dropped.end(), operation) != dropped.end();
        });
    }
    _drained.notify_all();
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    if (runningQueue == this) {
        logFailure(QStringLiteral("OperationQueue: an operation waited for its own queue to finish"));
        return;
    }
    const bool onMainThread = MainThread::isMainThread() && QCoreApplication::instance();
    std::unique_lock<std::mutex> lock(_queueMutex);
    while (!_operations.empty()) {
        if (!onMainThread) {
            // Wakes whenever any operation leaves, so the outer loop checks again for an empty
            // queue.
            _drained.wait(lock);
            continue;
        }
        // A worker may be waiting for the main thread: keep serving it.
        lock.unlock();
        // Run unlocked, because the calls may use this queue and workers need the mutex to finish.
        // The short timed wait then returns here for calls handed over later, which do not signal
        // _drained.
        MainThread::runPendingCalls();
        lock.lock();
        _drained.wait_for(lock, std::chrono::milliseconds(2), [&] { return _operations.empty(); });
    }
}

int OperationQueue::operationCount() const
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    return int(_operations.size());
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const
{
    std::lock_guard<std::mutex> lock(_queueMutex);
    // Returns a copy, whose shared pointers keep the operations alive after they leave the queue.
    return _operations;
}
