// The document's side of the sheets the canvas and the page strip show: the room left around
// the row of sheets for elements hanging outside them, sheets entering from another document,
// template sheets and layouts dropped on the canvas, and the page filled with a grid of panels.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/PageSettings.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace Qt::StringLiterals;

namespace {

// The least room on each of the four sides, so sheets with nothing hanging outside them still get
// a border.
constexpr float kMinimumRoomAroundSheets = 36.0f;

}

// ---- Room around the sheets ----

Rect ComicDocument::_frameToAddToSpaceForElement(Element* element)
{
    if (!element || !_comicView)
        return ZeroRect;
    // A selected element asks for room wherever it lies, even inside its sheet; an unselected one
    // must be wholly outside. ZeroRect means that no room is asked for.
    if (_selectionContains(element))
        return _roomFrameOfSelected(element);
    return _roomFrameOfUnselected(element);
}

Rect ComicDocument::_roomFrameOfSelected(Element* element)
{
    // While the element is being edited its editor's bounds on the canvas count in place of its
    // frame, as the two can differ.
    const std::shared_ptr<EditorServices> editor = element->editor();
    if (editor && _editorLink->editingState(*editor) != 0)
        return _editorLink->canvasBounds(*editor);
    return _comicView->convertElementFrameToView(element);
}

Rect ComicDocument::_roomFrameOfUnselected(Element* element)
{
    // An element with no context, or with one that is not a sheet, has no sheet to hang outside of
    // and asks for nothing.
    ElementContext* context = element->context();
    if (!context || !context->isSheet())
        return ZeroRect;
    // Only elements lying wholly outside their sheet ask for room.
    if (IntersectsRect(element->frame(), context->frame()))
        return ZeroRect;
    return _comicView->convertElementFrameToView(element);
}

ComicDocument::RoomAroundSheets ComicDocument::_roomAroundSheets()
{
    // One pass over the comic's elements gathers the overshoot on all four sides. It applies the
    // same rules as _frameToAddToSpaceForElement, with the selection and the sheet frames looked
    // up beforehand, so a change to the rules has to be made in both places.
    RoomAroundSheets room;
    if (!_comic || !_comicView)
        return room;
    // Starting from zero makes these record overshoot only. A frame whose left edge is at 50
    // leaves minX at 0, and one at -80.5 sets it to -80.5.
    float minX = 0;
    float minY = 0;
    float beyondRight = 0;
    float beyondBottom = 0;
    float right = 0;
    // The sheets' frames, read once: the flat list runs sheet by sheet, so the last one found
    // answers most elements.
    const std::vector<std::shared_ptr<Sheet>> sheets = _comic->sheets();
    std::vector<std::pair<const ElementContext*, Rect>> sheetFrames;
    sheetFrames.reserve(sheets.size());
    for (const auto& sheet : sheets)
        sheetFrames.emplace_back(sheet.get(), sheet->frame());
    // The row's right edge is that of the last sheet, in view coordinates. With no sheets it stays
    // 0, and back() must not be called on the empty list.
    if (!sheets.empty())
        right = MaxX(_comicView->convertRectFromSheet(sheetFrames.back().second, sheets.back().get()));
    const std::shared_ptr<PageSettings> settings = _comic->pageSettings();
    const float bottom = settings ? settings->pageSize().height : 0;
    // A set keeps the test for each element cheap; searching the selection list instead would cost
    // elements times selected objects.
    std::unordered_set<const Element*> selected;
    for (const auto& element : _selectedObjects)
        selected.insert(element.get());
    // Points into sheetFrames, which must therefore not grow or shrink from here on.
    const std::pair<const ElementContext*, Rect>* lastSheet = nullptr;
    const auto frameOfSheet = [&](const ElementContext* context) -> const Rect* {
        if (lastSheet && lastSheet->first == context)
            return &lastSheet->second;
        for (const auto& entry : sheetFrames)
            if (entry.first == context) {
                lastSheet = &entry;
                return &entry.second;
            }
        // A context that is not one of the comic's sheets gives null, and the loop below then
        // passes the element over.
        return nullptr;
    };
    const auto add = [&](const Rect& frame) {
        minX = std::min(minX, MinX(frame));
        minY = std::min(minY, MinY(frame));
        beyondRight = std::max(beyondRight, MaxX(frame) - right);
        beyondBottom = std::max(beyondBottom, MaxY(frame) - bottom);
    };
    for (const auto& element : _comic->elements()) {
        if (!selected.empty() && selected.contains(element.get())) {
            const Rect frame = _roomFrameOfSelected(element.get());
            if (frame != ZeroRect)
                add(frame);
            continue;
        }
        // Unselected: only elements placed on a sheet and lying wholly outside it ask.
        const ElementContext* context = element->context();
        const Rect* sheetFrame = context ? frameOfSheet(context) : nullptr;
        if (!sheetFrame || IntersectsRect(element->frame(), *sheetFrame))
            continue;
        add(_comicView->convertElementFrameToView(element.get()));
    }
    // The fraction is cut off before the floor applies: a minX of -80.5 gives 80, while -20 gives
    // the minimum of 36.
    room.left = std::max(kMinimumRoomAroundSheets, std::trunc(std::abs(minX)));
    room.above = std::max(kMinimumRoomAroundSheets, std::trunc(std::abs(minY)));
    // Without sheets, right is 0 and beyondRight would be the full distance from the origin
    // instead of an overshoot, so the minimum is used.
    room.right = sheets.empty() ? kMinimumRoomAroundSheets : std::max(kMinimumRoomAroundSheets, beyondRight);
    room.below = std::max(kMinimumRoomAroundSheets, beyondBottom);
    return room;
}

// ---- Holding the canvas's bounds ----

ComicDocument::BoundsHold::BoundsHold(ComicDocument& document) : _view(document._comicView)
{
    if (!_view)
        return;
    // The earlier state is kept so that holds can nest: one made while a drag or an outer hold is
    // in progress finds the flag set, and its destructor leaves it set for the outer one to clear.
    _wasHeld = _view->dragInProgress();
    _view->setDragInProgress(true);
}

ComicDocument::BoundsHold::~BoundsHold()
{
    if (_view && !_wasHeld)
        _view->setDragInProgress(false);
}

void ComicDocument::_holdBoundsDuringUndo()
{
    // Undo and redo announce their start and end in separate signals, so the hold cannot be a
    // local variable as it is in the insert methods; a member carries it from one signal to the
    // other. Each call connects anew, so call this once for an undo manager.
    UndoManager* undo = undoManager();
    if (!undo)
        return;
    const auto hold = [this] { _undoBoundsHold = std::make_unique<BoundsHold>(*this); };
    const auto release = [this] { _undoBoundsHold.reset(); };
    connect(undo, &UndoManager::willUndo, this, hold);
    connect(undo, &UndoManager::willRedo, this, hold);
    connect(undo, &UndoManager::didUndo, this, release);
    connect(undo, &UndoManager::didRedo, this, release);
}

// Each of these four getters walks all the elements again. Code that needs several sides should
// call _roomAroundSheets once and read them from its result.
float ComicDocument::spaceLeftOfSheets() { return _roomAroundSheets().left; }
float ComicDocument::spaceAboveSheets() { return _roomAroundSheets().above; }
float ComicDocument::spaceRightOfSheets() { return _roomAroundSheets().right; }
float ComicDocument::spaceBelowSheets() { return _roomAroundSheets().below; }

Rect ComicDocument::convertRectToSheet(const Rect& rect, Sheet* sheet)
{
    return _comicView ? _comicView->convertRectToSheet(rect, sheet) : rect;
}

// ---- Sheets coming in ----

void ComicDocument::prepareSheetForAddition(Sheet* sheet)
{
    if (!sheet || !_comic || !_comic->pageSettings())
        return;
    // Fits the sheet to this comic's page settings. insertSheet does not call this, so a sheet
    // made for other settings has to be prepared before it is inserted.
    sheet->updateForNewPageSettings(*_comic->pageSettings());
}

void ComicDocument::insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index)
{
    if (!_comic || !sheet)
        return;
    // An index out of range is pulled in: a negative one puts the sheet first, one past the end
    // appends it.
    _comic->insertSheet(sheet, std::clamp<qsizetype>(index, 0, _comic->countOfSheets()));
    // Pictures of a sheet from another document become this document's own.
    const std::vector<std::shared_ptr<Element>> elements = sheet->elements();
    // The loop runs over its own copy of the list, so it holds even if adjusting an element
    // changes what the sheet contains.
    for (const auto& element : elements)
        _adjustPastedElementContent(element.get());
    _updateEditorFrames();
}

void ComicDocument::insertSheetsFromThemeAtIndexes(const QList<int>& indexes, qsizetype proposedIndex)
{
    if (!_comic)
        return;
    const std::shared_ptr<Comic> theme = _comic->theme();
    const qsizetype available = theme ? theme->countOfSheets() : 0;
    // Sorted and freed of duplicates, the sheets enter in template order and once each: {3, 1, 3}
    // adds sheet 1 and then sheet 3.
    QList<int> ordered = indexes;
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    qsizetype at = std::clamp<qsizetype>(proposedIndex, 0, _comic->countOfSheets());
    std::shared_ptr<Sheet> last;
    // Held until the method returns, so the canvas keeps its bounds through the whole series of
    // insertions.
    const BoundsHold hold(*this);
    for (int t : ordered) {
        // Indexes come from a drag, possibly out of another comic's template.
        if (t < 0 || t >= available) {
            logFailure(u"template sheet %1 skipped: the template has %2 sheets"_s.arg(t).arg(available));
            continue;
        }
        // A spread must start on an even page: the sheet before the insertion point decides.
        if (theme->sheetAtIndex(t)->isTwoPageSpread()) {
            // Index 0 has no sheet before it and is refused outright. A spread dropped into an
            // empty comic thus gets a blank page at 0 and goes in at 1 itself, and the next sheet
            // follows at 2.
            const bool accepted = at > 0 && _comic->willAcceptTwoPageSheetAtIndex(at - 1);
            if (!accepted) {
                _comic->insertSheet(_comic->newBlankOnePageSheet(), at);
                ++at;
            }
        }
        // If the comic adds nothing, at and last stay as they are, and the next template sheet
        // takes this place.
        if (const std::shared_ptr<Sheet> added = _comic->addSheetInThemeAtIndex(t, at)) {
            last = added;
            ++at;
        }
    }
    // Only the last sheet added ends up selected. If none was added, the selection is left empty.
    deselectAll();
    if (last)
        selectSheet(last.get());
}

void ComicDocument::insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>& sheets, qsizetype proposedIndex)
{
    if (!_comic || !_comic->pageSettings())
        return;
    const PageSettings& settings = *_comic->pageSettings();
    const BoundsHold hold(*this);
    qsizetype at = std::clamp<qsizetype>(proposedIndex, 0, _comic->countOfSheets());
    std::shared_ptr<Sheet> reused;
    // The index names the sheet dropped on. An empty one is filled by the first layout; one with
    // elements is left alone and the layouts go after it. Dropping two layouts on index 2 uses 2
    // and 3 if that sheet is empty, otherwise 3 and 4.
    if (at < _comic->countOfSheets()) {
        const std::shared_ptr<Sheet> target = _comic->sheetAtIndex(at);
        if (target->countOfElements() == 0)
            reused = target;
        else
            ++at;
    }
    bool first = true;
    for (const auto& layout : sheets) {
        if (!layout)
            continue;
        // The layout objects passed in are altered here, and unless its panels are copied into the
        // reused sheet, the layout itself becomes a sheet of the comic. Callers must hand over
        // sheets they do not need unchanged.
        layout->setComic(_comic.get());
        layout->updateForNewPageSettings(settings, true);
        if (first && reused) {
            for (const auto& panel : layout->panelsInReadOrder()) {
                const auto copy = std::dynamic_pointer_cast<Panel>(panel->copy());
                if (!copy)
                    continue;
                // The copy gets its sheet and comic first, so it already belongs to both when its
                // style is adjusted.
                copy->establishContext(reused.get());
                copy->setComic(_comic.get());
                _comic->adjustStyleOfNewObject(copy.get());
                // A panel has to be in both lists, the sheet's own and the comic's flat one.
                // _roomAroundSheets, for one, walks only the flat list and would miss a panel left
                // out of it.
                reused->addElement(copy);
                _comic->addElement(copy);
            }
        } else {
            _comic->insertSheet(layout, std::min(at, _comic->countOfSheets()));
        }
        // Cleared only after a real layout; a null entry skipped above does not use up the empty
        // sheet.
        first = false;
        ++at;
    }
    deselectAll();
}

// ---- Grid page ----

std::optional<std::vector<Rect>> ComicDocument::gridPanelFrames(const Rect& usable, int rows, int columns,
                                                                 float gutter)
{
    // The gutter test is written as a negation because NaN fails every comparison and would slip
    // through gutter < 0. The cell limits also bound the sums and the reservation below.
    if (rows < 1 || columns < 1 || !(gutter >= 0) || !std::isfinite(gutter) || rows > kMaximumGridCells
        || columns > kMaximumGridCells)
        return std::nullopt;
    // There is one gutter more than there are columns, as the outer edges get one too. A width of
    // 500 with 3 columns and a gutter of 20 gives (500 - 80) / 3 = 140, with panels at 20, 180 and
    // 340; the last ends at 480.
    const float width = (Width(usable) - float(columns + 1) * gutter) / float(columns);
    const float height = (Height(usable) - float(rows + 1) * gutter) / float(rows);
    if (!(width >= kElementMinimumSize) || !(height >= kElementMinimumSize))
        return std::nullopt;
    std::vector<Rect> frames;
    frames.reserve(size_t(rows) * size_t(columns));
    // Frames come out row by row and left to right, and addPageWithGrid creates the panels in that
    // order.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            frames.emplace_back(MinX(usable) + float(c) * width + float(c + 1) * gutter,
                                MinY(usable) + float(r) * height + float(r + 1) * gutter, width, height);
    return frames;
}

std::shared_ptr<Sheet> ComicDocument::addPageWithGrid(int rows, int columns, float gutter)
{
    if (!_comic)
        return nullptr;
    const std::shared_ptr<Sheet> sheet = _comic->newBlankOnePageSheet();
    if (!sheet)
        return nullptr;
    // The grid is worked out before the sheet enters the comic, so refused values leave the comic
    // as it was.
    const auto frames = gridPanelFrames(sheet->usableFrame(), rows, columns, gutter);
    if (!frames) {
        logFailure(u"grid page refused: %1 rows, %2 columns and a gutter of %3 leave the panels no room"_s.arg(rows)
                         .arg(columns)
                         .arg(gutter));
        return nullptr;
    }
    const BoundsHold hold(*this);
    _coreAddSheet(sheet);
    // Without a stylesheet the panels are created with a null style.
    const std::shared_ptr<StyleDef> style =
        _comic->stylesheet() ? _comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s) : nullptr;
    for (const Rect& frame : *frames) {
        const auto panel = makeModelObject<Panel>(_comic.get(), frame, sheet.get(), style);
        sheet->addElement(panel);
        _comic->addElement(panel);
    }
    return sheet;
}

void ComicDocument::addNewPageWithGridLayoutDidEnd(int returnCode)
{
    if (returnCode != 1 || !_newPageWithGridSheet)
        return;
    // The dialog is already closed here, but the document keeps it, so its values can still be
    // read.
    addPageWithGrid(_newPageWithGridSheet->rows(), _newPageWithGridSheet->columns(), _newPageWithGridSheet->gutter());
}
