// Pages: the frames derived from the page settings, coding, and the page marks as pixels.
#include "Model/Comic.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "ModelTestSupport.h"
#include "Platform/Drawing/PaintingState.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Bleeds
{
    float left, right, top, bottom;
};

void setBleeds(PageSettings& settings, Bleeds b)
{
    settings.setBleedLeftMargin(b.left);
    settings.setBleedRightMargin(b.right);
    settings.setBleedTopMargin(b.top);
    settings.setBleedBottomMargin(b.bottom);
}

void setMargins(PageSettings& settings, float left, float right, float top, float bottom)
{
    settings.setLeftMargin(left);
    settings.setRightMargin(right);
    settings.setTopMargin(top);
    settings.setBottomMargin(bottom);
}

// A sheet made the way the comic makes blank sheets: page size with bleed, or a spread of twice
// the page width plus the two outer bleeds.
std::shared_ptr<Sheet> makeSheet(Comic& comic, bool spread)
{
    const PageSettings& settings = *comic.pageSettings();
    Size size = settings.pageSizeIncludingBleed();
    if (spread)
        size.width = 2 * size.width - (settings.bleedLeftMargin() + settings.bleedRightMargin());
    auto sheet = makeModelObject<Sheet>(size, &comic, nullptr);
    sheet->setLeftPage(std::make_shared<Page>());
    if (spread)
        sheet->setRightPage(std::make_shared<Page>());
    return sheet;
}

void expectRect(const Rect& actual, const Rect& expected, const char* what)
{
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-3) << what;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-3) << what;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-3) << what;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-3) << what;
}

// A picture of a part of the sheet's coordinates at `scale` pixels per point, on grey.
struct Canvas
{
    Canvas(const Rect& area, float scale, bool toScreen = true)
        : image(int(area.size.width * scale), int(area.size.height * scale), QImage::Format_ARGB32_Premultiplied),
          area(area), scale(scale)
    {
        image.fill(QColor(128, 128, 128));
        painter.begin(&image);
        PaintingState::setDrawingToScreen(painter, toScreen);
        painter.scale(scale, scale);
        painter.translate(-area.origin.x, -area.origin.y);
    }
    ~Canvas()
    {
        if (painter.isActive())
            finish();
    }
    void finish()
    {
        PaintingState::forget(painter);
        painter.end();
    }
    // The pixel at a point of the sheet.
    QColor at(float x, float y) const
    {
        return image.pixelColor(int((x - area.origin.x) * scale), int((y - area.origin.y) * scale));
    }
    bool isBackground(float x, float y) const { return at(x, y) == QColor(128, 128, 128); }

    QImage image;
    QPainter painter;
    Rect area;
    float scale;
};

}  // namespace

// Every page's four frames, worked out by hand from the page size, the (uneven) bleeds and the
// margins, for one-page sheets and spreads with and without bleed.
TEST(Page, FramesFollowThePageSettings)
{
    struct Case
    {
        const char* name;
        bool spread;
        Bleeds bleeds;
        Rect sheet;
        Rect frame[2], bleed[2], trim[2], safe[2];
    };
    const Case cases[] = {
        {"one page, no bleed", false, {0, 0, 0, 0}, {-612, 0, 612, 792},
         {{-612, 0, 612, 792}}, {{-612, 0, 612, 792}}, {{-612, 0, 612, 792}}, {{-594, 20, 582, 756}}},
        {"one page, bleed", false, {9, 5, 7, 3}, {-617, 0, 626, 802},
         {{-617, 0, 626, 802}}, {{-617, 0, 626, 802}}, {{-608, 7, 612, 792}}, {{-590, 27, 582, 756}}},
        {"spread, no bleed", true, {0, 0, 0, 0}, {-612, 0, 1224, 792},
         {{-612, 0, 612, 792}, {0, 0, 612, 792}},
         {{-612, 0, 612, 792}, {0, 0, 612, 792}},
         {{-612, 0, 612, 792}, {0, 0, 612, 792}},
         {{-594, 20, 582, 756}, {18, 20, 582, 756}}},
        {"spread, bleed", true, {9, 5, 7, 3}, {-621, 0, 1238, 802},
         {{-621, 0, 621, 802}, {0, 0, 617, 802}},
         {{-621, 0, 626, 802}, {-9, 0, 626, 802}},
         {{-612, 7, 612, 792}, {0, 7, 612, 792}},
         {{-594, 27, 582, 756}, {18, 27, 582, 756}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Comic comic;
        setMargins(*comic.pageSettings(), 18, 12, 20, 16);
        setBleeds(*comic.pageSettings(), c.bleeds);
        const auto sheet = makeSheet(comic, c.spread);
        expectRect(sheet->frame(), c.sheet, "sheet");
        const std::shared_ptr<Page> pages[] = {sheet->leftPage(), sheet->rightPage()};
        for (int i = 0; i < (c.spread ? 2 : 1); ++i) {
            SCOPED_TRACE(i == 0 ? "left page" : "right page");
            ASSERT_TRUE(pages[i]);
            EXPECT_EQ(pages[i]->sheet(), sheet.get());
            expectRect(pages[i]->frame(), c.frame[i], "frame");
            expectRect(pages[i]->bleedFrame(), c.bleed[i], "bleed frame");
            expectRect(pages[i]->docFrame(), c.trim[i], "trim frame");
            expectRect(pages[i]->safeFrame(), c.safe[i], "safe frame");
        }
        expectRect(sheet->docFrame(), c.spread ? UnionRect(c.trim[0], c.trim[1]) : c.trim[0], "sheet trim");
        EXPECT_EQ(sheet->isTwoPageSpread(), c.spread);
        EXPECT_FALSE(pages[1] && !c.spread);
    }
}

// The example of a spread with all bleeds 9 and all margins 18.
TEST(Page, EvenBleedSpread)
{
    Comic comic;
    setBleeds(*comic.pageSettings(), {9, 9, 9, 9});
    const auto sheet = makeSheet(comic, true);
    EXPECT_EQ(sheet->size(), Size(1242, 810));
    EXPECT_EQ(sheet->frame().origin.x, -621.0f);
    const Page& left = *sheet->leftPage();
    const Page& right = *sheet->rightPage();
    EXPECT_EQ(left.frame(), Rect(-621, 0, 621, 810));
    EXPECT_EQ(left.bleedFrame(), Rect(-621, 0, 630, 810));
    EXPECT_EQ(left.docFrame(), Rect(-612, 9, 612, 792));
    EXPECT_EQ(left.safeFrame(), Rect(-594, 27, 576, 756));
    EXPECT_EQ(right.frame(), Rect(0, 0, 621, 810));
    EXPECT_EQ(right.bleedFrame(), Rect(-9, 0, 630, 810));
    EXPECT_EQ(right.docFrame(), Rect(0, 9, 612, 792));
}

// A page without a sheet (or a sheet without a comic) answers its frame for every frame.
TEST(Page, WithoutSheetOrSettings)
{
    Page page;
    EXPECT_EQ(page.frame(), Rect());
    page.setFrame(Rect(1, 2, 30, 40));
    EXPECT_EQ(page.bleedFrame(), Rect(1, 2, 30, 40));
    EXPECT_EQ(page.docFrame(), Rect(1, 2, 30, 40));
    EXPECT_EQ(page.safeFrame(), Rect(1, 2, 30, 40));
    EXPECT_TRUE(page.description().startsWith(u"Page [0x"_s));
    EXPECT_TRUE(page.description().endsWith(u"]: frame = {{1, 2}, {30, 40}}"_s));
}

TEST(Page, CodingKeepsTheFrame)
{
    Page page;
    page.setFrame(Rect(-621.5f, 3, 621, 810.25f));
    KeyListingCoder keys;
    page.encodeWithCoder(keys);
    EXPECT_EQ(keys.keys, QStringList{u"_frame"_s});
    const auto read = std::dynamic_pointer_cast<Page>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(&page)));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->frame(), page.frame());
    EXPECT_EQ(read->sheet(), nullptr);
}

// On the screen: four corner ticks of the safe frame, white under black dashes, 25 long.
TEST(Page, MarginTicksOnTheScreen)
{
    Comic comic;  // margins 18, no bleed
    const auto sheet = makeSheet(comic, false);
    const Page& page = *sheet->leftPage();
    const Rect safe = page.safeFrame();  // (-594, 18, 576, 756)
    Canvas canvas(page.frame(), 4);
    page.drawPageBackgroundInRect(canvas.painter, page.frame());
    canvas.finish();

    // Along the top edge of the top-left tick there are black dashes and white gaps.
    int black = 0, white = 0;
    for (float x = MinX(safe) + 1; x < MinX(safe) + 24; x += 0.25f) {
        const QColor c = canvas.at(x, MinY(safe));
        black += c.lightness() < 40;
        white += c.lightness() > 215;
    }
    EXPECT_GT(black, 20);
    EXPECT_GT(white, 20);
    // Each corner has its tick; beyond 25 points from the corner there is nothing.
    for (const Point corner : {Point(MinX(safe), MinY(safe)), Point(MaxX(safe), MinY(safe)),
                               Point(MinX(safe), MaxY(safe)), Point(MaxX(safe), MaxY(safe))}) {
        const float inward = corner.x == MinX(safe) ? 1 : -1;
        const float down = corner.y == MinY(safe) ? 1 : -1;
        bool marked = false;
        for (float d = 0.5f; d < 24; d += 0.25f)
            marked = marked || !canvas.isBackground(corner.x + inward * d, corner.y);
        EXPECT_TRUE(marked) << corner.x << ", " << corner.y;
        EXPECT_TRUE(canvas.isBackground(corner.x + inward * 30, corner.y));
        EXPECT_TRUE(canvas.isBackground(corner.x, corner.y + down * 30));
        EXPECT_TRUE(canvas.isBackground(corner.x + inward * 5, corner.y + down * 5));
    }
    // No bleed: no tint.
    EXPECT_TRUE(canvas.isBackground(MinX(page.frame()) + 2, MinY(page.frame()) + 2));
}

// The ticks are tested against the safe frame, not the dirty rectangle: a dirty rectangle that
// reaches the safe frame at one corner redraws all four.
TEST(Page, DirtyCornerRedrawsEveryTick)
{
    Comic comic;
    const auto sheet = makeSheet(comic, false);
    const Page& page = *sheet->leftPage();
    const Rect safe = page.safeFrame();
    Canvas canvas(page.frame(), 2);
    page.drawPageBackgroundInRect(canvas.painter, Rect(MinX(safe) - 5, MinY(safe) - 5, 10, 10));
    canvas.finish();
    // Every corner's tick, the far ones included, along both of its edges.
    for (const Point corner : {Point(MinX(safe), MinY(safe)), Point(MaxX(safe), MinY(safe)),
                               Point(MinX(safe), MaxY(safe)), Point(MaxX(safe), MaxY(safe))}) {
        const float inward = corner.x == MinX(safe) ? 1 : -1;
        const float down = corner.y == MinY(safe) ? 1 : -1;
        bool along = false, across = false;
        for (float d = 0.5f; d < 24; d += 0.25f) {
            along = along || !canvas.isBackground(corner.x + inward * d, corner.y);
            across = across || !canvas.isBackground(corner.x, corner.y + down * d);
        }
        EXPECT_TRUE(along) << corner.x << ", " << corner.y;
        EXPECT_TRUE(across) << corner.x << ", " << corner.y;
    }

    // A dirty rectangle away from the safe frame draws no tick.
    Canvas away(page.frame(), 2);
    page.drawPageBackgroundInRect(away.painter, Rect(MinX(page.frame()), MinY(page.frame()), 5, 5));
    away.finish();
    EXPECT_TRUE(away.isBackground(MinX(safe) + 3, MinY(safe)));
}

// A repaint clipped to a small area (as the canvas clips a drag's) shows there exactly what the
// whole page's drawing shows, next to a tick, on one and across none.
TEST(Page, ClippedRepaintMatchesTheWholeDrawing)
{
    Comic comic;
    const auto sheet = makeSheet(comic, false);
    const Page& page = *sheet->leftPage();
    const Rect safe = page.safeFrame();
    Canvas whole(page.frame(), 2);
    page.drawPageBackgroundInRect(whole.painter, page.frame());
    whole.finish();
    const Rect areas[] = {
        Rect(MaxX(safe) - 10, MaxY(safe) - 10, 20, 20),   // over the bottom-right tick
        Rect(MinX(safe) + 26, MinY(safe) - 1, 10, 10),    // just past the end of a tick
        Rect(MidX(safe) - 20, MidY(safe) - 20, 40, 40),   // the middle, far from every tick
    };
    for (const Rect& area : areas) {
        Canvas part(page.frame(), 2);
        part.painter.setClipRect(area.toQRectF());
        page.drawPageBackgroundInRect(part.painter, area);
        part.finish();
        int differing = 0;
        for (float y = MinY(area) + 0.25f; y < MaxY(area); y += 0.5f)
            for (float x = MinX(area) + 0.25f; x < MaxX(area); x += 0.5f)
                differing += whole.at(x, y) != part.at(x, y);
        EXPECT_EQ(differing, 0) << MinX(area) << ", " << MinY(area);
    }
}

// On the screen the bleed is tinted blue at 0.1 over what lies beneath; the trim area is not.
TEST(Page, BleedTint)
{
    Comic comic;
    setBleeds(*comic.pageSettings(), {9, 9, 9, 9});
    const auto sheet = makeSheet(comic, true);
    const Page& right = *sheet->rightPage();
    Canvas canvas(right.frame(), 1);
    canvas.image.fill(Qt::white);
    right.drawPageBackgroundInRect(canvas.painter, right.frame());
    canvas.finish();
    const QColor tinted = canvas.at(MaxX(right.frame()) - 4, MidY(right.frame()));  // right bleed band
    EXPECT_NEAR(tinted.red(), 230, 2);
    EXPECT_NEAR(tinted.green(), 230, 2);
    EXPECT_EQ(tinted.blue(), 255);
    const QColor top = canvas.at(MidX(right.frame()), 4);
    EXPECT_NEAR(top.red(), 230, 2);
    EXPECT_EQ(canvas.at(MidX(right.frame()), MidY(right.frame())), QColor(Qt::white));
    // The spine side of a right page lies in the other page's trim: the band there is clipped.
    EXPECT_EQ(canvas.at(MinX(right.frame()) + 2, MidY(right.frame())), QColor(Qt::white));
}

// Printed (or exported), the page gets 0.25-wide crop marks 2 x bleed long at the trim
// corners, and no ticks or tint; without bleed nothing at all. The thin pen stays with the marks.
TEST(Page, CropMarksWhenPrinting)
{
    Comic comic;
    setBleeds(*comic.pageSettings(), {9, 9, 9, 9});
    const auto sheet = makeSheet(comic, false);
    const Page& page = *sheet->leftPage();
    const Rect trim = page.docFrame();
    const Rect area = InsetRect(page.frame(), -20, -20);
    Canvas canvas(area, 4, false);
    canvas.image.fill(Qt::white);
    const qreal penWidthBefore = canvas.painter.pen().widthF();
    page.drawPageBackgroundInRect(canvas.painter, page.frame());
    EXPECT_EQ(canvas.painter.pen().widthF(), penWidthBefore);
    canvas.finish();

    // The mark left of the top-left corner: from trim.x - 18 to trim.x along trim.y, one pixel
    // (0.25 point at 4 pixels a point) thick.
    const auto darkness = [&](float x, float y) { return 255 - canvas.at(x, y).lightness(); };
    EXPECT_GT(darkness(MinX(trim) - 9, MinY(trim)), 100);
    EXPECT_GT(darkness(MinX(trim), MinY(trim) - 9), 100);
    EXPECT_GT(darkness(MaxX(trim) + 9, MaxY(trim)), 100);
    EXPECT_EQ(darkness(MinX(trim) - 9, MinY(trim) + 0.5f), 0);  // two pixels off the line
    EXPECT_EQ(darkness(MinX(trim) - 9, MinY(trim) - 0.5f), 0);
    EXPECT_EQ(darkness(MinX(trim) - 19, MinY(trim)), 0);         // beyond 2 x bleed
    EXPECT_EQ(darkness(MinX(trim) + 5, MinY(trim)), 0);          // no line inside the trim
    EXPECT_EQ(darkness(MinX(trim) - 4, MidY(trim)), 0);          // no tint in the bleed

    Comic plain;
    const auto unbled = makeSheet(plain, false);
    Canvas none(unbled->leftPage()->frame(), 2, false);
    none.image.fill(Qt::white);
    unbled->leftPage()->drawPageBackgroundInRect(none.painter, unbled->leftPage()->frame());
    none.finish();
    EXPECT_EQ(none.image.convertToFormat(QImage::Format_RGB32).pixelColor(0, 0), QColor(Qt::white));
    bool anything = false;
    for (int y = 0; y < none.image.height() && !anything; y += 3)
        for (int x = 0; x < none.image.width() && !anything; x += 3)
            anything = none.image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_FALSE(anything);
}
