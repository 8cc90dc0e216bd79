#include "Foundation/OperationQueue+DWAdditions.h"

#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/OperationQueue.h"

#include <QCoreApplication>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::mutex stoppedQueuesMutex;
std::vector<OperationQueue*> stoppedQueues;   // guarded by stoppedQueuesMutex

void stopQueuesOfTheApplication()
{
    std::vector<OperationQueue*> queues;
    {
        std::lock_guard lock(stoppedQueuesMutex);
        queues.swap(stoppedQueues);
    }
    for (OperationQueue* queue : queues)
        queue->cancelAllOperations();
    // A running operation may hand its result to the main thread: those calls run meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (OperationQueue* queue : queues) {
        while (!allOperationsHaveFinished(*queue) && std::chrono::steady_clock::now() < until) {
            MainThread::runPendingCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace

bool allOperationsHaveFinished(const OperationQueue& queue)
{
    for (const auto& operation : queue.operations()) {
        if (!operation->isFinished())
            return false;
    }
    return true;
}

bool allOperationsHaveFinishedWithTarget(const OperationQueue& queue, const void* target)
{
    for (const auto& operation : queue.operations()) {
        if (operation->isFinished())
            continue;
        if (!operation->target() || operation->target() == target)
            return false;
    }
    return true;
}

void cancelAllOperationsWithTarget(OperationQueue& queue, const void* target)
{
    if (!target)
        return;
    for (const auto& operation : queue.operations()) {
        if (operation->target() == target)
            operation->cancel();
    }
}

void stopQueueWithApplication(OperationQueue& queue)
{
    if (!QCoreApplication::instance())
        return;
    std::lock_guard lock(stoppedQueuesMutex);
    if (stoppedQueues.empty())
        qAddPostRoutine(stopQueuesOfTheApplication);
    stoppedQueues.push_back(&queue);
}
