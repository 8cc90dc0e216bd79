// The copy an Alt drag makes: every selected element duplicated in place in its own container,
// the copies becoming the selection, so the drag that follows moves them. The press's undo group
// holds the additions, so the press, the drag and the copies undo as one step.
#include "Documents/ComicDocument.h"

#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

void ComicDocument::_duplicateSelectionWithRandomize(bool)
{
    if (!_comic || _selectedObjects.empty())
        return;
    const std::vector<std::shared_ptr<Element>> originals = _selectedObjects;
    std::vector<std::shared_ptr<Element>> copies;
    copies.reserve(originals.size());
    for (const std::shared_ptr<Element>& original : originals) {
        ElementContext* context = original->context();
        auto copy = std::dynamic_pointer_cast<Element>(original->copy());
        if (!copy || !context) {
            logFailure(u"ComicDocument: %1 could not be duplicated"_s.arg(original->description()));
            continue;
        }
        copy->setContext(context);
        copy->setComic(_comic.get());
        _comic->adjustStyleOfNewObject(copy.get());
        copies.push_back(copy);
    }
    if (copies.empty())
        return;
    deselectAll();
    for (const std::shared_ptr<Element>& copy : copies)
        _addElement(copy);
    // Each addition selected its element alone: the copies together are the selection.
    const int state = _currentState();
    if (copies.size() == 1) {
        _changeFromState(state, 1, copies.front().get());
        return;
    }
    _changeFromState(state, 1, copies.front().get());
    for (size_t k = 1; k < copies.size(); ++k)
        _changeFromState(_currentState(), 3, copies[k].get());
}
