/*
 * Keeps registrations in the order they were added and delivers a post from a copy of the matching
 * ones. The mutex covers the list and the token counter and is released before callbacks run.
 * Removal both takes an entry out of the list and sets its removed flag, because a delivery in
 * progress may still hold the entry in its snapshot.
 */
#include "Platform/Runtime/NotificationCenter.h"

#include <algorithm>

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const QString& name,
                                                          const QObject* sender, Callback callback)
{
    auto entry = std::make_shared<Entry>();
    entry->observer = observer;
    entry->name = name;
    entry->sender = sender;
    entry->callback = std::move(callback);
    std::lock_guard<std::mutex> lock(_registrationsMutex);
    entry->token = _nextToken++;
    _entries.push_back(entry);
    return entry->token;
}

void NotificationCenter::removeObserver(const void* observer)
{
    // Registrations kept by token may all have a null observer; matching null would drop them
    // together.
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(_registrationsMutex);
    std::erase_if(_entries, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer)
            return false;
        e->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, const QString& name,
                                        const QObject* sender)
{
    if (!observer)
        return;
    std::lock_guard<std::mutex> lock(_registrationsMutex);
    // A registration made for every name has an empty name itself, so removing by a given name
    // leaves it in place. The same holds for a given sender and a registration made for any
    // sender.
    std::erase_if(_entries, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer || (!name.isEmpty() && e->name != name)
            || (sender && e->sender != sender))
            return false;
        e->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(Token token)
{
    if (token == 0)
        return;
    std::lock_guard<std::mutex> lock(_registrationsMutex);
    std::erase_if(_entries, [&](const std::shared_ptr<Entry>& e) {
        if (e->token != token)
            return false;
        e->removed = true;
        return true;
    });
}

void NotificationCenter::postNotification(const QString& name, QObject* sender,
                                          const QVariantMap& userInfo)
{
    postNotification(Notification{name, sender, userInfo});
}

void NotificationCenter::postNotification(const Notification& notification)
{
    // Deliver from a snapshot, outside the lock, so that callbacks may post, add and remove;
    // the snapshot keeps each callback alive while it runs even when it removes itself.
    std::vector<std::shared_ptr<Entry>> matching;
    {
        std::lock_guard<std::mutex> lock(_registrationsMutex);
        for (const auto& e : _entries) {
            // A post without a sender reaches only the registrations that asked for any sender.
            if ((e->name.isEmpty() || e->name == notification.name)
                && (!e->sender || e->sender == notification.object))
                matching.push_back(e);
        }
    }
    for (const auto& e : matching) {
        if (!e->removed && e->callback)
            e->callback(notification);
    }
}

std::size_t NotificationCenter::observerCount() const
{
    std::lock_guard<std::mutex> lock(_registrationsMutex);
    return _entries.size();
}
