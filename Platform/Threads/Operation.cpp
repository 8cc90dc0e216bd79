/*
 * Holds one operation's work and lets other threads wait for its end. Both function forms are
 * stored as one, which main runs; finishing sets the state under a mutex and wakes the waiters. An
 * operation must be queued before it is waited for, or the wait logs and returns at once.
 */
#include "Platform/Threads/Operation.h"

#include "Platform/Core/Log.h"
#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>

#include <chrono>

Operation::Operation(Work work, const void* target)
    : _work(std::move(work))
    , _target(target)
{
}

Operation::Operation(std::function<void()> work, const void* target)
    : _target(target)
{
    // An empty function stays unwrapped, or the test in main would pass and calling it would
    // throw.
    if (work)
        _work = [work = std::move(work)](Operation&) { work(); };
}

Operation::~Operation() = default;

void Operation::main()
{
    if (_work)
        _work(*this);
}

void Operation::_markFinished()
{
    {
        std::lock_guard<std::mutex> lock(_finishMutex);
        _state = State::Finished;
    }
    _finishedCondition.notify_all();
}

void Operation::waitUntilFinished()
{
    if (_state.load() == State::Ready) {
        logFailure(QStringLiteral("Operation: waiting for an operation that is in no queue"));
        return;
    }
    std::unique_lock<std::mutex> lock(_finishMutex);
    if (MainThread::isMainThread() && QCoreApplication::instance()) {
        // The work may be waiting for the main thread: keep serving it.
        while (_state.load() != State::Finished) {
            // Released so that a worker can mark the operation finished meanwhile. The 2 ms limit
            // below is needed because newly handed-over calls do not signal this condition.
            lock.unlock();
            MainThread::runPendingCalls();
            lock.lock();
            _finishedCondition.wait_for(lock, std::chrono::milliseconds(2),
                                        [&] { return _state.load() == State::Finished; });
        }
        return;
    }
    _finishedCondition.wait(lock, [&] { return _state.load() == State::Finished; });
}
