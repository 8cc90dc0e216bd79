// The element drawing pipeline, checked as pixels: layer order, composite, selection, strokes,
// brushes, reflection, the cached rendering against direct drawing, and the draw lock.
#include "Model/Element.h"

#include "ElementTestSupport.h"
#include "Foundation/DrawingContext.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/PaintingState.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The scene shared by the drawing tests: one sheet whose elements take their look from a common
// style, which a test then overrides on single elements. The rendering cache and the drawing
// context are global, so construction puts both into a known state before anything is drawn.
// Destruction resets the interaction state but not the printing flag, so a test that turns
// printing on turns it off again itself.
struct DrawingFixture : SheetFixture
{
    DrawingFixture()
    {
        comic.viewSettings()->setScale(1);
        // Opaque blue is the fill that the pixel checks expect wherever an element has not been
        // given a fill of its own.
        style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(0, 0, 1, 1)), StyleFillColor);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleStrokeColor);
        style->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleShadowColor);
        style->setFloatValue(1, StyleShadowOpacity);
        style->setIntValue(0, StyleCompositeMode);
        style->setFloatValue(1, StyleCompositeOpacity);
        style->setIntValue(0, StyleStrokeType);
        style->setFloatValue(1, StyleReflectionOpacity);
        // Without this, renderings kept by an earlier test could be counted as made by this one.
        Element::cleanContentCache();
        DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
        DrawingContext::sharedDrawingContext()->setPrinting(false);
    }
    ~DrawingFixture() { DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction); }

    // The elements drawn back to front as the sheet draws them, into a white picture.
    QImage render(float zoom, bool toScreen = true, QSize size = QSize(300, 240))
    {
        // The zoom is set twice on purpose: the view settings tell the elements which scale they
        // are shown at, while painter.scale places them on the device. The picture size does not
        // follow the zoom, so the default 300 x 240 pixels show only 150 x 120 points at zoom 2.
        comic.viewSettings()->setScale(zoom);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        PaintingState::setDrawingToScreen(painter, toScreen);
        painter.scale(zoom, zoom);
        {
            // Held for the whole walk, since both the list and the elements in it are read. It is
            // released before the painter is closed.
            std::lock_guard lock(sheet->drawLock());
            for (const std::shared_ptr<Element>& element : sheet->elements())
                element->draw(painter);
        }
        // The screen or output setting was registered for this very painter, so it is dropped
        // while the painter still exists.
        PaintingState::forget(painter);
        painter.end();
        return image;
    }
};

QColor at(const QImage& image, int x, int y)
{
    // The point is in device pixels, not in points, and has to lie inside the image; a caller
    // drawing at a zoom multiplies first.
    return QColor::fromRgba(image.pixel(x, y));
}

::testing::AssertionResult near(const QImage& image, int x, int y, QColor expected, int tolerance = 6)
{
    const QColor actual = at(image, x, y);
    // Alpha is left out of the comparison. That loses nothing for pictures from render, which are
    // painted over opaque white. A difference equal to the tolerance still passes.
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
        && std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << actual.red() << " "
                                         << actual.green() << " " << actual.blue() << ", expected "
                                         << expected.red() << " " << expected.green() << " " << expected.blue();
}

// How many pixels differ by more than the tolerance in some channel.
int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    // The size of the first image sets the range, so the second must be at least as large. A
    // tolerance of 0 counts any change of colour at all.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
                || std::abs(qBlue(p) - qBlue(q)) > tolerance)
                ++count;
        }
    return count;
}

QColor highlight()
{
    // Read from the palette instead of being written as a constant, so that the expected outline
    // follows the platform's theme.
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

}  // namespace

TEST(ElementDrawing, CachedAndDirectDrawingAgree)
{
    for (float zoom : {1.0f, 2.0f}) {
        DrawingFixture f;
        auto plain = f.makeElement(Rect(20, 20, 60, 40));
        auto stroked = f.makeElement(Rect(100, 30, 50, 50));
        stroked->setBoolValue(true, StyleStrokeEnabled);
        stroked->setFloatValue(6, StyleStrokeWidth);
        auto shadowed = f.makeElement(Rect(30, 110, 70, 40));
        shadowed->setBoolValue(true, StyleShadowEnabled);
        shadowed->setFloatValue(3, StyleShadowBlurRadius);
        auto turned = f.makeElement(Rect(160, 110, 60, 30));
        turned->setAngle(30);
        turned->setBoolValue(true, StyleShadowEnabled);
        turned->setBoolValue(true, StyleStrokeEnabled);
        const QSize size(int(260 * zoom), int(200 * zoom));

        // The output render has to come first: it shows that drawing for output leaves no
        // rendering behind, which could not be seen once a screen render had made some.
        const QImage direct = f.render(zoom, false, size);
        EXPECT_TRUE(plain->cachedRepresentation().isNull()) << "output renders never make caches";
        const QImage cached = f.render(zoom, true, size);
        ASSERT_FALSE(plain->cachedRepresentation().isNull());
        ASSERT_FALSE(turned->cachedRepresentation().isNull());
        // The first screen render makes the renderings and this one finds them ready. Comparing
        // the two with tolerance 0 demands that making and reusing give identical pixels.
        const QImage again = f.render(zoom, true, size);

        const int tolerance = 48;
        // Half a percent of the picture: 260 pixels of 260 x 200 at zoom 1, and 1040 of 520 x 400
        // at zoom 2.
        const int allowed = size.width() * size.height() / 200;  // resampled edges of the turned one
        EXPECT_LE(differingPixels(direct, cached, tolerance), allowed) << "zoom " << zoom;
        EXPECT_EQ(differingPixels(cached, again, 0), 0) << "zoom " << zoom;
        // The shadow falls (6, 8) points away from the shadowed element in both.
        for (const QImage& image : {direct, cached}) {
            // The element covers 30...100 x 110...150 and its shadow 36...106 x 118...158. The
            // point (102, 154) is therefore outside the element but 4 points inside the shadow's
            // far edges, while (60, 130) lies well within the fill.
            EXPECT_TRUE(near(image, int(102 * zoom), int(154 * zoom), Qt::black, 40)) << zoom;
            EXPECT_TRUE(near(image, int(60 * zoom), int(130 * zoom), Qt::blue)) << zoom;
        }
        // The cached rendering is device pixels of the unrotated bounds (grown by the shadow).
        const Rect bounds = shadowed->boundsOfUntransformedFrameWithStyles(shadowed->styleFragments());
        const QImage rendering = shadowed->cachedRepresentation();
        // One pixel of slack allows for rounding the bounds to whole device pixels.
        EXPECT_NEAR(rendering.width(), bounds.size.width * zoom, 1.0);
        EXPECT_NEAR(rendering.height(), bounds.size.height * zoom, 1.0);
    }
}

TEST(ElementDrawing, CachedRenderingFollowsTheZoomAndTheContent)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(20, 20, 60, 40));
    f.render(1);
    const QImage atOne = element->cachedRepresentation();
    // Without stroke or shadow the rendering is exactly the frame in device pixels: 60 x 40 at
    // zoom 1, and 120 x 80 once drawn at zoom 2.
    ASSERT_EQ(atOne.size(), QSize(60, 40));
    EXPECT_FLOAT_EQ(element->cachedZoomLevel(), 1);
    const QImage atTwo = f.render(2);
    EXPECT_EQ(element->cachedRepresentation().size(), QSize(120, 80));
    EXPECT_FLOAT_EQ(element->cachedZoomLevel(), 2);
    // Device pixel (100, 60) is point (50, 30) at zoom 2. It stays inside the element after the
    // move to x = 30 below, so the same pixel can be used for the red check.
    EXPECT_TRUE(near(atTwo, 100, 60, Qt::blue));

    // A move keeps the rendering; a new look drops it.
    element->setFrameOrigin(Point(30, 20));
    EXPECT_FALSE(element->cachedRepresentation().isNull());
    element->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);
    // Checked before the next render, because the setter itself has to drop the rendering;
    // otherwise the old blue picture could be placed again.
    EXPECT_TRUE(element->cachedRepresentation().isNull());
    const QImage red = f.render(2);
    EXPECT_TRUE(near(red, 100, 60, Qt::red));
}

TEST(ElementDrawing, WhoMayCache)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(20, 20, 60, 40));
    // The sheet does not cache as an element, which is what leaves its direct children free to do
    // so.
    EXPECT_FALSE(f.sheet->canCache());
    EXPECT_TRUE(element->canCache());
    // A child of a container that caches is cached as part of it.
    auto container = makeModelObject<ElementContext>(Rect(0, 0, 200, 200), f.sheet.get(), f.style);
    f.sheet->addElement(container);
    auto child = makeModelObject<Element>(Rect(10, 10, 20, 20), container.get(), f.style);
    container->addElement(child);
    EXPECT_TRUE(container->canCache());
    EXPECT_FALSE(child->canCache());

    // A selected element being resized draws directly, its brush as a thin line.
    f.document.selected.insert(element.get());
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    EXPECT_TRUE(element->fastRedraw());
    // The child is not in the selection, so the resize does not concern it.
    EXPECT_FALSE(child->fastRedraw());
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Moving);
    EXPECT_FALSE(element->fastRedraw());
}

TEST(ElementDrawing, CompositeOpensALayerOnlyWhenItChangesSomething)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(20, 20, 100, 60));
    element->setValueForKey(QVariant::fromValue(Color::blackColor()), StyleFillColor);
    {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        // The return value tells whether a layer is needed, and the opacity is set on the painter
        // passed in. With mode 0 and opacity 1 there is nothing to apply, so the painter keeps its
        // defaults.
        EXPECT_FALSE(element->_applyComposite(painter));
        EXPECT_EQ(painter.opacity(), 1.0);
        EXPECT_EQ(painter.compositionMode(), QPainter::CompositionMode_SourceOver);
        element->setFloatValue(0.5f, StyleCompositeOpacity);
        EXPECT_TRUE(element->_applyComposite(painter));
        EXPECT_EQ(painter.opacity(), 0.5);
        PaintingState::forget(painter);
    }
    // At half opacity fill and stroke draw as one group: where the black stroke covers the
    // black fill the grey is no darker.
    element->setBoolValue(true, StyleStrokeEnabled);
    element->setFloatValue(10, StyleStrokeWidth);
    for (bool toScreen : {true, false}) {
        const QImage image = f.render(1, toScreen);
        // The 10 point stroke is centred on the top edge at y = 20 and covers 15...25, so y = 50,
        // 22 and 17 hit fill, overlap and stroke alone. Black at half opacity over white gives
        // about 128. Were fill and stroke blended one after the other, the overlap would come out
        // near 64.
        EXPECT_TRUE(near(image, 70, 50, QColor(128, 128, 128), 3)) << toScreen;   // fill only
        EXPECT_TRUE(near(image, 70, 22, QColor(128, 128, 128), 3)) << toScreen;   // stroke over fill
        EXPECT_TRUE(near(image, 70, 17, QColor(128, 128, 128), 3)) << toScreen;   // stroke only
    }
    // Multiply: blue over a red element below gives black.
    auto below = f.makeElement(Rect(0, 0, 60, 60));
    // It was added last and would otherwise be drawn on top, leaving the multiplied element
    // nothing red to blend with.
    f.sheet->sendElementToBack(below.get());
    below->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);
    element->setBoolValue(false, StyleStrokeEnabled);
    element->setValueForKey(QVariant::fromValue(Color::blueColor()), StyleFillColor);
    element->setFloatValue(1, StyleCompositeOpacity);
    element->setIntValue(int(BlendMode::Multiply), StyleCompositeMode);
    const QImage multiplied = f.render(1);
    // The two overlap in 20...60 x 20...60. There red (255, 0, 0) times blue (0, 0, 255) is 0 in
    // each channel; at (100, 40) blue is multiplied with the white ground and stays blue.
    EXPECT_TRUE(near(multiplied, 40, 40, Qt::black));
    EXPECT_TRUE(near(multiplied, 100, 40, Qt::blue));
    EXPECT_TRUE(near(multiplied, 10, 10, Qt::red));
}

TEST(ElementDrawing, SelectionOutline)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(40, 40, 60, 40));
    f.document.selected.insert(element.get());
    const QColor colour = highlight();

    // Zoom 1: 6 points wide, half of it outside the fill. Zoom 3: still 6 pixels on the screen.
    for (float zoom : {1.0f, 3.0f}) {
        const QImage image = f.render(zoom, true, QSize(int(160 * zoom), int(140 * zoom)));
        const int edge = int(40 * zoom);
        // The outline reaches 3 pixels out from the edge, so 2 pixels out is coloured and 5 is
        // white. Had it grown with the zoom, it would reach 9 pixels at zoom 3 and colour the
        // second point. Two pixels inside, the fill hides the inner half.
        EXPECT_TRUE(near(image, int(70 * zoom), edge - 2, colour, 40)) << zoom;
        EXPECT_TRUE(near(image, int(70 * zoom), edge - 5, Qt::white, 40)) << zoom;
        EXPECT_TRUE(near(image, int(70 * zoom), edge + 2, Qt::blue, 40)) << zoom;
    }
    // Not while an interaction runs, not in output, not in thumbnails.
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Moving);
    // Row 38 is 2 pixels above the element's top edge, where the outline showed at zoom 1 in the
    // loop above; white there means that no outline was drawn.
    EXPECT_TRUE(near(f.render(1), 70, 38, Qt::white));
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    EXPECT_TRUE(near(f.render(1, false), 70, 38, Qt::white));
    DrawingContext::sharedDrawingContext()->setPrinting(true);
    EXPECT_TRUE(near(f.render(1), 70, 38, Qt::white));
    // Turned off here because the thumbnail and the locked render that follow must be judged
    // without the printing flag suppressing the outline.
    DrawingContext::sharedDrawingContext()->setPrinting(false);
    element->recalcRedrawRect();
    const QImage thumbnail = element->thumbnail();
    ASSERT_FALSE(thumbnail.isNull());
    // The thumbnail has the size of the bare frame, with no margin for an outline. An outline
    // drawn regardless would have to show along its top row, which the loop scans.
    EXPECT_EQ(thumbnail.size(), QSize(60, 40));
    for (int x = 0; x < thumbnail.width(); ++x)
        ASSERT_FALSE(near(thumbnail, x, 0, colour, 20)) << x;

    // Locked: purple.
    element->setLocked(true);
    // The element is still selected, so this checks that locking changes the outline's colour.
    EXPECT_TRUE(near(f.render(1), 70, 38, Color::purpleColor().toQColor(), 40));
}

TEST(ElementDrawing, ExportedPicturesCarryNoDefocusVeil)
{
    struct UnfocusedDocument : RecordingDocument
    {
        bool elementIsFocused(Element*) override { return false; }
    };
    DrawingFixture f;
    UnfocusedDocument document;
    // The comic now points at a local object that is destroyed before the fixture, so the
    // fixture's own document is put back at the end of the test.
    f.comic.setDocument(&document);
    auto element = f.makeElement(Rect(40, 40, 60, 40));
    const QImage screen = f.render(1, true);
    const QImage output = f.render(1, false);
    EXPECT_TRUE(near(output, 70, 60, Qt::blue));
    // Passes only if some channel is more than 30 levels away from blue, so a mere rounding
    // difference is not taken for the veil.
    EXPECT_FALSE(near(screen, 70, 60, Qt::blue, 30));  // veiled on the screen
    f.comic.setDocument(&f.document);
}

TEST(ElementDrawing, LineStrokeAndBrushStroke)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(40, 40, 120, 80));
    element->setBoolValue(false, StyleFillEnabled);
    element->setBoolValue(true, StyleStrokeEnabled);
    element->setFloatValue(8, StyleStrokeWidth);
    element->setValueForKey(QVariant::fromValue(Color::redColor()), StyleStrokeColor);
    QImage image = f.render(1);
    // The stroke is 8 wide and centred on y = 40, so it covers 36...44. Row 45 lies just inside it
    // and is white because the fill is switched off.
    EXPECT_TRUE(near(image, 100, 40, Qt::red));
    EXPECT_TRUE(near(image, 100, 45, Qt::white));

    const ResourceRecordList brushes = ResourcesManager::sharedResourcesManager().brushes();
    ASSERT_FALSE(brushes.empty());
    // Type 1 strokes with the brush named by the ID, type 0 with a plain line.
    element->setIntValue(1, StyleStrokeType);
    element->setValueForKey(brushes.front()->uuid(), StyleStrokeBrushID);
    auto countColoured = [](const QImage& picture, auto&& test) {
        int n = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                n += test(QColor::fromRgba(picture.pixel(x, y))) ? 1 : 0;
        return n;
    };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 100 && c.blue() < 100; };
    // Any channel below 200 counts as ink, so red ink is counted too and only pixels close to
    // white are left out. The reddish test is narrower, which lets the two tell a tinted brush
    // from one in its own colours.
    auto inked = [](QColor c) { return c.red() < 200 || c.green() < 200 || c.blue() < 200; };

    element->setBoolValue(false, StyleStrokeBrushNoColor);
    image = f.render(1);
    const int redWithColour = countColoured(image, reddish);
    EXPECT_GT(redWithColour, 100);

    element->setBoolValue(true, StyleStrokeBrushNoColor);
    image = f.render(1);
    EXPECT_GT(countColoured(image, inked), 100);        // the brush's own colours
    // Compared with the tinted count instead of a fixed number, since the amount of ink depends on
    // which brush comes first in the list.
    EXPECT_LT(countColoured(image, reddish), redWithColour / 10);

    // Resizing the selected element: a plain line of half the width (4) instead.
    f.document.selected.insert(element.get());
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    image = f.render(1);
    EXPECT_TRUE(near(image, 100, 40, Qt::red));
    EXPECT_TRUE(near(image, 100, 43, Qt::white));
    EXPECT_TRUE(near(image, 100, 37, Qt::white));
}

TEST(ElementDrawing, ReflectionKeepsTheBandNextToTheElement)
{
    DrawingFixture f;
    auto element = f.makeElement(Rect(40, 20, 80, 40));
    // White above black: the top and bottom of the element differ.
    auto gradient = std::make_shared<DWGradient>();
    gradient->setType(0);
    gradient->setAngle(90);
    element->setIntValue(1, StyleFillType);
    element->setValueForKey(variantFromObject(gradient), StyleFillGradient);
    element->setBoolValue(true, StyleReflectionEnabled);
    element->setFloatValue(0.5f, StyleReflectionLength);
    element->setIntValue(0, StyleReflectionOffset);
    runOnePass();
    QImage image = f.render(1);
    const QColor elementBottom = at(image, 80, 58);
    const QColor elementTop = at(image, 80, 22);
    // If both ends had the same colour, the check of the mirrored edge below could not tell a
    // reflection from a plain copy.
    ASSERT_NE(elementBottom, elementTop);
    // Right below the element: its lower edge mirrored, nearly opaque.
    EXPECT_TRUE(near(image, 80, 61, elementBottom, 30));
    // Fading toward the middle of the reflection, nothing beyond half its height.
    const QColor middle = at(image, 80, 70);
    // The sum of the channels stands for brightness: the weaker the reflection, the more of the
    // white ground comes through, so the sum must rise above that of the element's lower edge.
    EXPECT_GT(middle.red() + middle.green() + middle.blue(), elementBottom.red() + elementBottom.green() + elementBottom.blue());
    // The element ends at y = 60, and half of its height of 40 is 20, so the reflection stops at
    // 80. Rows 82 and 95 must be plain ground.
    EXPECT_TRUE(near(image, 80, 82, Qt::white, 2));
    EXPECT_TRUE(near(image, 80, 95, Qt::white, 2));

    element->setFloatValue(0, StyleReflectionLength);
    runOnePass();
    image = f.render(1);
    // Length 0 must leave no trace, not even in the first rows below the edge, where a reflection
    // would be strongest.
    for (int y = 61; y < 100; ++y)
        ASSERT_TRUE(near(image, 80, y, Qt::white, 2)) << y;
}

namespace {

// Throws from the step that paints the artwork, a step used both when a rendering is made and when
// the element is drawn directly.
class FailingElement : public Element
{
public:
    using Element::Element;
    void drawCachableAspects(QPainter&) override { throw std::runtime_error("broken artwork"); }
};

}  // namespace

TEST(ElementDrawing, AFailureEndsOnlyThatElementAndReleasesTheLock)
{
    DrawingFixture f;
    auto failing = makeModelObject<FailingElement>(Rect(10, 10, 40, 40), f.sheet.get(), f.style);
    failing->setInitialized(true);
    f.sheet->addElement(failing);
    // Added after the failing element and so drawn after it: its blue pixel shows that the
    // exception stayed inside the failing element's draw and the walk over the sheet went on.
    auto fine = f.makeElement(Rect(80, 10, 40, 40));
    for (bool toScreen : {true, false}) {
        const QImage image = f.render(1, toScreen);
        EXPECT_TRUE(near(image, 100, 30, Qt::blue)) << toScreen;
        bool locked = false;
        // The lock is tried from another thread because a thread that already holds a lock cannot
        // test it reliably: a recursive one would simply let it in again. The same thread unlocks
        // it, as ownership requires, and the join makes its result visible here.
        std::thread other([&] {
            locked = f.sheet->drawLock().try_lock();
            if (locked)
                f.sheet->drawLock().unlock();
        });
        other.join();
        EXPECT_TRUE(locked);
    }
}

// A worker keeps drawing the sheet's elements while the main thread edits them; run under
// ThreadSanitizer this shows the edits and the renders never overlap.
TEST(ElementDrawing, WorkerRendersWhileTheMainThreadEdits)
{
    DrawingFixture f;
    std::vector<std::shared_ptr<Element>> elements;
    for (int i = 0; i < 6; ++i) {
        auto element = f.makeElement(Rect(10 + 40 * i, 20, 30, 30));
        element->setBoolValue(true, StyleStrokeEnabled);
        element->setBoolValue(i % 2 == 0, StyleShadowEnabled);
        elements.push_back(element);
    }
    // Both are shared between the threads while they run, hence atomic.
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::thread worker([&] {
        QImage image(300, 100, QImage::Format_ARGB32_Premultiplied);
        while (!stop) {
            image.fill(Qt::white);
            QPainter painter(&image);
            PaintingState::setDrawingToScreen(painter, true);
            {
                // Taken once per picture, not per element, so the list being walked cannot change
                // under the loop as long as edits take the same lock. The edits below are made
                // without locking here; that is left to the methods they call.
                std::lock_guard lock(f.sheet->drawLock());
                for (const std::shared_ptr<Element>& element : f.sheet->elements())
                    element->draw(painter);
            }
            PaintingState::forget(painter);
            painter.end();
            ++renders;
        }
    });
    for (int round = 0; round < 60; ++round) {
        // Sixty rounds over six elements give each one ten edits. Round 13, for example, takes
        // element 1 and gives it the frame (40, 23, 34, 30), the angle 91 % 90 = 1, a red part of
        // 1 and a stroke width of 2.
        Element& element = *elements[size_t(round) % elements.size()];
        element.setFrame(Rect(10 + 5 * (round % 7), 20 + round % 5, 30 + round % 9, 30));
        element.setAngle(float(round * 7 % 90));
        element.setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(round % 2, 0, 1, 1)), StyleFillColor);
        element.setFloatValue(float(1 + round % 4), StyleStrokeWidth);
        // In rounds 0, 10 ... 50 the list itself changes, not just an element in it, while the
        // worker may be about to walk it.
        if (round % 10 == 0) {
            auto added = f.makeElement(Rect(200, 60, 20, 20));
            f.sheet->deleteElement(added.get());
        }
        runOnePass();
    }
    // The edits may be over before the worker has finished three pictures; waiting here makes the
    // final count certain instead of a matter of scheduling.
    while (renders < 3)
        std::this_thread::yield();
    stop = true;
    // The worker uses the fixture and the local atomics by reference, so it has to end before they
    // go out of scope.
    worker.join();
    EXPECT_GE(renders.load(), 3);
}

namespace {

// Counts how often the artwork is really painted. Making a rendering and drawing directly each add
// one, while placing a kept rendering adds nothing, so the count tells reuse from drawing.
class CountingElement : public Element
{
public:
    using Element::Element;
    void drawCachableAspects(QPainter& painter) override
    {
        ++cachableDraws;
        Element::drawCachableAspects(painter);
    }
    int cachableDraws = 0;
};

}  // namespace

// While the sheet renders its contents image (on a worker), a cached rendering made at no less
// than 0.9 of the sheet's cache scale is reused; a coarser one is left alone and the element
// draws directly; none is made meanwhile.
TEST(ElementDrawing, ContentsImageReusesRenderingsFromNinetyPercentOfItsScale)
{
    DrawingFixture f;
    f.comic.addSheet(f.sheet);
    auto element = makeModelObject<CountingElement>(Rect(20, 20, 60, 40), f.sheet.get(), f.style);
    element->setInitialized(true);
    f.sheet->addElement(element);
    element->setValueForKey(QVariant::fromValue(Color::redColor()), StyleFillColor);  // the sheet is blue
    f.sheet->setCachedImageScale(2);
    auto renderContents = [&] {
        std::shared_ptr<DWImage> contents;
        // Run on a thread of its own because that is how the contents image is made in use. The
        // join comes before the result is read, and also before the tests read the element's plain
        // int counter.
        std::thread worker([&] { contents = f.sheet->generateFrameContentsCache(); });
        worker.join();
        return contents ? contents->nsImage() : QImage();
    };

    f.render(1.8f);  // made at 1.8 = 0.9 x 2
    ASSERT_EQ(element->cachableDraws, 1);
    QImage contents = renderContents();
    ASSERT_FALSE(contents.isNull());
    EXPECT_EQ(element->cachableDraws, 1);  // reused, scaled to the element's place
    // The contents image is at the sheet's cache scale 2: the element covers 40...160 x 40...120.
    EXPECT_TRUE(near(contents, 100, 80, Qt::red));
    // At scale 2 the element's far corner is (160, 120), so these two points lie 4 pixels inside
    // and outside it. A rendering placed without rescaling would be 108 x 72 pixels and end at
    // (148, 112), leaving (156, 116) blue.
    EXPECT_TRUE(near(contents, 156, 116, Qt::red, 40));
    EXPECT_TRUE(near(contents, 164, 124, Qt::blue, 40));

    Element::cleanContentCache();
    f.render(1.5f);  // made at 1.5 < 1.8
    // The second painting is the screen render at 1.5, which had to start anew after the cache was
    // emptied.
    ASSERT_EQ(element->cachableDraws, 2);
    const QImage coarse = element->cachedRepresentation();
    contents = renderContents();
    EXPECT_EQ(element->cachableDraws, 3);  // drawn directly at full quality
    // An equal key means the very same image data: the coarse rendering was neither replaced by a
    // finer one nor dropped, and still serves the screen.
    EXPECT_EQ(element->cachedRepresentation().cacheKey(), coarse.cacheKey());
    EXPECT_TRUE(near(contents, 100, 80, Qt::red));

    Element::cleanContentCache();
    renderContents();
    // With nothing kept, the element is painted directly once more, which brings the count from 3
    // to 4.
    EXPECT_EQ(element->cachableDraws, 4);
    EXPECT_TRUE(element->cachedRepresentation().isNull());  // none made for the contents image
    runOnePass();
}
