/*
 * Checks the page strip from outside: a fixture is built, a comic is described in letters, events
 * are sent, and the outcome is read from the document's call log, the strip's geometry, grabbed
 * pixels or the document XML. Until something is selected, the document answers with sheet 0, so
 * many tests start with that sheet framed and the rest veiled. Drag tests run their checks inside
 * the drag, because the strip blocks in it as it would in a real one. Undo tests first clear what
 * building the comic registered.
 */
#include "CanvasTestSupport.h"
#include "OverviewTestSupport.h"

#include "Canvas/SheetLayer.h"
#include "Foundation/DWImage.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Palettes/StyleCarrousel.h"
#include "Platform/Core/Log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// The same pink as the style handle in its normal state (215, 90, 161), so a test that looks for
// one must keep the other out of its area.
const QColor kFrameColour(0xD7, 0x5A, 0xA1);

// The strip's pixels of a strip rectangle.
QRect viewportArea(StripFixture& f, const Rect& rect)
{
    // Grows outward to whole pixels, so a partly covered edge pixel is counted too.
    return f.strip.convertRectToViewport(rect).toQRectF().toAlignedRect();
}

// The pixel that covers the strip point.
QRgb pixelAt(StripFixture& f, const QImage& image, Point point)
{
    const Point p = f.strip.convertPointToViewport(point);
    // Rounds down, unlike toViewport(): x = 10.7 lies in pixel 10, while rounding would read pixel
    // 11.
    return image.pixel(int(std::floor(p.x)), int(std::floor(p.y)));
}

// Compares channel by channel with an inclusive tolerance and leaves alpha out. Callers raise the
// tolerance where an edge is blended with its surroundings.
void expectColour(QRgb pixel, const QColor& colour, int tolerance = 6)
{
    EXPECT_LE(std::abs(qRed(pixel) - colour.red()), tolerance) << qRed(pixel) << " vs " << colour.red();
    EXPECT_LE(std::abs(qGreen(pixel) - colour.green()), tolerance) << qGreen(pixel) << " vs " << colour.green();
    EXPECT_LE(std::abs(qBlue(pixel) - colour.blue()), tolerance) << qBlue(pixel) << " vs " << colour.blue();
}

// Builds the comic from letters: s a one-page sheet, d a spread.
void build(FakeStripDocument& document, const QString& kinds)
{
    // Letters other than d also give a one-page sheet. Sheets are appended, so a letter's position
    // is the sheet's index.
    for (const QChar kind : kinds) {
        if (kind == u'd')
            document.addSpread();
        else
            document.addSheet();
    }
}

}  // namespace

// ============================================================================================
// Layout
// ============================================================================================

struct LayoutCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    QString kinds;
    // Needs one entry per letter of kinds, since the test reads both with the same index.
    QStringList labels;  // the page numbers expected under each sheet
};

class OverviewLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// The left edges follow from the labels alone: a gap of 8 after an odd last page, 4 after an
// even one; the bounds hold the sheets, 8 points and 50 more, never less than the visible width.
TEST_P(OverviewLayout, SheetsSitSideBySideWithGapsByTheirLastPage)
{
    const LayoutCase& c = GetParam();
    StripFixture f(QSize(250, 120));
    build(f.document, c.kinds);
    // Asked for explicitly: with no sheets, build() adds nothing and the strip gets no notice to
    // lay itself out.
    f.strip._adjustBoundsIfNeeded();

    const float pageNumbers = Overview::pageNumberHeight();
    ASSERT_GT(pageNumbers, 5);
    EXPECT_FLOAT_EQ(f.strip._pageNumberHeight(), pageNumbers);
    // The 120 points of height hold the thumbnail, the page numbers and 8 points of margin. If the
    // numbers took 12, the thumbnail would be 100 high, the scale 100 / 792 = 0.126 and a
    // 612-point page about 77 wide.
    const float thumbnail = 120 - (pageNumbers + 8);
    EXPECT_FLOAT_EQ(f.strip.thumbnailHeight(), thumbnail);
    // An empty comic has no page to measure, and its scale is 0 rather than a division by nothing.
    const float scale = c.kinds.isEmpty() ? 0 : thumbnail / 792;
    EXPECT_FLOAT_EQ(f.strip.scale(), scale);

    float left = 0;
    for (qsizetype i = 0; i < c.kinds.size(); ++i) {
        const std::shared_ptr<Sheet> sheet = f.document.sheetAtIndex(i);
        EXPECT_EQ(Overview::pageNumberText(sheet.get()), c.labels[i]);
        EXPECT_NEAR(f.strip._leftEdgeOfSheetAtIndex(i), left, 1e-3) << "sheet " << i;
        const float width = sheet->size().width * scale;
        // The running edge stays fractional and only the column is rounded to whole points, so
        // rounding doesn't add up from sheet to sheet.
        EXPECT_EQ(f.strip._drawableRectForSheetAtIndex(i),
                  IntegralRect(Rect(left, 0, width, f.strip.bounds().size.height)));
        // A negative inset grows the rectangle, here by 4 on every side.
        EXPECT_EQ(f.strip._selectedRectForSheetAtIndex(i),
                  InsetRect(f.strip._drawableRectForSheetAtIndex(i), -4, -4));
        // Takes the last word of the label: "2 - 3" gives 3, which is odd, so a gap of 8 follows;
        // "4" gives a gap of 4.
        const int lastPage = c.labels[i].section(u' ', -1).toInt();
        left += width + (lastPage % 2 == 1 ? 8 : 4);
    }
    // With sheets the sum is the viewport's full 120. Without them the thumbnail part drops out.
    const float height = c.kinds.isEmpty() ? 8 + pageNumbers : thumbnail + 8 + pageNumbers;
    const Rect bounds = f.strip.bounds();
    EXPECT_FLOAT_EQ(bounds.origin.x, -8);
    EXPECT_FLOAT_EQ(bounds.origin.y, -8);
    // At a thumbnail height of 100, three singles end at 3 * 77.3 + 8 + 4 + 8 = 251.8, which makes
    // the bounds about 310 wide. With no sheets 8 + 0 + 50 = 58 is less than the viewport, so 250
    // holds.
    EXPECT_NEAR(bounds.size.width, std::max(8 + left + 50, 250.0f), 1e-3);
    EXPECT_NEAR(bounds.size.height, height, 1e-3);
}

// The spread case matters for the gaps: its label ends in an odd page, so a gap of 8 follows,
// while a single sheet in the same place would be page 2 and get 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, OverviewLayout,
    ::testing::Values(LayoutCase{"NoSheets", u""_s, {}},
                      LayoutCase{"ThreeSingles", u"sss"_s, {u"1"_s, u"2"_s, u"3"_s}},
                      LayoutCase{"SpreadAfterPageOne", u"sds"_s, {u"1"_s, u"2 - 3"_s, u"4"_s}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(Overview, RectanglesOfTheBandHandleAndOtherComicsSheets)
{
    StripFixture f;
    build(f.document, u"sd"_s);
    const std::shared_ptr<Sheet> spread = f.document.sheetAtIndex(1);
    const float scale = f.strip.scale();
    const Rect band = f.strip._pageNumberRectForSheet(spread.get());
    EXPECT_NEAR(MinX(band), f.strip._leftEdgeOfSheetAtIndex(1), 1e-3);
    EXPECT_NEAR(MinY(band), scale * 792, 1e-3);
    EXPECT_NEAR(Width(band), scale * spread->size().width, 1e-3);
    EXPECT_NEAR(MaxY(band), f.strip.bounds().size.height, 1e-3);
    // A missing sheet is answered with an empty rectangle instead of a failure.
    EXPECT_EQ(f.strip._pageNumberRectForSheet(nullptr), ZeroRect);

    const Rect column = f.strip._drawableRectForSheetAtIndex(1);
    const Rect handle = f.strip._handleRectForSheetRect(column);
    EXPECT_EQ(handle.size, StyleCarrousel::handleSize());
    // Half a point of slack, enough for a handle placed on whole points.
    EXPECT_NEAR(MidX(handle), MidX(column), 0.5f);
    EXPECT_NEAR(MidY(handle), (Height(column) - f.strip._pageNumberHeight()) / 2, 0.5f);

    FakeStripDocument other;
    // Set before the sheet is added, so that the sheet is made with this size.
    other.comic->pageSettings()->setPageSize(Size(300, 400));
    const std::shared_ptr<Sheet> stranger = other.addSheet();
    EXPECT_TRUE(f.strip._isAlienSheet(stranger.get()));
    EXPECT_FALSE(f.strip._isAlienSheet(spread.get()));
    const Size inStrip = f.strip._sizeOfSheetInOverview(stranger.get());
    EXPECT_FLOAT_EQ(inStrip.height, f.strip.thumbnailHeight());
    // A sheet from elsewhere is scaled by its own height, not by the strip's scale: 300 x 400
    // always fills the thumbnail height and is three quarters as wide.
    EXPECT_FLOAT_EQ(inStrip.width, 300 * f.strip.thumbnailHeight() / 400);
    EXPECT_EQ(Overview::_spaceToRightOfPageNumber(1), 8);
    EXPECT_EQ(Overview::_spaceToRightOfPageNumber(2), 4);
}

// ============================================================================================
// Clicks, handle and cursor
// ============================================================================================

TEST(Overview, ClicksSelectTheSheetUnderThePointsXOnly)
{
    StripFixture f;
    build(f.document, u"sss"_s);
    const Rect first = f.strip._drawableRectForSheetAtIndex(0);
    const Rect second = f.strip._drawableRectForSheetAtIndex(1);

    // The gap after page 1 is 8 wide, so 4 past the edge is its middle and belongs to neither
    // sheet.
    f.click(Point(MaxX(first) + 4, 20));  // in the gap after page 1
    f.click(Point(-4, 20));                // left of the first sheet
    EXPECT_TRUE(f.document.calls.isEmpty());

    // The right edge counts as part of the sheet. The gap of 4 after page 2 keeps this point clear
    // of the third sheet.
    f.click(Point(MaxX(second), 20));  // exactly on the right edge
    EXPECT_EQ(f.document.calls, QStringList{u"select 1"_s});
    EXPECT_EQ(f.document.selectedSheet(), f.document.sheetAtIndex(1));
    // A y far below the strip still finds the sheet, as only x is compared.
    EXPECT_EQ(f.strip._sheetAtPoint(Point(MinX(second), 1000)), f.document.sheetAtIndex(1));
    EXPECT_EQ(f.strip._sheetAtPoint(Point(MaxX(first) + 4, 20)), nullptr);
}

TEST(Overview, TheSelectedSheetOpensItsCarrouselOnlyFromItsHandle)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    const Rect column = f.strip._drawableRectForSheetAtIndex(0);
    const Rect handle = f.strip._handleRectForSheetRect(column);

    // A corner of the selected sheet, away from its handle. The sheet is selected already, so the
    // click isn't passed on as a new selection.
    f.click(Point(MinX(column) + 3, 3));
    EXPECT_TRUE(f.document.calls.isEmpty());
    f.click(Point(MidX(handle), MidY(handle)));
    EXPECT_EQ(f.document.calls, QStringList{u"carrousel 0"_s});
}

TEST(Overview, SprayCanModeBlocksClicksAndDrags)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    f.document.sprayCanMode = true;
    const Rect handle = f.strip._handleRectForSheetRect(f.strip._drawableRectForSheetAtIndex(0));

    f.click(f.thumbnailPoint(1));
    f.click(Point(MidX(handle), MidY(handle)));
    // The scenario would run only inside a drag, so reaching it is itself the failure; the count
    // of started drags confirms it from the strip's side.
    f.dragSheet(1, [] { ADD_FAILURE() << "no drag may start"; });
    EXPECT_TRUE(f.document.calls.isEmpty());
    EXPECT_EQ(f.strip.dragsStarted, 0);

    f.hover(f.pageNumberPoint(1));
    EXPECT_NE(f.strip.viewport()->cursor().shape(), Qt::OpenHandCursor);
    // The strip isn't told of the change; it asks its delegate again on the next pointer move,
    // which is why a hover follows.
    f.document.sprayCanMode = false;
    f.hover(f.pageNumberPoint(0));
    EXPECT_EQ(f.strip.viewport()->cursor().shape(), Qt::OpenHandCursor);
    f.hover(f.thumbnailPoint(0));
    EXPECT_NE(f.strip.viewport()->cursor().shape(), Qt::OpenHandCursor);
}

// ============================================================================================
// Drawing
// ============================================================================================

// The selected sheet shows its picture in the pink frame; another one under a half-black veil;
// one without a picture the dashed grey card, veiled too; page numbers in white below each.
TEST(Overview, PixelsOfFrameVeilPlaceholderAndNumbers)
{
    StripFixture f;
    build(f.document, u"ssd"_s);
    // The third sheet gets no picture on purpose, to show the placeholder card.
    FakeStripDocument::setContents(*f.document.sheetAtIndex(0), QColor(0, 200, 0));
    FakeStripDocument::setContents(*f.document.sheetAtIndex(1), QColor(0, 0, 200));
    const QImage image = f.grab();

    expectColour(pixelAt(f, image, f.thumbnailPoint(0)), QColor(0, 200, 0));
    // The veil halves each channel: blue 200 becomes 100, and the card's grey 128 becomes 64 on
    // the next line.
    expectColour(pixelAt(f, image, f.thumbnailPoint(1)), QColor(0, 0, 100));
    expectColour(pixelAt(f, image, f.thumbnailPoint(2)), QColor(64, 64, 64));

    const Rect first = f.strip._drawableRectForSheetAtIndex(0);
    // The picture sits 1 point inside its column, and the frame's place is reckoned from this
    // smaller rectangle.
    const Rect thumb(MinX(first) + 1, 1, Width(first) - 2, f.strip.thumbnailHeight() - 2);
    // The frame: 3 points wide on the thumbnail grown by 4, all round.
    const Rect frame = InsetRect(thumb, -4, -4);
    expectColour(pixelAt(f, image, Point(MinX(frame), MidY(frame))), kFrameColour, 20);
    expectColour(pixelAt(f, image, Point(MidX(frame), MinY(frame) + 0.5f)), kFrameColour, 20);
    // Half a point back from the right edge, because pixelAt() would otherwise read the pixel just
    // beyond it.
    expectColour(pixelAt(f, image, Point(MaxX(frame) - 0.5f, MidY(frame))), kFrameColour, 20);
    // Looks around the third sheet, grown by 6 to take in the place where a frame would be. The
    // second wouldn't do: its area grown by 6 would reach into the first sheet's frame, which
    // stands about 3 points into the 8-point gap.
    EXPECT_EQ(countPixelsNear(image, kFrameColour, 20,
                              viewportArea(f, InsetRect(f.strip._drawableRectForSheetAtIndex(2), -6, -6))),
              0);

    // The card: its dashed white edge, veiled.
    const Rect third = f.strip._drawableRectForSheetAtIndex(2);
    const Rect card = InsetRect(Rect(MinX(third) + 1, 1, Width(third) - 2, f.strip.thumbnailHeight() - 2), 2, 2);
    const QImage edge = image.copy(viewportArea(f, Rect(MinX(card), MinY(card) - 1, Width(card), 2)));
    int dashes = 0;
    // Veiled white comes out near 128 and the veiled card at 64, so a red value above 80 picks out
    // the dashes.
    for (int y = 0; y < edge.height(); ++y)
        for (int x = 0; x < edge.width(); ++x)
            dashes += qRed(edge.pixel(x, y)) > 80 ? 1 : 0;
    EXPECT_GT(dashes, 10);

    // White page numbers under each sheet; "2 - 3" takes more ink than "1".
    auto ink = [&](qsizetype index) {
        // Counts near-white pixels from the bottom of the thumbnail down, so the picture itself
        // adds nothing.
        const Rect column = f.strip._drawableRectForSheetAtIndex(index);
        return countPixelsNear(image, Qt::white, 40,
                               viewportArea(f, Rect(MinX(column), f.strip.thumbnailHeight(), Width(column),
                                                    f.strip._pageNumberHeight() + 4)));
    };
    EXPECT_GT(ink(0), 5);
    EXPECT_GT(ink(1), 5);
    EXPECT_GT(ink(2), 2 * ink(0));
}

// A small thumbnail keeps every thin line of its page: 2-pixel lines, 16 apart, of a page image
// eight times the thumbnail's size each leave a grey line (sampled, most of them would vanish).
TEST(Overview, ASmallThumbnailKeepsTheThinLinesOfItsPage)
{
    StripFixture f;
    build(f.document, u"s"_s);
    const std::shared_ptr<Sheet> sheet = f.document.sheetAtIndex(0);
    const Size size = sheet->size();
    auto page = std::make_shared<DWImage>(size);
    std::vector<float> lines;
    if (QPainter* painter = page->lockFocus()) {
        painter->fillRect(QRectF(0, 0, qreal(size.width), qreal(size.height)), Qt::white);
        // On a page 612 wide this draws 38 lines, with left edges at 5, 21, 37 and so on up to
        // 597. The centre of each is kept, at x + 1.
        for (float x = 5; x + 2 < size.width; x += 16) {
            painter->fillRect(QRectF(qreal(x), 0, 2, qreal(size.height)), Qt::black);
            lines.push_back(x + 1);
        }
        page->unlockFocus();
    }
    sheet->setFrameContentsCache(page);
    const QImage image = f.grab();

    const Rect column = f.strip._drawableRectForSheetAtIndex(0);
    const Rect thumbnail(MinX(column) + 1, 1, Width(column) - 2, f.strip.thumbnailHeight() - 2);
    // Guards the premise: with a thumbnail less than six times smaller than the page, plain
    // sampling might keep the lines as well and the test would show nothing.
    ASSERT_LT(Width(thumbnail) * 6, size.width);
    for (const float line : lines) {
        // Maps the line's centre from page to thumbnail: in a thumbnail 75 wide, a centre at 306
        // of 612 lands 37.5 from its left edge.
        const Point at(MinX(thumbnail) + line * Width(thumbnail) / size.width, MidY(thumbnail));
        int darkest = 255;
        // The line may fall on either side of the computed pixel, so the darkest of three
        // neighbours counts.
        for (int dx = -1; dx <= 1; ++dx)
            darkest = std::min(darkest, qGray(pixelAt(f, image, Point(at.x + float(dx), at.y))));
        // Reduced eight to one, a 2-pixel line covers a quarter of a thumbnail pixel and averaging
        // gives about 191. Split evenly over two pixels it gives about 223, still below 240; a
        // lost line would leave white.
        EXPECT_LT(darkest, 240) << "the line at " << line;
    }
}

// A click moves the frame and the veil: the old sheet is redrawn veiled, the new one clear.
TEST(Overview, TheVeilAndTheFrameFollowTheSelection)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    FakeStripDocument::setContents(*f.document.sheetAtIndex(0), QColor(0, 200, 0));
    FakeStripDocument::setContents(*f.document.sheetAtIndex(1), QColor(0, 0, 200));
    QImage image = f.grab();
    expectColour(pixelAt(f, image, f.thumbnailPoint(0)), QColor(0, 200, 0));
    expectColour(pixelAt(f, image, f.thumbnailPoint(1)), QColor(0, 0, 100));

    // Drops the rectangles gathered while building and drawing, so that what follows comes from
    // the click.
    f.strip.invalidated.clear();
    f.click(f.thumbnailPoint(1));
    // Both sheets change their look, so each needs a redraw. One rectangle must cover the full
    // width of the column; the top 20 points are enough to tell.
    for (qsizetype i = 0; i < 2; ++i) {
        const Rect column = f.strip._drawableRectForSheetAtIndex(i);
        EXPECT_TRUE(std::any_of(f.strip.invalidated.begin(), f.strip.invalidated.end(),
                                [&](const Rect& rect) {
                                    return ContainsRect(rect, Rect(MinX(column), 0, Width(column), 20));
                                }))
            << "sheet " << i;
    }
    image = f.grab();
    expectColour(pixelAt(f, image, f.thumbnailPoint(0)), QColor(0, 100, 0));
    expectColour(pixelAt(f, image, f.thumbnailPoint(1)), QColor(0, 0, 200));
    const Rect second = f.strip._drawableRectForSheetAtIndex(1);
    // The thumbnail starts 1 inside its column and the frame 4 outside the thumbnail, which puts
    // the frame's left edge 3 points left of the column.
    expectColour(pixelAt(f, image, Point(MinX(second) + 1 - 4, 20)), kFrameColour, 20);
}

TEST(Overview, APlaceholderGivesWayToTheImageOnItsNoticeAlone)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    const std::shared_ptr<Sheet> sheet = f.document.sheetAtIndex(0);
    // Plain 128 and not 64, because sheet 0 counts as selected and carries no veil.
    expectColour(pixelAt(f, f.grab(), f.thumbnailPoint(0)), QColor(128, 128, 128));

    f.strip.invalidated.clear();
    // Nothing else is done to the strip, so the redraw below can come only from the sheet's own
    // news of its picture.
    FakeStripDocument::setContents(*sheet, QColor(220, 30, 30));
    const Rect column = f.strip._drawableRectForSheetAtIndex(0);
    const Rect thumbnail(MinX(column), 0, Width(column), f.strip.thumbnailHeight());
    // A single rectangle has to hold the whole thumbnail; several partial ones wouldn't pass.
    const bool redrawn = std::any_of(f.strip.invalidated.begin(), f.strip.invalidated.end(),
                                     [&](const Rect& rect) { return ContainsRect(rect, thumbnail); });
    EXPECT_TRUE(redrawn);
    expectColour(pixelAt(f, f.grab(), f.thumbnailPoint(0)), QColor(220, 30, 30));
}

// Over the strip, the selected sheet shows its style handle, highlighted under the pointer.
TEST(Overview, TheHandleShowsWhileThePointerIsOverTheStrip)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    FakeStripDocument::setContents(*f.document.sheetAtIndex(0), QColor(0, 0, 200));
    FakeStripDocument::setContents(*f.document.sheetAtIndex(1), QColor(0, 0, 200));
    const Rect handle = f.strip._handleRectForSheetRect(f.strip._drawableRectForSheetAtIndex(0));
    // Close around the handle, so that the equally pink selection frame stays outside the count.
    const QRect area = viewportArea(f, InsetRect(handle, -1, -4));
    const QColor pink(215, 90, 161);
    // Differs from the normal pink by 33 in green, so the tolerances of 6 and 4 can't take one for
    // the other.
    const QColor darkPink(207, 57, 142);

    EXPECT_EQ(countPixelsNear(f.grab(), pink, 6, area), 0);

    // Sent by hand, because the strip is never really shown and the platform reports no pointer
    // entering it.
    QEnterEvent entering(QPointF(f.toViewport(f.thumbnailPoint(1))), QPointF(), QPointF());
    QCoreApplication::sendEvent(f.strip.viewport(), &entering);
    f.hover(f.thumbnailPoint(1));
    EXPECT_TRUE(f.strip.mouseOver());
    QImage image = f.grab();
    // Over the other sheet the handle already shows, but not yet highlighted.
    EXPECT_GT(countPixelsNear(image, pink, 6, area), 4);
    EXPECT_EQ(countPixelsNear(image, darkPink, 4, area), 0);

    f.strip.invalidated.clear();
    f.hover(Point(MidX(handle), MidY(handle)));
    // The highlight must ask for its own redraw; a grab repaints everything and would hide a
    // missing one.
    EXPECT_FALSE(f.strip.invalidated.empty());
    image = f.grab();
    EXPECT_GT(countPixelsNear(image, darkPink, 4, area), 4);

    QEvent leaving(QEvent::Leave);
    QCoreApplication::sendEvent(f.strip.viewport(), &leaving);
    EXPECT_FALSE(f.strip.mouseOver());
    image = f.grab();
    EXPECT_EQ(countPixelsNear(image, pink, 6, area), 0);
    EXPECT_EQ(countPixelsNear(image, darkPink, 4, area), 0);
}

// ============================================================================================
// Selection and scrolling
// ============================================================================================

TEST(Overview, TheSelectionIsFollowedAndScrolledIntoView)
{
    StripFixture f(QSize(300, 120));
    // Twenty sheets are far wider than the 300-point viewport, so its two ends can't be in view
    // together.
    build(f.document, u"ssssssssssssssssssss"_s);
    f.strip._updatePageSelection();
    EXPECT_TRUE(f.strip.isLeftSideVisible());
    EXPECT_FALSE(f.strip.isRightSideVisible());
    QSignalSpy left(&f.strip, &Overview::leftSideVisibleChanged);
    QSignalSpy right(&f.strip, &Overview::rightSideVisibleChanged);

    // Goes through the document, so the strip learns of it from the selection model and not from a
    // click.
    f.document.selectSheet(f.document.sheetAtIndex(19).get());
    EXPECT_EQ(f.strip.selectedSheet(), f.document.sheetAtIndex(19).get());
    const Rect wanted = f.strip._selectedRectForSheetAtIndex(19);
    const Rect visible = f.strip.documentVisibleRect();
    EXPECT_LE(MinX(visible), MinX(wanted));
    EXPECT_GE(MaxX(visible), MaxX(wanted));
    // Asserted, because the next line reads the first signal and needs it to exist.
    ASSERT_EQ(left.count(), 1);
    EXPECT_FALSE(left.first().first().toBool());
    EXPECT_FALSE(f.strip.isLeftSideVisible());

    // Back to the first sheet: its selection rectangle shows, not the bounds' edge 4 left of it.
    f.document.selectSheet(f.document.sheetAtIndex(0).get());
    // The selection rectangle starts at -4 and the bounds at -8. The strip scrolls just far enough
    // for the former, so the left end still counts as out of view and no second signal follows.
    EXPECT_FLOAT_EQ(MinX(f.strip.documentVisibleRect()), MinX(f.strip._selectedRectForSheetAtIndex(0)));
    EXPECT_EQ(left.count(), 1);
    EXPECT_EQ(right.count(), 0);
}

TEST(Overview, ScrollActionsMoveByThreeQuartersOfTheVisibleWidth)
{
    StripFixture f(QSize(300, 120));
    build(f.document, u"ssssssssssssssssssss"_s);
    QSignalSpy right(&f.strip, &Overview::rightSideVisibleChanged);
    const float start = MinX(f.strip.documentVisibleRect());
    f.strip.scrollRight();
    // Three quarters of 300 is 225; the slack of 1 allows for the scroll bar's whole steps.
    EXPECT_NEAR(MinX(f.strip.documentVisibleRect()) - start, 225, 1);
    f.strip.scrollLeft();
    EXPECT_NEAR(MinX(f.strip.documentVisibleRect()), start, 1);
    // Twenty steps of 225 make 4500, more than the whole strip is long, so the last ones push
    // against the end. The signal must still come once, for the change and not for every step.
    for (int i = 0; i < 20; ++i)
        f.strip.scrollRight();
    EXPECT_TRUE(f.strip.isRightSideVisible());
    EXPECT_FALSE(f.strip.isLeftSideVisible());
    EXPECT_EQ(right.count(), 1);
}

// ============================================================================================
// Dragging
// ============================================================================================

TEST(OverviewDrag, TheDragCarriesTheSheetAndItsPicture)
{
    StripFixture f;
    build(f.document, u"ss"_s);
    FakeStripDocument::setContents(*f.document.sheetAtIndex(1), QColor(0, 0, 200));
    // The checks below sit in a callback. Without this flag a drag that never started would pass
    // unnoticed.
    bool ran = false;
    f.strip.playDrag = [&](QDrag& drag) {
        ran = true;
        EXPECT_TRUE(drag.mimeData()->hasFormat(Overview::FYSheetPboardType));
        const std::shared_ptr<Sheet> copy = Overview::sheetFromPasteboardData(drag.mimeData());
        // An ASSERT can't be used in a function that returns a value, hence the plain check and
        // the if that protects the reads.
        EXPECT_TRUE(copy);
        if (copy) {
            // The pasteboard holds the sheet in written form, so reading it back yields a new
            // object with equal contents.
            EXPECT_NE(copy, f.document.sheetAtIndex(1));
            EXPECT_EQ(copy->frame(), f.document.sheetAtIndex(1)->frame());
        }
        const QImage picture = drag.pixmap().toImage();
        const Rect column = f.strip._drawableRectForSheetAtIndex(1);
        // The column plus 10 points of room for the shadow, rounded up to whole pixels.
        EXPECT_EQ(picture.width(), int(std::ceil(Width(column) + 10)));
        EXPECT_EQ(picture.height(), int(std::ceil(f.strip.thumbnailHeight() + 10)));
        EXPECT_EQ(drag.hotSpot(), QPoint(picture.width() / 2, picture.height() / 2));
        // The picture is clear, without the veil that an unselected sheet wears in the strip.
        expectColour(picture.pixel(picture.width() / 2, picture.height() / 2), QColor(0, 0, 200));
        EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(picture.pixel(picture.width() / 2, picture.height() - 4)), 20);  // the shadow
        // The slots are shown; the drag has selected its sheet.
        EXPECT_TRUE(f.strip._layersShown());
        // Within its own strip the drag carries the original sheet, not the decoded copy.
        EXPECT_EQ(f.strip.sheetInFlight(), f.document.sheetAtIndex(1));
        // No drop position exists until the first drag event has come in.
        EXPECT_EQ(f.strip.dropZoneIndex(), -1);
        return Qt::IgnoreAction;
    };
    // The press alone is enough: on the page numbers the drag starts at once and has ended when
    // this call returns.
    QTest::mousePress(f.strip.viewport(), Qt::LeftButton, {}, f.toViewport(f.pageNumberPoint(1)));
    EXPECT_TRUE(ran);
    EXPECT_EQ(f.document.calls, QStringList{u"select 1"_s});
    // An ignored drag must leave nothing behind: the slots are gone and no sheet is in flight.
    EXPECT_FALSE(f.strip._layersShown());
    EXPECT_FALSE(f.strip.sheetInFlight());
    EXPECT_TRUE(f.strip.sheetLayers().empty());

    // The right format name with unreadable contents: the reader answers with no sheet and writes
    // one log line, and a drag that carries it is refused on entering.
    LogCapture log;
    QMimeData foreign;
    foreign.setData(Overview::FYSheetPboardType, "<not ours>");
    EXPECT_FALSE(Overview::sheetFromPasteboardData(&foreign));
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_FALSE(f.enter(&foreign, f.thumbnailPoint(0)));
}

// Page 1 may not pass the spread (pages 2 and 3) and page 5 may not come before it, wherever
// the pointer puts it; the spread itself lands only after an odd number of pages.
TEST(OverviewDrag, SingleSheetsNeverCrossASpreadAndSpreadsLandAfterOddPages)
{
    struct Case
    {
        qsizetype dragged;
        std::vector<bool> accepted;  // by drop position 0 ... 3
    };
    // The comic has pages 1, 2 - 3, 4 and 5. Page 1 keeps to position 0, and pages 4 and 5 may
    // trade places at 2 and 3. The spread fits at 1, after one page, and at 3, after three; at 2
    // it would follow pages 1 and 4, an even number.
    const Case cases[] = {
        {0, {true, false, false, false}},
        {3, {false, false, true, true}},
        {2, {false, false, true, true}},
        {1, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        StripFixture f;
        build(f.document, u"sdss"_s);
        const QByteArray start = f.document.xml();
        f.dragSheet(c.dragged, [&] {
            ASSERT_TRUE(f.enter(f.dragData, f.thumbnailPoint(c.dragged)));
            for (qsizetype n = 0; n < 4; ++n) {
                // A refused move must not disturb the position held before it, so that value is
                // remembered for comparison.
                const qsizetype before = f.strip.dropZoneIndex();
                Qt::DropAction action = Qt::IgnoreAction;
                const bool accepted = f.move(f.dragData, f.pointForSlot(n), &action);
                EXPECT_EQ(accepted, c.accepted[size_t(n)]) << "sheet " << c.dragged << " to " << n;
                if (accepted) {
                    EXPECT_EQ(action, Qt::MoveAction);
                    EXPECT_EQ(f.strip.dropZoneIndex(), n);
                } else {
                    EXPECT_EQ(f.strip.dropZoneIndex(), before);
                }
            }
        });
        // The drag ends without a drop: the selection made at its start is the one call, and the
        // document is unchanged.
        EXPECT_EQ(f.document.calls, QStringList{u"select %1"_s.arg(c.dragged)});
        EXPECT_EQ(f.document.xml(), start);
    }
}

// The spread moves to the end: the slots slide, the drop moves it, one undo step puts the
// document back to the same XML and redo moves it again.
TEST(OverviewDrag, DroppingMovesTheSheetInOneUndoStep)
{
    StripFixture f;
    build(f.document, u"sdss"_s);
    // Green rises by 60 from sheet to sheet, so that a slot's colour tells which sheet sits in it.
    for (qsizetype i = 0; i < 4; ++i)
        FakeStripDocument::setContents(*f.document.sheetAtIndex(i), QColor(0, 60 * int(i), 200));
    const std::shared_ptr<Sheet> spread = f.document.sheetAtIndex(1);
    // Building the comic registers undo actions. They are finished and dropped here, so that
    // canUndo() at the end speaks of the move alone.
    f.document.settle();
    f.document.undo.removeAllActions();
    const QByteArray start = f.document.xml();

    f.dragSheet(1, [&] {
        ASSERT_TRUE(f.enter(f.dragData, f.thumbnailPoint(1)));
        ASSERT_TRUE(f.move(f.dragData, f.pointForSlot(3)));
        EXPECT_TRUE(f.strip.isSliding());
        // Jumps to the end of the slide, so the frames can be compared with their targets without
        // waiting for the animation.
        f.strip._setSlideProgress(1);
        // The slots: pages 4 and 5 slid left into the spread's place, a gap at the end.
        const auto& layers = f.strip.sheetLayers();
        // The dragged sheet keeps a layer at its new place, hidden, which is what leaves the gap.
        ASSERT_EQ(layers.size(), 4u);
        EXPECT_EQ(layers[3]->sheet(), spread.get());
        EXPECT_TRUE(layers[3]->isHidden());
        EXPECT_EQ(layers[1]->frame(), layers[1]->targetFrame());
        const QImage image = f.grab();
        const Rect slid = layers[1]->frame();
        // Sheet 2 was painted (0, 120, 200) and is veiled to half of that. Finding it in slot 1
        // shows that it moved over.
        expectColour(pixelAt(f, image, Point(MidX(slid), 20)), QColor(0, 60, 100));  // page 4, veiled
        expectColour(pixelAt(f, image, Point(MidX(layers[3]->frame()), 20)), QColor(36, 36, 36));
        // While slots are shown, no sheet wears the selection frame.
        EXPECT_EQ(countPixelsNear(image, kFrameColour, 20), 0);
        ASSERT_TRUE(f.drop(f.dragData, f.pointForSlot(3)));
    });
    // The sheet is selected again after the move, by its new index.
    EXPECT_EQ(f.document.calls, (QStringList{u"select 1"_s, u"move 1 3"_s, u"select 3"_s}));
    EXPECT_EQ(f.document.sheetAtIndex(3), spread);
    // Three single pages now come before the spread, so its left page is number 4.
    EXPECT_EQ(spread->numberOfPage(spread->leftPage().get()), 4u);
    EXPECT_EQ(f.strip.selectedSheet(), spread.get());
    EXPECT_FALSE(f.strip._layersShown());
    const QByteArray moved = f.document.xml();
    // If the move had left the XML alone, the undo comparison below would prove nothing.
    ASSERT_NE(moved, start);

    // Ends the event, so that the move and whatever came with it close as one undo step. A single
    // undo() then has to reach the start and leave nothing more to undo.
    f.document.settle();
    f.document.undo.undo();
    EXPECT_EQ(f.document.xml(), start);
    EXPECT_FALSE(f.document.undo.canUndo());
    f.document.undo.redo();
    EXPECT_EQ(f.document.xml(), moved);
}

// A page is picked up by its thumbnail too: the press selects it as a click does, and once the
// pointer has moved the platform's drag distance with the button held, the sheet is dragged and
// dropped as from its page numbers. Short moves, moves after the release, the style handle and
// spray-can mode start nothing.
TEST(OverviewDrag, AThumbnailCarriedPastTheDragDistanceDragsItsSheet)
{
    StripFixture f;
    build(f.document, u"sss"_s);
    const int distance = QApplication::startDragDistance();
    // Builds the event by hand to state which buttons are held, as that decides whether a move can
    // become a drag.
    const auto moveTo = [&](QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), f.strip.viewport()->mapToGlobal(QPointF(at)), Qt::NoButton,
                         buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(f.strip.viewport(), &move);
    };
    const QPoint third = f.toViewport(f.thumbnailPoint(2));

    // Within the drag distance: a click.
    QTest::mousePress(f.strip.viewport(), Qt::LeftButton, {}, third);
    // One pixel short of the threshold, so press, move and release still make a click.
    moveTo(third + QPoint(distance - 1, 0), Qt::LeftButton);
    QTest::mouseRelease(f.strip.viewport(), Qt::LeftButton, {}, third + QPoint(distance - 1, 0));
    EXPECT_EQ(f.strip.dragsStarted, 0);
    EXPECT_EQ(f.document.calls, QStringList{u"select 2"_s});
    // The button up again, the pointer moves on: nothing.
    moveTo(third + QPoint(3 * distance, 0), Qt::NoButton);
    // A press that ended without a drag must not be remembered: far past the distance but with no
    // button down, nothing starts.
    EXPECT_EQ(f.strip.dragsStarted, 0);

    // The selected sheet, pressed off its handle and carried to the first slot: moved there.
    f.document.calls.clear();
    const Rect column = f.strip._drawableRectForSheetAtIndex(2);
    // Sheet 2 is selected by now and shows a handle in its middle; the corner keeps the press off
    // it.
    const QPoint corner = f.toViewport(Point(MinX(column) + 4, 4));
    f.strip.playDrag = [&](QDrag& drag) {
        const std::shared_ptr<Sheet> copy = Overview::sheetFromPasteboardData(drag.mimeData());
        EXPECT_TRUE(copy);
        EXPECT_EQ(f.strip.sheetInFlight(), f.document.sheetAtIndex(2));
        EXPECT_TRUE(f.enter(drag.mimeData(), f.thumbnailPoint(2)));
        EXPECT_TRUE(f.move(drag.mimeData(), f.pointForSlot(0)));
        EXPECT_TRUE(f.drop(drag.mimeData(), f.pointForSlot(0)));
        return Qt::MoveAction;
    };
    // Taken before the drag, since index 2 holds another sheet afterwards.
    const std::shared_ptr<Sheet> carried = f.document.sheetAtIndex(2);
    QTest::mousePress(f.strip.viewport(), Qt::LeftButton, {}, corner);
    // Moves by exactly the drag distance, so the threshold itself already counts as enough.
    moveTo(corner + QPoint(0, distance), Qt::LeftButton);
    QTest::mouseRelease(f.strip.viewport(), Qt::LeftButton, {}, corner + QPoint(0, distance));
    EXPECT_EQ(f.strip.dragsStarted, 1);
    // A press on the selected sheet records nothing, so this first "select 2" comes from the start
    // of the drag.
    EXPECT_EQ(f.document.calls, (QStringList{u"select 2"_s, u"move 2 0"_s, u"select 0"_s}));
    EXPECT_EQ(f.document.sheetAtIndex(0), carried);
    EXPECT_FALSE(f.strip._layersShown());

    // The style handle of the selected sheet opens the carrousel and drags nothing.
    f.strip.playDrag = nullptr;
    f.document.calls.clear();
    const Rect handle = f.strip._handleRectForSheetRect(f.strip._drawableRectForSheetAtIndex(0));
    const QPoint onHandle = f.toViewport(Point(MidX(handle), MidY(handle)));
    QTest::mousePress(f.strip.viewport(), Qt::LeftButton, {}, onHandle);
    // Twice the distance, so that it is the handle and not a short move that prevents the drag.
    moveTo(onHandle + QPoint(2 * distance, 0), Qt::LeftButton);
    QTest::mouseRelease(f.strip.viewport(), Qt::LeftButton, {}, onHandle + QPoint(2 * distance, 0));
    EXPECT_EQ(f.document.calls, QStringList{u"carrousel 0"_s});
    // Still 1 from the drag before. A new one would be counted even with playDrag empty, because
    // the count goes up before the callback is looked at.
    EXPECT_EQ(f.strip.dragsStarted, 1);

    // Spray-can mode: no drag from a thumbnail either.
    f.document.sprayCanMode = true;
    const QPoint second = f.toViewport(f.thumbnailPoint(1));
    QTest::mousePress(f.strip.viewport(), Qt::LeftButton, {}, second);
    moveTo(second + QPoint(2 * distance, 0), Qt::LeftButton);
    QTest::mouseRelease(f.strip.viewport(), Qt::LeftButton, {}, second + QPoint(2 * distance, 0));
    EXPECT_EQ(f.strip.dragsStarted, 1);
}

TEST(OverviewDrag, ADropOnItsOwnPlaceOnlySelects)
{
    StripFixture f;
    build(f.document, u"sss"_s);
    f.document.settle();
    f.document.undo.removeAllActions();
    const QByteArray start = f.document.xml();
    // The drop is accepted but calls no move. Selecting again is its whole effect, so neither the
    // XML nor the undo stack may change.
    f.dragSheet(2, [&] {
        ASSERT_TRUE(f.enter(f.dragData, f.thumbnailPoint(2)));
        ASSERT_TRUE(f.move(f.dragData, f.pointForSlot(2)));
        ASSERT_TRUE(f.drop(f.dragData, f.pointForSlot(2)));
    });
    EXPECT_EQ(f.document.calls, (QStringList{u"select 2"_s, u"select 2"_s}));
    EXPECT_EQ(f.document.xml(), start);
    f.document.settle();
    EXPECT_FALSE(f.document.undo.canUndo());
}

// A sheet of a comic with another page size: adapted, copied in as a new sheet; it widens the
// strip while it is over it and the strip narrows again when a drag leaves.
TEST(OverviewDrag, AnotherComicsSheetIsAdaptedAndCopiedIn)
{
    FakeStripDocument other;
    other.comic->pageSettings()->setPageSize(Size(400, 500));
    const std::shared_ptr<Sheet> theirs = other.addSheet();
    ASSERT_EQ(theirs->size(), Size(400, 500));

    // The strip is narrow on purpose: were the sheets to fit, the minimum width would hide the
    // widening tested below. The assertion on the width checks this.
    StripFixture f(QSize(200, 120));
    build(f.document, u"ss"_s);
    const float width = f.strip.bounds().size.width;
    ASSERT_GT(width, 200);

    // The caller owns the returned data, which has to outlive the drag events that point to it.
    std::unique_ptr<QMimeData> data(Overview::pasteboardDataForSheet(*theirs));
    Qt::DropAction action = Qt::IgnoreAction;
    ASSERT_TRUE(f.enter(data.get(), f.thumbnailPoint(0), &action));
    // Both actions are offered. For a sheet from another comic the strip picks copy, since the
    // source keeps its own.
    EXPECT_EQ(action, Qt::CopyAction);
    const std::shared_ptr<Sheet> copy = f.strip.sheetInFlight();
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, theirs);
    // Already adapted on entering, from 400 x 500 to this comic's 612 x 792, so the slots show the
    // size it will have.
    EXPECT_EQ(copy->size(), Size(612, 792));
    // Wider by exactly the sheet in flight, without a gap.
    EXPECT_NEAR(f.strip.bounds().size.width, width + f.strip._sizeOfSheetInOverview(copy.get()).width, 1e-3);
    ASSERT_TRUE(f.move(data.get(), f.pointForSlot(0), &action));
    EXPECT_EQ(action, Qt::CopyAction);
    ASSERT_TRUE(f.drop(data.get(), f.pointForSlot(0)));
    // Adapting comes before inserting, and the selection last, when the sheet has an index.
    EXPECT_EQ(f.document.calls, (QStringList{u"prepare"_s, u"insert 0"_s, u"select 0"_s}));
    EXPECT_EQ(f.document.sheetAtIndex(0), copy);
    EXPECT_EQ(f.document.countOfSheets(), 3);
    EXPECT_EQ(other.countOfSheets(), 1);
    const float three = f.strip.bounds().size.width;
    EXPECT_GT(three, width);

    // The same data can come in a second time and is read afresh. Leaving then takes the extra
    // width back without adding a sheet.
    ASSERT_TRUE(f.enter(data.get(), f.thumbnailPoint(0)));
    EXPECT_GT(f.strip.bounds().size.width, three);
    f.leave();
    EXPECT_FALSE(f.strip.sheetInFlight());
    EXPECT_FALSE(f.strip._layersShown());
    EXPECT_FLOAT_EQ(f.strip.bounds().size.width, three);
    EXPECT_EQ(f.document.countOfSheets(), 3);
}

// A single sheet coming in shifts every page after the drop position: it may not land before a
// spread, also when the spread is the comic's last sheet; into a comic without sheets it lands
// at index 0.
TEST(OverviewDrag, AnIncomingSheetLandsAtZeroInAnEmptyComicAndNeverBeforeASpread)
{
    FakeStripDocument other;
    const std::shared_ptr<Sheet> single = other.addSheet();
    const std::shared_ptr<Sheet> spread = other.addSpread();
    std::unique_ptr<QMimeData> singleData(Overview::pasteboardDataForSheet(*single));
    std::unique_ptr<QMimeData> spreadData(Overview::pasteboardDataForSheet(*spread));

    {
        StripFixture f;
        ASSERT_TRUE(f.enter(spreadData.get(), Point(20, 20)));
        // Entering is allowed, but a spread needs an odd number of pages before it and an empty
        // comic has none.
        EXPECT_FALSE(f.move(spreadData.get(), Point(20, 20)));
        f.leave();
        ASSERT_TRUE(f.enter(singleData.get(), Point(20, 20)));
        ASSERT_TRUE(f.move(singleData.get(), Point(20, 20)));
        EXPECT_EQ(f.strip.dropZoneIndex(), 0);
        ASSERT_TRUE(f.drop(singleData.get(), Point(20, 20)));
        // Every entry adapts a sheet of its own, hence two "prepare" calls for the spread that
        // left and the single that landed.
        EXPECT_EQ(f.document.calls, (QStringList{u"prepare"_s, u"prepare"_s, u"insert 0"_s, u"select 0"_s}));
        EXPECT_EQ(f.document.countOfSheets(), 1);
    }
    {
        StripFixture f;
        build(f.document, u"sd"_s);
        ASSERT_TRUE(f.enter(singleData.get(), f.thumbnailPoint(0)));
        // Positions 0 and 1 both lie before the spread and would push it from pages 2 - 3 to 3 -
        // 4. Position 2, after it, moves nothing.
        EXPECT_FALSE(f.move(singleData.get(), f.pointForSlot(0)));
        EXPECT_FALSE(f.move(singleData.get(), f.pointForSlot(1)));
        EXPECT_TRUE(f.move(singleData.get(), f.pointForSlot(2)));
        EXPECT_EQ(f.strip.dropZoneIndex(), 2);
        f.leave();
    }
}

// Qt reports nothing while the pointer rests: in an edge zone the strip goes on scrolling by
// itself until the pointer leaves the zone.
TEST(OverviewDrag, TheStripScrollsWhileThePointerRestsInAnEdgeZone)
{
    StripFixture f(QSize(300, 120));
    build(f.document, u"ssssssssssssssssssssssssssssss"_s);
    f.dragSheet(0, [&] {
        ASSERT_TRUE(f.enter(f.dragData, f.thumbnailPoint(0)));
        QScrollBar* bar = f.strip.horizontalScrollBar();
        EXPECT_EQ(bar->value(), 0);
        const Rect visible = f.strip.documentVisibleRect();
        // 30 points from the right edge is inside the scroll zone, and the move itself makes the
        // first step of 225, three quarters of the width.
        EXPECT_TRUE(f.move(f.dragData, Point(MaxX(visible) - 30, 20)));
        EXPECT_EQ(bar->value(), 225);
        EXPECT_TRUE(f.strip.isEdgeScrolling());
        // No more events are sent, so the second step to 450 has to come from the strip's own
        // timer. The limit of 5000 ms only bounds a failure.
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() >= 450; }, 5000));

        // Back in the middle: the scrolling stops.
        const Rect now = f.strip.documentVisibleRect();
        f.move(f.dragData, Point(MidX(now), 20));
        EXPECT_FALSE(f.strip.isEdgeScrolling());
        const int value = bar->value();
        // Three intervals are long enough for a timer left running to show itself.
        QTest::qWait(3 * Overview::kEdgeScrollIntervalMs);
        EXPECT_EQ(bar->value(), value);

        // The left zone scrolls back.
        const Rect later = f.strip.documentVisibleRect();
        f.move(f.dragData, Point(MinX(later) + 10, 20));
        EXPECT_LT(bar->value(), value);
    });
    // The last move left the pointer in the left zone, so it is the end of the drag that stops the
    // timer.
    EXPECT_FALSE(f.strip.isEdgeScrolling());
}

// Sheets added or removed during a drag wait for its end; a selection made meanwhile too.
TEST(OverviewDrag, NewsDuringADragWaitsForItsEnd)
{
    StripFixture f(QSize(200, 120));
    build(f.document, u"ss"_s);
    const float width = f.strip.bounds().size.width;
    f.dragSheet(0, [&] {
        ASSERT_TRUE(f.enter(f.dragData, f.thumbnailPoint(0)));
        // Here the comic reports the new sheet while the slots are shown. The strip keeps its
        // width and its selection until the drag is over, then catches up with both.
        f.document.addSheet();
        EXPECT_FLOAT_EQ(f.strip.bounds().size.width, width);
        f.document.selectSheet(f.document.sheetAtIndex(2).get());
        EXPECT_EQ(f.strip.selectedSheet(), f.document.sheetAtIndex(0).get());
    });
    EXPECT_GT(f.strip.bounds().size.width, width);
    EXPECT_EQ(f.strip.selectedSheet(), f.document.sheetAtIndex(2).get());
}

// Set up on the pass after the window loaded: the strip then follows the selection and the
// sheets' pictures, and stops when told.
TEST(Overview, AwakeningFollowsTheDocumentOnTheNextPass)
{
    // No fixture here, because it awakens the strip directly. The document isn't given the strip
    // either, so what the strip notices comes from the selection model and the sheets.
    FakeStripDocument document;
    build(document, u"sss"_s);
    TestOverview strip;
    strip.setAttribute(Qt::WA_DontShowOnScreen);
    strip.resize(400, 120);
    strip.show();
    strip.setDelegate(&document);
    strip.awakeFromNib();
    // Awakening only schedules the setup; until the event pass below runs, the strip has no
    // selection.
    EXPECT_EQ(strip.selectedSheet(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(strip.selectedSheet(), document.sheetAtIndex(0).get());
    EXPECT_GT(strip.bounds().size.width, 400 - 1);

    document.selectSheet(document.sheetAtIndex(2).get());
    EXPECT_EQ(strip.selectedSheet(), document.sheetAtIndex(2).get());
    strip.invalidated.clear();
    FakeStripDocument::setContents(*document.sheetAtIndex(1), Qt::red);
    EXPECT_FALSE(strip.invalidated.empty());

    // Both sources are tried afterwards, a new picture and a new selection. The strip asks for no
    // redraw and stays with sheet 2.
    strip.stopObserving();
    strip.invalidated.clear();
    FakeStripDocument::setContents(*document.sheetAtIndex(1), Qt::blue);
    document.selectSheet(document.sheetAtIndex(0).get());
    EXPECT_TRUE(strip.invalidated.empty());
    EXPECT_EQ(strip.selectedSheet(), document.sheetAtIndex(2).get());
}
