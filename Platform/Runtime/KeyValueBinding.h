// What a binding connects: a receiver's binding name (a control's "value") to a key path of an
// observed object, with an optional value transformer. The table here is what the binding
// machinery records and what a control asks when it pushes its own value back
// (notifyBoundObjectForKey); keeping the receiver up to date is the binder's business.
#pragma once

#include "Platform/Runtime/Object.h"
#include "Platform/Runtime/ValueTransformer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct KeyValueBindingInfo
{
    QPointer<Object> observedObject;
    QString observedKeyPath;
    std::shared_ptr<ValueTransformer> valueTransformer;  // wins over the name
    QString valueTransformerName;                        // looked up when there is no transformer
};

class KeyValueBinding
{
public:
    // Records (replacing) the binding of receiver; it is forgotten when the receiver is destroyed.
    static void bind(QObject* receiver, const QString& binding, const KeyValueBindingInfo& info);
    static void unbind(QObject* receiver, const QString& binding);
    // The binding's information, nothing when the receiver has no such binding.
    static std::optional<KeyValueBindingInfo> infoForBinding(const QObject* receiver, const QString& binding);
    // The names the receiver has bindings for now.
    static QStringList bindingNames(const QObject* receiver);
};
