// How scripts name a comic and reach its sheets and elements by index.
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/Sheet.h"

#include <QObject>

using namespace Qt::StringLiterals;

std::optional<ObjectSpecifier> Comic::objectSpecifier() const
{
    // Without a document the specifier stays the plain property specifier.
    ObjectSpecifier specifier = propertyObjectSpecifier();
    // The comic's container is its document, which names itself.
    if (DocumentServices* owner = document()) {
        // DocumentServices is an interface, so the class name is taken from the QObject behind it,
        // if there is one; the owner's own specifier is set either way.
        if (const auto* object = dynamic_cast<const QObject*>(owner))
            specifier.containerClassName = QString::fromLatin1(object->metaObject()->className());
        specifier.containerSpecifier = owner->objectSpecifier();
    }
    return specifier;
}

// An unknown key or an index past the end gives null without a log line, unlike sheetAtIndex.
// Index 2 of two sheets is already past the end.
std::shared_ptr<Object> Comic::valueAtIndex(qsizetype index, const QString& key) const
{
    // Checked first because the casts below would turn -1 into a huge index.
    if (index < 0)
        return nullptr;
    if (key == u"elements"_s) {
        const std::vector<std::shared_ptr<Element>>& list = elements();
        return index < qsizetype(list.size()) ? list[std::size_t(index)] : nullptr;
    }
    if (key == u"sheets"_s) {
        const std::vector<std::shared_ptr<Sheet>> list = sheets();
        return index < qsizetype(list.size()) ? list[std::size_t(index)] : nullptr;
    }
    return nullptr;
}
