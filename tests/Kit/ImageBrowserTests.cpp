// The picture grid: pictures asked once per item and size whatever the painting, placeholders for
// pictures that cannot be made, the click rules of a press on a selected item, the drag picture,
// and the views that hand drops to their delegates.
#include "KitTestSupport.h"

#include "Kit/DWDragImage.h"
#include "Kit/DWDroppableViews.h"
#include "Kit/DWImageBrowserViews.h"
#include "Foundation/DWImage.h"
#include "Kit/DWImageView.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <atomic>

namespace {

QImage solid(QSize size, QColor colour)
{
    // The constructor leaves the pixels uninitialised, so the fill is required. The colours used
    // here are opaque, and premultiplied storage leaves their channels unchanged for exact
    // comparison.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// An item that counts how often it is asked and keeps the delivery for the test to make.
struct CountingItem : DWWorkingBrowserObject
{
    explicit CountingItem(QString title_) : title(std::move(title_)) {}
    QString imageTitle() const override { return title; }
    // Answers nothing by itself. The callback is copied into the item because the test calls it
    // after this method has returned.
    void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) override
    {
        ++asked;
        askedSize = size;
        // A second request overwrites the first, so a test that needs the older callback copies it
        // before causing a new request.
        pending = deliver;
    }
    QString title;
    int asked = 0;
    // In device pixels when the grid asks: it passes the icon size times the device pixel ratio.
    QSize askedSize;
    ImageDelivery pending;
};

// Serves as data source and as delegate in one. Clicks are logged by row number, so a test can
// compare them with plain lists after clearing earlier entries.
struct Source : ImageBrowserDataSource
{
    // The position in this vector is the row in the grid. After a change the grid must be
    // reloaded, otherwise its row count no longer matches.
    std::vector<std::shared_ptr<CountingItem>> items;
    QList<int> clicked;
    QList<int> doubleClicked;
    bool allowDrag = true;
    // Counts the drags that reached the delegate, the declined ones too, because the increment
    // comes before the answer.
    int writes = 0;
    int numberOfItemsInImageBrowser(DWWorkingImageBrowserView*) override { return int(items.size()); }
    std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int index) override
    {
        // The index is not checked, so it must be below the count last reported by
        // numberOfItemsInImageBrowser().
        return items[size_t(index)];
    }
    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView*) override { clicked.append(index.row()); }
    void itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView*) override
    {
        doubleClicked.append(index.row());
    }
    bool writeItems(DWSelectableCollectionView*, const QModelIndexList&, QMimeData* data) override
    {
        data->setText(QStringLiteral("items"));
        ++writes;
        return allowDrag;
    }
};

class GridFixture : public ::testing::Test
{
protected:
    // The items exist before the grid first reads them, and the grid has its size before a test
    // asks for item rectangles to aim the mouse at.
    GridFixture()
    {
        for (int i = 0; i < 6; ++i)
            source.items.push_back(std::make_shared<CountingItem>(QStringLiteral("Item %1").arg(i)));
        grid.setDelegate(&source);
        grid.resize(360, 300);
        grid.reloadData();
    }
    // Detaches the source while both members are still alive, so tearing down the grid cannot call
    // back into it.
    ~GridFixture() override { grid.setDelegate(nullptr); }

    // visualRect() answers in viewport coordinates, which is why the mouse events of these tests
    // go to grid.viewport() and not to the grid.
    QPoint centreOf(int row) { return grid.visualRect(grid.model()->index(row, 0)).center(); }
    QList<int> selected() { return grid.selectedRows(); }
    // Sets the selection through the model and not by mouse, so the click rules under test play no
    // part in the starting state. Earlier selection is dropped first.
    void select(std::initializer_list<int> rows)
    {
        grid.selectionModel()->clearSelection();
        for (int row : rows)
            grid.selectionModel()->select(grid.model()->index(row, 0), QItemSelectionModel::Select);
    }
    QColor pixelAt(const QImage& image, QPoint p) { return KitTest::pixel(image, p.x(), p.y()); }
    // The picture covers only part of the item's cell. The rectangle comes from the item view's
    // own calculation, so the sampled point follows the layout if that changes.
    QPoint pictureCentre(int row)
    {
        return DWWorkingImageBrowserItemView::pictureRect(grid.visualRect(grid.model()->index(row, 0)), grid.iconSize())
            .center();
    }

    // Declared before the grid, so it is destroyed after it.
    Source source;
    DWWorkingImageBrowserView grid;
};

TEST_F(GridFixture, PicturesAreAskedOncePerItemWhateverThePainting)
{
    // Nothing is delivered during these five paintings, so a request still waiting for its answer
    // must already count as asked.
    for (int i = 0; i < 5; ++i)
        KitTest::render(grid);
    for (const auto& item : source.items) {
        EXPECT_EQ(item->asked, 1) << item->title.toStdString();
        // An icon size of 100 by 80 at a ratio of 2 would have to be asked for as 200 by 160.
        EXPECT_EQ(item->askedSize, grid.iconSize() * grid.devicePixelRatioF());
    }
    // The picture arrives later and is painted; nobody is asked again.
    source.items[1]->pending(solid(QSize(40, 30), Qt::red));
    const QImage shown = KitTest::render(grid);
    EXPECT_EQ(pixelAt(shown, pictureCentre(1)), QColor(Qt::red));
    // Item 0 has had no delivery yet, so a red centre there would mean the picture landed on the
    // wrong row.
    EXPECT_NE(pixelAt(shown, pictureCentre(0)), QColor(Qt::red));
    KitTest::render(grid);
    EXPECT_EQ(source.items[1]->asked, 1);
    // Another size is another picture.
    grid.setIconSize(QSize(48, 40));
    KitTest::render(grid);
    // The old size is already loaded for this item. The count going from 1 to 2 shows that a
    // picture is remembered by item and size together.
    EXPECT_EQ(source.items[1]->asked, 2);
}

TEST_F(GridFixture, APictureThatCannotBeMadeShowsThePlaceholderAndIsNotAskedAgain)
{
    // Sends the requests and so fills pending. The next rendering then catches the look of an item
    // still waiting.
    KitTest::render(grid);
    const QImage before = KitTest::render(grid);
    // A null image is the item's way of reporting that no picture could be made.
    source.items[2]->pending(QImage());
    const QImage after = KitTest::render(grid);
    const QRect area = DWWorkingImageBrowserItemView::pictureRect(grid.visualRect(grid.model()->index(2, 0)),
                                                                  grid.iconSize());
    EXPECT_NE(before.copy(area), after.copy(area));  // the placeholder appeared
    // The state is looked up by row and by size in device pixels. Passing the plain icon size
    // would name a different picture on a screen with a ratio other than 1.
    EXPECT_EQ(grid.browserModel().pictureState(2, grid.iconSize() * grid.devicePixelRatioF()),
              DWWorkingImageBrowserModel::PictureState::Failed);
    // Failure must be remembered like a picture, otherwise each further painting would ask again.
    for (int i = 0; i < 3; ++i)
        KitTest::render(grid);
    EXPECT_EQ(source.items[2]->asked, 1);
}

TEST_F(GridFixture, APictureForItemsThatWereReplacedIsIgnored)
{
    KitTest::render(grid);
    // Copied out because erasing the item below drops the list's hold on it, and its pending
    // member may go with it.
    const ImageDelivery late = source.items[0]->pending;
    // Item 1 moves up to row 0. A delivery matched by row alone would now give the old item's red
    // picture to this one.
    source.items.erase(source.items.begin());
    grid.reloadData();
    late(solid(QSize(10, 10), Qt::red));
    // No painting has happened since the reload, so the new row 0 must be unasked: the late
    // delivery left no trace.
    EXPECT_EQ(grid.browserModel().pictureState(0, grid.iconSize() * grid.devicePixelRatioF()),
              DWWorkingImageBrowserModel::PictureState::NotAsked);
    // Without a data source the grid is empty.
    source.items.clear();
    grid.reloadData();
    EXPECT_EQ(grid.model()->rowCount(), 0);
}

TEST(ImageBrowser, PicturesMadeOnAWorkerThreadArrive)
{
    struct WorkerItem : DWWorkingBrowserObject
    {
        void generateImageRepresentationForView(QSize size, const ImageDelivery& deliver) override
        {
            ++asked;
            // The lambda holds the size by value because it runs on a worker after this call's
            // arguments may be gone.
            deliverFromWorker([size] { return solid(size, Qt::green); }, deliver);
        }
        std::atomic<int> asked{0};
    };
    struct OneItem : ImageBrowserDataSource
    {
        std::shared_ptr<WorkerItem> item = std::make_shared<WorkerItem>();
        int numberOfItemsInImageBrowser(DWWorkingImageBrowserView*) override { return 1; }
        std::shared_ptr<DWWorkingBrowserObject> imageBrowserItemAtIndex(DWWorkingImageBrowserView*, int) override
        {
            return item;
        }
    } source;
    DWWorkingImageBrowserView grid;
    grid.setDelegate(&source);
    grid.resize(200, 200);
    grid.reloadData();
    KitTest::render(grid);
    // Must equal the size used by the painting, or the wait below would watch an entry that is
    // never filled.
    const QSize size = grid.iconSize() * grid.devicePixelRatioF();
    // qWaitFor() keeps the event loop running while it polls, so work posted to this thread can be
    // handled. It returns false on timeout, so a lost delivery fails the test instead of hanging
    // it.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return grid.browserModel().pictureState(0, size) == DWWorkingImageBrowserModel::PictureState::Loaded;
    }));
    const QPoint centre =
        DWWorkingImageBrowserItemView::pictureRect(grid.visualRect(grid.model()->index(0, 0)), grid.iconSize()).center();
    // Renders afresh because the picture arrived after the first painting.
    EXPECT_EQ(KitTest::pixel(KitTest::render(grid), centre.x(), centre.y()), QColor(Qt::green));
    EXPECT_EQ(source.item->asked.load(), 1);
    grid.setDelegate(nullptr);
}

// One row of the table below. The selection is listed for two moments because a press may act at
// once or leave its effect to the release.
struct ClickCase
{
    const char* name;
    std::vector<int> selectedBefore;
    int pressed;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> whilePressed;
    std::vector<int> afterRelease;
};

TEST_F(GridFixture, ClickRules)
{
    // The last two columns differ only where the pressed item is one of several selected. With 1,
    // 2, 3 selected, a plain press on 2 changes nothing and the release leaves 2; with Shift the
    // release leaves 1 and 3. Qt's ControlModifier is the Command key on macOS.
    const ClickCase cases[] = {
        {"plain click on an unselected item", {1, 2}, 4, {}, {4}, {4}},
        {"press on a selected item keeps the selection until release", {1, 2, 3}, 2, {}, {1, 2, 3}, {2}},
        {"modifier press on a selected item takes it out on release", {1, 2, 3}, 2, Qt::ShiftModifier, {1, 2, 3}, {1, 3}},
        {"command press on an unselected item adds it at once", {1}, 3, Qt::ControlModifier, {1, 3}, {1, 3}},
        {"the only selected item stays selected", {2}, 2, {}, {2}, {2}},
    };
    for (const ClickCase& c : cases) {
        // The cases share one grid, so each starts from a cleared selection. The select() helper
        // takes an initializer list and cannot be given the vector of a case.
        grid.selectionModel()->clearSelection();
        for (int row : c.selectedBefore)
            grid.selectionModel()->select(grid.model()->index(row, 0), QItemSelectionModel::Select);
        source.clicked.clear();
        QTest::mousePress(grid.viewport(), Qt::LeftButton, c.modifiers, centreOf(c.pressed));
        EXPECT_EQ(selected(), QList<int>(c.whilePressed.begin(), c.whilePressed.end())) << c.name;
        QTest::mouseRelease(grid.viewport(), Qt::LeftButton, c.modifiers, centreOf(c.pressed));
        EXPECT_EQ(selected(), QList<int>(c.afterRelease.begin(), c.afterRelease.end())) << c.name;
        EXPECT_EQ(source.clicked, QList<int>{c.pressed}) << c.name;  // told once
        // A click put off until release must be used up by it, or it would still be waiting when
        // the next case presses.
        EXPECT_FALSE(grid.pendingClick().isValid()) << c.name;
    }
}

TEST_F(GridFixture, ADoubleClickIsToldOnlyAsADoubleClick)
{
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, centreOf(3));
    // Forgets the ordinary click that precedes a double click, so only what the double click
    // itself reports is compared.
    source.clicked.clear();
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, centreOf(3));
    EXPECT_EQ(source.doubleClicked, QList<int>{3});
    EXPECT_TRUE(source.clicked.isEmpty());
}

TEST_F(GridFixture, TheDragPictureIsThePressedItemsWithTheCountAsBadge)
{
    // Gives the items their delivery callbacks, which the loop then calls.
    KitTest::render(grid);
    for (const auto& item : source.items)
        item->pending(solid(QSize(96, 72), QColor(20, 80, 200)));
    select({2});
    // With one item selected there is no badge, so this picture is the reference for the next one.
    const QImage single = grid.dragPictureForIndex(grid.model()->index(2, 0));
    ASSERT_EQ(single.size(), grid.iconSize());
    select({0, 2, 4});
    // Drags the same item as before. Both pictures show it, which leaves the badge as the only
    // expected difference.
    const QImage three = grid.dragPictureForIndex(grid.model()->index(2, 0));
    ASSERT_EQ(three.size(), single.size());
    // The badge sits in the top-right corner; the rest is the picture.
    const int w = three.width();
    EXPECT_NE(three.pixel(w - 24, 24), single.pixel(w - 24, 24));
    EXPECT_EQ(three.pixel(4, three.height() - 4), single.pixel(4, single.height() - 4));
    // The delegate declines: no drag runs.
    source.allowDrag = false;
    // The refusal comes from writeItems() returning false, and it must stop the call before any
    // drag loop starts.
    EXPECT_FALSE(Kit::dragCollectionSelection(grid, three, false));
}

TEST(ImageView, AsksItsItemOnceAndShowsThePlaceholderWhenThePictureFails)
{
    auto item = std::make_shared<CountingItem>(QStringLiteral("one"));
    DWImageView view;
    view.resize(80, 60);
    view.setObject(item);
    // The look while the answer is still outstanding, kept to tell the placeholder from it.
    const QImage empty = KitTest::render(view);
    KitTest::render(view);
    EXPECT_EQ(item->asked, 1);
    item->pending(QImage());
    const QImage placeholder = KitTest::render(view);
    EXPECT_NE(placeholder, empty);
    EXPECT_EQ(item->asked, 1);
    view.setImage(solid(QSize(8, 6), Qt::blue));
    // 8 by 6 and 80 by 60 have the same proportions, and the sampled point is the centre of the
    // view.
    EXPECT_EQ(KitTest::pixel(KitTest::render(view), 40, 30), QColor(Qt::blue));
    // A new item is asked afresh; a delivery for the old one no longer lands.
    const ImageDelivery old = item->pending;
    auto other = std::make_shared<CountingItem>(QStringLiteral("two"));
    view.setObject(other);
    KitTest::render(view);
    EXPECT_EQ(other->asked, 1);
    old(solid(QSize(8, 6), Qt::red));
    // Null means that neither the late red picture nor the blue one set for the previous item is
    // left.
    EXPECT_TRUE(view.image().isNull());
}

TEST_F(GridFixture, ImageViewsOverItemsClickByTheGridsRules)
{
    // A child of the viewport, yet on the stack. It is destroyed at the end of the test, before
    // the grid, and takes itself off its parent.
    DWImageView picture(grid.viewport());
    picture.setItemIndex(grid.model()->index(2, 0));
    picture.setGeometry(grid.visualRect(grid.model()->index(2, 0)));
    select({1, 2});
    // The point is in the image view's coordinates, not the grid's.
    QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(selected(), (QList<int>{1, 2}));
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(selected(), QList<int>{2});
    source.clicked.clear();
    QTest::mouseDClick(&picture, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(source.doubleClicked, QList<int>{2});
    EXPECT_TRUE(source.clicked.isEmpty());

    // Dragged with three selected: the view's picture floats with the badge 3.
    select({1, 2, 3});
    picture.setImage(solid(QSize(80, 60), QColor(20, 80, 200)));
    const int writes = source.writes;
    QTest::mousePress(&picture, Qt::LeftButton, {}, QPoint(5, 5));
    // The held button goes in the buttons argument, while a move itself has no button of its own.
    // From (5, 5) to (40, 40) is 70 by Manhattan length, well over Qt's default drag distance of
    // 10.
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), picture.mapToGlobal(QPointF(40, 40)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&picture, &move);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(source.writes, writes + 1);
    // The press had put off its click, which would have left only item 2. Starting the drag drops
    // that click.
    EXPECT_EQ(selected(), (QList<int>{1, 2, 3}));
    const QImage floating = DWDragImage::sharedDragImage().contents();
    ASSERT_EQ(floating.size(), QSize(80, 60));
    EXPECT_NE(floating.pixel(80 - 24, 24), picture.image().pixel(80 - 24, 24));
    EXPECT_EQ(floating.pixel(2, 58), picture.image().pixel(2, 58));
    // The drag picture is shared by the whole process, and a later test counts its windows.
    DWDragImage::close();

    DWDraggableCollectionItemImageView plain(grid.viewport());
    plain.setItem(grid.model()->index(4, 0));
    source.clicked.clear();
    QTest::mousePress(&plain, Qt::LeftButton, {}, QPoint(2, 2));
    // Checked before the release: item 4 was not selected, so the press alone selects it and
    // reports the click.
    EXPECT_EQ(selected(), QList<int>{4});
    EXPECT_EQ(source.clicked, QList<int>{4});
    QTest::mouseRelease(&plain, Qt::LeftButton, {}, QPoint(2, 2));
}

// Presses the item and moves the pointer with the button held until the view starts its drag.
void pressAndDrag(DWWorkingImageBrowserView& grid, QPoint from)
{
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, from);
    // (3, 3) is 6 by Manhattan length, below Qt's default drag distance of 10, and (30, 30) is 60.
    // A Qt item view can use one move to enter its dragging state and a later one to start the
    // drag.
    for (QPoint step : {QPoint(3, 3), QPoint(30, 30)}) {
        const QPointF at = from + step;
        QMouseEvent move(QEvent::MouseMove, at, grid.viewport()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(grid.viewport(), &move);
    }
}

TEST_F(GridFixture, DraggingASelectedItemCarriesTheWholeSelectionAndARefusalSlidesBack)
{
    KitTest::render(grid);
    for (const auto& item : source.items)
        item->pending(solid(QSize(96, 72), QColor(20, 80, 200)));
    grid.show();
    select({0, 2, 4});
    source.clicked.clear();
    // The headless platform refuses every drop at once.
    pressAndDrag(grid, centreOf(2));
    // Two moves were sent, but they make up one drag.
    EXPECT_EQ(source.writes, 1);
    EXPECT_EQ(selected(), (QList<int>{0, 2, 4}));   // the press's click was not made
    EXPECT_FALSE(grid.pendingClick().isValid());
    DWDragImage& floating = DWDragImage::sharedDragImage();
    EXPECT_TRUE(floating.isShown());
    EXPECT_EQ(floating.contents().size(), grid.iconSize());
    // The reference goes through solid() too, so both values are plain pixel values of the same
    // colour.
    EXPECT_NE(floating.contents().pixel(floating.contents().width() - 24, 24),
              solid(QSize(1, 1), QColor(20, 80, 200)).pixel(0, 0));  // the badge
    EXPECT_EQ(floating.slideAnimation().state(), QAbstractAnimation::Running);
    // The gesture ended as a drag, so this release must not be reported as a click.
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, centreOf(2) + QPoint(30, 30));
    EXPECT_TRUE(source.clicked.isEmpty());
    // The next drag is refused while the first still slides back: one window, then none.
    pressAndDrag(grid, centreOf(4));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, centreOf(4) + QPoint(30, 30));
    EXPECT_EQ(source.writes, 2);
    // Counts by object name over all top-level widgets, so a window left behind by the first drag
    // would show up as a second one.
    int windows = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        windows += window->objectName() == QStringLiteral("dragImageWindow");
    EXPECT_EQ(windows, 1);
    // Jumping to the end finishes an animation without waiting for it. The slide goes first and
    // the ripple second, and only then is the window gone.
    floating.slideAnimation().setCurrentTime(floating.slideAnimation().duration());
    floating.rippleAnimation().setCurrentTime(floating.rippleAnimation().duration());
    EXPECT_FALSE(floating.isShown());
    EXPECT_EQ(floating.window(), nullptr);
    // A delegate that declines: nothing floats.
    source.allowDrag = false;
    pressAndDrag(grid, centreOf(2));
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, centreOf(2) + QPoint(30, 30));
    EXPECT_EQ(floating.window(), nullptr);
}

// ---- Drops ----------------------------------------------------------------------------------

// Takes picture files, as the browsers that import pictures do.
struct PictureFileDelegate : DroppableCollectionViewDelegate, DroppableImageViewDelegate
{
    // One picture among the dragged files is enough. The test creates no such files, so the answer
    // has to come from the URL.
    static bool offersPictures(const QDropEvent* event)
    {
        for (const QUrl& url : event->mimeData()->urls())
            if (DWImage::isImageURL(url))
                return true;
        return false;
    }
    Qt::DropAction collectionViewValidateDrop(DWDroppableCollectionView*, QDropEvent* event, Qt::DropAction proposed) override
    {
        return offersPictures(event) ? proposed : Qt::IgnoreAction;
    }
    // Counts before it answers, so taken tells how often a drop got this far, not how often it
    // succeeded.
    bool collectionViewAcceptDrop(DWDroppableCollectionView*, QDropEvent* event, Qt::DropAction) override
    {
        ++taken;
        return offersPictures(event);
    }
    Qt::DropAction imageViewValidateDrop(DWDroppableImageView*, QDropEvent* event) override
    {
        return offersPictures(event) ? Qt::CopyAction : Qt::IgnoreAction;
    }
    bool imageViewAcceptDrop(DWDroppableImageView*, QDropEvent*) override
    {
        ++taken;
        return true;
    }
    int taken = 0;
};

// Drags the file over the widget and drops it; answers whether the drop was accepted.
bool dropFile(QWidget* target, const QString& fileName)
{
    // The events keep only a pointer to this data, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/pictures/") + fileName)});
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    // Qt sends a drop only to a widget that accepted the enter event, and returning here imitates
    // that.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    QApplication::sendEvent(target, &drop);
    // Both copy and move are offered. An accepted drop that settled on a move would still count as
    // a failure.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}

TEST(DroppableViews, PictureFilesAreTakenTextFilesRefusedAndNothingWithoutADelegate)
{
    // Declared before the views, so it outlives them.
    PictureFileDelegate delegate;
    DWDroppableCollectionView collection;
    collection.resize(100, 100);
    DWDroppableImageView image;
    image.resize(100, 100);
    // A scrolling view receives drag events on its viewport, while the plain image view receives
    // them itself.
    for (QWidget* target : {static_cast<QWidget*>(collection.viewport()), static_cast<QWidget*>(&image)}) {
        EXPECT_FALSE(dropFile(target, QStringLiteral("photo.png")));  // no delegate yet
    }
    collection.setDelegate(&delegate);
    image.setDelegate(&delegate);
    for (QWidget* target : {static_cast<QWidget*>(collection.viewport()), static_cast<QWidget*>(&image)}) {
        EXPECT_TRUE(dropFile(target, QStringLiteral("photo.png")));
        EXPECT_TRUE(dropFile(target, QStringLiteral("scan.JPG")));
        EXPECT_FALSE(dropFile(target, QStringLiteral("notes.txt")));
    }
    EXPECT_EQ(collection.desiredOperation(), Qt::IgnoreAction);  // the text file's answer
    // Two views took two pictures each. The text file and the attempts without a delegate stopped
    // at the enter event.
    EXPECT_EQ(delegate.taken, 4);  // refused drags never reach the drop
}

} // namespace

