#include "Model/ScriptableObject.h"

using namespace Qt::StringLiterals;

ScriptableObject::ScriptableObject() = default;

// Nothing is read back: both fields stay empty until the owner places the object.
ScriptableObject::ScriptableObject(Coder& coder) : Object(coder) {}

ScriptableObject::~ScriptableObject()
{
    _scriptingContainer = nullptr;
    _scriptingKey.clear();
}

void ScriptableObject::setupForScriptingWithContainer(Object* container, const QString& key)
{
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

REGISTER_CODING_CLASS(ScriptableObject);
