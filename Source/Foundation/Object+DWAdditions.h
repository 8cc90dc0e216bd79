// Property observation of any model object without listing its keys by hand, and value equality
// of style values.
//
// Observable properties of a class are the writable Q_PROPERTYs the class itself declares
// (inherited ones belong to their own class) whose names the class's shouldObserve accepts. A
// class answers shouldObserve with a static function registered for it:
//
//     class Element : public StyledObject {
//         ...
//     public:
//         static bool shouldObserve(const QString& key);   // asks StyledObject's for the rest
//     };
//     REGISTER_SHOULD_OBSERVE(Element);                     // in Element.cpp
//
// A class without a registered function answers as its nearest superclass that has one; the
// root answers true for every name. The chain of classes ends at Object (QObject's own
// properties are not the model's).
//
// Classes that add registrations of their own (style keys) declare their own
// addPropertyObserver / removePropertyObserver members and call these functions for the
// inherited part.
#pragma once

#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/KeyValueObserving.h"
#include "Platform/Runtime/Object.h"

#include <QFont>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

// ---- Class operations ----

using ShouldObserveFunction = bool (*)(const QString& name);

// Registers cls's own answer to shouldObserve. Register before the class is first observed: the
// property lists are computed once per class and never change afterwards.
void registerShouldObserve(const QMetaObject& cls, ShouldObserveFunction function);

#define REGISTER_SHOULD_OBSERVE(T)                                          \
    [[maybe_unused]] static const bool registeredShouldObserve_##T =        \
        (registerShouldObserve(T::staticMetaObject, &T::shouldObserve), true)

// cls's answer: its registered function, else its superclass's answer; true at the root.
bool shouldObserve(const QMetaObject& cls, const QString& name);

// The writable properties cls itself declares, in declaration order, each accepted by cls's
// shouldObserve.
QStringList observableProperties(const QMetaObject& cls);

// ---- Instance operations ----

// The object's class, then its superclass, up to and including Object.
QList<const QMetaObject*> _classHierarchy(const Object& object);

// The cached list for the object's class: observableProperties of each class of the hierarchy,
// the object's own class first. A property declared by two classes of the chain is listed twice.
QStringList allObservableProperties(const Object& object);

// Registers / unregisters the observer for every name of allObservableProperties.
void addPropertyObserver(Object& object, KeyValueObserver* observer, KeyValueObservingOptions options,
                         void* context);
void removePropertyObserver(Object& object, KeyValueObserver* observer);

// Pushes the receiver's current value for the binding back to the object and key path the
// binding observes, through the binding's value transformer in reverse when it has one that
// allows it. Writes nothing when the receiver has no such binding or when the observed value
// already equals the receiver's (plain equality; a missing observed value counts as different).
// The receiver's value is its key-value value for an Object and its Qt property otherwise (a
// custom control).
void notifyBoundObjectForKey(QObject& receiver, const QString& binding);

// ---- Value equality ----

// Plain object equality: model objects by isEqual, numbers numerically, other values of the same
// type by their own equality. A nil receiver equals nothing.
bool isEqualObjects(const QVariant& receiver, const QVariant& other);

// Whether a newly set style value differs from the current one, by the receiver's kind:
// - number and a number: numerically equal (1 and 1.0 are equal);
// - geometry value (point, size, rectangle, transform) and a value: same type and same bytes;
// - font and a font: the same font name (exact) and exactly the same point size;
// - colour and a colour: the same colour space name and component count, every component
//   (opacity included) exactly equal; colours of different spaces are never equal;
// - anything else, or a receiver whose other object is of another kind: plain object equality.
bool isEqualToValueOfObject(const QVariant& receiver, const QVariant& other);
bool isEqualToValueOfObject(const QFont& receiver, const QVariant& other);
bool isEqualToValueOfObject(const Color& receiver, const QVariant& other);
