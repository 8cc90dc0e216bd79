// The canvas's drawing, invalidation, zoom through the view settings and output.
#include "CanvasTestSupport.h"

#include "Foundation/DWImage.h"
#include "Styles/StyleDef.h"
#include "Foundation/DrawingContext.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Threads/DelayedPerform.h"

#include <QCoreApplication>
#include <QPainter>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// The colour by which the tests recognise the document's overlay in a picture.
const QColor kMagenta(255, 0, 255);

// An element that notes the shared printing flag each time it is drawn.
class ProbeElement : public Element
{
public:
    using Element::Element;
    void draw(QPainter& painter) override
    {
        // Noted before the base class draws, so the entry is the flag's value on arrival.
        printingSeen.push_back(DrawingContext::sharedDrawingContext()->printing());
        Element::draw(painter);
    }
    std::vector<bool> printingSeen;
};

// The sheet drawn straight into a picture of the viewport, placed where the canvas places it.
QImage drawSheetDirectly(ComicView& view, Sheet& sheet, QSize size, const QColor& background)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    QPainter painter(&image);
    // The painter is marked as drawing to the screen, as the canvas's own would be, and the mark
    // is dropped again before the painter goes away.
    PaintingState::setDrawingToScreen(painter, true);
    painter.setTransform(view.contentToViewportTransform());
    const Rect drawable = view.drawableRectForSheet(&sheet);
    // Sheets draw in the comic's coordinates, while the canvas may place them elsewhere along x. A
    // sheet whose frame starts at 300 and whose drawable rectangle starts at 320 is shifted by 20.
    painter.translate(qreal(drawable.origin.x - sheet.frame().origin.x), 0);
    sheet.drawSheetBackgroundInRect(painter, sheet.frame());
    sheet.drawElementsInRect(painter, sheet.frame());
    PaintingState::forget(painter);
    return image;
}

// A contents image of one colour for the sheet.
std::shared_ptr<DWImage> solidImage(Size size, const QColor& colour)
{
    auto image = std::make_shared<DWImage>(size);
    // lockFocus can return null; the image is then returned unpainted, and unlockFocus is called
    // only after a successful lock.
    if (QPainter* painter = image->lockFocus()) {
        painter->fillRect(QRectF(0, 0, qreal(size.width), qreal(size.height)), colour);
        image->unlockFocus();
    }
    return image;
}

// Puts a ProbeElement on the sheet in two steps: addElement places it in the model, and
// comicDidAddElement tells the canvas about it. The fill is the red that the tests count in their
// pictures.
std::shared_ptr<ProbeElement> addProbe(FakeComicDocument& document, Sheet& sheet, const Rect& frame)
{
    auto probe = makeModelObject<ProbeElement>(frame, &sheet, document.style());
    probe->setInitialized(true);
    probe->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(200, 40, 40))), StyleFillColor);
    sheet.addElement(probe);
    document.view->comicDidAddElement(probe.get());
    return probe;
}

void runPasses()
{
    // Several passes, so that work which one pass posts for a later one also gets done.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

}  // namespace

TEST(ComicViewDrawing, CanvasMatchesTheSheetDrawnDirectlyAtZoomOneAndTwo)
{
    CanvasFixture f(QSize(360, 300));
    // The picture used for comparison has no overlay, so the canvas must not paint one.
    f.document.paintOverlay = false;
    auto sheet = f.document.addSheet(Size(300, 260));
    const float x0 = sheet->frame().origin.x;
    f.document.addElement(sheet.get(), Rect(x0 + 20, 30, 120, 80), QColor(200, 40, 40));
    auto turned = f.document.addElement(sheet.get(), Rect(x0 + 150, 120, 100, 60), QColor(40, 160, 40));
    // A turned element makes the comparison cover rotation as well as position and scale.
    turned->setAngle(30);

    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        f.document.comic.viewSettings()->setScale(zoom);
        ASSERT_FLOAT_EQ(f.view.userScale(), zoom);
        // Leaves 20 units of background to the left of and above the sheet, so the background
        // colour is compared too.
        f.view.scrollPoint(Point(-20, -20));
        const QImage canvas = f.grab();
        const QImage expected = drawSheetDirectly(f.view, *sheet, canvas.size(), f.view.backgroundColor());
        // At most one pixel in 200 may differ, which is 540 for a picture of 360 x 300. That
        // leaves room for the edges of the turned element but not for a misplaced one.
        EXPECT_LE(countDifferingPixels(canvas, expected, 3), canvas.width() * canvas.height() / 200);
        // The elements are there at all.
        EXPECT_GT(countPixelsNear(canvas, QColor(200, 40, 40), 4), int(100 * 70 * zoom * zoom) / 2);
        // At zoom 2 the viewport shows no more than 180 x 150 units, so just a corner of the green
        // element is in view and any pixel of it will do.
        EXPECT_GT(countPixelsNear(canvas, QColor(40, 160, 40), 4), 0);
    }
}

// The printing flag is shared by all drawing. Each way of output has to set it for its own time
// and put it back, so the test starts every part with a known value and looks at it again
// afterwards.
TEST(ComicViewDrawing, OverlayOnScreenOnlyAndThePrintingFlagRestored)
{
    CanvasFixture f(QSize(300, 300));
    auto sheet = f.document.addSheet(Size(300, 300));
    auto probe = addProbe(f.document, *sheet, Rect(sheet->frame().origin.x + 40, 40, 100, 100));
    DrawingContext* context = DrawingContext::sharedDrawingContext();

    // On screen: not printing, the overlay on top.
    context->setPrinting(true);
    // The flag was just set to the opposite of what screen drawing needs, so both the change and
    // the restoring can be seen. Clearing the notes makes back() belong to this drawing.
    probe->printingSeen.clear();
    const QImage screen = f.grab();
    EXPECT_TRUE(context->printing());
    ASSERT_FALSE(probe->printingSeen.empty());
    EXPECT_FALSE(probe->printingSeen.back());
    EXPECT_GT(countPixelsNear(screen, kMagenta, 0), 0);
    context->setPrinting(false);

    // PDF: printing while drawn, no overlay, the flag as it was.
    const int overlays = f.document.overlayDraws;
    probe->printingSeen.clear();
    const QByteArray pdf = f.view.dataWithPDFInsideRect(f.view.drawableRectForSheet(sheet.get()));
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The overlay is counted by calls here, since the PDF's pixels are not looked at.
    EXPECT_EQ(f.document.overlayDraws, overlays);
    ASSERT_FALSE(probe->printingSeen.empty());
    EXPECT_TRUE(probe->printingSeen.back());
    EXPECT_FALSE(context->printing());
    // An empty rectangle gives empty data, not a page without content.
    EXPECT_TRUE(f.view.dataWithPDFInsideRect(ZeroRect).isEmpty());

    // Printing a page: the page's pixels without the overlay.
    QImage page(300, 300, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        // A painter marked as not drawing to the screen is what keeps the overlay off the page.
        PaintingState::setDrawingToScreen(painter, false);
        f.view.printPage(painter, 1);
        PaintingState::forget(painter);
    }
    EXPECT_EQ(f.document.overlayDraws, overlays);
    EXPECT_EQ(countPixelsNear(page, kMagenta, 30), 0);
    // The probe covers 100 x 100 = 10000 pixels at the same offset on the page as on the sheet, so
    // more than 9000 must show its red.
    EXPECT_GT(countPixelsNear(page, QColor(200, 40, 40), 4, QRect(40, 40, 100, 100)), 9000);
    EXPECT_FALSE(context->printing());
}

// Blue contents images stand against what the sheets really hold, white paper and a red element,
// so a pixel's colour tells which way its sheet was painted.
TEST(ComicViewDrawing, ScrollBarDragPaintsOtherSheetsFromTheirImagesThenRedrawsEachOnce)
{
    CanvasFixture f(QSize(800, 300));
    f.document.paintOverlay = false;
    f.document.spaceAfter = 20;
    auto first = f.document.addSheet(Size(300, 250));
    auto second = f.document.addSheet(Size(300, 250));
    f.document.addElement(second.get(), Rect(second->frame().origin.x + 10, 10, 280, 230), QColor(200, 40, 40));
    f.document.selected = first;
    // The viewport's corner is now at (-36, -36), so a canvas point lies 36 pixels further right
    // and down in the picture.
    f.view.scrollPoint(Point(-36, -36));
    runPasses();
    // Pending work of the sheets is cancelled, so that it cannot interfere with the blue images
    // put in below.
    for (const auto& sheet : {first, second})
        sheet->cancelAllOperations();

    // 36 of margin, 320 for the first sheet and its space, and 20 into the second sheet. The area
    // lies wholly inside the red element, which starts 10 units into the sheet.
    const QRect secondArea = QRect(36 + 320 + 20, 36 + 20, 260, 200);
    const QRect firstArea = QRect(36 + 20, 36 + 20, 260, 200);
    // The blue images are put in anew before each picture, so both pictures of the drag start from
    // the same state.
    auto drag = [&] {
        first->setFrameContentsCache(solidImage(first->size(), Qt::blue));
        second->setFrameContentsCache(solidImage(second->size(), Qt::blue));
        return f.grab();
    };

    // Holding the slider down is what puts the canvas into event tracking.
    f.view.horizontalScrollBar()->setSliderDown(true);
    ASSERT_TRUE(f.view.inEventTracking());
    const QImage during = drag();
    // A second picture during the same drag: the sheet must still be redrawn only once afterwards.
    drag();
    // The selected sheet is drawn in full, the other from its contents image.
    EXPECT_EQ(countPixelsNear(during, Qt::blue, 2, firstArea), 0);
    // Every one of the 260 x 200 pixels is blue, so nothing of the red element was drawn over the
    // image.
    EXPECT_EQ(countPixelsNear(during, Qt::blue, 2, secondArea), secondArea.width() * secondArea.height());
    // Nothing is redrawn while the drag goes on.
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&f.view), 0);

    f.view.invalidated.clear();
    f.view.horizontalScrollBar()->setSliderDown(false);
    EXPECT_FALSE(f.view.inEventTracking());
    // Letting go queues a single request, and the event loop carries it out later.
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&f.view), 1);
    runPasses();
    EXPECT_EQ(DelayedPerform::pendingRequestCount(&f.view), 0);
    // One rectangle only: the selected first sheet was drawn in full all along and needs no second
    // drawing.
    ASSERT_EQ(f.view.invalidated.size(), 1u);
    EXPECT_TRUE(ContainsRect(f.view.invalidated[0], f.view.drawableRectForSheet(second.get())));

    // The blue image is offered again, so its absence from the next picture shows that the sheet
    // itself was drawn, not that the image was missing.
    second->setFrameContentsCache(solidImage(second->size(), Qt::blue));
    const QImage after = f.grab();
    EXPECT_EQ(countPixelsNear(after, Qt::blue, 2, secondArea), 0);
    EXPECT_GT(countPixelsNear(after, QColor(200, 40, 40), 4, secondArea), secondArea.width() * secondArea.height() / 2);
}

TEST(ComicViewDrawing, ARedrawRectangleChangeInvalidatesExactlyOldAndNew)
{
    CanvasFixture f;
    auto first = f.document.addSheet(Size(300, 300));
    auto second = f.document.addSheet(Size(300, 300));
    const float x0 = second->frame().origin.x;
    auto element = f.document.addElement(second.get(), Rect(x0 + 10, 20, 50, 40), Qt::red);
    const Rect oldRedraw = element->redrawRect();

    f.view.invalidated.clear();
    element->setFrame(Rect(x0 + 100, 120, 50, 40));
    const Rect newRedraw = element->redrawRect();
    // The expected area: the redraw rectangle moved to where the canvas shows the sheet, then
    // grown by 8 units on each side, since a negative inset enlarges.
    auto inView = [&](const Rect& r) { return InsetRect(f.view.convertRectFromSheet(r, second.get()), -8, -8); };
    // The old place has to be cleared and the new one drawn; the two are marked separately and in
    // this order.
    ASSERT_EQ(f.view.invalidated.size(), 2u);
    EXPECT_EQ(f.view.invalidated[0], inView(oldRedraw));
    EXPECT_EQ(f.view.invalidated[1], inView(newRedraw));

    // Other kinds of change mark nothing; other keys the object's whole area.
    f.view.invalidated.clear();
    for (KeyValueChange kind : {KeyValueChange::Insertion, KeyValueChange::Removal, KeyValueChange::Replacement}) {
        ChangeRecord record;
        record.kind = kind;
        // The records carry both rectangles, as a real change would, so the kind alone can be the
        // reason why nothing is marked.
        record.hasOld = record.hasNew = true;
        record.oldValue = QVariant::fromValue(oldRedraw);
        record.newValue = QVariant::fromValue(newRedraw);
        f.view._object_changedValueForKeyPath(element.get(), QStringLiteral("redrawRect"), &record);
    }
    EXPECT_TRUE(f.view.invalidated.empty());
    f.view.elementDidChange(element.get());
    ASSERT_EQ(f.view.invalidated.size(), 1u);
    EXPECT_EQ(f.view.invalidated[0], inView(newRedraw));

    // A removed element is redrawn once and no longer followed.
    f.view.invalidated.clear();
    f.view.comicDidDeleteElement(element.get());
    EXPECT_EQ(f.view.invalidated.size(), 1u);
    // Moving the removed element would add two rectangles if the canvas still followed it; the
    // count stays at one.
    element->setFrame(Rect(x0 + 5, 5, 50, 40));
    EXPECT_EQ(f.view.invalidated.size(), 1u);
    (void)first;
}

TEST(ComicViewDrawing, ASizeChangeDuringADragDefersTheBounds)
{
    CanvasFixture f(QSize(50, 50));
    auto sheet = f.document.addSheet(Size(612, 792));
    f.view.adjustBoundsIfNeeded();
    const Rect before = f.view.bounds();
    // The sheet plus 36 on every side: 612 + 72 = 684 and 792 + 72 = 864.
    EXPECT_EQ(before, Rect(-36, -36, 684, 864));

    f.view.setDragInProgress(true);
    sheet->setSize(Size(900, 792));
    // While the drag lasts the bounds keep their value and the need to adjust is only noted;
    // ending the drag carries it out, with 900 + 72 = 972 for the width.
    EXPECT_EQ(f.view.bounds(), before);
    EXPECT_TRUE(f.view.adjustBoundsNeeded());
    f.view.setDragInProgress(false);
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 972, 864));
    EXPECT_FALSE(f.view.adjustBoundsNeeded());

    // Without a drag the bounds follow at once; removing a sheet shrinks them.
    auto other = f.document.addSheet(Size(100, 792));
    // Two sheets: 900 + 100, the margins of 72 and 36 between the sheets make 1108.
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 1108, 864));
    f.document.comic.removeObjectFromSheetsAtIndex(1);
    EXPECT_EQ(f.view.bounds(), Rect(-36, -36, 972, 864));
    other->clean();
}

TEST(ComicViewDrawing, WheelStepsGoThroughTheViewSettings)
{
    struct Step
    {
        float scale;
        float delta;
        float expected;
    };
    const std::vector<Step> steps = {
        {1.0f, 120, 1.2f},  {1.0f, -120, 0.9f}, {1.05f, -120, 0.95f}, {1.1f, -120, 0.9f},
        {0.5f, 120, 0.6f},  {2.0f, -120, 1.8f}, {4.0f, 120, 4.0f},    {0.2f, -120, 0.2f},
        {1.0f, 0, 1.0f},
    };
    CanvasFixture f;
    f.document.addSheet(Size(612, 792));
    const std::shared_ptr<ViewSettings> settings = f.document.comic.viewSettings();
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.scale << " by " << step.delta);
        // Each row sets its own starting scale, so the rows do not depend on their order.
        settings->setScale(step.scale);
        f.view.zoomWithScrollWheelDelta(step.delta, Point());
        EXPECT_NEAR(settings->scale(), step.expected, 1e-5);
        // The canvas follows the settings.
        EXPECT_NEAR(f.view.userScale(), settings->scale(), 1e-5);
    }
}

TEST(ComicViewDrawing, DelegateKeyPathsAreFollowedUntilObservationStops)
{
    CanvasFixture f;
    f.document.addSheet(Size(612, 792));
    f.document.setFocusMode(true);
    // The change of focus mode reached the canvas, which answered by asking the document to update
    // its tracking areas.
    EXPECT_EQ(f.document.trackingAreaUpdates, 1);
    f.view.stopObservingDelegate();
    f.document.setFocusMode(false);
    f.document.comic.viewSettings()->setScale(2);
    // Both kinds of followed change are tried after the stop: the focus mode asks for no update,
    // and the new scale in the settings leaves the canvas at 1.
    EXPECT_EQ(f.document.trackingAreaUpdates, 1);
    EXPECT_FLOAT_EQ(f.view.userScale(), 1.0f);
}

// The sheet is much larger than the view, so the canvas is able to scroll the centre to the
// middle. At scale 2 the view shows about 150 x 100 units, so x runs from roughly 625 to 775.
TEST(ComicViewDrawing, TheDocumentsZoomCentreEndsMidView)
{
    CanvasFixture f(QSize(300, 200));
    f.document.addSheet(Size(1200, 900));
    f.document.zoomCentre = Point(700, 500);
    f.document.comic.viewSettings()->setScale(2);
    EXPECT_FLOAT_EQ(f.view.userScale(), 2.0f);
    EXPECT_NEAR(f.view.centeredPointInDocView().x, 700, 1.0);
    EXPECT_NEAR(f.view.centeredPointInDocView().y, 500, 1.0);
}

TEST(ComicViewDrawing, AChangeInsideATurnedPanelInvalidatesItsBoundsOnTheSheet)
{
    CanvasFixture f;
    f.document.addSheet(Size(300, 300));
    auto sheet = f.document.addSheet(Size(600, 600));
    const float x0 = sheet->frame().origin.x;
    auto panel = makeModelObject<TestPanel>(&f.document.comic, Rect(x0 + 100, 100, 300, 300), sheet.get(),
                                            f.document.style());
    panel->setInitialized(true);
    panel->setAngle(30);
    sheet->addElement(panel);
    // The element's frame is in the panel's own coordinates, so it has to go through the panel's
    // turn before it can be placed on the sheet.
    auto inside = f.document.addElement(panel.get(), Rect(20, 30, 60, 40), Qt::red);

    f.view.invalidated.clear();
    inside->setFrame(Rect(120, 130, 60, 40));
    ASSERT_EQ(f.view.invalidated.size(), 2u);
    // From the panel to the sheet, from the sheet to the canvas, then the 8 units on each side.
    const Rect expected = InsetRect(
        f.view.convertRectFromSheet(panel->sheetBoundsOfRect(inside->redrawRect()), sheet.get()), -8, -8);
    EXPECT_EQ(f.view.invalidated[1], expected);
    // The panel's turn shows: the bounds are wider than the redraw rectangle itself.
    EXPECT_GT(Width(expected), Width(inside->redrawRect()) + 16);
}
