/*
 * Carries calls from worker threads to the main thread through one mutex-guarded queue. Each call
 * is wrapped in a shared item and queued, and an event posted to the application then drains the
 * queue, unless a blocked main thread has drained it first through runPendingCalls. A waiting
 * worker sleeps until its own item is marked finished.
 */
#include "Platform/Threads/MainThread.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

namespace {

struct Item
{
    MainThread::Call call;
    bool finished = false;   // guarded by Handover::mutex
};

struct Handover
{
    std::mutex mutex;   // guards calls and every Item::finished
    std::condition_variable finished;
    std::deque<std::shared_ptr<Item>> calls;
};

Handover& handover()
{
    // Never destroyed: workers may still hand calls over while the process exits.
    static Handover* instance = new Handover;
    return *instance;
}

// Queues item and asks the main thread's event loop to run it. False without an application.
bool enqueue(const std::shared_ptr<Item>& item)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    {
        std::lock_guard<std::mutex> lock(handover().mutex);
        handover().calls.push_back(item);
    }
    // Posted after the push, so the event either finds the item or an earlier drain has already
    // taken it; an empty queue then just runs nothing.
    QMetaObject::invokeMethod(app, [] { MainThread::runPendingCalls(); }, Qt::QueuedConnection);
    return true;
}

} // namespace

bool MainThread::isMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void MainThread::performAsync(Call call)
{
    if (!call)
        return;
    auto item = std::make_shared<Item>();
    item->call = std::move(call);
    if (!enqueue(item)) {
        logFailure(QStringLiteral("MainThread: no application; a main-thread call runs on the calling thread"));
        item->call();
    }
}

void MainThread::performAndWait(Call call)
{
    if (!call)
        return;
    // Queueing here would block the very thread that has to run the call.
    if (isMainThread()) {
        call();
        return;
    }
    auto item = std::make_shared<Item>();
    item->call = std::move(call);
    if (!enqueue(item)) {
        logFailure(QStringLiteral("MainThread: no application; a main-thread call runs on the calling thread"));
        item->call();
        return;
    }
    std::unique_lock<std::mutex> lock(handover().mutex);
    // One condition serves all waiters, so each rechecks its own item, whose flag is set under
    // this mutex so that no wake-up is lost.
    handover().finished.wait(lock, [&] { return item->finished; });
}

int MainThread::runPendingCalls()
{
    if (!isMainThread()) {
        logFailure(QStringLiteral("MainThread: runPendingCalls called off the main thread"));
        return 0;
    }
    Handover& h = handover();
    int ran = 0;
    for (;;) {
        std::shared_ptr<Item> item;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            if (h.calls.empty())
                break;
            item = std::move(h.calls.front());
            h.calls.pop_front();
        }
        // Called without the lock, because the call may itself hand over more work and the mutex
        // is not recursive.
        item->call();
        item->call = nullptr;   // what it captured goes now, on this thread
        ++ran;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            item->finished = true;
        }
        h.finished.notify_all();
    }
    return ran;
}
