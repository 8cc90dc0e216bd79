/*
 * Makes crop elements that start with the tool's current settings but without a rectangle.
 */
#include "Nixel/IFToolCrop.h"

#include "Nixel/IFElementCrop.h"
#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFToolCrop);

IFToolCrop::IFToolCrop(const QString& name, const QString& filterName, IFLayer* layer)
    : IFToolFilter(name, filterName, layer)
{
}

IFToolCrop::~IFToolCrop() = default;

std::shared_ptr<IFElement> IFToolCrop::createElement()
{
    const auto element = std::make_shared<IFElementCrop>(filterName(), this);
    // Parameters the element's filter has no input for are skipped.
    for (const QString& key : parameters())
        if (element->hasInputKey(key))
            element->setValueForKey(valueForKey(key), key);
    // Set after the copied values, so that none of them can leave a rectangle behind.
    element->setBounds(Rect());
    return element;
}
