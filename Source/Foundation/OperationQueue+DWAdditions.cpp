#include "Foundation/OperationQueue+DWAdditions.h"

#include "Platform/Threads/OperationQueue.h"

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
