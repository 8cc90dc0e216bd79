// How the comic is viewed and arranged: the switches of the guides and the grid, manual guides
// across the middle of the page, the grid's settings, aligning and spreading several elements,
// and the export sheet. View settings are only written here; the canvas, the guides and the grid
// follow them.
#include "Documents/ComicDocument.h"

#include "Canvas/GridSnapper.h"
#include "Canvas/MultiEditor.h"
#include "Documents/ComicWindow.h"
#include "Documents/WindowPaneServices.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"

using namespace Qt::StringLiterals;

namespace {

ComicDocument::ExportSheetOpener& exportSheetOpener()
{
    static ComicDocument::ExportSheetOpener opener;
    return opener;
}

const SelectionInspectorPane* selectionInspector(const ComicDocument& document)
{
    const ComicWindow* window = document.window();
    return window ? dynamic_cast<const SelectionInspectorPane*>(window->paneController(WindowPane::SelectionInspector))
                  : nullptr;
}

}

// ---- Switches ----

void ComicDocument::enableSmartAlignmentGuides(bool senderState)
{
    if (const auto settings = viewSettings())
        settings->setSglEnabled(!senderState);
}

void ComicDocument::snapToGrid(bool senderState)
{
    if (const auto settings = viewSettings())
        settings->setSnapEnabled(!senderState);
}

void ComicDocument::showGrid(bool senderState)
{
    if (const auto settings = viewSettings())
        settings->setGridEnabled(!senderState);
}

void ComicDocument::lockManualGuides(bool senderState)
{
    if (const auto settings = viewSettings())
        settings->setManualGuidesLocked(!senderState);
}

// ---- Manual guides ----

// Guides are kept in the coordinates of a page, whose trim ends at x = 0 (a spread's right page
// gets them moved by its left page's width): the middle of the trim is half a page width to the
// left of that edge and half a page height below the top bleed.
void ComicDocument::addHorizontalGuide()
{
    const auto settings = viewSettings();
    const auto page = _comic ? _comic->pageSettings() : nullptr;
    if (settings && page)
        settings->addHorizontalGuide(QVariant(page->bleedTopMargin() + page->height() * 0.5f));
}

void ComicDocument::addVerticalGuide()
{
    const auto settings = viewSettings();
    const auto page = _comic ? _comic->pageSettings() : nullptr;
    if (settings && page)
        settings->addVerticalGuide(QVariant(page->bleedLeftMargin() - page->bleedRightMargin() - page->width() * 0.5f));
}

void ComicDocument::clearManualGuides()
{
    if (const auto settings = viewSettings())
        settings->clearManualGuides();
}

void ComicDocument::configureGrid()
{
    if (_gs)
        _gs->run();
}

// ---- Full screen ----

void ComicDocument::toggleFullScreenMode()
{
    if (ComicWindow* shown = window())
        shown->setWindowState(shown->windowState() ^ Qt::WindowFullScreen);
}

// ---- Align and spread ----

void ComicDocument::_arrangeSelection(int command)
{
    // Several elements only: their editor is then the multi-editor.
    if (_currentState() != 2 || !_editor || !_editorLink)
        return;
    const SelectionInspectorPane* inspector = selectionInspector(*this);
    const SelectionInspectorPane neutral;
    const SelectionInspectorPane& options = inspector ? *inspector : neutral;
    const auto arrange = ArrangeCommand(command);
    const bool horizontalOption = arrange == ArrangeCommand::SpreadHorizontally || arrange == ArrangeCommand::AlignVertically;
    _editorLink->arrange(*_editor, arrange,
                         horizontalOption ? options.horizontalAlignmentOption() : options.verticalAlignmentOption());
}

void ComicDocument::spreadHorizontally()
{
    _arrangeSelection(int(ArrangeCommand::SpreadHorizontally));
}

void ComicDocument::spreadVertically()
{
    _arrangeSelection(int(ArrangeCommand::SpreadVertically));
}

void ComicDocument::alignVertically()
{
    _arrangeSelection(int(ArrangeCommand::AlignVertically));
}

void ComicDocument::alignHorizontally()
{
    _arrangeSelection(int(ArrangeCommand::AlignHorizontally));
}

// ---- Export ----

void ComicDocument::setExportSheetOpener(ExportSheetOpener opener)
{
    exportSheetOpener() = std::move(opener);
}

bool ComicDocument::hasExportSheetOpener()
{
    return bool(exportSheetOpener());
}

void ComicDocument::exportDocument(QObject* sender)
{
    // The export sheet keeps itself alive while it runs; the document holds no reference.
    if (!exportSheetOpener()) {
        logFailure(u"no export host is installed: \"%1\" cannot be exported"_s.arg(displayName()));
        return;
    }
    exportSheetOpener()(*this, sender);
}

// Only the canvas's editor of several elements arranges; any other editor does nothing.
void EditorLink::arrange(EditorServices& editor, ArrangeCommand command, int option)
{
    auto* multi = dynamic_cast<MultiEditor*>(&editor);
    if (!multi)
        return;
    switch (command) {
    case ArrangeCommand::AlignVertically: multi->alignVerticallyTo(option); break;
    case ArrangeCommand::AlignHorizontally: multi->alignHorizontallyTo(option); break;
    case ArrangeCommand::SpreadHorizontally: multi->spreadHorizontallyTo(option); break;
    case ArrangeCommand::SpreadVertically: multi->spreadVerticallyTo(option); break;
    }
}
