// The classes that readers may make from a class name. Documents and the clipboard are outside
// input, so this is an allowlist: a name that was not registered makes nothing (one logged line),
// whatever the file says.
#pragma once

#include "Platform/Runtime/Object.h"

#include <QString>
#include <QStringList>

#include <memory>

class Coder;

class ClassRegistry
{
public:
    using Factory = std::shared_ptr<Object> (*)(Coder& coder);

    // Registers a class under its class name with a factory running its decoding constructor
    // T(Coder&). Also registers std::shared_ptr<T> for key-value coding (registerObjectType).
    template <class T>
    static void registerClass()
    {
        registerObjectType<T>();
        registerFactory(QString::fromLatin1(T::staticMetaObject.className()), &T::staticMetaObject,
                        [](Coder& coder) -> std::shared_ptr<Object> { return std::make_shared<T>(coder); });
    }

    // Registers a factory under an explicit name (a class read under an older name).
    static void registerFactory(const QString& className, const QMetaObject* metaObject, Factory factory);

    static bool isRegistered(const QString& className);
    static const QMetaObject* metaObjectForClassName(const QString& className);
    static QStringList registeredClassNames();

    // Makes an object of the named class from the coder: nil and one logged line for a name that
    // is not registered.
    static std::shared_ptr<Object> makeObject(const QString& className, Coder& coder);
};

// Registers a coded class at start-up; put it in the class's source file.
#define REGISTER_CODING_CLASS(T) \
    [[maybe_unused]] static const bool registeredCodingClass_##T = (ClassRegistry::registerClass<T>(), true)
// Registers an object type used in properties but never coded.
#define REGISTER_OBJECT_TYPE(T) \
    [[maybe_unused]] static const bool registeredObjectType_##T = (registerObjectType<T>(), true)
