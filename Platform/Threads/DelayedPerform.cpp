#include "Platform/Threads/DelayedPerform.h"

#include "Platform/Core/Log.h"
#include "Platform/Threads/MainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace {

struct Request
{
    quint64 sequence = 0;
    qint64 dueMs = 0;
    const void* target = nullptr;
    QString action;
    QVariant argument;
    bool guarded = false;          // the target is a QObject that must still exist
    QPointer<QObject> guard;
    DelayedPerform::Call call;
};

// Lives on the main thread; one timer armed for the earliest due request. Requests are kept by
// sequence, indexed by target and by due time, so that a pass of many objects each replacing its
// own request costs a look-up per request, not a scan of all of them.
class Scheduler : public QObject
{
public:
    Scheduler()
    {
        _clock.start();
        _timer.setSingleShot(true);
        _timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&_timer, &QTimer::timeout, this, [this] { _fire(); });
    }

    void add(Request request, double delaySeconds)
    {
        {
            std::lock_guard<std::mutex> lock(_requestsMutex);
            request.sequence = _nextSequence++;
            const double delayMs = std::isfinite(delaySeconds) ? std::max(0.0, delaySeconds * 1000.0) : 0.0;
            request.dueMs = _clock.elapsed() + qint64(std::min(delayMs, 1e12));
            _byTarget.emplace(request.target, request.sequence);
            _byDue.emplace(request.dueMs, request.sequence);
            const quint64 sequence = request.sequence;
            _requests.emplace(sequence, std::move(request));
        }
        _rearmSoon();
    }

    // Cancels the target's requests that match.
    template<typename Match> int cancel(const void* target, Match match)
    {
        std::vector<Request> removed;   // destroyed outside the lock: calls may own objects
        {
            std::lock_guard<std::mutex> lock(_requestsMutex);
            auto [first, last] = _byTarget.equal_range(target);
            std::vector<quint64> sequences;
            for (auto it = first; it != last; ++it)
                if (match(_requests.at(it->second)))
                    sequences.push_back(it->second);
            for (quint64 sequence : sequences)
                removed.push_back(_takeLocked(sequence));
        }
        return int(removed.size());
    }

    int count(const void* target) const
    {
        std::lock_guard<std::mutex> lock(_requestsMutex);
        if (!target)
            return int(_requests.size());
        return int(_byTarget.count(target));
    }

private:
    // Removes the request from every index and hands it over. The lock is held.
    Request _takeLocked(quint64 sequence)
    {
        auto it = _requests.find(sequence);
        Request request = std::move(it->second);
        _requests.erase(it);
        auto [first, last] = _byTarget.equal_range(request.target);
        for (auto t = first; t != last; ++t)
            if (t->second == sequence) {
                _byTarget.erase(t);
                break;
            }
        _byDue.erase({request.dueMs, sequence});
        return request;
    }

    void _rearmSoon()
    {
        if (QThread::currentThread() == thread())
            _rearm();
        else
            QMetaObject::invokeMethod(this, [this] { _rearm(); }, Qt::QueuedConnection);
    }

    void _rearm()
    {
        qint64 earliest = -1;
        {
            std::lock_guard<std::mutex> lock(_requestsMutex);
            if (!_byDue.empty())
                earliest = _byDue.begin()->first;
        }
        if (earliest < 0) {
            _timer.stop();
            return;
        }
        const qint64 wait = std::max<qint64>(0, earliest - _clock.elapsed());
        if (_timer.isActive() && _timer.remainingTime() <= wait)
            return;
        _timer.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
    }

    void _fire()
    {
        // Only what is due now and was requested before this pass began, earliest first.
        std::vector<quint64> due;
        {
            std::lock_guard<std::mutex> lock(_requestsMutex);
            const qint64 now = _clock.elapsed();
            for (auto it = _byDue.begin(); it != _byDue.end() && it->first <= now; ++it)
                due.push_back(it->second);
        }
        for (quint64 sequence : due) {
            Request request;
            {
                // An earlier call may have cancelled this one.
                std::lock_guard<std::mutex> lock(_requestsMutex);
                if (!_requests.count(sequence))
                    continue;
                request = _takeLocked(sequence);
            }
            if (request.guarded && !request.guard)
                continue;
            request.call();
        }
        _rearm();
    }

    QElapsedTimer _clock;
    QTimer _timer{this};
    mutable std::mutex _requestsMutex;   // guards the requests, their indexes and _nextSequence
    std::unordered_map<quint64, Request> _requests;
    std::unordered_multimap<const void*, quint64> _byTarget;
    std::set<std::pair<qint64, quint64>> _byDue;
    quint64 _nextSequence = 1;
};

// The scheduler of the running application, made on first use and moved to the main thread;
// null without an application.
Scheduler* scheduler()
{
    static std::mutex creationMutex;
    static QPointer<Scheduler> instance;
    std::lock_guard<std::mutex> lock(creationMutex);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    if (!instance) {
        auto* created = new Scheduler;
        if (created->thread() != app->thread())
            created->moveToThread(app->thread());
        // Goes with the application (not as its child: this may run on a worker thread).
        QObject::connect(app, &QObject::destroyed, created, [created] { delete created; });
        instance = created;
    }
    return instance;
}

void add(const void* target, QObject* guard, const QString& action, const QVariant& argument,
         double delaySeconds, DelayedPerform::Call call)
{
    if (!call)
        return;
    Scheduler* s = scheduler();
    if (!s) {
        logFailure(QStringLiteral("DelayedPerform: no application; \"%1\" was not scheduled").arg(action));
        return;
    }
    Request request;
    request.target = target;
    request.action = action;
    request.argument = argument;
    request.guarded = guard != nullptr;
    request.guard = guard;
    request.call = std::move(call);
    s->add(std::move(request), delaySeconds);
}

} // namespace

void DelayedPerform::performAfterDelay(const void* target, const QString& action,
                                       const QVariant& argument, double delaySeconds, Call call)
{
    add(target, nullptr, action, argument, delaySeconds, std::move(call));
}

void DelayedPerform::performAfterDelay(QObject* target, const QString& action,
                                       const QVariant& argument, double delaySeconds, Call call)
{
    add(static_cast<const void*>(target), target, action, argument, delaySeconds, std::move(call));
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target, const QString& action,
                                                   const QVariant& argument)
{
    if (Scheduler* s = scheduler()) {
        s->cancel(target, [&](const Request& r) { return r.action == action && r.argument == argument; });
    }
}

void DelayedPerform::cancelPreviousPerformRequests(const void* target)
{
    if (Scheduler* s = scheduler())
        s->cancel(target, [](const Request&) { return true; });
}

void DelayedPerform::performOncePerPass(const void* target, const QString& action, Call call)
{
    if (Scheduler* s = scheduler())
        s->cancel(target, [&](const Request& r) { return r.action == action; });
    performAfterDelay(target, action, QVariant(), 0, std::move(call));
}

void DelayedPerform::performOncePerPass(QObject* target, const QString& action, Call call)
{
    const void* key = static_cast<const void*>(target);
    if (Scheduler* s = scheduler())
        s->cancel(key, [&](const Request& r) { return r.action == action; });
    performAfterDelay(target, action, QVariant(), 0, std::move(call));
}

int DelayedPerform::pendingRequestCount(const void* target)
{
    Scheduler* s = scheduler();
    return s ? s->count(target) : 0;
}
