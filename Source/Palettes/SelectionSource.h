// What the palette controls of one inspector column are bound to: the column's objects (the
// selected elements, or the selected sheets). Reading a key answers the common value of every
// object, or says why there is none (several values, nothing selected, a key the objects do not
// have). Writing a key sets it on every object as one undo step.
//
// The source watches exactly the keys its bindings asked for, on every object, and tells its
// bindings once per turn of the event loop which keys changed. A change of an object's style
// changes every key of it, the derived "<fragment>_valid" and "<fragment>FragmentOverridden"
// keys included.
//
// Main thread only.
#pragma once

#include "Platform/Runtime/KeyValueObserving.h"
#include "Platform/Runtime/UndoManager.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>

#include <vector>

class Object;

enum class BindingState {
    Value,           // every object has the same value (nil included)
    MultipleValues,  // the objects differ
    NoSelection,     // there are no objects
    NotApplicable,   // some object has no such key
};

struct BoundValue
{
    BindingState state = BindingState::NoSelection;
    QVariant value;  // the common value; only meaningful with BindingState::Value

    bool isValue() const { return state == BindingState::Value; }
};

class SelectionSource : public QObject, public KeyValueObserver
{
    Q_OBJECT

public:
    explicit SelectionSource(QObject* parent = nullptr);
    ~SelectionSource() override;

    // Replaces the objects (not owned: an object destroyed meanwhile simply drops out). Every
    // watched key is announced as changed.
    void setObjects(const std::vector<Object*>& objects);
    // The living objects, in order.
    std::vector<Object*> objects() const;
    bool isEmpty() const { return objects().empty(); }

    // Where writes group into undo steps; none means writes are not grouped.
    void setUndoManager(UndoManager* undoManager);
    UndoManager* undoManager() const { return _undoManager; }

    BoundValue valueForKey(const QString& key) const;
    // Sets the value on every object, as one undo step (or as part of the open continuous edit).
    // Objects that already hold an equal value are not written.
    void setValueForKey(const QVariant& value, const QString& key);

    // A continuous edit (a slider or pad drag): every write until the matching end is one undo
    // step. Nests; only the outermost pair opens and closes the step.
    void beginContinuousEdit();
    void endContinuousEdit();
    bool isInContinuousEdit() const { return _continuousDepth > 0; }

    // Keys the bindings want watched, counted.
    void retainKey(const QString& key);
    void releaseKey(const QString& key);
    QStringList watchedKeys() const { return _watchedKeys.keys(); }

    // Whether object answers key: a property of its class, a style key of its style, or a key
    // derived from a fragment name. Nothing is logged for a key it lacks.
    static bool objectAnswersKey(const Object& object, const QString& key);

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

signals:
    // Keys whose values may have changed since the last notice; sent once per event-loop turn.
    void keysChanged(const QSet<QString>& keys);

private:
    static bool _classHasProperty(const QMetaObject* meta, const QString& key);
    // Reads key of object when the object answers it; false (and nothing read) otherwise.
    static bool _read(const Object& object, const QString& key, QVariant* value);
    BoundValue _computeValueForKey(const QString& key) const;
    void _observe(Object* object, const QString& key);
    void _unobserve(Object* object, const QString& key);
    void _startObserving(Object* object);
    void _stopObserving(Object* object);
    void _keyChanged(const QString& key);
    void _allKeysChanged();
    void _flush();
    void _objectDestroyed(QObject* object);

    std::vector<QPointer<Object>> _objects;
    // The keys registered with each object, so that every registration is removed once.
    QHash<Object*, QSet<QString>> _registrations;
    QHash<QString, int> _watchedKeys;
    QSet<QString> _pendingKeys;
    // Answers for watched keys since their last change.
    mutable QHash<QString, BoundValue> _cache;
    bool _flushQueued = false;
    QPointer<UndoManager> _undoManager;
    int _continuousDepth = 0;
};
