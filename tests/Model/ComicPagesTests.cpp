/*
 * Covers the pages of a comic: how sheets map to page numbers, what size new blank sheets take,
 * where a spread may go and how sheets are copied from a template. Numbers start at 1 and follow
 * the order of the sheets, with a spread taking two, left before right. The comic caches them, so
 * tests ask for a number, change the sheets and ask again, or ask from several threads at once.
 * Blank sheets come from the comic but are not part of it until insertSheet is called.
 */
#include "ComicTestSupport.h"

#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Platform/Core/Log.h"

#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

namespace {

// A comic of sheets made from a pattern: 1 a one-page sheet, 2 a spread.
std::vector<std::shared_ptr<Sheet>> fill(Comic& comic, const std::vector<int>& pattern)
{
    std::vector<std::shared_ptr<Sheet>> made;
    for (int pages : pattern) {
        auto sheet = pages == 2 ? comic.newBlankTwoPageSheet() : comic.newBlankOnePageSheet();
        // Appends at the current end, so a second call extends the comic. The returned list holds
        // only the sheets made by this call.
        comic.insertSheet(sheet, comic.countOfSheets());
        made.push_back(sheet);
    }
    return made;
}

}

TEST(ComicPages, SheetsAndSpreadsCountTheirPages)
{
    auto comic = makeModelObject<Comic>();
    const auto sheets = fill(*comic, {1, 2, 1});
    EXPECT_EQ(comic->countOfPages(), 4u);
    const auto pages = comic->pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], sheets[0]->leftPage());
    EXPECT_EQ(pages[1], sheets[1]->leftPage());
    EXPECT_EQ(pages[2], sheets[1]->rightPage());
    EXPECT_EQ(pages[3], sheets[2]->leftPage());
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(comic->numberOfPage(pages[i].get()), unsigned(i + 1));
    // This sheet was made by the comic but not inserted, so its page has no number. Page numbers
    // start at 1, yet the answer is a large constant, not 0.
    EXPECT_EQ(comic->numberOfPage(comic->newBlankOnePageSheet()->leftPage().get()), Comic::kPageNotFound);
    EXPECT_EQ(Comic::kPageNotFound, 2147483647u);
}

// The cache goes with every insertion: the old first page becomes page 2.
TEST(ComicPages, InsertingAtTheFrontRenumbers)
{
    auto comic = makeModelObject<Comic>();
    const auto sheets = fill(*comic, {1});
    // Asking here fills the cache. Without this call the later answer would be computed fresh, and
    // a stale number after the insertion would go unnoticed.
    EXPECT_EQ(comic->numberOfPage(sheets[0]->leftPage().get()), 1u);
    comic->insertSheet(comic->newBlankOnePageSheet(), 0);
    EXPECT_EQ(comic->numberOfPage(sheets[0]->leftPage().get()), 2u);
    comic->deleteSheet(comic->sheetAtIndex(0).get());
    EXPECT_EQ(comic->numberOfPage(sheets[0]->leftPage().get()), 1u);
}

TEST(ComicPages, BlankSheetsTakeThePageSizeWithBleed)
{
    auto comic = makeModelObject<Comic>();
    comic->pageSettings()->setBleedLeftMargin(9);
    comic->pageSettings()->setBleedRightMargin(9);
    comic->pageSettings()->setBleedTopMargin(9);
    comic->pageSettings()->setBleedBottomMargin(9);
    auto one = comic->newBlankOnePageSheet();
    auto two = comic->newBlankTwoPageSheet();
    // The page is 612 by 792 and 9 of bleed lies on each side: 612 + 18 = 630 and 792 + 18 = 810.
    // A spread has bleed on its outer edges only, so its width is 2 * 612 + 18 = 1242.
    EXPECT_EQ(one->size(), Size(630, 810));
    EXPECT_EQ(two->size(), Size(1242, 810));
    EXPECT_FALSE(one->isTwoPageSpread());
    EXPECT_TRUE(two->isTwoPageSpread());
    EXPECT_EQ(one->style(), comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s));
    EXPECT_EQ(comic->countOfSheets(), 0);
}

TEST(ComicPages, WhereASpreadMayFollow)
{
    auto comic = makeModelObject<Comic>();
    LogCapture log;
    // An empty comic has no sheet to follow. The answer is no, and the question is logged.
    EXPECT_FALSE(comic->willAcceptTwoPageSheetAtIndex(0));
    EXPECT_EQ(log.lines().size(), 1);

    fill(*comic, {1});
    EXPECT_TRUE(comic->willAcceptTwoPageSheetAtIndex(0));   // after page 1
    fill(*comic, {1});
    EXPECT_FALSE(comic->willAcceptTwoPageSheetAtIndex(1));  // after page 2
    EXPECT_FALSE(comic->willAcceptTwoPageSheetAtIndex(9));  // beyond the end: the last sheet
    EXPECT_TRUE(comic->willAcceptTwoPageSheetAtIndex(0));
    // The third sheet covers pages 3 and 4. It accepts a spread after it although it ends on an
    // even page, as the refused second sheet does, so page parity alone does not decide.
    fill(*comic, {2});
    EXPECT_TRUE(comic->willAcceptTwoPageSheetAtIndex(2));   // a spread
}

TEST(ComicPages, ExportAnswersFollowThePageSettings)
{
    auto comic = makeModelObject<Comic>();
    // Four different values, so an answer wired to the wrong margin would fail.
    comic->pageSettings()->setLeftMargin(10);
    comic->pageSettings()->setRightMargin(11);
    comic->pageSettings()->setTopMargin(12);
    comic->pageSettings()->setBottomMargin(13);
    EXPECT_EQ(comic->leftMargin(), 10.0f);
    EXPECT_EQ(comic->rightMargin(), 11.0f);
    EXPECT_EQ(comic->topMargin(), 12.0f);
    EXPECT_EQ(comic->bottomMargin(), 13.0f);
    EXPECT_EQ(comic->pageSize(), Size(612, 792));
    EXPECT_EQ(comic->orientation(), comic->pageSettings()->orientation());
}

// Workers drawing page tags ask for numbers while the cache fills.
TEST(ComicPages, PageNumbersFromSeveralThreads)
{
    auto comic = makeModelObject<Comic>();
    fill(*comic, std::vector<int>(60, 1));
    const auto pages = comic->pages();
    std::vector<QFuture<bool>> runs;
    for (int t = 0; t < 4; ++t)
        runs.push_back(QtConcurrent::run([&, t] {
            bool right = true;
            for (int round = 0; round < 20; ++round)
                for (size_t i = 0; i < pages.size(); ++i) {
                    // 7 shares no factor with 60, so each round visits each page once, out of
                    // order. The offset starts the threads at 0, 13, 26 and 39. The page at index
                    // k must have number k + 1, for instance 14 for thread 1 at i = 0.
                    const size_t k = (i * 7 + size_t(t) * 13) % pages.size();
                    right = right && comic->numberOfPage(pages[k].get()) == unsigned(k + 1);
                }
            return right;
        }));
    // result() waits for the run to finish. The tasks hold comic and pages by reference, so these
    // must not go out of scope earlier.
    for (auto& run : runs)
        EXPECT_TRUE(run.result());
}

TEST(ComicPages, SheetsCopiedFromTheTemplate)
{
    auto theme = makeModelObject<Comic>();
    auto sheet = theme->newBlankOnePageSheet();
    theme->insertSheet(sheet, 0);
    auto panel = makeModelObject<ElementContext>(Rect(10, 10, 300, 300), sheet.get(),
                                                 theme->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s));
    sheet->addElement(panel);
    auto photo = makeModelObject<Element>(Rect(1, 1, 20, 20), panel.get(), nullptr);
    panel->addElement(photo);

    ComicFixture f;
    auto comic = makeModelObject<Comic>(theme, QUrl(), &f.document);
    // Set to differ from the template's page size, so the size of the copied sheet shows which
    // settings were used.
    comic->pageSettings()->setPageSize(Size(500, 700));
    auto copy = comic->addSheetInThemeAtIndex(0, 0);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, sheet);
    EXPECT_EQ(copy->comic(), comic.get());
    EXPECT_EQ(copy->size(), Size(500, 700));
    // The panel and the photo nested in it were copied along with the sheet.
    EXPECT_EQ(comic->countOfElements(), 2);
    // The copy's style is the one of the same name in this comic's stylesheet. Pointing at the
    // template's style would let edits here leak into the template.
    EXPECT_EQ(copy->style(), comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s));
    EXPECT_EQ(theme->countOfSheets(), 1);

    LogCapture log;
    // Template and comic hold one sheet each, so 3 and 9 are out of range. The calls return null,
    // log one line apiece and insert nothing.
    EXPECT_FALSE(comic->addSheetInThemeAtIndex(3, 0));
    EXPECT_FALSE(comic->addSheetInThemeAtIndex(0, 9));
    EXPECT_EQ(log.lines().size(), 2);
    EXPECT_EQ(comic->countOfSheets(), 1);
    comic->clean();
    comic->setDocument(nullptr);
}
