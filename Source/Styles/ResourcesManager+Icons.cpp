// The icons the registry draws for the resources it provides (the pickers show them): outlines
// and tails shaded in a dark grey with a white sheen, looks applied to the placeholder picture,
// strokes drawn with a brush or a dash pattern, and miniatures of pictures and textures.
//
// Icons are drawn at the screen's device-pixel ratio, so they stay sharp on dense displays; their
// sizes below are in points.
#include "Styles/ResourcesManager.h"

#include "Foundation/DWImage.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Imaging/RenderContext.h"
#include "Styles/ImageFilterResource.h"
#include "Styles/ShapeResource.h"
#include "Styles/TailResource.h"

#include "BrenkPathKit/DWVectorBrush.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QThread>

#include <vector>

namespace {

constexpr float kShapePreviewWidth = 120;
constexpr float kShapePreviewHeight = 80;
constexpr float kPreviewMargin = 2;
const Size kFilterPreviewSize(120, 80);
const Size kStrokeIconSize(80, 20);
constexpr float kBrushIconWidth = 10;
constexpr float kDashIconLineWidth = 2;

// The primary screen's ratio on the main thread; 1 where no screen can be asked.
qreal iconDevicePixelRatio()
{
    if (!qGuiApp || QThread::currentThread() != qGuiApp->thread())
        return 1;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1;
}

// A transparent icon of the size in points, ready to be painted in points.
QImage newIcon(Size size)
{
    const qreal ratio = iconDevicePixelRatio();
    QImage icon(qMax(1, qCeil(qreal(size.width) * ratio)), qMax(1, qCeil(qreal(size.height) * ratio)),
                QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(ratio);
    icon.fill(Qt::transparent);
    return icon;
}

QPainter* beginIcon(QPainter& painter, QImage& icon)
{
    painter.begin(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    return &painter;
}

// The path from (0, 10) to (80, 10) the stroke icons draw.
BezierPath strokeIconPath()
{
    BezierPath path;
    path.moveToPoint(Point(0, kStrokeIconSize.height / 2));
    path.lineToPoint(Point(kStrokeIconSize.width, kStrokeIconSize.height / 2));
    return path;
}

} // namespace

QLinearGradient ResourcesManager::_fillGradient(const Rect& bounds)
{
    // White to translucent white, running down the shape (the angle of 90 degrees in the
    // icon's top-down space).
    static const QGradientStops stops{{0.0, QColor::fromRgbF(1, 1, 1, 1)}, {1.0, QColor::fromRgbF(1, 1, 1, 0.4f)}};
    QLinearGradient gradient(QPointF(bounds.origin.x, bounds.origin.y),
                             QPointF(bounds.origin.x, bounds.origin.y + bounds.size.height));
    gradient.setStops(stops);
    return gradient;
}

QImage ResourcesManager::_previewOfPath(const BezierPath& outline)
{
    if (outline.isEmpty())
        return QImage();
    BezierPath path = outline;
    const Rect bounds = InsetRect(path.bounds(), -kPreviewMargin, -kPreviewMargin);
    AffineTransform move;
    move.translateXBy(1 - bounds.origin.x, 1 - bounds.origin.y);
    path.transformUsingAffineTransform(move);

    QImage icon = newIcon(bounds.size);
    QPainter painter;
    beginIcon(painter, icon);
    painter.setBrush(Color::darkGrayColor().toQColor());
    path.fill(painter);
    painter.setBrush(_fillGradient(path.bounds()));
    path.fill(painter);
    painter.setPen(QPen(Color::blackColor().toQColor()));
    path.stroke(painter);
    painter.end();
    return icon;
}

QImage ResourcesManager::_shapePreview(const ShapeResource& shape)
{
    return _previewOfPath(shape.shapeForObject(this, Rect(0, 0, kShapePreviewWidth, kShapePreviewHeight)));
}

QImage ResourcesManager::_tailPreview(const TailResource& tail)
{
    const std::optional<BezierPath> path = tail.tailFrom(Point(60, 0), Point(60, 120), 30, nullptr);
    return path ? _previewOfPath(*path) : QImage();
}

QImage ResourcesManager::_filterPreview(ImageFilterResource* filter)
{
    QImage icon = newIcon(kFilterPreviewSize);
    const std::shared_ptr<DWImage> picture = resourceForReference(kDefaultImage, kResourceTypeImage).value<std::shared_ptr<DWImage>>();
    if (!filter || !picture)
        return icon;
    const FilterImage input = picture->CIImageWithSize(kFilterPreviewSize);
    if (!input)
        return icon;
    // The neutral values go with this call only: the resource is shared, and an element drawing
    // on another thread must not see them.
    const FilterImage output = filter->filteredImage(input, ImageFilterSettings::neutral());
    const Rect all(ZeroPoint, kFilterPreviewSize);
    QPainter painter;
    beginIcon(painter, icon);
    RenderContext().drawImage(painter, output, all, all);
    painter.end();
    return icon;
}

QImage ResourcesManager::iconForReference(const QString& reference, const QString& type)
{
    const QVariant resource = resourceForReference(reference, type);
    if (type == kResourceTypeTail) {
        const auto tail = resource.value<std::shared_ptr<TailResource>>();
        return tail ? _tailPreview(*tail) : QImage();
    }
    if (type == kResourceTypeShape || type == kResourceTypeBubble) {
        const auto shape = resource.value<std::shared_ptr<ShapeResource>>();
        return shape ? _shapePreview(*shape) : QImage();
    }
    if (type == kResourceTypeFilter)
        return _filterPreview(resource.value<std::shared_ptr<ImageFilterResource>>().get());
    if (type == kResourceTypeBrush) {
        QImage icon = newIcon(kStrokeIconSize);
        if (const auto shared = resource.value<std::shared_ptr<DWVectorBrush>>()) {
            // The shared brush keeps the width its last user gave it; the icon draws a copy.
            const std::shared_ptr<DWVectorBrush> brush = shared->copy();
            brush->setWidth(kBrushIconWidth);
            QPainter painter;
            beginIcon(painter, icon);
            brush->fillPath(painter, strokeIconPath(), Color::grayColor());
            painter.end();
        }
        return icon;
    }
    if (type == kResourceTypeDash) {
        QImage icon = newIcon(kStrokeIconSize);
        if (!resource.isValid())
            return icon;
        std::vector<float> pattern;
        for (int length : resource.value<QList<int>>())
            pattern.push_back(float(length));
        BezierPath path = strokeIconPath();
        path.setLineWidth(kDashIconLineWidth);
        path.setLineDash(pattern.data(), int(pattern.size()), 0);
        QPainter painter;
        beginIcon(painter, icon);
        painter.setPen(QPen(Color::grayColor().toQColor()));
        path.stroke(painter);
        painter.end();
        return icon;
    }
    if (type == kResourceTypeImage) {
        QImage icon = newIcon(kStrokeIconSize);
        if (const auto picture = resource.value<std::shared_ptr<DWImage>>()) {
            QPainter painter;
            beginIcon(painter, icon);
            picture->drawInRect(painter, Rect(ZeroPoint, kStrokeIconSize), CompositingOperation::SourceOver, 1);
            painter.end();
        }
        return icon;
    }
    if (type == kResourceTypeNixelTexture) {
        QImage icon = newIcon(kStrokeIconSize);
        const FilterImage texture = resource.value<FilterImage>();
        if (texture && !texture.isInfinite() && !IsEmptyRect(texture.extent())) {
            QPainter painter;
            beginIcon(painter, icon);
            RenderContext().drawImage(painter, texture, Rect(ZeroPoint, kStrokeIconSize), texture.extent());
            painter.end();
        }
        return icon;
    }
    return QImage();
}
