// Writes model objects into an in-memory KeyedArchive.
#pragma once

#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchive.h"

#include <memory>

class KeyedArchiver final : public Coder
{
public:
    KeyedArchiver();
    ~KeyedArchiver() override;

    // Writes the root object (nil gives an archive whose root reads back as nil).
    void encodeRootObject(const Object* object);
    // The finished archive; the archiver starts empty again.
    KeyedArchive finishEncoding();

    static KeyedArchive archivedDataWithRootObject(const Object* object);

    bool isEncoding() const override { return true; }
    bool isWritingCopy() const override { return true; }
    void encodeObject(const std::shared_ptr<Object>& object, const QString& key) override;
    void encodeValue(const QVariant& value, const QString& key) override;
    void encodeBool(bool value, const QString& key) override;
    void encodeInt(int value, const QString& key) override;
    void encodeInt32(qint32 value, const QString& key) override;
    void encodeInt64(qint64 value, const QString& key) override;
    void encodeFloat(float value, const QString& key) override;
    void encodeDouble(double value, const QString& key) override;
    void encodePoint(Point value, const QString& key) override;
    void encodeSize(Size value, const QString& key) override;
    void encodeRect(const Rect& value, const QString& key) override;
    void encodeBytes(const QByteArray& bytes, const QString& key) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

// A new, independent object made by archiving object and reading it back; nil when the class is
// not registered for coding. The copy shares nothing with the original.
std::shared_ptr<Object> copyByArchiving(const Object& object);

template <class T>
std::shared_ptr<T> copyObjectByArchiving(const T& object)
{
    std::shared_ptr<Object> copy = copyByArchiving(object);
    if (copy && copy->metaObject()->inherits(&T::staticMetaObject))
        return std::static_pointer_cast<T>(copy);
    return nullptr;
}
