// The menu button's click and hold, the centring label's truncation, and the selection rules
// and notices of the collection views.
#include "KitTestSupport.h"

#include "Kit/DWCollectionViews.h"
#include "Kit/DWLabelCells.h"
#include "Kit/DWMenuButton.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// ---- Menu button ----------------------------------------------------------------------------

class MenuButtonTest : public ::testing::Test
{
protected:
    MenuButtonTest()
    {
        menu.addAction(QStringLiteral("Add Two-Page Spread"));
        button.setText(QStringLiteral("New Page"));
        button.setMenu(&menu);
        button.resize(100, 24);
    }
    // A test may end with the menu still open, and an open popup would take the mouse from
    // whatever comes next.
    ~MenuButtonTest() override { menu.hide(); }

    QPoint title() const { return QPoint(20, 12); }
    // Asks the button for the arrow's place instead of repeating numbers. For the 100 × 24 button
    // the box is (92, 4, 8, 8), so the point is (96, 8), well to the right of title().
    QPoint arrow() const { return DWMenuButton::arrowRectForFrame(QRectF(button.rect())).center().toPoint(); }

    // Declared before the button and so destroyed after it: the menu outlives the button that
    // refers to it.
    QMenu menu;
    DWMenuButton button;
};

// The press by itself just starts the hold timer. Releasing before it runs out stops the timer and
// makes the press a click, so a single press can end in a click or in the menu, but not in both.
TEST_F(MenuButtonTest, AClickSendsTheActionOnce)
{
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy revealed(&button, &DWMenuButton::menuRevealed);
    QTest::mousePress(&button, Qt::LeftButton, {}, title());
    EXPECT_TRUE(button.holdTimer().isActive());
    EXPECT_EQ(button.holdTimer().interval(), DWMenuButton::kHoldInterval);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, title());
    EXPECT_FALSE(button.holdTimer().isActive());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(revealed.count(), 0);
}

TEST_F(MenuButtonTest, APressHeldPastTheIntervalOpensTheMenuAndSendsNothing)
{
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy revealed(&button, &DWMenuButton::menuRevealed);
    QTest::mousePress(&button, Qt::LeftButton, {}, title());
    // The timer's handler is called directly, so the test neither waits nor depends on how exactly
    // the timer keeps time.
    button.holdTimerFired();   // the timer's half second has passed
    EXPECT_TRUE(button.timerFired());
    EXPECT_EQ(revealed.count(), 1);
    EXPECT_TRUE(menu.isVisible());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, title());
    // The hold has already used up this press by opening the menu. The release that ends it must
    // not send the action as well.
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(MenuButtonTest, APressOnTheArrowOpensTheMenuAtOnce)
{
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy revealed(&button, &DWMenuButton::menuRevealed);
    QTest::mousePress(&button, Qt::LeftButton, {}, arrow());
    // Checked before the release: the menu opens on the press itself, and no hold timer is started
    // for it.
    EXPECT_EQ(revealed.count(), 1);
    EXPECT_FALSE(button.holdTimer().isActive());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, arrow());
    EXPECT_EQ(clicked.count(), 0);
}

// Two presses are made and released, one on the arrow and one on the title, yet one click is
// counted. Without a menu the arrow does not become an ordinary part of the button, and a press on
// the title starts no timer because there is nothing to open.
TEST_F(MenuButtonTest, WithoutAMenuArrowAndHoldAreIgnored)
{
    button.setMenu(nullptr);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy revealed(&button, &DWMenuButton::menuRevealed);
    QTest::mousePress(&button, Qt::LeftButton, {}, arrow());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, arrow());
    QTest::mousePress(&button, Qt::LeftButton, {}, title());
    EXPECT_FALSE(button.holdTimer().isActive());
    QTest::mouseRelease(&button, Qt::LeftButton, {}, title());
    EXPECT_EQ(revealed.count(), 0);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(MenuButtonLook, ArrowIsAWhiteTriangleAboveTheMiddleAtTheRightEnd)
{
    // The box is 8 wide and ends at the right edge, 100 − 8 = 92. It starts at 4 and ends at 4 + 8
    // = 12, the middle of the height of 24.
    EXPECT_EQ(DWMenuButton::arrowRectForFrame(QRectF(0, 0, 100, 24)), QRectF(92, 4, 8, 8));
    DWMenuButton button;
    button.resize(100, 24);
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkGray);
    {
        QPainter painter(&image);
        button.drawWithFrame(painter, QRectF(button.rect()));
    }
    // (96, 6) lies inside the arrow box. (96, 20) is in the same column but below the box, so it
    // keeps the grey ground.
    EXPECT_EQ(QColor(image.pixel(96, 6)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(96, 20)), QColor(Qt::darkGray));
}

// ---- Centring label -------------------------------------------------------------------------

struct TruncationCase
{
    const char* text;
    qreal width;
    const char* shown;
};

// Every character 10 wide: a measure that needs no font.
qreal tenPerCharacter(const QString& s)
{
    // The dots count as characters too, so the widths in the table can be checked by counting
    // letters.
    return 10.0 * s.size();
}

TEST(CenteringLabel, TruncationTable)
{
    // The text is shortened from its end until the rest with three dots fits, and an equal width
    // counts as fitting: "Ca..." is 50 wide and is taken at 50. At least one letter stays, so a
    // width of 10 still gives "C...", which is 40 wide. A text of one letter or none is returned
    // as it is.
    const TruncationCase cases[] = {
        {"Caption", 70, "Caption"},   // fits exactly
        {"Caption", 69, "Cap..."},    // "Capti..." 80, "Capt..." 70, "Cap..." 60
        {"Caption", 50, "Ca..."},
        {"Caption", 10, "C..."},      // the shortest tried, though it does not fit
        {"A", 5, "A"},                // nothing to cut
        {"", 0, ""},
    };
    for (const TruncationCase& c : cases)
        EXPECT_EQ(DWCenteringLabelCell::stringToDisplayInWidth(QString::fromUtf8(c.text), c.width, tenPerCharacter),
                  QString::fromUtf8(c.shown))
            << c.text << " in " << c.width;
}

TEST(CenteringLabel, PlacementByAlignments)
{
    // With a text of 40 × 10 in this frame, centring gives x = 10 + (100 − 40) / 2 = 40 and y = 20
    // + (40 − 10) / 2 = 35. Right and bottom give x = 10 + 100 − 40 = 70 and y = 20 + 40 − 10 =
    // 50.
    const QRectF frame(10, 20, 100, 40);
    const QSizeF text(40, 10);
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, text, Qt::AlignLeft, DWCenteringLabelCell::Top), QPointF(10, 20));
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, text, Qt::AlignHCenter, DWCenteringLabelCell::Centre),
              QPointF(40, 35));
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, text, Qt::AlignRight, DWCenteringLabelCell::Bottom),
              QPointF(70, 50));
    // 7 is none of the vertical alignments used above. The result is then y = 0 and not the
    // frame's top, which is 20.
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, text, Qt::AlignLeft, 7).y(), 0);
    // Wider than the frame: its beginning stays at the left edge, whatever the alignment.
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, QSizeF(130, 10), Qt::AlignHCenter, 0).x(), 10);
    // Plain arithmetic would give 10 + 100 − 130 = −20 for the right alignment and −5 for the
    // centred one. Both are held at the frame's left edge, 10.
    EXPECT_EQ(DWCenteringLabelCell::textOrigin(frame, QSizeF(130, 10), Qt::AlignRight, 0).x(), 10);
}

TEST(CenteringLabel, ALongWordShowsItsBeginningFromTheLeftEdge)
{
    DWCenteringLabelCell label(QStringLiteral("Supercalifragilistic"));
    label.setAlignment(Qt::AlignHCenter);
    label.setTextColor(Qt::white);
    label.resize(50, 20);
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        label.drawInterior(painter, QRectF(label.rect()));
    }
    // Goes through the columns from the left and stops at the first one with a bright pixel, which
    // is where the visible text begins. It stays −1 if nothing was drawn.
    int firstLit = -1;
    for (int x = 0; x < image.width() && firstLit < 0; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (QColor(image.pixel(x, y)).lightness() > 100) {
                firstLit = x;
                break;
            }
    // The expected text is worked out with the label's own font, so the checks follow whatever
    // font the machine provides.
    const QFontMetricsF metrics(label.font());
    const QString shown = DWCenteringLabelCell::stringToDisplayInWidth(
        label.text(), 50, [&](const QString& s) { return metrics.horizontalAdvance(s); });
    EXPECT_TRUE(shown.endsWith(QStringLiteral("...")));
    // chopped(3) takes the dots off again. What is left has to be the beginning of the word, so
    // the cut was made at the end.
    EXPECT_TRUE(QStringLiteral("Supercalifragilistic").startsWith(shown.chopped(3)));
    EXPECT_GE(firstLit, 0);
    EXPECT_LE(firstLit, 50 - metrics.horizontalAdvance(shown) / 2 + 3);
}

// ---- Collection view ------------------------------------------------------------------------

struct RecordingDelegate : SelectableCollectionViewDelegate
{
    QList<int> clicked;
    QList<int> doubleClicked;
    int returns = 0;
    // The answer writeItems() gives, so that a test can refuse or allow a drag.
    bool allowDrag = false;
    QList<int> dragged;
    void itemWasClicked(const QModelIndex& index, DWSelectableCollectionView*) override { clicked.append(index.row()); }
    void itemWasDoubleClicked(const QModelIndex& index, DWSelectableCollectionView*) override
    {
        doubleClicked.append(index.row());
    }
    void returnKeyPressedInCollectionView(DWSelectableCollectionView*) override { ++returns; }
    bool writeItems(DWSelectableCollectionView*, const QModelIndexList& indexes, QMimeData*) override
    {
        // The rows are recorded before the answer is given, so a refused drag leaves its rows in
        // the list as well.
        for (const QModelIndex& index : indexes)
            dragged.append(index.row());
        return allowDrag;
    }
};

class CollectionViewTest : public ::testing::Test
{
protected:
    CollectionViewTest()
    {
        // Row i holds "Item i", and the model takes ownership of the items.
        for (int i = 0; i < 6; ++i)
            model.appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
        view.setModel(&model);
        view.setCollectionDelegate(&delegate);
    }
    QModelIndex at(int row) const { return model.index(row, 0); }

    QStandardItemModel model;
    DWSelectableCollectionView view;
    RecordingDelegate delegate;
};

TEST_F(CollectionViewTest, ClickSelectsOnlyTheItemAndThenReports)
{
    // Two items are selected behind the view's back, so that the plain click has something to
    // clear. These direct changes do not reach the delegate, whose list holds just the 4
    // afterwards.
    view.selectionModel()->select(at(1), QItemSelectionModel::Select);
    view.selectionModel()->select(at(3), QItemSelectionModel::Select);
    view.singleClickOnItem(at(4), false);
    EXPECT_EQ(view.selectedRows(), QList<int>{4});
    EXPECT_EQ(delegate.clicked, QList<int>{4});

    // Modifier clicks add, and remove a selected item, and still report.
    view.singleClickOnItem(at(2), true);
    // selectedRows() lists the rows in ascending order, not in the order of the clicks: 4 was
    // selected before 2.
    EXPECT_EQ(view.selectedRows(), (QList<int>{2, 4}));
    view.singleClickOnItem(at(4), true);
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    // Row 4 appears twice, once for the click that selected it and once for the click that removed
    // it.
    EXPECT_EQ(delegate.clicked, (QList<int>{4, 2, 4}));

    // An item not in the content: nothing.
    QStandardItemModel other;
    other.appendRow(new QStandardItem(QStringLiteral("Elsewhere")));
    // This index is valid and its row 0 also exists in the view's model. What rules it out is the
    // model it belongs to, so comparing row numbers would not be enough.
    view.singleClickOnItem(other.index(0, 0), false);
    EXPECT_EQ(delegate.clicked.size(), 3);
}

TEST_F(CollectionViewTest, MouseClicksFollowTheSameRules)
{
    view.resize(400, 300);
    view.show();
    // Lays the items out now, so that visualRect() below gives real places to click on.
    view.doItemsLayout();
    const QPoint first = view.visualRect(at(0)).center();
    const QPoint third = view.visualRect(at(2)).center();
    // The clicks go to the viewport, because that is the child widget in which an item view
    // receives the mouse.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, first);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, third);
    EXPECT_EQ(view.selectedRows(), (QList<int>{0, 2}));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier, first);
    EXPECT_EQ(view.selectedRows(), QList<int>{2});
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, third);
    EXPECT_EQ(delegate.doubleClicked, QList<int>{2});
}

TEST_F(CollectionViewTest, ReturnReachesTheDelegateAndTabMovesTheFocus)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The view joins the window before the line edit is created, so it comes first in the tab
    // order and Tab leads from it to the line edit.
    view.setParent(&window);
    layout->addWidget(&view);
    auto* next = new QLineEdit(&window);
    layout->addWidget(next);
    // The window has to be active, since hasFocus() is false for a widget in an inactive window.
    KitTest::focusInShownWindow(window, view);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(delegate.returns, 1);
    QTest::keyClick(&view, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    // The view is a member of the fixture, but the window would delete it as its child. It has to
    // be taken out before the window goes.
    view.setParent(nullptr);
}

TEST_F(CollectionViewTest, ADragAsksTheDelegateForTheSelection)
{
    view.singleClickOnItem(at(3), false);
    QMimeData data;
    // initiateDrag() passes on the delegate's answer, which is false at first. The delegate was
    // still asked, with the one selected row, 3.
    EXPECT_FALSE(view.initiateDrag(&data));
    EXPECT_EQ(delegate.dragged, QList<int>{3});
    delegate.allowDrag = true;
    EXPECT_TRUE(view.initiateDrag(&data));
    view.setCollectionDelegate(nullptr);
    // Row 3 is still selected, but without a delegate there is nobody to supply the data, so the
    // drag is refused.
    EXPECT_FALSE(view.initiateDrag(&data));
}

TEST(CollectionItemLook, SelectedTilesTakeTheHighlightColour)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The two tiles stand side by side with the same colours and differ just in the selected
        // flag. The samples at x = 10 and x = 30 are their centres.
        DWCollectionItemView::drawTile(painter, QRectF(0, 0, 20, 40), false, QColor(128, 128, 128), Qt::blue);
        DWCollectionItemView::drawTile(painter, QRectF(20, 0, 20, 40), true, QColor(128, 128, 128), Qt::blue);
    }
    const QColor plain(image.pixel(10, 20));
    const QColor selected(image.pixel(30, 20));
    EXPECT_NEAR(plain.red(), plain.blue(), 3);
    // A grey has equal red and blue parts, while the blue highlight has to lift blue more than 100
    // above red.
    EXPECT_GT(selected.blue(), selected.red() + 100);
    EXPECT_EQ(QColor(image.pixel(0, 20)), QColor(Qt::black));   // the frame
}

// ---- Table drag pictures --------------------------------------------------------------------

TEST(TableDragImage, DelegatePictureFitsInto40AtHalfOpacityAndRowsSitOnDarkGrey)
{
    QImage wide(80, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::red);
    // Scaling 80 × 20 by a half gives 40 × 10, which is centred in the 40 × 40 image from row 15
    // to row 24. Row 5 stays clear, and row 20 has half of 255, about 128.
    const QImage fitted = DWTableView::fittedDragImage(wide);
    EXPECT_EQ(fitted.size(), QSize(40, 40));
    EXPECT_EQ(qAlpha(fitted.pixel(20, 5)), 0);     // above the 40 × 10 picture
    EXPECT_NEAR(qAlpha(fitted.pixel(20, 20)), 128, 2);

    QImage small(10, 10, QImage::Format_ARGB32_Premultiplied);
    small.fill(Qt::red);
    // The 10 × 10 picture keeps its size and sits at 15 to 24 both ways, so x = 14 is just outside
    // it. Enlarged to 40 it would cover that point.
    const QImage centred = DWTableView::fittedDragImage(small);
    EXPECT_EQ(qAlpha(centred.pixel(14, 20)), 0);    // never enlarged
    EXPECT_GT(qAlpha(centred.pixel(20, 20)), 100);

    // A clear image with one opaque white pixel stands for the drawn rows. The ground is put in
    // beneath at half opacity, so the empty place turns half opaque while the white pixel keeps
    // its exact value.
    QImage rows(30, 10, QImage::Format_ARGB32_Premultiplied);
    rows.fill(Qt::transparent);
    rows.setPixel(5, 5, qRgb(255, 255, 255));
    const QImage dragged = DWTableView::rowsDragImage(rows);
    EXPECT_NEAR(qAlpha(dragged.pixel(20, 5)), 128, 2);
    EXPECT_EQ(dragged.pixel(5, 5), qRgb(255, 255, 255));

    DWTableView table;
    // With no background fill in the viewport and a transparent highlight, neither of them paints
    // over what lies beneath the rows.
    EXPECT_FALSE(table.viewport()->autoFillBackground());
    EXPECT_EQ(table.palette().color(QPalette::Highlight).alpha(), 0);
}

} // namespace
