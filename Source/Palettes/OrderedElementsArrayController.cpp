/*
 * Keeps the given objects and an arranged list of them, from which rows are answered. Setting the
 * content or asking for a rearrangement rebuilds that list and then emits contentRearranged.
 */
#include "Palettes/OrderedElementsArrayController.h"

#include "Model/ElementContext.h"

void OrderedElementsArrayController::setContent(const std::vector<Object*>& objects)
{
    _content = objects;
    rearrangeObjects();
}

std::vector<Object*> OrderedElementsArrayController::arrangeObjects(const std::vector<Object*>& objects)
{
    // Elements that a shared pointer holds are sorted by the model; the rest keep their place
    // after them.
    ElementList elements;
    elements.reserve(objects.size());
    std::vector<Object*> others;
    for (Object* object : objects) {
        auto* element = qobject_cast<Element*>(object);
        // The sort works on shared pointers, so an element that none owns cannot take part and
        // joins the sheets and other objects behind the sorted ones. Null entries are dropped.
        std::shared_ptr<Object> held = element && !element->isSheet() ? element->weak_from_this().lock() : nullptr;
        if (held)
            elements.push_back(std::static_pointer_cast<Element>(held));
        else if (object)
            others.push_back(object);
    }
    std::vector<Object*> arranged;
    arranged.reserve(objects.size());
    for (const std::shared_ptr<Element>& element : sortElementsInReverseContextOrder(elements))
        arranged.push_back(element.get());
    arranged.insert(arranged.end(), others.begin(), others.end());
    return arranged;
}

void OrderedElementsArrayController::rearrangeObjects()
{
    const std::vector<Object*> arranged = arrangeObjects(_content);
    // QPointers turn null when their object dies, but the row stays counted until the next
    // arranging.
    _arranged.assign(arranged.begin(), arranged.end());
    emit contentRearranged();
}

Object* OrderedElementsArrayController::objectAtRow(int row) const
{
    return row >= 0 && std::size_t(row) < _arranged.size() ? _arranged[std::size_t(row)].data() : nullptr;
}

std::vector<Object*> OrderedElementsArrayController::arrangedObjects() const
{
    // Dead rows are skipped, so positions in this list can differ from the row numbers objectAtRow
    // takes.
    std::vector<Object*> objects;
    objects.reserve(_arranged.size());
    for (const QPointer<Object>& object : _arranged)
        if (object)
            objects.push_back(object.data());
    return objects;
}

Element* OrderedElementsArrayController::elementAtRow(int row) const
{
    return qobject_cast<Element*>(objectAtRow(row));
}
