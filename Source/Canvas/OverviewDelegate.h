// What the page strip asks and tells its document. Like the canvas, the strip keeps no model
// state of its own: sheets, pages, the selection and the permission to drag all come through
// here, and selections, moves and insertions go back through here. The document implements it
// (the export sheet's strip too); the strip never includes document code.
//
// Members that the canvas's delegate also declares carry the same signatures, so one document
// class answers both with one override.
#pragma once

#include <QtGlobal>

#include <memory>
#include <vector>

class Page;
class PageSettings;
class QItemSelectionModel;
class Sheet;

class OverviewDelegate
{
public:
    virtual ~OverviewDelegate() = default;

    // Nil outside the list.
    virtual std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) = 0;
    // -1 when the sheet is not in the comic.
    virtual qsizetype indexOfSheet(const Sheet* sheet) = 0;
    // Clicks, the start of a drag and drops.
    virtual void selectSheet(Sheet* sheet) = 0;
    // A sheet of this comic dropped elsewhere in the strip: it ends at to (counted without it).
    virtual void moveSheetAtIndex(qsizetype from, qsizetype to) = 0;
    // A sheet of another comic entering the strip: the document adapts it to its page settings.
    virtual void prepareSheetForAddition(Sheet* sheet) = 0;
    // A sheet of another comic dropped on the strip.
    virtual void insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index) = 0;
    // A click on the style handle of the selected sheet.
    virtual void openStyleCarrouselForSheet(Sheet* sheet) = 0;
    virtual std::shared_ptr<PageSettings> pageSettings() = 0;
    // Nil when nothing is selected.
    virtual std::shared_ptr<Sheet> selectedSheet() = 0;
    // The selection of the sheets, followed by the strip; nil while the document has none.
    virtual QItemSelectionModel* sheetsController() = 0;
    // False while a mode (the spray can) takes the clicks: no selection, carrousel or drag.
    virtual bool dragReorderAllowed() = 0;
    virtual std::vector<std::shared_ptr<Page>> pages() = 0;
    virtual qsizetype countOfPages() = 0;
    virtual qsizetype countOfSheets() = 0;
};
