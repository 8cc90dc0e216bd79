/*
 * Converts values through objects looked up by name in one process-wide table, which starts with
 * three built-in entries. Registering and looking up take the same mutex, while the conversions
 * run without it. A lookup shares ownership, so a transformer later removed or replaced stays
 * alive for those who hold it.
 */
#include "Platform/Runtime/ValueTransformer.h"

#include "Platform/Runtime/Object.h"

#include <QHash>

#include <mutex>

const QString NegateBooleanTransformerName = QStringLiteral("NegateBoolean");
const QString IsNilTransformerName = QStringLiteral("IsNil");
const QString IsNotNilTransformerName = QStringLiteral("IsNotNil");

namespace {

bool isNil(const QVariant& value)
{
    return !value.isValid() || value.isNull() || isNullObject(value);
}

class NegateBooleanTransformer : public ValueTransformer
{
public:
    // Testing nil first makes it read as false, so nil gives true. Reversing that true gives
    // false, not nil.
    QVariant transformedValue(const QVariant& value) const override { return !(!isNil(value) && value.toBool()); }
    QVariant reverseTransformedValue(const QVariant& value) const override { return transformedValue(value); }
    bool allowsReverseTransformation() const override { return true; }
};

class IsNilTransformer : public ValueTransformer
{
public:
    explicit IsNilTransformer(bool answerForNil) : _answerForNil(answerForNil) {}
    // With _answerForNil true, nil gives true and 5 gives false; with it false, the same inputs
    // give false and true.
    QVariant transformedValue(const QVariant& value) const override { return isNil(value) == _answerForNil; }

private:
    bool _answerForNil;
};

std::mutex transformersMutex;  // guards transformers()
QHash<QString, std::shared_ptr<ValueTransformer>>& transformers()
{
    static QHash<QString, std::shared_ptr<ValueTransformer>> table{
        // Literal names: the table may be made before this file's constants.
        {QStringLiteral("NegateBoolean"), std::make_shared<NegateBooleanTransformer>()},
        {QStringLiteral("IsNil"), std::make_shared<IsNilTransformer>(true)},
        {QStringLiteral("IsNotNil"), std::make_shared<IsNilTransformer>(false)},
    };
    return table;
}
} // namespace

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::transformedValue(const QVariant& value) const
{
    return value;
}

QVariant ValueTransformer::reverseTransformedValue(const QVariant&) const
{
    return QVariant();
}

bool ValueTransformer::allowsReverseTransformation() const
{
    return false;
}

void ValueTransformer::setValueTransformer(const std::shared_ptr<ValueTransformer>& transformer,
                                           const QString& name)
{
    std::lock_guard<std::mutex> lock(transformersMutex);
    // insert replaces an entry already under that name, and removing an unknown name does nothing.
    if (transformer)
        transformers().insert(name, transformer);
    else
        transformers().remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    std::lock_guard<std::mutex> lock(transformersMutex);
    // An unknown name gives a null pointer, so callers must check the result.
    return transformers().value(name);
}
