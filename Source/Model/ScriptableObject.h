// The root of the model classes that take part in scripting (styled objects and comics): the
// object that exposes this one to scripting and the key under which it lists it. It writes
// nothing to archives and reads nothing back.
//
// Model objects with a teardown (`clean`) are made through makeModelObject, so that the last
// owner letting go runs `clean` before the object is destroyed, while it is still whole.
#pragma once

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Runtime/Object.h"

#include <QString>

#include <memory>
#include <utility>

class ScriptableObject : public Object
{
    Q_OBJECT
    Q_PROPERTY(QString scriptingKey READ scriptingKey WRITE setScriptingKey)
    Q_PROPERTY(Object* scriptingContainer READ scriptingContainer WRITE setScriptingContainer)

public:
    ScriptableObject();
    explicit ScriptableObject(Coder& coder);
    ~ScriptableObject() override;

    // Stores the key, then the container.
    void setupForScriptingWithContainer(Object* container, const QString& key);

    // Not owned: the container outlives what it lists, and its owner clears the link.
    Object* scriptingContainer() const { return _scriptingContainer; }
    void setScriptingContainer(Object* container);
    QString scriptingKey() const { return _scriptingKey; }
    void setScriptingKey(const QString& key);

private:
    Object* _scriptingContainer = nullptr;
    QString _scriptingKey;
};

// Runs the object's `clean` before deleting it, so the teardown happens with every virtual hook
// of the object still in place, never from a destructor.
template <class T>
struct ModelObjectDeleter
{
    void operator()(T* object) const
    {
        object->clean();
        delete object;
    }
};

// A new model object whose last release runs `clean` first.
// Classes that finish their set-up once the object is complete (an element makes its editor by
// its most derived class) declare `void _awakeAfterConstruction()`.
template <class T, class... Args>
std::shared_ptr<T> makeModelObject(Args&&... args)
{
    std::shared_ptr<T> object(new T(std::forward<Args>(args)...), ModelObjectDeleter<T>());
    if constexpr (requires(T& made) { made._awakeAfterConstruction(); })
        object->_awakeAfterConstruction();
    return object;
}

// Registers a coded model class whose objects have a `clean`: readers and copies make them
// through makeModelObject.
template <class T>
void registerModelClass()
{
    registerObjectType<T>();
    ClassRegistry::registerFactory(QString::fromLatin1(T::staticMetaObject.className()), &T::staticMetaObject,
                                   [](Coder& coder) -> std::shared_ptr<Object> {
                                       return makeModelObject<T>(coder);
                                   });
}

#define REGISTER_MODEL_CLASS(T) \
    [[maybe_unused]] static const bool registeredModelClass_##T = (registerModelClass<T>(), true)
