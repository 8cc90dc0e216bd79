// Property observation of a whole list of model objects, class group by class group: every
// object of exactly one class is registered with that class's observable properties. The
// registration is the plain one for each name; classes that extend addPropertyObserver for a
// single object (style keys) are not asked.
#pragma once

#include "Foundation/Object+DWAdditions.h"

#include <memory>
#include <vector>

void addPropertyObserver(const std::vector<Object*>& objects, KeyValueObserver* observer,
                         KeyValueObservingOptions options, void* context);
void removePropertyObserver(const std::vector<Object*>& objects, KeyValueObserver* observer);

template <class T>
std::vector<Object*> _objectPointers(const std::vector<std::shared_ptr<T>>& objects)
{
    std::vector<Object*> pointers;
    pointers.reserve(objects.size());
    for (const auto& object : objects)
        if (object)
            pointers.push_back(object.get());
    return pointers;
}

template <class T>
void addPropertyObserver(const std::vector<std::shared_ptr<T>>& objects, KeyValueObserver* observer,
                         KeyValueObservingOptions options, void* context)
{
    addPropertyObserver(_objectPointers(objects), observer, options, context);
}

template <class T>
void removePropertyObserver(const std::vector<std::shared_ptr<T>>& objects, KeyValueObserver* observer)
{
    removePropertyObserver(_objectPointers(objects), observer);
}
