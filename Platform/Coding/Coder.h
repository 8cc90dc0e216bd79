// Keyed coding: the interface the model's encodeWithCoder and decoding constructors talk to.
// Writers (the in-memory KeyedArchiver, the document XML archiver) implement the encode side,
// readers (KeyedUnarchiver, the document XML unarchiver) the decode side; the other side of a
// coder logs one line and does nothing / answers nil, 0 or NO.
//
// The model's convention:
//     void Element::encodeWithCoder(Coder& coder) const
//     {
//         StyledObject::encodeWithCoder(coder);          // the base class's keys first
//         coder.encodeFloat(_angle, u"_angle"_s);
//     }
//     Element::Element(Coder& coder) : StyledObject(coder)
//     {
//         _angle = coder.decodeFloatForKey(u"_angle"_s);
//         if (coder.containsValueForKey(u"_wantsClipping"_s)) ...
//     }
// and the class is registered once with ClassRegistry so that readers can make it by name.
//
// Values ("objects" that are not model objects) travel as QVariant: strings, numbers (bool, int,
// qlonglong, float, double), QVariantList, QVariantMap, QByteArray and the platform's value
// types (fonts, colours, paths, ...); lists and maps may hold model objects
// (std::shared_ptr<Object> or a registered std::shared_ptr<T>), which are coded as objects.
//
// Reading never fails loudly: a missing key answers nil, 0, NO or a zero geometry value
// silently; a value of the wrong type answers the same and logs one line.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class QUrl;

#include <memory>
#include <vector>

class Coder
{
public:
    virtual ~Coder();

    virtual bool isEncoding() const = 0;
    // Whether this writer makes an in-memory copy (clipboard, duplication) rather than a
    // document: copies carry what a receiving document needs to find files.
    virtual bool isWritingCopy() const { return false; }

    // ---- Writing ----

    // A model object or nil; nil writes the key with no value (it reads back as nil and
    // containsValueForKey answers true).
    virtual void encodeObject(const std::shared_ptr<Object>& object, const QString& key);
    // A value; an invalid QVariant is written like a nil object.
    virtual void encodeValue(const QVariant& value, const QString& key);
    virtual void encodeBool(bool value, const QString& key);
    virtual void encodeInt(int value, const QString& key);
    virtual void encodeInt32(qint32 value, const QString& key);
    virtual void encodeInt64(qint64 value, const QString& key);
    virtual void encodeFloat(float value, const QString& key);
    virtual void encodeDouble(double value, const QString& key);
    virtual void encodePoint(Point value, const QString& key);
    virtual void encodeSize(Size value, const QString& key);
    virtual void encodeRect(const Rect& value, const QString& key);
    virtual void encodeBytes(const QByteArray& bytes, const QString& key);

    void encodeString(const QString& value, const QString& key) { encodeValue(QVariant(value), key); }
    // An ordered list of model objects, written as a list value.
    template <class T>
    void encodeObjects(const std::vector<std::shared_ptr<T>>& objects, const QString& key);

    // ---- Reading ----

    virtual bool containsValueForKey(const QString& key) const;
    // The model object under key; nil when absent, written as nil, of an unknown class, or not an
    // object (the last logs one line).
    virtual std::shared_ptr<Object> decodeObjectForKey(const QString& key);
    // The value under key with model objects inside it decoded; nil when absent or nil.
    virtual QVariant decodeValueForKey(const QString& key);
    virtual bool decodeBoolForKey(const QString& key);
    virtual int decodeIntForKey(const QString& key);
    virtual qint32 decodeInt32ForKey(const QString& key);
    virtual qint64 decodeInt64ForKey(const QString& key);
    virtual float decodeFloatForKey(const QString& key);
    virtual double decodeDoubleForKey(const QString& key);
    virtual Point decodePointForKey(const QString& key);
    virtual Size decodeSizeForKey(const QString& key);
    virtual Rect decodeRectForKey(const QString& key);
    virtual QByteArray decodeBytesForKey(const QString& key);

    // Whether a decoded object may read the file it names. Readers of outside data confine such
    // files to the places that data may refer to, and log and report what they refuse; coders of
    // the program's own data admit every file.
    virtual bool admitsReferencedFile(const QUrl& url);

    // The string under key; empty when absent; a value of another type logs one line.
    QString decodeStringForKey(const QString& key);
    // A list / map value; empty when absent; another type logs one line.
    QVariantList decodeListForKey(const QString& key);
    QVariantMap decodeMapForKey(const QString& key);
    // The model object under key when it is a T; nil otherwise (another class logs one line).
    template <class T>
    std::shared_ptr<T> decodeObjectOfClassForKey(const QString& key);
    // A list of model objects of class T; items of other kinds are left out with one logged line.
    template <class T>
    std::vector<std::shared_ptr<T>> decodeObjectsForKey(const QString& key);

protected:
    // One line for a call that this side of the coder does not serve.
    void logWrongDirection(const char* operation, const QString& key) const;
    // One line for a value of the wrong type under key.
    void logWrongType(const QString& key, const char* expected, const QVariant& found) const;
};

template <class T>
void Coder::encodeObjects(const std::vector<std::shared_ptr<T>>& objects, const QString& key)
{
    QVariantList list;
    list.reserve(qsizetype(objects.size()));
    for (const auto& object : objects)
        list.append(variantFromObject(object));
    encodeValue(QVariant(list), key);
}

template <class T>
std::shared_ptr<T> Coder::decodeObjectOfClassForKey(const QString& key)
{
    std::shared_ptr<Object> object = decodeObjectForKey(key);
    if (!object)
        return nullptr;
    if (!object->metaObject()->inherits(&T::staticMetaObject)) {
        logWrongType(key, T::staticMetaObject.className(), variantFromObject(object));
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}

template <class T>
std::vector<std::shared_ptr<T>> Coder::decodeObjectsForKey(const QString& key)
{
    std::vector<std::shared_ptr<T>> result;
    const QVariant value = decodeValueForKey(key);
    if (!value.isValid())
        return result;
    if (value.metaType() != QMetaType::fromType<QVariantList>()) {
        logWrongType(key, "list", value);
        return result;
    }
    const QVariantList list = value.toList();
    result.reserve(size_t(list.size()));
    bool loggedOne = false;
    for (const QVariant& item : list) {
        std::shared_ptr<Object> object = sharedObjectFromVariant(item);
        if (object && object->metaObject()->inherits(&T::staticMetaObject)) {
            result.push_back(std::static_pointer_cast<T>(object));
        } else if (!loggedOne) {
            logWrongType(key, T::staticMetaObject.className(), item);
            loggedOne = true;
        }
    }
    return result;
}
