// The filter bar: where its entries go for a width, which entry is selected, what the action
// hears, and what the bar shows.
#include "KitTestSupport.h"

#include "Kit/YKFilterBar/YKFilterBar.h"
#include "Kit/YKFilterBar/YKFilterBarLayout.h"
#include "Kit/YKFilterBar/YKFilterButton.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QTest>

namespace {

using YKFilterBarLayout::Entry;

// ---- Layout as a pure function --------------------------------------------------------------

struct LayoutCase
{
    const char* name;
    int barWidth;
    std::vector<bool> expectedInBar;
    bool expectOverflow;
};

// Three buttons 40, 50 and 30 wide and 19 tall, a 16 × 16 overflow button, a bar 23 tall.
// The buttons end at x = 47, 99 and 131; a button fits while width − 16 > its end.
class FilterBarLayoutTable : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P(FilterBarLayoutTable, PlacesWhatFitsAndSendsTheRestToTheMenu)
{
    const LayoutCase& c = GetParam();
    const std::vector<Entry> entries{{false, {40, 19}}, {false, {50, 19}}, {false, {30, 19}}};
    const auto result = YKFilterBarLayout::layout(entries, QSize(c.barWidth, 23), QSize(16, 16));
    ASSERT_EQ(result.placements.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(result.placements[i].inBar, c.expectedInBar[i]) << c.name << " entry " << i;
    EXPECT_EQ(result.overflows, c.expectOverflow) << c.name;
    // Each button starts 2 pt after the previous one, centred in whole points.
    EXPECT_EQ(result.placements[0].position, QPoint(5, 2));
    EXPECT_EQ(result.placements[1].position, QPoint(47, 2));
    EXPECT_EQ(result.placements[2].position, QPoint(99, 2));
    if (c.expectOverflow) {
        EXPECT_EQ(result.overflowButtonPosition, QPoint(std::max(0, c.barWidth - 16), 3)) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Widths, FilterBarLayoutTable,
    ::testing::Values(LayoutCase{"everyButtonFits", 148, {true, true, true}, false},
                      LayoutCase{"lastEndsOnTheLimit", 147, {true, true, false}, true},
                      LayoutCase{"oneOverflows", 120, {true, true, false}, true},
                      LayoutCase{"allButOneOverflow", 64, {true, false, false}, true},
                      LayoutCase{"allOverflow", 63, {false, false, false}, true},
                      LayoutCase{"narrowerThanTheOverflowButton", 10, {false, false, false}, true}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST(FilterBarLayout, DividersTakeRoomBeforeAndAfterAndOverflowAsOne)
{
    const std::vector<Entry> entries{{false, {40, 19}}, {true, {1, 16}}, {false, {30, 19}}};
    auto wide = YKFilterBarLayout::layout(entries, QSize(200, 23), QSize(16, 16));
    EXPECT_EQ(wide.placements[1].position, QPoint(50, 3));   // 47 + 3
    EXPECT_EQ(wide.placements[2].position, QPoint(56, 2));   // 50 + 1 + 5
    EXPECT_FALSE(wide.overflows);

    // Room 48: the first button ends at 47 and the divider starts there; the last button would
    // end at 88.
    auto narrow = YKFilterBarLayout::layout(entries, QSize(64, 23), QSize(16, 16));
    EXPECT_TRUE(narrow.placements[0].inBar);
    EXPECT_TRUE(narrow.placements[1].inBar);
    EXPECT_FALSE(narrow.placements[2].inBar);
    EXPECT_TRUE(narrow.overflows);

    // Once something has overflowed, a divider after it is a separator of the menu.
    const std::vector<Entry> late{{false, {40, 19}}, {false, {40, 19}}, {true, {1, 16}}, {false, {10, 19}}};
    auto separated = YKFilterBarLayout::layout(late, QSize(70, 23), QSize(16, 16));
    EXPECT_TRUE(separated.placements[0].inBar);
    EXPECT_FALSE(separated.placements[1].inBar);
    EXPECT_FALSE(separated.placements[2].inBar);
    EXPECT_FALSE(separated.placements[3].inBar);
}

// ---- The bar ----------------------------------------------------------------------------------

class FilterBarTest : public ::testing::Test
{
protected:
    // Shown, so that a new width lays the bar out again as in a window.
    FilterBarTest() { bar.show(); }

    int sent = 0;
    YKFilterBar bar;
    YKFilterBar::Action count() { return [this] { ++sent; }; }
    // The width at which the first n buttons of the bar's first segment just fit.
    int widthForButtons(int n) const
    {
        int x = YKFilterBarLayout::kFirstX;
        for (int i = 0; i < n; ++i)
            x += bar.button(0, i)->sizeHint().width() + YKFilterBarLayout::kButtonGap;
        return x + bar.overflowButton()->sizeHint().width() + 1;
    }
    QAction* menuItem(const QString& title) const
    {
        if (!bar.overflowMenu())
            return nullptr;
        for (QAction* action : bar.overflowMenu()->actions())
            if (action->text() == title)
                return action;
        return nullptr;
    }
};

TEST_F(FilterBarTest, SegmentsSelectTheirFirstButtonAndAClickDeselectsOnlyItsOwnSegment)
{
    bar.resize(400, 23);
    bar.addItems({"A", "B", "DIVIDER", "C"}, {}, count());
    ASSERT_EQ(bar.segmentCount(), 2);
    EXPECT_EQ(bar.selectedTitleInSegment(0), "A");
    EXPECT_EQ(bar.selectedTitleInSegment(1), "C");
    EXPECT_EQ(sent, 0);

    QTest::mouseClick(bar.button(0, 1), Qt::LeftButton);
    EXPECT_EQ(bar.selectedTitleInSegment(0), "B");
    EXPECT_EQ(bar.selectedIndexInSegment(0), 1);
    EXPECT_EQ(bar.selectedTitleInSegment(1), "C");
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(bar.button(0, 1)->state(), YKFilterButton::Selected);
    EXPECT_EQ(bar.button(0, 0)->state(), YKFilterButton::Normal);

    // The selected button clicked again stays selected and still sends.
    QTest::mouseClick(bar.button(0, 1), Qt::LeftButton);
    EXPECT_EQ(bar.selectedTitleInSegment(0), "B");
    EXPECT_EQ(sent, 2);
}

TEST_F(FilterBarTest, OutOfRangeAndEmptySegmentsAnswerNothing)
{
    bar.resize(400, 23);
    bar.addItems({"A", "DIVIDER"}, {}, count());
    EXPECT_EQ(bar.segmentCount(), 2);
    EXPECT_EQ(bar.itemCount(1), 0);
    EXPECT_EQ(bar.selectedTitleInSegment(1), QString());
    EXPECT_EQ(bar.selectedIndexInSegment(1), -1);
    EXPECT_EQ(bar.selectedTitleInSegment(7), QString());
    EXPECT_EQ(bar.selectedIndexInSegment(-1), -1);
    bar.selectTitle("A", 5);
    bar.selectTitle("Missing", 0);
    EXPECT_EQ(sent, 0);
    bar.selectTitle("A", 0);
    EXPECT_EQ(sent, 1);
}

TEST_F(FilterBarTest, ChoosingFromTheOverflowMenuSelectsAndSendsOnce)
{
    bar.addItems({"All Snippets", "Captions", "Images", "Effects"}, {}, count());
    bar.resize(widthForButtons(2), 23);
    EXPECT_FALSE(bar.isInOverflowMenu(0, 1));
    EXPECT_TRUE(bar.isInOverflowMenu(0, 2));
    ASSERT_TRUE(bar.overflowButton()->isVisibleTo(&bar));
    EXPECT_EQ(bar.overflowButton()->x(), bar.width() - bar.overflowButton()->width());

    QAction* images = menuItem("Images");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(bar.overflowMenu()->actions().size(), 2);
    images->trigger();
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(bar.selectedTitleInSegment(0), "Images");
    EXPECT_TRUE(images->isChecked());
    EXPECT_EQ(bar.button(0, 0)->state(), YKFilterButton::Normal);

    // Widening brings the entries back as buttons and keeps the choice.
    bar.resize(widthForButtons(4), 23);
    EXPECT_FALSE(bar.isInOverflowMenu(0, 3));
    EXPECT_FALSE(bar.overflowButton()->isVisibleTo(&bar));
    EXPECT_EQ(bar.selectedTitleInSegment(0), "Images");
    EXPECT_EQ(bar.button(0, 2)->state(), YKFilterButton::Selected);
    EXPECT_EQ(sent, 1);
}

TEST_F(FilterBarTest, ABarNarrowerThanItsFirstButtonKeepsEverythingReachable)
{
    bar.addItems({"All Snippets", "Captions"}, {}, count());
    bar.resize(8, 23);
    ASSERT_TRUE(bar.overflowButton()->isVisibleTo(&bar));
    EXPECT_EQ(bar.overflowButton()->x(), 0);
    QAction* selected = menuItem("All Snippets");
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->isChecked());
    menuItem("Captions")->trigger();
    EXPECT_EQ(bar.selectedTitleInSegment(0), "Captions");
    EXPECT_EQ(sent, 1);
}

TEST_F(FilterBarTest, SettingTheButtonsAgainKeepsTheSelectionByTitle)
{
    bar.resize(400, 23);
    bar.addItems({"A", "B", "DIVIDER", "C", "D"}, {}, count());
    bar.selectTitle("B", 0);
    bar.selectTitle("D", 1);
    sent = 0;

    bar.setItems({"X", "B", "DIVIDER", "C", "D"}, {}, count());
    EXPECT_EQ(bar.selectedTitleInSegment(0), "B");
    EXPECT_EQ(bar.selectedTitleInSegment(1), "D");
    EXPECT_EQ(sent, 0);

    // "D" is gone: its segment falls back to its first button, and the receiver hears of it once.
    bar.setItems({"X", "B", "DIVIDER", "C", "E"}, {}, count());
    EXPECT_EQ(bar.selectedTitleInSegment(0), "B");
    EXPECT_EQ(bar.selectedTitleInSegment(1), "C");
    EXPECT_EQ(sent, 1);
}

TEST_F(FilterBarTest, RemovingAllItemsLeavesOneEmptySegmentAndForgetsTheAction)
{
    bar.resize(30, 23);
    bar.addItems({"A", "B"}, {}, count());
    ASSERT_NE(bar.overflowMenu(), nullptr);
    bar.removeAllItems();
    EXPECT_EQ(bar.segmentCount(), 1);
    EXPECT_EQ(bar.itemCount(0), 0);
    EXPECT_EQ(bar.overflowMenu(), nullptr);
    EXPECT_FALSE(bar.overflowButton()->isVisibleTo(&bar));
    bar.addItems({"C"}, {}, nullptr);
    bar.selectTitle("C", 0);
    EXPECT_EQ(sent, 0);
}

TEST_F(FilterBarTest, AMissingIconGivesAButtonWithoutIcon)
{
    bar.addItems({"A"}, {"no-such-image"}, count());
    EXPECT_TRUE(bar.button(0, 0)->icon12().isNull());
}

// ---- Pixels ---------------------------------------------------------------------------------

TEST(FilterBarLook, BackgroundGradientAndBottomLine)
{
    YKFilterBar bar;
    bar.resize(100, 23);
    const QImage blue = KitTest::render(bar);
    // Lighter at the top, darker at the bottom, a dark line along the bottom edge.
    EXPECT_GT(KitTest::pixel(blue, 50, 1).lightness(), KitTest::pixel(blue, 50, 20).lightness());
    EXPECT_NEAR(KitTest::pixel(blue, 50, 1).blue(), 221, 3);
    EXPECT_LT(KitTest::pixel(blue, 50, 22).lightness(), 80);

    bar.setNoBackground(true);
    QImage plain(100, 23, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::transparent);
    {
        QPainter painter(&plain);
        bar.drawBackground(painter, QRectF(0, 0, 100, 23), 100);
    }
    EXPECT_EQ(qAlpha(plain.pixel(50, 10)), 0);
    EXPECT_GT(qAlpha(plain.pixel(50, 22)), 180);
}

TEST(FilterBarLook, SelectedPlateAndHoverPillDarkenTheButton)
{
    YKFilterButton button("Captions");
    button.resize(button.sizeHint());
    auto faceAt = [&](int state) {
        button.setState(state);
        QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        button.drawWithFrame(painter, QRectF(button.rect()), false);
        return image;
    };
    const QImage normal = faceAt(YKFilterButton::Normal);
    const QImage hovered = faceAt(YKFilterButton::Hovered);
    const QImage selected = faceAt(YKFilterButton::Selected);
    // Away from the title, at the button's left end: white, pill grey, plate darker.
    const QPoint p(3, button.height() / 2);
    EXPECT_EQ(QColor(normal.pixel(p)).lightness(), 255);
    EXPECT_NEAR(QColor(hovered.pixel(p)).lightness(), 204, 6);
    EXPECT_LT(QColor(selected.pixel(p)).lightness(), QColor(hovered.pixel(p)).lightness());
}

TEST(FilterBarLook, UnselectedTitlesStayReadableOnADarkViewWithoutBackground)
{
    YKFilterBar bar;
    bar.resize(300, 23);
    bar.addItems({"Captions", "Images"}, {}, nullptr);
    EXPECT_LT(bar.button(0, 1)->normalTitleColor().lightnessF(), 0.5);   // on the bar's light blue
    bar.setNoBackground(true);
    const QImage shown = KitTest::renderOn(vestrelGrey2(), bar, QSize(320, 40));
    // Some light title pixels over the dark ground inside the unselected button.
    const QRect r = bar.button(0, 1)->geometry();
    int light = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            light += KitTest::pixel(shown, x, y).lightness() > 150;
    EXPECT_GT(light, 5);
}

} // namespace
