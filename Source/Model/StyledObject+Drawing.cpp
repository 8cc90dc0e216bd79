// Fills, the drop shadow, off-screen renderings, the reflection image and thumbnails of
// styled objects.
#include "Model/StyledObject.h"

#include "Foundation/OperationQueue+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Threads/MainThread.h"
#include "Platform/Threads/OperationQueue.h"
#include "Styles/DWGradient.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QPainterPath>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

const QString ThumbnailKey = u"thumbnail"_s;
constexpr int kThumbnailPlaceholderSize = 64;

// The queue every delaying object renders its thumbnail on: one render at a time, made on first
// use and kept for the life of the process.
std::atomic<OperationQueue*> thumbnailsQueuePointer{nullptr};

// The function-local static makes the queue once even when several threads ask first. The pointer
// is published separately so that abandonCacheRegeneration and the wait below can look for a queue
// without creating one.
OperationQueue& thumbnailsQueue()
{
    static OperationQueue* const queue = [] {
        auto* made = new OperationQueue(1);
        stopQueueWithApplication(*made);
        thumbnailsQueuePointer.store(made);
        return made;
    }();
    return *queue;
}

// Takes the object's drawing lock for a scope, so every way out releases it.
class RenderLock
{
public:
    explicit RenderLock(StyledObject& object) : _object(object) { _object._lock(); }
    ~RenderLock() { _object._unlock(); }
    RenderLock(const RenderLock&) = delete;
    RenderLock& operator=(const RenderLock&) = delete;

private:
    StyledObject& _object;
};

// Sets a generating flag for a scope.
class GeneratingFlag
{
public:
    // The destructor stores false rather than the earlier value, so two scopes on the same flag
    // must not be nested: the inner one would clear it for the outer.
    explicit GeneratingFlag(std::atomic<bool>& flag) : _flag(flag) { _flag = true; }
    ~GeneratingFlag() { _flag = false; }
    GeneratingFlag(const GeneratingFlag&) = delete;
    GeneratingFlag& operator=(const GeneratingFlag&) = delete;

private:
    std::atomic<bool>& _flag;
};

// A value that holds no Color becomes black. A negative alpha keeps the colour's own opacity; any
// other replaces it, clamped to 0 ... 1, so 1.5 gives an opaque colour.
QColor colorOf(const QVariant& value, float alpha = -1)
{
    QColor color = value.canConvert<Color>() ? value.value<Color>().toQColor() : QColor(Qt::black);
    if (alpha >= 0)
        color.setAlphaF(std::clamp(alpha, 0.0f, 1.0f));
    return color;
}

// Draws the picture into the rectangle, or tiles the clip with it for the tiled placement.
void placePicture(QPainter& painter, DWImage& picture, const Rect& rect, bool tiled,
                  CompositingOperation operation)
{
    if (tiled)
        picture.tileWithRect(painter, rect, operation, 1.0f);
    else
        picture.drawInRect(painter, rect, operation, 1.0f);
}

// The one image mode in which the rectangle is a single tile to repeat, not the area to cover, so
// the fills must not clip to it.
constexpr int kTiledPlacement = 4;

}  // namespace

// ============================================================================================
// Fills
// ============================================================================================

void StyledObject::drawFill(QPainter& painter)
{
    drawFillWithPath(painter, _outlinePath());
}

// Draws nothing when the fill is off or its type is none of 0 to 4. The caller's clip comes back
// on return, whichever branch ran.
void StyledObject::drawFillWithPath(QPainter& painter, const BezierPath& path)
{
    if (!boolValueForKey(StyleFillEnabled))
        return;
    // The picture fills clip; the restore takes their clips away again.
    PaintingStateSaver saver(painter);
    switch (intValueForKey(StyleFillType)) {
    case 0:
        painter.fillPath(path.toQPainterPath(), colorOf(valueForKey(StyleFillColor)));
        break;
    case 1: {
        // A value that is not a DWGradient leaves the path unfilled; there is no fallback colour.
        const auto gradient = std::dynamic_pointer_cast<DWGradient>(sharedObjectFromVariant(valueForKey(StyleFillGradient)));
        if (gradient)
            gradient->fillPath(painter, path);
        break;
    }
    case 2:
        _fillPathWithImage(painter, path);
        break;
    case 3:
        _fillPathWithColorizedImage(painter, path);
        break;
    case 4:
        _fillPathWithTintedImage(painter, path);
        break;
    default:
        break;
    }
}

// Modes 0 and 1 fit the picture to the path's bounds, while mode 2 takes the object's frame
// whatever the path is. For a 40 x 20 picture and bounds centred on (100, 50), mode 3 starts at
// (80, 40) to centre it, and the tiled mode puts the corner of its first tile on (100, 50). An
// unknown mode places the picture at the origin in its own size.
Rect StyledObject::_imageFillRectForSize(Size size, const BezierPath& path) const
{
    const Rect bounds = path.bounds();
    const Point centre = DWCenterOfRect(bounds);
    switch (intValueForKey(StyleFillImageMode)) {
    case 0:
        return DWFitRectInRect(Rect(ZeroPoint, size), bounds, false);
    case 1:
        return DWFitRectInRect(Rect(ZeroPoint, size), bounds, true);
    case 2:
        return frame();
    case 3:
        return Rect(centre.x - size.width * 0.5f, centre.y - size.height * 0.5f, size.width, size.height);
    case kTiledPlacement:
        return Rect(centre, size);
    default:
        return Rect(ZeroPoint, size);
    }
}

// Leaves its clips on the painter: the path and, unless tiled, the picture's rectangle. A caller
// needs its own saved state around it, as drawFillWithPath has. Without a picture it returns
// before clipping.
void StyledObject::_fillPathWithImage(QPainter& painter, const BezierPath& path)
{
    // Pictures of the registry draw upright into our y-down painters as they are.
    const std::shared_ptr<DWImage> picture =
        ResourcesManager::sharedResourcesManager().imageForResourceUUID(valueForKey(StyleFillImageID).toString());
    if (!picture)
        return;
    const Rect rect = _imageFillRectForSize(picture->size(), path);
    painter.setClipPath(path.toQPainterPath(), Qt::IntersectClip);
    // Tiling returns before the second clip, which would leave only the one tile at the centre
    // visible.
    if (intValueForKey(StyleFillImageMode) == kTiledPlacement) {
        picture->tileWithRect(painter, rect, CompositingOperation::SourceOver, 1.0f);
        return;
    }
    painter.setClipRect(rect.toQRectF(), Qt::IntersectClip);
    picture->drawInRect(painter, rect, CompositingOperation::SourceOver, 1.0f);
}

void StyledObject::_fillPathWithTintedImage(QPainter& painter, const BezierPath& path)
{
    _fillPathWithImage(painter, path);
    // The clips of _fillPathWithImage still hold, so the tint covers only the part of the path
    // inside the picture's rectangle, or the whole path for a tiled picture. When the picture is
    // missing no clip was set and the tint fills the whole path.
    painter.fillPath(path.toQPainterPath(),
                     colorOf(valueForKey(StyleFillColor), floatValueForKey(StyleFillImageTintOpacity)));
}

// On the screen the colour and the picture are combined on the painter itself by compositing
// modes; for other output a colourised copy of the picture is made first and drawn with plain
// SourceOver.
void StyledObject::_fillPathWithColorizedImage(QPainter& painter, const BezierPath& path)
{
    const std::shared_ptr<DWImage> picture =
        ResourcesManager::sharedResourcesManager().imageForResourceUUID(valueForKey(StyleFillImageID).toString());
    if (!picture)
        return;
    const bool tiled = intValueForKey(StyleFillImageMode) == kTiledPlacement;
    // The rounded rectangle serves as clip and as target of each picture pass, so the passes cover
    // the same area.
    const Rect rect = IntegralRect(_imageFillRectForSize(picture->size(), path));
    const QPainterPath outline = path.toQPainterPath();
    painter.setClipPath(outline, Qt::IntersectClip);
    if (!tiled)
        painter.setClipRect(rect.toQRectF(), Qt::IntersectClip);
    const QVariant color = valueForKey(StyleFillColor);
    if (PaintingState::isDrawingToScreen(painter)) {
        // The 0.5 replaces the colour's own opacity. The order counts: the picture darkens this
        // colour, and only then is the result cut to the picture's coverage.
        painter.fillPath(outline, colorOf(color, 0.5f));
        placePicture(painter, *picture, rect, tiled, CompositingOperation::PlusDarker);
        // Keeps the result only where the picture has coverage.
        placePicture(painter, *picture, rect, tiled, CompositingOperation::DestinationIn);
        return;
    }
    const Color tint = color.canConvert<Color>() ? color.value<Color>() : Color::blackColor();
    const std::shared_ptr<DWImage> colorized = picture->colorizeWithColor(tint);
    if (colorized)
        placePicture(painter, *colorized, rect, tiled, CompositingOperation::SourceOver);
}

// ============================================================================================
// Shadow
// ============================================================================================

float StyledObject::_viewScale() const
{
    // An object without a comic, or a comic without view settings, counts as shown at scale 1.
    const Comic* owner = comic();
    const std::shared_ptr<ViewSettings> settings = owner ? owner->viewSettings() : nullptr;
    return settings ? settings->scale() : 1.0f;
}

// Answers whether a shadow was set. It stays on the painter afterwards, so the caller must save
// and restore the state around it. Offset and blur are multiplied by the view scale: an offset of
// 4 at scale 2 becomes 8.
bool StyledObject::applyShadowWithAngle(QPainter& painter, float angle)
{
    if (!boolValueForKey(StyleShadowEnabled))
        return false;
    const float scale = _viewScale();
    // The style's offset runs in the object's own y-down terms; turned by the angle the same
    // way the element's rotation turns, so a rendering turned by the element's angle after a
    // shadow turned by minus it casts the shadow where a direct drawing does.
    const double radians = double(angle) * M_PI / 180.0;
    const double dx = double(floatValueForKey(StyleShadowXOffset)) * scale;
    const double dy = double(floatValueForKey(StyleShadowYOffset)) * scale;
    // A plain rotation of the offset: (10, 0) with an angle of 90 becomes (0, 10), so a shadow to
    // the right turns into one pointing down.
    QPointF offset(dx * std::cos(radians) - dy * std::sin(radians), dx * std::sin(radians) + dy * std::cos(radians));
    // Shadows lie in device pixels: a painter drawing y up (mirrored) casts them the other way.
    if (painter.deviceTransform().determinant() < 0)
        offset.setY(-offset.y());
    Shadow shadow;
    shadow.offset = offset;
    shadow.blurRadius = floatValueForKey(StyleShadowBlurRadius) * scale;
    shadow.color = colorOf(valueForKey(StyleShadowColor), floatValueForKey(StyleShadowOpacity));
    PaintingState::setShadow(painter, shadow);
    return true;
}

// ============================================================================================
// Off-screen renderings and the reflection image
// ============================================================================================

namespace {

// Draws into the picture through its focus; the focus ends on every way out.
template <typename Draw>
bool drawIntoPicture(DWImage& image, Draw&& drawing)
{
    // Without a painter the drawing is not run and false is returned; the callers then give up
    // their image.
    QPainter* painter = image.lockFocus();
    if (!painter)
        return false;
    // As a destructor this also runs when the drawing throws, which _regenerateThumbnail relies on
    // when it catches the exception. The painter's state is forgotten first, while the focus that
    // provides the painter still lasts.
    struct FocusEnd
    {
        DWImage& image;
        QPainter& painter;
        ~FocusEnd()
        {
            PaintingState::forget(painter);
            image.unlockFocus();
        }
    } focusEnd{image, *painter};
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Thumbnails and reflections are screen renderings, made without decorations.
    PaintingState::setDrawingToScreen(*painter, true);
    drawing(*painter);
    return true;
}

}  // namespace

std::shared_ptr<DWImage> StyledObject::_regenerateCachedImageWithRect(const Rect& rect)
{
    if (rect.size.width < 1.0f || rect.size.height < 1.0f)
        return nullptr;
    auto image = std::make_shared<DWImage>(rect.size);
    const bool drawn = drawIntoPicture(*image, [&](QPainter& painter) {
        PaintingStateSaver saver(painter);
        // Moves the rectangle's corner to the picture's corner: for an origin of (20, -10)
        // everything shifts by (-20, 10).
        painter.translate(-rect.origin.x, -rect.origin.y);
        draw(painter);
    });
    if (!drawn)
        return nullptr;
    const float scale = cachedImageScale();
    if (scale == 1.0f)
        return image;
    const Size scaledSize(rect.size.width * scale, rect.size.height * scale);
    if (scaledSize.width < 1.0f || scaledSize.height < 1.0f)
        return nullptr;
    auto scaled = std::make_shared<DWImage>(scaledSize);
    if (!drawIntoPicture(*scaled, [&](QPainter& painter) {
            image->drawInRect(painter, Rect(ZeroPoint, scaledSize), CompositingOperation::SourceOver, 1.0f);
        }))
        return nullptr;
    return scaled;
}

// Renders on the calling thread when the cache is marked stale. The mutex is taken only
// afterwards, because _regenerateImageToReflect locks it too. The shared pointer returned keeps
// its image alive even if another thread replaces the member meanwhile.
std::shared_ptr<DWImage> StyledObject::imageToReflect()
{
    if (_regenerateCachedImages)
        regenerateCachedImages();
    std::lock_guard lock(_imageToReflectMutex);
    return _imageToReflect;
}

void StyledObject::regenerateCachedImages()
{
    // Cleared before rendering, so a change that marks the image stale during the rendering is not
    // lost and leads to another one.
    _regenerateCachedImages = false;
    if (boolValueForKey(StyleReflectionEnabled)) {
        GeneratingFlag generating(_generatingImageToReflect);
        _regenerateImageToReflect();
    }
    // The next thumbnail renders anew. The thumbnail lives on the main thread.
    if (MainThread::isMainThread()) {
        _thumbnail = QImage();
    } else {
        // The posted call holds the object only weakly, so it neither prolongs its life nor
        // touches it once it is gone. For an object that no shared_ptr owns nothing is posted.
        const std::weak_ptr<Object> weak = weak_from_this();
        if (!weak.expired())
            MainThread::performAsync([weak] {
                if (const auto object = std::dynamic_pointer_cast<StyledObject>(weak.lock()))
                    object->_thumbnail = QImage();
            });
    }
}

void StyledObject::_regenerateImageToReflect()
{
    QStringList fragments = styleFragments();
    // Without the reflection fragment the bounds leave out the room the reflection itself would
    // take, so the image covers just what is to be mirrored.
    fragments.removeAll(StyleFragmentReflection);
    const Rect bounds = boundsOfUntransformedFrameWithStyles(fragments);
    // Rendered before the lock is taken, so that readers in imageToReflect wait only for the
    // pointer to be exchanged.
    std::shared_ptr<DWImage> image = _regenerateCachedImageWithRect(bounds);
    std::lock_guard lock(_imageToReflectMutex);
    _imageToReflect = std::move(image);
}

// ============================================================================================
// Thumbnails
// ============================================================================================

QImage StyledObject::thumbnail()
{
    // A kept picture is answered first, and that may be the placeholder. An object that delays
    // gets the placeholder now and the real picture later from the queue; any other object is
    // rendered before this method returns.
    if (!_thumbnail.isNull())
        return _thumbnail;
    if (shouldDelayThumbnail()) {
        QImage placeholder(kThumbnailPlaceholderSize, kThumbnailPlaceholderSize, QImage::Format_ARGB32_Premultiplied);
        placeholder.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the placeholder is stored and shared.
            QPainter painter(&placeholder);
            const Rect frameRect = frame();
            const Rect box(0, 0, kThumbnailPlaceholderSize, kThumbnailPlaceholderSize);
            // An empty frame has no proportions to fit, so the placeholder then takes the whole 64
            // x 64 box.
            drawPlaceholderInRect(painter, frameRect.size.width > 0 && frameRect.size.height > 0
                                               ? DWFitRectInRect(frameRect, box, false)
                                               : box);
        }
        // Storing the placeholder does two jobs: further calls return it instead of queueing
        // another render, and _updateThumbnail sees a picture already handed out and announces its
        // replacement.
        _thumbnail = placeholder;
        // The worker holds the object while it renders; the last release then happens on the
        // main thread, where teardown belongs.
        const std::weak_ptr<Object> weak = weak_from_this();
        StyledObject* target = this;
        // An object without a shared owner cannot be held by the worker, which then uses the bare
        // pointer; whoever owns it must keep it alive until the operation has run or was
        // cancelled. The address passed along with the block is the key by which
        // abandonCacheRegeneration finds it.
        const bool shared = !weak.expired();
        thumbnailsQueue().addOperationWithBlock(
            [weak, target, shared] {
                if (!shared) {
                    target->_regenerateThumbnail();
                    return;
                }
                // An object released while its render was still waiting is skipped here.
                std::shared_ptr<Object> strong = weak.lock();
                if (!strong)
                    return;
                target->_regenerateThumbnail();
                MainThread::performAsync([strong = std::move(strong)]() mutable { strong.reset(); });
            },
            QueuePriority::VeryLow, static_cast<const void*>(this));
        return _thumbnail;
    }
    _regenerateThumbnail();
    return _thumbnail;
}

// Runs on the worker or on the main thread. The abandon flag is read at the start and, on a
// worker, again after rendering, so an object being given up does not wait for the main thread to
// store a picture nobody wants.
void StyledObject::_regenerateThumbnail()
{
    if (_shouldAbandonCachedImageRegeneration)
        return;
    std::shared_ptr<DWImage> image;
    {
        RenderLock lock(*this);
        GeneratingFlag generating(_generatingThumbnail);
        try {
            // A failed drawing is logged and goes on as a null image. _updateThumbnail then
            // empties the thumbnail, so the next request tries again.
            image = _regenerateCachedImageWithRect(redrawRect());
        } catch (const std::exception& exception) {
            logFailure(u"Thumbnail of %1 failed: %2"_s.arg(description(), QString::fromUtf8(exception.what())));
            image.reset();
        }
    }
    // The result crosses to the main thread only after the lock is released.
    if (_shouldAbandonCachedImageRegeneration && !MainThread::isMainThread())
        return;
    // The call blocks until the main thread has stored the result, which is why the local image
    // can be captured by reference. With the render lock still held, a main thread waiting to draw
    // this object and this worker would wait for each other.
    MainThread::performAndWait([this, &image] { _updateThumbnail(image); });
}

void StyledObject::_updateThumbnail(const std::shared_ptr<DWImage>& image)
{
    // Only the replacement of a picture already handed out by a delaying object is announced. In
    // the direct case thumbnail() returns the result to its caller, so no notice is sent.
    const bool announce = shouldDelayThumbnail() && !_thumbnail.isNull();
    if (announce)
        willChangeValueForKey(ThumbnailKey);
    // The assignment must stay between the two notices, so that observers are told before the old
    // value goes and after the new one is in place.
    _thumbnail = image ? image->nsImage() : QImage();
    if (announce)
        didChangeValueForKey(ThumbnailKey);
}

void StyledObject::abandonCacheRegeneration()
{
    // The flag is set before the queue is cleared, so an operation that starts in between returns
    // at its first check. Loading the pointer avoids making a queue merely to cancel on it.
    _shouldAbandonCachedImageRegeneration = true;
    if (OperationQueue* queue = thumbnailsQueuePointer.load())
        cancelAllOperationsWithTarget(*queue, static_cast<const void*>(this));
}

// Waits for the whole queue, not just this object's render, in at most 100 rounds of about 0.1 s,
// some 10 s in all. It returns in the same way when time runs out, so a return does not prove that
// the renders are done.
void StyledObject::waitForAllThumbnailRegenerationsToFinish()
{
    for (int round = 0; round < 100; ++round) {
        OperationQueue* queue = thumbnailsQueuePointer.load();
        if (!queue || allOperationsHaveFinished(*queue))
            return;
        if (MainThread::isMainThread()) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
            while (std::chrono::steady_clock::now() < until) {
                // A worker finishing a thumbnail blocks until the main thread runs its update. If
                // this thread only slept, that worker could not end and the wait would use up its
                // full time.
                MainThread::runPendingCalls();
                if (QCoreApplication::instance())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (allOperationsHaveFinished(*queue))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } else {
            // Other threads have no calls to serve for the workers, so sleeping between checks is
            // enough.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
}
