// What the user does with the kit's own controls: clicks that select on release, keys, drags.
#include "KitTestSupport.h"

#include "Kit/DWDial.h"
#include "Kit/DWGradientPopUpButton.h"
#include "Kit/DWImageCell.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/DWSplitView.h"
#include "Kit/DWTabView.h"
#include "Kit/View+DWFullscreen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>

namespace {

// ---- Segmented control ---------------------------------------------------------------------

class SegmentedControlTest : public ::testing::Test
{
protected:
    // The last segment is given no width on purpose, as it has to fill what is left. At 122 by 24,
    // an inset of one pixel gives the frame of 120 by 22 used below.
    SegmentedControlTest()
    {
        control.setSegmentCount(3);
        control.setWidth(0, 30);
        control.setWidth(1, 40);
        control.resize(122, 24);
    }

    // The last segment's frame runs past the control, so its right edge is cut to 121 before the
    // middle is taken. Segments 0, 1 and 2 give x = 17, 53 and 97; y = 12 is half the height.
    QPoint middleOf(int segment) const
    {
        const QRectF r = control.segmentFrameForSegment(segment, QRectF(control.rect()).adjusted(1, 1, -1, -1));
        return QPoint(int((r.left() + std::min(r.right(), 121.0)) / 2), 12);
    }

    DWSegmentedControl control;
};

TEST_F(SegmentedControlTest, SegmentsAreLaidOutAfterOneAnotherAndTheLastReachesTheEnd)
{
    const QRectF frame(1, 1, 120, 22);
    // The first segment is 2 wider than its set width of 30, so the second starts at 1 + 32 = 33
    // and the third at 33 + 40 = 73.
    EXPECT_EQ(control.segmentFrameForSegment(0, frame), QRectF(1, 1, 32, 22));
    EXPECT_EQ(control.segmentFrameForSegment(1, frame), QRectF(33, 1, 40, 22));
    // The last segment gets the full frame width of 120, not the remaining 48. It therefore
    // reaches to 193, past the frame's end.
    EXPECT_EQ(control.segmentFrameForSegment(2, frame), QRectF(73, 1, 120, 22));
    // An index past the last segment gives an empty rectangle.
    EXPECT_EQ(control.segmentFrameForSegment(3, frame), QRectF());
}

TEST_F(SegmentedControlTest, SelectsOnReleaseOverThePressedSegmentOnly)
{
    QSignalSpy activated(&control, &DWSegmentedControl::activated);
    QTest::mousePress(&control, Qt::LeftButton, {}, middleOf(1));
    // -1 stands for no segment, and the press alone must leave it so.
    EXPECT_EQ(control.selectedSegment(), -1);
    EXPECT_EQ(control.trackedSegment(), 1);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, middleOf(1));
    EXPECT_EQ(control.selectedSegment(), 1);
    EXPECT_EQ(activated.count(), 1);

    // Pressed on one segment, released over another: nothing chosen.
    QTest::mousePress(&control, Qt::LeftButton, {}, middleOf(2));
    // Built by hand so that the left button is reported as held during the move.
    QMouseEvent move(QEvent::MouseMove, QPointF(middleOf(0)), control.mapToGlobal(QPointF(middleOf(0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&control, &move);
    // Leaving the pressed segment ends the tracking. It does not pass to the segment now under the
    // pointer, unlike the tabs further down.
    EXPECT_EQ(control.trackedSegment(), -1);
    QTest::mouseRelease(&control, Qt::LeftButton, {}, middleOf(0));
    EXPECT_EQ(control.selectedSegment(), 1);
    // Still 1 from the first click: an abandoned press sends no signal.
    EXPECT_EQ(activated.count(), 1);

    // A disabled segment cannot be chosen.
    control.setSegmentEnabled(0, false);
    QTest::mouseClick(&control, Qt::LeftButton, {}, middleOf(0));
    EXPECT_EQ(control.selectedSegment(), 1);
}

TEST_F(SegmentedControlTest, KeyboardMovesAndChoosesTheFocusedSegment)
{
    QWidget window;
    // Keys need the focus, and the control can only have it inside an active window.
    control.setParent(&window);
    KitTest::focusInShownWindow(window, control);
    control.setSelectedSegment(0);
    QTest::keyClick(&control, Qt::Key_Right);
    // The arrow moves the focus and leaves the selection alone. From segment 0, two steps right
    // and Space then choose segment 2.
    EXPECT_EQ(control.selectedSegment(), 0);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Space);
    EXPECT_EQ(control.selectedSegment(), 2);
    // The control is a member of the fixture. Left as a child, it would be deleted by the window
    // at the end of this test and destroyed again with the fixture.
    control.setParent(nullptr);
}

TEST_F(SegmentedControlTest, SelectedSegmentIsVeiledAndDividersFollowTheWidths)
{
    control.setSelectedSegment(2);
    const QImage image = KitTest::render(control);
    // Reads one row at y = 16, inside the segments, and reduces the pixel to a grey value so that
    // darker means smaller.
    const auto grey = [&](int x) { return qGray(image.pixel(x, 16)); };
    EXPECT_LT(grey(middleOf(2).x()), grey(middleOf(0).x()) - 20);
    EXPECT_LT(grey(middleOf(2).x()), grey(middleOf(1).x()) - 20);
    // Dividers at the inset frame's x + 2 + the widths before: 1 + 2 + 30 and + 40. A line on
    // a whole coordinate darkens the two pixels beside it by half.
    for (int x : {33, 73}) {
        // Each of the two darkened pixels is compared with one three further out on its own side:
        // for 33 that is 32 against 29, and 33 against 36.
        EXPECT_LT(grey(x - 1), grey(x - 4) - 15) << x;
        EXPECT_LT(grey(x), grey(x + 3) - 15) << x;
    }
}

// ---- Tab view ------------------------------------------------------------------------------

class TabViewTest : public ::testing::Test
{
protected:
    // Adds three tabs with empty pages and selects none. Tests that start from the first tab rely
    // on the view having selected it.
    TabViewTest()
    {
        tabs.resize(200, 120);
        for (int i = 0; i < 3; ++i) {
            auto* item = new DWTabViewItem(new QWidget);
            items.push_back(item);
            tabs.addTabViewItem(item);
        }
    }

    QPoint tabCentre(int i) const { return tabs.tabRect(i).center().toPoint(); }

    // Sends a move with the left button held, in the tab view's coordinates. It belongs between a
    // press and a release.
    void drag(const QPoint& to)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), tabs.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&tabs, &move);
    }

    DWTabView tabs;
    std::vector<DWTabViewItem*> items;
};

TEST_F(TabViewTest, PressedLookFollowsTheMouseAndReleaseSelects)
{
    tabs.selectTabViewItemAtIndex(1);
    QTest::mousePress(&tabs, Qt::LeftButton, {}, tabCentre(2));
    // The pressed look and the selection are separate: tab 2 looks pressed while tab 1 stays
    // selected.
    EXPECT_EQ(items[2]->state(), DWTabViewItem::Pressed);
    EXPECT_EQ(tabs.selectedTabViewItem(), items[1]);
    drag(tabCentre(0));
    EXPECT_EQ(items[2]->state(), DWTabViewItem::Background);
    // The pressed look passes to the tab under the pointer, and the release then selects that one,
    // not the tab first pressed.
    EXPECT_EQ(items[0]->state(), DWTabViewItem::Pressed);
    QTest::mouseRelease(&tabs, Qt::LeftButton, {}, tabCentre(0));
    EXPECT_EQ(tabs.selectedTabViewItem(), items[0]);
    // The page shown has to change together with the selected item.
    EXPECT_EQ(tabs.stack()->currentWidget(), items[0]->view());
    EXPECT_EQ(items[1]->state(), DWTabViewItem::Background);
}

TEST_F(TabViewTest, ReleasingOffTheTabsOrOnTheSelectedOneChangesNothing)
{
    QSignalSpy changed(&tabs, &DWTabView::currentChanged);
    QTest::mousePress(&tabs, Qt::LeftButton, {}, tabCentre(2));
    // In a view of 200 by 120, this point lies on the page below the tabs.
    drag(QPoint(190, 100));
    EXPECT_EQ(items[2]->state(), DWTabViewItem::Background);
    QTest::mouseRelease(&tabs, Qt::LeftButton, {}, QPoint(190, 100));
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabCentre(0));
    EXPECT_EQ(tabs.selectedTabViewItem(), items[0]);
    // Neither the press that was dragged away nor the click on the tab already selected may send
    // the signal.
    EXPECT_EQ(changed.count(), 0);
    for (DWTabViewItem* item : items)
        EXPECT_NE(item->state(), DWTabViewItem::Pressed);
}

TEST_F(TabViewTest, ArrowKeysSelectTheNeighbouringTab)
{
    QWidget window;
    tabs.setParent(&window);
    KitTest::focusInShownWindow(window, tabs);
    QTest::keyClick(&tabs, Qt::Key_Right);
    EXPECT_EQ(tabs.selectedTabViewItem(), items[1]);
    QTest::keyClick(&tabs, Qt::Key_Right);
    QTest::keyClick(&tabs, Qt::Key_Right);
    // Two more steps from tab 1 still end on tab 2: the keys stop at the last tab and do not wrap
    // round.
    EXPECT_EQ(tabs.selectedTabViewItem(), items[2]);
    QTest::keyClick(&tabs, Qt::Key_Left);
    EXPECT_EQ(tabs.selectedTabViewItem(), items[1]);
    // The tabs must leave the local window before it is destroyed, because it deletes its
    // children.
    tabs.setParent(nullptr);
}

TEST_F(TabViewTest, SeparatorsStandBetweenTabsButNotBesideTheSelectedOne)
{
    // With the middle tab selected, both other tabs have an outer edge and an edge beside the
    // selection, so one picture covers the two rules.
    tabs.selectTabViewItemAtIndex(1);
    const QImage image = KitTest::renderOn(Color::whiteColor(), tabs, tabs.size());
    // The separators run from a quarter down the tab to its bottom in the strip's gradient of
    // their own, so near their top they are lighter than the strip beside them.
    const QRectF first = tabs.tabRect(0);
    // Two pixels below the top of the separators, where they are lightest. A tab at y = 0 with a
    // height of 24 gives 6 + 2 = 8.
    const int y = int(first.y() + first.height() / 4) + 2;
    const auto grey = [&](qreal x) { return qGray(image.pixel(int(x), y)); };
    // The comparison value is taken 10 pixels inside the tab and on the same row, since the
    // strip's shade changes from top to bottom.
    const auto strip = [&](int tab) { return grey(tabs.tabRect(tab).left() + 10); };
    EXPECT_GT(grey(first.left()), strip(0) + 10);                       // first: left separator
    // For a QRectF, right() is left plus width, so this samples the first pixel after the tab. The
    // outline check below takes one off to stay inside.
    EXPECT_GT(grey(tabs.tabRect(2).right()), strip(2) + 10);             // last: right separator
    // The third tab's left neighbour is selected: no separator, only the selected outline.
    EXPECT_NEAR(grey(tabs.tabRect(2).left() + 1), strip(2), 3);
    EXPECT_LT(grey(tabs.tabRect(1).left()), 40);
    EXPECT_LT(grey(tabs.tabRect(1).right() - 1), 40);
    // The selected tab is lighter than the strip around the tabs.
    EXPECT_GT(grey(tabs.tabRect(1).center().x()), strip(0));
}

TEST_F(TabViewTest, ControlsOnThePagesTakeTheColourAroundTheTabView)
{
    DWSmoothBorderView background;
    const Color red = Color::colorWithCalibratedRed(0.8f, 0.1f, 0.1f, 1.0f);
    background.setColor(red);
    tabs.setParent(&background);
    auto* page = new QWidget;
    tabs.addTabViewItem(new DWTabViewItem(page));
    QWidget control(page);
    // The colour has to be found through the whole chain of parents: from the control to its page,
    // on through the tab view, to the background.
    EXPECT_EQ(Kit::ancestorColor(&control), red);
    tabs.setParent(nullptr);
}

TEST_F(TabViewTest, UsedFrameIsTheUnionOfThePageControls)
{
    QWidget* page = items[0]->view();
    // A page without controls has a null rectangle.
    EXPECT_EQ(items[0]->usedFrame(), QRect());
    (new QWidget(page))->setGeometry(10, 10, 20, 20);
    (new QWidget(page))->setGeometry(40, 5, 10, 10);
    // Across, the controls run from 10 to 50, and down from 5 to 30, which gives 40 by 25.
    EXPECT_EQ(items[0]->usedFrame(), QRect(10, 5, 40, 25));
}

// ---- Split view ----------------------------------------------------------------------------

TEST(DWSplitView, DividerDragKeepsThePanesMinimumSizes)
{
    DWSplitView split(Qt::Horizontal);
    // QSplitter lets a pane snap shut to nothing by default, and that would bypass the minimum
    // width being tested.
    split.setChildrenCollapsible(false);
    auto* left = new QWidget;
    auto* right = new QWidget;
    left->setMinimumWidth(100);
    right->setMinimumWidth(80);
    split.addWidget(left);
    split.addWidget(right);
    // Two panes of 200 and the divider of 12 add up to exactly 412, so setSizes() has nothing to
    // redistribute.
    split.resize(412, 100);
    split.show();
    split.setSizes({200, 200});
    EXPECT_EQ(split.handleWidth(), 12);
    // In a QSplitter, handle 0 is always hidden; handle 1 is the one between the first two panes.
    QSplitterHandle* handle = split.handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    // 180 to the left would leave the left pane 20 wide. It has to stop at its minimum of 100.
    QMouseEvent far(QEvent::MouseMove, QPointF(grip - QPoint(180, 0)), handle->mapToGlobal(QPointF(grip - QPoint(180, 0))),
                    Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &far);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(180, 0));
    EXPECT_EQ(left->width(), 100);
    // The grip is in the handle's own coordinates, so the same point still fits after the divider
    // has moved.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QMouseEvent other(QEvent::MouseMove, QPointF(grip + QPoint(400, 0)), handle->mapToGlobal(QPointF(grip + QPoint(400, 0))),
                      Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &other);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(400, 0));
    // The move asks for far more than there is. The right pane stops at 80, which leaves 412 - 12
    // - 80 = 320 for the left.
    EXPECT_EQ(right->width(), 80);
}

TEST(DWSplitView, GripIsSixAlternatingLinesEndingAtTheCentre)
{
    // An even, an odd and a large height, because the odd one puts the centre on a half pixel and
    // needs rounding.
    for (int height : {56, 57, 300}) {
        QImage image(12, height, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DWSplitView::drawGrip(painter, QRectF(0, 0, 12, height), Qt::Horizontal);
        painter.end();
        // Lines start on half pixels: rows top + 1 to top + 23 are covered fully, the two end
        // rows by half.
        const int top = int(std::round(height / 2.0 - 24));
        const int x0 = 4;
        for (int i = 0; i < 6; ++i) {
            // Read halfway down the lines, away from their half-covered ends. Even columns are
            // black, odd ones middle grey.
            const int g = qGray(image.pixel(x0 + i, top + 12));
            if (i % 2 == 0)
                EXPECT_EQ(g, 0) << height << " line " << i;
            else
                EXPECT_NEAR(g, 128, 2) << height << " line " << i;
        }
        // The columns on either side, 3 and 10, stay white, so there are exactly six lines.
        EXPECT_EQ(qGray(image.pixel(x0 - 1, top + 12)), 255);
        EXPECT_EQ(qGray(image.pixel(x0 + 6, top + 12)), 255);
        EXPECT_EQ(qGray(image.pixel(x0, top + 1)), 0);
        EXPECT_EQ(qGray(image.pixel(x0, top + 23)), 0);
        EXPECT_NEAR(qGray(image.pixel(x0, top)), 128, 2);
        EXPECT_NEAR(qGray(image.pixel(x0, top + 24)), 128, 2);
        // One row beyond each half-covered end must be untouched, which fixes the length from both
        // sides.
        EXPECT_EQ(qGray(image.pixel(x0, top + 25)), 255);
        EXPECT_EQ(qGray(image.pixel(x0, top - 1)), 255);
    }
}

// ---- Icon providers ------------------------------------------------------------------------

struct CountingProvider : PopUpIconProvider, ImageCellIconProvider
{
    // A single counter serves both kinds of request, so each test makes its own provider.
    QIcon iconForControl(QWidget*, int item) override
    {
        ++asked;
        QPixmap pixmap(8, 8);
        pixmap.fill(item == 0 ? Qt::red : Qt::blue);
        return QIcon(pixmap);
    }
    QImage iconForImageCellWithID(const QString& identifier) override
    {
        ++asked;
        // An unknown identifier is answered with a null image, but it still counts as asked.
        if (identifier != QStringLiteral("known"))
            return {};
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(Qt::red);
        return image;
    }
    int asked = 0;
};

TEST(DWGradientPopUpButton, ProviderIsAskedOncePerItemWithARepresentedObject)
{
    CountingProvider provider;
    DWGradientPopUpButton popUp;
    popUp.addItem(QStringLiteral("a"), QStringLiteral("brush-a"));
    popUp.addItem(QStringLiteral("b"), QStringLiteral("brush-b"));
    popUp.addItem(QStringLiteral("no object"));
    QPixmap own(8, 8);
    own.fill(Qt::green);
    popUp.addItem(QIcon(own), QStringLiteral("own icon"), QStringLiteral("brush-c"));
    // Set after the items were added, so their icons can only be fetched later, when one is
    // needed.
    popUp.setIconProvider(&provider);

    // Finding an item also fetches its icon, and only that one: item 0 is passed over without a
    // request.
    EXPECT_EQ(popUp.indexOfItemWithRepresentedObject(QStringLiteral("brush-b")), 1);
    EXPECT_EQ(provider.asked, 1);
    EXPECT_FALSE(popUp.itemIcon(1).isNull());
    EXPECT_EQ(popUp.indexOfItemWithRepresentedObject(QStringLiteral("nothing")), -1);
    EXPECT_EQ(provider.asked, 1);

    // Opening the list fetches what is still missing. Item 1 has its icon already, item 2 has no
    // represented object, and item 3 brought its own icon.
    popUp.showPopup();
    popUp.hidePopup();
    EXPECT_EQ(provider.asked, 2);   // only item 0 was still without icon
    popUp.showPopup();
    popUp.hidePopup();
    EXPECT_EQ(provider.asked, 2);
    EXPECT_TRUE(popUp.itemIcon(2).isNull());

    QWidget root;
    popUp.setParent(&root);
    // Called on the parent, it has to reach the button below it and take its provider away.
    removeSubviewBindings(&root);
    EXPECT_EQ(popUp.iconProvider(), nullptr);
    // Detached before the local root is destroyed, since the button is on the stack too.
    popUp.setParent(nullptr);
}

TEST(DWImageCell, ResourceIdsAreAskedOfTheProvider)
{
    CountingProvider provider;
    DWImageCell cell;
    cell.setObjectValue(QStringLiteral("known"));
    EXPECT_TRUE(cell.image().isNull());   // no provider yet
    cell.setIconProvider(&provider);
    // The same value is set again, now that there is a provider to ask.
    cell.setObjectValue(QStringLiteral("known"));
    EXPECT_EQ(cell.image().size(), QSize(4, 4));
    cell.setObjectValue(QStringLiteral("unknown"));
    // The picture of the known identifier must not linger after an identifier without one.
    EXPECT_TRUE(cell.image().isNull());
    QImage picture(6, 6, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    cell.setObjectValue(picture);
    EXPECT_EQ(cell.image(), picture);
    // Only the two identifiers set after the provider count. The first was set too early, and a
    // value that is itself an image needs no provider.
    EXPECT_EQ(provider.asked, 2);
}

// ---- Text fields ---------------------------------------------------------------------------

TEST(KitTextField, BeingEditedIsWhiteWithBlackTextAndReturnsToTheColourAroundIt)
{
    DWSmoothBorderView window;
    window.setColor(Color::colorWithCalibratedRed(0.1f, 0.1f, 0.6f, 1.0f));
    window.setShowLeftBorder(false);
    window.setShowRightBorder(false);
    window.resize(200, 60);
    auto* field = new QLineEdit(&window);
    field->setGeometry(10, 10, 120, 24);
    auto* other = new QLineEdit(&window);
    other->setGeometry(10, 36, 120, 20);
    // The style goes on before the focus, so the field's change to its editing look happens under
    // it.
    KitTest::applyStyle(window);
    KitTest::focusInShownWindow(window, *field);
    QImage image = KitTest::render(window);
    // Near the right end of the empty field, which spans 10 to 130, and so away from the text
    // cursor at its left.
    EXPECT_EQ(KitTest::pixel(image, 120, 14), QColor(Qt::white));
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::black));

    other->setFocus();
    // Waits because the change of focus may need events to be handled. If it fails, the checks of
    // the resting look would be meaningless, hence ASSERT.
    ASSERT_TRUE(QTest::qWaitFor([field] { return !field->hasFocus(); }));
    image = KitTest::render(window);
    const QColor rest = KitTest::pixel(image, 120, 20);
    // The window is about 26 in red and 153 in blue. The margin of 40 allows for shading while
    // still showing the window's colour in the field.
    EXPECT_GT(rest.blue(), rest.red() + 40);
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(Qt::white));
}

TEST(KitTextField, SpinBoxFieldIsEditedInBlackOnWhiteToo)
{
    DWSmoothBorderView window;
    window.resize(200, 60);
    auto* spin = new QSpinBox(&window);
    spin->setGeometry(10, 10, 80, 24);
    auto* other = new QLineEdit(&window);
    other->setGeometry(100, 10, 80, 24);
    KitTest::applyStyle(window);
    // A spin box keeps the focus itself, but its text belongs to the line edit inside it, so the
    // palette is read from that child.
    const auto fieldText = [spin] {
        return spin->findChild<QLineEdit*>()->palette().color(QPalette::Text);
    };
    KitTest::focusInShownWindow(window, *spin);
    EXPECT_EQ(fieldText(), QColor(Qt::black));
    const QImage image = KitTest::render(window);
    // To the right of the single digit and to the left of the step buttons.
    EXPECT_EQ(KitTest::pixel(image, 60, 14), QColor(Qt::white));
    other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([spin] { return !spin->hasFocus(); }));
    EXPECT_EQ(fieldText(), QColor(Qt::white));
}

} // namespace

namespace {

// ---- Dial and pop-up -----------------------------------------------------------------------

TEST(DWDial, PointerSetsTheValueAClockwiseTurnFromTheTop)
{
    DWDial dial;
    // With a range of 360 a value equals degrees, and the four clicks below read directly as
    // angles.
    dial.setRange(0, 360);
    dial.resize(46, 46);
    // The dial is 40 across from (3, 3).
    const QPoint centre(23, 23);
    struct Case
    {
        QPoint at;
        int value;
    };
    // The points lie 15 from the centre, inside the radius of 20. As y grows downwards, (0, 15) is
    // the bottom and gives 180. The top must give 0, not 360.
    for (const Case& c : {Case{centre + QPoint(0, -15), 0}, Case{centre + QPoint(15, 0), 90},
                          Case{centre + QPoint(0, 15), 180}, Case{centre + QPoint(-15, 0), 270}}) {
        QTest::mouseClick(&dial, Qt::LeftButton, {}, c.at);
        EXPECT_EQ(dial.value(), c.value) << c.at.x() << "," << c.at.y();
    }
    // Keys stay Qt's.
    dial.setValue(10);
    QTest::keyClick(&dial, Qt::Key_Up);
    // One key press is one single step, by default 1 in Qt.
    EXPECT_EQ(dial.value(), 11);
}

TEST(DWGradientPopUpButton, ImageOnlyShowsThePictureWithoutTheTitle)
{
    QPixmap red(12, 12);
    red.fill(Qt::red);
    DWGradientPopUpButton popUp;
    popUp.addItem(QIcon(red), QStringLiteral("MMMMMMMM"));
    popUp.resize(140, 24);
    // Counts bright pixels in a block 80 wide and 16 high, to the right of the picture. Only the
    // title's letters are expected to be that light.
    const auto lightPixels = [&popUp] {
        const QImage image = KitTest::render(popUp);
        int light = 0;
        for (int y = 4; y < 20; ++y)
            for (int x = 30; x < 110; ++x)
                light += qGray(image.pixel(x, y)) > 200;
        return light;
    };
    // Confirms that the title is seen while it is shown. Without this, the zero after the switch
    // would prove nothing.
    EXPECT_GT(lightPixels(), 10);
    KitStyle::setImageOnly(&popUp, true);
    EXPECT_EQ(lightPixels(), 0);
    // The picture is still there.
    const QImage image = KitTest::render(popUp);
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            redPixels += KitTest::pixel(image, x, y) == QColor(Qt::red);
    // The source picture has 144 red pixels. A bound of 50 leaves room for scaling and softened
    // edges.
    EXPECT_GT(redPixels, 50);
}

} // namespace

namespace {

TEST(DWTabView, DeletedItemLeavesTheStrip)
{
    DWTabView tabs;
    tabs.resize(200, 100);
    auto* first = new DWTabViewItem(new QWidget);
    auto* second = new DWTabViewItem(new QWidget);
    tabs.addTabViewItem(first);
    tabs.addTabViewItem(second);
    // Deletes the item directly, without telling the tab view, which has to drop its own pointer
    // to it.
    delete first;
    EXPECT_EQ(tabs.numberOfTabViewItems(), 1);
    EXPECT_EQ(tabs.tabViewItemAtIndex(0), second);
    // The remaining item has moved up to index 0 and must be selectable there, though the deleted
    // one was added first.
    tabs.selectTabViewItemAtIndex(0);
    EXPECT_EQ(tabs.selectedTabViewItem(), second);
    // Painting goes through the tabs once more, and a pointer to the deleted item still held there
    // would be used here.
    KitTest::render(tabs);
}

} // namespace
