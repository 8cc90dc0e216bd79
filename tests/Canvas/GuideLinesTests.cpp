// What the user sees of smart and manual guides, and dragging manual guide lines with the mouse.
#include "CanvasTestSupport.h"

#include "Canvas/SmartGuideLiner.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Sets up a single sheet or a spread with its own liner, reached through the document, so presses,
// moves and grabs go through the same view as in use. Points given to the helpers are canvas
// points, whose x counts from the sheet's left edge.
struct GuideFixture
{
    explicit GuideFixture(bool spread = false) : fixture(QSize(spread ? 1400 : 700, 900))
    {
        settings = fixture.document.viewSettings();
        settings->setSglEnabled(true);
        sheet = spread ? fixture.document.addSpread() : fixture.document.addSheet(Size(612, 792));
        liner = std::make_unique<SmartGuideLiner>(&fixture.view, settings);
        fixture.document.liner = liner.get();
        fixture.document.paintOverlay = false;
        fixture.view.adjustBoundsIfNeeded();
    }
    // The document holds a bare pointer to the liner, and members are destroyed in reverse order,
    // so the liner goes before the document. Clearing the pointer first keeps the document from
    // being torn down with a dangling one.
    ~GuideFixture() { fixture.document.liner = nullptr; }

    // Turns an x measured from the sheet's left edge into the x that guides and elements are
    // stored with, which includes the frame's origin. A guide stored at sx(200) is therefore
    // pressed at canvas x 200.
    float sx(float x) const { return x + MinX(sheet->frame()); }
    // The frame is given from the sheet's left edge. The x is shifted by the frame's origin and
    // the y is taken as it is.
    std::shared_ptr<Element> add(const Rect& frame)
    {
        return fixture.document.addElement(sheet.get(), OffsetRect(frame, MinX(sheet->frame()), 0),
                                           QColor(255, 255, 255));
    }
    // The smart guides alone over white, as the viewport shows them.
    QImage drawGuides()
    {
        QImage image(fixture.view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // Painting through the view's own transform puts each guide on the pixel that toViewport()
        // names for the same canvas point.
        painter.setTransform(fixture.view.contentToViewportTransform());
        liner->drawGuideLines(painter);
        return image;
    }
    // Rounds down rather than toward zero, so that a point just left of or above the viewport, say
    // -0.5, gives pixel -1 and not pixel 0.
    QPoint toViewport(Point canvas) const
    {
        const Point v = fixture.view.convertPointToViewport(canvas);
        return QPoint(int(std::floor(v.x)), int(std::floor(v.y)));
    }
    // A press on the canvas, which hands it to the document and so to the liner; whether a
    // line drag began.
    bool press(Point canvas)
    {
        QTest::mousePress(fixture.view.viewport(), Qt::LeftButton, Qt::NoModifier, toViewport(canvas));
        return liner->isDraggingGuide();
    }
    // A move with the button held, as the window system delivers it.
    void move(Point canvas)
    {
        // A move event names no button of its own and reports the held one in the buttons state.
        // sendEvent delivers before it returns, so the settings can be checked straight after.
        const QPointF local = QPointF(toViewport(canvas));
        QMouseEvent event(QEvent::MouseMove, local, fixture.view.viewport()->mapToGlobal(local), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fixture.view.viewport(), &event);
    }
    void release(Point canvas)
    {
        QTest::mouseRelease(fixture.view.viewport(), Qt::LeftButton, Qt::NoModifier, toViewport(canvas));
    }

    // Declared first and so destroyed last: the liner is built with a pointer to this fixture's
    // view.
    CanvasFixture fixture;
    std::shared_ptr<ViewSettings> settings;
    std::shared_ptr<Sheet> sheet;
    std::unique_ptr<SmartGuideLiner> liner;
};

// Red must lie more than 50 below green. White fails this (255 is not below 205), while a cyan
// line softened by antialiasing over white can still pass.
bool isCyanish(const QColor& c)
{
    return c.green() > 180 && c.blue() > 180 && c.red() < c.green() - 50;
}

// Green must lie more than 30 below both red and blue, which rules out white, every grey and cyan.
bool isPurplish(const QColor& c)
{
    return c.green() < c.red() - 30 && c.green() < c.blue() - 30;
}

// Whether a pixel within one pixel of the point passes the test.
template <class Test>
bool near(const QImage& image, QPoint p, Test test)
{
    // The one pixel of slack absorbs rounding and antialiasing. It makes the negative checks
    // stricter, since all nine pixels must fail the test. Neighbours outside the image are skipped
    // because they have no colour to read.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (image.rect().contains(p + QPoint(dx, dy)) && test(image.pixelColor(p + QPoint(dx, dy))))
                return true;
    return false;
}

std::vector<float> floats(const QVariantList& list)
{
    std::vector<float> values;
    for (const QVariant& v : list)
        values.push_back(v.toFloat());
    return values;
}

} // namespace

TEST(GuideDrawing, ContainerGuideIsAPurpleLineAcrossTheSheet)
{
    GuideFixture f;
    // Called for its side effect: the snap sets the guide that drawGuideLines() paints later. The
    // point is 2 short of the sheet's middle at 306, half of 612.
    f.liner->guideDragOfPoint(Point(304, 200), Point(0, 0));
    ASSERT_TRUE(f.liner->showSheetHorizontalGuide());
    const QImage image = f.drawGuides();
    for (float y : {5.0f, 300.0f, 780.0f})
        EXPECT_TRUE(near(image, f.toViewport(Point(306, y)), isPurplish)) << y;
    EXPECT_FALSE(near(image, f.toViewport(Point(320, 300)), isPurplish));
    // Switched off: nothing, although the guide is still set.
    f.settings->setSglEnabled(false);
    EXPECT_FALSE(near(f.drawGuides(), f.toViewport(Point(306, 300)), isPurplish));
}

TEST(GuideDrawing, ElementGuideIsFiveCyanPiecesWithMarksAtTheCentres)
{
    GuideFixture f;
    f.add(Rect(100, 100, 60, 40));
    // The left edge at 103 is 3 from the element's at 100, so the guide stands at x 100. Its ends
    // lie 10 above the element's top (100) and 10 below the dragged rectangle's bottom (280).
    f.liner->guideDragOfRect(Rect(103, 250, 80, 30), Point(0, 0), Point(140, 260));
    ASSERT_TRUE(f.liner->showElementHorizontalGuide());
    // From 90 to 290, centres 120 and 265: pieces 90-100, 110-130, 140-245, 255-275, 285-290.
    const QImage image = f.drawGuides();
    // One sample inside each of the five pieces.
    for (float y : {95.0f, 120.0f, 200.0f, 265.0f, 288.0f})
        EXPECT_TRUE(near(image, f.toViewport(Point(100, y)), isCyanish)) << y;
    // The middles of the four gaps and a point past the end. Each is at least 5 from a piece, well
    // beyond the pixel of slack in near().
    for (float y : {105.0f, 135.0f, 250.0f, 280.0f, 300.0f})
        EXPECT_FALSE(near(image, f.toViewport(Point(100, y)), isCyanish)) << y;
}

// A mark reaches 10 either side of a centre, and the plain pieces stay 20 clear of it. Here those
// pieces would run from 200 to 180, 220 to 210 and 250 to 245, all backwards. The blank samples at
// 215 and 247 lie where the last two would show if they were drawn anyway.
TEST(GuideDrawing, PiecesOfNoLengthAreSkipped)
{
    GuideFixture f;
    f.add(Rect(215, 300, 30, 20));
    // Centres 200 and 230 on a guide from 200 to 245: only the two marks have length.
    f.liner->guideDragOfPoint(Point(200, 303), Point(0, 0));
    ASSERT_TRUE(f.liner->showElementVerticalGuide());
    const QImage image = f.drawGuides();
    EXPECT_TRUE(near(image, f.toViewport(Point(200, 300)), isCyanish));
    EXPECT_TRUE(near(image, f.toViewport(Point(230, 300)), isCyanish));
    EXPECT_FALSE(near(image, f.toViewport(Point(215, 300)), isCyanish));
    EXPECT_FALSE(near(image, f.toViewport(Point(247, 300)), isCyanish));
}

TEST(GuideDrawing, DistanceGuideDrawsTicksAndADimensionLine)
{
    GuideFixture f;
    f.add(Rect(150, 100, 60, 40));
    f.add(Rect(140, 246, 50, 40));
    // The gap from 140 to 246 is 106. Less the rectangle's height of 40 it leaves 66, or 33 on
    // each side, so the rectangle belongs at 173 to 213. The samples at 155 and 228 fall in the
    // two gaps.
    f.liner->guideDragOfRect(Rect(165, 170, 70, 40), Point(0, 0), Point(200, 190));
    ASSERT_TRUE(f.liner->showVerticalDistanceGuide());
    const QImage image = f.drawGuides();
    // Boxes at x 255-265: the dimension lines at 260, the ticks from 5 past each rectangle.
    EXPECT_TRUE(near(image, f.toViewport(Point(260, 155)), isCyanish));
    EXPECT_TRUE(near(image, f.toViewport(Point(260, 228)), isCyanish));
    EXPECT_TRUE(near(image, f.toViewport(Point(240, 140)), isCyanish));
    EXPECT_TRUE(near(image, f.toViewport(Point(250, 246)), isCyanish));
    // The upper rectangle ends at 210 and its tick starts at 215, so 212 must be blank. 280 is
    // right of the box.
    EXPECT_FALSE(near(image, f.toViewport(Point(212, 140)), isCyanish));
    EXPECT_FALSE(near(image, f.toViewport(Point(280, 155)), isCyanish));
}

TEST(GuideDrawing, NoContextDrawsNothing)
{
    GuideFixture f;
    f.liner->guideDragOfPoint(Point(304, 200), Point(0, 0));
    // The liner is told of a removal while the sheet itself stays. The guide flag survives this,
    // so drawing must depend on more than the flag, and the picture has to be white to the last
    // pixel.
    f.liner->comicWillRemoveSheet(f.sheet.get());
    EXPECT_TRUE(f.liner->showSheetHorizontalGuide());
    const QImage image = f.drawGuides();
    EXPECT_EQ(countPixelsNear(image, Qt::white, 0), image.width() * image.height());
}

TEST(ManualGuides, DrawnOnEverySheetWhenLockedOrWhenGuidesAreOff)
{
    GuideFixture f;
    f.settings->addHorizontalGuide(QVariant(400.0f));
    f.settings->addVerticalGuide(QVariant(f.sx(200)));
    // Round 0 is unlocked with smart guides on, round 1 locks the lines, round 2 switches smart
    // guides off. Each switch is thus varied alone.
    for (int round = 0; round < 3; ++round) {
        f.settings->setManualGuidesLocked(round == 1);
        f.settings->setSglEnabled(round != 2);
        const QImage image = f.fixture.grab();
        EXPECT_TRUE(near(image, f.toViewport(Point(100, 400)), isPurplish)) << round;
        EXPECT_TRUE(near(image, f.toViewport(Point(200, 100)), isPurplish)) << round;
        EXPECT_FALSE(near(image, f.toViewport(Point(100, 410)), isPurplish)) << round;
    }
    // Without the liner the canvas draws none.
    f.fixture.document.liner = nullptr;
    // The settings still hold both lines, so this shows that the liner is what paints them.
    EXPECT_FALSE(near(f.fixture.grab(), f.toViewport(Point(100, 400)), isPurplish));
    f.fixture.document.liner = f.liner.get();
}

TEST(ManualGuides, SpreadShowsEachVerticalLineOnBothPages)
{
    GuideFixture f(true);
    f.settings->addVerticalGuide(QVariant(f.sx(100)));
    // The right page's copy stands one left-page width further right than the stored line.
    const float trim = f.sheet->leftPage()->docFrame().size.width;
    const QImage image = f.fixture.grab();
    const Point first = f.fixture.view.convertPointFromSheet(Point(f.sx(100), 200), f.sheet.get());
    EXPECT_TRUE(near(image, f.toViewport(first), isPurplish));
    EXPECT_TRUE(near(image, f.toViewport(Point(first.x + trim, 200)), isPurplish));
}

// The reach is 2 divided by the scale: 2 points at scale 1, 1 at scale 2, 4 at scale 0.5. A
// distance of 1.5 therefore hits at scale 1 but misses at 2, 3.9 hits at 0.5, and exactly 2 at
// scale 1 misses on either side.
TEST(ManualGuides, HitToleranceFollowsTheZoomAndIsStrict)
{
    GuideFixture f;
    f.settings->addHorizontalGuide(QVariant(100.0f));
    struct Case
    {
        float scale, y;
        bool hit;
    };
    const Case cases[] = {
        {1, 101.5f, true}, {2, 101.5f, false}, {1, 102.0f, false}, {2, 100.9f, true}, {0.5f, 103.9f, true},
        {1, 98.1f, true},  {1, 98.0f, false},
    };
    for (const Case& c : cases) {
        f.settings->setScale(c.scale);
        ASSERT_FLOAT_EQ(f.settings->scale(), c.scale);
        int index = -1;
        EXPECT_EQ(f.liner->_clickOnHorizontalGuide(Point(50, c.y), &index), c.hit) << c.scale << " " << c.y;
        EXPECT_EQ(f.liner->pointOnGuideLine(Point(50, c.y)), c.hit) << c.scale << " " << c.y;
        // After a miss the index equals the number of lines, here 1, so it must not be used to
        // look one up.
        EXPECT_EQ(index, c.hit ? 0 : 1);
    }
}

TEST(ManualGuides, EarlierLineWinsAndHorizontalBeforeVertical)
{
    GuideFixture f;
    f.settings->setHorizontalGuides({QVariant(101.0f), QVariant(100.0f)});
    int index = -1;
    // The click is 0.2 from the line at 100 and 0.8 from the one at 101, yet index 0 is reported:
    // list order decides, not distance.
    EXPECT_TRUE(f.liner->_clickOnHorizontalGuide(Point(50, 100.2f), &index));
    EXPECT_EQ(index, 0);

    // At a crossing the horizontal line is dragged.
    f.settings->setVerticalGuides({QVariant(f.sx(200))});
    ASSERT_TRUE(f.press(Point(200, 100.5f)));
    // The point asked about is far from the line, so the drag's cursor holds over the whole canvas
    // until the drag ends.
    EXPECT_EQ(f.fixture.view.cursorForPoint(Point(0, 0)).shape(), Qt::SizeVerCursor);
    f.move(Point(260, 150));
    f.release(Point(260, 150));
    // The line lands on the pointer's own position, 150. The distance between the press and the
    // line is not carried along.
    EXPECT_EQ(floats(f.settings->horizontalGuides()), (std::vector<float>{150, 100}));
    EXPECT_EQ(floats(f.settings->verticalGuides()), (std::vector<float>{f.sx(200)}));
    EXPECT_FALSE(f.liner->isDraggingGuide());
    EXPECT_EQ(f.fixture.view.pushedCursorCount(), 0);

    // A vertical line under the left-right cursor, each move stored, the release adding nothing.
    ASSERT_TRUE(f.press(Point(200, 300)));
    EXPECT_EQ(f.fixture.view.cursorForPoint(Point(0, 0)).shape(), Qt::SizeHorCursor);
    f.move(Point(230, 300));
    EXPECT_EQ(floats(f.settings->verticalGuides()), (std::vector<float>{f.sx(230)}));
    f.move(Point(-20, 310));  // past the sheet's edge: kept as given
    EXPECT_EQ(floats(f.settings->verticalGuides()), (std::vector<float>{f.sx(-20)}));
    // Released far from the last move on purpose: had the release been stored, the line would jump
    // to 400.
    f.release(Point(400, 300));
    EXPECT_EQ(floats(f.settings->verticalGuides()), (std::vector<float>{f.sx(-20)}));
    EXPECT_EQ(f.fixture.view.pushedCursorCount(), 0);
}

TEST(ManualGuides, RightPageCopyOfASpreadMovesBoth)
{
    GuideFixture f(true);
    f.settings->addVerticalGuide(QVariant(f.sx(100)));
    const float trim = f.sheet->leftPage()->docFrame().size.width;
    const Point copy = f.fixture.view.convertPointFromSheet(Point(f.sx(100) + trim, 300), f.sheet.get());
    int index = -1;
    ASSERT_TRUE(f.liner->_clickOnVerticalGuide(copy, &index));
    // The settings hold one line, but the index counts the copy too, as the sheet's own list does:
    // 0 is the line and 1 its copy on the right page.
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(f.press(copy));
    f.move(Point(copy.x + 12, 300));
    f.release(Point(copy.x + 12, 300));
    // The copy is dragged 12 to the right, and the stored left-page line moves by the same 12,
    // from 100 to 112. The sheet's list then gives both places.
    EXPECT_EQ(floats(f.settings->verticalGuides()), (std::vector<float>{f.sx(112)}));
    EXPECT_EQ(floats(f.sheet->verticalGuides()), (std::vector<float>{f.sx(112), f.sx(112) + trim}));
}

TEST(ManualGuides, PressWithoutMotionChangesNothingAndLockedLinesPassThePressOn)
{
    GuideFixture f;
    // The fraction makes a stray write visible: storing the pressed position, 100, would alter the
    // value of 100.25.
    f.settings->setHorizontalGuides({QVariant(100.25f)});
    const QVariantList before = f.settings->horizontalGuides();
    ASSERT_TRUE(f.press(Point(50, 100)));
    f.release(Point(50, 100));
    EXPECT_EQ(f.settings->horizontalGuides(), before);
    EXPECT_FALSE(f.liner->isDraggingGuide());

    f.settings->setManualGuidesLocked(true);
    EXPECT_FALSE(f.liner->pointOnGuideLine(Point(50, 100)));
    // Asked directly, the liner answers false, which leaves the press to others. Neither a drag
    // nor a pushed cursor may remain from the attempt.
    EXPECT_FALSE(f.liner->processMouseDownAtPoint(Point(50, 100)));
    EXPECT_FALSE(f.liner->isDraggingGuide());
    EXPECT_EQ(f.fixture.view.pushedCursorCount(), 0);

    // A press off every line starts nothing.
    f.settings->setManualGuidesLocked(false);
    EXPECT_FALSE(f.liner->processMouseDownAtPoint(Point(50, 300)));
    EXPECT_FALSE(f.liner->isDraggingGuide());
}

TEST(ManualGuides, EscapeEndsTheDragWhereTheLastMoveLeftIt)
{
    GuideFixture f;
    f.settings->setHorizontalGuides({QVariant(100.0f)});
    ASSERT_TRUE(f.press(Point(50, 100)));
    f.move(Point(50, 120));
    // The button counts as held throughout, with no release sent. The later move to 160 must be
    // ignored, and the line stays at 120 rather than going back to 100.
    QTest::keyClick(&f.fixture.view, Qt::Key_Escape);
    EXPECT_FALSE(f.liner->isDraggingGuide());
    EXPECT_EQ(f.fixture.view.pushedCursorCount(), 0);
    f.move(Point(50, 160));
    EXPECT_EQ(floats(f.settings->horizontalGuides()), (std::vector<float>{120}));
}
