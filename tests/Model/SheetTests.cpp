// Sheets: placement and resizing, pages and page numbers, guides, coding, drawing as pixels and
// the contents image rendered in the background.
#include "ElementTestSupport.h"

#include "Foundation/DWImage.h"
#include "Model/Page.h"
#include "Model/PageSettings.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Core/Log.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/StyleDef.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Fills its frame with its colour and counts how often it is drawn; may take its time.
class PaintedElement : public Element
{
public:
    PaintedElement(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style,
                   QColor colour = Qt::red)
        : Element(frame, context, style), colour(colour)
    {
    }
    void draw(QPainter& painter) override
    {
        started = true;
        while (held.load())
            QThread::msleep(1);
        if (delayMilliseconds > 0)
            QThread::msleep(unsigned(delayMilliseconds));
        painter.fillRect(frame().toQRectF(), colour);
        ++draws;
        finished = true;
    }
    QColor colour;
    int delayMilliseconds = 0;
    std::atomic<int> draws = 0;
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    // While set, a started drawing waits: the test decides when it ends, not the machine's speed.
    std::atomic<bool> held = false;
};

std::shared_ptr<StyleDef> sheetStyle()
{
    auto style = makeElementStyle();
    style->setIntValue(0, StyleFillType);
    return style;
}

// A sheet made the way the comic makes blank sheets.
std::shared_ptr<Sheet> makeSheet(Comic& comic, bool spread, const std::shared_ptr<StyleDef>& style = sheetStyle())
{
    const PageSettings& settings = *comic.pageSettings();
    Size size = settings.pageSizeIncludingBleed();
    if (spread)
        size.width = 2 * size.width - (settings.bleedLeftMargin() + settings.bleedRightMargin());
    auto sheet = makeModelObject<Sheet>(size, &comic, style);
    sheet->setLeftPage(std::make_shared<Page>());
    if (spread)
        sheet->setRightPage(std::make_shared<Page>());
    return sheet;
}

std::shared_ptr<PaintedElement> addPainted(Sheet& sheet, const Rect& frame, QColor colour = Qt::red)
{
    auto element = makeModelObject<PaintedElement>(frame, &sheet, makeElementStyle(), colour);
    element->setInitialized(true);
    sheet.addElement(element);
    return element;
}

// Runs the event loop and the calls workers hand over until the condition holds or time is up.
// The time is generous: renders share one worker, and a loaded machine runs them late.
bool waitUntil(const std::function<bool()>& condition, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds)
            return false;
        MainThread::runPendingCalls();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

// Lets every pending render and hand-over run out.
void settle(int milliseconds = 400)
{
    waitUntil([] { return false; }, milliseconds);
}

// Waits until the sheet has its contents image (asking for one when nothing did) and nothing
// is pending, so that what a test measures afterwards is its own.
void quiet(Sheet& sheet)
{
    const auto nothingPending = [&] {
        return DelayedPerform::pendingRequestCount(static_cast<QObject*>(&sheet)) == 0 &&
               !sheet.isContentsRenderQueued();
    };
    EXPECT_TRUE(waitUntil(nothingPending)) << "the sheet's renders never ran out";
    MainThread::runPendingCalls();  // a finished render's hand-over
    if (!sheet.hasFrameContentsCache())
        sheet.subElementsDidChange();
    EXPECT_TRUE(waitUntil([&] { return sheet.hasFrameContentsCache() && nothingPending(); }))
        << "the sheet never got its contents image";
    settle(30);
}

void setBleeds(PageSettings& settings, float all)
{
    settings.setBleedLeftMargin(all);
    settings.setBleedRightMargin(all);
    settings.setBleedTopMargin(all);
    settings.setBleedBottomMargin(all);
}

// A comic with a document and a clean teardown of its sheets.
struct ComicFixture
{
    ComicFixture() { comic.setDocument(&document); }
    ~ComicFixture()
    {
        for (const auto& sheet : comic.sheets())
            sheet->clean();
        for (const auto& sheet : extra)
            sheet->clean();
        settle(50);
        comic.setDocument(nullptr);
    }
    std::shared_ptr<Sheet> add(bool spread)
    {
        auto sheet = makeSheet(comic, spread);
        comic.addSheet(sheet);
        return sheet;
    }

    RecordingDocument document;
    Comic comic;
    std::vector<std::shared_ptr<Sheet>> extra;
};

}  // namespace

// ---- Placement and resizing ----

// A one-page sheet is placed at x = left bleed - width when made and when resized, so an
// element keeps its distance to the trim frame's right and top edges.
TEST(Sheet, OnePagePlacementAndResize)
{
    Comic plain;
    const auto sheet = makeSheet(plain, false);
    EXPECT_EQ(sheet->frame(), Rect(-612, 0, 612, 792));
    sheet->setSize(Size(595, 842));
    EXPECT_EQ(sheet->frame(), Rect(-595, 0, 595, 842));
    EXPECT_EQ(sheet->leftPage()->frame(), sheet->frame());

    Comic comic;
    setBleeds(*comic.pageSettings(), 9);
    const auto bled = makeSheet(comic, false);
    EXPECT_EQ(bled->frame(), Rect(-621, 0, 630, 810));
    const auto element = makeModelObject<Element>(Rect(-200, 100, 50, 50), bled.get(), makeElementStyle());
    bled->addElement(element);
    const auto gapToTrim = [&] {
        const Rect trim = bled->docFrame();
        return std::pair(MaxX(trim) - MaxX(element->frame()), element->frame().origin.y - trim.origin.y);
    };
    const auto before = gapToTrim();
    comic.pageSettings()->setWidth(500);
    bled->updateForNewPageSettings(*comic.pageSettings());
    EXPECT_EQ(bled->frame(), Rect(-509, 0, 518, 810));
    EXPECT_EQ(bled->leftPage()->frame(), bled->frame());
    EXPECT_EQ(gapToTrim(), before);
    EXPECT_EQ(bled->docFrame(), Rect(-500, 9, 500, 792));
    bled->clean();
}

// Changing the comic's page width or height resizes every sheet of it; so does a new page
// settings object.
TEST(Sheet, PageSizeChangeResizesEverySheet)
{
    ComicFixture f;
    const auto one = f.add(false);
    const auto spread = f.add(true);
    f.comic.pageSettings()->setWidth(600);
    EXPECT_EQ(one->frame(), Rect(-600, 0, 600, 792));
    EXPECT_EQ(spread->frame(), Rect(-600, 0, 1200, 792));
    EXPECT_EQ(spread->rightPage()->frame(), Rect(0, 0, 600, 792));
    f.comic.pageSettings()->setHeight(700);
    EXPECT_EQ(one->size(), Size(600, 700));
    EXPECT_EQ(spread->leftPage()->frame(), Rect(-600, 0, 600, 700));

    auto a4 = std::make_shared<PageSettings>();
    a4->setPageSize(Size(595, 842));
    f.comic.setPageSettings(a4);
    EXPECT_EQ(one->size(), Size(595, 842));
    EXPECT_EQ(spread->size(), Size(1190, 842));
}

// A comic that does not notify its changes (a preview) is not followed.
TEST(Sheet, QuietComicIsNotFollowed)
{
    class QuietComic : public Comic
    {
    public:
        bool shouldNotifyAllChanges() const override { return false; }
    } quiet;
    const auto sheet = makeSheet(quiet, false);
    EXPECT_EQ(quiet.observerCount(u"pageSettings.width"_s), 0);
    quiet.pageSettings()->setWidth(500);
    EXPECT_EQ(sheet->size(), Size(612, 792));
    sheet->dirtyContent();
    EXPECT_EQ(DelayedPerform::pendingRequestCount(static_cast<QObject*>(sheet.get())), 0);
    sheet->clean();

    Comic loud;
    const auto followed = makeSheet(loud, false);
    EXPECT_EQ(loud.observerCount(u"pageSettings.width"_s), 1);
    followed->clean();
    EXPECT_EQ(loud.observerCount(u"pageSettings.width"_s), 0);
}

// With adjusting, children scale with the sheet about the spine: an element touching the right
// edge of a one-page sheet still touches it. An axis without length is left alone.
TEST(Sheet, AdjustingElementsToNewPageSettings)
{
    ComicFixture f;
    const auto sheet = f.add(false);
    const auto element = makeModelObject<Element>(Rect(-100, 396, 100, 50), sheet.get(), makeElementStyle());
    sheet->addElement(element);
    PageSettings smaller;
    smaller.setPageSize(Size(306, 396));
    sheet->updateForNewPageSettings(smaller, true);
    EXPECT_EQ(sheet->frame(), Rect(-306, 0, 306, 396));
    EXPECT_FLOAT_EQ(MaxX(element->frame()), 0);
    EXPECT_FLOAT_EQ(element->frame().size.width, 50);
    EXPECT_FLOAT_EQ(element->frame().origin.y, 198);

    // Without adjusting nothing moves.
    sheet->updateForNewPageSettings(*f.comic.pageSettings(), false);
    EXPECT_EQ(element->frame(), Rect(-50, 198, 50, 25));

    // A sheet that had no width scales heights only: nothing divides by zero.
    const auto flat = makeModelObject<Sheet>(&f.comic, Rect(0, 0, 0, 396), sheetStyle());
    const auto inside = makeModelObject<Element>(Rect(-10, 10, 5, 5), flat.get(), makeElementStyle());
    flat->addElement(inside);
    flat->updateForNewPageSettings(*f.comic.pageSettings(), true);
    EXPECT_EQ(flat->size(), Size(612, 792));
    EXPECT_EQ(inside->frame(), Rect(-10, 20, 5, 10));
    f.extra.push_back(flat);
}

// ---- Pages, numbers, guides ----

TEST(Sheet, PagesAndNumbers)
{
    ComicFixture f;
    const auto first = f.add(false);
    const auto spread = f.add(true);
    const auto last = f.add(false);
    EXPECT_EQ(f.comic.countOfPages(), 4u);
    const std::vector<std::shared_ptr<Page>> pages = f.comic.pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[1], spread->leftPage());
    EXPECT_EQ(pages[2], spread->rightPage());
    EXPECT_EQ(spread->numberOfPage(spread->leftPage().get()), 2u);
    EXPECT_EQ(spread->numberOfLastPage(), 3u);
    EXPECT_EQ(last->numberOfLastPage(), 4u);
    EXPECT_EQ(first->numberOfLastPage(), 1u);

    const auto onRight = makeModelObject<Element>(Rect(10, 10, 20, 20), spread.get(), makeElementStyle());
    const auto onLeft = makeModelObject<Element>(Rect(-25, 10, 20, 20), spread.get(), makeElementStyle());
    EXPECT_EQ(spread->pageForElement(onRight.get()), spread->rightPage());
    EXPECT_EQ(spread->pageForElement(onLeft.get()), spread->leftPage());
    EXPECT_EQ(first->pageForElement(onRight.get()), first->leftPage());

    f.comic.removeObjectFromSheetsAtIndex(0);
    EXPECT_EQ(spread->numberOfLastPage(), 2u);
    EXPECT_EQ(first->numberOfLastPage(), Comic::kPageNotFound);
    f.extra.push_back(first);
}

TEST(Sheet, GuidesAndFrames)
{
    ComicFixture f;
    f.comic.viewSettings()->setVerticalGuides({-500.0f, -100.0f});
    f.comic.viewSettings()->setHorizontalGuides({40.0f});
    const auto spread = f.add(true);
    const auto one = f.add(false);
    const QVariantList guides = spread->verticalGuides();
    ASSERT_EQ(guides.size(), 4);
    EXPECT_FLOAT_EQ(guides[0].toFloat(), -500);
    EXPECT_FLOAT_EQ(guides[1].toFloat(), -100);
    EXPECT_FLOAT_EQ(guides[2].toFloat(), 112);
    EXPECT_FLOAT_EQ(guides[3].toFloat(), 512);
    EXPECT_EQ(one->verticalGuides().size(), 2);
    EXPECT_EQ(spread->horizontalGuides(), f.comic.viewSettings()->horizontalGuides());

    // The margins come off the frame; the redraw rectangle reaches 10 beyond it.
    f.comic.pageSettings()->setLeftMargin(10);
    EXPECT_EQ(one->usableFrame(), Rect(-602, 18, 584, 756));
    EXPECT_EQ(one->redrawRect(), Rect(-622, -10, 632, 812));
    one->setSize(Size(600, 700));
    EXPECT_EQ(one->redrawRect(), Rect(-610, -10, 620, 720));
    EXPECT_TRUE(one->isSheet());
    EXPECT_EQ(one->sheet(), one.get());
    EXPECT_EQ(one->context(), one.get());
    EXPECT_EQ(one->convertPointFromSheetToContext(Point(3, 4)), Point(3, 4));
}

TEST(Sheet, ClassValues)
{
    EXPECT_EQ(Sheet::requiredStyleFragments(), QStringList{StyleFragmentFill});
    StyleDef style;
    style.setValueForKey(QVariant::fromValue(Color::blackColor()), StyleFillColor);
    Sheet::adjustDefaultValuesInStyle(style);
    EXPECT_EQ(style.valueForKey(StyleFillColor).value<Color>().toQColor(), QColor(Qt::white));
    EXPECT_EQ(Sheet::preferedSizeForBrowser(), Size(93, 120));
    Comic comic;
    const auto sheet = makeSheet(comic, false);
    EXPECT_FALSE(sheet->canCache());
    EXPECT_EQ(sheet->cachedImageScale(), 0.5f);
    EXPECT_TRUE(sheet->initialized());
    const QImage thumb = sheet->thumbnail();
    EXPECT_EQ(thumb.size(), QSize(1, 1));
}

// A spread and its child written and read back: pages linked and laid out as before, the
// sheet initialised with the half-size cache scale.
TEST(Sheet, CodingRoundTrip)
{
    ComicFixture f;
    setBleeds(*f.comic.pageSettings(), 9);
    const auto spread = f.add(true);
    const auto child = makeModelObject<Element>(Rect(5, 6, 70, 80), spread.get(), makeElementStyle());
    spread->addElement(child);

    KeyListingCoder keys;
    spread->encodeWithCoder(keys);
    ASSERT_GE(keys.keys.size(), 3);
    EXPECT_EQ(keys.keys.mid(keys.keys.size() - 2), (QStringList{u"_leftPage"_s, u"_rightPage"_s}));

    const auto read = std::dynamic_pointer_cast<Sheet>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(spread.get())));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isTwoPageSpread());
    EXPECT_EQ(read->frame(), spread->frame());
    ASSERT_TRUE(read->leftPage() && read->rightPage());
    EXPECT_EQ(read->leftPage()->sheet(), read.get());
    EXPECT_EQ(read->rightPage()->sheet(), read.get());
    EXPECT_EQ(read->leftPage()->frame(), spread->leftPage()->frame());
    EXPECT_EQ(read->rightPage()->frame(), spread->rightPage()->frame());
    EXPECT_EQ(read->cachedImageScale(), 0.5f);
    EXPECT_TRUE(read->initialized());
    ASSERT_EQ(read->countOfElements(), 1);
    EXPECT_EQ(read->elements()[0]->frame(), child->frame());

    // Linked to a comic, the pages answer the same frames as the original's.
    read->setComic(&f.comic);
    EXPECT_EQ(read->rightPage()->bleedFrame(), spread->rightPage()->bleedFrame());
    EXPECT_EQ(read->docFrame(), spread->docFrame());
    read->clean();

    const auto one = f.add(false);
    const auto readOne = std::dynamic_pointer_cast<Sheet>(
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(one.get())));
    ASSERT_TRUE(readOne);
    EXPECT_FALSE(readOne->isTwoPageSpread());
    EXPECT_EQ(readOne->rightPage(), nullptr);
    readOne->clean();
}

// ---- Drawing ----

namespace {

struct SheetCanvas
{
    SheetCanvas(const Rect& area, bool toScreen = true)
        : image(int(area.size.width), int(area.size.height), QImage::Format_ARGB32_Premultiplied), area(area)
    {
        image.fill(QColor(128, 128, 128));
        painter.begin(&image);
        PaintingState::setDrawingToScreen(painter, toScreen);
        painter.translate(-area.origin.x, -area.origin.y);
    }
    void finish()
    {
        PaintingState::forget(painter);
        painter.end();
    }
    QColor at(float x, float y) const
    {
        return image.pixelColor(int(x - area.origin.x), int(y - area.origin.y));
    }
    QImage image;
    QPainter painter;
    Rect area;
};

}  // namespace

// Live drawing of a spread on the screen: the white fill, its shadow outside the frame, the
// grey spine, and the children clipped to the frame.
TEST(Sheet, DrawsBackgroundSpineAndChildren)
{
    ComicFixture f;
    f.comic.pageSettings()->setPageSize(Size(100, 80));
    setBleeds(*f.comic.pageSettings(), 0);
    const auto spread = f.add(true);
    ASSERT_EQ(spread->frame(), Rect(-100, 0, 200, 80));
    const auto child = addPainted(*spread, Rect(80, 20, 40, 20));  // reaches beyond the right edge
    quiet(*spread);  // the render asked for by adding is not what is measured here
    spread->setFrameContentsCache(nullptr);

    SheetCanvas canvas(Rect(-130, -30, 260, 140));
    spread->draw(canvas.painter);
    canvas.finish();
    EXPECT_EQ(canvas.at(-50, 10), QColor(Qt::white));
    EXPECT_EQ(canvas.at(90, 30), QColor(Qt::red));
    EXPECT_NEAR(canvas.at(105, 30).lightness(), canvas.at(105, 5).lightness(), 5);  // clipped: shadow only
    EXPECT_LT(canvas.at(105, 30).red(), 160);
    EXPECT_LT(canvas.at(103, 10).lightness(), 110);                            // shadow just outside
    EXPECT_EQ(canvas.at(-125, 10), QColor(128, 128, 128));                     // shadow fades out
    const QColor spine = canvas.at(0, 40);
    EXPECT_LT(spine.lightness(), 240);
    EXPECT_GT(spine.lightness(), 100);
    EXPECT_EQ(canvas.at(3, 40), QColor(Qt::white));
    EXPECT_GE(child->draws.load(), 1);

    // Printed: no shadow and no spine.
    SheetCanvas printed(Rect(-130, -30, 260, 140), false);
    spread->draw(printed.painter);
    printed.finish();
    EXPECT_EQ(printed.at(103, 10), QColor(128, 128, 128));
    EXPECT_EQ(printed.at(0, 40), QColor(Qt::white));
}

// With a contents image the sheet draws that picture instead of its live contents.
TEST(Sheet, DrawsItsContentsImage)
{
    ComicFixture f;
    f.comic.pageSettings()->setPageSize(Size(100, 80));
    const auto sheet = f.add(false);
    const auto child = addPainted(*sheet, Rect(-90, 10, 40, 20));
    quiet(*sheet);
    auto green = std::make_shared<DWImage>(Size(50, 40));
    if (QPainter* painter = green->lockFocus()) {
        painter->fillRect(QRectF(0, 0, 50, 40), Qt::green);
        green->unlockFocus();
    }
    sheet->setFrameContentsCache(green);
    const int drawsBefore = child->draws;
    SheetCanvas canvas(sheet->frame());
    sheet->draw(canvas.painter);
    canvas.finish();
    EXPECT_EQ(canvas.at(-70, 20), QColor(Qt::green));
    EXPECT_EQ(canvas.at(-5, 75), QColor(Qt::green));
    EXPECT_EQ(child->draws.load(), drawsBefore);

    // Rendering it anew, here on the main thread, draws the live contents, not the old picture.
    const std::shared_ptr<DWImage> fresh = sheet->generateFrameContentsCache();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(sheet->frameContentsCacheIfAny(), fresh);
    const QImage pixels = fresh->nsImage();
    EXPECT_EQ(pixels.pixelColor(int(pixels.width() * 0.3), int(pixels.height() * 0.25)), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(int(pixels.width() * 0.8), int(pixels.height() * 0.8)), QColor(Qt::white));
}

// The contents image is the page as the page strip shows it: the margin ticks that guide editing
// on the canvas stay out of it, rendered on the worker or at once here; live drawing keeps them.
TEST(Sheet, TheContentsImageLeavesOutTheMarginTicks)
{
    ComicFixture f;  // margins 18, no bleed
    const auto sheet = f.add(false);
    const Rect frame = sheet->frame();
    const Rect safe = sheet->leftPage()->safeFrame();
    // The darkest pixel along the top-left tick (1 to 24 points right of the safe frame's corner).
    const auto darkestAlongTick = [&](const QImage& pixels, float scale) {
        int darkest = 255;
        for (float x = MinX(safe) + 1; x < MinX(safe) + 24; x += 0.5f) {
            for (float y = MinY(safe) - 1; y <= MinY(safe) + 1; y += 0.5f) {
                const QColor c = pixels.pixelColor(int((x - MinX(frame)) * scale), int((y - MinY(frame)) * scale));
                darkest = std::min(darkest, c.lightness());
            }
        }
        return darkest;
    };

    quiet(*sheet);
    const std::shared_ptr<DWImage> rendered = sheet->frameContentsCacheIfAny();
    ASSERT_TRUE(rendered);
    EXPECT_GE(darkestAlongTick(rendered->nsImage(), 0.5f), 250) << "rendered on the worker";
    const std::shared_ptr<DWImage> here = sheet->generateFrameContentsCache();
    ASSERT_TRUE(here);
    EXPECT_GE(darkestAlongTick(here->nsImage(), 0.5f), 250) << "rendered on the main thread";

    sheet->setFrameContentsCache(nullptr);
    SheetCanvas live(frame);
    sheet->draw(live.painter);
    live.finish();
    EXPECT_LT(darkestAlongTick(live.image, 1.0f), 100);
}

// ---- The contents image ----

// Ten changes within a tenth of a second start one render, on the worker, set on the main
// thread; the render draws every child although no document asks for it.
TEST(Sheet, BurstOfChangesRendersOnce)
{
    ComicFixture f;
    f.comic.setDocument(nullptr);
    f.comic.pageSettings()->setPageSize(Size(100, 80));
    const auto sheet = f.add(false);
    const auto child = addPainted(*sheet, Rect(-90, 10, 40, 20));
    quiet(*sheet);
    sheet->setFrameContentsCache(nullptr);
    child->draws = 0;

    struct ThreadRecorder : ChangeRecorder
    {
        void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                    void* context) override
        {
            onMainThread = onMainThread && MainThread::isMainThread();
            ChangeRecorder::observeValueForKeyPath(keyPath, object, change, context);
        }
        bool onMainThread = true;
    } recorder;
    sheet->addObserver(&recorder, u"frameContentsCache"_s);
    for (int i = 0; i < 10; ++i)
        sheet->dirtyContent();
    EXPECT_FALSE(sheet->hasFrameContentsCache());
    ASSERT_TRUE(waitUntil([&] { return sheet->hasFrameContentsCache(); }));
    settle(300);
    EXPECT_EQ(child->draws.load(), 1);
    EXPECT_EQ(recorder.count(u"frameContentsCache"_s), 1);
    EXPECT_TRUE(recorder.onMainThread);
    const std::shared_ptr<DWImage> image = sheet->frameContentsCacheIfAny();
    EXPECT_EQ(image->size(), Size(50, 40));
    const QImage pixels = image->nsImage();
    EXPECT_EQ(pixels.pixelColor(int(pixels.width() * 0.3), int(pixels.height() * 0.25)), QColor(Qt::red));
    sheet->removeObserver(&recorder, u"frameContentsCache"_s);
}

// Changes keep coming for longer than the delay: each one postpones the render, which starts
// once, no sooner than the delay after the last change. A comic closed meanwhile (its requests
// cancelled) still renders after its next change.
TEST(Sheet, ChangesPostponeTheRenderUntilTheyStop)
{
    ComicFixture f;
    f.comic.setDocument(nullptr);
    const auto sheet = f.add(false);
    const auto child = addPainted(*sheet, Rect(-90, 10, 40, 20));
    quiet(*sheet);
    sheet->setFrameContentsCache(nullptr);
    child->draws = 0;

    const int gapMs = int(Sheet::kRecacheDelay * 1000) / 2;
    QElapsedTimer lastChange;
    for (int i = 0; i < 6; ++i) {
        sheet->subElementsDidChange();
        lastChange.start();
        waitUntil([] { return false; }, gapMs);
        if (i < 5)
            EXPECT_FALSE(sheet->hasFrameContentsCache()) << "rendered during the changes, after change " << i;
    }
    ASSERT_TRUE(waitUntil([&] { return sheet->hasFrameContentsCache(); }));
    EXPECT_GE(lastChange.elapsed(), qint64(Sheet::kRecacheDelay * 1000));
    settle(300);
    EXPECT_EQ(child->draws.load(), 1);

    sheet->cancelAllOperations();
    sheet->setFrameContentsCache(nullptr);
    sheet->subElementsDidChange();
    EXPECT_TRUE(waitUntil([&] { return sheet->hasFrameContentsCache(); }));
}

// Observers of the thumbnail hear of a pass's changes once, however many there are, and again
// for the next pass's.
TEST(Sheet, ThumbnailNoticeOncePerPass)
{
    ComicFixture f;
    f.comic.setDocument(nullptr);
    const auto sheet = f.add(false);
    quiet(*sheet);
    ChangeRecorder recorder;
    sheet->addObserver(&recorder, u"thumbnail"_s);
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 0; i < 50; ++i)
            sheet->subElementsDidChange();
        ASSERT_TRUE(waitUntil([&] { return recorder.count(u"thumbnail"_s) >= pass; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.count(u"thumbnail"_s), pass);
    }
    sheet->removeObserver(&recorder, u"thumbnail"_s);
    quiet(*sheet);
}

// A sheet removed from its comic before its delayed render starts gets no image; while
// restoring pictures a change asks for no render at all.
TEST(Sheet, NoRenderForARemovedOrRestoringSheet)
{
    ComicFixture f;
    const auto sheet = f.add(false);
    const auto child = addPainted(*sheet, Rect(-90, 10, 40, 20));
    quiet(*sheet);
    sheet->setFrameContentsCache(nullptr);
    child->draws = 0;

    sheet->dirtyContent();
    f.comic.removeObjectFromSheetsAtIndex(0);
    f.extra.push_back(sheet);
    // The delayed request fires (finding the sheet gone) before anything is judged.
    EXPECT_TRUE(waitUntil([&] {
        return DelayedPerform::pendingRequestCount(static_cast<QObject*>(sheet.get())) == 0 &&
               !sheet->isContentsRenderQueued();
    }));
    settle(400);
    EXPECT_FALSE(sheet->hasFrameContentsCache());
    EXPECT_EQ(child->draws.load(), 0);

    const auto restoring = f.add(false);
    quiet(*restoring);
    restoring->setFrameContentsCache(nullptr);
    restoring->setRestoringImages(true);
    restoring->dirtyContent();
    EXPECT_EQ(DelayedPerform::pendingRequestCount(static_cast<QObject*>(restoring.get())), 0);
    settle(300);
    EXPECT_FALSE(restoring->hasFrameContentsCache());
    restoring->setRestoringImages(false);
    restoring->subElementsDidChange();
    EXPECT_TRUE(waitUntil([&] { return restoring->hasFrameContentsCache(); }));
}

// Closing (cancelAllOperations) waits for a render that has started, and the sheet then gets
// no image once torn down.
TEST(Sheet, CancellingWaitsForARunningRender)
{
    ComicFixture f;
    const auto sheet = f.add(false);
    const auto slow = addPainted(*sheet, Rect(-90, 10, 40, 20));
    quiet(*sheet);
    sheet->setFrameContentsCache(nullptr);
    slow->started = false;
    slow->finished = false;
    slow->delayMilliseconds = 300;

    sheet->dirtyContent();
    ASSERT_TRUE(waitUntil([&] { return slow->started.load(); }));
    sheet->cancelAllOperations();
    EXPECT_TRUE(slow->finished.load());

    // A render still waiting behind another sheet's is dropped.
    const auto other = f.add(false);
    const auto waiting = addPainted(*other, Rect(-90, 10, 40, 20));
    quiet(*other);
    slow->started = false;
    slow->finished = false;
    waiting->draws = 0;
    // The running render is held until the other sheet's is cancelled, so the queued one cannot
    // start early however slowly this thread gets on.
    slow->held = true;
    const std::shared_ptr<void> release(nullptr, [&](void*) { slow->held = false; });
    sheet->_generateBackgroundFrameContentsCache();
    ASSERT_TRUE(waitUntil([&] { return slow->started.load(); }));
    other->_generateBackgroundFrameContentsCache();
    other->cancelAllOperations();
    slow->held = false;
    ASSERT_TRUE(waitUntil([&] { return slow->finished.load(); }));
    settle(600);
    EXPECT_EQ(waiting->draws.load(), 0);
}

// Every sheet without a contents image gets a white placeholder of its own size and a render
// of its own.
TEST(Sheet, PlaceholdersAreEachSheetsOwn)
{
    ComicFixture f;
    const auto one = f.add(false);
    const auto spread = f.add(true);
    quiet(*one);
    quiet(*spread);
    one->setFrameContentsCache(nullptr);
    spread->setFrameContentsCache(nullptr);
    const auto first = one->fastFrameContentsCache();
    const auto second = spread->fastFrameContentsCache();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->size(), one->size());
    EXPECT_EQ(second->size(), spread->size());
    EXPECT_EQ(first->nsImage().pixelColor(10, 10), QColor(Qt::white));
    EXPECT_EQ(one->fastFrameContentsCache(), first);
    // Both renders replace the placeholders.
    EXPECT_TRUE(waitUntil([&] {
        return one->frameContentsCacheIfAny() != first && spread->frameContentsCacheIfAny() != second;
    }));
}

// The real thumbnail and the page images are the sheet rendered at half size.
TEST(Sheet, ThumbnailAndPageImages)
{
    ComicFixture f;
    f.comic.pageSettings()->setPageSize(Size(100, 80));
    const auto spread = f.add(true);
    addPainted(*spread, Rect(10, 10, 20, 20));
    quiet(*spread);
    const QImage thumbnail = spread->realThumbnail();
    EXPECT_EQ(thumbnail.size(), QSize(100, 40));
    EXPECT_EQ(spread->thumbnail().size(), QSize(1, 1));
    const auto right = spread->imageOfPage(spread->rightPage().get());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->size(), Size(50, 40));
    const QImage pixels = right->nsImage();
    EXPECT_EQ(pixels.pixelColor(int(pixels.width() * 0.2), int(pixels.height() * 0.25)), QColor(Qt::red));
    EXPECT_EQ(spread->imageOfPage(nullptr), nullptr);
}

// A comic that goes away takes its sheets along, a render still asked for included, and
// nothing is logged on the way.
TEST(Sheet, ComicTeardownTakesItsSheets)
{
    LogCapture log;
    std::weak_ptr<Object> gone;
    {
        RecordingDocument document;
        auto comic = std::make_unique<Comic>();
        log.clear();  // what making the comic said is not measured here
        comic->setDocument(&document);
        auto sheet = makeSheet(*comic, true);
        comic->addSheet(sheet);
        addPainted(*sheet, Rect(10, 10, 20, 20));
        sheet->dirtyContent();
        gone = sheet->weak_from_this();
        sheet.reset();
        comic->setDocument(nullptr);
        comic.reset();
    }
    settle(300);
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}
