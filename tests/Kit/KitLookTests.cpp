// Every kit control as the user sees it, on a dark palette background and on the grey window
// background, compared with reviewed pictures; and the drawing rules a user notices.
#include "KitTestSupport.h"

#include "Kit/DWGradientView.h"
#include "Kit/DWImageCell.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWScroller.h"
#include "Kit/DWSegmentedControl.h"
#include "Kit/DWSelectionBackdrop.h"
#include "Kit/DWSeparatorView.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/DWSplitView.h"
#include "Kit/DWTabView.h"
#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDial>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionMenuItem>

#include <cmath>
#include <limits>

namespace {

QImage tabPicture(const QColor& color)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting. The disc spans 1 to
    // 15 of the 16 pixels, which keeps its smoothed edge inside the picture.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    return image;
}

// A panel of every control, without titles, so that the picture does not depend on fonts.
std::unique_ptr<DWSmoothBorderView> controlPanel(const Color& background)
{
    // Every control below is a descendant of the panel, so the returned pointer owns them all and
    // the raw pointers need no cleanup.
    auto panel = std::make_unique<DWSmoothBorderView>();
    panel->setColor(background);
    // Without its side bands the panel is a flat colour behind the controls.
    panel->setShowLeftBorder(false);
    panel->setShowRightBorder(false);
    panel->resize(420, 300);
    QWidget* p = panel.get();

    (new QPushButton(p))->setGeometry(10, 10, 70, 22);
    auto* on = new QPushButton(p);
    on->setCheckable(true);
    on->setChecked(true);
    on->setGeometry(90, 10, 70, 22);
    auto* horizontal = new QPushButton(p);
    KitStyle::setHorizontalGradient(horizontal, true);
    horizontal->setGeometry(170, 10, 70, 22);
    auto* disabled = new QPushButton(p);
    disabled->setEnabled(false);
    disabled->setGeometry(250, 10, 70, 22);

    auto* checked = new QCheckBox(p);
    checked->setChecked(true);
    checked->setGeometry(10, 40, 20, 20);
    (new QCheckBox(p))->setGeometry(40, 40, 20, 20);
    auto* radio = new QRadioButton(p);
    radio->setChecked(true);
    radio->setGeometry(70, 40, 20, 20);
    auto* combo = new QComboBox(p);
    combo->setGeometry(100, 40, 90, 22);
    (new QLineEdit(p))->setGeometry(200, 40, 90, 22);
    auto* spin = new QSpinBox(p);
    // The special text replaces the number while the value is at the minimum. A new spin box
    // stands at 0, its minimum, so a blank is drawn instead of a digit.
    spin->setSpecialValueText(QStringLiteral(" "));
    spin->setGeometry(300, 40, 70, 22);

    auto* slider = new QSlider(Qt::Horizontal, p);
    // The range comes before the value because setValue clamps to the range in force.
    slider->setRange(0, 100);
    slider->setValue(30);
    slider->setGeometry(10, 75, 150, 20);
    auto* vslider = new QSlider(Qt::Vertical, p);
    vslider->setRange(0, 100);
    vslider->setValue(70);
    vslider->setGeometry(170, 70, 20, 80);
    auto* dial = new QDial(p);
    dial->setRange(0, 360);
    dial->setValue(90);
    dial->setGeometry(200, 70, 40, 40);

    auto* scroller = new DWScroller(Qt::Horizontal, p);
    scroller->setRange(0, 100);
    scroller->setPageStep(50);
    scroller->setValue(40);
    scroller->setGeometry(10, 110, 150, 15);
    auto* vscroller = new DWScroller(Qt::Vertical, p);
    vscroller->setRange(0, 100);
    vscroller->setPageStep(30);
    vscroller->setGeometry(250, 70, 15, 110);

    auto* segments = new DWSegmentedControl(p);
    // The count comes first so that segment 1 exists when it is selected.
    segments->setSegmentCount(3);
    segments->setSelectedSegment(1);
    segments->setGeometry(10, 135, 150, 24);

    auto* tabs = new DWTabView(p);
    tabs->setGeometry(275, 70, 135, 110);
    // Pictures stand in for tab titles, in three colours, so that swapped tabs would show in the
    // comparison.
    for (const QColor& c : {QColor(Qt::yellow), QColor(Qt::cyan), QColor(Qt::magenta)}) {
        auto* item = new DWTabViewItem(new QWidget);
        item->setImage(tabPicture(c));
        tabs->addTabViewItem(item);
    }
    tabs->selectTabViewItemAtIndex(1);

    // With the sums checked in the rounded box test further down, this 110 by 60 box fills (6.5,
    // 6.5) with a size of 94 by 44. The button inside, from (20, 20) to (80, 40), lies wholly on
    // the red, so the picture also shows a control whose surroundings differ from the panel.
    auto* box = new DWRoundedBox(p);
    box->setBackgroundColor(Color::colorWithCalibratedRed(0.5f, 0.1f, 0.1f, 1.0f));
    box->setBorderWidth(2);
    box->setBorderColor(Color::blackColor());
    box->setShadowColor(Color::colorWithCalibratedWhite(0, 0.8f));
    box->setShadowOffset(QSizeF(3, 3));
    box->setShadowBlurRadius(4);
    box->setGeometry(10, 170, 110, 60);
    auto* boxed = new QPushButton(box);
    boxed->setGeometry(20, 20, 60, 20);

    auto* separator = new DWSeparatorView(p);
    separator->setGeometry(130, 170, 110, 10);
    auto* backdrop = new DWSelectionBackdrop(p);
    backdrop->setGeometry(130, 190, 50, 40);
    auto* well = new DWImageCell(p);
    well->setObjectValue(tabPicture(Qt::green));
    well->setGeometry(190, 190, 40, 40);

    auto* split = new DWSplitView(Qt::Horizontal, p);
    split->addWidget(new QWidget);
    split->addWidget(new QWidget);
    split->setGeometry(250, 190, 160, 60);
    auto* gradientView = new DWGradientView(p);
    gradientView->setColor(vestrelGrey1());
    gradientView->setGeometry(10, 240, 230, 40);
    return panel;
}

TEST(KitLook, EveryControlOnTheDarkPaletteBackgroundMatchesItsReviewedPicture)
{
    auto panel = controlPanel(vestrelGrey2());
    expectMatchesGolden(KitTest::render(*panel), QStringLiteral("kit/controls-dark.png"));
}

TEST(KitLook, EveryControlOnTheGreyWindowBackgroundMatchesItsReviewedPicture)
{
    // This is the colour that a button falls back to when no view around it answers, set here as a
    // real background.
    auto panel = controlPanel(Kit::greyFallback());
    expectMatchesGolden(KitTest::render(*panel), QStringLiteral("kit/controls-grey.png"));
}

// ---- Gradients -----------------------------------------------------------------------------

TEST(KitGradients, AnglesLayTheStopsAlongTheRightAxis)
{
    // On a ramp from black to white the grey value tells how far along the gradient a pixel lies.
    // At angle 0, x = 1 is about 10 and x = 38 about 245, which the limits of 20 and 235 allow
    // for. Angles turn clockwise on screen: 90 runs from top to bottom, -90 from bottom to top.
    const QGradientStops blackToWhite = {{0.0, Qt::black}, {1.0, Qt::white}};
    struct Case
    {
        qreal angle;
        QPoint dark;
        QPoint light;
    };
    for (const Case& c : {Case{0, {1, 20}, {38, 20}}, Case{90, {20, 1}, {20, 38}}, Case{180, {38, 20}, {1, 20}},
                          Case{-90, {20, 38}, {20, 1}}}) {
        QImage image(40, 40, QImage::Format_ARGB32);
        // Red has a grey value of 87, which fails both limits, so a gradient that paints nothing
        // cannot pass.
        image.fill(Qt::red);
        QPainter painter(&image);
        Kit::drawGradient(painter, QRectF(0, 0, 40, 40), blackToWhite, c.angle);
        painter.end();
        EXPECT_LT(qGray(image.pixel(c.dark)), 20) << c.angle;
        EXPECT_GT(qGray(image.pixel(c.light)), 235) << c.angle;
    }
}

TEST(KitGradients, CollapsedOrBrokenShapesPaintNothing)
{
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The copy shares its pixels with image until painting starts; then image detaches and this
    // one stays plain red.
    const QImage before = image;
    QPainter painter(&image);
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // NaN compares false with every number, so a guard written as width <= 0 would let it through.
    // It is tried both as a position and as a width.
    for (const QRectF& r : {QRectF(5, 5, 0, 10), QRectF(5, 5, 10, 0), QRectF(nan, 0, 10, 10), QRectF(0, 0, nan, 5)})
        Kit::drawGradient(painter, r, KitGradients::buttonBezel(), 90);
    // A splitter collapsed to nothing and a scroller without width.
    DWSplitView::drawGrip(painter, QRectF(0, 0, 0, 0), Qt::Horizontal);
    DWSplitView::drawGrip(painter, QRectF(0, 0, nan, 10), Qt::Vertical);
    QStyleOptionSlider option;
    // The height and the range are ordinary, which leaves the zero width as the sole reason to
    // draw nothing.
    option.rect = QRect(0, 0, 0, 15);
    option.orientation = Qt::Horizontal;
    option.maximum = 10;
    KitStyle::drawScroller(painter, option, Qt::blue, KitTest::style(), nullptr);
    painter.end();
    // One comparison covers all the calls above: a failure tells that something was painted, not
    // which call did it.
    EXPECT_EQ(image, before);
}

// ---- Background views ----------------------------------------------------------------------

TEST(KitLook, SmoothBorderBandsFollowTheirSettings)
{
    DWSmoothBorderView view;
    // On black, any brightness comes from the bands. Columns 3 and 96 mirror each other in a view
    // 100 wide, so each is read at the same distance from its own edge. The right band is never
    // switched on here: the test relies on it being shown by default.
    view.setColor(Color::blackColor());
    view.resize(100, 10);
    view.setShowLeftBorder(false);
    QImage image = KitTest::render(view);
    // The band's light peaks 2 to 3 pt from its edge.
    EXPECT_LT(qGray(image.pixel(3, 5)), 5);
    EXPECT_GT(qGray(image.pixel(96, 5)), 40);

    view.setShowLeftBorder(true);
    view.setBorderInset(4);
    image = KitTest::render(view);
    // Inset by 4: the band runs from 4 to 10, its peak 1.2 to 1.8 pt in.
    EXPECT_LT(qGray(image.pixel(2, 5)), 5);
    EXPECT_GT(qGray(image.pixel(5, 5)), 40);
    EXPECT_LT(qGray(image.pixel(11, 5)), 5);
    EXPECT_GT(qGray(image.pixel(94, 5)), 40);
    EXPECT_LT(qGray(image.pixel(50, 5)), 5);
}

TEST(KitLook, RoundedBoxKeepsRoomForItsShadowInsideTheBounds)
{
    DWRoundedBox box;
    box.resize(100, 80);
    EXPECT_EQ(box.fillRect(), QRectF(0, 0, 100, 80));
    // Without a border, shadow settings change nothing.
    box.setShadowColor(Color::blackColor());
    // The shadow is set before the border on purpose: the first check shows that it takes no room
    // alone, the later one that the same settings count once a border exists.
    box.setShadowOffset(QSizeF(3, 3));
    box.setShadowBlurRadius(4);
    EXPECT_EQ(box.fillRect(), QRectF(0, 0, 100, 80));
    // Border 2, shadow 3 right and 3 down, blur 4: inside by 2.5 + 4, 3 narrower and 3 lower,
    // the room kept on the side the shadow falls.
    box.setBorderWidth(2);
    // The fill is 84 by 64 and ends at x = 90.5, leaving 6.5 on the left and 9.5 on the right,
    // where the shadow falls.
    EXPECT_EQ(box.fillRect(), QRectF(6.5, 6.5, 100 - 13 - 3, 80 - 13 - 3));
    box.setShadowOffset(QSizeF(-3, -3));
    // A shadow to the upper left keeps the size and moves the origin by 3, so the wider margin
    // changes sides: 9.5 on the left, 6.5 on the right.
    EXPECT_EQ(box.fillRect(), QRectF(9.5, 9.5, 100 - 13 - 3, 80 - 13 - 3));

    // A box without background fills nothing.
    QWidget top;
    top.resize(20, 20);
    // The container paints its own blue, so blue at the middle means that the box on top left the
    // pixel alone.
    top.setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::blue);
    top.setPalette(palette);
    auto* empty = new DWRoundedBox(&top);
    empty->resize(20, 20);
    EXPECT_EQ(KitTest::pixel(KitTest::render(top), 10, 10), QColor(Qt::blue));
}

TEST(KitLook, SeparatorShowsItsEtchedLineFullyOnlyInTheMiddle)
{
    DWSeparatorView separator;
    separator.setGeometry(0, 0, 100, 10);
    const QImage image = KitTest::renderOn(Color::blackColor(), separator, QSize(100, 10));
    // The light line is the second of the three rows, at y = 3.5 + 0.5 + 1.
    const auto light = [&](int x) { return qGray(image.pixel(x, 5)); };
    // The middle serves as the reference for the other columns. The check against 80 matters,
    // since the two equalities would also hold for a line that was not drawn. Columns 40 and 59
    // are mirror images, as are 2 and 97.
    const int full = light(50);
    EXPECT_GT(full, 80);
    EXPECT_EQ(light(40), full);
    EXPECT_EQ(light(59), full);
    EXPECT_LT(light(30), full - 10);
    EXPECT_LT(light(2), 15);
    EXPECT_LT(light(97), 15);
}

// ---- Cells ---------------------------------------------------------------------------------

// Near-white and near-black pixels of the rectangle.
std::pair<int, int> lightAndDark(const QImage& image, const QRect& area)
{
    int light = 0;
    int dark = 0;
    // QRect's bottom and right are inclusive, hence <=. An area of (20, 8, 80, 14) covers columns
    // 20 to 99 and rows 8 to 21.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            // Each comparison adds 0 or 1. Greys from 40 to 200 count as neither, which drops
            // mid-tone bezels and most smoothed letter edges.
            light += g > 200;
            dark += g < 40;
        }
    }
    return {light, dark};
}

TEST(KitLook, ButtonTitleTurnsBlackOnlyWhenItsColourIsTranslucentEnough)
{
    struct Case
    {
        KitStyle::BezelStyle bezel;
        qreal alpha;
        bool black;
    };
    // An alpha of 0.7 appears with both bezels and gives opposite results, which pins down that
    // the limit depends on the bezel: between 0.4 and 0.7 for Recessed, between 0.7 and 1.0 for
    // Rounded.
    for (const Case& c : {Case{KitStyle::BezelStyle::Recessed, 0.4, true}, Case{KitStyle::BezelStyle::Recessed, 0.7, false},
                          Case{KitStyle::BezelStyle::Rounded, 0.7, true}, Case{KitStyle::BezelStyle::Rounded, 1.0, false}}) {
        QPushButton button(QStringLiteral("MMMM"));
        button.resize(120, 30);
        KitStyle::setBezelStyle(&button, c.bezel);
        // Pure red has a grey value of 87, so the near-white pixels counted below cannot be
        // letters drawn in the title colour itself.
        QColor title(Qt::red);
        title.setAlphaF(float(c.alpha));
        KitStyle::setTitleColor(&button, title);
        const auto [light, dark] = lightAndDark(KitTest::render(button), QRect(20, 8, 80, 14));
        if (c.black) {
            EXPECT_EQ(light, 0) << c.alpha;
        } else {
            EXPECT_GT(light, 10) << c.alpha;
        }
    }
}

TEST(KitLook, CheckBoxDrawsTheTickOnlyWhenOn)
{
    QCheckBox box;
    box.resize(20, 20);
    // Each call renders afresh, so the same lambda serves before and after the change of state.
    // The inner 10 by 10 pixels leave out the rim of the box.
    const auto light = [&box] { return lightAndDark(KitTest::render(box), QRect(5, 5, 10, 10)).first; };
    EXPECT_EQ(light(), 0);
    box.setChecked(true);
    EXPECT_GT(light(), 6);
}

TEST(KitLook, SubmenuArrowShowsOnTheLightMenu)
{
    // The application's palette has white window text; the arrow must not be drawn in it.
    QStyleOptionMenuItem item;
    // The option is filled by hand, so the style draws the item without a menu being opened.
    item.rect = QRect(0, 0, 200, 24);
    item.text = QStringLiteral("Zoom");
    item.menuItemType = QStyleOptionMenuItem::SubMenu;
    item.checkType = QStyleOptionMenuItem::NotCheckable;
    item.state = QStyle::State_Enabled;
    item.palette = KitTest::style().standardPalette();
    item.font = QApplication::font();
    QImage image(200, 24, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        KitTest::style().drawControl(QStyle::CE_MenuItem, &item, &painter, nullptr);
    }
    // Just the last 30 columns are counted, where the arrow sits, so the title at the left cannot
    // make up for a missing one. A white arrow on the white image would leave the count at 0.
    int marked = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 170; x < 200; ++x)
            marked += qGray(image.pixel(x, y)) < 170;
    EXPECT_GT(marked, 3);
}

TEST(KitLook, DialAtAQuarterTurnPointsRight)
{
    QDial dial;
    // One step is one degree, so 90 is a quarter turn.
    dial.setRange(0, 360);
    dial.setValue(90);
    dial.resize(46, 46);
    const QImage image = KitTest::render(dial);
    // The dial is 40 across from (3, 3): its centre is (23, 23); the indicator's dark dot sits
    // 15 pt from it.
    const auto darkness = [&](int x, int y) { return 255 - qGray(image.pixel(x, y)); };
    // The three points are (38, 23) on the right, (23, 8) at the top and (8, 23) on the left.
    // Comparing them with each other keeps the test independent of the shade of the dial face; a
    // dial that turned the other way would fail on the left point.
    EXPECT_GT(darkness(23 + 15, 23), darkness(23, 23 - 15) + 40);
    EXPECT_GT(darkness(23 + 15, 23), darkness(23 - 15, 23) + 40);
}

TEST(KitLook, ScrollerTooShortForItsSlotShowsOnlyBackgroundAndArrows)
{
    DWScroller scrollable(Qt::Horizontal);
    scrollable.setRange(0, 100);
    scrollable.resize(40, 15);
    // The twin with an empty range has no knob and serves as the reference picture. At a length of
    // 40 the two arrows of 15 leave 10 for the slot; at 200 they leave 170.
    DWScroller fixed(Qt::Horizontal);
    fixed.setRange(0, 0);
    fixed.resize(40, 15);
    EXPECT_EQ(KitTest::render(scrollable), KitTest::render(fixed));
    // Long enough, the knob shows.
    scrollable.resize(200, 15);
    fixed.resize(200, 15);
    // Without this check the test would also pass if the knob were never drawn at any length.
    EXPECT_NE(KitTest::render(scrollable), KitTest::render(fixed));
}

TEST(KitLook, PressedArrowDarkensItselfOnly)
{
    QStyleOptionSlider option;
    option.rect = QRect(0, 0, 200, 15);
    option.orientation = Qt::Horizontal;
    option.maximum = 100;
    option.pageStep = 10;
    option.state = QStyle::State_Enabled;
    // The lambda holds the option by reference, so the changes made between the two calls reach
    // the second picture, while each call starts from a new white image.
    const auto draw = [&option] {
        QImage image(200, 15, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        KitStyle::drawScroller(painter, option, QColor(Qt::gray), KitTest::style(), nullptr);
        return image;
    };
    const QImage rest = draw();
    // Both settings are needed: the state says that something is pressed, the active sub-control
    // says which part.
    option.state |= QStyle::State_Sunken;
    option.activeSubControls = QStyle::SC_ScrollBarAddLine;
    const QImage pressed = draw();
    // The increment arrow is the last 15 pt; the decrement arrow before it is drawn over the
    // darkened strip that reaches into it.
    EXPECT_LT(qGray(pressed.pixel(197, 2)), qGray(rest.pixel(197, 2)) - 30);
    // Column 171 lies in the decrement arrow, which spans 170 to 184, and column 100 in the middle
    // of the slot; neither may change.
    EXPECT_EQ(pressed.pixel(171, 2), rest.pixel(171, 2));
    EXPECT_EQ(pressed.pixel(100, 7), rest.pixel(100, 7));
}

TEST(KitLook, BothScrollerArrowsSitTogetherAtTheEnd)
{
    DWScroller scroller(Qt::Vertical);
    scroller.setRange(0, 100);
    scroller.resize(15, 200);
    QStyleOptionSlider option;
    // initFrom copies the widget's rectangle and state but knows nothing of scroll bars, so the
    // orientation and the range are filled in by hand.
    option.initFrom(&scroller);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.pageStep = 10;
    const auto part = [&](QStyle::SubControl sc) {
        return KitTest::style().subControlRect(QStyle::CC_ScrollBar, &option, sc, &scroller);
    };
    // Each arrow is a square as long as the bar is thick: 200 - 15 = 185 for the increment, 185 -
    // 15 = 170 for the decrement, and the groove gets the 170 above them.
    EXPECT_EQ(part(QStyle::SC_ScrollBarAddLine), QRect(0, 185, 15, 15));
    EXPECT_EQ(part(QStyle::SC_ScrollBarSubLine), QRect(0, 170, 15, 15));
    EXPECT_EQ(part(QStyle::SC_ScrollBarGroove), QRect(0, 0, 15, 170));
    // The slider position keeps its default of 0, the minimum, so the knob starts at the top. Its
    // length is left unchecked.
    EXPECT_EQ(part(QStyle::SC_ScrollBarSlider).top(), 0);
}

} // namespace
