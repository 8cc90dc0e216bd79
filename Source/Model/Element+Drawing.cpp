// How an element draws itself: the fixed order of its layers, the cached rendering of its
// cachable layers, strokes by line, dash or vector brush, and the reflection below it.
#include "Model/Element.h"

#include "Foundation/DWLRUTable.h"
#include "Foundation/DWPictureDecoder.h"
#include "Foundation/DrawingContext.h"
#include "Model/Comic.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/ThreeDPathRenderer.h"

#include "BrenkPathKit/DWVectorBrush.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPalette>

#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr float kSelectionWidth = 6.0f;
constexpr int kBrushStrokeType = 1;
// A single cached rendering larger than this is not kept: such an element draws directly.
constexpr qint64 kLargestCachedRenderingBytes = qint64(64) * 1024 * 1024;

Color colorValueOf(const QVariant& value)
{
    return value.canConvert<Color>() ? value.value<Color>() : Color::blackColor();
}

LineJoinStyle joinStyleOf(int value)
{
    switch (value) {
    case 1: return LineJoinStyle::Round;
    case 2: return LineJoinStyle::Bevel;
    default: return LineJoinStyle::Miter;
    }
}

LineCapStyle capStyleOf(int value)
{
    switch (value) {
    case 1: return LineCapStyle::Round;
    case 2: return LineCapStyle::Square;
    default: return LineCapStyle::Butt;
    }
}

QTransform qTransformOf(const AffineTransform& t)
{
    return t.toQTransform();
}

// The sheet's draw lock for a scope; nothing to lock without a sheet.
class SheetDrawLock
{
public:
    explicit SheetDrawLock(Sheet* sheet) : _sheet(sheet)
    {
        if (_sheet)
            _sheet->drawLock().lock();
    }
    ~SheetDrawLock()
    {
        if (_sheet)
            _sheet->drawLock().unlock();
    }
    SheetDrawLock(const SheetDrawLock&) = delete;
    SheetDrawLock& operator=(const SheetDrawLock&) = delete;

private:
    Sheet* _sheet;
};

// A cached rendering drawn through a turned (or otherwise non-pixel-aligned) transform is
// resampled on every repaint, which the raster engine spreads over its thread pool: during a
// drag that waking and waiting costs more than the drawing itself. The rendering as it falls
// on the device, over transparent pixels, is kept here instead; as long as the element moves by
// whole device pixels (a drag at any zoom keeps the same turn and the same fraction of a
// pixel) it is placed pixel for pixel. Source-over of the kept picture equals the resampled
// draw it stands for, the painter's clip and opacity applying at the placing.
struct TurnedRendering
{
    QImage picture;
    qint64 renderingKey = 0;   // the cached rendering it was made from
    QTransform fromLocal;      // the rendering's area, its top left at 0, to the picture's pixels
    QSizeF size;               // the rendering's area
};

using TurnedRenderingCache = DWLRUTable<quintptr, std::shared_ptr<const TurnedRendering>>;

constexpr int kTurnedRenderingCacheCapacity = 100;
constexpr std::size_t kTurnedRenderingCacheByteLimit = std::size_t(64) * 1024 * 1024;

TurnedRenderingCache& turnedRenderingCache()
{
    // Thread-safe by its own lock: worker threads draw too. Made once, never destroyed.
    static TurnedRenderingCache* cache = [] {
        auto* made = new TurnedRenderingCache(kTurnedRenderingCacheCapacity);
        made->setTotalCostLimit(kTurnedRenderingCacheByteLimit, [](const std::shared_ptr<const TurnedRendering>& t) {
            return t ? std::size_t(t->picture.sizeInBytes()) : std::size_t(0);
        });
        return made;
    }();
    return *cache;
}

bool sameTransform(const QTransform& a, const QTransform& b)
{
    // Float frames moved by whole pixels leave rounding noise far below what a pixel shows.
    constexpr double kLinear = 1e-6, kShift = 1e-3;
    return std::abs(a.m11() - b.m11()) <= kLinear && std::abs(a.m12() - b.m12()) <= kLinear
        && std::abs(a.m21() - b.m21()) <= kLinear && std::abs(a.m22() - b.m22()) <= kLinear
        && a.m13() == 0 && a.m23() == 0 && b.m13() == 0 && b.m23() == 0
        && std::abs(a.dx() - b.dx()) <= kShift && std::abs(a.dy() - b.dy()) <= kShift;
}

// Draws the rendering over bounds through the painter's transform from the element's kept
// turned picture, made first when there is none for this rendering and placement. Answers
// false when it cannot stand for the resampled draw (the caller draws that instead).
bool drawTurnedRendering(QPainter& painter, quintptr element, const QImage& rendering, const Rect& bounds,
                         const QTransform& toDevice, qint64 largestBytes)
{
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || PaintingState::blendMode(painter) != BlendMode::Normal || !toDevice.isAffine())
        return false;
    const QRect area = toDevice.mapRect(bounds.toQRectF()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (area.isEmpty() || qint64(area.width()) * area.height() * 4 > largestBytes)
        return false;
    // Relative to the rendering's own area, which moves with the element.
    const QTransform fromLocal = QTransform::fromTranslate(bounds.origin.x, bounds.origin.y) * toDevice
        * QTransform::fromTranslate(-area.x(), -area.y());
    const QSizeF size(bounds.size.width, bounds.size.height);
    TurnedRenderingCache& cache = turnedRenderingCache();
    std::shared_ptr<const TurnedRendering> turned = cache.objectForKey(element);
    if (!turned || turned->renderingKey != rendering.cacheKey() || turned->picture.size() != area.size()
        || turned->size != size || !sameTransform(turned->fromLocal, fromLocal)) {
        auto made = std::make_shared<TurnedRendering>();
        made->picture = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (made->picture.isNull())
            return false;
        made->picture.fill(Qt::transparent);
        {
            QPainter p(&made->picture);
            p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            p.setTransform(fromLocal);
            p.drawImage(QRectF(QPointF(0, 0), size), rendering);
        }
        made->renderingKey = rendering.cacheKey();
        made->fromLocal = fromLocal;
        made->size = size;
        turned = made;
        cache.setObject(turned, element);
    }
    drawAtDevicePosition(painter, turned->picture, area.topLeft());
    return true;
}

}  // namespace

void Element::_forgetTurnedRendering(const Element* element)
{
    if (element)
        turnedRenderingCache().removeObjectForKey(quintptr(element));
    else
        turnedRenderingCache().clear();
}

// ============================================================================================
// What may be cached
// ============================================================================================

bool Element::canCache() const
{
    const ElementContext* container = context();
    if (container && static_cast<const Element*>(container) != this && container->canCache())
        return false;
    // Preview comics (which announce no changes) never keep renderings.
    const Comic* owner = comic();
    if (owner && !owner->shouldNotifyAllChanges())
        return false;
    return true;
}

bool Element::canCacheShadow() const
{
    return true;
}

bool Element::fastRedraw() const
{
    const int state = DrawingContext::sharedDrawingContext()->state();
    return (state == DrawingContext::Resizing || state == DrawingContext::BendingOutline) && isSelfOrContextSelected();
}

Rect Element::_drawingBounds() const
{
    QStringList fragments = styleFragments();
    fragments.removeAll(StyleFragmentReflection);
    // Room for the selection outline and antialiasing around the grown frame.
    return InsetRect(boundsOfUntransformedFrameWithStyles(fragments), -kSelectionWidth, -kSelectionWidth);
}

bool Element::_isGeneratingOwnCaches() const
{
    return StyledObject::isGeneratingCaches();
}

// ============================================================================================
// Drawing
// ============================================================================================

void Element::draw(QPainter& painter)
{
    SheetDrawLock lock(sheet());
    try {
        const Comic* owner = comic();
        bool useCache = !(owner && owner->isTheme()) && canCache() && PaintingState::isDrawingToScreen(painter)
            && !fastRedraw();
        const Sheet* s = sheet();
        if (useCache && s && s->isGeneratingContentCache() && !cachedRepresentation().isNull())
            useCache = cachedZoomLevel() >= 0.9f * s->cachedImageScale();
        {
            PaintingStateSaver saver(painter);
            if (!_isGeneratingOwnCaches() && angle() != 0)
                painter.setTransform(qTransformOf(transformToRotateByDegrees(angle(), center())), true);
            drawSelectionIfNeeded(painter);
            bool grouped = _applyComposite(painter);
            if (!canCacheShadow())
                grouped = applyShadow(painter) || grouped;
            const bool defocused = defocusIfNeeded(painter);
            if (grouped || defocused) {
                TransparencyLayer layer(painter, _drawingBounds());
                drawElementUsingCache(layer.painter(), useCache);
            } else {
                drawElementUsingCache(painter, useCache);
            }
        }
        if (boolValueForKey(StyleReflectionEnabled)) {
            PaintingStateSaver saver(painter);
            _applyComposite(painter);
            QStringList fragments = styleFragments();
            fragments.removeAll(StyleFragmentReflection);
            const Rect turned = boundsOfTransformedFrameWithStyles(fragments);
            TransparencyLayer layer(painter, OffsetRect(turned, 0, turned.size.height + float(intValueForKey(StyleReflectionOffset))));
            drawReflection(layer.painter());
        }
    } catch (const std::exception& exception) {
        // The element's drawing ends here; the sheet goes on with the next one.
        logFailure(u"Drawing %1 failed: %2"_s.arg(description(), QString::fromUtf8(exception.what())));
    }
}

void Element::_drawCachableAspectsDirectly(QPainter& painter, bool withShadow, bool withUncachable)
{
    if (withShadow) {
        applyShadow(painter);
        TransparencyLayer layer(painter, _drawingBounds());
        drawCachableAspects(layer.painter());
        if (withUncachable)
            drawUncachableAspects(layer.painter());
        return;
    }
    drawCachableAspects(painter);
    if (withUncachable)
        drawUncachableAspects(painter);
}

void Element::drawElementUsingCache(QPainter& painter, bool useCache)
{
    const bool withShadow = canCacheShadow() && boolValueForKey(StyleShadowEnabled);
    if (!useCache) {
        PaintingStateSaver saver(painter);
        _drawCachableAspectsDirectly(painter, withShadow, true);
        return;
    }

    QStringList fragments = styleFragments();
    fragments.removeAll(StyleFragmentReflection);
    if (!fragments.contains(StyleFragmentShadow))
        fragments.append(StyleFragmentShadow);
    const Rect bounds = boundsOfUntransformedFrameWithStyles(fragments);
    // The rendering is sized and placed in device pixels through the painter's transform.
    const QTransform toDevice = devicePixelTransform(painter);
    const double scaleX = std::hypot(toDevice.m11(), toDevice.m12());
    const double scaleY = std::hypot(toDevice.m21(), toDevice.m22());
    const int width = int(std::ceil(bounds.size.width * scaleX - 1e-3));
    const int height = int(std::ceil(bounds.size.height * scaleY - 1e-3));
    const float viewScale = _viewScale();
    const Sheet* s = sheet();
    const bool forContentsImage = s && s->isGeneratingContentCache();

    QImage rendering = cachedRepresentation();
    bool madeNow = false;
    // Made for another zoom or size (and not kept for the contents image's 0.9 rule): made again.
    if (!rendering.isNull() && !forContentsImage && rendering.size() != QSize(width, height))
        rendering = QImage();
    if (rendering.isNull() && !forContentsImage
        && DrawingContext::sharedDrawingContext()->state() == DrawingContext::Resizing) {
        // While a resize changes the element's size on every step, a rendering made now would
        // be drawn once and thrown away: the element is drawn straight instead, sparing a
        // picture of its size made, cleared and resampled onto the view per step. The rendering
        // is made again on the first draw after the resize.
        PaintingStateSaver saver(painter);
        _drawCachableAspectsDirectly(painter, withShadow, true);
        return;
    }
    if (rendering.isNull()) {
        const bool cannotMake = isGeneratingCaches() || viewScale <= 0 || width <= 0 || height <= 0
            || bounds.size.width <= 0 || bounds.size.height <= 0
            || qint64(width) * height * 4 > kLargestCachedRenderingBytes;
        if (!cannotMake) {
            rendering = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
            if (rendering.isNull())
                logFailure(u"Couldn't make a cached rendering of %1 x %2"_s.arg(width).arg(height));
        }
        if (rendering.isNull()) {
            {
                PaintingStateSaver saver(painter);
                _drawCachableAspectsDirectly(painter, withShadow, false);
            }
            drawUncachableAspects(painter);
            return;
        }
        rendering.fill(Qt::transparent);
        bool showsStandIns = false;
        {
            QPainter layerPainter(&rendering);
            // Made for a canvas paint that does not wait for photos, the rendering does not
            // either; one showing stand-ins is drawn this once and not kept, so that the paint
            // after the photos are decoded makes it again.
            std::optional<DWPictureDecoder::DeferringScope> deferring;
            if (DWPictureDecoder::DeferringScope::current(painter))
                deferring.emplace(layerPainter);
            layerPainter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            PaintingState::setDrawingToScreen(layerPainter, true);
            layerPainter.scale(width / double(bounds.size.width), height / double(bounds.size.height));
            layerPainter.translate(-bounds.origin.x, -bounds.origin.y);
            if (withShadow) {
                // The rendering is turned with the element: its shadow is turned back first.
                applyShadowWithAngle(layerPainter, -globalAngle());
                TransparencyLayer layer(layerPainter);
                drawCachableAspects(layer.painter());
            } else {
                drawCachableAspects(layerPainter);
            }
            PaintingState::forget(layerPainter);
            showsStandIns = deferring && deferring->standIns() > 0;
        }
        if (!showsStandIns) {
            setCachedZoomLevel(viewScale);
            setCachedRepresentation(rendering);
        }
        madeNow = true;
    }

    {
        PaintingStateSaver saver(painter);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        if (toDevice.type() <= QTransform::TxScale && toDevice.m11() > 0 && toDevice.m22() > 0
            && rendering.size() == QSize(width, height)) {
            // Placed at whole device pixels, so that it maps pixel for pixel (a plain copy).
            const QRectF onDevice = toDevice.mapRect(bounds.toQRectF());
            drawAtDevicePosition(painter, rendering, QPoint(int(std::lround(onDevice.x())), int(std::lround(onDevice.y()))));
        } else if (madeNow || forContentsImage
                   || !drawTurnedRendering(painter, quintptr(this), rendering, bounds, toDevice,
                                           kLargestCachedRenderingBytes)) {
            // A rendering just made may be made again before the next repaint (a resize, a
            // restyle): it is resampled once rather than kept a second time turned.
            painter.drawImage(bounds.toQRectF(), rendering);
        }
    }
    drawUncachableAspects(painter);
}

void Element::drawCachableAspects(QPainter& painter)
{
    draw3DEffect(painter);
    drawFill(painter);
    drawStroke(painter);
}

void Element::drawUncachableAspects(QPainter&) {}

void Element::drawElementPopOut(QPainter&) {}

void Element::drawPopOut(QPainter& painter)
{
    SheetDrawLock lock(sheet());
    PaintingStateSaver saver(painter);
    if (!_isGeneratingOwnCaches() && angle() != 0)
        painter.setTransform(qTransformOf(transformToRotateByDegrees(angle(), center())), true);
    _applyComposite(painter);
    defocusIfNeeded(painter);
    TransparencyLayer layer(painter);
    drawElementPopOut(layer.painter());
}

void Element::draw3DEffect(QPainter& painter)
{
    if (!boolValueForKey(StyleThreeDEnabled))
        return;
    if (const std::shared_ptr<ThreeDPathRenderer> renderer = threeDRenderer())
        renderer->draw(painter);
}

void Element::drawStroke(QPainter& painter)
{
    drawStrokeWithPath(painter, _outlinePath(), colorValueOf(valueForKey(StyleStrokeColor)),
                       floatValueForKey(StyleStrokeWidth));
}

void Element::drawStrokeWithPath(QPainter& painter, BezierPath path, const Color& color, float width)
{
    if (!boolValueForKey(StyleStrokeEnabled))
        return;
    if (intValueForKey(StyleStrokeType) == kBrushStrokeType) {
        if (fastRedraw()) {
            // While resizing or bending, a plain line of half the width stands in for the brush.
            path.setLineWidth(width * 0.5f);
        } else {
            const std::shared_ptr<DWVectorBrush> shared =
                ResourcesManager::sharedResourcesManager().brushForResourceUUID(valueForKey(StyleStrokeBrushID).toString());
            if (!shared)
                return;
            // The registry's brush is shared: per-use values go on a copy.
            const std::shared_ptr<DWVectorBrush> brush = shared->copy();
            brush->setStartOffset(floatValueForKey(StyleStrokeBrushStart));
            brush->setWidth(width);
            if (boolValueForKey(StyleStrokeBrushNoColor))
                brush->fillPath(painter, path);
            else
                brush->fillPath(painter, path, color);
            return;
        }
    } else {
        path.setLineJoinStyle(joinStyleOf(intValueForKey(StyleStrokeJoinStyle)));
        path.setLineCapStyle(capStyleOf(intValueForKey(StyleStrokeCapStyle)));
        path.setLineWidth(width);
        const QVariant dashID = valueForKey(StyleStrokeDashID);
        if (!dashID.toString().isEmpty()) {
            const QList<int> dash = ResourcesManager::sharedResourcesManager().dashForResourceUUID(dashID.toString());
            if (!dash.isEmpty()) {
                std::vector<float> pattern(dash.begin(), dash.end());
                path.setLineDash(pattern.data(), int(pattern.size()), 0);
            }
        }
    }
    PaintingStateSaver saver(painter);
    painter.setPen(QPen(color.toQColor()));
    path.stroke(painter);
}

void Element::drawSelectionIfNeeded(QPainter& painter)
{
    DrawingContext* shared = DrawingContext::sharedDrawingContext();
    if (!_isSelected() || isGeneratingCaches() || !PaintingState::isDrawingToScreen(painter)
        || shared->state() != DrawingContext::NoInteraction || shared->printing())
        return;
    const float scale = _viewScale();
    BezierPath outline = _outlinePath();
    // One constant width on the screen above zoom 1.
    outline.setLineWidth(scale > 1.0f ? kSelectionWidth / scale : kSelectionWidth);
    outline.setLineJoinStyle(LineJoinStyle::Round);
    const QColor color = locked() ? Color::purpleColor().toQColor()
                                  : QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(color));
    outline.stroke(painter);
}

bool Element::_applyComposite(QPainter& painter)
{
    // "composite_enabled" is not consulted: stored documents rely on the mode and opacity alone.
    const int mode = intValueForKey(StyleCompositeMode);
    const float opacity = floatValueForKey(StyleCompositeOpacity);
    if (mode == 0 && opacity >= 1.0f)
        return false;
    painter.setOpacity(std::clamp(opacity, 0.0f, 1.0f));
    const bool known = mode >= int(BlendMode::Normal) && mode <= int(BlendMode::PlusLighter);
    PaintingState::setBlendMode(painter, known ? BlendMode(mode) : BlendMode::Normal);
    return true;
}

bool Element::defocusIfNeeded(QPainter& painter)
{
    if (isGeneratingCaches() || !PaintingState::isDrawingToScreen(painter))
        return false;
    if (_isFocused())
        return false;
    QColor grey = Color::grayColor().toQColor();
    grey.setAlphaF(0.5f);
    painter.fillPath(_outlinePath().toQPainterPath(), grey);
    PaintingState::setBlendMode(painter, BlendMode::Lighten);
    painter.setOpacity(0.5);
    return true;
}

void Element::drawReflection(QPainter& painter)
{
    if (_generatingFrameContentsCache || _generatingImageToReflect || !boolValueForKey(StyleReflectionEnabled))
        return;
    const std::shared_ptr<DWImage> source = imageToReflect();
    QStringList fragments = styleFragments();
    fragments.removeAll(StyleFragmentReflection);
    const Rect untransformed = boundsOfUntransformedFrameWithStyles(fragments);
    const Rect transformed = boundsOfTransformedFrameWithStyles(fragments);
    const float length = std::clamp(floatValueForKey(StyleReflectionLength), 0.0f, 1.0f);
    const int offset = intValueForKey(StyleReflectionOffset);
    const float opacity = floatValueForKey(StyleReflectionOpacity);
    const int width = int(std::ceil(transformed.size.width));
    const int height = int(std::ceil(transformed.size.height));
    if (width <= 0 || height <= 0)
        return;

    // The element as it shows (turned by its angle) over its turned bounds.
    QImage reflection(width, height, QImage::Format_ARGB32_Premultiplied);
    if (reflection.isNull())
        return;
    reflection.fill(Qt::transparent);
    if (source) {
        QPainter p(&reflection);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.translate(transformed.size.width / 2, transformed.size.height / 2);
        p.rotate(angle());
        p.translate(-untransformed.size.width / 2, -untransformed.size.height / 2);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        source->drawInRect(p, Rect(0, 0, untransformed.size.width, untransformed.size.height),
                           CompositingOperation::Copy, 1.0f);
    }
    // Mirrored: the element's lower edge meets the reflection's upper edge.
    reflection = reflection.mirrored(false, true);
    // Only the band next to the element is kept, fading out away from it.
    const int band = int(std::ceil(length * transformed.size.height - 1e-3));
    {
        QPainter p(&reflection);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, 0, std::max(1e-3f, length * transformed.size.height));
        fade.setColorAt(0, QColor(255, 255, 255, 255));
        fade.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, 0, width, band), fade);
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.fillRect(QRectF(0, band, width, height - band), Qt::transparent);
    }
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setOpacity(painter.opacity() * std::clamp(opacity, 0.0f, 1.0f));
    painter.drawImage(QRectF(transformed.origin.x, transformed.origin.y + transformed.size.height + offset,
                             transformed.size.width, transformed.size.height),
                      reflection);
}
