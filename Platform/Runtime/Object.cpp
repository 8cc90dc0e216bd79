/*
 * Gives objects access to their declared properties by string key and reports changes of keys and
 * key paths to observers. Reads and writes go through a property table per class, and other keys
 * fall to the undefined-key hooks. An observed object owns a KeyValueObservationInfo with one
 * KeyEntry per key. Dotted paths and dependent keys place internal forwarders on what they rest
 * on, which turn changes there into will and did calls for the outer key. A will needs a did for
 * the same key, as the old value waits on a stack between them. Observation state has no lock.
 */
#include "Platform/Runtime/Object.h"

#include "Platform/Coding/Coder.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/VariantTypes.h"

#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QSequentialIterable>

#include <mutex>
#include <unordered_map>

// ============================================================================================
// Change records and constants
// ============================================================================================

const QString KeyValueChangeKindKey = QStringLiteral("kind");
const QString KeyValueChangeNewKey = QStringLiteral("new");
const QString KeyValueChangeOldKey = QStringLiteral("old");
const QString KeyValueChangeIndexesKey = QStringLiteral("indexes");
const QString KeyValueChangeNotificationIsPriorKey = QStringLiteral("notificationIsPrior");

QVariantMap ChangeRecord::toMap() const
{
    QVariantMap map;
    map.insert(KeyValueChangeKindKey, int(kind));
    if (hasNew)
        map.insert(KeyValueChangeNewKey, newValue);
    if (hasOld)
        map.insert(KeyValueChangeOldKey, oldValue);
    if (kind != KeyValueChange::Setting) {
        QVariantList list;
        for (int index : indexes)
            list.append(index);
        map.insert(KeyValueChangeIndexesKey, list);
    }
    if (isPrior)
        map.insert(KeyValueChangeNotificationIsPriorKey, true);
    return map;
}

// ============================================================================================
// Objects inside QVariant
// ============================================================================================

namespace {

// Carries no data: isNullObject looks at the type alone. It lets a valid QVariant stand for null,
// distinct from the invalid QVariant that means nil.
struct NullObjectTag
{
    friend bool operator==(const NullObjectTag&, const NullObjectTag&) { return true; }
};

std::mutex objectTypesMutex;  // guards objectTypes
// A function-local static, so the table exists as soon as a registration made during static
// initialisation asks for it, whatever the order of the source files.
std::unordered_map<int, ObjectTypeRegistryDetail::Entry>& objectTypes()
{
    static std::unordered_map<int, ObjectTypeRegistryDetail::Entry> types;
    return types;
}

const bool objectTypesRegistered = [] {
    registerObjectType<Object>();
    return true;
}();

} // namespace

// The first registration of a type wins: a repeat answers false and leaves the entry and its
// converters as they were.
bool ObjectTypeRegistryDetail::registerEntry(QMetaType sharedPointerType, const Entry& entry)
{
    {
        std::lock_guard<std::mutex> lock(objectTypesMutex);
        if (!objectTypes().emplace(sharedPointerType.id(), entry).second)
            return false;
    }
    // Conversions both ways, so QVariant::value<std::shared_ptr<Object>>() and property writes work.
    const QMetaType objectType = QMetaType::fromType<std::shared_ptr<Object>>();
    if (sharedPointerType == objectType)
        return true;
    const auto upcast = entry.upcast;
    const auto downcast = entry.downcast;
    QMetaType::registerConverterFunction(
        [upcast](const void* from, void* to) {
            *static_cast<std::shared_ptr<Object>*>(to) = upcast(from);
            return true;
        },
        sharedPointerType, objectType);
    QMetaType::registerConverterFunction(
        [downcast, sharedPointerType](const void* from, void* to) {
            const QVariant cast = downcast(*static_cast<const std::shared_ptr<Object>*>(from));
            if (!cast.isValid())
                return false;
            // The target already holds a constructed shared pointer. It is destroyed before the
            // copy is built in its place, as constructing over it would leak the reference it
            // holds. A failed downcast returns earlier and leaves the target untouched.
            sharedPointerType.destruct(to);
            sharedPointerType.construct(to, cast.constData());
            return true;
        },
        objectType, sharedPointerType);
    return true;
}

const ObjectTypeRegistryDetail::Entry* ObjectTypeRegistryDetail::find(QMetaType sharedPointerType)
{
    std::lock_guard<std::mutex> lock(objectTypesMutex);
    auto it = objectTypes().find(sharedPointerType.id());
    // The address may be used after the lock is released: entries are not erased, and an
    // unordered_map does not move its elements when it grows.
    return it == objectTypes().end() ? nullptr : &it->second;
}

QVariant nullObject()
{
    return QVariant::fromValue(NullObjectTag());
}

bool isNullObject(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<NullObjectTag>();
}

// True for raw pointers to Object or a class derived from it. The flag alone would admit a pointer
// to any QObject.
static bool isObjectPointerType(QMetaType type)
{
    return (type.flags() & QMetaType::PointerToQObject) && type.metaObject()
        && type.metaObject()->inherits(&Object::staticMetaObject);
}

// Judges the type, not the content, so a typed null pointer counts too. convertForProperty relies
// on this to tell a null object from a plain value such as a number.
bool variantHoldsObjectType(const QVariant& value)
{
    if (!value.isValid())
        return false;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<std::shared_ptr<Object>>() || isObjectPointerType(type))
        return true;
    return ObjectTypeRegistryDetail::find(type) != nullptr;
}

std::shared_ptr<Object> sharedObjectFromVariant(const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<std::shared_ptr<Object>>())
        return *static_cast<const std::shared_ptr<Object>*>(value.constData());
    if (isObjectPointerType(type)) {
        Object* object = *static_cast<Object* const*>(value.constData());
        // A raw pointer carries no ownership, so the owner is found through the object's own weak
        // pointer. For an object that no shared pointer owns this answers null, although
        // objectFromVariant would answer the object.
        return object ? object->weak_from_this().lock() : nullptr;
    }
    if (const auto* entry = ObjectTypeRegistryDetail::find(type))
        return entry->upcast(value.constData());
    return nullptr;
}

// The answer is borrowed: it keeps nothing alive, so the caller has to hold the variant, or
// another owner, for as long as the pointer is used.
Object* objectFromVariant(const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<std::shared_ptr<Object>>())
        return static_cast<const std::shared_ptr<Object>*>(value.constData())->get();
    if (isObjectPointerType(type))
        return *static_cast<Object* const*>(value.constData());
    if (const auto* entry = ObjectTypeRegistryDetail::find(type))
        return entry->upcast(value.constData()).get();
    return nullptr;
}

// A null pointer becomes the invalid QVariant rather than a typed null, so that nil looks the same
// to observers and key paths.
QVariant variantFromObject(const std::shared_ptr<Object>& object)
{
    if (!object)
        return QVariant();
    return QVariant::fromValue(object);
}

// ============================================================================================
// Property tables: one per class, made on first use, never freed
// ============================================================================================

struct ObjectPropertyInfo
{
    QMetaProperty property;
    bool writable = false;
    bool scalar = false;  // numbers, booleans and geometry: nil cannot be stored
};

struct ObjectPropertyTable
{
    const QMetaObject* metaObject = nullptr;    // the class the table was made for
    QHash<QString, ObjectPropertyInfo> byName;  // the most derived declaration of each name
    // Whether a declared name holds an underscore. When none does, a key with one (a style
    // key, "fill_color") is known not to be a property without hashing it.
    bool namesHoldUnderscore = false;

    // True is proof of absence, false proves nothing. With the names "width" and "height", the key
    // "fill_color" is ruled out at once; a single declared name such as "line_width" turns the
    // shortcut off for the whole class.
    bool cannotHold(const QString& key) const
    {
        return !namesHoldUnderscore && key.contains(QLatin1Char('_'));
    }
};

namespace {

bool isScalarType(QMetaType type)
{
    if (isBooleanType(type) || isIntegerType(type) || isCharacterType(type) || isFloatingType(type))
        return true;
    if (type.flags() & QMetaType::IsEnumeration)
        return true;
    return type == QMetaType::fromType<Point>() || type == QMetaType::fromType<Size>()
        || type == QMetaType::fromType<Rect>();
}

std::mutex propertyTablesMutex;  // guards propertyTables

const ObjectPropertyTable* propertyTableFor(const QMetaObject* metaObject)
{
    // Held while a table is built, so two threads asking for a new class cannot build it twice. As
    // tables stay allocated, the pointer can be cached by objects after the lock is gone.
    std::lock_guard<std::mutex> lock(propertyTablesMutex);
    static QHash<const QMetaObject*, const ObjectPropertyTable*> propertyTables;
    if (const ObjectPropertyTable* table = propertyTables.value(metaObject))
        return table;
    auto* table = new ObjectPropertyTable;
    table->metaObject = metaObject;
    // QObject's own properties are not the model's: the chain of declared properties ends at Object.
    for (int i = Object::staticMetaObject.propertyOffset(); i < metaObject->propertyCount(); ++i) {
        ObjectPropertyInfo info;
        info.property = metaObject->property(i);
        info.writable = info.property.isWritable();
        info.scalar = isScalarType(info.property.metaType());
        const QString name = QString::fromLatin1(info.property.name());
        table->namesHoldUnderscore = table->namesHoldUnderscore || name.contains(QLatin1Char('_'));
        // Properties are numbered from the base class down, so a name declared again in a derived
        // class replaces the base's entry here.
        table->byName.insert(name, info);
    }
    propertyTables.insert(metaObject, table);
    return table;
}

// Observers need not be Objects, and for the others the address is all there is to print. A null
// observer is printed as address 0.
QString describeObserver(const KeyValueObserver* observer)
{
    if (const auto* object = dynamic_cast<const Object*>(observer))
        return object->description();
    return QStringLiteral("observer [0x%1]").arg(quintptr(observer), 0, 16);
}

QString describeValueType(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("nil");
    if (Object* object = objectFromVariant(value))
        return object->className();
    return QString::fromLatin1(value.metaType().name());
}

// Converts value to a property's type; invalid when it cannot be converted.
QVariant convertForProperty(const QVariant& value, QMetaType type)
{
    // The object's class is checked against the class the property points to, so an object of an
    // unrelated class is refused rather than stored under the wrong pointer type.
    if (isObjectPointerType(type)) {
        Object* object = objectFromVariant(value);
        if (!object || !object->metaObject()->inherits(type.metaObject()))
            return QVariant();
        return QVariant(type, &object);
    }
    if (const auto* entry = ObjectTypeRegistryDetail::find(type)) {
        if (!variantHoldsObjectType(value))
            return QVariant();
        std::shared_ptr<Object> object = sharedObjectFromVariant(value);
        if (!object && objectFromVariant(value))
            return QVariant();  // an object without a shared owner cannot become one
        return entry->downcast(object);
    }
    // An object offered to a property of a plain type is refused before QVariant's own conversions
    // are tried.
    if (variantHoldsObjectType(value))
        return QVariant();
    QVariant converted = value;
    // Converts the copy in place. The string "12" becomes 12 for an int property, while "abc"
    // fails and yields the invalid value that callers take as a refusal.
    if (!converted.convert(type))
        return QVariant();
    return converted;
}

} // namespace

// ============================================================================================
// Observation bookkeeping
// ============================================================================================

namespace {

struct Registration
{
    KeyValueObserver* observer;  // nullptr once removed during a notification
    void* context;
    KeyValueObservingOptions options;
    bool internal;  // made by key paths and dependent keys, not by an outside observer
};

class DependencyForwarder;
class KeyPathForwarder;

// Everything kept for one observed key. While notifying is above zero a loop is walking
// registrations by index, so the list may grow but not shrink, and the entry must not be deleted.
struct KeyEntry
{
    QString key;
    std::vector<Registration> registrations;
    std::vector<QVariant> pendingOld;  // one per open will-change
    // Registrations whose observer is still set. The list can be longer than this while removed
    // slots wait to be cleared.
    int live = 0;
    int notifying = 0;
    int announcing = 0;      // will-change notices being delivered
    int automaticDepth = 0;  // open automatic notices: only the outermost setter announces
    bool hasTombstones = false;
    bool automatic = true;
    std::unique_ptr<KeyPathForwarder> path;
    std::vector<std::unique_ptr<DependencyForwarder>> dependencies;

    // Defined further down, after both forwarder classes: a unique_ptr cannot delete a type that
    // is still incomplete.
    ~KeyEntry();
    // Lets will and did skip reading the value when nobody asked for it, since a read runs the
    // property's getter.
    bool wants(KeyValueObservingOption option) const
    {
        for (const Registration& r : registrations)
            if (r.observer && (r.options & option))
                return true;
        return false;
    }
};

} // namespace

// The observation state of one object, which owns it. Entries are held by pointer so that they
// keep their address when a callback adds keys and the table rehashes; destroy and detachAll are
// where they are deleted.
class KeyValueObservationInfo
{
public:
    explicit KeyValueObservationInfo(Object* owner) : _owner(owner) {}
    ~KeyValueObservationInfo();

    void add(KeyValueObserver* observer, const QString& key, KeyValueObservingOptions options,
             void* context, bool internal);
    bool remove(KeyValueObserver* observer, const QString& key, void* context, bool matchContext);
    void removeAllOf(KeyValueObserver* observer);
    void will(const QString& key, KeyValueChange kind, const QList<int>& indexes, bool automatic);
    void did(const QString& key, KeyValueChange kind, const QList<int>& indexes, bool automatic);
    bool hasRegistrations() const { return !_entries.isEmpty(); }
    bool isAnnouncing(const QString& key) const
    {
        KeyEntry* entry = find(key);
        return entry && entry->announcing > 0;
    }
    int externalCount(const QString& key) const;
    void detachAll();

    // The observer's own count of registrations per object. Two registrations with one object give
    // 2, and the row goes when the second is taken back. Each registration added or dropped must
    // be mirrored here, because the observer's destructor goes by these rows to find the objects
    // it still has to leave.
    static void record(KeyValueObserver* observer, Object* object) { ++observer->_observedObjects[object]; }
    static void unrecord(KeyValueObserver* observer, Object* object)
    {
        auto it = observer->_observedObjects.find(object);
        if (it != observer->_observedObjects.end() && --it.value() <= 0)
            observer->_observedObjects.erase(it);
    }
    static QList<Object*> observedObjects(KeyValueObserver* observer)
    {
        return observer->_observedObjects.keys();
    }
    static void forgetAll(KeyValueObserver* observer) { observer->_observedObjects.clear(); }

private:
    KeyEntry* find(const QString& key) const { return _entries.value(key); }
    void setUp(KeyEntry* entry);
    void endNotifying(KeyEntry* entry);
    void prune(KeyEntry* entry);
    bool isNeeded(KeyEntry* entry, QList<KeyEntry*>& visited) const;
    void destroy(KeyEntry* entry);
    QVariant currentValue(const QString& key, KeyValueChange kind, const QList<int>& indexes) const;

    Object* _owner;
    QHash<QString, KeyEntry*> _entries;
};

namespace {

// Turns changes of a key path that another key depends on into changes of that key.
class DependencyForwarder final : public KeyValueObserver
{
public:
    // Asking for prior notices makes a change of the affecting key arrive in two halves, which
    // open and close a change of the dependent key. The affecting key may be dotted or dependent
    // itself; add then sets up further forwarders. The base class destructor takes this
    // registration back.
    DependencyForwarder(Object* owner, const QString& key, const QString& affecting)
        : _owner(owner), _key(key)
    {
        owner->_observationInfo()->add(this, affecting, KeyValueObservingOption::Prior, nullptr, true);
    }
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord& change, void*) override
    {
        if (change.isPrior) {
            // Inside the announcement of the key itself (a cycle of dependencies): once is enough.
            const bool skip = _owner->_observationInfo()->isAnnouncing(_key);
            // The choice is kept so that the closing half repeats it. Say a and b affect each
            // other and a changes: a's notice opens b, b's notice finds a already announcing and
            // is skipped, and on the way back that same forwarder must skip closing a as well.
            _skipped.push_back(skip);
            if (!skip)
                _owner->willChangeValueForKey(_key);
        } else {
            bool skip = false;
            // Empty when this forwarder was registered after the prior notice had gone out. The
            // close is then passed on alone, which did accepts.
            if (!_skipped.empty()) {
                skip = _skipped.back();
                _skipped.pop_back();
            }
            if (!skip)
                _owner->didChangeValueForKey(_key);
        }
    }
    const QString& key() const { return _key; }

private:
    Object* _owner;
    QString _key;
    std::vector<bool> _skipped;  // one per open change of the affecting key
};

// Follows "first.rest" through the object that first currently holds.
class KeyPathForwarder final : public KeyValueObserver
{
public:
    KeyPathForwarder(Object* owner, const QString& path) : _owner(owner), _path(path)
    {
        // Splits at the first dot only. "a.b.c" gives "a" and "b.c"; registering "b.c" with the
        // object held by a creates another forwarder there, so each one follows a single step.
        const qsizetype dot = path.indexOf(QLatin1Char('.'));
        _first = path.left(dot);
        _rest = path.mid(dot + 1);
        owner->_observationInfo()->add(this, _first, KeyValueObservingOption::Prior, nullptr, true);
        hook();
    }
    ~KeyPathForwarder() override { unhook(); }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void*) override
    {
        // Passing a notice on runs observers, and their actions may lead back here. What arrives
        // meanwhile is dropped, which ends the recursion.
        if (_forwarding)
            return;
        _forwarding = true;
        if (change.isPrior) {
            _owner->willChangeValueForKey(_path);
        } else {
            // Only a new value of the first key can change which object stands in the middle, so
            // only then does the registration move. The object is compared as well as the key
            // because in a path such as "parent.parent" the middle object reports a key of the
            // same name.
            if (object == _owner && keyPath == _first) {
                unhook();
                hook();
            }
            _owner->didChangeValueForKey(_path);
        }
        _forwarding = false;
    }

private:
    void hook()
    {
        Object* next = objectFromVariant(_owner->valueForKey(_first));
        // With nil in the first key there is nothing further to follow. The registration on the
        // first key remains and hooks again once it changes.
        if (!next)
            return;
        _intermediate = next;
        next->_makeObservationInfo()->add(this, _rest, KeyValueObservingOption::Prior, nullptr, true);
    }
    void unhook()
    {
        Object* previous = _intermediate.data();
        _intermediate.clear();
        // The middle object may be in the course of its own destruction: it gives up its info
        // before tearing it down, so the pointer can still be set when the info is already gone.
        if (previous && previous->_observationInfo())
            previous->_observationInfo()->remove(this, _rest, nullptr, false);
    }

    Object* _owner;
    QString _path, _first, _rest;
    QPointer<Object> _intermediate;
    bool _forwarding = false;
};

KeyEntry::~KeyEntry() = default;

} // namespace

KeyValueObservationInfo::~KeyValueObservationInfo()
{
    detachAll();
}

void KeyValueObservationInfo::detachAll()
{
    // Forget every registration first, so that the forwarders torn down below do not come back.
    const auto entries = std::exchange(_entries, {});
    // All records go before the first delete. A forwarder destroyed below then has no row for this
    // object left to act on, and outside observers that live longer will not try to reach the
    // object when they are destroyed.
    for (KeyEntry* entry : entries)
        for (const Registration& r : entry->registrations)
            if (r.observer)
                unrecord(r.observer, _owner);
    for (KeyEntry* entry : entries)
        delete entry;
}

void KeyValueObservationInfo::add(KeyValueObserver* observer, const QString& key,
                                  KeyValueObservingOptions options, void* context, bool internal)
{
    KeyEntry* entry = find(key);
    const bool created = !entry;
    if (created) {
        entry = new KeyEntry;
        entry->key = key;
        // Inserted before setUp runs, so that a dependency leading back to this key finds the
        // entry. Otherwise two keys that affect each other would create entries for one another
        // without end.
        _entries.insert(key, entry);
    }
    entry->registrations.push_back(Registration{observer, context, options, internal});
    ++entry->live;
    record(observer, _owner);
    // Forwarders are made once per entry and shared by later registrations. The first registration
    // is already in the list, which keeps the entry from being pruned as unused while they are set
    // up.
    if (created)
        setUp(entry);
    // Comes last, and the entry is not touched afterwards, because the observer may remove itself
    // in this call and so delete it. The notice is a plain setting without an old value, even if
    // Old was asked for.
    if (options & KeyValueObservingOption::Initial) {
        ChangeRecord change;
        if (options & KeyValueObservingOption::New) {
            change.newValue = currentValue(key, KeyValueChange::Setting, {});
            change.hasNew = true;
        }
        observer->observeValueForKeyPath(key, _owner, change, context);
    }
}

void KeyValueObservationInfo::setUp(KeyEntry* entry)
{
    const QString key = entry->key;  // the entry may not outlive a callback below
    // A dotted key gets one path forwarder and nothing else; the object is not asked about
    // automatic notices or dependencies for it.
    if (key.contains(QLatin1Char('.'))) {
        entry->path = std::make_unique<KeyPathForwarder>(_owner, key);
        return;
    }
    // This and the dependencies are asked once, when the entry is made. A different answer given
    // later has no effect until the entry has gone and been made again.
    entry->automatic = _owner->automaticallyNotifiesObserversForKey(key);
    const QStringList affecting = _owner->keyPathsForValuesAffectingValueForKey(key);
    for (const QString& path : affecting) {
        // A key that lists itself would forward its own changes to itself.
        if (path == key || path.isEmpty())
            continue;
        entry->dependencies.push_back(std::make_unique<DependencyForwarder>(_owner, key, path));
    }
}

bool KeyValueObservationInfo::remove(KeyValueObserver* observer, const QString& key, void* context,
                                     bool matchContext)
{
    KeyEntry* entry = find(key);
    if (!entry)
        return false;
    auto& list = entry->registrations;
    // Searched from the end, so of several equal registrations the latest goes first, and one call
    // removes one.
    for (size_t i = list.size(); i-- > 0;) {
        Registration& r = list[i];
        if (r.observer != observer || (matchContext && r.context != context))
            continue;
        // A loop in will or did may be walking this list. With A, B, C and B removing itself at
        // index 1, erasing would move C to index 1 and the loop would go on at 2, missing it. The
        // slot is emptied instead and cleared by endNotifying.
        if (entry->notifying) {
            r.observer = nullptr;
            entry->hasTombstones = true;
        } else {
            list.erase(list.begin() + qsizetype(i));
        }
        --entry->live;
        unrecord(observer, _owner);
        // May delete the entry, so neither it nor the list is used after this.
        prune(entry);
        return true;
    }
    return false;
}

void KeyValueObservationInfo::removeAllOf(KeyValueObserver* observer)
{
    QStringList keys;
    for (KeyEntry* entry : std::as_const(_entries))
        for (const Registration& r : entry->registrations)
            if (r.observer == observer) {
                // One mention per key is enough, since the loop below repeats until no
                // registration is left for it.
                keys.append(entry->key);
                break;
            }
    // Removals may tear down forwarders that change the table; look each key up afresh.
    for (const QString& key : keys)
        while (remove(observer, key, nullptr, false)) {
        }
}

int KeyValueObservationInfo::externalCount(const QString& key) const
{
    KeyEntry* entry = find(key);
    if (!entry)
        return 0;
    int count = 0;
    for (const Registration& r : entry->registrations)
        if (r.observer && !r.internal)
            ++count;
    return count;
}

void KeyValueObservationInfo::prune(KeyEntry* entry)
{
    // The entry is still in use by a running loop. endNotifying calls prune again when the last
    // one ends.
    if (entry->notifying > 0)
        return;
    if (entry->live > 0) {
        // Kept only by keys that depend on it, which may in turn depend on it: a cycle that no
        // outside observer needs any more goes as a whole.
        for (const Registration& r : entry->registrations)
            if (r.observer && !r.internal)
                return;
        // Suppose a and b affect each other and the last outside observer of a leaves. Entry a
        // still holds b's forwarder, and b is held by a's alone, so the search comes back to a
        // without finding anyone. Destroying a takes its forwarder off b, which then goes too.
        QList<KeyEntry*> visited;
        if (isNeeded(entry, visited))
            return;
    }
    destroy(entry);
}

// Walks from a key to the keys computed from it until it meets an outside observer or a path
// forwarder. The visited list is shared by the whole search, so a cycle ends it and no key is
// examined twice.
bool KeyValueObservationInfo::isNeeded(KeyEntry* entry, QList<KeyEntry*>& visited) const
{
    visited.append(entry);
    for (const Registration& r : entry->registrations) {
        if (!r.observer)
            continue;
        if (!r.internal)
            return true;
        auto* dependency = dynamic_cast<DependencyForwarder*>(r.observer);
        if (!dependency)
            return true;  // a key path of another object follows this key
        KeyEntry* dependent = find(dependency->key());
        if (dependent && !visited.contains(dependent) && isNeeded(dependent, visited))
            return true;
    }
    return false;
}

void KeyValueObservationInfo::destroy(KeyEntry* entry)
{
    // Taken out of the table and off the observers' records first: deleting the entry destroys its
    // forwarders, whose destructors call back into this class, and in a cycle that could lead to
    // this same key.
    _entries.remove(entry->key);
    for (const Registration& r : entry->registrations)
        if (r.observer)
            unrecord(r.observer, _owner);
    delete entry;  // its forwarders unregister themselves from whatever they watch
}

void KeyValueObservationInfo::endNotifying(KeyEntry* entry)
{
    // Loops nest when an observer changes the same key again. Only the outermost may compact the
    // list, as the others still hold indexes into it.
    if (--entry->notifying > 0)
        return;
    if (entry->hasTombstones) {
        auto& list = entry->registrations;
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Registration& r) { return r.observer == nullptr; }),
                   list.end());
        entry->hasTombstones = false;
    }
    // Removals made during the loop left the entry in place, so this is where it is deleted if
    // nobody needs it. Callers must not use it after endNotifying.
    prune(entry);
}

QVariant KeyValueObservationInfo::currentValue(const QString& key, KeyValueChange kind,
                                               const QList<int>& indexes) const
{
    if (kind == KeyValueChange::Setting) {
        // Read quietly, because an observed path that currently runs through nil is an ordinary
        // state and simply has the value nil.
        if (key.contains(QLatin1Char('.')))
            return _owner->_valueForKeyPath(key, true);
        return _owner->valueForKey(key);
    }
    const QVariant all = _owner->valueForKey(key);
    QVariantList items;
    if (all.metaType() == QMetaType::fromType<QVariantList>()) {
        const QVariantList list = all.toList();
        // Indexes outside the list are passed over, so the result can be shorter than the index
        // list: 0 and 5 asked of three elements give just the first.
        for (int index : indexes)
            if (index >= 0 && index < list.size())
                items.append(list.at(index));
        return items;
    }
    // Covers typed containers that Qt can present as a sequence, with the same treatment of
    // indexes.
    if (all.canConvert<QSequentialIterable>()) {
        const QSequentialIterable iterable = all.value<QSequentialIterable>();
        const qsizetype size = iterable.size();
        for (int index : indexes)
            if (index >= 0 && index < size)
                items.append(iterable.at(index));
    } else if (!indexes.isEmpty()) {
        logFailure(QStringLiteral("observing: the to-many key \"%1\" of %2 is not a list (%3); the change carries no elements")
                       .arg(key, _owner->description(), describeValueType(all)));
    }
    return items;
}

void KeyValueObservationInfo::will(const QString& key, KeyValueChange kind, const QList<int>& indexes,
                                   bool automatic)
{
    KeyEntry* entry = find(key);
    if (!entry || (automatic && !entry->automatic))
        return;
    // Counts even when it returns. For a setter that calls the base setter of the same key, the
    // outer call takes the depth from 0 to 1 and announces, the inner takes it to 2 and stays
    // silent; did then counts 2 to 1 silently and 1 to 0 with the notice.
    if (automatic && entry->automaticDepth++ > 0)
        return;  // a setter calling an overridden setter of the same key
    if (!automatic && entry->automaticDepth > 0)
        return;  // a manual notice inside the setter's own: that one covers the whole change
    QVariant old;
    const bool oldApplies = kind != KeyValueChange::Insertion;
    // This is the last moment to read the old value, as did runs after it has been replaced.
    if (oldApplies && entry->wants(KeyValueObservingOption::Old))
        old = currentValue(entry->key, kind, indexes);
    // Pushed even when it is invalid, so that did can pop the value belonging to its own will.
    // Changes of one key may be nested, and the innermost closes first.
    entry->pendingOld.push_back(old);
    if (!entry->wants(KeyValueObservingOption::Prior))
        return;

    ChangeRecord change;
    change.kind = kind;
    change.indexes = indexes;
    change.oldValue = old;
    change.isPrior = true;
    // From here until endNotifying the entry stays allocated and keeps its slots, whatever the
    // observers remove.
    ++entry->notifying;
    ++entry->announcing;
    // Taken before the loop, so a registration added by one of these callbacks is not told of this
    // notice.
    const size_t count = entry->registrations.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy, because a callback that adds a registration can make the vector reallocate and
        // leave a reference dangling.
        const Registration r = entry->registrations[i];
        if (!r.observer || !(r.options & KeyValueObservingOption::Prior))
            continue;
        // One record serves all recipients, so oldValue may be filled in for an observer that did
        // not ask for it. The flag, set afresh for each, is what an observer has to go by.
        change.hasOld = oldApplies && (r.options & KeyValueObservingOption::Old);
        r.observer->observeValueForKeyPath(entry->key, _owner, change, r.context);
    }
    // Lowered first, since endNotifying may delete the entry.
    --entry->announcing;
    endNotifying(entry);
}

void KeyValueObservationInfo::did(const QString& key, KeyValueChange kind, const QList<int>& indexes,
                                  bool automatic)
{
    KeyEntry* entry = find(key);
    if (!entry || (automatic && !entry->automatic))
        return;
    // Undoes the count made in will and goes on only for the outermost setter. A depth of 0 means
    // the entry was created after the will; the change is reported all the same.
    if (automatic && entry->automaticDepth > 0 && --entry->automaticDepth > 0)
        return;
    if (!automatic && entry->automaticDepth > 0)
        return;
    ChangeRecord change;
    change.kind = kind;
    change.indexes = indexes;
    // Empty if the first registration for this key came between the will and the did. The old
    // value is then invalid.
    if (!entry->pendingOld.empty()) {
        change.oldValue = std::move(entry->pendingOld.back());
        entry->pendingOld.pop_back();
    }
    // Inserted elements had no earlier value and removed ones have no later value. An observer
    // that asked for both therefore gets hasOld false for an insertion and hasNew false for a
    // removal.
    const bool oldApplies = kind != KeyValueChange::Insertion;
    const bool newApplies = kind != KeyValueChange::Removal;
    if (newApplies && entry->wants(KeyValueObservingOption::New))
        change.newValue = currentValue(entry->key, kind, indexes);

    ++entry->notifying;
    const size_t count = entry->registrations.size();
    for (size_t i = 0; i < count; ++i) {
        const Registration r = entry->registrations[i];
        // Nothing else is tested: a live registration hears the completed change whatever its
        // options, even with none set.
        if (!r.observer)
            continue;
        change.hasOld = oldApplies && (r.options & KeyValueObservingOption::Old);
        change.hasNew = newApplies && (r.options & KeyValueObservingOption::New);
        r.observer->observeValueForKeyPath(entry->key, _owner, change, r.context);
    }
    endNotifying(entry);
}

KeyValueObserver::~KeyValueObserver()
{
    if (_observedObjects.isEmpty())
        return;
    // A copy of the keys, because the removals below erase rows from the hash. Objects destroyed
    // earlier have already taken their rows out, so those listed still exist. The derived observer
    // is gone by now, and removal does not call it.
    const QList<Object*> objects = KeyValueObservationInfo::observedObjects(this);
    for (Object* object : objects)
        if (object->_observationInfo())
            object->_observationInfo()->removeAllOf(this);
    KeyValueObservationInfo::forgetAll(this);
}

// ============================================================================================
// Object
// ============================================================================================

Object::Object() = default;

Object::Object(Coder&) {}

Object::~Object()
{
    if (!_kvo)
        return;
    // Cleared before the delete. Forwarders torn down with the info may come back to this object
    // and must find no info rather than one that is half destroyed.
    KeyValueObservationInfo* info = std::exchange(_kvo, nullptr);
    delete info;
}

bool Object::isEqual(const Object& other) const
{
    return this == &other;
}

// Answers the most derived class that declares Q_OBJECT; a subclass without the macro reports its
// base's name.
QString Object::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString Object::description() const
{
    return QStringLiteral("%1 [0x%2]").arg(className()).arg(quintptr(this), 0, 16);
}

const ObjectPropertyTable& Object::_propertyTable() const
{
    // While a base class's constructor runs, metaObject() answers that base class: a table made
    // then must not stand for the finished object.
    const QMetaObject* cls = metaObject();
    // The acquire pairs with the release below, so a thread that sees the pointer also sees the
    // finished table. Threads that miss together receive the same table from propertyTableFor, and
    // it does not matter whose store comes last.
    const ObjectPropertyTable* table = _properties.load(std::memory_order_acquire);
    if (!table || table->metaObject != cls) {
        table = propertyTableFor(cls);
        _properties.store(table, std::memory_order_release);
    }
    return *table;
}

// Asks about declared properties only. A key served by an override of valueForUndefinedKey answers
// false, and so does QObject's own objectName.
bool Object::hasPropertyForKey(const QString& key) const
{
    const ObjectPropertyTable& table = _propertyTable();
    return !table.cannotHold(key) && table.byName.contains(key);
}

QVariant Object::valueForKey(const QString& key) const
{
    const ObjectPropertyTable& table = _propertyTable();
    if (table.cannotHold(key))
        return valueForUndefinedKey(key);
    auto it = table.byName.constFind(key);
    if (it != table.byName.constEnd())
        return it->property.read(this);
    return valueForUndefinedKey(key);
}

void Object::setValueForKey(const QVariant& value, const QString& key)
{
    const ObjectPropertyTable& table = _propertyTable();
    auto it = table.cannotHold(key) ? table.byName.constEnd() : table.byName.constFind(key);
    if (it == table.byName.constEnd()) {
        // Observers of a key that is not a property (a style key) hear its writes like a setter's.
        PropertyChange change(this, key);
        setValueForUndefinedKey(value, key);
        return;
    }
    const ObjectPropertyInfo& info = *it;
    if (!info.writable) {
        logFailure(QStringLiteral("setValueForKey: the key \"%1\" of %2 is read-only").arg(key, description()));
        return;
    }
    const QMetaType type = info.property.metaType();
    // Tested before nil, so that a property of type QVariant stores nil and the null object as
    // they are. A value of exactly the property's type needs no conversion.
    if (type == QMetaType::fromType<QVariant>() || value.metaType() == type) {
        info.property.write(this, value);
        return;
    }
    if (!value.isValid() || isNullObject(value)) {
        // A number has no value that means nil, so the decision goes to a hook that a class can
        // override instead of a zero being stored silently.
        if (info.scalar)
            setNilValueForKey(key);
        else
            info.property.write(this, QVariant(type));  // a null pointer, an empty value
        return;
    }
    const QVariant converted = convertForProperty(value, type);
    if (!converted.isValid()) {
        logFailure(QStringLiteral("setValueForKey: a value of type %1 cannot be set for the key \"%2\" of %3")
                       .arg(describeValueType(value), key, description()));
        return;
    }
    // No notice is opened here, unlike for an undeclared key above; announcing the change is left
    // to the property's setter.
    info.property.write(this, converted);
}

QVariant Object::valueForKeyPath(const QString& keyPath) const
{
    return _valueForKeyPath(keyPath, false);
}

QVariant Object::_valueForKeyPath(const QString& keyPath, bool quiet) const
{
    qsizetype dot = keyPath.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return valueForKey(keyPath);
    QVariant value = valueForKey(keyPath.left(dot));
    qsizetype start = dot + 1;
    // For "style.font.size" the value of "style" is read above, the first pass reads "font" from
    // it, and the second finds no further dot, reads "size" and answers it.
    while (true) {
        dot = keyPath.indexOf(QLatin1Char('.'), start);
        const QString key = keyPath.mid(start, dot < 0 ? -1 : dot - start);
        if (const Object* object = objectFromVariant(value)) {
            // The object is borrowed from value, which is overwritten only after the read has
            // finished, so the object lives as long as it is needed.
            value = object->valueForKey(key);
        } else if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            value = static_cast<const QVariantMap*>(value.constData())->value(key);
        } else {
            // Quiet silences this report alone. A key that an object on the way does not know is
            // still reported by its valueForUndefinedKey.
            if (!quiet)
                logFailure(QStringLiteral("valueForKeyPath: \"%1\" of %2 passes through %3 before \"%4\"")
                               .arg(keyPath, description(), describeValueType(value), key));
            return QVariant();
        }
        if (dot < 0)
            return value;
        start = dot + 1;
    }
}

void Object::setValueForKeyPath(const QVariant& value, const QString& keyPath)
{
    const qsizetype dot = keyPath.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        setValueForKey(value, keyPath);
        return;
    }
    // For "a.b.c" this reads "a.b" and sets "c" on the result. The variant stays in a local
    // because it may be the only owner of that object. The read is quiet since a failure is
    // reported below. A map can be read through but not written into, so it counts as a failure
    // here.
    const QVariant target = _valueForKeyPath(keyPath.left(dot), true);
    Object* object = objectFromVariant(target);
    if (!object) {
        logFailure(QStringLiteral("setValueForKeyPath: \"%1\" of %2 passes through %3; nothing set")
                       .arg(keyPath, description(), describeValueType(target)));
        return;
    }
    object->setValueForKey(value, keyPath.mid(dot + 1));
}

QVariant Object::valueForUndefinedKey(const QString& key) const
{
    logFailure(QStringLiteral("valueForUndefinedKey: %1 has no value for the key \"%2\"").arg(description(), key));
    return QVariant();
}

void Object::setValueForUndefinedKey(const QVariant&, const QString& key)
{
    logFailure(QStringLiteral("setValueForUndefinedKey: %1 has no value for the key \"%2\"").arg(description(), key));
}

// Refuses by default: the property keeps its value. An override can store a value of its choice
// for nil.
void Object::setNilValueForKey(const QString& key)
{
    logFailure(QStringLiteral("setNilValueForKey: nil cannot be set for the key \"%1\" of %2").arg(key, description()));
}

void Object::addObserver(KeyValueObserver* observer, const QString& keyPath,
                         KeyValueObservingOptions options, void* context)
{
    if (!observer || keyPath.isEmpty()) {
        logFailure(QStringLiteral("addObserver: no observer or no key path for %1").arg(description()));
        return;
    }
    // Duplicates are not looked for. Registering the same observer and path twice brings two
    // notices per change and takes two removals.
    _makeObservationInfo()->add(observer, keyPath, options, context, false);
}

// Made when first needed, so an object that nobody observes pays one null test per change.
KeyValueObservationInfo* Object::_makeObservationInfo()
{
    if (!_kvo)
        _kvo = new KeyValueObservationInfo(this);
    return _kvo;
}

// Ignores the context and removes the latest matching registration; with several contexts in play,
// the overload below picks the right one.
void Object::removeObserver(KeyValueObserver* observer, const QString& keyPath)
{
    if (!_kvo || !_kvo->remove(observer, keyPath, nullptr, false))
        logFailure(QStringLiteral("removeObserver: %1 is not registered for the key path \"%2\" of %3")
                       .arg(describeObserver(observer), keyPath, description()));
}

void Object::removeObserver(KeyValueObserver* observer, const QString& keyPath, void* context)
{
    if (!_kvo || !_kvo->remove(observer, keyPath, context, true))
        logFailure(QStringLiteral("removeObserver: %1 is not registered for the key path \"%2\" of %3 with that context")
                       .arg(describeObserver(observer), keyPath, description()));
}

void Object::willChangeValueForKey(const QString& key)
{
    if (_kvo)
        _kvo->will(key, KeyValueChange::Setting, {}, false);
}

void Object::didChangeValueForKey(const QString& key)
{
    if (_kvo)
        _kvo->did(key, KeyValueChange::Setting, {}, false);
}

// The matching didChange needs the same kind and indexes, since the old elements are read here and
// the new ones there. Replacing index 1 of a, b, c by x gives b as the old elements and x as the
// new.
void Object::willChange(KeyValueChange kind, const QList<int>& indexes, const QString& key)
{
    if (_kvo)
        _kvo->will(key, kind, indexes, false);
}

void Object::didChange(KeyValueChange kind, const QList<int>& indexes, const QString& key)
{
    if (_kvo)
        _kvo->did(key, kind, indexes, false);
}

// The automatic form is ignored for a key whose class answered false to
// automaticallyNotifiesObserversForKey; such a class announces it with the manual calls.
void Object::_willChangeAutomatically(const QString& key)
{
    if (_kvo)
        _kvo->will(key, KeyValueChange::Setting, {}, true);
}

void Object::_didChangeAutomatically(const QString& key)
{
    if (_kvo)
        _kvo->did(key, KeyValueChange::Setting, {}, true);
}

bool Object::automaticallyNotifiesObserversForKey(const QString&) const
{
    return true;
}

// An override names what a computed key rests on. If "area" lists "width" and "height", a change
// of either is also reported as a change of "area". Dotted paths are accepted.
QStringList Object::keyPathsForValuesAffectingValueForKey(const QString&) const
{
    return {};
}

// Includes internal registrations, so an object that is merely in the middle of another's key path
// answers true here while observerCount gives 0.
bool Object::hasObservers() const
{
    return _kvo && _kvo->hasRegistrations();
}

int Object::observerCount(const QString& keyPath) const
{
    return _kvo ? _kvo->externalCount(keyPath) : 0;
}

// Reached when an Object was registered as an observer but its class does not override this, or
// passes on a change it does not know.
void Object::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    logFailure(QStringLiteral("observeValueForKeyPath: %1 received a change of \"%2\" of %3 that it does not handle")
                   .arg(description(), keyPath, object ? object->description() : QStringLiteral("nil")));
}

QString Object::classNameForCoder() const
{
    return className();
}

// Object writes nothing, and its Coder constructor reads nothing, so the two agree. Registrations
// are not part of the coded form.
void Object::encodeWithCoder(Coder&) const {}
