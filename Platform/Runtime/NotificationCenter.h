// Named notifications posted by an object and delivered at once to every observer that asked
// for that name (or for every name) from that sender (or from any sender).
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// One posted notification; valid for the duration of the delivery.
struct Notification
{
    QString name;
    QObject* object = nullptr;   // the sender; may be null
    QVariantMap userInfo;
};

class NotificationCenter
{
public:
    using Callback = std::function<void(const Notification&)>;
    // Answered by addObserver; 0 is never a valid token.
    using Token = std::uint64_t;

    NotificationCenter() = default;
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    // Registers callback for notifications called name (an empty name: every notification) posted
    // by sender (null: by any sender). observer is only a key for removeObserver and may be null
    // when the token is kept instead. The same observer may register several times. Safe from any
    // thread.
    Token addObserver(const void* observer, const QString& name, const QObject* sender,
                      Callback callback);

    // Removes every registration of observer.
    void removeObserver(const void* observer);
    // Removes the registrations of observer that match name and sender; an empty name matches
    // every name and a null sender every sender, so (observer, {}, style) drops everything the
    // observer receives from style.
    void removeObserver(const void* observer, const QString& name, const QObject* sender);
    // Removes the one registration that addObserver answered with token.
    void removeObserver(Token token);

    // Delivers synchronously, on the calling thread, to every matching registration in the
    // order they were added. Observers removed during the delivery are not called after their
    // removal; observers added during it first hear the next post.
    void postNotification(const QString& name, QObject* sender = nullptr,
                          const QVariantMap& userInfo = {});
    void postNotification(const Notification& notification);

    // Number of registrations now held (for tests and leak checks).
    std::size_t observerCount() const;

private:
    struct Entry
    {
        Token token = 0;
        const void* observer = nullptr;
        QString name;
        const QObject* sender = nullptr;
        Callback callback;
        std::atomic<bool> removed = false;   // set when unregistered, checked before each call
    };

    mutable std::mutex _registrationsMutex;   // guards _entries and _nextToken
    std::vector<std::shared_ptr<Entry>> _entries;
    Token _nextToken = 1;
};
