#include "Platform/Coding/ClassRegistry.h"

#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"

#include <QHash>

#include <mutex>

namespace {

struct RegisteredClass
{
    const QMetaObject* metaObject = nullptr;
    ClassRegistry::Factory factory = nullptr;
};

std::mutex registryMutex;  // guards registry()
QHash<QString, RegisteredClass>& registry()
{
    static QHash<QString, RegisteredClass> classes;
    return classes;
}

} // namespace

void ClassRegistry::registerFactory(const QString& className, const QMetaObject* metaObject, Factory factory)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    registry().insert(className, RegisteredClass{metaObject, factory});
}

bool ClassRegistry::isRegistered(const QString& className)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return registry().contains(className);
}

const QMetaObject* ClassRegistry::metaObjectForClassName(const QString& className)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    return registry().value(className).metaObject;
}

QStringList ClassRegistry::registeredClassNames()
{
    std::lock_guard<std::mutex> lock(registryMutex);
    QStringList names = registry().keys();
    names.sort();
    return names;
}

std::shared_ptr<Object> ClassRegistry::makeObject(const QString& className, Coder& coder)
{
    Factory factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(registryMutex);
        factory = registry().value(className).factory;
    }
    if (!factory) {
        logFailure(QStringLiteral("decoding: refused to make an object of the unknown class \"%1\"").arg(className));
        return nullptr;
    }
    return factory(coder);
}
