// Typed access to style values, shared by a style and by every object drawn with one (a styled
// object reads its own overrides first, then its style).
//
// Style keys are not declared properties: the generic keyed getter and setter of Object reach
// valueForUndefinedKey / setValueForUndefinedKey with them, and the typed accessors below go
// through that same getter and setter, so every store is announced the way the class announces
// its style changes.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class StyleAccess
{
public:
    virtual ~StyleAccess() = default;

    // The value of a style key; nil when absent.
    virtual QVariant valueForUndefinedKey(const QString& key) const = 0;
    // The keyed getter's value as a number; 0, 0.0 or false when missing or not a number.
    virtual int intValueForKey(const QString& key) const = 0;
    virtual float floatValueForKey(const QString& key) const = 0;
    virtual bool boolValueForKey(const QString& key) const = 0;

    // Stores a style value.
    virtual void setValueForUndefinedKey(const QVariant& value, const QString& key) = 0;
    // Store the number (as an int, float or bool value) through the keyed setter.
    virtual void setIntValue(int value, const QString& key) = 0;
    virtual void setFloatValue(float value, const QString& key) = 0;
    virtual void setBoolValue(bool value, const QString& key) = 0;

    // The fragment names the object holds values of.
    virtual QStringList styleFragments() const = 0;
};
