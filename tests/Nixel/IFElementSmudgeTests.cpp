// Smudging: steps of rounded segments, the pixel loop against a picture built step by step
// from filters, undo of segments with one replay, disabling, new inputs and keeping.
#include "Canvas/CanvasEvent.h"
#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementSmudge.h"
#include "Nixel/IFElementSmudgeEditor.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFToolSmudge.h"
#include "Nixel/IFWindow.h"
#include "Nixel/IFWarpLayer.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterAttributes.h"
#include "Platform/Imaging/FilterVector.h"
#include "Platform/Imaging/ImageAccumulator.h"
#include "Platform/Imaging/RenderContext.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const Rect kPhoto(0, 0, 16, 12);

// An opaque picture whose three channels change at different speeds, so moved pixels show up as a
// difference. Red grows by 37 per column and wraps: in row 0, column 6 has 222 and column 7 has 3.
FilterImage photo()
{
    QImage image(16, 12, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixelColor(x, y, QColor((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, (x * y * 7) % 256));
    return FilterImage::imageWithQImage(image);
}

QImage pixels(const FilterImage& image)
{
    return RenderContext().createImage(image, kPhoto);
}

// The largest difference of one channel between two pictures, in 1/255.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// The distortion layer with the smudge tool chosen, which makes the element.
struct SmudgeFixture
{
    SmudgeFixture()
    {
        document.setInputImage(photo());
        layer = document.layers()[2].get();
        document.setSelectedLayer(layer);
        tool = qobject_cast<IFToolSmudge*>(layer->toolWithName(u"toolSmudge"_s));
        layer->editor()->setSelectedTool(tool);
        element = qobject_cast<IFElementSmudge*>(layer->editor()->selectedElement());
        // Making the element is a step of its own, before the drags.
        QCoreApplication::processEvents();
        // With the undo stack emptied here, the tests' undo calls meet their own drags and not the
        // making of the element.
        document.undoManager()->removeAllActions();
    }
    // One drag through the points, as the canvas hands it over: one undo step.
    void drag(const std::vector<Point>& points, float pressure = 1)
    {
        CanvasEvent event;
        event.pressure = pressure;
        document.undoManager()->beginUndoGrouping();
        layer->editor()->mouseDown(event, points.front());
        // The first point is the press, so a drag through n points sends n - 1 drag events. The
        // zoom test repeats its first point and expects no segment from it.
        for (size_t i = 1; i < points.size(); ++i)
            layer->editor()->mouseDragged(event, points[i]);
        layer->editor()->mouseUp(event, points.back());
        document.undoManager()->endUndoGrouping();
    }
    void settle()
    {
        QElapsedTimer timer;
        timer.start();
        // The replay after an undo waits for the event loop, so events are processed until nothing
        // is pending. The 5 second limit turns a replay that does not come into a failed
        // expectation instead of a hang.
        while (element->changesPending() && timer.elapsed() < 5000)
            QCoreApplication::processEvents();
    }

    IFDocument document;
    IFLayer* layer = nullptr;
    IFToolSmudge* tool = nullptr;
    IFElementSmudge* element = nullptr;
};

// The same steps built from filters on an 8-bit accumulator, one picture per step.
QImage smudgedByFilters(const FilterImage& input, const IFSmudgeDataElement& segment)
{
    // Eight bits per channel matter: each step reads what the one before it wrote, so rounding
    // carries on from step to step, and a more precise accumulator could drift away from the
    // result under test.
    ImageAccumulator accumulator(input.extent(), PixelFormat::ARGB8);
    accumulator.setImage(input);
    // Halves go up for negative values as well: 2.5 becomes 3 and -0.5 becomes 0, where std::round
    // would give -1.
    const auto round = [](Point p) { return Point(std::floor(p.x + 0.5f), std::floor(p.y + 0.5f)); };
    const Point a = round(segment.from()), b = round(segment.to());
    // With both ends on the same pixel n is 0, so the loop with its division by n is skipped and
    // the input comes back unchanged.
    const int n = IFElementSmudge::stepCount(a, b);
    const float s = segment.size();
    const auto brush = Filter::filterWithName(u"CIRadialGradient"_s);
    const auto weigh = Filter::filterWithName(u"CIBlendWithMask"_s);
    const auto over = Filter::filterWithName(u"CISourceOverCompositing"_s);
    Point previous = a;
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        const Point next(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
        // Pressure runs evenly between the ends and is scaled by the rate. For pressures 1 to 0.5
        // at rate 0.75, the last step has t = 1 and r = 0.5 * 0.75 = 0.375.
        const float r = (segment.fromPressure() + (segment.toPressure() - segment.fromPressure()) * t) * segment.rate();
        const Point f = round(previous), to = round(next);
        // Both centres are whole, so the two rectangles have the same fractions and widen to the
        // same size, and the shifted patch fits the destination. With size 5 and centre 2, a side
        // from -0.5 to 4.5 becomes -1 to 5.
        const Rect source = IntegralRect(Rect(f.x - s / 2, f.y - s / 2, s, s));
        const Rect destination = IntegralRect(Rect(to.x - s / 2, to.y - s / 2, s, s));
        // Taken before this step writes anything, so patch and background both show the state the
        // previous step left.
        const FilterImage current = accumulator.image();
        const FilterImage patch = current.imageByCroppingToRect(source).imageByTranslating(
            destination.origin.x - source.origin.x, destination.origin.y - source.origin.y);
        brush->setValueForKey(QVariant::fromValue(FilterVector::vectorWithPoint(f)), u"inputCenter"_s);
        brush->setValueForKey(0.0, u"inputRadius0"_s);
        brush->setValueForKey(double(s / 2), u"inputRadius1"_s);
        brush->setValueForKey(QVariant::fromValue(FilterColor(1, 1, 1, r)), u"inputColor0"_s);
        brush->setValueForKey(QVariant::fromValue(FilterColor(1, 1, 1, 0)), u"inputColor1"_s);
        // No background is set on this filter: the mask only fades the patch, and the compositing
        // below lays it over the current pixels.
        weigh->setValueForKey(QVariant::fromValue(patch), kCIInputImageKey);
        weigh->setValueForKey(QVariant::fromValue(brush->outputImage()), u"inputMaskImage"_s);
        over->setValueForKey(QVariant::fromValue(weigh->outputImage()), kCIInputImageKey);
        over->setValueForKey(QVariant::fromValue(current.imageByCroppingToRect(destination)), kCIInputBackgroundImageKey);
        accumulator.setImage(over->outputImage(), destination);
        // The unrounded point is kept, so the rounding of one step does not shift the steps after
        // it.
        previous = next;
    }
    return pixels(accumulator.image());
}

}  // namespace

TEST(IFElementSmudge, StepsOfRoundedSegments)
{
    // The ends are rounded first, then the distance between them is rounded up. (0.5, 0) to (2.49,
    // 0) becomes 1 to 2, one step; the diagonal from (1, 1) to (2, 2) is 1.41 long and takes two.
    struct Case
    {
        Point from, to;
        int steps;
    } cases[] = {
        {Point(0.4f, 0), Point(10.4f, 0), 10},
        {Point(0.2f, 0.2f), Point(0.4f, -0.4f), 0},
        {Point(0, 0), Point(3, 4), 5},
        {Point(0.5f, 0), Point(2.49f, 0), 1},
        {Point(1, 1), Point(2, 2), 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IFElementSmudge::stepCount(c.from, c.to), c.steps) << c.from.x << "," << c.from.y;
}

TEST(IFElementSmudge, TheToolMakesItsElementAndRecordsSegmentsAtTheZoom)
{
    SmudgeFixture f;
    EXPECT_EQ(f.tool->size(), 15.0f);
    EXPECT_EQ(f.tool->rate(), 0.75f);
    ASSERT_TRUE(f.element);
    EXPECT_EQ(f.element->bounds(), ZeroRect);
    EXPECT_EQ(f.layer->countOfElements(), 1);
    EXPECT_TRUE(dynamic_cast<IFElementSmudgeEditor*>(f.element->editor().get()));

    // The zoom is the shown canvas's.
    auto* window = f.document.mainWindow();
    window->show();
    f.document.setZoom(2);
    ASSERT_EQ(f.layer->zoomFactor(), 2.0f);
    // The second point equals the press, so only (3, 3) to (9, 6) is recorded. Its size is the
    // tool's 15 divided by the zoom of 2, and both pressures are 0.5 because the whole drag shares
    // one event.
    f.drag({Point(3, 3), Point(3, 3), Point(9, 6)}, 0.5f);
    ASSERT_EQ(f.element->countOfData(), 1);
    const auto segment = f.element->objectInDataAtIndex(0);
    EXPECT_EQ(segment->size(), 7.5f);
    EXPECT_EQ(segment->rate(), 0.75f);
    EXPECT_EQ(segment->from(), Point(3, 3));
    EXPECT_EQ(segment->to(), Point(9, 6));
    EXPECT_EQ(segment->fromPressure(), 0.5f);
    EXPECT_EQ(segment->toPressure(), 0.5f);
    window->hide();
}

TEST(IFElementSmudge, APointLikeSegmentPaintsNothing)
{
    SmudgeFixture f;
    const QImage before = pixels(f.element->outputImage());
    // Both ends round to (5, 5), which makes zero steps. Size 9 at full rate and pressure would
    // show plainly if anything were painted.
    f.element->insertObjectInDataAtIndex(
        IFSmudgeDataElement::smudgeDataElementFrom(Point(5.2f, 5.1f), Point(4.8f, 5.4f), 9, 1, 1, 1), 0);
    EXPECT_EQ(pixels(f.element->outputImage()), before);
    EXPECT_EQ(pixels(f.element->outputImage()), pixels(photo()));
}

TEST(IFElementSmudge, ThePixelLoopMatchesTheFilters)
{
    struct Case
    {
        Point from, to;
        float size, rate, fromPressure, toPressure;
    } cases[] = {
        {Point(2.3f, 3.6f), Point(12.2f, 8.4f), 5, 0.75f, 1, 0.5f},
        {Point(14, 2), Point(1, 10), 7, 1, 1, 1},
        {Point(-1, 6), Point(17, 6), 4, 0.5f, 0.3f, 1},   // in from beyond the edges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y);
        SmudgeFixture f;
        const auto segment = IFSmudgeDataElement::smudgeDataElementFrom(c.from, c.to, c.size, c.rate, c.fromPressure, c.toPressure);
        f.element->insertObjectInDataAtIndex(segment, 0);
        const QImage ours = pixels(f.element->outputImage());
        // Without this check the comparison below could pass with two untouched photos.
        EXPECT_NE(ours, pixels(photo()));
        // One level per channel is allowed, since the loop and the filters may round differently.
        EXPECT_LE(largestDifference(ours, smudgedByFilters(photo(), *segment)), 1);
    }
}

TEST(IFElementSmudge, UndoingSeveralSegmentsReplaysOnce)
{
    SmudgeFixture f;
    f.drag({Point(2, 2), Point(6, 3)});
    const QImage afterFirst = pixels(f.element->outputImage());
    f.drag({Point(8, 8), Point(12, 4)});
    f.drag({Point(12, 2), Point(3, 9)});
    f.drag({Point(1, 10), Point(14, 10)});
    ASSERT_EQ(f.element->countOfData(), 4);
    const QImage afterAll = pixels(f.element->outputImage());
    const int replays = f.element->reapplyCount();

    // An undo only leaves a replay pending, so three of them do not move the count, and the event
    // loop then runs a single replay for all three.
    for (int i = 0; i < 3; ++i)
        f.document.undoManager()->undo();
    EXPECT_EQ(f.element->countOfData(), 1);
    EXPECT_TRUE(f.element->changesPending());
    EXPECT_EQ(f.element->reapplyCount(), replays);
    f.settle();
    EXPECT_EQ(f.element->reapplyCount(), replays + 1);
    EXPECT_EQ(pixels(f.element->outputImage()), afterFirst);

    // Redoing plays the pending replay first, then paints on top of it.
    f.document.undoManager()->undo();
    f.document.undoManager()->redo();
    EXPECT_FALSE(f.element->changesPending());
    // The undo before it left no segments and a pending replay. The redo could not wait for the
    // event loop, because its segment has to be painted on the replayed picture, so the count
    // rises a second time.
    EXPECT_EQ(f.element->reapplyCount(), replays + 2);
    f.document.undoManager()->redo();
    f.document.undoManager()->redo();
    f.document.undoManager()->redo();
    EXPECT_EQ(pixels(f.element->outputImage()), afterAll);
}

TEST(IFElementSmudge, DisablingShowsTheInputWithoutAReplay)
{
    SmudgeFixture f;
    f.drag({Point(2, 2), Point(12, 8)});
    const QImage smudged = pixels(f.element->outputImage());
    ASSERT_NE(smudged, pixels(photo()));
    const int replays = f.element->reapplyCount();
    // The element keeps its painted picture while disabled, which is why enabling it again costs
    // no replay.
    f.element->setIsDisabled(true);
    EXPECT_EQ(pixels(f.layer->outputImage()), pixels(photo()));
    f.element->setIsDisabled(false);
    EXPECT_EQ(pixels(f.layer->outputImage()), smudged);
    EXPECT_EQ(f.element->reapplyCount(), replays);
}

TEST(IFElementSmudge, ANewInputOrAReopenedElementReplaysToTheSamePicture)
{
    SmudgeFixture f;
    f.drag({Point(2, 2), Point(12, 8), Point(4, 10)});
    f.drag({Point(14, 1), Point(9, 9)}, 0.4f);
    const QImage smudged = pixels(f.element->outputImage());
    const int replays = f.element->reapplyCount();

    f.document.setInputImage(photo());   // the same pixels, another picture
    // A new input is replayed at once, without waiting for the event loop as after an undo.
    EXPECT_EQ(f.element->reapplyCount(), replays + 1);
    EXPECT_EQ(pixels(f.element->outputImage()), smudged);

    const auto reopened = copyObjectByArchiving<IFElementSmudge>(*f.element);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->countOfData(), f.element->countOfData());
    // The first drag has three points and gives segments 0 and 1, so index 2 is the second drag's
    // segment with its pressure of 0.4.
    EXPECT_EQ(reopened->objectInDataAtIndex(2)->toPressure(), 0.4f);
    // The copy belongs to no layer that would feed it, so the input is handed over here, and the
    // picture must come from the archived segments alone.
    reopened->setInputImage(photo());
    EXPECT_EQ(pixels(reopened->outputImage()), smudged);
}
