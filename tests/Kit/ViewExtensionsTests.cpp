// Enclosing views, pixel rounding, tearing down bindings and full screen.
#include "Kit/DWSplitView.h"
#include "Kit/DWTabView.h"
#include "Kit/DWSmoothBorderView.h"
#include "Kit/View+DWFullscreen.h"
#include "Platform/Runtime/KeyValueBinding.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

namespace {

// The search goes from parent to parent, beginning with the receiver's own parent, and gives null
// when it runs out. Skipping the receiver lets nested views of one class find the one around them.
TEST(ViewExtensions, EnclosingViewOfClassStartsAboveTheView)
{
    DWSmoothBorderView outer;
    DWSmoothBorderView middle(&outer);
    QWidget inner(&middle);
    // The receiver itself never counts, even when of the class.
    EXPECT_EQ(enclosingViewOfClass<DWSmoothBorderView>(&middle), &outer);
    EXPECT_EQ(enclosingViewOfClass<DWSmoothBorderView>(&inner), &middle);
    EXPECT_EQ(enclosingViewOfClass<DWSmoothBorderView>(&outer), nullptr);
    EXPECT_EQ(enclosingViewOfClass<DWSplitView>(&inner), nullptr);

    DWSplitView split;
    auto* pane = new QWidget;
    // Adding the pane makes the split view its owner. The deep widget is on the stack but declared
    // later, so it is destroyed and leaves the pane before the pane is deleted.
    split.addWidget(pane);
    QWidget deep(pane);
    EXPECT_EQ(enclosingSplitView(&deep), &split);
    EXPECT_EQ(enclosingSplitView(&split), nullptr);
}

TEST(ViewExtensions, RoundRectGrowsToWholeWindowPixels)
{
    QWidget window;
    window.resize(100, 100);
    QWidget atOrigin(&window);
    atOrigin.setGeometry(0, 0, 50, 50);
    // The edges go outwards: 10.3 to 15.5 becomes 10 to 16, and 10.7 to 15.9 also becomes 10 to
    // 16.
    EXPECT_EQ(roundRect(&atOrigin, QRectF(10.3, 10.7, 5.2, 5.2)), QRectF(10, 10, 6, 6));
    // Rounding happens where the window's pixels are, then the result comes back.
    QWidget moved(&window);
    moved.setGeometry(3, 7, 50, 50);
    EXPECT_EQ(roundRect(&moved, QRectF(10.3, 10.7, 5.2, 5.2)), QRectF(10, 10, 6, 6));
    // In the window x runs from 2.5 to 3.5 and grows to 2 to 4, which is −1 to 1 in the view. The
    // y edges, 7 and 8, are already whole and stay.
    EXPECT_EQ(roundRect(&moved, QRectF(-0.5, 0, 1, 1)), QRectF(-1, 0, 2, 1));
    // A rectangle already on whole pixels must not grow.
    EXPECT_EQ(roundRect(&moved, QRectF(2, 2, 3, 3)), QRectF(2, 2, 3, 3));
}

// A view that counts how often it is asked to clear the bindings of its subviews.
struct Owner : QWidget, SubviewBindingsOwner
{
    using QWidget::QWidget;
    void clearSubviewBindings() override { ++cleared; }
    int cleared = 0;
};

// Bindings are placed at three depths: on the root, on the selected page and on a control inside
// the page that is not selected. One call on the root must clear them all, and ask both page
// owners to clear theirs.
TEST(ViewExtensions, RemoveSubviewBindingsReachesEveryViewHiddenPagesIncluded)
{
    Object model;
    QWidget root;
    auto* tabs = new DWTabView(&root);
    auto* shown = new Owner;
    auto* hidden = new Owner;
    tabs->addTabViewItem(new DWTabViewItem(shown));
    tabs->addTabViewItem(new DWTabViewItem(hidden));
    tabs->selectTabViewItemAtIndex(0);
    auto* control = new QWidget(hidden);
    const KeyValueBindingInfo info{&model, QStringLiteral("name"), nullptr, QString()};
    // The casts give the list one element type; without them it would mix different pointer types
    // and not compile.
    for (QWidget* w : {static_cast<QWidget*>(&root), static_cast<QWidget*>(shown), control}) {
        KeyValueBinding::bind(w, QStringLiteral("value"), info);
        KeyValueBinding::bind(w, QStringLiteral("enabled"), info);
        KeyValueBinding::bind(w, QStringLiteral("enabled2"), info);
    }
    // Bound again under the same name: one binding of that name remains to be removed.
    KeyValueBinding::bind(control, QStringLiteral("enabled"), info);
    int visited = 0;
    // The added unbinder is called with each view visited, but only visits to the control raise
    // the count. It holds a reference to a local variable, so it has to be removed before the test
    // ends.
    const int token = addSubviewUnbinder([&visited, control](QWidget* view) { visited += view == control; });

    removeSubviewBindings(&root);
    removeSubviewUnbinder(token);

    for (QWidget* w : {static_cast<QWidget*>(&root), static_cast<QWidget*>(shown), control}) {
        EXPECT_TRUE(KeyValueBinding::bindingNames(w).isEmpty());
        EXPECT_FALSE(KeyValueBinding::infoForBinding(w, QStringLiteral("enabled")));
    }
    // Checked before the second removal below, so the count of 1 shows that one pass asks each
    // owner once.
    EXPECT_EQ(shown->cleared, 1);
    EXPECT_EQ(hidden->cleared, 1);
    EXPECT_EQ(visited, 1);
    removeSubviewBindings(&root);
    // The unbinder was taken away by its token, so the second pass no longer reaches it.
    EXPECT_EQ(visited, 1);
    // Nothing else changed: the views are all still there.
    EXPECT_EQ(tabs->numberOfTabViewItems(), 2);
    EXPECT_EQ(control->parentWidget(), hidden);
    // A null view is accepted and nothing happens.
    removeSubviewBindings(nullptr);
}

TEST(ViewExtensions, FullScreenFadesOverEveryScreenAndLeavesNoBlackWindowBehind)
{
    QWidget window;
    window.resize(200, 100);
    window.show();
    QElapsedTimer timer;
    timer.start();
    enterFullscreenWithInterval(&window, 2.0);
    // The fade to black is waited for; the fade back is not.
    EXPECT_GE(timer.elapsed(), kFullscreenFadeOutMs - 20);
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    // Counts the visible fade windows by their object name. They are top-level widgets, so they
    // cannot be found as children of the window.
    const auto fades = [] {
        int count = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            count += w->objectName() == QStringLiteral("displayFade") && w->isVisible();
        return count;
    };
    // At least one, since the number of screens depends on the machine.
    EXPECT_GE(fades(), 1);
    QElapsedTimer wait;
    wait.start();
    // The fade back needs the event loop to run, so events are processed until the windows are
    // gone. The limit of 3 seconds turns a fade that never ends into a failure instead of a hang.
    while (fades() > 0 && wait.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fades(), 0);

    exitFullscreenWithInterval(&window, 2.0);
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    wait.restart();
    while (fades() > 0 && wait.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fades(), 0);
    // Processing events by hand does not carry out deferred deletions, so they are sent here and
    // any windows waiting to be deleted go before the next test.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
