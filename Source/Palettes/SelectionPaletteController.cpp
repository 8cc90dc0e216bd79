/*
 * Picks the palette that fits the selected objects. The number of objects selects the rule: none
 * or several are settled by the palette's name, a single one by its type.
 */
#include "Palettes/SelectionPaletteController.h"

#include "Palettes/SelectionManager.h"
#include "Model/Element.h"

SelectionPaletteController::SelectionPaletteController(const QString& name, const QString& type, PaletteManager* manager)
    : PaletteController(name, type, manager)
{
}

QString SelectionPaletteController::_nibName() const
{
    return QString();
}

bool SelectionPaletteController::shouldShowPaletteForObjects(const std::vector<Object*>& objects) const
{
    if (objects.empty())
        return _name == SelectionPaletteNone;
    // The class name must equal the type exactly, so an object of a subclass does not match.
    if (objects.size() == 1)
        return objects.front() && _type == QLatin1StringView(objects.front()->metaObject()->className());
    ElementList elements;
    elements.reserve(objects.size());
    // Objects that are no elements, or that no shared pointer holds, drop out before the container
    // test.
    for (Object* object : objects)
        if (auto* element = qobject_cast<Element*>(object))
            if (std::shared_ptr<Object> held = element->weak_from_this().lock())
                elements.push_back(std::static_pointer_cast<Element>(held));
    return _name == (elementsAreColocatedInSameContext(elements) ? SelectionPaletteMultiple : SelectionPaletteMultiSheet);
}

SelectionManager* SelectionPaletteController::selectionManager() const
{
    return qobject_cast<SelectionManager*>(_paletteManager.data());
}
