// The document's side of the canvas benchmarks, as little as the canvas needs: a real comic
// and its sheets, every other question answered with nothing. Programs override what they
// measure (editors, snapping, pages).
#pragma once

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Sheet.h"

#include <memory>
#include <vector>

// Answers from two places: the comic member gives settings and sheet indexes, the sheets vector
// gives counts and lookups. Whoever fills them must add the same sheets to both in the same order,
// or indexOfSheet and sheetAtIndex will disagree.
class BenchDocumentBase : public ComicViewDelegate, public DocumentServices
{
public:
    // The same 36 as the four outer spaces below, so the spacing is constant and does not depend
    // on any setting.
    float spaceAfterSheet(Sheet*) override { return 36; }
    void updateTrackingAreas() override {}
    // False from these four handlers means the document did not take the event.
    bool processKeyDownInView(ComicView*, const CanvasEvent&) override { return false; }
    bool processMouseDownInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    bool processMouseUpInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    bool processMouseDraggedInView(ComicView*, Point, const CanvasEvent&) override { return false; }
    void addCursorRectsInView(ComicView*) override {}
    void drawRectAfterElements(QPainter&, const Rect&, ComicView*) override {}
    void addElementFromPrototype(const std::shared_ptr<Element>&, const Rect&, Sheet*, Element*) override {}
    void addElement(const std::shared_ptr<Element>&, Sheet*) override {}
    void moveElement(Element*, ElementContext*, bool) override {}
    // There is no range check: the index must lie between 0 and countOfSheets() - 1, and a
    // negative one would turn into a huge unsigned value.
    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override { return sheets[size_t(index)]; }
    qsizetype indexOfSheet(const Sheet* sheet) override { return comic.indexOfSheet(sheet); }
    void insertSheetsFromThemeAtIndexes(const QList<int>&, qsizetype) override {}
    void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>&, qsizetype) override {}
    Page* pageAtIndex(qsizetype) override { return nullptr; }
    Point adjustCenterOfZoom(Point point) override { return point; }
    void openStyleCarrouselForElement(Element*) override {}
    void openResourceCarrouselForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void openResourcePaletteForElement(Element*, StyledObject*, const QString&, const QString&) override {}
    void addPartToCompoundElement(Element*) override {}
    bool addImageAtPath(const QString&, Point, Sheet*, bool) override { return false; }
    bool addImageWithData(const QByteArray&, Point, Sheet*, const QString&) override { return false; }
    bool userAcceptsDropOfImage(Element*, Element*, int*) override { return false; }
    void style(StyleDef*, const QString&, const QVariant&) override {}
    Qt::DropAction draggingUpdated(QDragMoveEvent*, Sheet*, Element*) override { return Qt::IgnoreAction; }
    float spaceBelowSheets() override { return 36; }
    float spaceRightOfSheets() override { return 36; }
    float spaceAboveSheets() override { return 36; }
    float spaceLeftOfSheets() override { return 36; }
    GridSnapper* grid() override { return nullptr; }
    SmartGuideLiner* sgl() override { return nullptr; }
    // The comic's own settings object is handed out, so a scale set through the comic is what the
    // canvas gets when it asks here.
    std::shared_ptr<ViewSettings> viewSettings() override { return comic.viewSettings(); }
    std::shared_ptr<PageSettings> pageSettings() override { return comic.pageSettings(); }
    QItemSelectionModel* elementsController() override { return nullptr; }
    // The first sheet counts as selected for the whole run; with no sheets the answer is null.
    std::shared_ptr<Sheet> selectedSheet() override { return sheets.empty() ? nullptr : sheets.front(); }
    QItemSelectionModel* sheetsController() override { return nullptr; }
    qsizetype countOfSheets() override { return qsizetype(sheets.size()); }
    // One page is counted per sheet, but pageAtIndex answers null for all of them, so a program
    // that needs page objects must override that method.
    qsizetype countOfPages() override { return qsizetype(sheets.size()); }
    UndoManager* undoManager() override { return nullptr; }
    // Nothing is held back from drawing. A program that wants areas outside the view left out must
    // override this, as CanvasBench::BenchDocument does.
    bool shouldRedrawRect(const Rect&, Sheet*) override { return true; }

    Comic comic;
    std::vector<std::shared_ptr<Sheet>> sheets;  // the comic's, kept for quick answers
};
