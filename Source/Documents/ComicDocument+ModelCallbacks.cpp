// What the document does when its comic changes: every change of sheets, elements and extras
// (undo and redo included) reaches the canvas, the page strip, the smart guides, the editors,
// the selection and the style browser only through here.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"

// Relays each change of the comic in two steps: the will-calls let go of editors, guides and
// selection while the object is still in place, and the did-calls then bring the lists and views
// in line. Sheet and element calls that act ignore a null object and any comic but the document's
// current one. Extras go straight to the style browser. Changes to elements end by dirtying their
// sheet, where a null sheet is accepted.
void ComicDocument::_sheetChanged(Sheet* sheet)
{
    if (sheet)
        sheet->dirtyContent();
}

void ComicDocument::comicWillAddSheet(Comic*, Sheet*) {}

void ComicDocument::comicDidAddSheet(Comic* comic, Sheet* sheet)
{
    if (!sheet || comic != _comic.get())
        return;
    // The row is the sheet's index in the comic, so a sheet restored by undo returns to its old
    // place in the list.
    _sheetsList->insertObject(sheet, int(comic->indexOfSheet(sheet)));
    // A sheet that arrives with elements is not dirtied here.
    if (sheet->countOfElements() == 0)
        sheet->dirtyContent();
    if (_comicView)
        _comicView->comicDidAddSheet(sheet);
    if (_overview)
        _overview->comicDidAddSheet(sheet);
    _announceValidationInputs();
}

void ComicDocument::comicWillRemoveSheet(Comic* comic, Sheet* sheet)
{
    if (!sheet || comic != _comic.get())
        return;
    // Editing ends first, while the sheet's elements and their editors still exist.
    _endEditing();
    if (_sgl)
        _sgl->comicWillRemoveSheet(sheet);
    for (const auto& element : sheet->elements())
        if (const auto editor = element ? element->editor() : nullptr)
            _editorLink->comicWillRemoveElement(*editor);
}

void ComicDocument::comicDidRemoveSheet(Comic* comic, Sheet* sheet)
{
    if (!sheet || comic != _comic.get())
        return;
    if (_comicView)
        _comicView->comicDidDeleteSheet(sheet);
    if (_overview)
        _overview->comicDidDeleteSheet(sheet);
    _sheetsList->removeObject(sheet);
    // The selection is emptied here, not moved to a neighbouring sheet.
    _sheetsController->clearSelection();
    if (CarrouselLink* carrousels = carrouselLink())
        carrousels->comicDidRemoveObject(sheet);
    _announceValidationInputs();
}

void ComicDocument::comicWillAddElement(Comic*, Element*) {}

void ComicDocument::comicDidAddElement(Comic* comic, Element* element)
{
    comicDidAddElementObserve(comic, element, true);
}

// With observe false the element is added in full except that its lock is not watched.
void ComicDocument::comicDidAddElementObserve(Comic* comic, Element* element, bool observe)
{
    if (!element || comic != _comic.get())
        return;
    _elementsList->insertObject(element, int(comic->indexOfElement(element)));
    if (_focusMode)
        _publishSelectionSnapshot();
    const int state = _currentState();
    UndoManager* undo = undoManager();
    const bool undoingOrRedoing = undo && (undo->isUndoing() || undo->isRedoing());
    // A newly added element becomes the selection, by the same transition as a plain click on an
    // unselected one. During undo or redo this happens only if nothing is selected: when three
    // elements come back to an empty selection, the first is selected and the other two leave it
    // alone.
    if (!undoingOrRedoing || _selectedObjects.empty())
        _changeFromState(state, 1, element);
    if (observe)
        _observeLock(element);
    _sheetChanged(element->sheet());
    if (_comicView) {
        _comicView->comicDidAddElement(element);
        // Scrolling follows the view's own notice, so the canvas has been told of the element
        // before its frame is asked for.
        _comicView->scrollRectToVisible(_comicView->convertElementFrameToView(element));
    }
    _announceValidationInputs();
}

void ComicDocument::comicWillRemoveElement(Comic* comic, Element* element)
{
    if (!element || comic != _comic.get())
        return;
    if (_sgl)
        _sgl->comicWillRemoveElement(element);
    // Transition 4 takes one element out of the selection, as a command-click on a selected
    // element does. It runs while the element is still in the list, and before its editor is
    // announced as going.
    if (_selectionContains(element))
        _changeFromState(_currentState(), 4, element);
    if (const auto editor = element->editor())
        _editorLink->comicWillRemoveElement(*editor);
}

void ComicDocument::comicDidRemoveElement(Comic* comic, Element* element)
{
    if (!element || comic != _comic.get())
        return;
    _stopObservingLock(element);
    // Leaving the list also leaves the selection (an element removed without the will-call).
    _elementsList->removeObject(element);
    // The snapshot is published after the list has changed, so in focus mode it no longer counts
    // the removed element.
    if (_focusMode)
        _publishSelectionSnapshot();
    if (_comicView)
        _comicView->comicDidDeleteElement(element);
    if (CarrouselLink* carrousels = carrouselLink())
        carrousels->comicDidRemoveObject(element);
    _sheetChanged(element->sheet());
    _announceValidationInputs();
}

// Unlike the sheet and element calls, the four calls for extras do not compare the comic; without
// a style browser they do nothing.
void ComicDocument::comicWillAddExtra(Comic*, StyledObject* extra)
{
    if (_styleBrowser)
        _styleBrowser->comicWillAddExtra(extra);
}

void ComicDocument::comicDidAddExtra(Comic*, StyledObject* extra)
{
    if (_styleBrowser)
        _styleBrowser->comicDidAddExtra(extra);
}

void ComicDocument::comicWillRemoveExtra(Comic*, StyledObject* extra)
{
    if (_styleBrowser)
        _styleBrowser->comicWillRemoveExtra(extra);
}

void ComicDocument::comicDidRemoveExtra(Comic*, StyledObject* extra)
{
    if (_styleBrowser)
        _styleBrowser->comicDidRemoveExtra(extra);
}

void ComicDocument::contextDidReorderElement(ElementContext* context, Element* element)
{
    // No comic is handed along, so the element's own comic is compared instead.
    if (!element || !_comic || element->comic() != _comic.get())
        return;
    if (_comicView)
        _comicView->elementDidChange(element);
    // Without a context the canvas still hears of the element, but no sheet is dirtied.
    if (context)
        _sheetChanged(context->sheet());
}
