// Property lists (XML and binary) read into and written from QVariant values:
//   dictionary <-> QVariantMap (QVariantHash is written too), array <-> QVariantList
//   (QStringList is written too), string <-> QString, integer <-> qlonglong (any integer type
//   is written), real <-> double (float is written too), true/false <-> bool,
//   data <-> QByteArray, date <-> QDateTime in UTC (QDate is written as its midnight UTC).
// Dates cover the years 1 to 9999; binary lists keep them to the millisecond, XML lists to the
// second (the earlier second for a date with a fraction).
//
// Reading never trusts the input: a broken, truncated, oversized or too deeply nested file
// answers an empty result and logs one line. Numbers are read and written in the C locale
// whatever the user's locale is.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

enum class PropertyListFormat { XML, Binary };

class PropertyList
{
public:
    // Larger input is refused unread.
    static constexpr qint64 kMaxDataSize = 64 * 1024 * 1024;
    // Deeper nesting of arrays and dictionaries is refused.
    static constexpr int kMaxDepth = 256;
    // A binary list may refer to one value from many places; each reference becomes a value of
    // its own. A list that would expand to more values than this, or to more than
    // kMaxValuesPerByte per byte of its data, is refused unread.
    static constexpr qint64 kMaxValueCount = 10'000'000;
    static constexpr int kMaxValuesPerByte = 16;

    // The value stored in the data, or an invalid QVariant (logged) when the data is not a
    // property list. The format found goes to *format when given.
    static QVariant propertyListFromData(const QByteArray& data,
                                         PropertyListFormat* format = nullptr);
    static QVariant propertyListWithContentsOfFile(const QString& path,
                                                   PropertyListFormat* format = nullptr);
    // The file's root dictionary or array; nothing (logged) when the file is broken or its
    // root is of another kind.
    static std::optional<QVariantMap> dictionaryWithContentsOfFile(const QString& path);
    static std::optional<QVariantList> arrayWithContentsOfFile(const QString& path);

    // The data of the value in the format; empty (logged) when the value holds something a
    // property list cannot (an invalid or unsupported QVariant, a string with a NUL
    // character, an unsigned integer beyond the signed 64-bit range, a date outside the years
    // 1 to 9999).
    static QByteArray dataFromPropertyList(const QVariant& plist,
                                           PropertyListFormat format = PropertyListFormat::XML);
    // Writes the data to the file, atomically (through a temporary file) when asked.
    // False (logged) when the value cannot be written or the file cannot be saved.
    static bool writePropertyList(const QVariant& plist, const QString& path,
                                  PropertyListFormat format = PropertyListFormat::XML,
                                  bool atomically = true);
};
