/*
 * Keeps an object's link to its scripting container and turns it into a specifier. Building one
 * works outwards: a container that is itself scriptable is asked for its own specifier, which is
 * nested inside this one.
 */
#include "Model/ScriptableObject.h"

using namespace Qt::StringLiterals;

ScriptableObject::ScriptableObject() = default;

// Nothing is read back: both fields stay empty until the owner places the object.
ScriptableObject::ScriptableObject(Coder& coder) : Object(coder) {}

ScriptableObject::~ScriptableObject()
{
    // The fields are cleared directly, not through the setters, so destruction announces no
    // change.
    _scriptingContainer = nullptr;
    _scriptingKey.clear();
}

void ScriptableObject::setupForScriptingWithContainer(Object* container, const QString& key)
{
    // The key goes first, so an observer of "scriptingContainer" already finds the new key.
    setScriptingKey(key);
    setScriptingContainer(container);
}

void ScriptableObject::setScriptingContainer(Object* container)
{
    PropertyChange change(this, u"scriptingContainer"_s);
    _scriptingContainer = container;
}

void ScriptableObject::setScriptingKey(const QString& key)
{
    PropertyChange change(this, u"scriptingKey"_s);
    _scriptingKey = key;
}

ObjectSpecifier ScriptableObject::propertyObjectSpecifier() const
{
    ObjectSpecifier specifier;
    specifier.kind = ObjectSpecifier::Kind::Property;
    specifier.key = _scriptingKey;
    if (_scriptingContainer) {
        specifier.containerClassName = QString::fromLatin1(_scriptingContainer->metaObject()->className());
        // A container of another class contributes only its class name. The call recurses through
        // the containers, so they must not form a loop.
        if (const auto* container = qobject_cast<const ScriptableObject*>(_scriptingContainer))
            if (const std::optional<ObjectSpecifier> outer = container->objectSpecifier())
                specifier.containerSpecifier = QVariant::fromValue(*outer);
    }
    return specifier;
}

ObjectSpecifier ScriptableObject::indexObjectSpecifierWithIndex(qsizetype index) const
{
    ObjectSpecifier specifier = propertyObjectSpecifier();
    // The key now names the list; the index is stored without a range check.
    specifier.kind = ObjectSpecifier::Kind::Index;
    specifier.index = index;
    return specifier;
}

std::optional<ObjectSpecifier> ScriptableObject::objectSpecifier() const
{
    return propertyObjectSpecifier();
}

REGISTER_CODING_CLASS(ScriptableObject);
