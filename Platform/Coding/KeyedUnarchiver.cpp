#include "Platform/Coding/KeyedUnarchiver.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/VariantTypes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace {
enum class NodeState : char { NotRead, Reading, Read };
}

struct KeyedUnarchiver::State
{
    std::shared_ptr<const KeyedArchiveData> data;
    std::vector<std::shared_ptr<Object>> objects;  // by node index
    std::vector<NodeState> states;
    int current = -1;  // the node being read

    const KeyedArchiveEntry* find(const QString& key) const
    {
        if (current < 0)
            return nullptr;
        for (const KeyedArchiveEntry& entry : data->nodes[size_t(current)].entries)
            if (entry.key == key)
                return &entry;  // the first entry of a key counts
        return nullptr;
    }

    std::shared_ptr<Object> readObject(KeyedUnarchiver& unarchiver, int index)
    {
        if (!data || index < 0 || size_t(index) >= data->nodes.size())
            return nullptr;
        switch (states[size_t(index)]) {
        case NodeState::Read:
            return objects[size_t(index)];
        case NodeState::Reading:
            logFailure(QStringLiteral("decoding: an object of class \"%1\" refers to itself while it is being read; "
                                      "the reference reads as nil")
                           .arg(data->nodes[size_t(index)].className));
            return nullptr;
        case NodeState::NotRead:
            break;
        }
        states[size_t(index)] = NodeState::Reading;
        const int previous = current;
        current = index;
        std::shared_ptr<Object> object = ClassRegistry::makeObject(data->nodes[size_t(index)].className, unarchiver);
        current = previous;
        states[size_t(index)] = NodeState::Read;
        objects[size_t(index)] = object;
        return object;
    }

    // The archived value with its object references made into objects; unreadable objects are
    // left out of lists and maps.
    QVariant unarchiveValue(KeyedUnarchiver& unarchiver, const QVariant& value)
    {
        if (value.metaType() == QMetaType::fromType<ArchivedObjectRef>())
            return variantFromObject(readObject(unarchiver, value.value<ArchivedObjectRef>().index));
        if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            const QVariantList list = value.toList();
            QVariantList result;
            result.reserve(list.size());
            for (const QVariant& item : list) {
                QVariant read = unarchiveValue(unarchiver, item);
                if (read.isValid() || !item.isValid())
                    result.append(read);
            }
            return result;
        }
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            const QVariantMap map = value.toMap();
            QVariantMap result;
            for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
                QVariant read = unarchiveValue(unarchiver, it.value());
                if (read.isValid() || !it.value().isValid())
                    result.insert(it.key(), read);
            }
            return result;
        }
        return value;
    }
};

namespace {

bool isNumberKind(KeyedArchiveKind kind)
{
    switch (kind) {
    case KeyedArchiveKind::Bool:
    case KeyedArchiveKind::Int:
    case KeyedArchiveKind::Int32:
    case KeyedArchiveKind::Int64:
    case KeyedArchiveKind::Float:
    case KeyedArchiveKind::Double:
        return true;
    default:
        return false;
    }
}

// Booleans count as numbers here; the char types do not.
bool isNumberValue(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return isBooleanType(type) || isIntegerType(type) || isFloatingType(type);
}

} // namespace

KeyedUnarchiver::KeyedUnarchiver(const KeyedArchive& archive) : _state(std::make_unique<State>())
{
    _state->data = archive._data;
    const size_t count = _state->data ? _state->data->nodes.size() : 0;
    _state->objects.resize(count);
    _state->states.resize(count, NodeState::NotRead);
}

KeyedUnarchiver::~KeyedUnarchiver() = default;

std::shared_ptr<Object> KeyedUnarchiver::decodeRootObject()
{
    if (!_state->data)
        return nullptr;
    return _state->readObject(*this, _state->data->root);
}

std::shared_ptr<Object> KeyedUnarchiver::unarchiveObjectWithArchive(const KeyedArchive& archive)
{
    KeyedUnarchiver unarchiver(archive);
    return unarchiver.decodeRootObject();
}

bool KeyedUnarchiver::containsValueForKey(const QString& key) const
{
    return _state->find(key) != nullptr;
}

std::shared_ptr<Object> KeyedUnarchiver::decodeObjectForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry || entry->kind == KeyedArchiveKind::Nil)
        return nullptr;
    if (entry->kind == KeyedArchiveKind::Object)
        return _state->readObject(*this, entry->value.isValid() ? entry->value.toInt() : -1);
    logWrongType(key, "an object", entry->value);
    return nullptr;
}

QVariant KeyedUnarchiver::decodeValueForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry || entry->kind == KeyedArchiveKind::Nil)
        return QVariant();
    if (entry->kind == KeyedArchiveKind::Object)
        return variantFromObject(_state->readObject(*this, entry->value.isValid() ? entry->value.toInt() : -1));
    if (entry->kind == KeyedArchiveKind::Value)
        return _state->unarchiveValue(*this, entry->value);
    return entry->value;  // a number, a geometry value or bytes, boxed
}

namespace {

// The number under an entry, or nothing (with one logged line) when it holds something else.
std::optional<QVariant> numberOf(const KeyedArchiveEntry* entry)
{
    if (!entry)
        return std::nullopt;
    if (isNumberKind(entry->kind) || (entry->kind == KeyedArchiveKind::Value && isNumberValue(entry->value)))
        return entry->value;
    return std::nullopt;
}

} // namespace

bool KeyedUnarchiver::decodeBoolForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return false;
    if (auto number = numberOf(entry))
        return number->toDouble() != 0;
    logWrongType(key, "a boolean", entry->value);
    return false;
}

int KeyedUnarchiver::decodeIntForKey(const QString& key)
{
    // A number beyond the type's range reads as the nearest value the type holds.
    const qint64 value = decodeInt64ForKey(key);
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

qint32 KeyedUnarchiver::decodeInt32ForKey(const QString& key)
{
    const qint64 value = decodeInt64ForKey(key);
    return qint32(std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

qint64 KeyedUnarchiver::decodeInt64ForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return 0;
    if (auto number = numberOf(entry)) {
        if (isFloatingType(number->metaType()))
            return clampedInt64(number->toDouble());
        return number->toLongLong();
    }
    logWrongType(key, "an integer", entry->value);
    return 0;
}

float KeyedUnarchiver::decodeFloatForKey(const QString& key)
{
    return float(decodeDoubleForKey(key));
}

double KeyedUnarchiver::decodeDoubleForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return 0;
    if (auto number = numberOf(entry))
        return number->toDouble();
    logWrongType(key, "a number", entry->value);
    return 0;
}

namespace {

template <class T>
T geometryOf(const KeyedArchiveEntry* entry)
{
    return entry->value.metaType() == QMetaType::fromType<T>() ? entry->value.value<T>() : T();
}

} // namespace

Point KeyedUnarchiver::decodePointForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return ZeroPoint;
    if (entry->value.metaType() == QMetaType::fromType<Point>())
        return geometryOf<Point>(entry);
    logWrongType(key, "a point", entry->value);
    return ZeroPoint;
}

Size KeyedUnarchiver::decodeSizeForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return ZeroSize;
    if (entry->value.metaType() == QMetaType::fromType<Size>())
        return geometryOf<Size>(entry);
    logWrongType(key, "a size", entry->value);
    return ZeroSize;
}

Rect KeyedUnarchiver::decodeRectForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return ZeroRect;
    if (entry->value.metaType() == QMetaType::fromType<Rect>())
        return geometryOf<Rect>(entry);
    logWrongType(key, "a rectangle", entry->value);
    return ZeroRect;
}

QByteArray KeyedUnarchiver::decodeBytesForKey(const QString& key)
{
    const KeyedArchiveEntry* entry = _state->find(key);
    if (!entry)
        return QByteArray();
    if (entry->value.metaType() == QMetaType::fromType<QByteArray>())
        return entry->value.toByteArray();
    logWrongType(key, "bytes", entry->value);
    return QByteArray();
}
