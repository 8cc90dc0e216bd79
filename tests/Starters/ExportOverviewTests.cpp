// The export sheets' page strip: the range drawn from the left in a strip sized for every page,
// a short strip filling the visible area, and the progress strip's pulsing and dimmed pages.
#include "ExportTestSupport.h"

#include "Platform/Core/Log.h"
#include "Starters/ExportManager.h"
#include "Starters/ExportOverview.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A strip in a scroll area, joined to a manager whose sheet is not shown. Ranges set on the
// manager reach the strip through observation, so tests change the manager and then look at the
// strip.
struct StripFixture
{
    explicit StripFixture(int pages, QSize visible) : doc(pages)
    {
        manager = new ExportManager(doc.document.get());
        manager->setFromPageNumber(1);
        manager->setToPageNumber(pages);
        // Without a frame or scroll bars, the viewport is exactly the size asked for, and tests
        // can calculate with its width and height.
        scroll.setFrameShape(QFrame::NoFrame);
        scroll.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll.resize(visible);
        strip = new ExportOverview;
        // The scroll area takes ownership of the strip, so the destructor does not delete it.
        scroll.setWidget(strip);
        scroll.show();
        strip->setDelegate(doc.document.get());
        strip->setManager(manager);
    }
    ~StripFixture()
    {
        // The strip observes the manager and must let go of it before the manager is deleted.
        strip->clean();
        delete manager;
    }

    // Renders the whole strip, including what is scrolled out of view. The black ground gives
    // places where nothing is drawn a known colour.
    QImage grab()
    {
        QImage image(strip->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        strip->render(&image);
        return image;
    }
    // The colour in the middle of the thumbnail at the position (0 = leftmost).
    QColor thumbColour(const QImage& image, int position)
    {
        const Size thumb = strip->pageThumbSize();
        // A margin comes before each thumbnail: with margin m and width w, the middle at position
        // 2 is m + 2 * (w + m) + w / 2.
        const float x = ExportOverview::kMargin + (thumb.width + ExportOverview::kMargin) * position + thumb.width / 2;
        return image.pixelColor(int(x), int(ExportOverview::kMargin + thumb.height / 2));
    }

    ExportDocumentFixture doc;
    ExportManager* manager = nullptr;
    QScrollArea scroll;
    ExportOverview* strip = nullptr;
};

// The sum of the channels, from 0 to 765. Tests use it only to compare the same spot before and
// during progress.
int brightness(const QColor& colour)
{
    return colour.red() + colour.green() + colour.blue();
}

// Each channel must be within the tolerance by itself; differences are not added up.
bool near(const QColor& a, const QColor& b, int tolerance = 12)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace

TEST(ExportOverview, ARangeIsDrawnFromTheLeftInAStripSizedForEveryPage)
{
    StripFixture f(8, QSize(300, 140));
    const Size thumb = f.strip->pageThumbSize();
    EXPECT_NEAR(thumb.height, 140 - f.strip->pageNumberHeight() - ExportOverview::kNumberGap, 0.01);
    EXPECT_NEAR(thumb.width, thumb.height * 612 / 792, 0.01);
    EXPECT_EQ(f.strip->pageThumbnails().size(), 8u);

    f.manager->setAllOrFromTag(1);
    f.manager->setFromPageNumber(3);
    f.manager->setToPageNumber(5);
    // The width counts all 8 pages although only 3 are in the range, so changing the range does
    // not resize the strip.
    EXPECT_EQ(f.strip->width(), int(std::ceil(8 * (thumb.width + ExportOverview::kMargin))));
    EXPECT_EQ(f.strip->height(), 140);
    const QImage image = f.grab();
    // Position 0 shows page 3, the start of the range, and position 2 shows page 5.
    for (int position = 0; position < 3; ++position)
        EXPECT_TRUE(near(f.thumbColour(image, position), exportPageColour(3 + position))) << position;
    // Nothing past the range.
    EXPECT_FALSE(near(f.thumbColour(image, 3), exportPageColour(6)));

    // All pages again: page 1 at the left.
    f.manager->setAllOrFromTag(0);
    EXPECT_TRUE(near(f.thumbColour(f.grab(), 0), exportPageColour(1)));
}

TEST(ExportOverview, AShortStripFillsTheVisibleArea)
{
    StripFixture f(2, QSize(600, 140));
    // At this height a thumbnail is at most 140 * 612 / 792, about 108, wide. Two of them fall
    // short of 600, so the visible area decides the width.
    EXPECT_EQ(f.strip->size(), QSize(600, 140));
    // Without pages there is nothing to fill: the scroll area's ground shows.
    StripFixture empty(0, QSize(400, 120));
    EXPECT_TRUE(empty.strip->size().isEmpty());
    EXPECT_EQ(empty.strip->toPageNumber(), 0);
    EXPECT_TRUE(empty.strip->pageThumbnails().empty());
}

TEST(ExportOverview, DuringProgressTheCurrentPagePulsesAndLaterPagesAreDimmed)
{
    StripFixture f(8, QSize(300, 140));
    f.manager->setAllOrFromTag(1);
    f.manager->setFromPageNumber(3);
    f.manager->setToPageNumber(5);
    // The reference for all later comparisons: same range, same positions, no progress.
    const QImage plain = f.grab();

    f.strip->beginProgress();
    // Before the first page nothing is filtered.
    EXPECT_TRUE(near(f.thumbColour(f.grab(), 1), f.thumbColour(plain, 1), 2));

    f.strip->showProgressForPageNumber(4);
    EXPECT_TRUE(f.strip->pulseRunning());
    // The pulse animates by itself, so it is set to its peak by hand just before the picture is
    // taken. Page 4 is at position 1, since the range starts at 3: position 0 is done, 1 pulses
    // and 2 is still to come.
    f.strip->setPulseIntensity(ExportOverview::kPulseIntensity);
    QImage image = f.grab();
    EXPECT_TRUE(near(f.thumbColour(image, 0), f.thumbColour(plain, 0), 2));
    EXPECT_GT(brightness(f.thumbColour(image, 1)), brightness(f.thumbColour(plain, 1)) + 30);
    EXPECT_LT(brightness(f.thumbColour(image, 2)), brightness(f.thumbColour(plain, 2)) - 60);

    // The pulse moves on with the pages; the last page pulses, the ones before are plain.
    f.strip->showProgressForPageNumber(5);
    f.strip->setPulseIntensity(ExportOverview::kPulseIntensity);
    image = f.grab();
    EXPECT_TRUE(near(f.thumbColour(image, 1), f.thumbColour(plain, 1), 2));
    EXPECT_GT(brightness(f.thumbColour(image, 2)), brightness(f.thumbColour(plain, 2)) + 30);

    // The pulse runs by itself between 0 and its peak.
    f.strip->setPulseIntensity(0);
    // qWait runs the event loop, which the animation needs in order to advance. One and a half
    // pulse lengths avoids reading at a whole multiple, where the intensity could be back at 0.
    QTest::qWait(3 * ExportOverview::kPulseMilliseconds / 2);
    EXPECT_GT(f.strip->pulseIntensity(), 0.0f);
    EXPECT_LE(f.strip->pulseIntensity(), ExportOverview::kPulseIntensity);

    f.strip->endProgress();
    EXPECT_FALSE(f.strip->pulseRunning());
    // Page 5 was pulsing until now; ending the progress has to take the filter off it.
    EXPECT_TRUE(near(f.thumbColour(f.grab(), 2), f.thumbColour(plain, 2), 2));
}

TEST(ExportOverview, TheCurrentPageIsScrolledIntoView)
{
    StripFixture f(12, QSize(200, 140));
    f.strip->beginProgress();
    f.strip->showProgressForPageNumber(11);
    const Size thumb = f.strip->pageThumbSize();
    // All 12 pages are in the range, so page 11 is at position 10 with ten thumbnails and their
    // margins before it. The checks below want it whole inside the 200 visible pixels.
    const int left = int(ExportOverview::kMargin + (thumb.width + ExportOverview::kMargin) * 10);
    const int scrolled = f.scroll.horizontalScrollBar()->value();
    EXPECT_LE(scrolled, left);
    EXPECT_GE(scrolled + 200, left + int(thumb.width));
    f.strip->endProgress();
}

TEST(ExportOverview, UnexpectedObservationsAreLogged)
{
    StripFixture f(1, QSize(200, 140));
    LogCapture log;
    f.strip->observeValueForKeyPath(u"somethingElse"_s, f.manager, ChangeRecord(), nullptr);
    EXPECT_TRUE(log.contains(u"unexpected observation somethingElse"_s));
    // Cleaning again must do no harm; the fixture's destructor calls it a third time.
    f.strip->clean();
    f.strip->clean();
}

TEST(ExportOverview, ThumbnailsAreCutFromTheSheetsContentsImagesWhenThereAreSome)
{
    ExportDocumentFixture doc(3);
    // Makes sure that every sheet has a contents image; without them the test would not exercise
    // cutting thumbnails from those images.
    for (const std::shared_ptr<Sheet>& sheet : doc.comic->sheets())
        ASSERT_NE(sheet->frameContentsCache(), nullptr);
    ExportOverview strip;
    strip.setDelegate(doc.document.get());
    // This strip has no manager and no scroll area, so the thumbnails are made by a direct call
    // with only the document as delegate.
    strip._makeThumbs();
    ASSERT_EQ(strip.pageThumbnails().size(), 3u);
    const Size page = doc.comic->pageSize();
    for (int n = 1; n <= 3; ++n) {
        const QImage& thumb = strip.pageThumbnails()[size_t(n - 1)];
        ASSERT_FALSE(thumb.isNull());
        // Thumbnails have whole-pixel sizes, so their proportions can only come close to the
        // page's.
        EXPECT_NEAR(double(thumb.width()) / thumb.height(), page.width / page.height, 0.02);
        EXPECT_TRUE(near(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2), exportPageColour(n))) << n;
    }
}
