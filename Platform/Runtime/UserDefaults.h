// The user's preferences: values stored with QSettings over defaults registered by the
// application at start-up. Registered defaults live in memory only and are never written; a
// stored value always wins over a registered one.
//
// The standard defaults use the application's settings (organisation and application name).
// A store can be pointed at any file instead (INI format), which tests and scratch profiles use so
// that nothing reaches the user's real settings.
//
// Values read back from the store in a later session come back as the store keeps them (numbers and
// booleans as text): read them with the typed getters, which convert text, numbers and booleans
// alike (numbers in the C locale).
//
// Safe from any thread. Observers are called on the thread that made the change, after it is made.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QSettings;

class UserDefaults
{
public:
    // Called with the key and its new effective value (invalid when the key now has none).
    using Observer = std::function<void(const QString& key, const QVariant& value)>;
    using Token = std::uint64_t;   // 0 is never a valid token

    // An empty storePath means the application's own settings.
    explicit UserDefaults(const QString& storePath = QString());
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    static UserDefaults& standardUserDefaults();

    // Writes pending changes and switches to the store at path (an INI file, created when first
    // written); an empty path switches back to the application's settings. Registered defaults
    // and observers stay.
    void setStorePath(const QString& path);
    QString storePath() const;

    // Adds to the registered defaults; a key registered again takes the new value.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap registeredDefaults() const;

    // The stored value, else the registered one, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    // Whether the store holds a value for key (registered defaults do not count).
    bool hasStoredValueForKey(const QString& key) const;

    // Booleans: true for a true boolean, a non-zero number, "YES"/"true" (any case) or text of a
    // non-zero number; false otherwise, also when the key has no value.
    bool boolForKey(const QString& key) const;
    // Numbers: from numbers, booleans (0/1) and number text; 0 otherwise. Integers truncate.
    qint64 integerForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // Text as stored; numbers in their shortest C-locale form; a null string for anything else.
    QString stringForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;

    // Stores value; an invalid value removes the key.
    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setFloat(float value, const QString& key);
    void setDouble(double value, const QString& key);
    void setString(const QString& value, const QString& key);
    // Removes the stored value; the registered default, if any, shows through again.
    void removeObjectForKey(const QString& key);

    // Writes pending changes to the store now. Answers false (and logs) when it cannot.
    bool synchronize();

    // Calls observer whenever the effective value of key changes through this object (setters,
    // removal, registration of a default that shows). observerKey only serves removeObserver.
    Token addObserver(const void* observerKey, const QString& key, Observer observer);
    // Removes observerKey's registrations for key, or for every key when key is empty.
    void removeObserver(const void* observerKey, const QString& key = QString());
    void removeObserver(Token token);

private:
    struct Registration
    {
        Token token = 0;
        const void* observerKey = nullptr;
        QString key;
        Observer observer;
        std::atomic<bool> removed = false;
    };
    QVariant _effectiveLocked(const QString& key) const;
    void _openStoreLocked(const QString& path);
    // Runs change under the lock and tells the observers of keys whose effective value changed.
    template<typename Change> void _change(const QStringList& keys, Change change);

    mutable std::mutex _storeMutex;   // guards _settings, _storePath, _registered, _registrations, _nextToken
    std::unique_ptr<QSettings> _settings;
    QString _storePath;
    QVariantMap _registered;
    std::vector<std::shared_ptr<Registration>> _registrations;
    Token _nextToken = 1;
};
