// A small document for the page strip tests: a real comic with undo, the strip's delegate
// answered the way a document answers it (with every call recorded), and a strip whose drags
// are played by the test instead of the window system.
#pragma once

#include "Canvas/Overview.h"
#include "Canvas/OverviewDelegate.h"
#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Sheet.h"
#include "Platform/Runtime/UndoManager.h"

#include <QImage>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class FakeStripDocument : public OverviewDelegate, public DocumentServices
{
public:
    FakeStripDocument();
    ~FakeStripDocument() override;

    // ---- Building the comic (sheets render no contents image by themselves) ----

    std::shared_ptr<Sheet> addSheet();
    std::shared_ptr<Sheet> addSpread();
    // A contents image of one colour.
    static void setContents(Sheet& sheet, const QColor& colour);
    // The comic as document XML.
    QByteArray xml() const;
    // Ends the current event: what was registered becomes one undo step.
    static void settle();

    // ---- OverviewDelegate ----

    std::shared_ptr<Sheet> sheetAtIndex(qsizetype index) override { return comic->sheetAtIndex(index); }
    qsizetype indexOfSheet(const Sheet* sheet) override { return comic->indexOfSheet(sheet); }
    void selectSheet(Sheet* sheet) override;
    void moveSheetAtIndex(qsizetype from, qsizetype to) override;
    void prepareSheetForAddition(Sheet* sheet) override;
    void insertSheet(const std::shared_ptr<Sheet>& sheet, qsizetype index) override;
    void openStyleCarrouselForSheet(Sheet* sheet) override;
    std::shared_ptr<PageSettings> pageSettings() override { return comic->pageSettings(); }
    std::shared_ptr<Sheet> selectedSheet() override;
    QItemSelectionModel* sheetsController() override { return &selection; }
    bool dragReorderAllowed() override { return !sprayCanMode; }
    std::vector<std::shared_ptr<Page>> pages() override { return comic->pages(); }
    qsizetype countOfPages() override { return qsizetype(comic->countOfPages()); }
    qsizetype countOfSheets() override { return comic->countOfSheets(); }

    // ---- DocumentServices ----

    UndoManager* undoManager() override { return &undo; }
    void comicDidAddSheet(Comic*, Sheet* sheet) override;
    void comicDidRemoveSheet(Comic*, Sheet* sheet) override;

    // "select <index>", "move <from> <to>", "prepare", "insert <index>", "carrousel <index>";
    // an index of -1 for a sheet not in the comic.
    QStringList calls;
    bool sprayCanMode = false;
    Overview* strip = nullptr;
    UndoManager undo;
    QStandardItemModel rows;
    QItemSelectionModel selection{&rows};
    std::shared_ptr<Comic> comic;

private:
    void _syncRows();
    Sheet* _selected = nullptr;
};

// A strip that records the rectangles it is asked to redraw and hands its drags to the test.
class TestOverview : public Overview
{
public:
    void setNeedsDisplayInRect(const Rect& rect) override
    {
        invalidated.push_back(rect);
        Overview::setNeedsDisplayInRect(rect);
    }

    std::vector<Rect> invalidated;
    // Plays the drag; the answer is what the drop did. Without it a drag ends at once.
    std::function<Qt::DropAction(QDrag&)> playDrag;
    int dragsStarted = 0;

protected:
    Qt::DropAction execDrag(QDrag& drag) override
    {
        ++dragsStarted;
        return playDrag ? playDrag(drag) : Qt::IgnoreAction;
    }
};

// A document with a strip of the given viewport size, shown off screen, following the document.
struct StripFixture
{
    explicit StripFixture(QSize viewport = QSize(500, 120));
    ~StripFixture();

    // The viewport as the user sees it, through the paint event.
    QImage grab();
    // Strip points to viewport points and back.
    QPoint toViewport(Point point) const;
    // A point in the thumbnail of the sheet at the index / on its page numbers.
    Point thumbnailPoint(qsizetype index);
    Point pageNumberPoint(qsizetype index);
    void click(Point point);
    // The pointer moves there without a button held.
    void hover(Point point);
    // Presses on the sheet's page numbers: the drag runs the scenario.
    void dragSheet(qsizetype index, const std::function<void()>& scenario);

    // Synthetic drag events at strip points; each answers whether the strip accepted it.
    bool enter(const QMimeData* data, Point point, Qt::DropAction* action = nullptr);
    bool move(const QMimeData* data, Point point, Qt::DropAction* action = nullptr);
    bool drop(const QMimeData* data, Point point);
    void leave();
    // A point inside the slot that the drop would take at the index, by the slots' running ends.
    Point pointForSlot(qsizetype index);

    FakeStripDocument document;
    TestOverview strip;
    // The data of the drag running now (a drag that started in the strip).
    const QMimeData* dragData = nullptr;
};

std::shared_ptr<DWImage> solidImage(Size size, const QColor& colour);
