// What the editor of a selection of several elements asks of the document: the selection, its
// change notice with the old and the new elements, and the maker the document uses for it.
#include "Documents/ComicDocument.h"

#include "Canvas/MultiEditor.h"
#include "Model/Element.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QVariantList objectList(const std::vector<std::shared_ptr<Element>>& elements)
{
    QVariantList list;
    list.reserve(qsizetype(elements.size()));
    for (const std::shared_ptr<Element>& element : elements)
        list.append(variantFromObject(element));
    return list;
}

}  // namespace

void ComicDocument::registerMultiEditor()
{
    setMultiEditorMaker([](ComicDocument* document) -> std::shared_ptr<EditorServices> {
        return std::make_shared<MultiEditor>(static_cast<ComicViewDelegate*>(document));
    });
}

void ComicDocument::addSelectionObserver(KeyValueObserver* observer, void* context)
{
    if (observer)
        _selectionObservers.push_back({observer, context, true});
}

void ComicDocument::addSelectionObserverWithoutValues(KeyValueObserver* observer, void* context)
{
    if (observer)
        _selectionObservers.push_back({observer, context, false});
}

void ComicDocument::removeSelectionObserver(KeyValueObserver* observer)
{
    std::erase_if(_selectionObservers, [observer](const auto& entry) { return entry.observer == observer; });
}

void ComicDocument::_tellSelectionObservers(const std::vector<std::shared_ptr<Element>>& old)
{
    if (_selectionObservers.empty() || old == _selectedObjects)
        return;
    ChangeRecord bare;
    bare.kind = KeyValueChange::Setting;
    // The lists are made only when someone asks for them, before anyone is told.
    ChangeRecord withValues = bare;
    if (std::any_of(_selectionObservers.begin(), _selectionObservers.end(),
                    [](const SelectionObserver& entry) { return entry.wantsValues; })) {
        withValues.oldValue = objectList(old);
        withValues.newValue = objectList(_selectedObjects);
        withValues.hasOld = true;
        withValues.hasNew = true;
    }
    // An observer may leave (or a new one come) while the notice goes round: tell only those
    // still registered.
    const auto observers = _selectionObservers;
    for (const SelectionObserver& entry : observers) {
        KeyValueObserver* observer = entry.observer;
        const bool registered = std::any_of(_selectionObservers.begin(), _selectionObservers.end(),
                                            [observer](const auto& e) { return e.observer == observer; });
        if (registered)
            observer->observeValueForKeyPath(u"selectedObjects"_s, nullptr, entry.wantsValues ? withValues : bare,
                                             entry.context);
    }
}

MultiEditor* ComicDocument::multiEditor() const
{
    return _editorIsMulti ? dynamic_cast<MultiEditor*>(_editor.get()) : nullptr;
}
