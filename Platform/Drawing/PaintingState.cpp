#include "Platform/Drawing/PaintingState.h"

#include "Platform/Core/Log.h"
#include "Platform/Imaging/SeparableGaussian.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

struct Extras
{
    Shadow shadow;
    BlendMode blendMode = BlendMode::Normal;
    std::optional<bool> drawingToScreen;
};

// Which device a painter draws on. A picture made after another one died may sit at the same
// address (a loop rendering into a picture on the stack, one test after another), so pictures are
// also told apart by the serial number Qt gives each new picture's data.
struct DeviceIdentity
{
    const QPaintDevice* device = nullptr;
    qint64 serial = 0;
    friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};

DeviceIdentity identityOf(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return {};
    switch (device->devType()) {
    case QInternal::Image: return {device, static_cast<const QImage*>(device)->cacheKey() >> 32};
    case QInternal::Pixmap: return {device, static_cast<const QPixmap*>(device)->cacheKey() >> 32};
    default: return {device, 0};
    }
}

struct Entry
{
    DeviceIdentity device;
    std::vector<Extras> stack{Extras()};
};

thread_local std::unordered_map<const QPainter*, Entry> extrasByPainter;

// The painter's entry; one left behind by an earlier painter at the same address (on another
// device) starts over.
Entry& entryFor(const QPainter& painter)
{
    Entry& entry = extrasByPainter[&painter];
    const DeviceIdentity device = identityOf(painter);
    if (!(entry.device == device)) {
        entry = Entry();
        entry.device = device;
    }
    return entry;
}

const Extras* currentExtras(const QPainter& painter)
{
    const auto found = extrasByPainter.find(&painter);
    if (found == extrasByPainter.end() || !(found->second.device == identityOf(painter)))
        return nullptr;
    return &found->second.stack.back();
}

bool guessDrawingToScreen(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return true;
    switch (device->devType()) {
    case QInternal::Printer:
    case QInternal::Picture:
        return false;
    default:
        break;
    }
    const QPaintEngine* engine = painter.paintEngine();
    return !(engine && engine->type() == QPaintEngine::Pdf);
}

qreal devicePixelRatio(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    return device ? std::max<qreal>(device->devicePixelRatioF(), 1e-6) : 1.0;
}

// The device's whole area in device pixels.
QRect deviceRectOf(const QPainter& painter)
{
    const QPaintDevice* device = painter.device();
    if (!device)
        return QRect();
    if (device->devType() == QInternal::Image)
        return QRect(QPoint(0, 0), static_cast<const QImage*>(device)->size());
    const qreal ratio = devicePixelRatio(painter);
    return QRect(0, 0, int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)));
}

int blurReach(float blurRadius)
{
    if (blurRadius <= 0)
        return 0;
    return int(std::ceil(3.0f * blurRadius * 0.5f));
}

// The shadow of a premultiplied picture: its alpha, blurred, in the shadow's colour. The result
// covers the picture grown by the blur's reach on every side.
QImage shadowOfPicture(const QImage& picture, const Shadow& shadow)
{
    const int reach = blurReach(shadow.blurRadius);
    const int width = picture.width() + 2 * reach;
    const int height = picture.height() + 2 * reach;
    // The convolution reads reach more pixels around the area it writes.
    const int sourceWidth = width + 2 * reach;
    const int sourceHeight = height + 2 * reach;
    std::vector<float> alpha;
    std::vector<float> blurred;
    try {
        alpha.assign(std::size_t(sourceWidth) * std::size_t(sourceHeight), 0.0f);
        blurred.assign(std::size_t(width) * std::size_t(height), 0.0f);
    } catch (const std::bad_alloc&) {
        logFailure(QStringLiteral("No memory for a shadow of %1 x %2").arg(width).arg(height));
        return QImage();
    }
    const int pictureWidth = picture.width();
    const int pictureHeight = picture.height();
    for (int y = 0; y < pictureHeight; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        float* out = alpha.data() + std::size_t(y + 2 * reach) * sourceWidth + 2 * reach;
        for (int x = 0; x < pictureWidth; ++x)
            out[x] = float(qAlpha(row[x])) * (1.0f / 255.0f);
    }
    if (reach > 0) {
        const std::vector<float> kernel = gaussianHalfKernel(shadow.blurRadius * 0.5f, reach);
        separableGaussian(alpha.data(), sourceWidth, blurred.data(), width, width, height, 1, kernel);
    } else {
        blurred = alpha;
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return QImage();
    const float r = float(shadow.color.redF());
    const float g = float(shadow.color.greenF());
    const float b = float(shadow.color.blueF());
    const float a = float(shadow.color.alphaF());
    auto shade = [r, g, b, a](float value) {
        const float coverage = std::clamp(value, 0.0f, 1.0f) * a;
        // Rounds half up like lround for these non-negative values, without its call.
        auto channel = [coverage](float c) { return int(c * coverage * 255.0f + 0.5f); };
        return qRgba(channel(r), channel(g), channel(b), int(coverage * 255.0f + 0.5f));
    };
    // Most of a shadow is either clear or full: those pixels are worked out once.
    const QRgb clear = shade(0.0f);
    const QRgb full = shade(1.0f);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        const float* in = blurred.data() + std::size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            const float value = in[x];
            row[x] = value <= 0.0f ? clear : value >= 1.0f ? full : shade(value);
        }
    }
    return result;
}

}  // namespace

QTransform devicePixelTransform(const QPainter& painter)
{
    // Qt's combined transform holds the device pixel ratio's scale already.
    return painter.combinedTransform();
}

void drawAtDevicePosition(QPainter& painter, const QImage& picture, QPoint position)
{
    painter.setWorldTransform(QTransform());
    const qreal ratio = devicePixelRatio(painter);
    if (ratio == 1.0) {
        // Pixel for pixel nothing is resampled, so smoothing changes no pixel; without it the
        // raster engine blends the picture directly (under no clip or a rectangular one)
        // instead of spreading the rows over its thread pool, whose wake-ups cost more than
        // the blend.
        const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
        if (smooth)
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(position, picture);
        if (smooth)
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        return;
    }
    painter.drawImage(QRectF(position.x() / ratio, position.y() / ratio, picture.width() / ratio,
                             picture.height() / ratio),
                      picture);
}

// ============================================================================================
// PaintingState
// ============================================================================================

void PaintingState::save(QPainter& painter)
{
    painter.save();
    Entry& entry = entryFor(painter);
    entry.stack.push_back(entry.stack.back());
}

void PaintingState::restore(QPainter& painter)
{
    Entry& entry = entryFor(painter);
    if (entry.stack.size() <= 1) {
        logFailure(QStringLiteral("PaintingState: restore without a matching save"));
        return;
    }
    painter.restore();
    entry.stack.pop_back();
}

void PaintingState::setShadow(QPainter& painter, const Shadow& shadow)
{
    entryFor(painter).stack.back().shadow = shadow;
}

Shadow PaintingState::shadow(const QPainter& painter)
{
    const Extras* extras = currentExtras(painter);
    return extras ? extras->shadow : Shadow();
}

void PaintingState::clearShadow(QPainter& painter)
{
    setShadow(painter, Shadow());
}

bool PaintingState::setBlendMode(QPainter& painter, BlendMode mode)
{
    entryFor(painter).stack.back().blendMode = mode;
    const bool drawn = ::setBlendMode(painter, mode);
    // Plus darker is composited by hand where it matters (layers, pictures).
    return drawn || mode == BlendMode::PlusDarker;
}

BlendMode PaintingState::blendMode(const QPainter& painter)
{
    const Extras* extras = currentExtras(painter);
    return extras ? extras->blendMode : BlendMode::Normal;
}

void PaintingState::setDrawingToScreen(QPainter& painter, bool toScreen)
{
    entryFor(painter).stack.back().drawingToScreen = toScreen;
}

bool PaintingState::isDrawingToScreen(const QPainter& painter)
{
    const Extras* extras = currentExtras(painter);
    if (extras && extras->drawingToScreen)
        return *extras->drawingToScreen;
    return guessDrawingToScreen(painter);
}

void PaintingState::forget(const QPainter& painter)
{
    extrasByPainter.erase(&painter);
}

// ============================================================================================
// TransparencyLayer
// ============================================================================================

TransparencyLayer::TransparencyLayer(QPainter& parent, std::optional<Rect> bounds) : _parent(parent)
{
    if (!parent.isActive())
        return;
    const QTransform toDevice = devicePixelTransform(parent);
    const Shadow shadow = PaintingState::shadow(parent);
    QRect area = deviceRectOf(parent);
    if (parent.hasClipping())
        area &= toDevice.mapRect(parent.clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (shadow.isVisible()) {
        // Content just outside the visible area may cast its shadow into it.
        const int reach = blurReach(shadow.blurRadius);
        const int dx = int(std::ceil(std::abs(shadow.offset.x()))) + reach;
        const int dy = int(std::ceil(std::abs(shadow.offset.y()))) + reach;
        area.adjust(-dx, -dy, dx, dy);
    }
    if (bounds) {
        const QRectF mapped = toDevice.mapRect(bounds->toQRectF());
        area &= mapped.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    if (area.isEmpty())
        return;
    _image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
    if (_image.isNull()) {
        logFailure(QStringLiteral("Couldn't make a transparency layer of %1 x %2").arg(area.width()).arg(area.height()));
        return;
    }
    _image.fill(Qt::transparent);
    _deviceRect = area;
    _layerPainter = std::make_unique<QPainter>(&_image);
    _layerPainter->setRenderHints(parent.renderHints());
    _layerPainter->setTransform(toDevice * QTransform::fromTranslate(-area.x(), -area.y()));
    _layerPainter->setPen(parent.pen());
    _layerPainter->setBrush(parent.brush());
    _layerPainter->setFont(parent.font());
    PaintingState::setDrawingToScreen(*_layerPainter, PaintingState::isDrawingToScreen(parent));
}

TransparencyLayer::~TransparencyLayer()
{
    end();
}

QPainter& TransparencyLayer::painter()
{
    return _layerPainter ? *_layerPainter : _parent;
}

void TransparencyLayer::end()
{
    if (_ended)
        return;
    _ended = true;
    if (!_layerPainter)
        return;
    PaintingState::forget(*_layerPainter);
    _layerPainter->end();
    _layerPainter.reset();
    _composite();
}

namespace {

// A layer with a shadow together with the shadow falling under it: the group that lands on the
// parent, and where it lies relative to the layer's own pixels.
struct ShadowedGroup
{
    QImage layer;
    Shadow shadow;
    QImage group;
    QPoint offset;
};

// The groups of the last shadowed layers. The same layer drawn again (a sheet's edge shadow on
// every repaint near the edge while something is dragged over it, every render of its contents
// image) blurs nothing again: its pixels are compared instead, which costs a small part of the
// blur. Thread-safe by its own lock: worker threads render layers too.
class ShadowedGroups
{
public:
    std::optional<ShadowedGroup> find(const QImage& layer, const Shadow& shadow)
    {
        std::lock_guard lock(_mutex);
        for (auto it = _groups.begin(); it != _groups.end(); ++it)
            if (it->shadow == shadow && it->layer.size() == layer.size() && it->layer == layer) {
                // The most recent first, so the next look-up finds it sooner.
                std::rotate(_groups.begin(), it, it + 1);
                return _groups.front();
            }
        return std::nullopt;
    }

    void add(ShadowedGroup entry)
    {
        const qint64 bytes = entry.layer.sizeInBytes() + entry.group.sizeInBytes();
        if (bytes > kByteLimit / 4)
            return;
        std::lock_guard lock(_mutex);
        _groups.insert(_groups.begin(), std::move(entry));
        qint64 total = 0;
        std::size_t kept = 0;
        while (kept < _groups.size() && kept < kCapacity) {
            total += _groups[kept].layer.sizeInBytes() + _groups[kept].group.sizeInBytes();
            if (total > kByteLimit)
                break;
            ++kept;
        }
        _groups.resize(kept);
    }

private:
    static constexpr std::size_t kCapacity = 24;
    static constexpr qint64 kByteLimit = qint64(32) * 1024 * 1024;
    std::mutex _mutex;
    std::vector<ShadowedGroup> _groups;
};

ShadowedGroups& shadowedGroups()
{
    // Made once, never destroyed: workers may still draw while the process ends.
    static ShadowedGroups* const groups = new ShadowedGroups;
    return *groups;
}

// The layer with its shadow under it, as one picture, and its place relative to the layer.
std::optional<ShadowedGroup> shadowedGroupOf(const QImage& layer, const Shadow& shadow)
{
    if (std::optional<ShadowedGroup> kept = shadowedGroups().find(layer, shadow))
        return kept;
    const QImage shade = shadowOfPicture(layer, shadow);
    if (shade.isNull())
        return std::nullopt;
    const int reach = blurReach(shadow.blurRadius);
    const QPoint offset(int(std::lround(shadow.offset.x())), int(std::lround(shadow.offset.y())));
    const QRect layerRect(QPoint(0, 0), layer.size());
    const QRect shadeRect(offset - QPoint(reach, reach), shade.size());
    const QRect whole = layerRect | shadeRect;
    QImage group(whole.size(), QImage::Format_ARGB32_Premultiplied);
    if (group.isNull())
        return std::nullopt;
    group.fill(Qt::transparent);
    QPainter combiner(&group);
    combiner.drawImage(shadeRect.topLeft() - whole.topLeft(), shade);
    combiner.drawImage(-whole.topLeft(), layer);
    combiner.end();
    ShadowedGroup made{layer, shadow, group, whole.topLeft()};
    shadowedGroups().add(made);
    return made;
}

}  // namespace

void TransparencyLayer::_composite()
{
    QImage group = _image;
    QPoint position = _deviceRect.topLeft();
    const Shadow shadow = PaintingState::shadow(_parent);
    if (shadow.isVisible()) {
        if (const std::optional<ShadowedGroup> shadowed = shadowedGroupOf(_image, shadow)) {
            group = shadowed->group;
            position += shadowed->offset;
        }
    }
    if (PaintingState::blendMode(_parent) == BlendMode::PlusDarker) {
        compositePlusDarkerOnto(_parent, group, position);
        return;
    }
    _parent.save();
    drawAtDevicePosition(_parent, group, position);
    _parent.restore();
}

bool compositePlusDarkerOnto(QPainter& painter, const QImage& picture, QPoint devicePosition)
{
    QPaintDevice* device = painter.device();
    const float opacity = float(std::clamp(painter.opacity(), 0.0, 1.0));
    if (!device || device->devType() != QInternal::Image) {
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            logFailure(QStringLiteral("Plus-darker drawing to a non-bitmap target is drawn as multiply"));
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        drawAtDevicePosition(painter, picture, devicePosition);
        painter.restore();
        return false;
    }
    auto* target = static_cast<QImage*>(device);
    const QRect area = QRect(devicePosition, picture.size()) & QRect(QPoint(0, 0), target->size());
    if (area.isEmpty())
        return true;
    QImage destination = target->copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage source = picture.copy(QRect(area.topLeft() - devicePosition, area.size()))
                        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (opacity < 1.0f) {
        for (int y = 0; y < source.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < source.width(); ++x) {
                const QRgb p = row[x];
                auto scaled = [opacity](int c) { return int(std::lround(c * opacity)); };
                row[x] = qRgba(scaled(qRed(p)), scaled(qGreen(p)), scaled(qBlue(p)), scaled(qAlpha(p)));
            }
        }
    }
    compositePlusDarker(destination, source);
    painter.save();
    painter.setOpacity(1);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    drawAtDevicePosition(painter, destination, area.topLeft());
    painter.restore();
    return true;
}
