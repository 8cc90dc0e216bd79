// The frameless palette windows: where they open beside their anchor, following their parent,
// working while a modal dialog runs, the open sound, the title strip and the corner grip.
#include "Kit/ChildWindowLink.h"
#include "Kit/DWFloatingWindow.h"
#include "Kit/DWPseudoTitlebar.h"
#include "Kit/DWResizeView.h"
#include "Kit/DWTitlelessKeyWindow.h"
#include "Kit/DWTransparentWindow.h"
#include "Kit/WindowDragging.h"

#include "Platform/Runtime/NotificationCenter.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(PaletteWindowPlacement, BesideItsAnchorAndAlwaysOnTheScreen)
{
    const QRect screen(0, 0, 1000, 800);
    const QRect second(1000, 0, 800, 600);  // a second screen to the right
    const QSize palette(200, 150);
    struct Case
    {
        const char* name;
        QRect anchor;
        QRect available;
        QSize size;
        // The palette's top left corner in screen coordinates.
        QPoint expected;
    };
    // The palette starts 2 right of the anchor's left edge and 2 above its lower edge: (100 + 2,
    // 100 + 20 − 2) = (102, 118). At the bottom edge 718 + 150 passes 800, so it goes above, to
    // 700 + 2 − 150 = 552. With no room there either it ends at the screen's edge, 800 − 500 =
    // 300. At the right edge it ends at 950 + 4 = 954 and starts at 754. For the anchor partly
    // left of the screen, x is 2 past its right edge, 10 + 2 = 12.
    const Case cases[] = {
        {"room below", QRect(100, 100, 50, 20), screen, palette, QPoint(102, 118)},
        {"bottom edge: above", QRect(100, 700, 50, 20), screen, palette, QPoint(102, 552)},
        {"no room above either: below, pulled onto the screen", QRect(100, 100, 50, 640), QRect(0, 0, 1000, 800),
         QSize(200, 500), QPoint(102, 300)},
        {"right edge: ends 4 right of the anchor", QRect(900, 100, 50, 20), screen, palette, QPoint(754, 118)},
        {"left of the screen: moved right", QRect(-40, 100, 50, 20), screen, palette, QPoint(12, 118)},
        {"on the second screen", QRect(1700, 500, 60, 20), second, palette, QPoint(1564, 352)},
        {"screen smaller than the palette", QRect(10, 10, 20, 20), QRect(0, 0, 150, 100), palette, QPoint(0, 0)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QPoint placed = DWTitlelessKeyWindow::placementNextToRect(test.anchor, test.size, test.available);
        EXPECT_EQ(placed, test.expected);
        // A palette larger than the screen cannot lie inside it. In the last case, 200 × 150 on
        // 150 × 100, just the placement at the screen's corner is checked.
        if (test.size.width() <= test.available.width() && test.size.height() <= test.available.height()) {
            EXPECT_TRUE(test.available.contains(QRect(placed, test.size)));
        }
    }
}

// The directions number the corners clockwise from the top left, 0 to 3, and the opposite corner
// stays where it is. Direction 1 moved by (10, 10) lowers the top to 110, widens the frame to 210
// and shortens it to 140.
TEST(PaletteWindowPlacement, ResizedFramesStopAtTheMinimum)
{
    const QRect frame(100, 100, 200, 150);
    const QSize minimum(120, 100);
    EXPECT_EQ(Kit::resizedFrame(frame, 2, QPoint(0, 10), minimum), QRect(100, 100, 200, 160));
    EXPECT_EQ(Kit::resizedFrame(frame, 0, QPoint(-5, -5), minimum), QRect(95, 95, 205, 155));
    EXPECT_EQ(Kit::resizedFrame(frame, 1, QPoint(10, 10), minimum), QRect(100, 110, 210, 140));
    EXPECT_EQ(Kit::resizedFrame(frame, 3, QPoint(10, 10), minimum), QRect(110, 100, 190, 160));
    // The width would be 200 − 90 = 110, below the minimum of 120. The step is refused as a whole
    // and the width is not cut to 120. An unknown direction, 7 below, also leaves the frame as it
    // is.
    EXPECT_EQ(Kit::resizedFrame(frame, 2, QPoint(-90, 0), minimum), frame);  // below the minimum
    EXPECT_EQ(Kit::resizedFrame(frame, 7, QPoint(10, 10), minimum), frame);
}

struct PaletteWindowFixture : ::testing::Test
{
    PaletteWindowFixture()
    {
        // Moving and resizing are kept in the kit's own code. The window system would follow the
        // real pointer and not the mouse events that the tests send.
        Kit::WindowMoveTracker::setSystemMoveAllowed(false);
        DWResizeView::setSystemResizeAllowed(false);
        document.setGeometry(100, 100, 600, 400);
        anchor = new QPushButton(u"Open"_s, &document);
        anchor->setGeometry(40, 40, 80, 24);
        document.show();
        // The tests read screen positions and window handles, so the document has to be on the
        // screen before they begin.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&document));
    }
    ~PaletteWindowFixture() override
    {
        // Both switches are static and would stay off for the tests that run afterwards.
        Kit::WindowMoveTracker::setSystemMoveAllowed(true);
        DWResizeView::setSystemResizeAllowed(true);
    }
    QWidget document;
    // Owned by the document as its child, so the fixture does not delete it.
    QPushButton* anchor;
};

TEST_F(PaletteWindowFixture, AKeyWindowOpensBesideItsViewAndMovesWithItsWindow)
{
    DWTitlelessKeyWindow palette;
    palette.resize(160, 120);
    palette.displayNextToView(anchor);
    ASSERT_TRUE(palette.isVisible());
    // The window system is told which window the palette belongs to, while the widget itself keeps
    // no parent. The two relations are independent.
    EXPECT_EQ(palette.windowHandle()->transientParent(), document.windowHandle());
    EXPECT_EQ(palette.parentWidget(), nullptr);  // the window does not own it
    EXPECT_TRUE(palette.isWindow());
    const QPoint anchorOnScreen = anchor->mapToGlobal(QPoint(0, 0));
    // The same rule as in the placement table: 2 to the right and, for the button's height of 24,
    // 22 down.
    EXPECT_EQ(palette.pos(), anchorOnScreen + QPoint(2, anchor->height() - 2));

    const QPoint before = palette.pos();
    document.move(document.pos() + QPoint(30, 20));
    // Lets the events of the move arrive before the palette's position is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(palette.pos(), before + QPoint(30, 20));
}

TEST_F(PaletteWindowFixture, TheOpenSoundPlaysOnlyWhenShownFromHidden)
{
    DWTitlelessKeyWindow palette;
    QSignalSpy played(&palette, &DWTitlelessKeyWindow::openSoundPlayed);
    // The first call shows the palette and plays the sound. The next two find it already visible
    // and stay silent, and hiding it makes the next showing count again.
    palette.orderFront();
    palette.orderFront();
    palette.makeKeyAndOrderFront();
    EXPECT_EQ(played.count(), 1);
    palette.hide();
    palette.makeKeyAndOrderFront();
    EXPECT_EQ(played.count(), 2);
    EXPECT_NE(DWTitlelessKeyWindow::openSound(), nullptr);  // "chooser_open" ships
}

TEST_F(PaletteWindowFixture, APaletteKeepsWorkingWhileAModalDialogRuns)
{
    QDialog dialog(&document);
    dialog.setWindowModality(Qt::ApplicationModal);
    auto* control = new QPushButton(u"Colour"_s, &dialog);
    control->setGeometry(10, 10, 80, 24);
    dialog.resize(200, 100);
    // open() returns at once, unlike exec(), so the test can go on while the dialog is modal.
    dialog.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    DWTitlelessKeyWindow palette;
    palette.resize(100, 60);
    auto* button = new QPushButton(u"Pick"_s, &palette);
    button->setGeometry(5, 5, 80, 24);
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Opened from the document window while the dialog runs: it joins the dialog.
    palette.displayNextToView(anchor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    // Through the window system's path, where blocked windows lose their input.
    QTest::mouseClick(palette.windowHandle(), Qt::LeftButton, {}, button->geometry().center());
    EXPECT_EQ(clicked.count(), 1);

    // The document itself is blocked, the palette is not.
    auto* blocked = new QPushButton(u"Blocked"_s, &document);
    blocked->setGeometry(200, 200, 80, 24);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    blocked->show();
    QSignalSpy blockedClicks(blocked, &QPushButton::clicked);
    QTest::mouseClick(document.windowHandle(), Qt::LeftButton, {}, blocked->geometry().center());
    EXPECT_EQ(blockedClicks.count(), 0);
    dialog.close();
}

TEST_F(PaletteWindowFixture, ResigningTheKeyIsAnnounced)
{
    DWTitlelessKeyWindow palette;
    QSignalSpy resigned(&palette, &DWTitlelessKeyWindow::resignedKey);
    // The event is sent by hand to a palette that is not even shown, so the result does not depend
    // on which window the platform makes active.
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&palette, &deactivate);
    EXPECT_EQ(resigned.count(), 1);
}

TEST_F(PaletteWindowFixture, DraggingTheTitleStripMovesThePaletteOnItsOwn)
{
    DWFloatingWindow palette(QRect(300, 300, 180, 120), &document);
    auto* strip = new DWPseudoTitlebar(&palette);
    strip->setGeometry(0, 0, 180, 16);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    // Checked before the drag, so that the missing parent afterwards is known to come from the
    // drag.
    EXPECT_EQ(palette.parentLink()->parentWindow(), &document);

    const QPoint start = palette.pos();
    QTest::mousePress(strip, Qt::LeftButton, {}, QPoint(20, 8));
    QTest::mouseMove(strip, QPoint(45, 18));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, QPoint(45, 18));
    // The mouse went from (20, 8) to (45, 18), so the palette moves by (25, 10).
    EXPECT_EQ(palette.pos(), start + QPoint(25, 10));
    EXPECT_EQ(palette.parentLink()->parentWindow(), nullptr);

    // No longer moved by its document.
    const QPoint placed = palette.pos();
    document.move(document.pos() + QPoint(50, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(palette.pos(), placed);
}

TEST_F(PaletteWindowFixture, GripLinesShowOnlyUnderTheMouse)
{
    DWPseudoTitlebar strip;
    strip.resize(40, 16);
    QImage idle(strip.size(), QImage::Format_ARGB32_Premultiplied);
    idle.fill(Qt::white);
    // DrawChildren alone leaves out the window background, so places where the strip paints
    // nothing keep the white fill.
    strip.render(&idle, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_EQ(idle.pixelColor(20, 5), QColor(Qt::white));
    strip.setMouseOver(true);
    QImage over(strip.size(), QImage::Format_ARGB32_Premultiplied);
    over.fill(Qt::white);
    strip.render(&over, QPoint(), QRegion(), QWidget::DrawChildren);
    // The lines pass through y = 5 and y = 10. The point at y = 7 between them has to stay white,
    // so the strip is not simply filled.
    EXPECT_EQ(over.pixelColor(20, 5), QColor(Qt::black));
    EXPECT_EQ(over.pixelColor(20, 10), QColor(Qt::black));
    EXPECT_EQ(over.pixelColor(20, 7), QColor(Qt::white));
}

TEST_F(PaletteWindowFixture, TheCornerGripResizesDownwardsKeepingTheTop)
{
    DWFloatingWindow palette(QRect(300, 300, 180, 120));
    palette.setMinimumSize(100, 80);
    auto* grip = new DWResizeView(&palette);
    // Places the grip in the lower right corner, at (164, 104), to match the direction 2 set
    // below.
    grip->setGeometry(180 - 16, 120 - 16, 16, 16);
    grip->setImageNamed(u"palette-resize-bottomright"_s);
    grip->setResizeDirection(2);
    palette.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&palette));
    ASSERT_FALSE(grip->image().isNull());

    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_TRUE(grip->resizing());
    QTest::mouseMove(grip, QPoint(8, 18));
    // The mouse went down by 10 and not sideways, so the height grows from 120 to 130 while the
    // corner at (300, 300) and the width stay.
    EXPECT_EQ(palette.geometry(), QRect(300, 300, 180, 130));
    // Far below the minimum width: that step is dropped.
    QTest::mouseMove(grip, grip->mapFromGlobal(grip->mapToGlobal(QPoint(8, 8)) + QPoint(-200, 0)));
    // The width would become 180 − 200, far below 100. The size reached by the step before is
    // kept.
    EXPECT_EQ(palette.size(), QSize(180, 130));
    QTest::mouseRelease(grip, Qt::LeftButton);
    EXPECT_FALSE(grip->resizing());
}

TEST_F(PaletteWindowFixture, AGripThatDoesNotResizeShowsItsBlankTwinAndPassesPressesOn)
{
    DWResizeView grip;
    grip.resize(16, 16);
    grip.setImageNamed(u"palette-resize-bottomright"_s);
    grip.setResizable(false);
    // The blank picture's name is the given name with "blank" added. The given name is not lost:
    // making the grip resizable again brings it back.
    EXPECT_EQ(grip.imageName(), u"palette-resize-bottomrightblank"_s);
    EXPECT_FALSE(grip.image().isNull());
    QTest::mousePress(&grip, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(grip.resizing());
    QTest::mouseRelease(&grip, Qt::LeftButton, {}, QPoint(8, 8));
    grip.setResizable(true);
    EXPECT_EQ(grip.imageName(), u"palette-resize-bottomright"_s);

    struct Corner
    {
        int direction;
        QRect bounds;
    };
    // The active area is a 16 × 16 square in the corner the direction names. In a grip of 40 × 30
    // its far positions are 40 − 16 = 24 and 30 − 16 = 14.
    grip.resize(40, 30);
    for (const Corner& corner : {Corner{0, QRect(0, 0, 16, 16)}, Corner{1, QRect(24, 0, 16, 16)},
                                 Corner{2, QRect(24, 14, 16, 16)}, Corner{3, QRect(0, 14, 16, 16)}}) {
        grip.setResizeDirection(corner.direction);
        EXPECT_EQ(grip.resizableBounds(), corner.bounds) << corner.direction;
    }
}

TEST_F(PaletteWindowFixture, AnOverlayStaysPinnedToItsParentsTopRightCorner)
{
    DWOverlayWindow overlay;
    overlay.resize(60, 40);
    overlay.setParentWindow(&document);
    overlay.show();
    const QRect frame = document.frameGeometry();
    // QRect::right() is the last column inside the frame, so 1 is added to get the edge itself.
    // Taking off the overlay's width of 60 makes the two right edges meet.
    EXPECT_EQ(overlay.pos(), QPoint(frame.right() + 1 - 60, frame.top()));
    document.resize(700, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay.pos().x(), document.frameGeometry().right() + 1 - 60);
    // Presses go through the overlay to what lies beneath it.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));

    QWidget other;
    other.setGeometry(20, 20, 300, 200);
    other.show();
    overlay.setParentWindow(&other);
    const QPoint pinned = overlay.pos();
    document.resize(500, 400);
    QCoreApplication::processEvents();
    // The document was resized after the overlay had moved to another parent. The overlay must
    // have stopped following the document, or it would have moved here.
    EXPECT_EQ(overlay.pos(), pinned);
}

}
