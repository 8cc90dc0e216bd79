// Key-value observing vocabulary: the options an observer registers with, the change record it
// receives, and the observer interface. Objects that can be observed are `Object`s; anything
// may observe (widgets included) by implementing KeyValueObserver.
#pragma once

#include <QFlags>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class Object;

// What a registration asks for. The values are those of the original platform, so a stored or
// passed mask ("new and old" = 3) keeps its meaning.
enum class KeyValueObservingOption : unsigned {
    New = 0x01,      // the change record carries the value after the change
    Old = 0x02,      // ... and the value before it
    Initial = 0x04,  // one notification at registration time, before the registration returns
    Prior = 0x08,    // one extra notification before each change (isPrior set)
};
Q_DECLARE_FLAGS(KeyValueObservingOptions, KeyValueObservingOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyValueObservingOptions)

// The kind of a change: a plain property was set, or a to-many property had elements inserted,
// removed or replaced at the record's indexes.
enum class KeyValueChange : int {
    Setting = 1,
    Insertion = 2,
    Removal = 3,
    Replacement = 4,
};

// Keys of the dictionary form of a change record (ChangeRecord::toMap).
extern const QString KeyValueChangeKindKey;               // "kind"
extern const QString KeyValueChangeNewKey;                // "new"
extern const QString KeyValueChangeOldKey;                // "old"
extern const QString KeyValueChangeIndexesKey;            // "indexes"
extern const QString KeyValueChangeNotificationIsPriorKey; // "notificationIsPrior"

// One change as an observer sees it. Values are what valueForKeyPath answers; an invalid
// QVariant is nil. For to-many changes oldValue and newValue are QVariantLists of the elements
// at `indexes` (ascending). hasOld / hasNew say whether the registration asked for them.
struct ChangeRecord
{
    KeyValueChange kind = KeyValueChange::Setting;
    QVariant newValue;
    QVariant oldValue;
    QList<int> indexes;
    bool hasNew = false;
    bool hasOld = false;
    bool isPrior = false;

    // The dictionary form: "kind" always, "new"/"old" when asked for (nil as an invalid
    // QVariant), "indexes" for to-many changes, "notificationIsPrior" only on prior notices.
    QVariantMap toMap() const;
};

// Receives changes of the key paths it registered for. Observers are never owned by the objects
// they observe. An observer that is destroyed while still registered is unregistered from every
// object it observes, so a forgotten removal cannot leave a dangling pointer behind.
class KeyValueObserver
{
public:
    KeyValueObserver() = default;
    KeyValueObserver(const KeyValueObserver&) : KeyValueObserver() {}
    KeyValueObserver& operator=(const KeyValueObserver&) { return *this; }
    virtual ~KeyValueObserver();

    virtual void observeValueForKeyPath(const QString& keyPath, Object* object,
                                        const ChangeRecord& change, void* context) = 0;

private:
    friend class KeyValueObservationInfo;
    // Objects this observer is registered with and how many registrations each holds.
    QHash<Object*, int> _observedObjects;
};
