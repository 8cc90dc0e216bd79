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
        _selectionObservers.emplace_back(observer, context);
}

void ComicDocument::removeSelectionObserver(KeyValueObserver* observer)
{
    std::erase_if(_selectionObservers, [observer](const auto& entry) { return entry.first == observer; });
}

void ComicDocument::_tellSelectionObservers(const std::vector<std::shared_ptr<Element>>& old)
{
    if (_selectionObservers.empty() || old == _selectedObjects)
        return;
    ChangeRecord change;
    change.kind = KeyValueChange::Setting;
    change.oldValue = objectList(old);
    change.newValue = objectList(_selectedObjects);
    change.hasOld = true;
    change.hasNew = true;
    // An observer may leave (or a new one come) while the notice goes round: tell only those
    // still registered.
    const auto observers = _selectionObservers;
    for (const auto& [observer, context] : observers) {
        const bool registered = std::any_of(_selectionObservers.begin(), _selectionObservers.end(),
                                            [observer](const auto& entry) { return entry.first == observer; });
        if (registered)
            observer->observeValueForKeyPath(u"selectedObjects"_s, nullptr, change, context);
    }
}

MultiEditor* ComicDocument::multiEditor() const
{
    return _editorIsMulti ? dynamic_cast<MultiEditor*>(_editor.get()) : nullptr;
}
