// The document's commands that add and delete sheets: a page, a two-page spread, a page with a
// grid of panels chosen in a small dialog, a sheet of the comic's template, and the deletion of
// the selected sheet. A one-page sheet may be deleted, and a grid page inserted, only where no
// spread follows it: the spreads after it would otherwise start on an odd page.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Documents/Alerts.h"
#include "Documents/NewPageWithGridDialog.h"
#include "Documents/ObjectListModel.h"
#include "Model/Comic.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Platform/Core/Bundle.h"

#include <QDialogButtonBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString kSheetSound = u"Sheet"_s;

}

// Both ways in end with the new sheet selected. With a selection the sheet goes right after it
// through insertSheet, which also adjusts the sheet's elements and the editor frames; with none it
// is appended straight to the comic.
void ComicDocument::_coreAddSheet(const std::shared_ptr<Sheet>& sheet)
{
    if (!_comic || !sheet)
        return;
    if (const std::shared_ptr<Sheet> selected = selectedSheet())
        insertSheet(sheet, _comic->indexOfSheet(selected.get()) + 1);
    else
        _comic->addSheet(sheet);
    // Selecting the new sheet makes it the anchor for the next one. With index 2 selected, two
    // adds land at 3 and then 4, in the order they were asked for.
    selectSheet(sheet.get());
    _playSound(kSheetSound);
}

void ComicDocument::addPage()
{
    if (_comic)
        _coreAddSheet(_comic->newBlankOnePageSheet());
}

void ComicDocument::addTwoPageSpread()
{
    if (_comic)
        _coreAddSheet(_comic->newBlankTwoPageSheet());
}

void ComicDocument::addPageWithGridLayout(QWidget* window)
{
    if (!_comic)
        return;
    // The dialog is built once and reused. The connections belong inside this branch: made on each
    // opening they would pile up, and one OK would insert several pages.
    if (!_newPageWithGridSheet) {
        _newPageWithGridSheet = new NewPageWithGridDialog(window ? window : _comicView ? _comicView->window() : nullptr);
        connect(_newPageWithGridSheet, &NewPageWithGridDialog::okClicked, this,
                &ComicDocument::okAddPageWithGridLayoutSheet);
        connect(_newPageWithGridSheet, &NewPageWithGridDialog::cancelClicked, this,
                &ComicDocument::cancelAddPageWithGridLayoutSheet);
        connect(_newPageWithGridSheet, &QDialog::finished, this,
                [this](int code) { addNewPageWithGridLayoutDidEnd(code); });
    }
    // Taken afresh at each opening, since the page settings may have changed while the dialog was
    // kept. A width of 600 with side margins of 36 leaves 528 for the panels.
    if (const std::shared_ptr<PageSettings> settings = _comic->pageSettings()) {
        const Size size = settings->pageSizeIncludingBleed();
        _newPageWithGridSheet->setUsableSize(Size(size.width - settings->leftMargin() - settings->rightMargin(),
                                                  size.height - settings->topMargin() - settings->bottomMargin()));
    }
    // open() returns at once. The page is added later, when finished carries the result to
    // addNewPageWithGridLayoutDidEnd.
    _newPageWithGridSheet->open();
}

void ComicDocument::okAddPageWithGridLayoutSheet()
{
    if (!_newPageWithGridSheet || !_newPageWithGridSheet->isVisible())
        return;
    // The dialog's own limits hold OK back; a click that comes anyway adds nothing.
    if (!_newPageWithGridSheet->valuesAreAcceptable())
        return;
    // The code 1 is what addNewPageWithGridLayoutDidEnd takes as consent; the 0 passed on cancel
    // makes it return without adding a page.
    _newPageWithGridSheet->done(1);
}

void ComicDocument::cancelAddPageWithGridLayoutSheet()
{
    if (_newPageWithGridSheet && _newPageWithGridSheet->isVisible())
        _newPageWithGridSheet->done(0);
}

void ComicDocument::insertThemeSheet(Sheet* templateSheet)
{
    if (!_comic || !templateSheet)
        return;
    const std::shared_ptr<Sheet> selected = selectedSheet();
    if (!_noTwoPageSpreadAfterSheet(selected.get()))
        return;
    const std::shared_ptr<Comic> theme = _comic->theme();
    // The sheet is looked up in this comic's own template, and a negative position, for a sheet
    // that is not part of it, ends the command.
    const qsizetype t = theme ? theme->indexOfSheet(templateSheet) : -1;
    if (t < 0)
        return;
    const qsizetype at = selected ? _comic->indexOfSheet(selected.get()) + 1 : _comic->countOfSheets();
    insertSheetsFromThemeAtIndexes({int(t)}, at);
    // insertSheetsFromThemeAtIndexes leaves the last added sheet selected; this drops that
    // selection, so unlike _coreAddSheet the command ends with nothing selected.
    deselectAll();
}

void ComicDocument::deletePage()
{
    if (!_comic)
        return;
    const QModelIndexList rows = _sheetsController->selectedRows();
    if (rows.isEmpty())
        return;
    // Only the first selected row counts. The list hands back an untyped object, so it must still
    // be one of the comic's sheets before anything is asked of it.
    auto* selected = static_cast<Sheet*>(_sheetsList->objectAt(rows.first().row()));
    if (!selected || !_comic->containsSheet(selected))
        return;
    // A spread takes two pages away and leaves the later ones on their odd or even side. A single
    // page shifts them by one: with a spread on pages 4 and 5, deleting page 3 would make it start
    // on page 3.
    if (selected->isTwoPageSpread() || _noTwoPageSpreadAfterSheet(selected)) {
        // The index has to be read while the sheet is still in the comic.
        const qsizetype index = _comic->indexOfSheet(selected);
        _comic->deleteSheet(selected);
        const qsizetype left = _comic->countOfSheets();
        // The sheet that moves into the gap is selected, or the last one if the end was deleted:
        // index 4 of five sheets gives min(4, 3) = 3. An emptied comic selects nothing.
        if (left > 0)
            selectSheet(_comic->sheetAtIndex(std::min(index, left - 1)).get());
        return;
    }
    AlertRequest request;
    request.identifier = u"UnableToDeletePage"_s;
    request.messageText = LocalizedString(u"UnableToDeletePage"_s);
    request.informativeText = LocalizedString(u"TwoPageBlocksDelete"_s);
    request.buttons = {LocalizedString(u"OK"_s)};
    request.style = AlertStyle::Warning;
    Alerts::run(request);
}
