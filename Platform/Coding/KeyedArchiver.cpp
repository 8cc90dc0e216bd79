#include "Platform/Coding/KeyedArchiver.h"

#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"

#include <QHash>

struct KeyedArchiver::State
{
    std::shared_ptr<KeyedArchiveData> data = std::make_shared<KeyedArchiveData>();
    QHash<const Object*, int> written;  // each object is stored once per archive
    int current = -1;                   // the node being written

    int writeObject(KeyedArchiver& archiver, const Object* object)
    {
        auto it = written.constFind(object);
        if (it != written.constEnd())
            return *it;
        const int index = int(data->nodes.size());
        data->nodes.push_back(KeyedArchiveNode{object->classNameForCoder(), {}});
        written.insert(object, index);  // before its keys, so that a cycle refers back to it
        const int previous = current;
        current = index;
        object->encodeWithCoder(archiver);
        current = previous;
        return index;
    }

    // The value with every model object inside it replaced by a reference to its node.
    QVariant archiveValue(KeyedArchiver& archiver, const QVariant& value)
    {
        if (variantHoldsObjectType(value)) {
            const Object* object = objectFromVariant(value);
            if (!object)
                return QVariant();
            return QVariant::fromValue(ArchivedObjectRef{writeObject(archiver, object)});
        }
        if (value.metaType() == QMetaType::fromType<QVariantList>()) {
            QVariantList list = value.toList();
            for (QVariant& item : list)
                item = archiveValue(archiver, item);
            return list;
        }
        if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                it.value() = archiveValue(archiver, it.value());
            return map;
        }
        return value;
    }

    void add(const QString& key, KeyedArchiveKind kind, const QVariant& value)
    {
        if (current < 0) {
            logFailure(QStringLiteral("encoding: the key \"%1\" was written outside of an object").arg(key));
            return;
        }
        data->nodes[size_t(current)].entries.push_back(KeyedArchiveEntry{key, kind, value});
    }
};

KeyedArchiver::KeyedArchiver() : _state(std::make_unique<State>()) {}

KeyedArchiver::~KeyedArchiver() = default;

void KeyedArchiver::encodeRootObject(const Object* object)
{
    _state = std::make_unique<State>();
    _state->data->root = object ? _state->writeObject(*this, object) : -1;
}

KeyedArchive KeyedArchiver::finishEncoding()
{
    KeyedArchive archive;
    archive._data = std::move(_state->data);
    _state = std::make_unique<State>();
    return archive;
}

KeyedArchive KeyedArchiver::archivedDataWithRootObject(const Object* object)
{
    KeyedArchiver archiver;
    archiver.encodeRootObject(object);
    return archiver.finishEncoding();
}

void KeyedArchiver::encodeObject(const std::shared_ptr<Object>& object, const QString& key)
{
    if (!object) {
        _state->add(key, KeyedArchiveKind::Nil, QVariant());
        return;
    }
    if (_state->current < 0) {
        _state->add(key, KeyedArchiveKind::Object, QVariant());
        return;
    }
    _state->add(key, KeyedArchiveKind::Object, _state->writeObject(*this, object.get()));
}

void KeyedArchiver::encodeValue(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        _state->add(key, KeyedArchiveKind::Nil, QVariant());
        return;
    }
    if (variantHoldsObjectType(value)) {
        Object* object = objectFromVariant(value);
        if (!object)
            _state->add(key, KeyedArchiveKind::Nil, QVariant());
        else if (_state->current >= 0)
            _state->add(key, KeyedArchiveKind::Object, _state->writeObject(*this, object));
        else
            _state->add(key, KeyedArchiveKind::Object, QVariant());
        return;
    }
    _state->add(key, KeyedArchiveKind::Value, _state->archiveValue(*this, value));
}

void KeyedArchiver::encodeBool(bool value, const QString& key) { _state->add(key, KeyedArchiveKind::Bool, value); }
void KeyedArchiver::encodeInt(int value, const QString& key) { _state->add(key, KeyedArchiveKind::Int, value); }
void KeyedArchiver::encodeInt32(qint32 value, const QString& key) { _state->add(key, KeyedArchiveKind::Int32, value); }
void KeyedArchiver::encodeInt64(qint64 value, const QString& key) { _state->add(key, KeyedArchiveKind::Int64, value); }
void KeyedArchiver::encodeFloat(float value, const QString& key) { _state->add(key, KeyedArchiveKind::Float, value); }
void KeyedArchiver::encodeDouble(double value, const QString& key) { _state->add(key, KeyedArchiveKind::Double, value); }
void KeyedArchiver::encodePoint(Point value, const QString& key) { _state->add(key, KeyedArchiveKind::Point, QVariant::fromValue(value)); }
void KeyedArchiver::encodeSize(Size value, const QString& key) { _state->add(key, KeyedArchiveKind::Size, QVariant::fromValue(value)); }
void KeyedArchiver::encodeRect(const Rect& value, const QString& key) { _state->add(key, KeyedArchiveKind::Rect, QVariant::fromValue(value)); }
void KeyedArchiver::encodeBytes(const QByteArray& bytes, const QString& key) { _state->add(key, KeyedArchiveKind::Bytes, bytes); }

std::shared_ptr<Object> copyByArchiving(const Object& object)
{
    return KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(&object));
}
