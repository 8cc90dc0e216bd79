// The selection of a comic window: the elements controller, the state machine that changes the
// selection and the current editor together, and the answers derived from the selection.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/EditorServices.h"
#include "Model/Sheet.h"

#include <algorithm>
#include <utility>

// Holds the selection of a comic window and moves it between none, one and several elements
// together with the matching editor. _changeFromState alters the controller's selection and swaps
// editors; _selectionDidChange then rebuilds _selectedObjects, publishes a fresh snapshot and
// tells the observers. Steps that read _selectedObjects after a controller change rely on that
// update having run already. elementIsSelected and elementIsFocused read only the snapshot, so
// drawing threads can ask them, while the other answers read _selectedObjects directly. A snapshot
// is not modified once published.
struct ComicDocument::SelectionSnapshot
{
    std::unordered_set<const Element*> selected;
    bool focusMode = false;
    // The comic's elements and those in focus (the selected ones and everything inside them),
    // kept only while focus mode is on (nothing else asks).
    std::unordered_set<const Element*> comicElements;
    std::unordered_set<const Element*> focused;
};

namespace {

// One maker serves all documents. It is created on first use and stays empty until
// setMultiEditorMaker is called, so callers test it before calling it.
ComicDocument::MultiEditorMaker& multiEditorMaker()
{
    static ComicDocument::MultiEditorMaker maker;
    return maker;
}

// What one thread last read: the document's serial, the generation and the snapshot itself. The
// pointer is untyped, but shared_ptr still destroys the snapshot as its real type.
struct SnapshotCache
{
    quint64 serial = 0;
    quint64 generation = 0;
    std::shared_ptr<const void> snapshot;
};

}

void ComicDocument::setMultiEditorMaker(MultiEditorMaker maker)
{
    multiEditorMaker() = std::move(maker);
}

// ---- Controllers ----

void ComicDocument::_buildListModels()
{
    // The rows follow the order of the comic's own lists, so row 3 is element 3;
    // _selectionDidChange uses this to find elements without a search. Without a comic both lists
    // become empty.
    std::vector<Object*> elements;
    std::vector<Object*> sheets;
    if (_comic) {
        for (const auto& element : _comic->elements())
            elements.push_back(element.get());
        for (const auto& sheet : _comic->sheets())
            sheets.push_back(sheet.get());
    }
    _elementsList->setObjects(std::move(elements));
    _sheetsList->setObjects(std::move(sheets));
}

std::shared_ptr<Sheet> ComicDocument::selectedSheet()
{
    if (!_comic || _comic->countOfSheets() == 0)
        return nullptr;
    // The list holds plain pointers, so the selected one is looked up among the comic's sheets to
    // return its shared owner. With no row selected, or a row whose sheet has left the comic, the
    // first sheet is the answer; null comes back only when there is no comic or no sheet.
    const QModelIndexList rows = _sheetsController->selectedRows();
    if (!rows.isEmpty()) {
        auto* sheet = static_cast<Sheet*>(_sheetsList->objectAt(rows.first().row()));
        for (const auto& candidate : _comic->sheets())
            if (candidate.get() == sheet)
                return candidate;
    }
    return _comic->sheetAtIndex(0);
}

void ComicDocument::selectSheet(Sheet* sheet)
{
    // Editing ends before the lookup, so it ends even for a sheet that is not in the list; in that
    // case the sheet selection is cleared and nothing scrolls.
    _endEditing();
    const int row = _sheetsList->indexOf(sheet);
    if (row < 0) {
        _sheetsController->clearSelection();
        return;
    }
    _sheetsController->select(_sheetsList->index(row), QItemSelectionModel::ClearAndSelect);
    if (_comicView)
        _comicView->scrollRectToVisible(_comicView->convertRectFromSheet(sheet->frame(), sheet));
}

void ComicDocument::_selectOnly(Element* element)
{
    // An element missing from the list, or null, empties the selection. _addToSelection and
    // _removeFromSelection ignore such an element instead.
    const int row = _elementsList->indexOf(element);
    if (row < 0)
        _elementsController->clearSelection();
    else
        _elementsController->select(_elementsList->index(row), QItemSelectionModel::ClearAndSelect);
}

void ComicDocument::_addToSelection(Element* element)
{
    const int row = _elementsList->indexOf(element);
    if (row >= 0)
        _elementsController->select(_elementsList->index(row), QItemSelectionModel::Select);
}

void ComicDocument::_removeFromSelection(Element* element)
{
    const int row = _elementsList->indexOf(element);
    if (row >= 0)
        _elementsController->select(_elementsList->index(row), QItemSelectionModel::Deselect);
}

void ComicDocument::_removeAllSelectedObjects()
{
    _elementsController->clearSelection();
}

// The controller's selection changed, by the machine or by anyone else.
void ComicDocument::_selectionDidChange()
{
    std::vector<int> rows;
    for (const QItemSelectionRange& range : _elementsController->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    // Ranges may come in any order. Sorting gives the comic's order, not the order of clicking:
    // ranges 5-6 and 2-3 become rows 2, 3, 5, 6. The front of _selectedObjects is therefore the
    // earliest selected element in the comic's list.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    std::vector<std::shared_ptr<Element>> selected;
    selected.reserve(rows.size());
    if (_comic) {
        const auto& elements = _comic->elements();
        for (int row : rows) {
            Object* object = _elementsList->objectAt(row);
            // The list mirrors the comic's list; look the element up there to share it.
            if (size_t(row) < elements.size() && elements[size_t(row)].get() == object)
                selected.push_back(elements[size_t(row)]);
            else
                for (const auto& element : elements)
                    if (element.get() == object) {
                        selected.push_back(element);
                        break;
                    }
        }
    }
    // The new selection is in place before anyone is told, so observers that ask back get the new
    // answers. The old list stays alive until this method ends, which keeps deselected elements
    // valid while observers handle them.
    const std::vector<std::shared_ptr<Element>> old = std::exchange(_selectedObjects, std::move(selected));
    _publishSelectionSnapshot();
    _tellSelectionObservers(old);
    updateSelectionBasedProperties();
    _announceValidationInputs();
}

void ComicDocument::_publishSelectionSnapshot()
{
    auto snapshot = std::make_shared<SelectionSnapshot>();
    snapshot->selected.reserve(_selectedObjects.size());
    for (const auto& element : _selectedObjects)
        snapshot->selected.insert(element.get());
    snapshot->focusMode = _focusMode;
    if (_focusMode && _comic) {
        for (const auto& element : _comic->elements())
            snapshot->comicElements.insert(element.get());
        // A focused panel or group keeps its own pictures and balloons in focus.
        std::vector<const Element*> pending(snapshot->selected.begin(), snapshot->selected.end());
        // Walks down with a list instead of recursion. A failed insert means the element was
        // already handled: if a panel and a balloon inside it are both selected, the balloon can
        // be queued twice but is expanded once.
        while (!pending.empty()) {
            const Element* element = pending.back();
            pending.pop_back();
            if (!snapshot->focused.insert(element).second || !element->isElementContext())
                continue;
            for (const auto& child : static_cast<const ElementContext*>(element)->elements())
                pending.push_back(child.get());
        }
    }
    // The snapshot is built outside the lock, which is held just for the swap. The generation
    // rises under the same lock, so a reader holding it gets a pointer and a number that belong
    // together.
    std::lock_guard lock(_snapshotLock);
    _snapshot = std::move(snapshot);
    _snapshotGeneration.fetch_add(1, std::memory_order_release);
}

const ComicDocument::SelectionSnapshot* ComicDocument::_readSnapshot() const
{
    // Each thread keeps the last snapshot it read (the thread's copy keeps it alive); it goes
    // to the lock only when the main thread published a newer one, so readers on many threads
    // share no written memory, not even a reference count.
    thread_local SnapshotCache cache;
    const quint64 generation = _snapshotGeneration.load(std::memory_order_acquire);
    // The serial keeps two documents with equal generations apart. A thread at generation 4 that
    // finds 5 takes the lock and refreshes; one that finds 4 again uses its copy. The returned
    // pointer is valid until this thread's next refresh, so callers must not keep it.
    if (cache.serial != _serial || cache.generation != generation || !cache.snapshot) {
        std::lock_guard lock(_snapshotLock);
        cache.serial = _serial;
        cache.generation = _snapshotGeneration.load(std::memory_order_relaxed);
        cache.snapshot = _snapshot;
    }
    return static_cast<const SelectionSnapshot*>(cache.snapshot.get());
}

bool ComicDocument::elementIsSelected(Element* element)
{
    const SelectionSnapshot* snapshot = _readSnapshot();
    return snapshot && snapshot->selected.contains(element);
}

bool ComicDocument::elementIsFocused(Element* element)
{
    const SelectionSnapshot* snapshot = _readSnapshot();
    // Everything counts as focused while focus mode is off. An element outside the comic's list
    // also counts as focused while it is on, so the mode affects only elements the snapshot knows.
    if (!snapshot || !snapshot->focusMode || !snapshot->comicElements.contains(element))
        return true;
    return snapshot->focused.contains(element);
}

bool ComicDocument::_selectionContains(const Element* element) const
{
    for (const auto& selected : _selectedObjects)
        if (selected.get() == element)
            return true;
    return false;
}

// ---- The machine ----

int ComicDocument::_currentState() const
{
    // The state is the number selected, capped at 2: five elements give 2, like two.
    const size_t n = _selectedObjects.size();
    return n == 0 ? 0 : n == 1 ? 1 : 2;
}

void ComicDocument::_startEditing(Element* element)
{
    if (!element)
        return;
    // An element may have no editor. _editor is then null although the element is selected, so
    // code that uses _editor must check it.
    _editor = element->editor();
    _editorIsMulti = false;
    if (_editor)
        _editorLink->setEditingState(*_editor, 2);
}

void ComicDocument::_startMultiEditing()
{
    std::shared_ptr<EditorServices> editor;
    if (multiEditorMaker())
        editor = multiEditorMaker()(this);
    // A missing maker, or one that returns null, is replaced by a plain editor, so that _editor is
    // set whenever _editorIsMulti is true.
    if (!editor)
        editor = std::make_shared<EditorServices>(nullptr);
    _editor = editor;
    _editorIsMulti = true;
    _editorLink->setView(*editor, _comicView);
    _editorLink->setEditingState(*editor, 2);
    if (_comicView)
        _comicView->setNeedsDisplayInRect(_editorLink->canvasBounds(*editor));
}

void ComicDocument::_endEditing()
{
    if (!_editor)
        return;
    // The local copy keeps the editor alive should one of the calls below drop _editor. Its area
    // is marked for redraw first, while it still reports the bounds it was drawn with.
    const std::shared_ptr<EditorServices> editor = _editor;
    if (_comicView)
        _comicView->setNeedsDisplayInRect(_editorLink->canvasBounds(*editor));
    _editorLink->editorWillBeReplaced(*editor);
    _editorLink->setEditingState(*editor, 0);
    // Only the editor made for several elements is cleaned. A single element's editor belongs to
    // that element and is used again at its next selection.
    if (_editorIsMulti)
        _editorLink->clean(*editor);
    _editor.reset();
    _editorIsMulti = false;
}

void ComicDocument::_adjustViewBounds()
{
    if (_comicView)
        _comicView->setBoundsNeedAdjustment();
    if (_editor && _comicView)
        _comicView->setNeedsDisplayInRect(_editorLink->canvasBounds(*_editor));
}

// Runs one transition and returns the state reached: 0 empties the selection, 1 reduces it to one
// element, 3 extends it and 4 takes the element out. Other values change nothing. The state passed
// in should match the selection, as _currentState gives it.
int ComicDocument::_changeFromState(int state, int transition, Element* element)
{
    // The element may go while the selection changes (its last owner being the selection).
    std::shared_ptr<Element> keep;
    if (element && _comic)
        for (const auto& candidate : _comic->elements())
            if (candidate.get() == element) {
                keep = candidate;
                break;
            }
    switch (state) {
    case 0:
        if (transition == 1 || transition == 3) {
            if (element) {
                _selectOnly(element);
                _startEditing(element);
                return 1;
            }
            // Without an element there is nothing to select here, so only the editor for several
            // elements starts and the selection stays as it is.
            _startMultiEditing();
            return 2;
        }
        return 0;
    case 1:
        switch (transition) {
        case 0:
        // With one element selected, taking it out is the same as clearing, so the element passed
        // in is not looked at.
        case 4:
            _endEditing();
            _removeAllSelectedObjects();
            return 0;
        case 1:
            _endEditing();
            if (element) {
                _selectOnly(element);
                _startEditing(element);
            }
            return 1;
        case 2:
            return 1;
        case 3:
            _endEditing();
            // The multi editor starts before the selection grows. When the new element arrives the
            // count is already two, so updateSelectionBasedProperties leaves this editor in place.
            _startMultiEditing();
            if (element)
                _addToSelection(element);
            return 2;
        default:
            return 1;
        }
    case 2:
        switch (transition) {
        case 0:
            _endEditing();
            _removeAllSelectedObjects();
            _adjustViewBounds();
            return 0;
        case 1:
            // Ending the multi editor first keeps updateSelectionBasedProperties from starting
            // this same transition again when the count falls to one. Without an element the first
            // selected one stays: A, B, C becomes A.
            _endEditing();
            if (element)
                _selectOnly(element);
            else if (!_selectedObjects.empty())
                _selectOnly(_selectedObjects.front().get());
            if (!_selectedObjects.empty())
                _startEditing(_selectedObjects.front().get());
            _adjustViewBounds();
            return 1;
        case 3:
            if (element)
                _addToSelection(element);
            return 2;
        case 4:
            // Taking one from three leaves two, so the multi editor stays. Taking one from two
            // leaves one, and that element's own editor takes over.
            if (_selectedObjects.size() > 2) {
                _removeFromSelection(element);
                return 2;
            }
            _endEditing();
            if (element)
                _removeFromSelection(element);
            if (!_selectedObjects.empty())
                _startEditing(_selectedObjects.front().get());
            _adjustViewBounds();
            return _currentState();
        default:
            return 2;
        }
    default:
        return _currentState();
    }
}

// ---- Derived answers ----

bool ComicDocument::selectionSpansContexts() const
{
    if (_selectedObjects.empty())
        return false;
    const ElementContext* first = _selectedObjects.front()->context();
    for (const auto& element : _selectedObjects)
        if (element->context() != first)
            return true;
    return false;
}

QString ComicDocument::selectedElementClass() const
{
    if (_selectedObjects.empty())
        return {};
    // Classes must match exactly; an element of a derived class makes the answer empty, as does an
    // empty selection.
    const QMetaObject* cls = _selectedObjects.front()->metaObject();
    for (const auto& element : _selectedObjects)
        if (element->metaObject() != cls)
            return {};
    return QString::fromLatin1(cls->className());
}

void ComicDocument::updateSelectionBasedProperties()
{
    const int n = int(_selectedObjects.size());
    const int k = countOfLockedElements(_selectedObjects);
    // Locked elements cannot move, so two free ones are needed: three selected with one locked is
    // alignable, two with one locked is not.
    setElementsAreAlignable(n - k >= 2);
    // Catches a selection that shrank to one without the machine, for example through the
    // controller, and replaces the multi editor with the element's own.
    if (editorIsMultiEditor() && n == 1)
        _changeFromState(2, 1, _selectedObjects.front().get());
}

void ComicDocument::setElementsAreAlignable(bool alignable)
{
    if (_elementsAreAlignable == alignable)
        return;
    _elementsAreAlignable = alignable;
    emit elementsAreAlignableChanged(alignable);
}

void ComicDocument::setSpraying(bool spraying)
{
    // The flag is set before the tracking areas are updated and the selection is cleared, so
    // whatever those calls trigger sees the new mode.
    _spraying = spraying;
    if (_comicView)
        updateTrackingAreas();
    if (spraying)
        deselectAll();
    _announceValidationInputs();
}

void ComicDocument::setFocusMode(bool focusMode)
{
    if (_focusMode == focusMode)
        return;
    _focusMode = focusMode;
    // Published before the redraw is requested, since drawing reads the focus answers from the
    // snapshot and would otherwise show the old mode.
    _publishSelectionSnapshot();
    if (_comicView)
        _comicView->setNeedsDisplay();
    _announceValidationInputs();
}

void ComicDocument::deselectAll()
{
    _changeFromState(_currentState(), 0, nullptr);
}
