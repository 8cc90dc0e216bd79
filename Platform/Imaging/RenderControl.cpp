#include "Platform/Imaging/RenderControl.h"

#include <algorithm>

namespace {

thread_local const RenderControl* tCurrentControl = nullptr;

}

RenderControl::Scope::Scope(const RenderControl* control) : _previous(tCurrentControl)
{
    tCurrentControl = control;
}

RenderControl::Scope::~Scope()
{
    tCurrentControl = _previous;
}

bool RenderControl::currentIsCancelled()
{
    return tCurrentControl && tCurrentControl->isCancelled();
}

void RenderControl::reportProgress(int done, int total)
{
    if (!_progress || total <= 0)
        return;
    std::lock_guard<std::mutex> lock(_progressMutex);
    // Tiles finish out of order on several threads: never report less than before. Each render
    // starts again from nothing.
    const double fraction = std::clamp(double(done) / double(total), 0.0, 1.0);
    if (done == 0)
        _lastReported = 0;
    if (fraction < _lastReported)
        return;
    _lastReported = fraction;
    _progress(fraction);
}
