// What the canvas and the page strip ask of the document about sheets, pages and settings.
// Presses, keys and the overlay are in ComicDocument+Mouse.cpp, drops in ComicDocument+Drops.cpp,
// carrousels in ComicDocument+Carrousels.cpp.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Canvas/Editor.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"

#include <algorithm>

namespace {

constexpr float kSpaceAfterOddSheet = 36.0f;
constexpr float kSpaceAfterEvenSheet = 7.2f;

}

float ComicDocument::spaceAfterSheet(Sheet* sheet)
{
    // The parity of the sheet's last page picks the gap: 7.2 after a sheet ending on page 2, 36
    // after one ending on page 3. A null sheet gets the wide gap.
    return sheet && sheet->numberOfLastPage() % 2 == 0 ? kSpaceAfterEvenSheet : kSpaceAfterOddSheet;
}

std::shared_ptr<Sheet> ComicDocument::sheetAtIndex(qsizetype index)
{
    if (!_comic || index < 0 || index >= _comic->countOfSheets())
        return nullptr;
    return _comic->sheetAtIndex(index);
}

qsizetype ComicDocument::indexOfSheet(const Sheet* sheet)
{
    return _comic ? _comic->indexOfSheet(sheet) : -1;
}

// Counts pages sheet by sheet, left before right, and skips a side that has no page. If the first
// sheet has only a right page, that page is index 0 and the next sheet's left page is index 1. An
// index past the last page gives null.
Page* ComicDocument::pageAtIndex(qsizetype index)
{
    if (!_comic || index < 0)
        return nullptr;
    qsizetype running = 0;
    for (const auto& sheet : _comic->sheets()) {
        for (const auto& page : {sheet->leftPage(), sheet->rightPage()}) {
            if (!page)
                continue;
            if (running == index)
                return page.get();
            ++running;
        }
    }
    return nullptr;
}

// While something selected is being edited, the given point is ignored and the zoom centres on the
// editor. Otherwise x is kept and y moves to the middle of the selected sheet; without a sheet or
// canvas the point comes back unchanged.
Point ComicDocument::adjustCenterOfZoom(Point point)
{
    if (_editor && !_selectedObjects.empty()) {
        // The middle of what is edited: the editor's frame, turned as the editor is.
        const auto* editor = dynamic_cast<const Editor*>(_editor.get());
        // An editor that is not an Editor cannot give its turned bounds itself, so the link is
        // asked.
        const Rect bounds = editor ? editor->boundsOfRectFromEditor(editor->frame(), editor->center())
                                   : _editorLink->canvasBounds(*_editor);
        return Point{MidX(bounds), MidY(bounds)};
    }
    const std::shared_ptr<Sheet> sheet = selectedSheet();
    if (!sheet || !_comicView)
        return point;
    const Rect frame = sheet->frame();
    const Point center = _comicView->convertPointFromSheet(Point{MidX(frame), MidY(frame)}, sheet.get());
    return Point{point.x, center.y};
}


std::shared_ptr<ViewSettings> ComicDocument::viewSettings()
{
    return _comic ? _comic->viewSettings() : nullptr;
}

std::shared_ptr<PageSettings> ComicDocument::pageSettings()
{
    return _comic ? _comic->pageSettings() : nullptr;
}

qsizetype ComicDocument::countOfSheets()
{
    return _comic ? _comic->countOfSheets() : 0;
}

qsizetype ComicDocument::countOfPages()
{
    return _comic ? qsizetype(_comic->countOfPages()) : 0;
}

// ---- The page strip ----

void ComicDocument::moveSheetAtIndex(qsizetype from, qsizetype to)
{
    if (!_comic)
        return;
    _comic->moveSheetAtIndex(from, to);
    // Open editors must follow their sheet to its new place.
    _updateEditorFrames();
}


std::vector<std::shared_ptr<Page>> ComicDocument::pages()
{
    return _comic ? _comic->pages() : std::vector<std::shared_ptr<Page>>{};
}
