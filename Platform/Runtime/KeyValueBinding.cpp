/*
 * Keeps one process-wide table from receiver to its bindings by name and answers lookups with
 * copies, so nothing handed out points into the table. The first binding of a receiver also ties
 * its row to the destroyed signal, which is what clears the row again.
 */
#include "Platform/Runtime/KeyValueBinding.h"

#include <QHash>

namespace {
// Receivers and their bindings; main thread only, like the controls that use them.
QHash<const QObject*, QHash<QString, KeyValueBindingInfo>>& bindings()
{
    static QHash<const QObject*, QHash<QString, KeyValueBindingInfo>> table;
    return table;
}
} // namespace

void KeyValueBinding::bind(QObject* receiver, const QString& binding, const KeyValueBindingInfo& info)
{
    if (!receiver)
        return;
    auto& table = bindings();
    // unbind may leave a receiver's row empty but does not remove it, so the signal is connected
    // once per receiver, however often it is bound and unbound.
    if (!table.contains(receiver))
        QObject::connect(receiver, &QObject::destroyed, [receiver] { bindings().remove(receiver); });
    table[receiver].insert(binding, info);
}

void KeyValueBinding::unbind(QObject* receiver, const QString& binding)
{
    auto it = bindings().find(receiver);
    if (it == bindings().end())
        return;
    it->remove(binding);
}

std::optional<KeyValueBindingInfo> KeyValueBinding::infoForBinding(const QObject* receiver, const QString& binding)
{
    auto it = bindings().constFind(receiver);
    if (it == bindings().constEnd())
        return std::nullopt;
    auto found = it->constFind(binding);
    if (found == it->constEnd())
        return std::nullopt;
    return *found;
}

QStringList KeyValueBinding::bindingNames(const QObject* receiver)
{
    auto it = bindings().constFind(receiver);
    return it == bindings().constEnd() ? QStringList() : it->keys();
}
