// Which menu actions the document allows now, and the check marks of its switches. Commands
// rely on these guards; scripts call the commands without them, so the commands must also cope
// with what the guards exclude.
#include "Documents/ComicDocument.h"

#include "Canvas/SpellChecker.h"

#include "Model/Comic.h"
#include "Model/CompoundElement.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/GroupElement.h"
#include "Model/Image.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Runtime/UndoManager.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {

// Walks the meta-object chain from the object's own class up to the root and compares names, so an
// object of a subclass matches too. The name must be spelled exactly as the meta-object reports
// it, and the object must not be null because it is dereferenced at once.
bool isKindOf(const QObject* object, const QString& className)
{
    // Kept in a local because constData() points into it for the whole loop.
    const QByteArray name = className.toLatin1();
    for (const QMetaObject* meta = object->metaObject(); meta; meta = meta->superClass())
        if (qstrcmp(meta->className(), name.constData()) == 0)
            return true;
    return false;
}

bool pasteboardOffersString()
{
    // Both the clipboard and its data can be null. Either case counts as no text, which turns
    // plain-text pasting off.
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    return data && data->hasText();
}

// Several actions can share one rule, as the four ordering commands do with ZOrder. The switch in
// validateMenuItem has no default branch, so a new rule needs an entry in the table and a case of
// its own; without the case the result keeps its initial values.
enum class Rule {
    Cut, Copy, Paste, Duplicate, PasteAsPlainText, Delete, DeselectAll, SelectAllInDocument, SelectAll, Focus,
    Undo, Redo, DeletePage, SpellChecking, AddPage, AddSpread, InsertThemeSheet, AddPart, AddGridPage,
    FormatComic, AddToExtras, ResetAspect, ResetSize, EditInNixel, ZOrder, Lock, Unlock, Group, Ungroup,
    SmartGuides, SnapToGrid, Always, LockGuides, Zoom, ShowGrid, Print, Export, FYPageLayout, SaveAsTemplate,
    Save,
};

// The table is built on the first call and handed out by reference afterwards. Lookup is by exact
// text, trailing colon included: "copy:" finds its rule, while "copy" finds none and is then
// reported as enabled. A misspelt key therefore opens an action instead of blocking it.
const std::unordered_map<QString, Rule>& rules()
{
    static const std::unordered_map<QString, Rule> table{
        {u"cut:"_s, Rule::Cut},
        {u"copy:"_s, Rule::Copy},
        {u"paste:"_s, Rule::Paste},
        {u"duplicate:"_s, Rule::Duplicate},
        {u"pasteAsPlainText:"_s, Rule::PasteAsPlainText},
        {u"delete:"_s, Rule::Delete},
        {u"deselectAll:"_s, Rule::DeselectAll},
        {u"selectAllInDocument:"_s, Rule::SelectAllInDocument},
        {u"selectAll:"_s, Rule::SelectAll},
        {u"focus:"_s, Rule::Focus},
        {u"fyUndo:"_s, Rule::Undo},
        {u"fyRedo:"_s, Rule::Redo},
        {u"deletePage:"_s, Rule::DeletePage},
        {u"toggleContinuousSpellChecking:"_s, Rule::SpellChecking},
        {u"addPage:"_s, Rule::AddPage},
        {u"addTwoPageSpread:"_s, Rule::AddSpread},
        {u"insertThemeSheet:"_s, Rule::InsertThemeSheet},
        {u"addPartToCompoundElement:"_s, Rule::AddPart},
        {u"addPageWithGridLayout:"_s, Rule::AddGridPage},
        {u"formatComic:"_s, Rule::FormatComic},
        {u"addElementToExtras:"_s, Rule::AddToExtras},
        {u"resetElementsToOriginalAspectRatio:"_s, Rule::ResetAspect},
        {u"resetElementsToOriginalSize:"_s, Rule::ResetSize},
        {u"editImageInNixel:"_s, Rule::EditInNixel},
        {u"bringForward:"_s, Rule::ZOrder},
        {u"bringToFront:"_s, Rule::ZOrder},
        {u"sendBackward:"_s, Rule::ZOrder},
        {u"sendToBack:"_s, Rule::ZOrder},
        {u"lock:"_s, Rule::Lock},
        {u"unlock:"_s, Rule::Unlock},
        {u"group:"_s, Rule::Group},
        {u"ungroup:"_s, Rule::Ungroup},
        {u"enableSmartAlignmentGuides:"_s, Rule::SmartGuides},
        {u"snapToGrid:"_s, Rule::SnapToGrid},
        {u"configureGrid:"_s, Rule::Always},
        {u"addHorizontalGuide:"_s, Rule::Always},
        {u"addVerticalGuide:"_s, Rule::Always},
        {u"clearManualGuides:"_s, Rule::Always},
        {u"lockManualGuides:"_s, Rule::LockGuides},
        {u"zoomToActualSize:"_s, Rule::Zoom},
        {u"zoomToFit:"_s, Rule::Zoom},
        {u"zoomIn:"_s, Rule::Zoom},
        {u"zoomOut:"_s, Rule::Zoom},
        {u"zoomToXPercent:"_s, Rule::Zoom},
        {u"showGrid:"_s, Rule::ShowGrid},
        {u"printDocument:"_s, Rule::Print},
        {u"export:"_s, Rule::Export},
        {u"runFYPageLayout:"_s, Rule::FYPageLayout},
        {u"runPageLayout:"_s, Rule::Always},
        {u"saveDocumentAsTemplate:"_s, Rule::SaveAsTemplate},
        {u"saveDocument:"_s, Rule::Save},
        {u"saveDocumentAs:"_s, Rule::Save},
    };
    return table;
}

}

MenuItemValidation ComicDocument::validateMenuItem(const QString& action)
{
    const auto found = rules().find(action);
    // The document's own actions outside the table are always available.
    if (found == rules().end())
        return {true, std::nullopt, {}};

    // The counts over the selection are taken only by the rules that read them.
    const unsigned n = selectedElementCount();
    // Empty means not counted yet, which is different from a count of zero. l() fills it at most
    // once per validation.
    std::optional<unsigned> lockedCount;
    const auto l = [&] {
        if (!lockedCount)
            lockedCount = unsigned(countOfLockedElements(_selectedObjects));
        return *lockedCount;
    };
    // Passes when at least one selected element is unlocked, not when all are: with three
    // selected, two locked pass (2 < 3) and three locked fail (3 < 3). An empty selection fails.
    const auto someUnlocked = [&] { return n > 0 && l() < n; };
    const bool focus = _focusMode;
    const auto spanning = [&] { return selectionSpansContexts(); };
    // Without a comic both counts are zero, so the rules that need at least one element or sheet
    // turn off without a null check of their own.
    const qsizetype elements = _comic ? _comic->countOfElements() : 0;
    const qsizetype sheets = _comic ? _comic->countOfSheets() : 0;
    const std::shared_ptr<ViewSettings> view = _comic ? _comic->viewSettings() : nullptr;
    const bool loaded = resourcesLoaded();
    // n is tested first, so front() is reached only when there is exactly one selected element.
    const auto single = [&](auto test) { return n == 1 && test(_selectedObjects.front().get()); };

    MenuItemValidation result;
    switch (found->second) {
    // Adds to the conditions of Copy that focus mode is off and that something in the selection is
    // unlocked.
    case Rule::Cut: result.enabled = !focus && someUnlocked() && n >= 1 && !spanning(); break;
    case Rule::Copy: result.enabled = n >= 1 && !spanning(); break;
    case Rule::Paste: result.enabled = !focus; break;
    case Rule::Duplicate: result.enabled = !focus && someUnlocked(); break;
    case Rule::PasteAsPlainText: result.enabled = !focus && pasteboardOffersString(); break;
    case Rule::Delete: result.enabled = !focus && someUnlocked(); break;
    case Rule::DeselectAll: result.enabled = !focus && n >= 1; break;
    case Rule::SelectAllInDocument: result.enabled = !focus && elements >= 1; break;
    case Rule::SelectAll: result.enabled = !focus && elements >= 1 && !spanning(); break;
    // Being in focus mode does not disable this item, unlike the editing rules, so it can still be
    // chosen while its check mark is on.
    case Rule::Focus:
        result.enabled = !_spraying && n >= 1;
        result.checked = focus;
        break;
    case Rule::Undo: result.enabled = _isUndoable(); break;
    case Rule::Redo: result.enabled = _isRedoable(); break;
    // Needs more than one sheet, so the guard refuses to delete the last one.
    case Rule::DeletePage:
        result.enabled = !_spraying && !focus && !_sheetsController->selectedRows().isEmpty() && sheets > 1;
        break;
    case Rule::SpellChecking:
        result.enabled = SpellChecker::shared().isAvailable();
        // Missing view settings give an explicit false here, not an unset mark.
        result.checked = view && view->checkSpelling();
        result.reason = SpellChecker::shared().unavailableReason();
        break;
    case Rule::AddPage: result.enabled = !focus; break;
    // Only an odd page count passes: 1 or 3 pages allow a spread, 0 or 2 do not.
    case Rule::AddSpread: result.enabled = !focus && _comic && _comic->countOfPages() % 2 == 1; break;
    case Rule::InsertThemeSheet: result.enabled = !focus; break;
    case Rule::AddPart:
        result.enabled = !focus && single([](Element* e) { return isKindOf(e, u"CompoundElement"_s); });
        break;
    case Rule::AddGridPage: result.enabled = !focus && _noTwoPageSpreadAfterSheet(selectedSheet().get()); break;
    case Rule::FormatComic: result.enabled = !focus; break;
    case Rule::AddToExtras: result.enabled = _selectionIsComprisedOfElementsInClass(u"Image"_s); break;
    case Rule::ResetAspect: result.enabled = !_selectionIsAtOriginalAspectRatio(); break;
    case Rule::ResetSize: result.enabled = !_selectionIsAtOriginalSize(); break;
    case Rule::EditInNixel: result.enabled = _selectionIsEditableInNixel(); break;
    case Rule::ZOrder:
    case Rule::Lock: result.enabled = someUnlocked(); break;
    case Rule::Unlock: result.enabled = n >= 1 && l() >= 1; break;
    case Rule::Group: result.enabled = selectionCanBeGrouped(); break;
    // With exactly one element selected, someUnlocked() means that the group itself is not locked.
    case Rule::Ungroup:
        result.enabled = someUnlocked() && single([](Element* e) { return isKindOf(e, u"GroupElement"_s); });
        break;
    case Rule::SmartGuides:
        result.enabled = true;
        result.checked = view && view->sglEnabled();
        break;
    case Rule::SnapToGrid:
        result.enabled = true;
        result.checked = view && view->snapEnabled();
        break;
    case Rule::Always: result.enabled = true; break;
    case Rule::LockGuides:
        result.enabled = true;
        result.checked = view && view->manualGuidesLocked();
        break;
    case Rule::Zoom: result.enabled = sheets >= 1; break;
    case Rule::ShowGrid:
        result.enabled = true;
        result.checked = view && view->gridEnabled();
        break;
    case Rule::Print: result.enabled = !_spraying && loaded; break;
    // Nothing to offer until an export host is installed.
    case Rule::Export: result.enabled = loaded && hasExportSheetOpener(); break;
    case Rule::FYPageLayout: result.enabled = !_spraying; break;
    case Rule::SaveAsTemplate: result.enabled = loaded; break;
    case Rule::Save: result.enabled = loaded && _comic != nullptr; break;
    }
    return result;
}

// The empty selection is refused explicitly, because the loop alone would let it pass and enable
// the action with nothing to work on.
bool ComicDocument::_selectionIsComprisedOfElementsInClass(const QString& className) const
{
    if (_selectedObjects.empty())
        return false;
    for (const auto& element : _selectedObjects)
        if (!isKindOf(element.get(), className))
            return false;
    return true;
}

bool ComicDocument::_selectionIsEditableInNixel()
{
    // The size test comes first because front() on an empty selection is undefined.
    if (_selectedObjects.size() != 1 || !_selectedObjects.front()->isImage())
        return false;
    const auto editor = _selectedObjects.front()->editor();
    return editor && _editorLink->canOpenInNixel(*editor);
}

// Elements that are not images are passed over, so an empty selection or one without images counts
// as original. The menu rule negates the answer: one resized image among five elements enables the
// reset, while five elements without an image leave it off.
bool ComicDocument::_selectionIsAtOriginalSize() const
{
    for (const auto& element : _selectedObjects)
        if (const auto* image = qobject_cast<const Image*>(element.get()); image && !image->atOriginalSize())
            return false;
    return true;
}

// Treats empty and image-free selections as _selectionIsAtOriginalSize() does, so this reset is
// off for them too.
bool ComicDocument::_selectionIsAtOriginalAspectRatio() const
{
    for (const auto& element : _selectedObjects)
        if (const auto* image = qobject_cast<const Image*>(element.get()); image && !image->atOriginalAspectRatio())
            return false;
    return true;
}

// Spraying blocks undo whatever the undo manager holds, and a missing undo manager counts as
// nothing to undo.
bool ComicDocument::_isUndoable()
{
    return !_spraying && undoManager() && undoManager()->canUndo();
}

bool ComicDocument::_isRedoable()
{
    return !_spraying && undoManager() && undoManager()->canRedo();
}

// Stricter than the rules built on someUnlocked(): a single locked element is enough to refuse.
// The size test also guarantees an element for the front() call below.
bool ComicDocument::selectionCanBeGrouped() const
{
    if (_selectedObjects.size() < 2 || countOfLockedElements(_selectedObjects) > 0 || selectionSpansContexts())
        return false;
    // Selections that span contexts were refused above, so the first element's context stands for
    // all of them. It has to be a sheet, and a missing context refuses the group.
    const ElementContext* context = _selectedObjects.front()->context();
    if (!context || !context->isSheet())
        return false;
    // The new group is one level by itself, and only the deepest container adds to it, not the
    // sum. Plain elements alone give 1; two containers with a nesting of 1 and 2 give max(1, 2, 3)
    // = 3, which must not exceed kMaxNesting.
    int nesting = 1;
    for (const std::shared_ptr<Element>& element : _selectedObjects) {
        // isElementContext() has to vouch for the type, since static_cast checks nothing at run
        // time.
        if (element->isElementContext())
            nesting = std::max(nesting, 1 + static_cast<const ElementContext&>(*element).containerNesting());
    }
    return nesting <= GroupElement::kMaxNesting;
}

// Scans the sheets in order and fails on the first spread behind the given one. With sheets A, B
// and C where only B is a spread, A fails and B passes. A null sheet is never met in the list, so
// it passes, as does a document without a comic.
bool ComicDocument::_noTwoPageSpreadAfterSheet(const Sheet* sheet) const
{
    if (!_comic)
        return true;
    bool passed = false;
    for (const auto& candidate : _comic->sheets()) {
        // Tested before the mark is set below, so the given sheet being a spread itself does not
        // count.
        if (passed && candidate->isTwoPageSpread())
            return false;
        if (candidate.get() == sheet)
            passed = true;
    }
    return true;
}
