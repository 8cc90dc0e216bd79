#include "Foundation/Object+DWAdditions.h"

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Core/VariantTypes.h"

#include <QHash>
#include <QMetaProperty>

#include <cstring>
#include <mutex>

namespace {

std::mutex observationTablesMutex;  // guards shouldObserveFunctions() and propertyListCache()

QHash<const QMetaObject*, ShouldObserveFunction>& shouldObserveFunctions()
{
    static QHash<const QMetaObject*, ShouldObserveFunction> table;
    return table;
}

// Class to the observable names of the class and all its superclasses; never emptied.
QHash<const QMetaObject*, QStringList>& propertyListCache()
{
    static QHash<const QMetaObject*, QStringList> table;
    return table;
}

} // namespace

void registerShouldObserve(const QMetaObject& cls, ShouldObserveFunction function)
{
    std::lock_guard<std::mutex> lock(observationTablesMutex);
    shouldObserveFunctions().insert(&cls, function);
}

bool shouldObserve(const QMetaObject& cls, const QString& name)
{
    ShouldObserveFunction function = nullptr;
    {
        std::lock_guard<std::mutex> lock(observationTablesMutex);
        for (const QMetaObject* c = &cls; c && !function; c = c->superClass()) {
            function = shouldObserveFunctions().value(c);
            if (c == &Object::staticMetaObject)
                break;
        }
    }
    return function ? function(name) : true;
}

QStringList observableProperties(const QMetaObject& cls)
{
    QStringList names;
    // Only what cls itself declares; QObject's properties are not the model's.
    const int first = &cls == &QObject::staticMetaObject ? cls.propertyCount() : cls.propertyOffset();
    for (int i = first; i < cls.propertyCount(); ++i) {
        const QMetaProperty property = cls.property(i);
        if (!property.isWritable())
            continue;
        const QString name = QString::fromUtf8(property.name());
        if (!shouldObserve(cls, name))
            continue;
        names.append(name);
    }
    return names;
}

QList<const QMetaObject*> _classHierarchy(const Object& object)
{
    QList<const QMetaObject*> classes;
    for (const QMetaObject* c = object.metaObject(); c; c = c->superClass()) {
        classes.append(c);
        if (c == &Object::staticMetaObject)
            break;
    }
    return classes;
}

QStringList allObservableProperties(const Object& object)
{
    const QMetaObject* cls = object.metaObject();
    {
        std::lock_guard<std::mutex> lock(observationTablesMutex);
        auto it = propertyListCache().constFind(cls);
        if (it != propertyListCache().constEnd())
            return *it;
    }
    QStringList names;
    for (const QMetaObject* c : _classHierarchy(object))
        names += observableProperties(*c);
    std::lock_guard<std::mutex> lock(observationTablesMutex);
    return *propertyListCache().insert(cls, names);
}

void addPropertyObserver(Object& object, KeyValueObserver* observer, KeyValueObservingOptions options,
                         void* context)
{
    for (const QString& name : allObservableProperties(object))
        object.addObserver(observer, name, options, context);
}

void removePropertyObserver(Object& object, KeyValueObserver* observer)
{
    for (const QString& name : allObservableProperties(object))
        object.removeObserver(observer, name);
}

void notifyBoundObjectForKey(QObject& receiver, const QString& binding)
{
    const std::optional<KeyValueBindingInfo> info = KeyValueBinding::infoForBinding(&receiver, binding);
    if (!info)
        return;
    QVariant value;
    if (auto* object = qobject_cast<Object*>(&receiver))
        value = object->valueForKey(binding);
    else
        value = receiver.property(binding.toUtf8().constData());

    std::shared_ptr<ValueTransformer> transformer = info->valueTransformer;
    if (!transformer && !info->valueTransformerName.isEmpty())
        transformer = ValueTransformer::valueTransformerForName(info->valueTransformerName);
    if (transformer && transformer->allowsReverseTransformation())
        value = transformer->reverseTransformedValue(value);

    Object* observed = info->observedObject.data();
    if (!observed)
        return;
    const QVariant current = observed->valueForKeyPath(info->observedKeyPath);
    if (current.isValid() && isEqualObjects(current, value))
        return;  // equal values cause no write and so no change notice
    observed->setValueForKeyPath(value, info->observedKeyPath);
}

// ---- Value equality ----

namespace {

// Booleans and characters compare as the numbers they box.
bool isNumber(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return isBooleanType(type) || isIntegerType(type) || isCharacterType(type) || isFloatingType(type);
}

bool isFloatingNumber(const QVariant& value)
{
    return isFloatingType(value.metaType());
}

bool numbersAreEqual(const QVariant& a, const QVariant& b)
{
    if (!isFloatingNumber(a) && !isFloatingNumber(b)) {
        const bool aUnsigned = a.metaType().id() == QMetaType::ULongLong || a.metaType().id() == QMetaType::ULong;
        const bool bUnsigned = b.metaType().id() == QMetaType::ULongLong || b.metaType().id() == QMetaType::ULong;
        if (aUnsigned || bUnsigned)
            return a.toULongLong() == b.toULongLong() && (a.toLongLong() < 0) == (b.toLongLong() < 0);
        return a.toLongLong() == b.toLongLong();
    }
    return a.toDouble() == b.toDouble();
}

// The platform's boxed structures.
bool isGeometryValue(const QVariant& value)
{
    const QMetaType type = value.metaType();
    return type == QMetaType::fromType<Point>() || type == QMetaType::fromType<Size>()
        || type == QMetaType::fromType<Rect>() || type == QMetaType::fromType<AffineTransform>();
}

} // namespace

bool isEqualObjects(const QVariant& receiver, const QVariant& other)
{
    if (!receiver.isValid() || !other.isValid())
        return false;
    if (variantHoldsObjectType(receiver) || variantHoldsObjectType(other)) {
        const Object* a = objectFromVariant(receiver);
        const Object* b = objectFromVariant(other);
        return a && b && a->isEqual(*b);
    }
    if (isNumber(receiver) || isNumber(other))
        return isNumber(receiver) && isNumber(other) && numbersAreEqual(receiver, other);
    if (receiver.metaType() != other.metaType())
        return false;
    return receiver.metaType().isEqualityComparable() && receiver == other;
}

bool isEqualToValueOfObject(const QFont& receiver, const QVariant& other)
{
    if (other.metaType() != QMetaType::fromType<QFont>())
        return isEqualObjects(QVariant(receiver), other);
    const QFont font = other.value<QFont>();
    return fontName(receiver) == fontName(font) && float(receiver.pointSizeF()) == float(font.pointSizeF());
}

bool isEqualToValueOfObject(const Color& receiver, const QVariant& other)
{
    if (other.metaType() != QMetaType::fromType<Color>())
        return isEqualObjects(QVariant::fromValue(receiver), other);
    const Color color = other.value<Color>();
    if (receiver.colorSpaceName() != color.colorSpaceName())
        return false;
    const int count = receiver.numberOfComponents();
    if (count != color.numberOfComponents())
        return false;
    float a[8] = {};
    float b[8] = {};
    receiver.getComponents(a);
    color.getComponents(b);
    for (int i = 0; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

bool isEqualToValueOfObject(const QVariant& receiver, const QVariant& other)
{
    if (!receiver.isValid())
        return false;
    // Two numbers of the same common type compare as themselves, as the general rule would.
    const int typeId = receiver.typeId();
    if (typeId == other.typeId()) {
        switch (typeId) {
        case QMetaType::Float:
            return *static_cast<const float*>(receiver.constData()) == *static_cast<const float*>(other.constData());
        case QMetaType::Double:
            return *static_cast<const double*>(receiver.constData()) == *static_cast<const double*>(other.constData());
        case QMetaType::Int:
            return *static_cast<const int*>(receiver.constData()) == *static_cast<const int*>(other.constData());
        case QMetaType::Bool:
            return *static_cast<const bool*>(receiver.constData()) == *static_cast<const bool*>(other.constData());
        default:
            break;
        }
    }
    const QMetaType type = receiver.metaType();
    if (isNumber(receiver))
        return isNumber(other) ? numbersAreEqual(receiver, other) : isEqualObjects(receiver, other);
    if (isGeometryValue(receiver)) {
        if (!isGeometryValue(other))
            return isEqualObjects(receiver, other);
        return other.metaType() == type
            && std::memcmp(receiver.constData(), other.constData(), size_t(type.sizeOf())) == 0;
    }
    if (type == QMetaType::fromType<QFont>())
        return isEqualToValueOfObject(receiver.value<QFont>(), other);
    if (type == QMetaType::fromType<Color>())
        return isEqualToValueOfObject(receiver.value<Color>(), other);
    return isEqualObjects(receiver, other);
}
