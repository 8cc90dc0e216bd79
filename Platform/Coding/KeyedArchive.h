// The in-memory keyed coder pair (KeyedArchiver, KeyedUnarchiver) is used for copies of model
// objects, undo snapshots and tests. Its result is an immutable tree of coded objects that can be
// read any number of times. Within one archive an object written twice (or reached twice through
// lists and maps) is stored once and read back as one object, so shared objects stay shared in
// the copy. Reading makes objects only through ClassRegistry.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct KeyedArchiveData;

// The result of archiving: cheap to copy, immutable.
class KeyedArchive
{
public:
    KeyedArchive() = default;
    bool isEmpty() const { return !_data; }
    // Number of coded objects held (tests).
    int objectCount() const;

private:
    friend class KeyedArchiver;
    friend class KeyedUnarchiver;
    std::shared_ptr<const KeyedArchiveData> _data;
};


// ---- The layout shared by KeyedArchiver and KeyedUnarchiver ----

enum class KeyedArchiveKind { Nil, Object, Value, Bool, Int, Int32, Int64, Float, Double, Point, Size, Rect, Bytes };

// Stands for a coded object inside an archived list or map value.
struct ArchivedObjectRef
{
    int index = -1;
    friend bool operator==(const ArchivedObjectRef& a, const ArchivedObjectRef& b) { return a.index == b.index; }
};

struct KeyedArchiveEntry
{
    QString key;
    KeyedArchiveKind kind = KeyedArchiveKind::Nil;
    QVariant value;  // the node index for Object, the value otherwise
};

struct KeyedArchiveNode
{
    QString className;
    std::vector<KeyedArchiveEntry> entries;  // in the order written
};

struct KeyedArchiveData
{
    std::vector<KeyedArchiveNode> nodes;
    int root = -1;  // -1: a nil root
};
