/*
 * Presents the selected objects to bound controls as if they were one object. A read combines the
 * objects' values into one value or a state such as multiple values; a write goes to the objects
 * that answer the key, inside an undo group. Controls retain the keys they show, which registers
 * this source as observer on the objects. Changes clear the cache at once but are gathered and
 * announced together by a queued keysChanged. Calls to retainKey and releaseKey, and to
 * beginContinuousEdit and endContinuousEdit, must balance.
 */
#include "Palettes/SelectionSource.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/StyledObject.h"
#include "Platform/Runtime/Object.h"
#include "Platform/Runtime/UndoManager.h"

#include <QMetaObject>
#include <QMetaProperty>

using namespace Qt::StringLiterals;

namespace {

const QString kStyleKey = u"style"_s;
const QString kValidSuffix = u"_valid"_s;

// Such keys, image_valid for example, describe another key. _read counts them as answered even
// when their value is nil.
bool isDerivedKey(const QString& key)
{
    return key.endsWith(kValidSuffix) || key.endsWith(kFragmentOverriddenSuffix);
}

}

SelectionSource::SelectionSource(QObject* parent)
    : QObject(parent)
{
}

SelectionSource::~SelectionSource()
{
    // An edit still open would leave its undo group open in a manager that may live on.
    while (_continuousDepth > 0)
        endContinuousEdit();
    for (const QPointer<Object>& object : _objects)
        if (object)
            _stopObserving(object);
}

void SelectionSource::setObjects(const std::vector<Object*>& objects)
{
    // Objects that stay keep their registrations: a selection that grows or shrinks by one
    // costs one object's observation, not the whole selection's.
    QSet<Object*> kept;
    kept.reserve(qsizetype(objects.size()));
    for (Object* object : objects)
        if (object)
            kept.insert(object);
    QSet<Object*> observed;
    observed.reserve(qsizetype(_objects.size()));
    for (const QPointer<Object>& object : _objects) {
        if (!object)
            continue;
        if (kept.contains(object.data())) {
            observed.insert(object.data());
            continue;
        }
        _stopObserving(object);
        disconnect(object, &QObject::destroyed, this, nullptr);
    }
    _objects.clear();
    _objects.reserve(objects.size());
    for (Object* object : objects) {
        if (!object)
            continue;
        // Duplicates are stored as given but observed once: A, A, B makes three entries and two
        // observed objects.
        _objects.emplace_back(object);
        if (observed.contains(object))
            continue;
        observed.insert(object);
        _startObserving(object);
        connect(object, &QObject::destroyed, this, &SelectionSource::_objectDestroyed);
    }
    _allKeysChanged();
}

std::vector<Object*> SelectionSource::objects() const
{
    std::vector<Object*> living;
    living.reserve(_objects.size());
    for (const QPointer<Object>& object : _objects)
        if (object)
            living.push_back(object.data());
    return living;
}

void SelectionSource::setUndoManager(UndoManager* undoManager)
{
    if (_undoManager == undoManager)
        return;
    // The open group belongs to the old manager, so it is closed there before the switch;
    // otherwise the later end would reach a manager that never saw the beginning.
    while (_continuousDepth > 0)
        endContinuousEdit();
    _undoManager = undoManager;
}

bool SelectionSource::_classHasProperty(const QMetaObject* meta, const QString& key)
{
    // Main thread only, so a plain table; class layouts never change.
    static QHash<const QMetaObject*, QHash<QString, bool>> table;
    QHash<QString, bool>& properties = table[meta];
    const auto it = properties.constFind(key);
    if (it != properties.constEnd())
        return *it;
    const bool has = meta->indexOfProperty(key.toUtf8().constData()) >= 0;
    // Absent properties are stored as well, so a repeated miss costs no second search.
    properties.insert(key, has);
    return has;
}

bool SelectionSource::objectAnswersKey(const Object& object, const QString& key)
{
    QVariant unused;
    return _read(object, key, &unused);
}

bool SelectionSource::_read(const Object& object, const QString& key, QVariant* value)
{
    // Style keys hold an underscore, which no QObject property name does: the class's own
    // table answers them without the meta-object's.
    const bool property = key.contains(QLatin1Char('_')) ? object.hasPropertyForKey(key)
                                                          : _classHasProperty(object.metaObject(), key);
    if (property) {
        *value = object.valueForKey(key);
        return true;
    }
    const auto* styled = qobject_cast<const StyledObject*>(&object);
    if (!styled)
        return false;  // not read: the object would log the unknown key
    *value = object.valueForKey(key);
    // True means that the object knows the key, not that it has a value: a nil value is still an
    // answer for a derived, overridden or known style key.
    return value->isValid() || isDerivedKey(key) || styled->isKeyOverridden(key) || styled->hasStyleKey(key);
}

BoundValue SelectionSource::valueForKey(const QString& key) const
{
    const bool watched = _watchedKeys.contains(key);
    if (watched) {
        const auto it = _cache.constFind(key);
        if (it != _cache.constEnd())
            return *it;
    }
    const BoundValue bound = _computeValueForKey(key);
    // Only watched keys are cached: their changes are announced, and clear the entry.
    if (watched)
        _cache.insert(key, bound);
    return bound;
}

BoundValue SelectionSource::_computeValueForKey(const QString& key) const
{
    const std::vector<Object*> living = objects();
    if (living.empty())
        return {BindingState::NoSelection, QVariant()};
    BoundValue result{BindingState::Value, QVariant()};
    bool first = true;
    for (Object* object : living) {
        QVariant value;
        if (!_read(*object, key, &value))
            return {BindingState::NotApplicable, QVariant()};
        if (first) {
            result.value = value;
            first = false;
            continue;
        }
        const bool bothNil = !value.isValid() && !result.value.isValid();
        // After a difference the loop goes on, since a later object may not answer the key at all.
        // Values 2, 2, 3 give MultipleValues; 2, 3 and an object without the key give
        // NotApplicable. Two nil values count as equal.
        if (result.isValue() && !bothNil && !isEqualToValueOfObject(result.value, value))
            result = {BindingState::MultipleValues, QVariant()};
    }
    return result;
}

void SelectionSource::setValueForKey(const QVariant& value, const QString& key)
{
    const std::vector<Object*> living = objects();
    if (living.empty())
        return;
    // During a continuous edit the group is already open, so all writes of a drag, say, become one
    // undo step.
    const bool group = _undoManager && _continuousDepth == 0;
    if (group)
        _undoManager->beginUndoGrouping();
    for (Object* object : living) {
        QVariant current;
        if (!_read(*object, key, &current))
            continue;
        // Objects that already hold the value are left alone, which keeps needless changes out of
        // the undo group.
        if (current.isValid() && isEqualToValueOfObject(current, value))
            continue;
        object->setValueForKey(value, key);
    }
    if (group)
        _undoManager->endUndoGrouping();
    // Writes the objects answered without announcing (equal values, unobserved keys) still
    // redisplay the controls, so that a refused or adjusted value shows what was stored.
    _keyChanged(key);
}

void SelectionSource::beginContinuousEdit()
{
    // Edits may nest; the outermost pair alone opens and closes the group.
    if (_continuousDepth++ == 0 && _undoManager)
        _undoManager->beginUndoGrouping();
}

void SelectionSource::endContinuousEdit()
{
    if (_continuousDepth == 0)
        return;
    if (--_continuousDepth == 0 && _undoManager)
        _undoManager->endUndoGrouping();
}

void SelectionSource::retainKey(const QString& key)
{
    // The first user of a key starts its observation; later ones just raise the count.
    if (_watchedKeys[key]++ > 0)
        return;
    for (const QPointer<Object>& object : _objects)
        if (object)
            _observe(object, key);
}

void SelectionSource::releaseKey(const QString& key)
{
    auto it = _watchedKeys.find(key);
    if (it == _watchedKeys.end())
        return;
    if (--*it > 0)
        return;
    _watchedKeys.erase(it);
    // The style registration stays, because _startObserving makes it for styled objects whether or
    // not the key is watched, and all their other values depend on it.
    if (key == kStyleKey)
        return;
    for (const QPointer<Object>& object : _objects)
        if (object)
            _unobserve(object, key);
}

void SelectionSource::_observe(Object* object, const QString& key)
{
    QSet<QString>& registered = _registrations[object];
    // Keeps one registration per object and key, even when the style key is both watched and
    // observed by default.
    if (registered.contains(key))
        return;
    registered.insert(key);
    object->addObserver(this, key);
}

void SelectionSource::_unobserve(Object* object, const QString& key)
{
    auto it = _registrations.find(object);
    if (it == _registrations.end() || !it->remove(key))
        return;
    object->removeObserver(this, key);
}

void SelectionSource::_startObserving(Object* object)
{
    // A new style changes every value of the object, derived keys included.
    if (qobject_cast<StyledObject*>(object))
        _observe(object, kStyleKey);
    for (auto it = _watchedKeys.cbegin(); it != _watchedKeys.cend(); ++it)
        _observe(object, it.key());
}

void SelectionSource::_stopObserving(Object* object)
{
    const auto it = _registrations.find(object);
    if (it == _registrations.end())
        return;
    for (const QString& key : std::as_const(*it))
        object->removeObserver(this, key);
    // The entry goes last, since the loop above reads its keys.
    _registrations.erase(it);
}

void SelectionSource::observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*)
{
    if (keyPath == kStyleKey)
        _allKeysChanged();
    else
        _keyChanged(keyPath);
}

void SelectionSource::_keyChanged(const QString& key)
{
    // The entry goes now, not at the flush, so that a read in between computes the new value.
    _cache.remove(key);
    _pendingKeys.insert(key);
    if (_flushQueued)
        return;
    _flushQueued = true;
    // One queued flush serves all changes made before the event loop runs: a write that changes
    // three objects leads to one keysChanged.
    QMetaObject::invokeMethod(this, &SelectionSource::_flush, Qt::QueuedConnection);
}

void SelectionSource::_allKeysChanged()
{
    _cache.clear();
    // Only watched keys are announced here, whereas _keyChanged also announces a key nobody
    // retained.
    for (auto it = _watchedKeys.cbegin(); it != _watchedKeys.cend(); ++it)
        _pendingKeys.insert(it.key());
    if (_pendingKeys.isEmpty() || _flushQueued)
        return;
    _flushQueued = true;
    QMetaObject::invokeMethod(this, &SelectionSource::_flush, Qt::QueuedConnection);
}

void SelectionSource::_flush()
{
    _flushQueued = false;
    if (_pendingKeys.isEmpty())
        return;
    // The flag is down and the set is emptied before the signal, so a change made by a receiver
    // queues a new flush instead of being lost.
    const QSet<QString> keys = std::exchange(_pendingKeys, {});
    emit keysChanged(keys);
}

// The object is already partly destroyed, so its address serves just to find the entry;
// removeObserver must not be called on it.
void SelectionSource::_objectDestroyed(QObject* object)
{
    // Its registrations went with it; what was shown for it may change.
    _registrations.remove(static_cast<Object*>(object));
    _allKeysChanged();
}
