// Handing work to the main thread, where the model, the interface and platform images live.
//
// Calls handed over are run in the order they were handed over, by the main thread's event loop,
// or earlier by a main-thread wait that runs them (OperationQueue::waitUntilAllOperationsAreFinished
// does), so that a worker blocked in performAndWait never deadlocks a main thread waiting for it.
#pragma once

#include <functional>

class MainThread
{
public:
    using Call = std::function<void()>;

    // Whether the calling thread is the application's main thread (true also before the
    // application object exists).
    static bool isMainThread();

    // Queues call for the main thread and returns at once; on the main thread too, the call runs
    // on a later pass of the event loop.
    static void performAsync(Call call);

    // Runs call on the main thread and returns when it has run. Called on the main thread it runs
    // call at once.
    static void performAndWait(Call call);

    // Main thread only: runs the calls handed over so far (and those they hand over in turn);
    // answers how many ran. Waits that block the main thread call it while they wait.
    static int runPendingCalls();
};
