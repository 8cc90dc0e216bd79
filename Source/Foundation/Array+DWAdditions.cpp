#include "Foundation/Array+DWAdditions.h"

#include <algorithm>

namespace {

// The objects grouped by exact class, classes in the order of their first occurrence.
std::vector<std::vector<Object*>> classGroups(const std::vector<Object*>& objects)
{
    std::vector<const QMetaObject*> classes;
    for (Object* object : objects)
        if (object && std::find(classes.begin(), classes.end(), object->metaObject()) == classes.end())
            classes.push_back(object->metaObject());
    std::vector<std::vector<Object*>> groups;
    for (const QMetaObject* cls : classes) {
        std::vector<Object*> group;
        for (Object* object : objects)
            if (object && object->metaObject() == cls)
                group.push_back(object);
        groups.push_back(std::move(group));
    }
    return groups;
}

} // namespace

void addPropertyObserver(const std::vector<Object*>& objects, KeyValueObserver* observer,
                         KeyValueObservingOptions options, void* context)
{
    for (const std::vector<Object*>& group : classGroups(objects)) {
        const QStringList names = allObservableProperties(*group.front());
        for (const QString& name : names)
            for (Object* object : group)
                object->addObserver(observer, name, options, context);
    }
}

void removePropertyObserver(const std::vector<Object*>& objects, KeyValueObserver* observer)
{
    for (const std::vector<Object*>& group : classGroups(objects)) {
        const QStringList names = allObservableProperties(*group.front());
        for (const QString& name : names)
            for (Object* object : group)
                object->removeObserver(observer, name);
    }
}
