#include "Platform/Coding/Coder.h"

#include "Platform/Core/Log.h"

Coder::~Coder() = default;

void Coder::logWrongDirection(const char* operation, const QString& key) const
{
    logFailure(QStringLiteral("%1: this coder is %2 and cannot serve the key \"%3\"")
                   .arg(QLatin1String(operation), isEncoding() ? QStringLiteral("writing") : QStringLiteral("reading"), key));
}

void Coder::logWrongType(const QString& key, const char* expected, const QVariant& found) const
{
    QString kind;
    if (!found.isValid())
        kind = QStringLiteral("nil");
    else if (Object* object = objectFromVariant(found))
        kind = object->className();
    else
        kind = QString::fromLatin1(found.metaType().name());
    logFailure(QStringLiteral("decoding: the key \"%1\" holds %2 where %3 was expected")
                   .arg(key, kind, QLatin1String(expected)));
}

void Coder::encodeObject(const std::shared_ptr<Object>&, const QString& key) { logWrongDirection("encodeObject", key); }
void Coder::encodeValue(const QVariant&, const QString& key) { logWrongDirection("encodeValue", key); }
void Coder::encodeBool(bool, const QString& key) { logWrongDirection("encodeBool", key); }
void Coder::encodeInt(int, const QString& key) { logWrongDirection("encodeInt", key); }
void Coder::encodeInt32(qint32, const QString& key) { logWrongDirection("encodeInt32", key); }
void Coder::encodeInt64(qint64, const QString& key) { logWrongDirection("encodeInt64", key); }
void Coder::encodeFloat(float, const QString& key) { logWrongDirection("encodeFloat", key); }
void Coder::encodeDouble(double, const QString& key) { logWrongDirection("encodeDouble", key); }
void Coder::encodePoint(Point, const QString& key) { logWrongDirection("encodePoint", key); }
void Coder::encodeSize(Size, const QString& key) { logWrongDirection("encodeSize", key); }
void Coder::encodeRect(const Rect&, const QString& key) { logWrongDirection("encodeRect", key); }
void Coder::encodeBytes(const QByteArray&, const QString& key) { logWrongDirection("encodeBytes", key); }

bool Coder::admitsReferencedFile(const QUrl&)
{
    return true;
}

bool Coder::containsValueForKey(const QString& key) const
{
    logWrongDirection("containsValueForKey", key);
    return false;
}

std::shared_ptr<Object> Coder::decodeObjectForKey(const QString& key)
{
    logWrongDirection("decodeObjectForKey", key);
    return nullptr;
}

QVariant Coder::decodeValueForKey(const QString& key)
{
    logWrongDirection("decodeValueForKey", key);
    return QVariant();
}

bool Coder::decodeBoolForKey(const QString& key)
{
    logWrongDirection("decodeBoolForKey", key);
    return false;
}

int Coder::decodeIntForKey(const QString& key)
{
    logWrongDirection("decodeIntForKey", key);
    return 0;
}

qint32 Coder::decodeInt32ForKey(const QString& key)
{
    logWrongDirection("decodeInt32ForKey", key);
    return 0;
}

qint64 Coder::decodeInt64ForKey(const QString& key)
{
    logWrongDirection("decodeInt64ForKey", key);
    return 0;
}

float Coder::decodeFloatForKey(const QString& key)
{
    logWrongDirection("decodeFloatForKey", key);
    return 0;
}

double Coder::decodeDoubleForKey(const QString& key)
{
    logWrongDirection("decodeDoubleForKey", key);
    return 0;
}

Point Coder::decodePointForKey(const QString& key)
{
    logWrongDirection("decodePointForKey", key);
    return ZeroPoint;
}

Size Coder::decodeSizeForKey(const QString& key)
{
    logWrongDirection("decodeSizeForKey", key);
    return ZeroSize;
}

Rect Coder::decodeRectForKey(const QString& key)
{
    logWrongDirection("decodeRectForKey", key);
    return ZeroRect;
}

QByteArray Coder::decodeBytesForKey(const QString& key)
{
    logWrongDirection("decodeBytesForKey", key);
    return QByteArray();
}

QString Coder::decodeStringForKey(const QString& key)
{
    const QVariant value = decodeValueForKey(key);
    if (!value.isValid())
        return QString();
    if (value.metaType() != QMetaType::fromType<QString>()) {
        logWrongType(key, "a string", value);
        return QString();
    }
    return value.toString();
}

QVariantList Coder::decodeListForKey(const QString& key)
{
    const QVariant value = decodeValueForKey(key);
    if (!value.isValid())
        return QVariantList();
    if (value.metaType() != QMetaType::fromType<QVariantList>()) {
        logWrongType(key, "a list", value);
        return QVariantList();
    }
    return value.toList();
}

QVariantMap Coder::decodeMapForKey(const QString& key)
{
    const QVariant value = decodeValueForKey(key);
    if (!value.isValid())
        return QVariantMap();
    if (value.metaType() != QMetaType::fromType<QVariantMap>()) {
        logWrongType(key, "a map", value);
        return QVariantMap();
    }
    return value.toMap();
}
