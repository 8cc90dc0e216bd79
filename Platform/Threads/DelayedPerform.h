// One-shot calls made later by the main thread's event loop, each known by a target, an action
// name and an argument so that it can be cancelled before it runs. A burst of changes can thus
// be answered once: cancel the pending request and make it again.
//
// Requests may be made and cancelled from any thread; calls always run on the main thread. Calls
// due at the same time run in the order they were requested. A call requested while the due calls
// run waits for a later pass, even with no delay, so a call that requests itself again runs once
// per pass, never in a loop.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

class DelayedPerform
{
public:
    using Call = std::function<void()>;

    // Runs call after delaySeconds (0 or less: on the next pass of the event loop). target,
    // action and argument only identify the request.
    static void performAfterDelay(const void* target, const QString& action, const QVariant& argument,
                                  double delaySeconds, Call call);
    // The same for a QObject target; the call is also dropped when the target is destroyed first.
    static void performAfterDelay(QObject* target, const QString& action, const QVariant& argument,
                                  double delaySeconds, Call call);

    // Cancels the pending requests of target with this action and an equal argument.
    static void cancelPreviousPerformRequests(const void* target, const QString& action,
                                              const QVariant& argument);
    // Cancels every pending request of target.
    static void cancelPreviousPerformRequests(const void* target);

    // A change notice coalesced to one call per pass: cancels target's pending action (whatever its
    // argument) and requests it again with no delay.
    static void performOncePerPass(const void* target, const QString& action, Call call);
    static void performOncePerPass(QObject* target, const QString& action, Call call);

    // Pending requests of target, or of everybody when target is null.
    static int pendingRequestCount(const void* target = nullptr);
};
