// The root of the model classes that take part in scripting (styled objects and comics): the
// object that exposes this one to scripting and the key under which it lists it. It writes
// nothing to archives and reads nothing back.
//
// Model objects with a teardown (`clean`) are made through makeModelObject, so that the last
// owner letting go runs `clean` before the object is destroyed, while it is still whole.
#pragma once

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Runtime/Object.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

// How a script names an object from the outside: as a property of its container ("the comic of
// document 1") or by its index in one of the container's lists ("element 3 of the comic"). The
// container is named by its own specifier in turn, up to the document, whose specifier is its
// own affair (a document answers it through DocumentServices).
struct ObjectSpecifier
{
    enum class Kind { Property, Index };

    Kind kind = Kind::Property;
    // The scripting class of the container (its class name).
    QString containerClassName;
    // The container's specifier: an ObjectSpecifier, or what the document answers; none for a
    // container that has none.
    QVariant containerSpecifier;
    // The property, or the list the index counts in.
    QString key;
    // For index specifiers: the place in the list.
    qsizetype index = -1;

    bool operator==(const ObjectSpecifier& other) const = default;
};
Q_DECLARE_METATYPE(ObjectSpecifier)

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

    // This object as the property scriptingKey of its container, the container named by its
    // own specifier.
    ObjectSpecifier propertyObjectSpecifier() const;
    // The same as the entry at the index of the container's list scriptingKey.
    ObjectSpecifier indexObjectSpecifierWithIndex(qsizetype index) const;
    // How scripts name this object; here as a property of its container. None when the object
    // cannot be named.
    virtual std::optional<ObjectSpecifier> objectSpecifier() const;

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
