// Fills, the shadow, off-screen renderings, the reflection image and thumbnails of styled
// objects, checked as pixels.
#include "Model/StyledObject.h"

#include "Model/Comic.h"
#include "Model/ViewSettings.h"
#include "ModelTestSupport.h"

#include "Foundation/DWImage.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ResourcesProvider.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// A 10 x 10 picture: the top half red, the bottom half blue.
std::shared_ptr<DWImage> twoColourPicture()
{
    // The painter returned by lockFocus belongs to the picture, so drawing has to end with
    // unlockFocus before the picture is handed out. Rows 0 to 4 become red and rows 5 to 9 blue,
    // which lets a test tell an upright picture from a flipped one.
    auto picture = std::make_shared<DWImage>(Size(10, 10));
    QPainter* painter = picture->lockFocus();
    painter->fillRect(QRectF(0, 0, 10, 5), Qt::red);
    painter->fillRect(QRectF(0, 5, 10, 5), Qt::blue);
    picture->unlockFocus();
    return picture;
}

class PictureProvider : public ResourcesProvider
{
public:
    QString providerID() const override { return u"drawing-tests"_s; }
    QImage iconForReference(const QString&, const QString&) override { return QImage(); }
    QVariant resourceForReference(const QString& reference, const QString& type) override
    {
        // Both the type and the reference must match. Other requests get an invalid QVariant.
        if (type != kResourceTypeImage || reference != u"two-colour"_s)
            return QVariant();
        return QVariant::fromValue(picture);
    }
    QUrl resourceURLForReference(const QString&, const QString&) override { return QUrl(); }
    void resourceChangedForReference(const QString&, const QString&) override {}

    // Built once per provider, so repeated requests share one picture.
    std::shared_ptr<DWImage> picture = twoColourPicture();
};

// The uuid of the two-colour picture in the registry (registered once).
QString pictureUUID()
{
    // The static initialiser runs the registration on the first call, and later calls return the
    // same uuid. The provider is static as well, so it stays alive for the rest of the run however
    // the registry holds it.
    static const QString uuid = [] {
        static auto provider = std::make_shared<PictureProvider>();
        return ResourcesManager::sharedResourcesManager().addResourceWithType(kResourceTypeImage, u"two colour"_s,
                                                                              provider, u"two-colour"_s);
    }();
    return uuid;
}

// Builds a style with a plain opaque green fill and with shadow, stroke, reflection and 3D turned
// off. A test then switches on just the effect it checks, and no other effect disturbs the pixels
// it reads.
std::shared_ptr<StyleDef> fullStyle()
{
    auto style = std::make_shared<StyleDef>();
    // The defaults of the listed fragments go in first, so that the explicit settings below have
    // the last word.
    for (const QString& fragment : Stylesheet::allStyleFragments())
        Stylesheet::_setDefaultValuesInStyle(*style, fragment);
    style->setBoolValue(true, StyleFillEnabled);
    style->setIntValue(0, StyleFillType);
    style->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(0, 1, 0, 1)), StyleFillColor);
    style->setBoolValue(false, StyleShadowEnabled);
    style->setBoolValue(false, StyleStrokeEnabled);
    style->setBoolValue(false, StyleReflectionEnabled);
    style->setBoolValue(false, StyleThreeDEnabled);
    return style;
}

// Draws its fill, counting draws; may delay its thumbnail and may block while drawing.
class FilledObject : public StyledObject
{
public:
    using StyledObject::StyledObject;
    void draw(QPainter& painter) override
    {
        // Counted before the gate, so a draw that is still blocked already shows in the count.
        ++draws;
        if (drawsSeen)
            ++*drawsSeen;
        // With a gate set, the draw reports that it has entered and then sleeps until a test opens
        // the gate. The wait releases the mutex, which lets the test lock it to set open. The gate
        // must be opened from another thread, so a gated object also needs delays set; a thumbnail
        // drawn on the test's own thread would hang here.
        if (gate) {
            std::unique_lock lock(gate->mutex);
            gate->entered = true;
            gate->changed.notify_all();
            gate->changed.wait(lock, [this] { return gate->open; });
        }
        drawFill(painter);
    }
    bool shouldDelayThumbnail() const override { return delays; }

    struct Gate
    {
        // Guards entered and open, which the drawing thread and the test thread both use.
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
    };
    // Null means that drawing does not block.
    std::shared_ptr<Gate> gate;
    // Atomic because a delayed thumbnail is drawn on another thread while the test reads the
    // count.
    std::atomic<int> draws{0};
    // Counts the draws where the count outlives the object.
    std::shared_ptr<std::atomic<int>> drawsSeen;
    bool delays = false;
};

// A comic at zoom 1 with one green object at (10, 10, 40, 20), so that points and pixels coincide
// unless a test changes the scale. The object is given a raw pointer to the comic. Members are
// destroyed in reverse order, so the fixture lets go of the object before the comic.
struct Fixture
{
    Fixture() : comic(makeModelObject<Comic>())
    {
        comic->viewSettings()->setScale(1);
        object = makeModelObject<FilledObject>(comic.get(), Rect(10, 10, 40, 20), fullStyle());
        object->recalcRedrawRect();
    }
    // Renders may still be running on another thread when a test ends. They are waited for here,
    // while the object and the comic both still exist.
    ~Fixture() { object->waitForAllThumbnailRegenerationsToFinish(); }

    std::shared_ptr<Comic> comic;
    std::shared_ptr<FilledObject> object;
};

// Opaque white, so a pixel that nothing painted reads as white. The default height of 60 leaves
// ten rows below the 50 point high paths used in the picture tests.
QImage canvas(int width = 100, int height = 60)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

// Fills the given path on a fresh canvas, so nothing carries over from an earlier call. The path
// is passed separately from the object's own rect and may be larger than it. toScreen picks
// between the on-screen and the print way of drawing.
QImage fillInto(StyledObject& object, const BezierPath& path, bool toScreen = true)
{
    QImage image = canvas();
    QPainter painter(&image);
    PaintingState::setDrawingToScreen(painter, toScreen);
    object.drawFillWithPath(painter, path);
    // The state was recorded for this painter, so it is dropped while the painter still exists.
    PaintingState::forget(painter);
    painter.end();
    return image;
}

::testing::AssertionResult pixelIs(const QImage& image, int x, int y, QColor expected, int tolerance = 4)
{
    const QRgb actual = image.pixel(x, y);
    // Alpha is compared too, so a transparent pixel does not pass for opaque black. The tolerance
    // applies to each channel separately and absorbs rounding from blending.
    if (std::abs(qRed(actual) - expected.red()) <= tolerance && std::abs(qGreen(actual) - expected.green()) <= tolerance
        && std::abs(qBlue(actual) - expected.blue()) <= tolerance && std::abs(qAlpha(actual) - expected.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << qRed(actual) << " "
                                         << qGreen(actual) << " " << qBlue(actual) << " " << qAlpha(actual);
}

}  // namespace

TEST(StyledObjectFill, ColourAndGradientAndNothingForOtherTypes)
{
    Fixture f;
    const BezierPath path = BezierPath::bezierPathWithRect(Rect(10, 10, 40, 20));
    QImage image = fillInto(*f.object, path);
    // The rect spans x 10 to 50 and y 10 to 30: (30, 20) is its centre and (60, 20) lies beyond
    // the right edge.
    EXPECT_TRUE(pixelIs(image, 30, 20, Qt::green));
    EXPECT_TRUE(pixelIs(image, 60, 20, Qt::white));

    f.object->setIntValue(1, StyleFillType);  // the default gradient: white centre, black rim
    image = fillInto(*f.object, path);
    // Bounds rather than exact colours, since the shade changes from pixel to pixel; (11, 11) sits
    // just inside the corner, far from the centre.
    EXPECT_GT(qRed(image.pixel(30, 20)), 200);
    EXPECT_LT(qRed(image.pixel(11, 11)), 100);

    // Types without a fill of their own, including a negative one, must leave the canvas
    // untouched.
    for (int type : {5, -1, 99}) {
        f.object->setIntValue(type, StyleFillType);
        image = fillInto(*f.object, path);
        EXPECT_TRUE(pixelIs(image, 30, 20, Qt::white)) << "type " << type;
    }
    // Back to the colour fill that painted green above, so the white result can come only from the
    // disabled flag.
    f.object->setIntValue(0, StyleFillType);
    f.object->setBoolValue(false, StyleFillEnabled);
    image = fillInto(*f.object, path);
    EXPECT_TRUE(pixelIs(image, 30, 20, Qt::white));
}

TEST(StyledObjectFill, PicturePlacements)
{
    Fixture f;
    const BezierPath path = BezierPath::bezierPathWithRect(Rect(0, 0, 100, 50));
    struct Case
    {
        int mode;
        Rect rect;
    };
    // Expected rects for a 10 x 10 picture in a 100 x 50 path. Mode 0 takes the smaller scale, 50
    // / 10 = 5, giving 50 x 50 at x = (100 - 50) / 2 = 25. Mode 1 takes the larger, 100 / 10 = 10,
    // giving 100 x 100 at y = (50 - 100) / 2 = -25. Mode 2 gives the object's own rect, not the
    // path's. Mode 3 centres the picture at its own size, and mode 4 puts a tile's corner on the
    // centre (50, 25). The unknown modes 7 and -2 keep the picture's size at the origin.
    const Case cases[] = {
        {0, Rect(25, 0, 50, 50)},   {1, Rect(0, -25, 100, 100)}, {2, Rect(10, 10, 40, 20)},
        {3, Rect(45, 20, 10, 10)}, {4, Rect(50, 25, 10, 10)},   {7, Rect(0, 0, 10, 10)},
        {-2, Rect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        f.object->setIntValue(c.mode, StyleFillImageMode);
        // Pure geometry from a size and a path: no picture has been assigned to the style yet.
        EXPECT_EQ(f.object->_imageFillRectForSize(Size(10, 10), path), c.rect) << "mode " << c.mode;
    }

    // As pixels: upright (red above blue), clipped to the path, tiled from the bounds' centre.
    f.object->setValueForKey(pictureUUID(), StyleFillImageID);
    f.object->setIntValue(2, StyleFillType);
    f.object->setIntValue(3, StyleFillImageMode);
    // Mode 3 places the picture at (45, 20, 10, 10), so red covers y 20 to 25 and blue y 25 to 30.
    // The probes at x = 40 and x = 60 miss it on either side.
    QImage image = fillInto(*f.object, path);
    EXPECT_TRUE(pixelIs(image, 50, 22, Qt::red));
    EXPECT_TRUE(pixelIs(image, 50, 27, Qt::blue));
    EXPECT_TRUE(pixelIs(image, 40, 22, Qt::white));
    EXPECT_TRUE(pixelIs(image, 60, 27, Qt::white));

    f.object->setIntValue(4, StyleFillImageMode);
    image = fillInto(*f.object, path);
    EXPECT_TRUE(pixelIs(image, 52, 27, Qt::red));    // the tile at (50, 25)
    EXPECT_TRUE(pixelIs(image, 52, 32, Qt::blue));
    // Stepping back from (50, 25) by 10 reaches a row of tiles at y = -5. Its red half lies above
    // the canvas, so the corner shows the blue half at y 0 to 5.
    EXPECT_TRUE(pixelIs(image, 2, 2, Qt::blue));     // the tile at (0, -5) covers the corner
    EXPECT_TRUE(pixelIs(image, 2, 7, Qt::red));      // the one below it
    EXPECT_TRUE(pixelIs(image, 2, 55, Qt::white));   // outside the path

    f.object->setIntValue(0, StyleFillImageMode);    // fitted: 50 x 50 centred
    image = fillInto(*f.object, path);
    // The picture is scaled by 5 to (25, 0, 50, 50), so the colours meet at y = 25 and x = 20
    // falls to its left.
    EXPECT_TRUE(pixelIs(image, 50, 10, Qt::red));
    EXPECT_TRUE(pixelIs(image, 50, 40, Qt::blue));
    EXPECT_TRUE(pixelIs(image, 20, 25, Qt::white));

    f.object->setIntValue(12, StyleFillImageMode);   // unknown: own size at the origin
    image = fillInto(*f.object, path);
    EXPECT_TRUE(pixelIs(image, 5, 2, Qt::red));
    EXPECT_TRUE(pixelIs(image, 5, 8, Qt::blue));
    EXPECT_TRUE(pixelIs(image, 15, 8, Qt::white));

    // A picture the registry does not know: nothing.
    f.object->setValueForKey(u"no-such-picture"_s, StyleFillImageID);
    // The mode is still 12, which painted (5, 2) red a moment ago, so white here shows that the
    // failed lookup stopped the drawing.
    image = fillInto(*f.object, path);
    EXPECT_TRUE(pixelIs(image, 5, 2, Qt::white));
}

TEST(StyledObjectFill, TintedAndColorizedPictures)
{
    Fixture f;
    const BezierPath path = BezierPath::bezierPathWithRect(Rect(0, 0, 100, 50));
    f.object->setValueForKey(pictureUUID(), StyleFillImageID);
    f.object->setIntValue(3, StyleFillImageMode);
    // Yellow is chosen because it differs from both halves of the picture; the fill colour serves
    // as the tint in the types below.
    f.object->setValueForKey(QVariant::fromValue(Color::colorWithCalibratedRed(1, 1, 0, 1)), StyleFillColor);

    // Tinted: the yellow laid over the whole path at the tint opacity.
    f.object->setIntValue(4, StyleFillType);
    f.object->setFloatValue(0.5f, StyleFillImageTintOpacity);
    QImage image = fillInto(*f.object, path);
    // Half of (255, 0, 0) plus half of (255, 255, 0) gives (255, 128, 0). In the blue half the
    // same sum gives an even grey of 128.
    EXPECT_TRUE(pixelIs(image, 50, 22, QColor(255, 128, 0), 3));   // red + yellow / 2
    EXPECT_TRUE(pixelIs(image, 50, 27, QColor(128, 128, 128), 3)); // blue + yellow / 2
    EXPECT_TRUE(pixelIs(image, 10, 40, Qt::white));                // outside the picture's clip

    // Colorized: on the screen the colour at half alpha, plus darker, then kept where the
    // picture covers; in print one colorized picture. Both tint the picture alike and leave
    // the rest of the path alone.
    f.object->setIntValue(3, StyleFillType);
    const QImage screen = fillInto(*f.object, path, true);
    const QImage print = fillInto(*f.object, path, false);
    for (const QImage& result : {screen, print}) {
        EXPECT_TRUE(pixelIs(result, 10, 40, Qt::white));
        EXPECT_TRUE(pixelIs(result, 40, 22, Qt::white));
    }
    // One point in each half of the picture. The two ways of drawing blend in different steps, so
    // the results are compared with a tolerance of 6 rather than for equality.
    for (QPoint p : {QPoint(50, 22), QPoint(50, 27)}) {
        const QRgb a = screen.pixel(p);
        const QRgb b = print.pixel(p);
        EXPECT_NEAR(qRed(a), qRed(b), 6) << p.x() << "," << p.y();
        EXPECT_NEAR(qGreen(a), qGreen(b), 6);
        EXPECT_NEAR(qBlue(a), qBlue(b), 6);
    }
    // Without this check the comparison above would also pass if neither way of drawing applied
    // the colour.
    EXPECT_NE(screen.pixel(50, 27), QColor(Qt::blue).rgba());  // tinted, not the plain picture
}

TEST(StyledObjectShadow, OffsetAndBlurFollowZoomAngleAndOrientation)
{
    Fixture f;
    f.object->setBoolValue(true, StyleShadowEnabled);
    f.object->setFloatValue(3, StyleShadowXOffset);
    f.object->setFloatValue(-3, StyleShadowYOffset);
    f.object->setFloatValue(4, StyleShadowBlurRadius);
    f.object->setFloatValue(0.5f, StyleShadowOpacity);
    // Zoom multiplies the lengths but not the opacity: offset 3 becomes 6 and blur radius 4
    // becomes 8, while 0.5 stays 0.5.
    f.comic->viewSettings()->setScale(2);

    QImage image = canvas();
    QPainter painter(&image);
    // The result tells whether a shadow was set; the values read below mean nothing if it was not.
    ASSERT_TRUE(f.object->applyShadowWithAngle(painter, 0));
    Shadow shadow = PaintingState::shadow(painter);
    // y down: the shadow goes up-right, as the style's offsets say, twice as far at zoom 2.
    EXPECT_NEAR(shadow.offset.x(), 6, 1e-4);
    EXPECT_NEAR(shadow.offset.y(), -6, 1e-4);
    EXPECT_FLOAT_EQ(shadow.blurRadius, 8);
    EXPECT_NEAR(shadow.color.alphaF(), 0.5, 0.01);

    // A painter drawing y up: the same direction in its terms is the other way in device pixels.
    PaintingState::save(painter);
    // The flip turns the scaled offset (6, -6) into (6, 6). Save and restore keep it away from the
    // rotation check that follows.
    painter.scale(1, -1);
    ASSERT_TRUE(f.object->applyShadowWithAngle(painter, 0));
    shadow = PaintingState::shadow(painter);
    EXPECT_NEAR(shadow.offset.x(), 6, 1e-4);
    EXPECT_NEAR(shadow.offset.y(), 6, 1e-4);
    PaintingState::restore(painter);

    // Turned by the angle the way element rotation turns: +x towards +y.
    ASSERT_TRUE(f.object->applyShadowWithAngle(painter, 90));
    shadow = PaintingState::shadow(painter);
    EXPECT_NEAR(shadow.offset.x(), 6, 1e-4);
    EXPECT_NEAR(shadow.offset.y(), 6, 1e-4);

    f.object->setBoolValue(false, StyleShadowEnabled);
    // The shadow from the previous call is still set. It is cleared first, so that a visible one
    // afterwards could only come from the disabled call.
    PaintingState::clearShadow(painter);
    EXPECT_FALSE(f.object->applyShadowWithAngle(painter, 0));
    EXPECT_FALSE(PaintingState::shadow(painter).isVisible());
    PaintingState::forget(painter);
}

TEST(StyledObjectShadow, FallsBelowWithTheDefaultOffsetAtSeveralZooms)
{
    for (float zoom : {1.0f, 2.0f}) {
        Fixture f;
        f.object->setBoolValue(true, StyleShadowEnabled);
        f.object->setFloatValue(0, StyleShadowXOffset);
        f.object->setFloatValue(10, StyleShadowYOffset);
        // No blur gives the shadow hard edges, so the probes below can expect full colours.
        f.object->setFloatValue(0, StyleShadowBlurRadius);
        f.comic->viewSettings()->setScale(zoom);
        QImage image = canvas(200, 200);
        {
            // The inner scope ends the painter before the pixels of the image are read.
            QPainter painter(&image);
            painter.scale(zoom, zoom);
            f.object->applyShadow(painter);
            // The shadow is set on the outer painter before the layer opens, and the fill is drawn
            // with the layer's painter. The layer has to end before the painter's state is
            // forgotten, so that the shadowed result reaches the image.
            TransparencyLayer layer(painter);
            f.object->drawFill(layer.painter());
            layer.end();
            PaintingState::forget(painter);
        }
        // The fill covers (10, 10, 40, 20) in points; the shadow reaches 10 points further down.
        EXPECT_TRUE(pixelIs(image, int(30 * zoom), int(20 * zoom), Qt::green)) << zoom;
        // The fill spans y 10 to 30 and its shadow y 20 to 40, so 35 shows shadow alone, 42 is
        // below both and 7 is above both. At zoom 2 the shadow probe lands on row 70, between 60
        // and 80.
        EXPECT_TRUE(pixelIs(image, int(30 * zoom), int(35 * zoom), Qt::black)) << zoom;
        EXPECT_TRUE(pixelIs(image, int(30 * zoom), int(42 * zoom), Qt::white)) << zoom;
        EXPECT_TRUE(pixelIs(image, int(30 * zoom), int(7 * zoom), Qt::white)) << zoom;
    }
}

TEST(StyledObjectCaches, OffscreenRenderingAtTheCacheScale)
{
    Fixture f;
    // Half a pixel of width at scale 1 is too little for an image, and the answer is null rather
    // than an empty picture.
    EXPECT_EQ(f.object->_regenerateCachedImageWithRect(Rect(0, 0, 0.5f, 40)), nullptr);
    std::shared_ptr<DWImage> image = f.object->_regenerateCachedImageWithRect(Rect(0, 0, 60, 40));
    ASSERT_TRUE(image);
    QImage pixels = image->nsImage();
    ASSERT_EQ(pixels.size(), QSize(60, 40));
    EXPECT_TRUE(pixelIs(pixels, 30, 20, Qt::green));
    // The rendering has a transparent background, unlike the white canvas, so the space around the
    // object is checked by alpha.
    EXPECT_EQ(qAlpha(pixels.pixel(5, 5)), 0);

    // The requested rect stays in points while the image grows: 60 x 40 becomes 120 x 80, and the
    // centre probe moves from (30, 20) to (60, 40).
    f.object->setCachedImageScale(2);
    image = f.object->_regenerateCachedImageWithRect(Rect(0, 0, 60, 40));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), Size(120, 80));
    pixels = image->nsImage();
    EXPECT_TRUE(pixelIs(pixels, 60, 40, Qt::green));
    EXPECT_EQ(qAlpha(pixels.pixel(10, 10)), 0);
}

TEST(StyledObjectCaches, ReflectionImageIsRebuiltWhenStale)
{
    Fixture f;
    f.object->setBoolValue(true, StyleReflectionEnabled);
    // Starts from stale caches, so the first call below has to build the image.
    f.object->invalidateCachedImage();
    std::shared_ptr<DWImage> first = f.object->imageToReflect();
    ASSERT_TRUE(first);
    // The image has the size of the object itself, without the (10, 10) offset, so its centre is
    // (20, 10).
    EXPECT_EQ(first->size(), Size(40, 20));
    EXPECT_TRUE(pixelIs(first->nsImage(), 20, 10, Qt::green));
    EXPECT_FALSE(f.object->regenerateCachedImagesNeeded());
    EXPECT_EQ(f.object->imageToReflect(), first);  // fresh: kept

    f.object->setValueForKey(QVariant::fromValue(Color::blueColor()), StyleFillColor);
    runOnePass();  // the content change marks the caches stale one pass later
    std::shared_ptr<DWImage> second = f.object->imageToReflect();
    ASSERT_TRUE(second);
    // Compares pointers. The first image is still held here, so the new one cannot happen to reuse
    // its address.
    EXPECT_NE(second, first);
    EXPECT_TRUE(pixelIs(second->nsImage(), 20, 10, Qt::blue));
}

TEST(StyledObjectThumbnail, RenderedAtOnceUnlessDelayed)
{
    Fixture f;
    QImage thumbnail = f.object->thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(40, 20));
    EXPECT_TRUE(pixelIs(thumbnail, 20, 10, Qt::green));
    // The draw took place inside the thumbnail call, with nothing to wait for.
    EXPECT_EQ(f.object->draws, 1);
    f.object->thumbnail();
    EXPECT_EQ(f.object->draws, 1);  // kept until the content changes

    Fixture d;
    d.object->delays = true;
    ChangeRecorder recorder;
    d.object->addObserver(&recorder, u"thumbnail"_s);
    thumbnail = d.object->thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(64, 64));  // the placeholder, answered at once
    EXPECT_TRUE(pixelIs(thumbnail, 32, 32, QColor(128, 128, 128), 2));
    EXPECT_EQ(qAlpha(thumbnail.pixel(32, 2)), 0);  // 40 x 20 fitted: (0, 16, 64, 32), inset by 2
    // After this wait the render has finished and its single change notice has been delivered, so
    // the count can be checked straight away.
    d.object->waitForAllThumbnailRegenerationsToFinish();
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 1);
    thumbnail = d.object->thumbnail();
    ASSERT_EQ(thumbnail.size(), QSize(40, 20));
    EXPECT_TRUE(pixelIs(thumbnail, 20, 10, Qt::green));
    // Fetching the finished thumbnail does not draw the object again.
    EXPECT_EQ(d.object->draws, 1);
    // The recorder is declared after the fixture and is destroyed first, so it is removed while
    // both still exist.
    d.object->removeObserver(&recorder, u"thumbnail"_s);
}

TEST(StyledObjectThumbnail, AbandonedRendersDoNothing)
{
    // One render occupies the queue while the second object's render waits behind it.
    Fixture busy;
    busy.object->delays = true;
    busy.object->gate = std::make_shared<FilledObject::Gate>();
    Fixture f;
    f.object->delays = true;
    ChangeRecorder recorder;
    f.object->addObserver(&recorder, u"thumbnail"_s);

    busy.object->thumbnail();
    {
        std::unique_lock lock(busy.object->gate->mutex);
        // Waits until the busy draw is inside the gate, so the queue is certainly occupied before
        // the next render joins it. The predicate also covers a notification sent before this wait
        // began.
        busy.object->gate->changed.wait(lock, [&] { return busy.object->gate->entered; });
    }
    const QImage placeholder = f.object->thumbnail();
    // Must come while the gate is still closed; otherwise the render might already have started.
    f.object->abandonCacheRegeneration();
    {
        // The flag is set under the mutex, so the drawing thread cannot miss the change between
        // testing it and going to sleep.
        std::lock_guard lock(busy.object->gate->mutex);
        busy.object->gate->open = true;
    }
    busy.object->gate->changed.notify_all();
    f.object->waitForAllThumbnailRegenerationsToFinish();

    EXPECT_EQ(f.object->draws, 0);
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 0);
    // QImage compares contents here: with no render completed, the object answers with the same
    // placeholder as before.
    EXPECT_EQ(f.object->thumbnail(), placeholder);
    EXPECT_EQ(busy.object->draws, 1);
    f.object->removeObserver(&recorder, u"thumbnail"_s);
}

TEST(StyledObjectThumbnail, ObjectReleasedWhileItsRenderWaitsIsNotTouched)
{
    Fixture busy;
    busy.object->delays = true;
    busy.object->gate = std::make_shared<FilledObject::Gate>();
    busy.object->thumbnail();
    {
        std::unique_lock lock(busy.object->gate->mutex);
        busy.object->gate->changed.wait(lock, [&] { return busy.object->gate->entered; });
    }
    // Built by hand rather than with a Fixture, whose destructor would wait for the renders; this
    // test needs the object to go while its render is still queued.
    auto comic = makeModelObject<Comic>();
    auto doomed = makeModelObject<FilledObject>(comic.get(), Rect(0, 0, 10, 10), fullStyle());
    doomed->delays = true;
    // The object's own counter disappears with it, so the draws are also counted in a shared one
    // that the test keeps.
    const auto doomedDraws = std::make_shared<std::atomic<int>>(0);
    doomed->drawsSeen = doomedDraws;
    ChangeRecorder recorder;
    doomed->addObserver(&recorder, u"thumbnail"_s);
    doomed->thumbnail();
    doomed->removeObserver(&recorder, u"thumbnail"_s);
    const std::weak_ptr<FilledObject> watched = doomed;
    doomed.reset();  // gone before its render starts: the render finds nothing to do
    // Shows that the queued render holds no owning reference; with one, the object would still be
    // alive here.
    EXPECT_TRUE(watched.expired());
    {
        std::lock_guard lock(busy.object->gate->mutex);
        busy.object->gate->open = true;
    }
    busy.object->gate->changed.notify_all();
    // Waits on the busy object, since the other no longer exists to be asked.
    busy.object->waitForAllThumbnailRegenerationsToFinish();
    // Its render never drew it and announced no thumbnail; the busy one finished its own.
    EXPECT_EQ(doomedDraws->load(), 0);
    EXPECT_EQ(recorder.count(u"thumbnail"_s), 0);
    EXPECT_EQ(busy.object->draws, 1);
}
