// Reads model objects back from an in-memory KeyedArchive.
#pragma once

#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchive.h"

#include <memory>

class KeyedUnarchiver final : public Coder
{
public:
    explicit KeyedUnarchiver(const KeyedArchive& archive);
    ~KeyedUnarchiver() override;

    // The root object; nil for an empty archive, a nil root or a root that cannot be made.
    std::shared_ptr<Object> decodeRootObject();

    static std::shared_ptr<Object> unarchiveObjectWithArchive(const KeyedArchive& archive);

    bool isEncoding() const override { return false; }
    bool containsValueForKey(const QString& key) const override;
    std::shared_ptr<Object> decodeObjectForKey(const QString& key) override;
    QVariant decodeValueForKey(const QString& key) override;
    bool decodeBoolForKey(const QString& key) override;
    int decodeIntForKey(const QString& key) override;
    qint32 decodeInt32ForKey(const QString& key) override;
    qint64 decodeInt64ForKey(const QString& key) override;
    float decodeFloatForKey(const QString& key) override;
    double decodeDoubleForKey(const QString& key) override;
    Point decodePointForKey(const QString& key) override;
    Size decodeSizeForKey(const QString& key) override;
    Rect decodeRectForKey(const QString& key) override;
    QByteArray decodeBytesForKey(const QString& key) override;

private:
    struct State;
    std::unique_ptr<State> _state;
};

