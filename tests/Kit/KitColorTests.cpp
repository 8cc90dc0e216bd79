// Where kit controls take their colour from, as the user sees it.
#include "KitTestSupport.h"

#include "Canvas/ToolbarView.h"
#include "Kit/DWRoundedBox.h"
#include "Kit/DWScroller.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/KitColor.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

// Red leads the other channels by 0.55, about 140 of 255, against the 40 that hasHue asks for,
// which leaves room for the shading of a bezel.
const Color kDarkRed = Color::colorWithCalibratedRed(0.6f, 0.05f, 0.05f, 1.0f);
const Color kBlue = Color::colorWithCalibratedRed(0.1f, 0.2f, 0.8f, 1.0f);

// The colour in the middle of the widget, as rendered inside its top-level container.
QColor middleColor(QWidget& top, QWidget& control)
{
    // The whole container is rendered, not the control alone, so that the views behind it take
    // part. mapTo needs the control to be a descendant of top. A button at (10, 10), 100 by 30 in
    // size, has its centre at (49, 14) and is read at (59, 24).
    const QImage image = KitTest::render(top);
    const QPoint centre = control.mapTo(&top, control.rect().center());
    return KitTest::pixel(image, centre.x(), centre.y());
}

enum class Hue { Reddish, Grey, Green, Bluish };

bool hasHue(const QColor& c, Hue hue)
{
    // Leads between channels are compared instead of exact colours, so shading may change the
    // brightness. Bluish asks for a smaller lead over green, as kBlue holds more green than red.
    // Grey also needs red above 40, so black does not pass for it.
    switch (hue) {
    case Hue::Reddish:
        return c.red() > c.green() + 40 && c.red() > c.blue() + 40;
    case Hue::Grey:
        return std::abs(c.red() - c.green()) < 8 && std::abs(c.green() - c.blue()) < 8 && c.red() > 40;
    case Hue::Green:
        return c.green() > c.red() + 80 && c.green() > c.blue() + 80;
    case Hue::Bluish:
        return c.blue() > c.red() + 40 && c.blue() > c.green() + 20;
    }
    return false;
}

struct AncestorCase
{
    const char* name;
    // Builds the views; answers the control to look at.
    std::function<QWidget*(QWidget& top)> build;
    Hue expected;
};

// The control ends up two levels below the box, so a lookup that asked the direct parent alone
// would miss the red. Reparenting moves a widget to (0, 0), hence setGeometry comes after
// setParent.
QWidget* inRoundedBox(QWidget& top, QWidget* control)
{
    auto* box = new DWRoundedBox(&top);
    box->setBackgroundColor(kDarkRed);
    box->setGeometry(0, 0, 120, 60);
    auto* inner = new QWidget(box);   // a plain view between the box and the control
    inner->setGeometry(0, 0, 120, 60);
    control->setParent(inner);
    control->setGeometry(10, 10, 100, 30);
    return control;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AncestorCase.
void PrintTo(const AncestorCase& c, std::ostream* out)
{
    *out << c.name;
}

class AncestorColorTest : public ::testing::TestWithParam<AncestorCase>
{
};

TEST_P(AncestorColorTest, ControlPaintsInTheColourOfTheViewAroundIt)
{
    QWidget top;
    top.resize(170, 80);
    QWidget* control = GetParam().build(top);
    const QColor seen = middleColor(top, *control);
    EXPECT_TRUE(hasHue(seen, GetParam().expected)) << GetParam().name << ": " << seen.name().toStdString();
}

// The suffix of each test is its index, since GoogleTest accepts no spaces in test names and the
// case names contain them.
INSTANTIATE_TEST_SUITE_P(
    Kit, AncestorColorTest,
    ::testing::Values(
        AncestorCase{"button in a dark red box",
                     [](QWidget& top) { return inRoundedBox(top, new QPushButton); }, Hue::Reddish},
        AncestorCase{"button without an answering view",
                     [](QWidget& top) {
                         auto* b = new QPushButton(&top);
                         b->setGeometry(10, 10, 100, 30);
                         return b;
                     },
                     Hue::Grey},
        AncestorCase{"scroller without an answering view",
                     [](QWidget& top) {
                         auto* s = new DWScroller(Qt::Horizontal, &top);
                         // An empty range leaves nothing to scroll, so no knob covers the middle
                         // pixel that the test reads.
                         s->setRange(0, 0);
                         s->setGeometry(0, 10, 150, 15);
                         return s;
                     },
                     Hue::Green},
        AncestorCase{"scroller on a blue border view",
                     [](QWidget& top) {
                         auto* border = new DWSmoothBorderView(&top);
                         border->setColor(kBlue);
                         border->setGeometry(0, 0, 170, 80);
                         auto* s = new DWScroller(Qt::Horizontal, border);
                         s->setRange(0, 0);
                         s->setGeometry(5, 10, 150, 15);
                         return s;
                     },
                     Hue::Bluish},
        AncestorCase{"button on a tool bar",
                     [](QWidget& top) {
                         auto* bar = new ToolbarView(&top);
                         bar->setColor(kBlue);
                         bar->setGeometry(0, 0, 160, 80);
                         auto* b = new QPushButton(bar);
                         b->setGeometry(10, 10, 100, 30);
                         return b;
                     },
                     Hue::Bluish}),
    [](const ::testing::TestParamInfo<AncestorCase>& info) { return std::to_string(info.index); });

TEST(KitColor, ControlMovedToAnotherParentRepaintsInTheNewColour)
{
    QWidget top;
    top.resize(260, 80);
    auto* red = new DWRoundedBox(&top);
    red->setBackgroundColor(kDarkRed);
    red->setGeometry(0, 0, 120, 60);
    auto* blue = new DWSmoothBorderView(&top);
    blue->setColor(kBlue);
    blue->setGeometry(130, 0, 120, 60);
    auto* button = new QPushButton(red);
    button->setGeometry(10, 10, 100, 30);
    EXPECT_TRUE(hasHue(middleColor(top, *button), Hue::Reddish));

    button->setParent(blue);
    button->setGeometry(10, 10, 100, 30);
    // Reparenting hides a widget; without this call the button would be missing from the next
    // picture.
    button->show();
    EXPECT_TRUE(hasHue(middleColor(top, *button), Hue::Bluish));

    // A colour changed under the control reaches it on the next paint.
    blue->setColor(kDarkRed);
    // Nothing touches the button between the last two pictures, so a colour remembered from the
    // earlier paint would still look blue here.
    EXPECT_TRUE(hasHue(middleColor(top, *button), Hue::Reddish));
}

TEST(KitColor, WalkStartsAboveTheControlAndStopsAtItsWindow)
{
    DWSmoothBorderView border;
    border.setColor(kBlue);
    // The view's own colour is not its ancestor colour.
    EXPECT_EQ(Kit::ancestorColor(&border), Kit::greyFallback());
    EXPECT_EQ(Kit::colorFromView(&border, Kit::greyFallback()), kBlue);
    EXPECT_EQ(Kit::ancestorColor(nullptr, Kit::greenFallback()), Kit::greenFallback());

    // A dialog owned by the view does not take its colour.
    QWidget dialog(&border, Qt::Dialog);
    // The dialog has the border view as its parent but is a window of its own, so the walk from
    // inside ends there; going on would return kBlue. Parents are declared before children, so the
    // children are destroyed first and no parent deletes an object on the stack.
    QWidget inside(&dialog);
    EXPECT_EQ(Kit::ancestorColor(&inside), Kit::greyFallback());
}

} // namespace
