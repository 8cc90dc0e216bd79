// Helpers of the model tests: a recorder of change notices and a pass of the event loop.
#pragma once

#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Runtime/Object.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Records every change notice it receives, in order.
class ChangeRecorder : public KeyValueObserver
{
public:
    struct Notice
    {
        QString keyPath;
        Object* object = nullptr;
        ChangeRecord change;
    };

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void*) override
    {
        notices.push_back({keyPath, object, change});
    }

    // Did-change notices (prior ones left out) for keyPath.
    int count(const QString& keyPath) const
    {
        int n = 0;
        for (const Notice& notice : notices)
            if (notice.keyPath == keyPath && !notice.change.isPrior)
                ++n;
        return n;
    }
    // Key paths of the did-change notices, in order.
    QStringList keyPaths() const
    {
        QStringList paths;
        for (const Notice& notice : notices)
            if (!notice.change.isPrior)
                paths << notice.keyPath;
        return paths;
    }
    void clear() { notices.clear(); }

    std::vector<Notice> notices;
};

// One pass of the event loop: every call due now runs.
inline void runOnePass()
{
    QCoreApplication::processEvents();
}

// An encoder that only lists the keys written to it, in order.
class KeyListingCoder : public Coder
{
public:
    bool isEncoding() const override { return true; }
    void encodeObject(const std::shared_ptr<Object>&, const QString& key) override { keys << key; }
    void encodeValue(const QVariant&, const QString& key) override { keys << key; }
    void encodeBool(bool, const QString& key) override { keys << key; }
    void encodeInt(int, const QString& key) override { keys << key; }
    void encodeInt32(qint32, const QString& key) override { keys << key; }
    void encodeInt64(qint64, const QString& key) override { keys << key; }
    void encodeFloat(float, const QString& key) override { keys << key; }
    void encodeDouble(double, const QString& key) override { keys << key; }
    void encodePoint(Point, const QString& key) override { keys << key; }
    void encodeSize(Size, const QString& key) override { keys << key; }
    void encodeRect(const Rect&, const QString& key) override { keys << key; }
    void encodeBytes(const QByteArray&, const QString& key) override { keys << key; }

    QStringList keys;
};

// Stands in an archive for an object of another class that wrote only some of its keys, so
// reading it shows what the class does with absent keys.
class PartialArchive : public Object
{
public:
    PartialArchive(const QString& className, std::function<void(Coder&)> write)
        : _className(className), _write(std::move(write))
    {
    }
    QString classNameForCoder() const override { return _className; }
    void encodeWithCoder(Coder& coder) const override { _write(coder); }

private:
    QString _className;
    std::function<void(Coder&)> _write;
};

// The object read back from what the writer wrote under the class name.
template <class T>
std::shared_ptr<T> readPartialArchive(const QString& className, std::function<void(Coder&)> write)
{
    const PartialArchive partial(className, std::move(write));
    const std::shared_ptr<Object> object =
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(&partial));
    if (object && object->metaObject()->inherits(&T::staticMetaObject))
        return std::static_pointer_cast<T>(object);
    return nullptr;
}
