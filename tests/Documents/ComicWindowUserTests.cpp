// What a user does in the shown comic window, with the mouse and keys on its widgets: each test
// goes through the window the way the user does, so that a handler cannot pass while the window
// hands it the wrong point or never redraws what changed.
#include "WindowUserSupport.h"

#include "Model/Element.h"

using namespace Qt::StringLiterals;

// ---- Clicks into panels ----

TEST_F(ShownWindowFixture, ClicksReachThePicturesInsideAPanel)
{
    Sheet* page = sheet();
    const Rect frame = page->frame();
    auto panel = addPanel(page, Rect(frame.origin.x + 60, frame.origin.y + 60, 300, 240));
    // A picture filling the panel and a small one over it.
    Element* covering = addPicture(page, Point(MidX(panel->frame()), MidY(panel->frame())), Qt::red, {600, 480});
    ASSERT_TRUE(covering);
    ASSERT_EQ(covering->context(), panel.get());
    Element* small = addPicture(page, Point(frame.origin.x + 90, frame.origin.y + 90), Qt::blue, {40, 30});
    ASSERT_TRUE(small);
    ASSERT_EQ(small->context(), panel.get());
    // Clear of the covering picture's handles.
    small->setFrame(Rect(200, 60, 40, 30));
    settle();

    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));  // empty page
    EXPECT_EQ(document->selectedObjects().size(), 0u);

    // A click on the covering picture takes the panel; a double click, the picture itself.
    const QPoint middle = onCanvas(page, Point(MidX(panel->frame()) + 40, MidY(panel->frame()) + 40));
    click(middle);
    EXPECT_EQ(selected(), panel.get());
    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));
    doubleClick(middle);
    EXPECT_EQ(selected(), covering);

    // The small picture is taken by a single click, and dragging it moves it inside the panel.
    click(onCanvas(page, Point(frame.origin.x + 20, frame.origin.y + 20)));
    click(onCanvas(*small));
    ASSERT_EQ(selected(), small);
    const Rect before = small->frame();
    const QPoint grip = onCanvas(*small);
    drag(canvas().viewport(), grip, grip + QPoint(30, 20));
    EXPECT_EQ(small->context(), panel.get());
    EXPECT_GT(small->frame().origin.x, before.origin.x + 5);
    EXPECT_GT(small->frame().origin.y, before.origin.y + 5);
}
