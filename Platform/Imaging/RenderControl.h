// RenderControl: what a long render carries so that it can be stopped and followed. Give one to
// a RenderContext; every render of that context then reads the cancel flag between tiles (a
// cancelled render stops within one tile's time and answers a null result) and reports the
// fraction of its tiles done.
//
// cancel() may be called from any thread. The progress handler runs on the rendering threads,
// one call at a time, with fractions that only grow, ending with 1 for a render that finished;
// it must not render through the same control. A cancelled control stays cancelled: each new
// job takes a new control.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

class RenderControl
{
public:
    using ProgressHandler = std::function<void(double fractionDone)>;

    RenderControl() = default;
    explicit RenderControl(ProgressHandler progress) : _progress(std::move(progress)) {}
    RenderControl(const RenderControl&) = delete;
    RenderControl& operator=(const RenderControl&) = delete;

    void cancel() { _cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return _cancelled.load(std::memory_order_relaxed); }

    // For the engine: done of total tiles of the current render are finished.
    void reportProgress(int done, int total);

    // For the engine: while a Scope lives, the nodes rendered on its thread can ask whether the
    // render they belong to was cancelled, and stop a heavy tile part-way.
    class Scope
    {
    public:
        explicit Scope(const RenderControl* control);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const RenderControl* const _previous;
    };
    static bool currentIsCancelled();

private:
    std::atomic<bool> _cancelled{false};
    const ProgressHandler _progress;
    std::mutex _progressMutex;  // serialises the handler's calls
    double _lastReported = 0;   // guarded by _progressMutex
};
