// What the canvas and the page strip ask of the document about sheets, pages and settings.
// Mouse, key and drop handling belong to the document's input handling; until it answers, the
// canvas gets the neutral answers below (nothing handled, nothing dropped).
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
    return sheet && sheet->numberOfLastPage() % 2 == 0 ? kSpaceAfterEvenSheet : kSpaceAfterOddSheet;
}

void ComicDocument::updateTrackingAreas()
{
    if (_comicView)
        _comicView->update();
}

bool ComicDocument::processKeyDownInView(ComicView*, const CanvasEvent&) { return false; }
bool ComicDocument::processMouseDownInView(ComicView*, Point, const CanvasEvent&) { return false; }
bool ComicDocument::processMouseUpInView(ComicView*, Point, const CanvasEvent&) { return false; }
bool ComicDocument::processMouseDraggedInView(ComicView*, Point, const CanvasEvent&) { return false; }
void ComicDocument::addCursorRectsInView(ComicView*) {}
void ComicDocument::drawRectAfterElements(QPainter&, const Rect&, ComicView*) {}
void ComicDocument::addElementFromPrototype(const std::shared_ptr<Element>&, const Rect&, Sheet*, Element*) {}

void ComicDocument::addElement(const std::shared_ptr<Element>& element, Sheet* sheet)
{
    if (element && sheet && _comic && _comic->containsSheet(sheet))
        sheet->addElement(element);
}

void ComicDocument::moveElement(Element* element, ElementContext* context, bool)
{
    if (element && context && _comic && element->comic() == _comic.get())
        _comic->moveElementToContext(element, context);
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

Point ComicDocument::adjustCenterOfZoom(Point point)
{
    if (_editor && !_selectedObjects.empty()) {
        // The middle of what is edited: the editor's frame, turned as the editor is.
        const auto* editor = dynamic_cast<const Editor*>(_editor.get());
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

void ComicDocument::openStyleCarrouselForElement(Element*) {}
void ComicDocument::openResourceCarrouselForElement(Element*, StyledObject*, const QString&, const QString&) {}
void ComicDocument::openResourcePaletteForElement(Element*, StyledObject*, const QString&, const QString&) {}
bool ComicDocument::addImageAtPath(const QString&, Point, Sheet*, bool) { return false; }
bool ComicDocument::addImageWithData(const QByteArray&, Point, Sheet*, const QString&) { return false; }

bool ComicDocument::userAcceptsDropOfImage(Element*, Element*, int* replacedIndex)
{
    if (replacedIndex)
        *replacedIndex = -1;
    return false;
}

Qt::DropAction ComicDocument::draggingUpdated(QDragMoveEvent*, Sheet*, Element*) { return Qt::IgnoreAction; }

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
    _updateEditorFrames();
}

void ComicDocument::openStyleCarrouselForSheet(Sheet*) {}

std::vector<std::shared_ptr<Page>> ComicDocument::pages()
{
    return _comic ? _comic->pages() : std::vector<std::shared_ptr<Page>>{};
}
