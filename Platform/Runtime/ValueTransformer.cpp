#include "Platform/Runtime/ValueTransformer.h"

#include <QHash>

#include <mutex>

namespace {
std::mutex transformersMutex;  // guards transformers()
QHash<QString, std::shared_ptr<ValueTransformer>>& transformers()
{
    static QHash<QString, std::shared_ptr<ValueTransformer>> table;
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
    if (transformer)
        transformers().insert(name, transformer);
    else
        transformers().remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString& name)
{
    std::lock_guard<std::mutex> lock(transformersMutex);
    return transformers().value(name);
}
