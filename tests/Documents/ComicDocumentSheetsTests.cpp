/*
 * Checks how a comic document manages its sheets: the room and gaps around them, sheets coming in
 * from templates, layouts and other comics, grid pages, adding, deleting, selecting and zooming. A
 * typical case builds a CommandsFixture with a given number of single pages, gives a command to
 * its document and reads the outcome back from its comic. Alerts and log lines are caught by
 * recorder objects that must exist before the command runs. Fixtures are not shared between cases,
 * but the editor factories registered in the last case outlive its fixture, so that case removes
 * them itself.
 */
#include "CommandsTestSupport.h"

#include "Canvas/ElementEditor.h"

#include "Model/Image.h"
#include "Model/Page.h"
#include "Styles/ResourcesManager.h"
#include "Model/PageSettings.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/UndoManager.h"

#include <QDialogButtonBox>
#include <QImage>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Puts a named element on a sheet and registers it with the comic as well, because the sheet's
// elements and the comic's element count are read separately by the cases. The frame uses the same
// coordinates as the sheet's own frame, which is why callers start from MinX or MaxX of that frame
// instead of from zero.
std::shared_ptr<Element> placed(CommandsFixture& f, Sheet* sheet, const Rect& frame, const QString& name)
{
    auto element = makeModelObject<Element>(frame, sheet, f.style);
    element->setObjectName(name);
    element->setInitialized(true);
    sheet->addElement(element);
    f.comic->addElement(element);
    // An added element is selected; the cases select what they need themselves.
    f.document->deselectAll();
    return element;
}

// Builds a loose sheet of 300 by 400 that is not yet among the comic's sheets, so a case can hand
// it to insertLayoutSheets. Its size deliberately has nothing to do with the comic's page size.
std::shared_ptr<Sheet> layoutWithPanels(CommandsFixture& f, int panels)
{
    auto layout = makeModelObject<Sheet>(f.comic.get(), Rect(0, 0, 300, 400),
                                         f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s));
    for (int i = 0; i < panels; ++i) {
        // Panels are 100 high and start 120 apart, at y 10, 130 and 250, which leaves gaps of 20.
        // Three fit into the height of 400; a fourth would end at 470.
        auto panel = makeModelObject<Panel>(f.comic.get(), Rect(10, 10 + 120 * i, 280, 100), layout.get(),
                                            f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s));
        layout->addElement(panel);
    }
    return layout;
}


}

// ---- Questions ----

TEST(ComicDocumentSheets, RoomAroundTheSheetsTable)
{
    // The four expected values stand in the order left, above, right, below. The build function
    // both places the elements and returns the values, since some of them depend on the frames of
    // the fixture's sheets.
    struct Row
    {
        const char* name;
        // Builds the case on a comic of two pages; answers the four expected values.
        std::function<std::array<float, 4>(CommandsFixture&)> build;
    };
    const std::vector<Row> rows{
        {"nothing outside", [](CommandsFixture& f) {
             // An element that lies within its sheet asks for no extra room, so the four sides
             // stay at their minimum of 36.
             placed(f, f.sheet.get(), Rect(MinX(f.sheet->frame()) + 10, 10, 50, 50), u"inside"_s);
             return std::array<float, 4>{36, 36, 36, 36};
         }},
        {"left and above, truncated", [](CommandsFixture& f) {
             const Rect s = f.sheet->frame();
             // The left and upper room drop the fraction: 50.4 units outside give 50 and 80.7 give
             // 80, where rounding would have given 81.
             placed(f, f.sheet.get(), Rect(MinX(s) - 50.4f, 10, 20, 20), u"left"_s);
             placed(f, f.sheet.get(), Rect(MinX(s) + 10, MinY(s) - 80.7f, 20, 20), u"above"_s);
             return std::array<float, 4>{50, 80, 36, 36};
         }},
        {"right of the last sheet and below", [](CommandsFixture& f) {
             auto last = f.comic->sheetAtIndex(f.comic->countOfSheets() - 1);
             const Rect s = last->frame();
             // The right side keeps its fraction, unlike the left one: a distance of 10 plus a
             // width of 40.4 makes 50.4.
             placed(f, last.get(), Rect(MaxX(s) + 10, 10, 40.4f, 20), u"right"_s);
             placed(f, last.get(), Rect(MinX(s) + 10, MaxY(s) + 10, 20, 30), u"below"_s);
             // The element ends 10 + 30 = 40 below the sheet. The room below is measured from the
             // page height of the settings, and 36 remains the lower limit.
             const float below = MaxY(s) + 40 - f.comic->pageSettings()->pageSize().height;
             return std::array<float, 4>{36, 36, 50.4f, std::max(36.0f, below)};
         }},
        {"a sliver of overlap", [](CommandsFixture& f) {
             const Rect s = f.sheet->frame();
             // The element runs from 99.5 left of the sheet's edge to 0.5 inside it. That half
             // unit of overlap is enough for it not to count as lying outside, so the room on the
             // left stays at 36.
             placed(f, f.sheet.get(), Rect(MinX(s) - 99.5f, 10, 100, 20), u"sliver"_s);
             return std::array<float, 4>{36, 36, 36, 36};
         }},
        {"the sliver selected", [](CommandsFixture& f) {
             const Rect s = f.sheet->frame();
             auto e = placed(f, f.sheet.get(), Rect(MinX(s) - 99.5f, 10, 100, 20), u"sliver"_s);
             // Selecting the same element makes its whole frame count despite the overlap, and
             // 99.5 is cut to 99.
             f.select({e.get()});
             f.link->states.clear();  // shown, not editing
             return std::array<float, 4>{99, 36, 36, 36};
         }},
        {"the sliver selected while its editor edits", [](CommandsFixture& f) {
             const Rect s = f.sheet->frame();
             auto e = placed(f, f.sheet.get(), Rect(MinX(s) - 99.5f, 10, 100, 20), u"sliver"_s);
             f.select({e.get()});
             f.link->states[e->editor().get()] = 2;
             // While the editor edits, the bounds reported by the link decide, not the element's
             // frame: -120.9 gives 120 instead of the 99 of the row before, and -40.2 gives 40
             // above.
             f.link->bounds = Rect(-120.9f, -40.2f, 30, 30);
             return std::array<float, 4>{120, 40, 36, 36};
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps elements, selection and link states of one row from
        // widening the room in the next.
        CommandsFixture f(2);
        f.makeView();
        const auto expected = row.build(f);
        EXPECT_FLOAT_EQ(f.document->spaceLeftOfSheets(), expected[0]);
        EXPECT_FLOAT_EQ(f.document->spaceAboveSheets(), expected[1]);
        // Right and below come from subtracting coordinates and may carry a small float error,
        // hence the tolerance. The left and upper values are whole numbers.
        EXPECT_NEAR(f.document->spaceRightOfSheets(), expected[2], 0.01f);
        EXPECT_NEAR(f.document->spaceBelowSheets(), expected[3], 0.01f);
    }

    // An empty comic.
    CommandsFixture empty(0);
    empty.makeView();
    EXPECT_EQ(empty.document->selectedSheet(), nullptr);
    EXPECT_EQ(empty.document->spaceLeftOfSheets(), 36.0f);
    EXPECT_EQ(empty.document->spaceAboveSheets(), 36.0f);
    EXPECT_EQ(empty.document->spaceRightOfSheets(), 36.0f);
    EXPECT_EQ(empty.document->spaceBelowSheets(), 36.0f);
}

// The gap after a sheet depends on the page it ends with: 36 after pages 1 and 3, but 7.2 after
// page 2, which faces page 3. Page indexes count pages and not sheets, so a spread takes up two of
// them.
TEST(ComicDocumentSheets, GapsFollowPageParityAndPagesRunAcrossSpreads)
{
    CommandsFixture f(3);
    EXPECT_FLOAT_EQ(f.document->spaceAfterSheet(f.comic->sheetAtIndex(0).get()), 36.0f);
    EXPECT_FLOAT_EQ(f.document->spaceAfterSheet(f.comic->sheetAtIndex(1).get()), 7.2f);
    EXPECT_FLOAT_EQ(f.document->spaceAfterSheet(f.comic->sheetAtIndex(2).get()), 36.0f);

    CommandsFixture g(1);
    auto spread = g.addSheet(true);
    EXPECT_EQ(g.document->pageAtIndex(0), g.sheet->leftPage().get());
    EXPECT_EQ(g.document->pageAtIndex(1), spread->leftPage().get());
    EXPECT_EQ(g.document->pageAtIndex(2), spread->rightPage().get());
    // One single page and one spread make the indexes 0 to 2; the index just past the end answers
    // null instead of failing.
    EXPECT_EQ(g.document->pageAtIndex(3), nullptr);
    EXPECT_EQ(g.document->countOfPages(), 3);
    EXPECT_EQ(g.document->pages().size(), 3u);
}

// ---- Sheets coming in ----

TEST(ComicDocumentSheets, TemplateSpreadsStartOnEvenPagesAndForeignIndexesAreSkipped)
{
    CommandsFixture f(2);
    auto theme = makeModelObject<Comic>();
    theme->setIsTheme(true);
    theme->insertSheet(theme->newBlankOnePageSheet(), 0);
    theme->insertSheet(theme->newBlankTwoPageSheet(), 1);
    f.comic->setTheme(theme);
    f.settle();

    // After page 2 a spread would start on page 3: a blank page comes first. Indexes of
    // another comic's template are skipped, each with a line.
    LogCapture log;
    // The theme has the sheets 0 and 1, so 7 and -2 are out of range. They must not stop the valid
    // index 1 from being inserted.
    f.document->insertSheetsFromThemeAtIndexes({1, 7, -2}, 2);
    EXPECT_TRUE(log.contains(u"template sheet 7 skipped"_s));
    EXPECT_TRUE(log.contains(u"template sheet -2 skipped"_s));
    // Two pages, the blank page and the spread make four sheets. The blank becomes page 3, so the
    // spread covers pages 4 and 5.
    ASSERT_EQ(f.comic->countOfSheets(), 4);
    EXPECT_FALSE(f.comic->sheetAtIndex(2)->isTwoPageSpread());
    EXPECT_TRUE(f.comic->sheetAtIndex(3)->isTwoPageSpread());
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(3));
    EXPECT_EQ(f.document->selectedElementCount(), 0u);
    EXPECT_EQ(f.comic->numberOfPage(f.comic->sheetAtIndex(3)->leftPage().get()) % 2, 0u);

    // After page 1 a spread may start at once.
    CommandsFixture g(2);
    g.comic->setTheme(theme);
    g.document->insertSheetsFromThemeAtIndexes({1}, 1);
    ASSERT_EQ(g.comic->countOfSheets(), 3);
    EXPECT_TRUE(g.comic->sheetAtIndex(1)->isTwoPageSpread());

    // Before a spread, the menu's template sheet does nothing.
    CommandsFixture h(1);
    h.addSheet(true);
    h.comic->setTheme(theme);
    h.document->selectSheet(h.sheet.get());
    // The spread covers pages 2 and 3. A single page put ahead of it would push it to an odd first
    // page, so the command leaves the comic as it was.
    h.document->insertThemeSheet(theme->sheetAtIndex(0).get());
    EXPECT_EQ(h.comic->countOfSheets(), 2);
    // After the spread it is inserted.
    h.document->selectSheet(h.comic->sheetAtIndex(1).get());
    h.document->insertThemeSheet(theme->sheetAtIndex(0).get());
    EXPECT_EQ(h.comic->countOfSheets(), 3);
    // Three fixtures use this theme, so it may be cleaned no earlier than after the last
    // insertion.
    theme->clean();
}

TEST(ComicDocumentSheets, TwoLayoutsOnAnEmptySheetFillItAndAddASheet)
{
    CommandsFixture f(2);
    auto busy = f.comic->sheetAtIndex(1);
    placed(f, busy.get(), Rect(MinX(busy->frame()) + 10, 10, 20, 20), u"busy"_s);
    auto first = layoutWithPanels(f, 2);
    auto second = layoutWithPanels(f, 1);
    // Sheet 0 has no elements, so the first layout gives its two panels to the existing sheet and
    // does not become a sheet itself. The second layout goes in behind it, which makes three
    // sheets and moves the busy one from index 1 to 2.
    f.document->insertLayoutSheets({first, second}, 0);
    ASSERT_EQ(f.comic->countOfSheets(), 3);
    EXPECT_EQ(f.comic->sheetAtIndex(0), f.sheet);
    EXPECT_EQ(f.sheet->panels().size(), 2u);
    EXPECT_EQ(f.comic->sheetAtIndex(1), second);
    // The layout was built at 300 by 400; on insertion it must take the size of the comic's own
    // sheets.
    EXPECT_EQ(f.comic->sheetAtIndex(1)->frame().size, f.sheet->frame().size);
    EXPECT_EQ(f.comic->sheetAtIndex(2), busy);
    EXPECT_TRUE(f.comic->validate());
    EXPECT_EQ(f.document->selectedElementCount(), 0u);

    // Dropped on a sheet with elements: inserted after it.
    auto third = layoutWithPanels(f, 1);
    // Index 2 is the busy sheet. Because it has an element, its content is left alone and the
    // layout lands at index 3.
    f.document->insertLayoutSheets({third}, 2);
    EXPECT_EQ(f.comic->sheetAtIndex(3), third);
    EXPECT_TRUE(f.comic->validate());
}

TEST(ComicDocumentSheets, ASheetFromAnotherComicTakesThisComicsPageSettings)
{
    CommandsFixture f(1);
    auto other = makeModelObject<Comic>();
    other->pageSettings()->setPageSize(Size(300, 300));
    auto foreign = other->newBlankOnePageSheet();
    ASSERT_NE(foreign->frame().size, f.sheet->frame().size);
    // Preparation comes before insertion and already fits the sheet to the receiving comic's page
    // size, as the comparison below shows while the sheet is still outside that comic.
    f.document->prepareSheetForAddition(foreign.get());
    EXPECT_EQ(foreign->frame().size, f.sheet->frame().size);
    // Index 5 lies past the end of a comic with one sheet, so the sheet is appended at index 1.
    f.document->insertSheet(foreign, 5);
    EXPECT_EQ(f.comic->sheetAtIndex(1), foreign);
    other->clean();
}

// ---- Grid page ----

TEST(ComicDocumentSheets, GridArithmeticTable)
{
    const Rect usable(20, 30, 580, 756);
    // The gutter also runs around the outside, so three columns need four gutters: (580 - 4 * 10)
    // / 3 = 180 wide. Two rows need three: (756 - 3 * 10) / 2 = 363 high.
    const auto frames = ComicDocument::gridPanelFrames(usable, 2, 3, 10);
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 6u);
    EXPECT_EQ(frames->front(), Rect(30, 40, 180, 363));
    // The last panel sits two steps of 190 and one step of 373 beyond the first: 10 + 2 * 190 =
    // 390 across and 10 + 373 = 383 down from the usable corner.
    EXPECT_EQ(frames->back(), Rect(20 + 390, 30 + 383, 180, 363));
    // Every panel inside the usable rectangle, none overlapping.
    for (size_t i = 0; i < frames->size(); ++i) {
        EXPECT_TRUE(ContainsRect(usable, (*frames)[i]));
        for (size_t j = i + 1; j < frames->size(); ++j)
            EXPECT_FALSE(IntersectsRect((*frames)[i], (*frames)[j]));
    }
    // With one panel and no gutter the arithmetic must hand back the usable rectangle unchanged; a
    // gutter of zero is allowed.
    EXPECT_EQ(ComicDocument::gridPanelFrames(usable, 1, 1, 0)->front(), usable);

    struct Refused { const char* name; int rows; int columns; float gutter; };
    // Each row must give an empty result rather than degenerate frames. A gutter of 145 in three
    // columns uses up 4 * 145 = 580, the whole width, and 100 columns without a gutter would be
    // 5.8 wide.
    const Refused refused[] = {
        {"no rows", 0, 3, 10},
        {"negative columns", 2, -1, 10},
        {"negative gutter", 2, 2, -1},
        {"gutter not a number", 2, 2, std::numeric_limits<float>::quiet_NaN()},
        {"gutter infinite", 2, 2, std::numeric_limits<float>::infinity()},
        {"gutter leaves no room", 2, 3, 145},
        {"panels below the minimum", 1, 100, 0},
        {"too many rows", 51, 1, 0},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(ComicDocument::gridPanelFrames(usable, r.rows, r.columns, r.gutter));
    }
    // Through the document: nothing is added, one line says why.
    CommandsFixture f(1);
    LogCapture log;
    EXPECT_FALSE(f.document->addPageWithGrid(0, 2, 10));
    EXPECT_FALSE(f.document->addPageWithGrid(2, 2, 5000));
    EXPECT_EQ(f.comic->countOfSheets(), 1);
    // Exactly one line per refused call: the first fails on zero rows, the second on a gutter
    // larger than the page.
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.contains(u"grid page refused"_s));
}

// Walks the dialog through cancel, refused values, acceptance and reopening. The same dialog
// object serves all of these, which is how entered values survive from one opening to the next.
TEST(ComicDocumentSheets, GridDialogAddsAPageOfPanelsCancelAddsNothingAndValuesStay)
{
    CommandsFixture f(3);
    f.document->selectSheet(f.comic->sheetAtIndex(1).get());
    f.document->addPageWithGridLayout();
    NewPageWithGridDialog* dialog = f.document->newPageWithGridSheet();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());

    // Cancel: nothing.
    f.document->cancelAddPageWithGridLayoutSheet();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(f.comic->countOfSheets(), 3);

    f.document->addPageWithGridLayout();
    EXPECT_EQ(f.document->newPageWithGridSheet(), dialog);
    dialog->rowsField()->setValue(2);
    dialog->columnsField()->setValue(3);
    dialog->gutterField()->setValue(10);
    // The fields hold the limits.
    dialog->rowsField()->setValue(0);
    EXPECT_EQ(dialog->rows(), 1);
    dialog->rowsField()->setValue(2);
    dialog->gutterField()->setValue(-5);
    EXPECT_EQ(dialog->gutter(), 0.0f);
    // Even where a field accepts its own value, the combination can be impossible. A gutter of
    // this size leaves no room for two rows of three panels, so the check covers the three values
    // together and disables OK.
    dialog->gutterField()->setValue(900);
    EXPECT_FALSE(dialog->valuesAreAcceptable());
    EXPECT_FALSE(dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled());
    f.document->okAddPageWithGridLayoutSheet();  // refused: the dialog stays
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(f.comic->countOfSheets(), 3);
    dialog->gutterField()->setValue(10);
    EXPECT_TRUE(dialog->buttons()->button(QDialogButtonBox::Ok)->isEnabled());

    // Taken right before the accepted OK, so that the page and its six panels can be shown to form
    // a single undo step.
    const int steps = f.undo().undoCount();
    f.sounds.clear();
    f.document->okAddPageWithGridLayoutSheet();
    f.settle();
    EXPECT_FALSE(dialog->isVisible());
    ASSERT_EQ(f.comic->countOfSheets(), 4);
    auto page = f.comic->sheetAtIndex(2);
    EXPECT_EQ(f.document->selectedSheet(), page);
    EXPECT_EQ(page->panels().size(), 6u);
    const Rect u = page->usableFrame();
    const auto frames = ComicDocument::gridPanelFrames(u, 2, 3, 10);
    ASSERT_TRUE(frames);
    // Panels must be added in the order gridPanelFrames returns them, since elements and frames
    // are compared by index. The usable frame comes from the new page itself.
    for (size_t i = 0; i < frames->size(); ++i)
        EXPECT_EQ(page->elements()[i]->frame(), (*frames)[i]);
    EXPECT_TRUE(f.sounds.contains(u"Sheet"_s));
    EXPECT_TRUE(f.comic->validate());
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    // One undo has to remove the panels along with the page; otherwise the comic would still count
    // elements that have no sheet.
    f.undo().undo();
    EXPECT_EQ(f.comic->countOfSheets(), 3);
    EXPECT_EQ(f.comic->countOfElements(), 0);

    // The dialog keeps the values last entered.
    f.document->addPageWithGridLayout();
    EXPECT_EQ(dialog->rows(), 2);
    EXPECT_EQ(dialog->columns(), 3);
    EXPECT_EQ(dialog->gutter(), 10.0f);
    f.document->cancelAddPageWithGridLayoutSheet();
}

// ---- Sheet commands ----

TEST(ComicDocumentSheets, AddedSheetsGoAfterTheSelectedSheetAndAreSelected)
{
    CommandsFixture f(3);
    f.document->selectSheet(f.comic->sheetAtIndex(1).get());
    // Cleared after the setup so that the later comparison, which expects exactly one sound, sees
    // what addPage plays and nothing earlier.
    f.sounds.clear();
    const int steps = f.undo().undoCount();
    f.document->addPage();
    f.settle();
    ASSERT_EQ(f.comic->countOfSheets(), 4);
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(2));
    EXPECT_EQ(f.sounds, QStringList{u"Sheet"_s});
    EXPECT_EQ(f.undo().undoCount(), steps + 1);
    f.undo().undo();
    EXPECT_EQ(f.comic->countOfSheets(), 3);
    f.undo().redo();
    EXPECT_EQ(f.comic->countOfSheets(), 4);

    // Selects the last of the four sheets explicitly, so the spread's expected place, index 4,
    // does not depend on what undo and redo left selected.
    f.document->selectSheet(f.comic->sheetAtIndex(3).get());
    f.document->addTwoPageSpread();
    EXPECT_TRUE(f.comic->sheetAtIndex(4)->isTwoPageSpread());
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(4));

    // A comic without sheets gets its first.
    CommandsFixture empty(0);
    empty.document->addPage();
    EXPECT_EQ(empty.comic->countOfSheets(), 1);
    EXPECT_EQ(empty.document->selectedSheet(), empty.comic->sheetAtIndex(0));
}

TEST(ComicDocumentSheets, DeletingSelectsTheNeighbourAndAPageBeforeASpreadIsRefused)
{
    // Declared before both fixtures, so it is destroyed after them. It records for both, which is
    // why the list is checked to be empty before the second fixture provokes an alert.
    RecordingAlerts alerts;
    CommandsFixture f(3);
    auto first = f.comic->sheetAtIndex(0);
    auto last = f.comic->sheetAtIndex(2);
    f.document->selectSheet(last.get());
    f.document->deletePage();
    f.settle();
    EXPECT_EQ(f.comic->countOfSheets(), 2);
    // With no sheet behind the deleted one, the selection falls back to the sheet before it.
    // Deleting the first sheet further down selects the one that moves up to index 0.
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(1));
    f.document->selectSheet(first.get());
    placed(f, first.get(), Rect(MinX(first->frame()) + 5, 5, 20, 20), u"goes"_s);
    f.settle();
    f.document->selectSheet(first.get());
    f.document->deletePage();
    f.settle();
    EXPECT_EQ(f.comic->countOfSheets(), 1);
    EXPECT_EQ(f.comic->countOfElements(), 0);
    EXPECT_EQ(f.document->selectedSheet(), f.comic->sheetAtIndex(0));
    // A single undo restores the sheet together with the element that was on it.
    f.undo().undo();
    EXPECT_EQ(f.comic->countOfSheets(), 2);
    EXPECT_EQ(f.comic->countOfElements(), 1);
    EXPECT_TRUE(alerts.requests.isEmpty());

    // A page with a spread after it stays, with the alert; the spread itself may go.
    CommandsFixture g(1);
    auto spread = g.addSheet(true);
    g.document->selectSheet(g.sheet.get());
    g.document->deletePage();
    // Removing page 1 would move the spread from pages 2 and 3 to 1 and 2, so the count stays at
    // two. Deleting the spread shifts nothing, and the alert count stays at one.
    EXPECT_EQ(g.comic->countOfSheets(), 2);
    ASSERT_EQ(alerts.identifiers(), QStringList{u"UnableToDeletePage"_s});
    EXPECT_EQ(alerts.requests.front().informativeText, LocalizedString(u"TwoPageBlocksDelete"_s));
    EXPECT_EQ(alerts.requests.front().buttons, QStringList{LocalizedString(u"OK"_s)});
    g.document->selectSheet(spread.get());
    g.document->deletePage();
    EXPECT_EQ(g.comic->countOfSheets(), 1);
    EXPECT_EQ(alerts.requests.size(), 1);

    // Nothing selected in the sheets: nothing happens.
    g.document->sheetsController()->clearSelection();
    g.document->deletePage();
    EXPECT_EQ(g.comic->countOfSheets(), 1);
}

TEST(ComicDocumentSheets, SelectingASheetEndsEditingAndRevealsIt)
{
    CommandsFixture f(4);
    ComicView& view = f.makeView();
    auto a = placed(f, f.sheet.get(), Rect(MinX(f.sheet->frame()) + 10, 10, 20, 20), u"a"_s);
    f.select({a.get()});
    ASSERT_TRUE(f.document->editor());
    auto last = f.comic->sheetAtIndex(3);
    f.document->selectSheet(last.get());
    EXPECT_FALSE(f.document->editor());
    EXPECT_EQ(f.document->selectedSheet(), last);
    // Frames are converted to view coordinates before the comparison, because the visible
    // rectangle is given in those. The sheet need not fit completely; it is enough that part of it
    // shows.
    const Rect shown = view.convertRectFromSheet(last->frame(), last.get());
    const Rect visible = view.documentVisibleRect();
    EXPECT_TRUE(IntersectsRect(visible, shown));
    EXPECT_GT(MaxX(visible), MinX(shown));
}

// An image element holds just the id of its picture, and that id belongs to the lender's store.
// Taking in the sheet must therefore also bring the picture into the borrower's store and point
// the element at the new id.
TEST(ComicDocumentSheets, ASheetDroppedFromAnotherDocumentBringsItsPicturesAlong)
{
    RecordingAlerts alerts;
    CommandsFixture other(1);
    other.document->setDisplayName(u"Lender"_s);
    CommandsFixture f(1);
    f.document->setDisplayName(u"Borrower"_s);
    QImage picture(QSize(20, 20), QImage::Format_ARGB32);
    picture.fill(Qt::green);
    const QString path = other.document->filePathInTempFolder(u"lent.png"_s);
    ASSERT_TRUE(picture.save(path));
    const QString uuid = other.document->addImageResource(QUrl::fromLocalFile(path));
    auto image = makeModelObject<Image>(uuid, Rect(10, 10, 20, 20), other.sheet.get(),
                                        other.comic->stylesheet()->styleWithName(StyleNameDefault, u"Image"_s));
    other.sheet->addElement(image);
    other.comic->addElement(image);
    // The copy is what moves over, so the lender keeps its own sheet and image. The cast is needed
    // because copy does not return a Sheet pointer.
    auto copy = std::dynamic_pointer_cast<Sheet>(other.sheet->copy());
    ASSERT_TRUE(copy);
    f.document->prepareSheetForAddition(copy.get());
    f.document->insertSheet(copy, 1);
    ASSERT_EQ(copy->countOfElements(), 1);
    auto taken = qobject_cast<Image*>(copy->elements().front().get());
    ASSERT_TRUE(taken);
    // A changed id alone would not prove the transfer, so the next check also asks which store
    // provides the new id.
    EXPECT_NE(taken->imageID(), uuid);
    EXPECT_EQ(ResourcesManager::sharedResourcesManager().providerForResourceUUID(taken->imageID(), kResourceTypeImage),
              f.document->sharedImageStore());
    EXPECT_TRUE(f.comic->validate());
}

TEST(ComicDocumentSheets, ZoomKeepsTheEditedElementOrTheSelectedSheetInTheMiddle)
{
    // Registration is global and not bound to a fixture. The inner block makes sure that the
    // fixture and its editors are gone before the factories are removed at the end.
    ElementEditor::registerEditors();
    {
        CommandsFixture f(2);
        ComicView& view = f.makeView();
        auto second = f.comic->sheetAtIndex(1);
        f.document->selectSheet(second.get());
        const Rect sheetInView = view.convertRectFromSheet(second->frame(), second.get());
        // With just a sheet selected, the vertical centre alone is replaced: x stays at the 123
        // passed in, while y moves to the middle of the sheet.
        EXPECT_EQ(f.document->adjustCenterOfZoom(Point(123, 456)), Point(123, MidY(sheetInView)));

        f.document->setEditorLink(nullptr);
        auto a = placed(f, second.get(), Rect(MinX(second->frame()) + 100, 200, 80, 40), u"a"_s);
        f.select({a.get()});
        const Rect frame = view.convertElementFrameToView(a.get());
        const Point middle = f.document->adjustCenterOfZoom(Point(123, 456));
        // With an element being edited, both coordinates are replaced, and the point passed in no
        // longer matters.
        EXPECT_NEAR(middle.x, MidX(frame), 0.01f);
        EXPECT_NEAR(middle.y, MidY(frame), 0.01f);
        f.document->deselectAll();
    }
    // Without this, cases that run later in the same process would still find these factories.
    for (const QString& name : {u"Element"_s, u"GroupElement"_s, u"CompoundElement"_s, u"Caption"_s})
        EditorServices::unregisterFactory(name);
}
