/*
 * Reads and writes preferences in a QSettings store, falling back to an in-memory map of
 * registered defaults. The typed getters fetch one effective value through objectForKey and
 * convert it, while the typed setters funnel into setObject. Setters, removal and default
 * registration pass through _change, which compares effective values before and after and then
 * calls the observers. One non-recursive mutex guards the shared state, so methods ending in
 * Locked expect it to be held, and code running under it must not call the public methods.
 */
#include "Platform/Runtime/UserDefaults.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>

#include <cmath>
#include <limits>

namespace {

// Booleans are not numbers here (numberOf reads them on their own); nor are the char types.
bool isNumber(const QVariant& v)
{
    return isIntegerType(v.metaType()) || isFloatingType(v.metaType());
}

bool isInteger(const QVariant& v)
{
    return isIntegerType(v.metaType());
}

// The value as a double, when it is a number, a boolean or number text.
std::optional<double> numberOf(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    // Handled first, because isNumber does not accept booleans.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::QString)
        return parseNumber(QStringView(v.toString()));
    if (v.typeId() == QMetaType::QByteArray)
        return parseNumber(v.toByteArray());
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(const QString& storePath)
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    _openStoreLocked(storePath);
}

UserDefaults::~UserDefaults()
{
    // Holds the lock although nothing else should be using the object by now; the sync writes out
    // pending changes before the store is destroyed.
    std::lock_guard<std::mutex> lock(_storeMutex);
    if (_settings)
        _settings->sync();
}

UserDefaults& UserDefaults::standardUserDefaults()
{
    // Created on the first call, which is also when the organisation and application names are
    // read, so the application must set them earlier for them to take effect.
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::_openStoreLocked(const QString& path)
{
    // The old store is flushed before it is replaced, so changes made just before a switch reach
    // their own file.
    if (_settings)
        _settings->sync();
    if (path.isEmpty()) {
        const QString organization = QCoreApplication::organizationName().isEmpty()
            ? QStringLiteral("Frambly") : QCoreApplication::organizationName();
        const QString application = QCoreApplication::applicationName().isEmpty()
            ? QStringLiteral("Frambly Nixel") : QCoreApplication::applicationName();
        _settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                organization, application);
    } else {
        _settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    }
    // QSettings writes its pending changes from its own thread's event loop: keep it on the
    // main thread so they are written even when a worker thread opened the store.
    if (auto* app = QCoreApplication::instance(); app && app->thread() != QThread::currentThread())
        _settings->moveToThread(app->thread());
    // Left empty for the application's own settings; storePath then asks QSettings for the file
    // name instead.
    _storePath = path;
}

void UserDefaults::setStorePath(const QString& path)
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    // This does not go through _change, so observers are not told about values that differ between
    // the two stores.
    _openStoreLocked(path);
}

QString UserDefaults::storePath() const
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    return _storePath.isEmpty() ? _settings->fileName() : _storePath;
}

QVariant UserDefaults::_effectiveLocked(const QString& key) const
{
    // An invalid QVariant means the store has no such key; a stored false, 0 or empty text is
    // valid and still hides the registered default.
    const QVariant stored = _settings->value(key);
    if (stored.isValid())
        return stored;
    return _registered.value(key);
}

// Observers hear of effective values, not of writes. With 3 stored, registering a default of 5
// leaves the value at 3 and calls nobody; removing the stored 3 then changes it from 3 to 5 and
// passes 5 on.
template<typename Change>
void UserDefaults::_change(const QStringList& keys, Change change)
{
    // Holding shared pointers keeps each registration alive until its call, even if it is removed
    // from the list meanwhile.
    std::vector<std::pair<std::shared_ptr<Registration>, QVariant>> calls;
    {
        std::lock_guard<std::mutex> lock(_storeMutex);
        // Without observers there is nobody to tell, so the comparison is skipped.
        if (_registrations.empty()) {
            change();
            return;
        }
        QVariantList before;
        before.reserve(keys.size());
        for (const auto& key : keys)
            before.append(_effectiveLocked(key));
        // Runs with the mutex held, so it may touch only the members directly; calling a public
        // getter from it would deadlock.
        change();
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const QVariant after = _effectiveLocked(keys[i]);
            if (after == before[i])
                continue;
            for (const auto& r : _registrations) {
                if (r->key == keys[i])
                    calls.emplace_back(r, after);
            }
        }
    }
    // Outside the lock: observers may read and write defaults.
    for (const auto& [registration, value] : calls) {
        // An observer called earlier in this loop may have removed this one, which is still in the
        // collected list.
        if (!registration->removed)
            registration->observer(registration->key, value);
    }
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    // All defaults are inserted under one lock, so the first observer called already sees the
    // complete new set.
    _change(defaults.keys(), [&] {
        for (auto it = defaults.begin(); it != defaults.end(); ++it)
            _registered.insert(it.key(), it.value());
    });
}

QVariantMap UserDefaults::registeredDefaults() const
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    return _registered;
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    return _effectiveLocked(key);
}

bool UserDefaults::hasStoredValueForKey(const QString& key) const
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    // Asks the store alone, so this can be false while objectForKey returns a valid value.
    return _settings->contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Only the words for true need handling here. Other text goes on to numberOf, so "0.5" gives
    // true and "0" gives false.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed().toLower();
        if (text == QLatin1String("yes") || text == QLatin1String("true"))
            return true;
    }
    const auto n = numberOf(v);
    return n && *n != 0.0;
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Going through a double would turn 9007199254740993 into 9007199254740992.
    if (isInteger(v))
        return v.toLongLong();   // exact even beyond a double's 53 bits
    const auto n = numberOf(v);
    return n ? clampedInt64(*n) : 0;
}

float UserDefaults::floatForKey(const QString& key) const
{
    // Values written by setFloat come back unchanged, because widening a float to double and
    // narrowing it again is exact.
    return float(doubleForKey(key));
}

double UserDefaults::doubleForKey(const QString& key) const
{
    // A missing key and text that is not a number both give 0.0; objectForKey tells them apart.
    return numberOf(objectForKey(key)).value_or(0.0);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    if (isInteger(v))
        return v.toString();   // integers have no locale-dependent form
    // QVariant's own conversion is bypassed for floating-point values, so that their text has the
    // shortest form.
    if (v.typeId() == QMetaType::Double)
        return formatShortest(v.toDouble());
    // setObject stores floats as doubles, so a Float here normally comes from a registered
    // default.
    if (v.typeId() == QMetaType::Float)
        return formatShortest(v.toFloat());
    return QString();
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // A QStringList is accepted as well and becomes a list of string variants; a single value is
    // not wrapped into a list.
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList)
        return v.toList();
    return {};
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // The type must match exactly: other values give an empty map rather than a converted one.
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = objectForKey(key);
    // Text is not converted to bytes; a value of another type gives an empty array.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (key.isEmpty()) {
        logFailure(QStringLiteral("UserDefaults: a value without a key was not stored"));
        return;
    }
    // Removal takes its own path through _change, so observers receive the registered default that
    // shows again, or an invalid value.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // The store writes floats in a binary form; as doubles they stay readable text.
    const QVariant stored = value.typeId() == QMetaType::Float ? QVariant(double(value.toFloat())) : value;
    _change({key}, [&] { _settings->setValue(key, stored); });
}

void UserDefaults::setBool(bool value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setInteger(qint64 value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setFloat(float value, const QString& key)
{
    // Widened here already, so setObject receives a Double and its Float case does not apply.
    setObject(QVariant(double(value)), key);
}

void UserDefaults::setDouble(double value, const QString& key)
{
    setObject(QVariant(value), key);
}

void UserDefaults::setString(const QString& value, const QString& key)
{
    // A null QString still makes a valid QVariant, so this stores a value and does not remove the
    // key.
    setObject(QVariant(value), key);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    // Removing a key that has no stored value leaves the effective value as it was, so no observer
    // is called.
    _change({key}, [&] { _settings->remove(key); });
}

bool UserDefaults::synchronize()
{
    std::lock_guard<std::mutex> lock(_storeMutex);
    // QSettings::sync also reads in changes made by other processes. Those bypass _change, so
    // observers are not called for them.
    _settings->sync();
    // sync returns nothing, so the status is the only sign of a failure.
    if (_settings->status() != QSettings::NoError) {
        logFailure(QStringLiteral("UserDefaults: could not write the defaults to %1").arg(_settings->fileName()));
        return false;
    }
    return true;
}

UserDefaults::Token UserDefaults::addObserver(const void* observerKey, const QString& key, Observer observer)
{
    // 0 tells the caller that nothing was registered, and removeObserver ignores it, so the result
    // can be passed back unchecked.
    if (!observer)
        return 0;
    auto registration = std::make_shared<Registration>();
    registration->observerKey = observerKey;
    registration->key = key;
    registration->observer = std::move(observer);
    // The registration is filled in before locking; only the token counter and the list need the
    // mutex. The observer is not called with the current value.
    std::lock_guard<std::mutex> lock(_storeMutex);
    registration->token = _nextToken++;
    _registrations.push_back(registration);
    return registration->token;
}

void UserDefaults::removeObserver(const void* observerKey, const QString& key)
{
    // Registrations made with a null observerKey are not matched here; they can be removed only by
    // their token.
    if (!observerKey)
        return;
    std::lock_guard<std::mutex> lock(_storeMutex);
    std::erase_if(_registrations, [&](const std::shared_ptr<Registration>& r) {
        if (r->observerKey != observerKey || (!key.isEmpty() && r->key != key))
            return false;
        // Erasing the list entry does not reach the copies that _change has already collected;
        // this flag does, and stops calls that have not started.
        r->removed = true;
        return true;
    });
}

void UserDefaults::removeObserver(Token token)
{
    if (token == 0)
        return;
    std::lock_guard<std::mutex> lock(_storeMutex);
    std::erase_if(_registrations, [&](const std::shared_ptr<Registration>& r) {
        if (r->token != token)
            return false;
        // As above, calls already collected by _change are skipped through the flag.
        r->removed = true;
        return true;
    });
}
