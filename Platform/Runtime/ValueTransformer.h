// Converts values between a model's form and a control's form for bindings, and the process-wide
// table of transformers by name.
#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class ValueTransformer
{
public:
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant& value) const;
    // The base answers nil; transformers that allow reverse transformation answer the inverse.
    virtual QVariant reverseTransformedValue(const QVariant& value) const;
    virtual bool allowsReverseTransformation() const;

    // Registers (or, with nil, removes) the transformer of that name.
    static void setValueTransformer(const std::shared_ptr<ValueTransformer>& transformer, const QString& name);
    // The built-in transformers below are always found.
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString& name);
};

// Built-in transformers, registered under these names:
// - a boolean negated, both ways (nil reads as false);
// - whether a value is nil (an invalid QVariant or the null object), and the opposite; one way.
extern const QString NegateBooleanTransformerName;  // "NegateBoolean"
extern const QString IsNilTransformerName;          // "IsNil"
extern const QString IsNotNilTransformerName;       // "IsNotNil"
