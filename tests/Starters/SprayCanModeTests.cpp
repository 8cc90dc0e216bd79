// Spray-can mode on a real canvas driven by a real document: the cans read from their folder,
// choosing one starts spraying, strokes stamp inside the sheet only and are drawn over it, the
// sound rests with the pointer, and Done (or leaving the mode, or closing the window) turns the
// sprayed area into one picture element cut at the sheet's edge.
#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Documents/ComicDocument.h"
#include "Documents/DocumentCanvasSupport.h"
#include "Foundation/DWSound.h"
#include "Kit/ThrobbingButton.h"
#include "Model/Comic.h"
#include "Model/Image.h"
#include "Model/ModelTestSupport.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Palettes/StyleBrowser.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RandomGenerator.h"
#include "Platform/Runtime/UserDefaults.h"
#include "Starters/DWCanvas.h"
#include "Starters/SprayCanBrowserItem.h"
#include "Starters/SprayCanController.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"
#include "TestSupport.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Plays nothing; tells whether it would be playing.
class SilentPlayer : public DWSoundPlayer
{
public:
    bool play() override { return _playing = true; }
    bool pause() override { return !(_playing = false); }
    bool resume() override { return _playing = true; }
    bool stop() override
    {
        const bool was = _playing;
        _playing = false;
        if (was && didFinishPlaying)
            didFinishPlaying(false);
        return true;
    }
    bool isPlaying() const override { return _playing; }

private:
    bool _playing = false;
};

// The style browser, recording what the spray can asks of it and how many elements the comic
// had at each call.
class FakeStyleBrowser : public SprayCanStyleBrowser
{
public:
    explicit FakeStyleBrowser(std::function<int()> countElements) : _count(std::move(countElements))
    {
        parent.setLayout(new QVBoxLayout);
    }
    void show() override { record(u"show"_s); }
    void hide() override { record(u"hide"_s); }
    void returnFromSpraying() override { record(u"return"_s); }
    QWidget* browserParentView() override { return &parent; }
    void record(const QString& call) { calls << u"%1@%2"_s.arg(call).arg(_count()); }

    QWidget parent;
    QStringList calls;

private:
    std::function<int()> _count;
};

void writeCan(const QString& folder, const QVariantMap& defaults, const std::vector<QImage>& pictures,
              const QStringList& brokenFiles = {})
{
    QDir().mkpath(folder + u"/images"_s);
    ASSERT_TRUE(PropertyList::writePropertyList(defaults, folder + u"/SprayCan.plist"_s));
    QImage preview(32, 32, QImage::Format_ARGB32);
    preview.fill(Qt::darkGreen);
    ASSERT_TRUE(preview.save(folder + u"/preview.png"_s));
    QImage cursor(16, 16, QImage::Format_ARGB32);
    cursor.fill(Qt::black);
    ASSERT_TRUE(cursor.save(folder + u"/cursor.png"_s));
    int n = 0;
    for (const QImage& picture : pictures)
        ASSERT_TRUE(picture.save(folder + u"/images/picture%1.png"_s.arg(++n)));
    for (const QString& name : brokenFiles) {
        QFile file(folder + u"/images/"_s + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture here");
    }
}

QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QVariantMap defaults(double flowRate, double wobble, double scale)
{
    return {{u"FlowRate"_s, flowRate}, {u"Wobble"_s, wobble}, {u"Scale"_s, scale}};
}

// A comic of one 300 x 300 sheet on a canvas with margins, the spray can's folder of three cans
// (red 40-pixel squares at scale 0.5, the same at scale 1, and a can of unreadable files), the
// canvas maker and a silent spray sound, and the controller over a recording style browser.
struct SprayFixture
{
    SprayFixture()
    {
        ElementEditor::registerEditors();
        const QString cans = folder.filePath(u"spraycans"_s);
        writeCan(cans + u"/1 Red"_s, defaults(1, 0, 0.5), {solid(QSize(40, 40), Qt::red)});
        writeCan(cans + u"/2 Big"_s, defaults(1, 0, 1.0), {solid(QSize(40, 40), Qt::red)});
        writeCan(cans + u"/3 Broken"_s, defaults(1, 0, 0.5), {}, {u"a.png"_s, u"b.jpg"_s});
        SprayCanController::setSprayCansFolderForTesting(cans);
        SprayCanController::setSpraySoundForTesting(sound);
        ComicDocument::setSprayCanvasMaker(&DWCanvas::makeForSpraying);
        UserDefaults::standardUserDefaults().setBool(true, PlaySoundsPreference);

        comic = makeModelObject<Comic>();
        auto style = comic->stylesheet()->styleWithName(StyleNameDefault, u"Sheet"_s);
        sheet = makeModelObject<Sheet>(comic.get(), Rect(0, 0, 300, 300), style);
        comic->insertSheet(sheet, 0);
        view = std::make_unique<ComicView>(nullptr, 72);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(500, 420);
        view->show();
        showComicOnCanvas(document, comic, *view);
        document.selectSheet(sheet.get());

        browser = std::make_shared<FakeStyleBrowser>([this] { return int(sheet->elements().size()); });
        controller = std::make_unique<SprayCanController>(&document, browser);
        controller->setRandomGenerator(&generator);
    }
    ~SprayFixture()
    {
        if (view->inDragSession())
            view->cancelDragSession();
        if (controller)
            controller->clean();
        controller.reset();
        takeComicOffCanvas(document, *comic);
        SprayCanController::setSprayCansFolderForTesting(QString());
        SprayCanController::setSpraySoundForTesting(nullptr);
        ComicDocument::setSprayCanvasMaker({});
        UserDefaults::standardUserDefaults().removeObjectForKey(PlaySoundsPreference);
        EditorServices::unregisterFactory(u"Element"_s);
        EditorServices::unregisterFactory(u"GroupElement"_s);
        QCoreApplication::processEvents();
    }

    // Shows the mode and clicks the can in the strip.
    void choose(int row)
    {
        controller->show();
        DWWorkingImageBrowserView* strip = controller->imageBrowser();
        strip->singleClickOnItem(strip->model()->index(row, 0), false);
    }
    // Canvas point of a sheet point.
    Point at(Point onSheet) const { return view->convertPointFromSheet(onSheet, sheet.get()); }
    void mouse(QEvent::Type type, Point onSheet, Qt::MouseButtons buttons)
    {
        const Point p = view->convertPointToViewport(at(onSheet));
        const QPointF position(std::round(p.x), std::round(p.y));
        QMouseEvent event(type, position, view->viewport()->mapToGlobal(position), Qt::LeftButton, buttons, {});
        QCoreApplication::sendEvent(view->viewport(), &event);
    }
    void press(Point onSheet) { mouse(QEvent::MouseButtonPress, onSheet, Qt::LeftButton); }
    void drag(Point onSheet) { mouse(QEvent::MouseMove, onSheet, Qt::LeftButton); }
    void release(Point onSheet) { mouse(QEvent::MouseButtonRelease, onSheet, Qt::NoButton); }
    // The sprayed area in sheet coordinates.
    Rect sprayedOnSheet() const { return view->convertRectToSheet(controller->sprayedRect(), sheet.get()); }
    std::vector<Image*> pictures() const
    {
        std::vector<Image*> found;
        for (const auto& element : sheet->elements())
            if (auto* image = qobject_cast<Image*>(element.get()))
                found.push_back(image);
        return found;
    }

    QTemporaryDir folder;
    std::shared_ptr<DWSound> sound = std::make_shared<DWSound>(std::make_unique<SilentPlayer>(), u"spray"_s);
    RandomGenerator generator{82};
    std::shared_ptr<Comic> comic;
    std::shared_ptr<Sheet> sheet;
    ComicDocument document;
    std::unique_ptr<ComicView> view;
    std::shared_ptr<FakeStyleBrowser> browser;
    std::unique_ptr<SprayCanController> controller;
};

}  // namespace

// ---- The cans ----

TEST(SprayCanController, ReadsTheCansOfTheFolderWithTheirPicturesCursorAndDefaults)
{
    SprayFixture f;
    const auto& items = f.controller->sprayCanBrowserItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->previewImageURL().endsWith(u"1 Red/preview.png"_s));
    EXPECT_EQ(items[0]->allImageURLs().size(), 1);
    EXPECT_EQ(items[2]->allImageURLs().size(), 2);
    EXPECT_EQ(items[1]->defaultProperties().value(u"Scale"_s).toDouble(), 1.0);
    EXPECT_EQ(items[0]->cursor().pixmap().size(), QSize(48, 48));
    EXPECT_EQ(items[0]->cursor().hotSpot(), QPoint(24, 24));
    EXPECT_EQ(f.controller->numberOfItemsInImageBrowser(nullptr), 3);

    // The strip gets the shared placeholder at once, then the preview from a worker.
    std::vector<QImage> delivered;
    items[0]->generateImageRepresentationForView(QSize(60, 40), [&](const QImage& image) { delivered.push_back(image); });
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].cacheKey(), SprayCanBrowserItem::fastPreviewImageRepresentation(QSize(10, 10)).cacheKey());
    EXPECT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 2; }, 5000));
    EXPECT_EQ(delivered.back().size(), QSize(32, 32));
    EXPECT_EQ(items[0]->imageRepresentation().size(), QSize(32, 32));
    EXPECT_FALSE(items[0]->isWaiting());
}

TEST(SprayCanController, TheShippedCansAreComplete)
{
    const QDir cans(resourcesPath() + u"/spraycans"_s);
    const QStringList names = cans.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_GE(names.size(), 3);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QDir can(cans.filePath(name));
        const auto plist = PropertyList::dictionaryWithContentsOfFile(can.filePath(u"SprayCan.plist"_s));
        ASSERT_TRUE(plist.has_value());
        for (const QString& key : {u"FlowRate"_s, u"Wobble"_s, u"Scale"_s})
            EXPECT_TRUE(plist->contains(key)) << key.toStdString();
        EXPECT_FALSE(QImage(can.filePath(u"preview.png"_s)).isNull());
        EXPECT_FALSE(QImage(can.filePath(u"cursor.png"_s)).isNull());
        const QFileInfoList pictures = QDir(can.filePath(u"images"_s)).entryInfoList(QDir::Files);
        ASSERT_FALSE(pictures.isEmpty());
        for (const QFileInfo& picture : pictures)
            EXPECT_FALSE(QImage(picture.filePath()).isNull()) << picture.fileName().toStdString();
    }
}

// ---- Choosing a can ----

TEST(SprayCanController, ChoosingACanStartsSprayingWithItsDefaultsAndTheDoneButton)
{
    SprayFixture f;
    f.controller->show();
    EXPECT_EQ(f.browser->calls, QStringList{u"hide@0"_s});
    EXPECT_TRUE(f.controller->containerView()->isVisibleTo(&f.browser->parent));
    EXPECT_FALSE(f.controller->spraying());
    EXPECT_EQ(f.controller->scale(), SprayCanController::kInitialScale);

    f.choose(1);
    ASSERT_TRUE(f.controller->spraying());
    EXPECT_TRUE(f.document.spraying());
    EXPECT_EQ(f.controller->selectedSprayCan(), f.controller->sprayCanBrowserItems()[1].get());
    EXPECT_EQ(f.controller->flowRate(), 1.0f);
    EXPECT_EQ(f.controller->scale(), 1.0f);
    EXPECT_EQ(f.controller->wobble(), 0.0f);
    ASSERT_NE(f.controller->canvas(), nullptr);
    EXPECT_EQ(QSize(f.controller->canvas()->width(), f.controller->canvas()->height()), QSize(300, 300));
    EXPECT_EQ(f.controller->imageView()->imageRef().size(), QSize(32, 32));

    // The Done button sits at the canvas's bottom right, and stays there when it resizes.
    ThrobbingContainerView* done = f.controller->doneButtonContainerView();
    EXPECT_EQ(done->parentWidget(), f.view.get());
    EXPECT_TRUE(done->isVisibleTo(f.view.get()));
    EXPECT_EQ(done->geometry().bottomRight(), f.view->viewport()->geometry().bottomRight());
    f.view->resize(640, 480);
    EXPECT_EQ(done->geometry().bottomRight(), f.view->viewport()->geometry().bottomRight());

    // The can's cursor over the visible area.
    f.view->invalidateCursorRects();
    const QCursor cursor = f.view->cursorForPoint(f.at(Point(150, 150)));
    EXPECT_EQ(cursor.pixmap().size(), QSize(48, 48));

    // Clearing the strip's choice leaves no can and an empty preview.
    DWWorkingImageBrowserView* strip = f.controller->imageBrowser();
    strip->clearSelection();
    f.controller->itemWasClicked(QModelIndex(), strip);
    EXPECT_EQ(f.controller->selectedSprayCan(), nullptr);
    EXPECT_TRUE(f.controller->imageView()->imageRef().isNull());
}

// ---- Strokes ----

TEST(SprayCanController, StrokesSprayInsideTheSheetOnlyAndShowOverIt)
{
    SprayFixture f;
    f.choose(0);   // 40-pixel pictures at 0.5, halved again for the stroke: 10-point stamps
    ASSERT_TRUE(f.controller->spraying());

    // A press outside the sheet sprays nothing and starts no stroke.
    f.press(Point(150, -20));
    EXPECT_FALSE(f.controller->isStroking());
    EXPECT_TRUE(IsEmptyRect(f.controller->sprayedRect()));
    f.release(Point(150, -20));

    // A press inside stamps once about the point.
    f.press(Point(50, 50));
    ASSERT_TRUE(f.controller->isStroking());
    EXPECT_TRUE(f.view->inDragSession());
    EXPECT_EQ(f.sprayedOnSheet(), Rect(45, 45, 10, 10));
    // 5 points: carried. Out of the sheet: passed over, the last point inside kept. Back in at
    // 3 points from it: 8 in all, still no stamp (from the outside point it would have been 70).
    f.drag(Point(55, 50));
    f.drag(Point(55, -20));
    f.drag(Point(58, 50));
    EXPECT_EQ(f.sprayedOnSheet(), Rect(45, 45, 10, 10));
    // 3 more: 11 ≥ 10, one stamp at the new point.
    f.drag(Point(61, 50));
    EXPECT_EQ(f.sprayedOnSheet(), Rect(45, 45, 21, 10));
    f.drag(Point(61, 150));
    f.release(Point(61, 150));
    EXPECT_FALSE(f.controller->isStroking());
    EXPECT_EQ(f.sprayedOnSheet(), Rect(45, 45, 21, 110));

    // What was sprayed shows over the sheet, and nothing else is red.
    const QImage shown = grabCanvas(*f.view);
    auto pixel = [&](Point onSheet) {
        const Point p = f.view->convertPointToViewport(f.at(onSheet));
        return QColor(shown.pixel(int(p.x), int(p.y)));
    };
    EXPECT_EQ(pixel(Point(50, 50)), QColor(Qt::red));
    EXPECT_EQ(pixel(Point(61, 150)), QColor(Qt::red));
    EXPECT_NE(pixel(Point(61, 100)), QColor(Qt::red));
    EXPECT_NE(pixel(Point(200, 200)), QColor(Qt::red));
}

TEST(SprayCanController, TheSoundRestsWithThePointerAndAStrokeBrokenOffEndsLikeARelease)
{
    SprayFixture f;
    f.choose(0);
    QElapsedTimer clock;
    f.press(Point(100, 100));
    clock.start();
    EXPECT_TRUE(f.sound->isPlaying());
    EXPECT_TRUE(f.sound->looping());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.sound->isPlaying(); }, 3000));
    EXPECT_GE(clock.elapsed(), SprayCanController::kRestIntervalMs - 20);
    EXPECT_TRUE(f.controller->isStroking());

    // A move plays it again.
    f.drag(Point(104, 100));
    EXPECT_TRUE(f.sound->isPlaying());

    // Focus lost or the grab broken: the stroke ends as if released, its stamps kept.
    const Rect sprayed = f.controller->sprayedRect();
    f.view->cancelDragSession();
    EXPECT_FALSE(f.controller->isStroking());
    EXPECT_FALSE(f.sound->isPlaying());
    EXPECT_EQ(f.controller->sprayedRect(), sprayed);
    EXPECT_TRUE(f.controller->spraying());
}

TEST(SprayCanController, ACansScaleSizesItsStamps)
{
    struct Case
    {
        int row;
        Rect stamp;
    };
    for (const Case& c : {Case{0, Rect(95, 95, 10, 10)}, Case{1, Rect(90, 90, 20, 20)}}) {
        SprayFixture f;
        f.choose(c.row);
        f.press(Point(100, 100));
        f.release(Point(100, 100));
        EXPECT_EQ(f.sprayedOnSheet(), c.stamp) << c.row;
    }
}

TEST(SprayCanController, ACanWhosePicturesCannotBeReadSpraysNothing)
{
    SprayFixture f;
    LogCapture log;
    f.choose(2);
    f.press(Point(100, 100));
    f.drag(Point(200, 100));
    f.release(Point(200, 100));
    EXPECT_TRUE(IsEmptyRect(f.controller->sprayedRect()));
    EXPECT_TRUE(log.contains(u"a.png"_s));
    EXPECT_TRUE(log.contains(u"b.jpg"_s));
    f.controller->stopSpraying(SprayCanController::Sender::DoneButton);
    EXPECT_TRUE(f.pictures().empty());
}

// ---- Ending ----

TEST(SprayCanController, DoneAddsOnePictureCutAtTheSheetsEdgeAndLeavesTheMode)
{
    SprayFixture f;
    f.choose(0);
    // A stamp reaching over the right edge: 292 ... 302 across, 95 ... 105 down.
    f.press(Point(297, 100));
    f.release(Point(297, 100));
    f.press(Point(20, 30));
    f.release(Point(20, 30));
    ASSERT_TRUE(f.pictures().empty());
    f.browser->calls.clear();

    ThrobbingButton* done = f.controller->doneButton();
    // Its title shows, light on the green face.
    QImage face(done->size(), QImage::Format_ARGB32_Premultiplied);
    face.fill(Qt::black);
    {
        QPainter painter(&face);
        done->drawButton(painter);
    }
    int light = 0;
    for (int y = 0; y < face.height(); ++y)
        for (int x = int(done->titleOrigin().x()); x < face.width(); ++x)
            light += qGray(face.pixel(x, y)) > 235 ? 1 : 0;
    EXPECT_GT(light, 20);
    QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
    const std::vector<Image*> pictures = f.pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0]->frame(), Rect(15, 25, 285, 80));
    const QString path = f.document.tempFolder() + u"/imagedata-0.png"_s;
    EXPECT_EQ(QImageReader(path).size(), QSize(285, 80));
    const QImage png(path);
    EXPECT_EQ(QColor(png.pixel(0, 0)), QColor(Qt::red));                 // the stamp at (15, 25)
    EXPECT_EQ(QColor(png.pixel(284, 79)), QColor(Qt::red));              // the edge stamp, cut
    EXPECT_EQ(qAlpha(png.pixel(100, 40)), 0);                           // nothing sprayed there

    EXPECT_FALSE(f.controller->spraying());
    EXPECT_FALSE(f.document.spraying());
    EXPECT_EQ(f.controller->canvas(), nullptr);
    EXPECT_EQ(f.browser->calls, QStringList{u"return@1"_s});

    // Spraying again and Done without a stamp adds nothing.
    f.choose(0);
    ASSERT_TRUE(f.controller->spraying());
    f.controller->stopSpraying(SprayCanController::Sender::DoneButton);
    EXPECT_EQ(f.pictures().size(), 1u);
}

TEST(SprayCanController, ASprayGoesIntoAPanelOnlyWhenItLiesWhollyInside)
{
    SprayFixture f;
    auto panel = makeModelObject<Panel>(f.comic.get(), Rect(50, 50, 100, 100), f.sheet.get(),
                                        f.comic->stylesheet()->styleWithName(StyleNameDefault, u"Panel"_s));
    f.sheet->addElement(panel);
    f.comic->addElement(panel);

    // Inside the panel: it takes the picture at the same place, unscaled.
    f.choose(0);
    f.press(Point(100, 100));
    f.release(Point(100, 100));
    f.controller->stopSpraying(SprayCanController::Sender::DoneButton);
    ASSERT_EQ(panel->elements().size(), 1u);
    EXPECT_EQ(panel->elements()[0]->frame(), Rect(45, 45, 10, 10));

    // Across its edge: the picture stays on the sheet where it was sprayed, neither fitted into
    // the panel nor cut by it.
    f.choose(0);
    f.press(Point(100, 100));
    f.release(Point(100, 100));
    f.press(Point(200, 200));
    f.release(Point(200, 200));
    f.controller->stopSpraying(SprayCanController::Sender::DoneButton);
    EXPECT_EQ(panel->elements().size(), 1u);
    ASSERT_EQ(f.pictures().size(), 1u);
    EXPECT_EQ(f.pictures()[0]->frame(), Rect(95, 95, 110, 110));
}

TEST(SprayCanController, LeavingTheModeWhileSprayingAddsThePictureBeforeTheBrowserReturns)
{
    SprayFixture f;
    f.choose(0);
    f.press(Point(100, 100));
    f.release(Point(100, 100));
    f.browser->calls.clear();
    f.controller->hide();
    EXPECT_EQ(f.browser->calls, (QStringList{u"show@1"_s, u"return@1"_s}));
    ASSERT_EQ(f.pictures().size(), 1u);
    EXPECT_EQ(f.pictures()[0]->frame(), Rect(95, 95, 10, 10));
    EXPECT_FALSE(f.controller->containerView()->isVisibleTo(&f.browser->parent));
    EXPECT_FALSE(f.document.spraying());
}

TEST(SprayCanController, ClosingTheWindowWhileSprayingKeepsTheSprayOnce)
{
    SprayFixture f;
    f.choose(0);
    f.press(Point(100, 100));
    f.drag(Point(100, 130));
    // The window closes in the middle of a stroke.
    QCloseEvent close;
    QCoreApplication::sendEvent(f.view->window(), &close);
    EXPECT_FALSE(f.controller->spraying());
    EXPECT_FALSE(f.controller->isStroking());
    EXPECT_FALSE(f.sound->isPlaying());
    ASSERT_EQ(f.pictures().size(), 1u);
    // Its panes are cleaned up afterwards: nothing more is added.
    f.controller->clean();
    EXPECT_EQ(f.pictures().size(), 1u);
    EXPECT_EQ(f.document.sprayCanLink(), nullptr);
}

TEST(SprayCanController, CleaningUpWhileSprayingEndsTheModeWithoutAdding)
{
    SprayFixture f;
    f.choose(0);
    f.press(Point(100, 100));
    f.release(Point(100, 100));
    f.controller->clean();
    EXPECT_TRUE(f.pictures().empty());
    EXPECT_FALSE(f.document.spraying());
}

// ---- In the style browser ----

TEST(SprayCanController, TheStyleBrowsersSprayModeShowsTheCansAndDoneReturnsToTheStyles)
{
    SprayFixture f;
    f.controller.reset();
    SprayCanController::install();
    QWidget pane;
    pane.setLayout(new QVBoxLayout);
    pane.resize(300, 600);
    {
        StyleBrowser browser(&f.document, &pane, &pane, f.comic->stylesheet().get());
        auto* controller = dynamic_cast<SprayCanController*>(browser.sprayCanController());
        ASSERT_NE(controller, nullptr);
        EXPECT_NE(f.document.sprayCanLink(), nullptr);
        browser.setBrowseMode(StyleBrowser::SprayCanMode);
        EXPECT_FALSE(browser.isGridShown());
        EXPECT_TRUE(controller->containerView()->isVisibleTo(&pane));
        EXPECT_EQ(controller->containerView()->parentWidget(), browser.sprayCanView());

        DWWorkingImageBrowserView* strip = controller->imageBrowser();
        strip->singleClickOnItem(strip->model()->index(0, 0), false);
        ASSERT_TRUE(controller->spraying());
        // Presses on the canvas reach the spray can through the document.
        f.press(Point(100, 100));
        f.release(Point(100, 100));
        EXPECT_FALSE(IsEmptyRect(controller->sprayedRect()));

        QTest::mouseClick(controller->doneButton(), Qt::LeftButton, {}, controller->doneButton()->rect().center());
        EXPECT_EQ(browser.browseMode(), int(StyleBrowser::StylesMode));
        EXPECT_TRUE(browser.isGridShown());
        EXPECT_FALSE(controller->containerView()->isVisibleTo(&pane));
        EXPECT_EQ(f.pictures().size(), 1u);
        browser.clean();
    }
    SprayCanController::uninstall();
    EXPECT_EQ(f.document.sprayCanLink(), nullptr);
}
