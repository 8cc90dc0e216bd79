// The root of the program's model objects: a QObject whose Q_PROPERTYs are the class's declared
// properties, with key-value coding, key-value observing and keyed coding.
//
// Conventions for subclasses:
// - Every subclass has Q_OBJECT, lists Object as its first base class, and declares each of its
//   properties as Q_PROPERTY(type name READ name WRITE setName) (read-only ones without WRITE).
//   Objects are owned through std::shared_ptr; an object-valued property has the type
//   std::shared_ptr<T> (owned) or T* (a back pointer), and T is registered with
//   registerObjectType<T>() (ClassRegistry::registerClass does it for coded classes).
// - A setter announces its change to observers by opening a PropertyChange first:
//       void Element::setAngle(float angle) { PropertyChange change(this, u"angle"_s); ... }
//   This is the automatic change notice of the setter: it costs one pointer test when nothing
//   observes the object, and it is skipped for keys whose automaticallyNotifiesObserversForKey
//   answers false (those announce manually with willChangeValueForKey / didChangeValueForKey).
//   An overriding setter that calls its base class's setter opens its own PropertyChange too;
//   only the outermost one announces, once, around the whole change.
// - Observers are registered on an object from its most derived constructor on: the first
//   registration of a key asks the virtual hooks below (dependent keys, automatic notices),
//   which answer for the base class while a base class's constructor runs.
// - Key-value observing runs on the main thread. Key-value coding reads (valueForKey) may run on
//   any thread as long as the getters they reach are safe there.
#pragma once

#include "Platform/Runtime/KeyValueObserving.h"

#include <QObject>
#include <QSequentialIterable>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <memory>

class Coder;
class KeyValueObservationInfo;
struct ObjectPropertyTable;

class Object : public QObject, public KeyValueObserver, public std::enable_shared_from_this<Object>
{
    Q_OBJECT

public:
    Object();
    // The decoding constructor of the keyed-coding convention: subclasses declare
    // `explicit T(Coder& coder)`, run their base's decoding constructor first and read their keys.
    // The root reads nothing.
    explicit Object(Coder& coder);
    ~Object() override;

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // ---- Identity and description ----

    // Plain object equality; the root compares identity.
    virtual bool isEqual(const Object& other) const;
    // "ClassName [0x...]"; subclasses describe themselves for log lines.
    virtual QString description() const;
    QString className() const;

    // ---- Key-value coding ----

    // The property named key, else valueForUndefinedKey.
    virtual QVariant valueForKey(const QString& key) const;
    // Whether key names a declared property of the object's class (QObject's own excluded):
    // one look-up in the class's table, no text conversion.
    bool hasPropertyForKey(const QString& key) const;
    // Writes the property named key (converting the value to the property's type), else
    // setValueForUndefinedKey, announced to the key's observers like a setter (so the hook need
    // not announce the key itself; if it does, its notice folds into this one). Nil written to a
    // number, boolean or geometry property goes to
    // setNilValueForKey; a value that cannot be converted or a read-only property logs one line
    // and changes nothing.
    virtual void setValueForKey(const QVariant& value, const QString& key);
    // Dotted paths through intermediate objects (and maps: "styleOverrides.fill_color"). A nil
    // or non-object intermediate answers nil and logs one line.
    QVariant valueForKeyPath(const QString& keyPath) const;
    // Sets the last key on the object the rest of the path leads to; a path through nil or
    // through a non-object logs one line and changes nothing.
    void setValueForKeyPath(const QVariant& value, const QString& keyPath);
    // Hooks for keys that are not properties of the class (style keys reach the model this way).
    // The root logs one line and answers nil / changes nothing.
    virtual QVariant valueForUndefinedKey(const QString& key) const;
    virtual void setValueForUndefinedKey(const QVariant& value, const QString& key);
    // Nil written to a scalar property; the root logs one line and changes nothing.
    virtual void setNilValueForKey(const QString& key);

    // ---- Key-value observing ----

    // Registers an observer for a key or a dotted key path. A path follows its intermediate
    // objects: when one is replaced, the observer watches the new one. The observer is not owned.
    void addObserver(KeyValueObserver* observer, const QString& keyPath,
                     KeyValueObservingOptions options = {}, void* context = nullptr);
    // Removes the most recent registration of observer for keyPath (with that context when
    // given). Removing a registration that does not exist logs one line and does nothing.
    void removeObserver(KeyValueObserver* observer, const QString& keyPath);
    void removeObserver(KeyValueObserver* observer, const QString& keyPath, void* context);

    // Manual change notices; every will has its did. Observers receive the change at did (and at
    // will when they asked for prior notices). Dependent keys are announced with their key.
    void willChangeValueForKey(const QString& key);
    void didChangeValueForKey(const QString& key);
    // To-many forms: elements inserted, removed or replaced at indexes (ascending).
    void willChange(KeyValueChange kind, const QList<int>& indexes, const QString& key);
    void didChange(KeyValueChange kind, const QList<int>& indexes, const QString& key);

    // Whether the setter of key announces its change itself (PropertyChange); true by default.
    virtual bool automaticallyNotifiesObserversForKey(const QString& key) const;
    // Key paths whose changes are changes of key ("width" depends on "frame"); none by default.
    // Asked when the first observer of key registers; answers must not change afterwards.
    virtual QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const;

    // True when anything (observers, or other objects' key paths) is registered on this object.
    bool hasObservers() const;
    // Registrations of outside observers for exactly this key path (tests, consistency checks).
    int observerCount(const QString& keyPath) const;

    // The root logs that a notification arrived that nobody handles.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

    // ---- Keyed coding ----

    // The class name written to archives; the class registry makes objects from it.
    virtual QString classNameForCoder() const;
    // Writes the object's keys; the root writes nothing.
    virtual void encodeWithCoder(Coder& coder) const;

    // ---- Internal ----

    // The setter's automatic change notice: see PropertyChange.
    void _willChangeAutomatically(const QString& key);
    void _didChangeAutomatically(const QString& key);
    KeyValueObservationInfo* _observationInfo() const { return _kvo; }
    KeyValueObservationInfo* _makeObservationInfo();

private:
    friend class KeyValueObservationInfo;
    const ObjectPropertyTable& _propertyTable() const;
    QVariant _valueForKeyPath(const QString& keyPath, bool quiet) const;

    KeyValueObservationInfo* _kvo = nullptr;  // made on the first registration, kept until death
    mutable std::atomic<const ObjectPropertyTable*> _properties{nullptr};
};

// The automatic change notice of a setter: announces will-change when made and did-change when
// it goes out of scope, both only while someone observes the key.
class PropertyChange
{
public:
    PropertyChange(Object* object, const QString& key)
    {
        if (object->_observationInfo()) {
            _object = object;
            _key = key;
            _object->_willChangeAutomatically(_key);
        }
    }
    ~PropertyChange()
    {
        if (_object)
            _object->_didChangeAutomatically(_key);
    }
    PropertyChange(const PropertyChange&) = delete;
    PropertyChange& operator=(const PropertyChange&) = delete;

private:
    Object* _object = nullptr;
    QString _key;
};

// ---- Objects inside QVariant ----

using ObjectPtr = std::shared_ptr<Object>;

// The null object of the original platform: a value that stands for "nothing" where nil cannot
// be stored (a map value, an undo argument). Distinct from an invalid QVariant (nil).
QVariant nullObject();
bool isNullObject(const QVariant& value);

// The object a value holds: a std::shared_ptr<Object>, a std::shared_ptr<T> of a registered
// type, or a pointer to an Object subclass. Nil for anything else.
Object* objectFromVariant(const QVariant& value);
// The same as an owning pointer (for a raw pointer: the object's shared owner, when it has one).
std::shared_ptr<Object> sharedObjectFromVariant(const QVariant& value);
// A QVariant holding std::shared_ptr<Object>; an invalid QVariant for nil.
QVariant variantFromObject(const std::shared_ptr<Object>& object);
// True when value holds an object (possibly a null pointer of an object type).
bool variantHoldsObjectType(const QVariant& value);

namespace ObjectTypeRegistryDetail {
struct Entry
{
    const QMetaObject* metaObject;
    std::shared_ptr<Object> (*upcast)(const void* sharedPointer);
    QVariant (*downcast)(const std::shared_ptr<Object>& object);  // invalid when of another class
};
// False when the type was registered before.
bool registerEntry(QMetaType sharedPointerType, const Entry& entry);
const Entry* find(QMetaType sharedPointerType);

// Lets a list type of objects be read element by element (the old and new elements of to-many
// change records).
template <class List>
void registerListType()
{
    const QMetaType iterable = QMetaType::fromType<QIterable<QMetaSequence>>();
    if (QMetaType::hasRegisteredConverterFunction(QMetaType::fromType<List>(), iterable))
        return;
    QMetaType::registerConverter<List, QIterable<QMetaSequence>>([](const List& list) {
        return QIterable<QMetaSequence>(QMetaSequence::fromContainer<List>(), &list);
    });
}
}

// Lets std::shared_ptr<T> values take part in key-value coding, coding and conversions to and
// from std::shared_ptr<Object>, and lets to-many properties of type std::vector<std::shared_ptr<T>>
// or QList<std::shared_ptr<T>> carry their elements in change records. Safe to call more than once.
template <class T>
void registerObjectType()
{
    static_assert(std::is_base_of_v<Object, T>, "registerObjectType needs an Object subclass");
    ObjectTypeRegistryDetail::Entry entry;
    entry.metaObject = &T::staticMetaObject;
    entry.upcast = [](const void* p) -> std::shared_ptr<Object> {
        return std::static_pointer_cast<Object>(*static_cast<const std::shared_ptr<T>*>(p));
    };
    entry.downcast = [](const std::shared_ptr<Object>& object) -> QVariant {
        if (!object)
            return QVariant::fromValue(std::shared_ptr<T>());
        if (!object->metaObject()->inherits(&T::staticMetaObject))
            return QVariant();
        return QVariant::fromValue(std::static_pointer_cast<T>(object));
    };
    if (ObjectTypeRegistryDetail::registerEntry(QMetaType::fromType<std::shared_ptr<T>>(), entry)) {
        ObjectTypeRegistryDetail::registerListType<std::vector<std::shared_ptr<T>>>();
        ObjectTypeRegistryDetail::registerListType<QList<std::shared_ptr<T>>>();
    }
}

Q_DECLARE_METATYPE(std::shared_ptr<Object>)
