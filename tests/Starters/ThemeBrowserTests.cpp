// The theme browser in the document window: the template's sheets in the grid, the new-page
// button's menu and the Insert Pages menu; the layouts read once from their folder; the drag
// payloads; the thumbnails that replace the shared placeholder.
#include "Canvas/ComicPasteboard.h"
#include "Documents/AppController.h"
#include "Documents/BlankTemplate.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Kit/DWMenuButton.h"
#include "Kit/DWSegmentedControl.h"
#include "Model/Comic.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Platform/Coding/PropertyList.h"
#include "Platform/Threads/OperationQueue.h"
#include "Starters/SheetChooserItem.h"
#include "Starters/ThemeController.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// A layout of the given panels, each a frame in the 0 ... 1000 square.
QVariantMap layoutOf(const QStringList& frames)
{
    // The frames stay strings, each wrapped in a dictionary of its own, so the number of strings
    // passed in is the number of panels the tests later count on the sheet read back.
    QVariantList cells;
    for (const QString& frame : frames)
        cells.append(QVariantMap{{u"Frame"_s, frame}});
    return {{u"Cells"_s, cells}};
}

// The helper must return void, because a failing ASSERT returns from the function it stands in. It
// ends only the helper, and the calling test carries on with the failure recorded.
void writeLayout(const QString& folder, const QString& name, const QStringList& frames)
{
    QDir().mkpath(folder);
    ASSERT_TRUE(PropertyList::writePropertyList(layoutOf(frames), folder + u'/' + name));
}

void writeText(const QString& path, const QByteArray& bytes)
{
    // Opening a file for writing creates the file but not its folder, so the parent folder has to
    // come first.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Nothing is flushed by hand: the QFile closes at the end of the function, so the bytes are on
    // disk once the helper has returned.
    file.write(bytes);
}

// A click in the middle of the segment's visible part (the last one's frame runs past the end).
void clickSegment(DWSegmentedControl* control, int segment)
{
    const QRectF frame = control->segmentFrameForSegment(segment, QRectF(control->rect()).adjusted(1, 1, -1, -1));
    // With a control 200 wide and a segment from 100 to 230, the right end becomes 199 and the
    // click lands near x = 150 instead of 165.
    const qreal right = std::min(frame.right(), qreal(control->rect().width() - 1));
    QTest::mouseClick(control, Qt::LeftButton, {}, QPointF((frame.left() + right) / 2, control->rect().height() / 2.0).toPoint());
}

// SetUp prepares only the folders and the process-wide settings. A test writes its layouts and
// then calls open() itself, so the files are in place before the window exists. TearDown undoes
// the settings, which would otherwise reach the next test.
class ThemeBrowserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scratch.isValid());
        blank = scratch.filePath(u"Blank.fyntpl"_s);
        ASSERT_TRUE(BlankTemplate::write(blank));
        layouts = scratch.filePath(u"Layouts"_s);
        QDir().mkpath(layouts);
        ThemeController::setLayoutsFolder(layouts);
        // Both chooser actions are replaced by functions that do nothing, so no chooser comes up
        // while a test runs.
        AppController::setComicChooserActions([] {}, [] {});
        // Registration comes before open(), which looks the pane's controller up in the new
        // window. It is paired with unregisterPane() in TearDown.
        ThemeController::registerPane();
    }

    // This runs even when an assertion has stopped SetUp or open() halfway, hence the null checks.
    // The window goes before the document, since it was built on a raw pointer to it.
    void TearDown() override
    {
        if (window)
            window->close();
        window.reset();
        if (document)
            document->close();
        document.reset();
        ThemeController::unregisterPane();
        ThemeController::setLayoutsFolder(QString());
        AppController::setComicChooserActions({}, {});
        // The shared controller outlives the test, so it must not keep pointing at the document
        // destroyed above.
        AppController::sharedAppController().setCurrentDocument(nullptr);
        // The thumbnail queue is shared by all tests in the process; waiting here keeps a render
        // started by one test from running into the next.
        SheetChooserItem::thumbnailQueue().waitUntilAllOperationsAreFinished();
    }

    // A comic of the blank template, whose template gets extra sheets first, in a shown window.
    void open(int extraTemplateSheets = 0)
    {
        document = std::make_unique<ComicDocument>();
        ASSERT_TRUE(document->openURL(QUrl::fromLocalFile(blank)));
        document->waitForPictureRestore();
        const std::shared_ptr<Comic> theme = document->comic()->theme();
        ASSERT_TRUE(theme);
        // The sheets are added before the window is made, so the browser finds them when it is set
        // up. The blank template has one sheet, so open(3) gives four.
        for (int i = 0; i < extraTemplateSheets; ++i)
            theme->addSheet(theme->newBlankOnePageSheet());
        window = std::make_unique<ComicWindow>(document.get());
        window->resize(1200, 800);
        window->windowControllerDidLoadNib();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The cast gives null when the pane is missing or of another type, which the next line
        // catches. The pointer is borrowed: nothing in the fixture deletes it.
        controller = dynamic_cast<ThemeController*>(window->paneController(WindowPane::TemplateBrowser));
        ASSERT_NE(controller, nullptr);
    }

    // Members are destroyed in reverse order, so the folder declared first is removed last, after
    // any document or window that is still there.
    QTemporaryDir scratch;
    QString blank;
    QString layouts;
    std::unique_ptr<ComicDocument> document;
    std::unique_ptr<ComicWindow> window;
    ThemeController* controller = nullptr;
};

TEST_F(ThemeBrowserFixture, AOneSheetTemplateIsOfferedOnceInEveryPlaceAndTheButtonInsertsIt)
{
    open();
    ASSERT_EQ(controller->theme()->countOfSheets(), 1);
    EXPECT_EQ(controller->themeSheets().size(), 1u);
    EXPECT_EQ(controller->themeSheetsBrowser()->model()->rowCount(), 1);
    EXPECT_EQ(controller->newPageMenuItems().size(), 1);
    // The entries show the sheet's picture at 64 x 64, without a title.
    QAction* entry = controller->newPageMenuItems().front();
    EXPECT_TRUE(entry->text().isEmpty());
    // The menu is reached through the action's QObject parent, so this also checks that the entry
    // was created as a child of its menu.
    QMenu* newPageMenu = qobject_cast<QMenu*>(entry->parent());
    ASSERT_NE(newPageMenu, nullptr);
    // The menu is never shown here; sizing it makes it lay out its entries, so that the geometry
    // asked for next is meaningful.
    newPageMenu->adjustSize();
    EXPECT_GE(newPageMenu->actionGeometry(entry).height(), SheetChooserItem::kMenuImageSide);

    // Calling this directly keeps the test independent of whether the platform really activates
    // the window. The end of the test uses the same pair of calls: resigning main empties the
    // Insert Pages menu, becoming main fills it again.
    document->windowDidBecomeMain();
    ASSERT_NE(controller->insertPagesMenu(), nullptr);
    EXPECT_EQ(controller->insertPagesMenu()->actions().size(), 1);
    // The Page menu's row opens the submenu, whose entries show the pictures as large.
    EXPECT_EQ(window->actionFor(ThemeController::kInsertPagesAction)->menu(), controller->insertPagesMenu());
    controller->insertPagesMenu()->adjustSize();
    EXPECT_GE(controller->insertPagesMenu()->actionGeometry(controller->insertPagesMenu()->actions().front()).height(),
              SheetChooserItem::kMenuImageSide);

    // A plain click on the button (away from its arrow) inserts the template's sheet.
    auto* button = qobject_cast<DWMenuButton*>(window->newPageMenuButton());
    ASSERT_NE(button, nullptr);
    // A disabled widget gets no mouse clicks, so the button has to be enabled for the click below
    // to count.
    window->setNewPageButtonEnabled(true);
    // The counts are relative to what the new document already holds: one more after the click,
    // two more after the menu entry.
    const qsizetype before = document->comic()->countOfSheets();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    EXPECT_EQ(document->comic()->countOfSheets(), before + 1);

    // The menu entry inserts it too.
    controller->newPageMenuItems().front()->trigger();
    EXPECT_EQ(document->comic()->countOfSheets(), before + 2);

    document->windowDidResignMain();
    EXPECT_TRUE(controller->insertPagesMenu()->actions().isEmpty());
    document->windowDidBecomeMain();
    EXPECT_EQ(controller->insertPagesMenu()->actions().size(), 1);
}

TEST_F(ThemeBrowserFixture, DragPayloadsDecodeBackToTheChosenIndexesAndSheets)
{
    // The three layouts have one, two and three panels, so a decoded sheet's panel count tells
    // which layout it came from.
    writeLayout(layouts + u"/Grids"_s, u"a.plist"_s, {u"{{0, 0}, {1000, 1000}}"_s});
    writeLayout(layouts + u"/Grids"_s, u"b.plist"_s, {u"{{0, 0}, {500, 1000}}"_s, u"{{500, 0}, {500, 1000}}"_s});
    writeLayout(layouts + u"/Grids"_s, u"c.plist"_s,
                {u"{{0, 0}, {500, 500}}"_s, u"{{500, 0}, {500, 500}}"_s, u"{{0, 500}, {1000, 500}}"_s});
    open(3);
    ASSERT_EQ(controller->themeSheets().size(), 4u);

    struct Case
    {
        const char* name;
        bool layouts;
        QList<int> rows;
        QList<int> expected;   // template indexes, or the panel counts of the layout sheets
    };
    // The rows are deliberately unsorted: 3, 0, 2 must come back as 0, 2, 3, because the payload
    // follows index order and not the order of selection. For the layouts, rows 2 and 0 give panel
    // counts 1 and 3.
    const Case cases[] = {
        {"three template sheets", false, {3, 0, 2}, {0, 2, 3}},
        {"one template sheet", false, {1}, {1}},
        {"two layouts in index order", true, {2, 0}, {1, 3}},
        {"nothing chosen", false, {}, {}},
        {"no layout chosen", true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Layouts are read only when their tab is first shown, so without this the grid would have
        // no rows to drag. The tab is not switched back, so the "nothing chosen" case runs on the
        // template grid while the layouts are in front.
        if (c.layouts)
            controller->chooseBrowser(1);
        DWWorkingImageBrowserView* browser = c.layouts ? controller->layoutsBrowser() : controller->themeSheetsBrowser();
        QModelIndexList indexes;
        for (int row : c.rows)
            indexes.append(browser->model()->index(row, 0));
        QMimeData data;
        const bool dragged = controller->writeItems(browser, indexes, &data);
        // An empty expectation stands for a refused drag: writeItems() must return false, and
        // there is then no payload to decode.
        EXPECT_EQ(dragged, !c.expected.isEmpty());
        if (!dragged)
            continue;
        if (!c.layouts) {
            // Starting at false means the check below passes only if the reader itself reports
            // success.
            bool ok = false;
            EXPECT_EQ(ComicPasteboard::readThemeSheetIndexes(&data, &ok), c.expected);
            EXPECT_TRUE(ok);
            EXPECT_FALSE(data.hasFormat(ComicPasteboard::mimeTypeForType(FYLayoutSheetsPboardType)));
        } else {
            // A layout drag carries the sheets themselves, whereas a template drag carries only
            // indexes. Each must leave the other's format out.
            const auto sheets = ComicPasteboard::readLayoutSheets(&data);
            QList<int> panels;
            for (const auto& sheet : sheets)
                panels.append(int(sheet->panels().size()));
            EXPECT_EQ(panels, c.expected);
            EXPECT_FALSE(data.hasFormat(ComicPasteboard::mimeTypeForType(FYThemeSheetIndexesPboardType)));
        }
    }
}

TEST_F(ThemeBrowserFixture, TheLayoutsAreReadOnceWhenTheirTabIsFirstShown)
{
    writeLayout(layouts + u"/beta"_s, u"1.plist"_s, {u"{{0, 0}, {1000, 1000}}"_s});
    writeLayout(layouts + u"/beta"_s, u"2.plist"_s, {u"{{0, 0}, {1000, 500}}"_s, u"{{0, 500}, {1000, 500}}"_s});
    writeText(layouts + u"/beta/notes.txt"_s, "not a layout");
    writeLayout(layouts + u"/Alpha"_s, u"1.plist"_s, {u"{{0, 0}, {1000, 1000}}"_s});
    // Neither file in this folder gives a layout: the first is cut off in the middle of its XML,
    // the second is a valid property list with an array at its root. The collection must still be
    // listed, with no items.
    writeText(layouts + u"/gamma/broken.plist"_s, "<plist><dict><key>Cells</key>");
    writeText(layouts + u"/gamma/list.plist"_s, PropertyList::dataFromPropertyList(QVariantList{1, 2}));
    open();
    // Opening the window alone must not read the folder; the click that follows does.
    EXPECT_FALSE(controller->layoutsLoaded());

    clickSegment(controller->segmentedControl(), 1);
    EXPECT_EQ(controller->shownBrowser(), 1);
    EXPECT_EQ(controller->layoutsLoadCount(), 1);
    EXPECT_EQ(controller->layoutCollections(), (QStringList{u"Alpha"_s, u"beta"_s, u"gamma"_s}));
    EXPECT_EQ(controller->itemsOfCollection(u"beta"_s).size(), 2u);
    EXPECT_TRUE(controller->itemsOfCollection(u"gamma"_s).empty());
    EXPECT_TRUE(controller->layoutsBrowser()->isVisible());
    EXPECT_FALSE(controller->themeSheetsBrowser()->isVisible());

    // The pop-up chooses the collection shown.
    QComboBox* menu = controller->layoutsMenu();
    menu->setCurrentIndex(menu->findText(u"beta"_s));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand.
    emit menu->activated(menu->currentIndex());
    EXPECT_EQ(controller->layoutSheets().size(), 2u);
    EXPECT_EQ(controller->layoutsBrowser()->model()->rowCount(), 2);

    // A collection added later is not read: switching back and forth keeps what was read.
    writeLayout(layouts + u"/delta"_s, u"1.plist"_s, {u"{{0, 0}, {1000, 1000}}"_s});
    clickSegment(controller->segmentedControl(), 0);
    EXPECT_TRUE(controller->themeSheetsBrowser()->isVisible());
    EXPECT_EQ(controller->themeSheetsBrowser()->model()->rowCount(), 1);
    clickSegment(controller->segmentedControl(), 1);
    EXPECT_EQ(controller->layoutsLoadCount(), 1);
    // Still three, as the folder added meanwhile is unknown, and the two rows below show that the
    // chosen collection survived the switch.
    EXPECT_EQ(controller->layoutCollections().size(), 3);
    EXPECT_EQ(controller->layoutsBrowser()->model()->rowCount(), 2);
}

TEST(SheetChooserItem, ThumbnailsFitInto256PointsAndSmallerSheetsKeepTheirSize)
{
    struct Case
    {
        Size sheet;
        Size expected;
    };
    // The longer side decides the scale: 612 x 792 is scaled by 256 / 792 to about 197.8 x 256,
    // and 1024 x 256 by a quarter to 256 x 64. A sheet with a zero side gives a zero size, not a
    // division by zero.
    const Case cases[] = {
        {{200, 100}, {200, 100}}, {{256, 256}, {256, 256}}, {{612, 792}, {256 * 612.0f / 792, 256}},
        {{1024, 256}, {256, 64}},  {{257, 10}, {256, 10 * 256.0f / 257}}, {{0, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sheet.width << " x " << c.sheet.height);
        const Size fitted = SheetChooserItem::fittedThumbnailSize(c.sheet);
        EXPECT_NEAR(fitted.width, c.expected.width, 1e-3);
        EXPECT_NEAR(fitted.height, c.expected.height, 1e-3);
    }
}

TEST_F(ThemeBrowserFixture, RealThumbnailsReplaceThePlaceholderInTheGridAndTheMenu)
{
    open();
    const std::shared_ptr<SheetChooserItem> item = controller->themeSheets().front();
    DWWorkingImageBrowserView* browser = controller->themeSheetsBrowser();
    browser->grab();   // painting asks for the picture
    // qWaitFor() processes events between its polls, so a picture finished on the queue's thread
    // can reach the item while the test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return item->hasRealThumbnail(); }, 10000));
    EXPECT_FALSE(item->isWaiting());
    const QImage thumbnail = item->thumbnail();
    EXPECT_LE(std::max(thumbnail.width(), thumbnail.height()), 256);
    EXPECT_GT(std::min(thumbnail.width(), thumbnail.height()), 100);
    // Repaints requested when the picture arrived are handled before the grid is grabbed.
    QCoreApplication::processEvents();

    // The grid shows the sheet's white page where the placeholder's grey was.
    const QImage shown = browser->viewport()->grab().toImage();
    // visualRect() is in viewport coordinates, which is why the viewport and not the whole browser
    // was grabbed.
    const QRect tile = browser->visualRect(browser->model()->index(0, 0));
    const QColor centre = shown.pixelColor(tile.center());
    EXPECT_GT(centre.lightness(), 230) << centre.name().toStdString();
    // The menu entry's picture is the thumbnail's, fitted into 64 x 64.
    const QImage icon = controller->newPageMenuItems().front()->icon().pixmap(64, 64).toImage();
    EXPECT_GT(icon.pixelColor(32, 32).lightness(), 230);
}

TEST(SheetChooserItem, AnItemWhoseSheetWentAwayKeepsThePlaceholderAndItsRenderHoldsNoSheet)
{
    // The queue is emptied first so that the blocking operation below is the next one to run.
    OperationQueue& queue = SheetChooserItem::thumbnailQueue();
    queue.waitUntilAllOperationsAreFinished();
    const int width = queue.maxConcurrentOperationCount();
    queue.setMaxConcurrentOperationCount(1);
    // The queue's one thread waits until released, so the render stays queued.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The block refers to locals of this test, so the queue has to be drained before they go out
    // of scope. The flag covers both a spurious wake-up and a release that comes before the wait
    // begins.
    queue.addOperationWithBlock([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });

    auto comic = makeModelObject<Comic>();
    std::shared_ptr<Sheet> sheet = comic->newBlankOnePageSheet();
    comic->addSheet(sheet);
    const std::shared_ptr<SheetChooserItem> item = SheetChooserItem::initWithSheet(sheet, 0);
    QList<QImage> delivered;
    // The handler is called at once with the placeholder, before the render has run, so one
    // delivery is already there on the next line.
    item->generateImageRepresentationForView(QSize(60, 80), [&](const QImage& image) { delivered.append(image); });
    ASSERT_EQ(delivered.size(), 1);
    const QImage placeholder = delivered.front();
    EXPECT_FALSE(placeholder.isNull());
    EXPECT_TRUE(item->isWaiting());

    // The local pointer and the comic are the two owners known here. Once both are gone the sheet
    // must be too, although its render is still queued; neither the item nor the operation may
    // hold it strongly.
    const std::weak_ptr<Sheet> weak = sheet;
    sheet.reset();
    comic.reset();
    EXPECT_TRUE(weak.expired());

    {
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    // The order matters: first the render runs and finds no sheet, then the events it may have
    // posted are handled, and only then is the shared queue's width restored.
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    queue.setMaxConcurrentOperationCount(width);

    EXPECT_FALSE(item->isWaiting());
    EXPECT_FALSE(item->hasRealThumbnail());
    // Equal cache keys mean the very same image data, not merely equal pixels.
    EXPECT_EQ(item->thumbnail().cacheKey(), placeholder.cacheKey());
    EXPECT_EQ(delivered.size(), 1);
    // Every item shares the one placeholder.
    auto other = makeModelObject<Comic>();
    const std::shared_ptr<SheetChooserItem> second = SheetChooserItem::initWithSheet(other->newBlankOnePageSheet(), 0);
    QImage again;
    // The size asked for differs from the first request's 60 x 80, yet the same image must come
    // back, so the placeholder is not scaled for each view.
    second->generateImageRepresentationForView(QSize(200, 100), [&](const QImage& image) { again = image; });
    EXPECT_EQ(again.cacheKey(), placeholder.cacheKey());
    // The handler refers to a local image, so the second item's render is finished before the test
    // returns.
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
}

}
