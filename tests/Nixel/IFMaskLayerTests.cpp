// The cut-out layer: the union of its masks with the painted mask over it, the paint and
// eraser tools' dabs and spacing, the painted mask's undo, keeping and its refusal of stored
// masks that do not fit; the shape masks and the shape tool's well.
#include "Canvas/CanvasEvent.h"
#include "Foundation/DWImageAccumulator.h"
#include "Kit/DWResourceWell.h"
#include "Nixel/DWUndoManager.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElementMaskShape.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFMaskLayer.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolMaskShape.h"
#include "Nixel/IFToolPaint.h"
#include "Nixel/IFToolPaintEditor.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/RenderContext.h"
#include "Styles/ResourcesManager.h"

#include <QBuffer>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Small enough that single pixels can be probed, and not square, so swapped width and height would
// show.
const Rect kPhoto(0, 0, 16, 12);

// The red changes along x and the green along y, so a shifted or flipped picture differs from the
// right one. The & 0xff keeps the green in range where 200 - 10y is negative: at y = 21 it is -10,
// which becomes 246. The pixels are opaque, so premultiplying changes nothing.
FilterImage photo(const Rect& extent = kPhoto)
{
    QImage image(int(extent.size.width), int(extent.size.height), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((40 + x * 10) % 256, (200 - y * 10) & 0xff, 90));
    return FilterImage::imageWithQImage(image, extent.origin);
}

// The alpha of the picture's pixel whose lower-left corner is (x, y) in image coordinates.
int alphaAt(const FilterImage& image, int x, int y)
{
    return RenderContext().createImage(image, Rect(float(x), float(y), 1, 1)).pixelColor(0, 0).alpha();
}

// A stroke back and forth over the square of side 4 around a point: soft dabs build up to the
// full colour there.
std::vector<Point> scribble(Point at)
{
    return {Point(at.x - 1, at.y - 1), Point(at.x + 1, at.y - 1), Point(at.x - 1, at.y + 1), Point(at.x + 1, at.y + 1),
            Point(at.x - 1, at.y - 1), Point(at.x + 1, at.y + 1)};
}

// The largest difference of one channel between two pictures: a picture read from the 8-bit
// memory and one still painted in floats may differ by a rounding step.
int largestDifference(const QImage& a, const QImage& b)
{
    // More than any channel can differ, so pictures of unequal size fail whatever tolerance the
    // caller allows.
    if (a.size() != b.size())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

// A mask that keeps its bounds: white there, transparent elsewhere.
class KeepBoxElement : public IFElement
{
public:
    explicit KeepBoxElement(const Rect& box) { setBounds(box); }
    FilterImage outputImage() const override
    {
        // A plain colour has no edges of its own; the crop gives the mask its shape. Without an
        // input image there is no output.
        return inputImage() ? FilterImage::imageWithColor(FilterColor(1, 1, 1, 1)).imageByCroppingToRect(bounds()) : FilterImage();
    }
};

// A mask that removes everything (a magic mask that found nothing).
class RemoveAllElement : public IFElement
{
public:
    FilterImage outputImage() const override
    {
        // Opaque black without a crop, so if it counted it would cover the whole photo.
        return inputImage() ? FilterImage::imageWithColor(FilterColor(0, 0, 0, 1)) : FilterImage();
    }
};

// A document with a photo and its cut-out layer selected, ready for the tools. Strokes and control
// changes go through undo groups here because the canvas, which would otherwise open them, takes
// no part.
struct MaskFixture
{
    explicit MaskFixture(const Rect& extent = kPhoto)
    {
        document.setInputImage(photo(extent));
        // The cut-out layer is the second one the document makes. The document owns it and the
        // pointer is borrowed; the cast gives null if another kind of layer stands there.
        layer = qobject_cast<IFMaskLayer*>(document.layers()[1].get());
        document.setSelectedLayer(layer);
    }
    // Null for a name that is not a paint tool, such as the shape tool's.
    IFToolPaint* paintTool(const QString& name) const { return qobject_cast<IFToolPaint*>(layer->toolWithName(name)); }
    // One stroke of the tool through the points, as the canvas hands it over: one undo step.
    void stroke(const QString& toolName, const std::vector<Point>& points, float size = 4)
    {
        IFToolPaint* tool = paintTool(toolName);
        tool->setSize(size);
        auto* editor = tool->editor().get();
        CanvasEvent event;
        document.undoManager()->beginUndoGrouping();
        editor->mouseDown(event, points.front());
        // The first point is the press, so a stroke of a single point sends no drag at all and
        // leaves just the press's dab.
        for (size_t i = 1; i < points.size(); ++i)
            editor->mouseDragged(event, points[i]);
        editor->mouseUp(event, points.back());
        document.undoManager()->endUndoGrouping();
    }
    // Runs a change made by a control in a group of its own, so that one undo takes back all of
    // it.
    template <class F>
    void step(F&& change)
    {
        document.undoManager()->beginUndoGrouping();
        change();
        document.undoManager()->endUndoGrouping();
    }
    QImage output() const { return RenderContext().createImage(layer->outputImage(), kPhoto); }

    IFDocument document;
    IFMaskLayer* layer = nullptr;
};

// Records the dabs a paint tool sends to its layer.
class DabLayer : public IFLayer
{
public:
    // Stands in for a real layer so that the dabs' rectangles can be read directly, without
    // looking for them in rendered pixels.
    DabLayer() : IFLayer(u"dabs"_s) {}
    void updatePaintImage(const FilterImage&, const Rect& rect) override { painted.push_back(rect); }
    void erasePaintImage(const FilterImage& image, const Rect& rect) override
    {
        erased.push_back(rect);
        // Samples the one-unit square around the dab's middle, where a soft dab is strongest and
        // its colour can be told best.
        erasedCentre = RenderContext().createImage(image, Rect(rect.origin.x + rect.size.width / 2 - 0.5f,
                                                              rect.origin.y + rect.size.height / 2 - 0.5f, 1, 1))
                           .pixelColor(0, 0);
    }
    void preparePaintImageUndo() override { ++prepared; }
    void commitPaintImageUndo() override { ++committed; }
    std::vector<Rect> painted, erased;
    QColor erasedCentre;
    int prepared = 0, committed = 0;
};

}  // namespace

TEST(IFMaskLayer, ToolsAndEmptiness)
{
    MaskFixture f;
    QStringList names, displays;
    for (const auto& tool : f.layer->tools()) {
        names << tool->name();
        displays << tool->displayName();
    }
    EXPECT_EQ(names, QStringList({u"toolShape"_s, u"toolPaint"_s, u"toolEraser"_s}));
    // The names differ from the tools' displayed ones: on this layer the paint tools speak of the
    // mask. The shape tool's displayed name is skipped.
    EXPECT_EQ(displays.mid(1), QStringList({u"toolPaintMask"_s, u"toolEraserMask"_s}));
    EXPECT_EQ(f.paintTool(u"toolPaint"_s)->color(), Color::blackColor());
    EXPECT_EQ(f.paintTool(u"toolEraser"_s)->color(), Color::whiteColor());
    EXPECT_TRUE(f.layer->toolsShouldCreateElementWhenSelected());
    EXPECT_TRUE(f.layer->_shouldDrawMask());

    EXPECT_TRUE(f.layer->isEmpty());
    // Code that reads the state by key must get the same answer as a direct call.
    EXPECT_TRUE(f.layer->valueForKey(u"isEmpty"_s).toBool());
    // One press without a drag is already enough paint to make the layer count as filled.
    f.stroke(u"toolPaint"_s, {Point(3, 3)});
    EXPECT_FALSE(f.layer->isEmpty());
    EXPECT_FALSE(f.layer->valueForKey(u"isEmpty"_s).toBool());
}

// What the layer keeps of the photo for each combination of masks and paint. The probes lie
// far enough from every edge for the union's softening of one pixel.
TEST(IFMaskLayer, OutputUnitesTheMasksUnderThePaint)
{
    // Both boxes reach well past the photo, so the only edges inside it are at x = 5 and x = 11.
    // The probe at 8 lies in the gap, two whole pixels or more from either edge.
    const Rect left(-10, -10, 15, 32), right(11, -10, 15, 32);
    struct Case
    {
        const char* name;
        std::vector<Rect> keeps;
        bool removeAllDisabled;
        bool paintBlack;   // over (2, 7)
        bool paintWhite;   // over (13, 6)
        // Alpha expected at (1, 1), (2, 7), (8, 6) and (13, 6).
        int corner, black, middle, white;
    } cases[] = {
        {"nothing", {}, false, false, false, 255, 255, 255, 255},
        {"black strokes only", {}, false, true, false, 255, 0, 255, 255},
        {"two shapes", {left, right}, false, false, false, 255, 255, 0, 255},
        {"two shapes, a disabled remover", {left, right}, true, false, false, 255, 255, 0, 255},
        {"shapes under black paint", {left, right}, false, true, false, 255, 0, 0, 255},
        {"one shape, white paint restores", {left}, false, false, true, 255, 255, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture f;
        for (const Rect& keep : c.keeps)
            f.layer->addElement(std::make_shared<KeepBoxElement>(keep));
        if (c.removeAllDisabled) {
            auto remover = std::make_shared<RemoveAllElement>();
            // Disabled before it is added, so the layer meets it in that state. It must neither
            // remove anything nor change the union of the other two.
            remover->setIsDisabled(true);
            f.layer->addElement(remover);
        }
        if (c.paintBlack)
            f.stroke(u"toolPaint"_s, scribble(Point(2.5f, 7.5f)), 8);
        if (c.paintWhite)
            f.stroke(u"toolEraser"_s, scribble(Point(13.5f, 6.5f)), 8);
        const FilterImage output = f.layer->outputImage();
        EXPECT_EQ(output.extent(), kPhoto);
        if (c.keeps.empty() && !c.paintBlack) {
            // With nothing to cut, the layer passes on the very same picture instead of a filtered
            // copy.
            EXPECT_EQ(output, f.layer->inputImage());
        }
        // The tolerance of 4 allows for soft dabs that come close to the full value, and for the
        // rounding to 8 bits.
        EXPECT_NEAR(alphaAt(output, 1, 1), c.corner, 4);
        EXPECT_NEAR(alphaAt(output, 2, 7), c.black, 4);
        EXPECT_NEAR(alphaAt(output, 8, 6), c.middle, 4);
        EXPECT_NEAR(alphaAt(output, 13, 6), c.white, 4);
        // Kept pixels keep the photo's colour.
        const QColor kept = RenderContext().createImage(output, Rect(1, 1, 1, 1)).pixelColor(0, 0);
        const QColor original = RenderContext().createImage(f.layer->inputImage(), Rect(1, 1, 1, 1)).pixelColor(0, 0);
        EXPECT_NEAR(kept.red(), original.red(), 4);
        EXPECT_NEAR(kept.green(), original.green(), 4);
    }
}

TEST(IFMaskLayer, UndoAfterAStrokeAndAfterAReset)
{
    MaskFixture f;
    f.stroke(u"toolPaint"_s, {Point(3, 6), Point(5, 6)}, 4);
    const QImage afterFirst = f.output();
    // Kept to compare identities later: the question is which accumulator the layer holds, not
    // only what it looks like.
    const auto firstMask = f.layer->imageAccumulator();
    f.stroke(u"toolPaint"_s, {Point(11, 6), Point(13, 6)}, 4);
    EXPECT_NE(f.output(), afterFirst);
    // The stroke went on on a copy: the first stroke's mask is what undo brings back.
    EXPECT_NE(f.layer->imageAccumulator(), firstMask);
    f.document.undoManager()->undo();
    // Undo puts the earlier object back instead of painting the mask again.
    EXPECT_EQ(f.layer->imageAccumulator(), firstMask);
    EXPECT_LE(largestDifference(f.output(), afterFirst), 1);

    // The panel's reset button.
    QWidget* panel = f.paintTool(u"toolPaint"_s)->editor()->view();
    ASSERT_TRUE(panel);
    auto* reset = panel->findChild<QPushButton*>(u"resetPaint"_s);
    ASSERT_TRUE(reset);
    // The click is made inside a group, as the reset has to be a step that undo can take back.
    f.step([&] { reset->click(); });
    EXPECT_FALSE(f.layer->imageAccumulator());
    // Without a painted mask and without shapes the layer is back to passing its input through.
    EXPECT_EQ(f.layer->outputImage(), f.layer->inputImage());
    f.document.undoManager()->undo();
    EXPECT_LE(largestDifference(f.output(), afterFirst), 1);
    f.document.undoManager()->redo();
    EXPECT_FALSE(f.layer->imageAccumulator());
    // Undoing the first stroke leaves no painted mask at all.
    f.document.undoManager()->undo();
    // The undo before this one took back the redone reset; this one takes back the first stroke,
    // the oldest step.
    f.document.undoManager()->undo();
    EXPECT_FALSE(f.layer->imageAccumulator());
    EXPECT_TRUE(f.layer->isEmpty());
}

TEST(IFMaskLayer, AStrokeOnALargeMaskCopiesOnlyTheTilesItTouches)
{
    // Large enough to be split into many tiles, so copying the whole mask for a small stroke would
    // show in the counts.
    const Rect large(0, 0, 2000, 1500);
    MaskFixture f(large);
    f.stroke(u"toolPaint"_s, {Point(100, 100), Point(1900, 1400)}, 30);   // tiles all over
    const auto before = f.layer->imageAccumulator();
    // Tiles are counted in memory, so each mask is rendered there before it is counted or
    // compared.
    before->renderToMemory();
    const int filled = before->filledTileCount();
    // With dabs of 10 this stroke covers about 595 to 625 by 595 to 615, a small area far from
    // most of the first stroke.
    f.stroke(u"toolPaint"_s, {Point(600, 600), Point(620, 610)}, 10);
    const auto after = f.layer->imageAccumulator();
    after->renderToMemory();
    ASSERT_NE(after, before);
    // At most one of the filled tiles may have been replaced. The bound is not an equality,
    // because the stroke may also fall on a tile that was empty before and leave them all shared.
    EXPECT_GE(after->tilesSharedWith(*before), filled - 1);
    // The accumulator has a second buffer, and it must share its tiles in the same way, or half of
    // the saving would be lost.
    EXPECT_GE(after->secondary()->tilesSharedWith(*before->secondary()), before->secondary()->filledTileCount() - 1);
}

TEST(IFMaskLayer, ThePaintedMaskIsKeptAndReadBackInPlace)
{
    // An origin away from zero, negative in x, so code that assumed the photo starts at (0, 0)
    // would put the mask in the wrong place.
    const Rect offCorner(-5, 7, 16, 12);
    MaskFixture f(offCorner);
    f.stroke(u"toolPaint"_s, {Point(0, 10), Point(4, 12)}, 4);
    const QVariantMap data = f.layer->data();
    ASSERT_TRUE(data.contains(u"paint"_s));
    EXPECT_EQ(data.value(u"extent"_s).toString(), u"{{-5, 7}, {16, 12}}"_s);

    MaskFixture g(offCorner);
    // A new document with the same photo takes the stored map, so nothing but the map can carry
    // the mask across.
    g.layer->setData(data);
    ASSERT_TRUE(g.layer->imageAccumulator());
    EXPECT_EQ(g.layer->imageAccumulator()->extent(), offCorner);
    const QImage expected = RenderContext().createImage(f.layer->outputImage(), offCorner);
    EXPECT_LE(largestDifference(RenderContext().createImage(g.layer->outputImage(), offCorner), expected), 1);
    // The stroke began at (0, 10), so the photo must be mostly cut away there. This also guards
    // against both layers agreeing because neither shows any paint.
    EXPECT_LT(alphaAt(g.layer->outputImage(), 0, 10), 128);
}

// Stored masks are outside input: one that does not fit is refused, and the layer opens
// without it.
TEST(IFMaskLayer, StoredMasksThatDoNotFitAreRefused)
{
    MaskFixture f;
    f.stroke(u"toolPaint"_s, {Point(3, 3)}, 4);
    const QVariantMap good = f.layer->data();
    QByteArray otherSize;
    {
        QBuffer buffer(&otherSize);
        buffer.open(QIODevice::WriteOnly);
        // A valid PNG, so that its size of 8 x 8 against the extent's 16 x 12 is what gets it
        // refused.
        QImage(8, 8, QImage::Format_ARGB32).save(&buffer, "PNG");
    }
    struct Case
    {
        const char* name;
        QVariant extent;
        QVariant paint;
    } cases[] = {
        {"extent not a rectangle", u"garbage"_s, good.value(u"paint"_s)},
        {"extent missing a number", u"{{0, 0}, {16}}"_s, good.value(u"paint"_s)},
        {"extent of part pixels", u"{{0, 0}, {16.5, 12}}"_s, good.value(u"paint"_s)},
        {"extent without size", u"{{0, 0}, {0, 12}}"_s, good.value(u"paint"_s)},
        {"extent beyond reason", u"{{0, 0}, {1e30, 12}}"_s, good.value(u"paint"_s)},
        {"no extent", QVariant(), good.value(u"paint"_s)},
        {"PNG of another size", good.value(u"extent"_s), otherSize},
        {"not a PNG", good.value(u"extent"_s), QByteArray("not a picture")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MaskFixture g;
        QVariantMap data = good;
        data.insert(u"extent"_s, c.extent);
        data.insert(u"paint"_s, c.paint);
        // Made after the fixture, so it captures what setData logs and not what setting up the
        // document may have logged.
        LogCapture log;
        g.layer->setData(data);
        // One line for one refusal: it is neither silent nor reported twice.
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_FALSE(g.layer->imageAccumulator());
        EXPECT_EQ(g.layer->outputImage(), g.layer->inputImage());
    }
}

TEST(IFMaskLayer, APictureOfAnotherSizeKeepsThePaintWhereItWas)
{
    MaskFixture f;
    f.stroke(u"toolPaint"_s, scribble(Point(4.5f, 6.5f)), 8);
    // Eight columns wider at the right, with the same origin, so the old paint has a definite
    // place in the new picture.
    f.document.setInputImage(photo(Rect(0, 0, 24, 12)));
    ASSERT_TRUE(f.layer->imageAccumulator());
    // The mask is enlarged with the photo. The added strip from x = 16 to 24 has no paint and
    // keeps the photo whole, as the probe at x = 20 shows.
    EXPECT_EQ(f.layer->imageAccumulator()->extent(), Rect(0, 0, 24, 12));
    EXPECT_LT(alphaAt(f.layer->outputImage(), 4, 6), 5);
    EXPECT_EQ(alphaAt(f.layer->outputImage(), 20, 6), 255);
}

// ---- Dabs ----

// The press dabs with the pen's pressure as it is; the drag spaces its dabs by the pressure
// floored at a quarter and dabs with that floored pressure.
TEST(IFToolPaint, PressDiameterAndDragSpacing)
{
    struct Case
    {
        float size, pressure, distance;
        float pressDiameter;
        size_t dragDabs;
        float dragDiameter;
    } cases[] = {
        {10, 0.1f, 10, 1, 10, 3},     // spacing 2.5 / 5: one dab per unit
        {10, 1.0f, 10, 10, 5, 10},    // spacing 2
        {40, 1.0f, 100, 40, 13, 40},  // spacing 8: ceil(12.5)
        {40, 0.5f, 7, 20, 2, 20},     // spacing 4
        {1, 1.0f, 3.5f, 1, 4, 1},     // spacing 0.2: one dab per unit, rounded up
        {10, 0.0f, 4, 1, 4, 3},       // no pressure: the press's dab is still one unit wide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " at " << c.pressure);
        // Declared before the tool, which is given a bare pointer to the layer and does not keep
        // it alive.
        auto layer = std::make_shared<DabLayer>();
        IFToolPaint tool(u"toolPaint"_s, layer.get());
        tool.setSize(c.size);
        CanvasEvent event;
        event.pressure = c.pressure;
        tool.editor()->mouseDown(event, Point(20, 20));
        ASSERT_EQ(layer->painted.size(), 1u);
        // The dab is centred on the point without snapping to whole units: a diameter of 1 at 20
        // starts at 19.5.
        EXPECT_EQ(layer->painted[0], Rect(20 - c.pressDiameter / 2, 20 - c.pressDiameter / 2, c.pressDiameter, c.pressDiameter));
        tool.editor()->mouseDragged(event, Point(20, 20));   // the same place: nothing
        tool.editor()->mouseDragged(event, Point(20 + c.distance, 20));
        // The press's one dab plus those of the long drag; the drag to the same place must have
        // added none.
        ASSERT_EQ(layer->painted.size(), 1 + c.dragDabs);
        EXPECT_EQ(layer->painted.back().size, Size(c.dragDiameter, c.dragDiameter));
        // The last dab lands on the pointer itself, even where the distance is no multiple of the
        // spacing, so the line does not lag behind.
        EXPECT_FLOAT_EQ(layer->painted.back().origin.x + c.dragDiameter / 2, 20 + c.distance);
        tool.editor()->mouseUp(event, Point(20 + c.distance, 20));
        // Undo is prepared and committed once for the whole stroke, however many dabs and moves it
        // had.
        EXPECT_EQ(layer->prepared, 1);
        EXPECT_EQ(layer->committed, 1);
    }
    // 15 / 2 = 7.5 is rounded up to a whole diameter of 8.
    EXPECT_EQ(IFToolPaintEditor::dabDiameter(15, 1, 2), 8);
}

TEST(IFToolPaint, TheClearColourErasesWithWhiteDabs)
{
    auto layer = std::make_shared<DabLayer>();
    IFToolPaint tool(u"toolPaint"_s, layer.get());
    // A fully clear colour would paint nothing, so the tool takes it as the sign to erase and
    // calls the layer's other method.
    tool.setColor(Color::clearColor());
    tool.setSize(9);
    tool.editor()->mouseDown(CanvasEvent(), Point(10, 10));
    EXPECT_TRUE(layer->painted.empty());
    ASSERT_EQ(layer->erased.size(), 1u);
    EXPECT_EQ(layer->erasedCentre.red(), 255);
    EXPECT_EQ(layer->erasedCentre.green(), 255);
    // A soft dab need not be fully opaque even in the middle, so the alpha gets a lower bound
    // while the colour is exact.
    EXPECT_GT(layer->erasedCentre.alpha(), 200);

    // The cut-out layer leaves erasing to the base, which does nothing.
    MaskFixture f;
    f.paintTool(u"toolPaint"_s)->setColor(Color::clearColor());
    f.stroke(u"toolPaint"_s, {Point(4, 4), Point(8, 4)});
    EXPECT_FALSE(f.layer->imageAccumulator());
}

// ---- Shapes ----

TEST(IFElementMaskShape, RendersAtWholePixelsCentredOnItsBounds)
{
    struct Case
    {
        Rect bounds;
        Size rendered;
    } cases[] = {
        {Rect(2, 3, 100.2f, 50), Size(101, 50)},
        {Rect(0, 0, 7, 5), Size(7, 5)},
        {Rect(-3.5f, 1.25f, 9.01f, 4.99f), Size(10, 5)},
    };
    MaskFixture f;
    auto* tool = qobject_cast<IFToolMaskShape*>(f.layer->toolWithName(u"toolShape"_s));
    for (const Case& c : cases) {
        auto element = std::static_pointer_cast<IFElementMaskShape>(tool->createElement());
        element->setBounds(c.bounds);
        // This test does not add the element to the layer, so it hands over the input image
        // itself.
        element->setInputImage(f.layer->inputImage());
        const FilterImage output = element->outputImage();
        ASSERT_TRUE(element->cachedRendering());
        // The cached picture starts at (0, 0) whatever the bounds' origin; moving it into place is
        // a separate step, which is what lets a moved shape reuse it.
        EXPECT_EQ(element->cachedRendering().extent(), Rect(0, 0, c.rendered.width, c.rendered.height));
        const Rect placed = output.extent();
        // The rounded-up picture may sit up to half a pixel off the true centre; the extra 0.01 is
        // for float error.
        EXPECT_NEAR(placed.origin.x + placed.size.width / 2, c.bounds.origin.x + c.bounds.size.width / 2, 0.51);
        EXPECT_NEAR(placed.origin.y + placed.size.height / 2, c.bounds.origin.y + c.bounds.size.height / 2, 0.51);
    }
}

TEST(IFElementMaskShape, TurningAndMovingDrawNothingAnew)
{
    MaskFixture f;
    // Selecting the tool makes an element and selects it, as this layer wants its tools to do.
    f.layer->editor()->setSelectedTool(f.layer->toolWithName(u"toolShape"_s));
    auto* element = qobject_cast<IFElementMaskShape*>(f.layer->editor()->selectedElement());
    ASSERT_TRUE(element);
    EXPECT_EQ(element->bounds(), kPhoto);
    element->setBounds(Rect(2, 2, 8, 6));
    // Called for its effect: shapes are drawn when the output is asked for, so the count is
    // settled only after this.
    f.layer->outputImage();
    const int drawn = element->renderCount();
    element->setAngle(0.7f);
    // Another origin but the same 8 x 6. Together with the turn this changes only where the
    // picture is put, so the cached one serves.
    element->setBounds(Rect(4, 3, 8, 6));
    f.layer->outputImage();
    EXPECT_EQ(element->renderCount(), drawn);
    // The width goes from 8 to 9, so the cached picture no longer fits and one new drawing is due.
    element->setBounds(Rect(4, 3, 9, 6));
    f.layer->outputImage();
    EXPECT_EQ(element->renderCount(), drawn + 1);

    // Disabled, it removes nothing.
    element->setIsDisabled(true);
    // A disabled shape answers with an unlimited picture, which keeps the photo everywhere instead
    // of nowhere.
    EXPECT_TRUE(element->outputImage().isInfinite());
    EXPECT_EQ(alphaAt(f.layer->outputImage(), 0, 0), 255);
    EXPECT_EQ(alphaAt(f.layer->outputImage(), 15, 11), 255);
    element->setIsDisabled(false);
    // Enabled again, it cuts the corner outside its bounds and keeps the photo near its centre at
    // (8.5, 6).
    EXPECT_EQ(alphaAt(f.layer->outputImage(), 0, 0), 0);
    EXPECT_GE(alphaAt(f.layer->outputImage(), 8, 6), 250);
}

TEST(IFToolMaskShape, StartsWithTheDefaultShapeAndTheWellReachesTheSelectedElement)
{
    MaskFixture f;
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    auto* tool = qobject_cast<IFToolMaskShape*>(f.layer->toolWithName(u"toolShape"_s));
    EXPECT_EQ(tool->shapeID(), registry.defaultResourceOfType(u"shape"_s));
    // The shape is among the tool's parameters under this key.
    EXPECT_TRUE(tool->parameters().contains(u"shapeID"_s));

    f.layer->editor()->setSelectedTool(tool);
    auto* element = qobject_cast<IFElementMaskShape*>(f.layer->editor()->selectedElement());
    ASSERT_TRUE(element);
    // The new element takes its shape from the tool, so what the panel shows and what is drawn
    // agree from the start.
    EXPECT_EQ(element->shapeID(), tool->shapeID());

    QWidget* panel = tool->editor()->view();
    ASSERT_TRUE(panel);
    auto* well = panel->findChild<DWResourceWell*>();
    ASSERT_TRUE(well);
    EXPECT_EQ(well->resourcesType(), u"shape"_s);
    EXPECT_TRUE(well->isEnabled());
    EXPECT_EQ(well->resourceID().toString(), tool->shapeID());

    // Ends as some shape other than the tool's present one. The registry has to offer at least
    // two, or setting the well would change nothing and the test would prove nothing; the
    // assertion below the loop guards this.
    QString other;
    for (const auto& record : registry.shapes())
        if (record->uuid() != tool->shapeID())
            other = record->uuid();
    ASSERT_FALSE(other.isEmpty());
    // One choice in the well reaches both the tool, for elements made later, and the selected
    // element. The group makes it a single step for the undo that follows.
    f.step([&] { well->setResourceID(other); });
    EXPECT_EQ(tool->shapeID(), other);
    EXPECT_EQ(element->shapeID(), other);
    // Undo puts the element's shape back, and the well follows the tool.
    f.document.undoManager()->undo();
    EXPECT_NE(element->shapeID(), other);
}
