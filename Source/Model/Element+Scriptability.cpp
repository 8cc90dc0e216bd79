// How scripts name an element and the two commands they send it.
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

// The specifier is an index into the comic that owns the element: a sheet is counted among the
// comic's sheets, anything else among its elements. Without a comic, or when the comic does not
// list it (index below 0), there is no specifier.
std::optional<ObjectSpecifier> Element::objectSpecifier() const
{
    const Comic* owner = comic();
    if (!owner)
        return std::nullopt;
    const qsizetype index = isSheet() ? owner->indexOfSheet(static_cast<const Sheet*>(this))
                                      : owner->indexOfElement(this);
    if (index < 0)
        return std::nullopt;
    return indexObjectSpecifierWithIndex(index);
}

QVariant Element::scripterSaysMoveToOrigin()
{
    setFrame(Rect(ZeroPoint, frame().size));
    return {};
}

QVariant Element::scripterSaysChangeSheet(const QVariantMap& arguments)
{
    auto* target = qobject_cast<ElementContext*>(arguments.value(u"sheet"_s).value<QObject*>());
    Comic* owner = comic();
    // The move stays within one comic, and an element cannot become its own container.
    if (!target || !owner || target->comic() != owner || target == this) {
        logFailure(u"%1: cannot move to the container the script named"_s.arg(description()));
        return {};
    }
    owner->moveElementToContext(this, target);
    return {};
}
