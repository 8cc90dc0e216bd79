/*
 * Keeps one process-wide table from type name to style hooks, which classes fill during start-up.
 * One mutex covers each lookup and change, and lookups hand out copies.
 */
#include "Styles/StyleClassRegistry.h"

#include <QHash>

#include <mutex>

namespace {

struct Registry
{
    std::mutex lock;   // guards hooks
    QHash<QString, StyleClassHooks> hooks;
};

// Made on first use, so that classes registering during start-up find it whatever the order
// of static initialisation.
Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

void StyleClassRegistry::registerClass(const QString& typeName, StyleClassHooks hooks)
{
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    r.hooks.insert(typeName, std::move(hooks));
}

void StyleClassRegistry::unregisterClass(const QString& typeName)
{
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    r.hooks.remove(typeName);
}

std::optional<StyleClassHooks> StyleClassRegistry::hooksForType(const QString& typeName)
{
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    auto it = r.hooks.constFind(typeName);
    if (it == r.hooks.constEnd())
        return std::nullopt;
    // The copy is made while the lock is still held, so a later unregisterClass cannot pull the
    // hooks away and the caller runs them with the mutex free.
    return *it;
}

bool StyleClassRegistry::isRegistered(const QString& typeName)
{
    Registry& r = registry();
    std::lock_guard lock(r.lock);
    return r.hooks.contains(typeName);
}
