#include "Foundation/Timer+DWAdditions.h"

#include <QTimer>
#include <QVariant>

namespace {

// While a resume is pending the timer runs with interval 0; its own interval waits here.
const char* const kSavedInterval = "dwResumeInterval";

} // namespace

void pause(QTimer& timer)
{
    const QVariant saved = timer.property(kSavedInterval);
    if (saved.isValid()) {
        timer.setInterval(saved.toInt());
        timer.setProperty(kSavedInterval, QVariant());
    }
    timer.stop();
}

void resume(QTimer& timer)
{
    if (timer.property(kSavedInterval).isValid()) {
        // A resume is already pending: it fires at once anyway.
        timer.start();
        return;
    }
    const int interval = timer.interval();
    timer.setProperty(kSavedInterval, interval);
    QObject::connect(
        &timer, &QTimer::timeout, &timer,
        [&timer] {
            const QVariant saved = timer.property(kSavedInterval);
            if (!saved.isValid())
                return;
            timer.setProperty(kSavedInterval, QVariant());
            // A repeating timer goes on with its interval from this firing; setInterval
            // restarts an active timer and leaves a stopped single-shot one stopped.
            timer.setInterval(saved.toInt());
        },
        Qt::SingleShotConnection);
    timer.start(0);
}
