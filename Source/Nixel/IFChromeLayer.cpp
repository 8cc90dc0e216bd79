#include "Nixel/IFChromeLayer.h"

#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterColor.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool drawsText = true;

// Sublayers back to front: by depth, in sublayer order among equal depths.
std::vector<IFChromeLayer*> paintOrder(const std::vector<std::unique_ptr<IFChromeLayer>>& sublayers)
{
    std::vector<IFChromeLayer*> order;
    order.reserve(sublayers.size());
    for (const auto& sublayer : sublayers)
        order.push_back(sublayer.get());
    std::stable_sort(order.begin(), order.end(),
                     [](const IFChromeLayer* a, const IFChromeLayer* b) { return a->zPosition() < b->zPosition(); });
    return order;
}

QImage monochrome(const QImage& picture, const QColor& color)
{
    const std::shared_ptr<Filter> filter = Filter::filterWithName(u"CIColorMonochrome"_s);
    if (!filter || picture.isNull())
        return picture;
    filter->setValueForKey(QVariant::fromValue(FilterImage::imageWithQImage(picture)), kCIInputImageKey);
    filter->setValueForKey(QVariant::fromValue(FilterColor(color.redF(), color.greenF(), color.blueF(), color.alphaF())),
                           u"inputColor"_s);
    const QImage tinted = RenderContext().createImage(filter->outputImage(), Rect(0, 0, float(picture.width()), float(picture.height())));
    return tinted.isNull() ? picture : tinted;
}

}  // namespace

IFChromeLayer::IFChromeLayer() = default;

IFChromeLayer::~IFChromeLayer() = default;

void IFChromeLayer::setDrawsText(bool draws)
{
    drawsText = draws;
}

// ---- Geometry ----

void IFChromeLayer::setBounds(const QSizeF& bounds)
{
    if (bounds != _bounds) {
        _bounds = bounds;
        _textDirty = true;
        _changed();
    }
}

void IFChromeLayer::setPosition(const QPointF& position)
{
    if (position != _position) {
        _position = position;
        _geometryChanged();
    }
}

void IFChromeLayer::setAnchorPoint(const QPointF& anchorPoint)
{
    if (anchorPoint != _anchorPoint) {
        _anchorPoint = anchorPoint;
        _geometryChanged();
    }
}

QRectF IFChromeLayer::frame() const
{
    return QRectF(_position.x() - _anchorPoint.x() * _bounds.width(), _position.y() - _anchorPoint.y() * _bounds.height(),
                  _bounds.width(), _bounds.height());
}

void IFChromeLayer::setFrame(const QRectF& frame)
{
    setBounds(frame.size());
    setPosition(QPointF(frame.x() + _anchorPoint.x() * frame.width(), frame.y() + _anchorPoint.y() * frame.height()));
}

void IFChromeLayer::setZPosition(double z)
{
    if (z != _zPosition) {
        _zPosition = z;
        _geometryChanged();
    }
}

void IFChromeLayer::setOpacity(double opacity)
{
    if (opacity != _opacity) {
        _opacity = opacity;
        _geometryChanged();
    }
}

void IFChromeLayer::setHidden(bool hidden)
{
    if (hidden != _hidden) {
        _hidden = hidden;
        _geometryChanged();
    }
}

void IFChromeLayer::setRotation(double radians)
{
    if (radians != _rotation) {
        _rotation = radians;
        _geometryChanged();
    }
}

void IFChromeLayer::setScale(double scale)
{
    if (scale != _scale) {
        _scale = scale;
        _geometryChanged();
    }
}

QTransform IFChromeLayer::transform() const
{
    QTransform t;
    t.translate(_position.x(), _position.y());
    // Counter-clockwise on screen is clockwise in y-down terms.
    if (_rotation != 0)
        t.rotateRadians(-_rotation);
    if (_scale != 1)
        t.scale(_scale, _scale);
    t.translate(-_anchorPoint.x() * _bounds.width(), -_anchorPoint.y() * _bounds.height());
    return t;
}

QTransform IFChromeLayer::transformToRoot() const
{
    QTransform t = transform();
    for (const IFChromeLayer* up = _superlayer; up && up->_superlayer; up = up->_superlayer)
        t = t * up->transform();
    return t;
}

QRectF IFChromeLayer::boundingRectInRoot() const
{
    if (_hidden || _opacity <= 0)
        return QRectF();
    QRectF rect = transformToRoot().mapRect(QRectF(QPointF(), _bounds));
    for (const auto& sublayer : _sublayers)
        rect |= sublayer->boundingRectInRoot();
    return rect;
}

// ---- Contents ----

void IFChromeLayer::setContents(const QImage& contents)
{
    if (contents.cacheKey() != _contentsKey) {
        // Premultiplied once here, so that drawing never converts the picture again.
        _contents = contents.format() == QImage::Format_ARGB32_Premultiplied || contents.isNull()
                        ? contents
                        : contents.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        _contentsKey = contents.cacheKey();
        _changed();
    }
}

void IFChromeLayer::setGravity(Gravity gravity)
{
    _gravity = gravity;
    _changed();
}

void IFChromeLayer::setBackgroundColor(const QColor& color)
{
    _backgroundColor = color;
    _changed();
}

void IFChromeLayer::setCornerRadius(double radius)
{
    _cornerRadius = radius;
    _changed();
}

void IFChromeLayer::setMonochromeColor(const QColor& color)
{
    _monochromeColor = color;
    _tinted = QImage();
    _tintedKey = 0;
    _changed();
}

QImage IFChromeLayer::_tintedContents()
{
    if (!_monochromeColor.isValid() || _contents.isNull())
        return _contents;
    // Made once per picture: the selected and normal pictures swap in and out.
    if (_tintedKey != _contents.cacheKey()) {
        _tinted = monochrome(_contents, _monochromeColor);
        _tintedKey = _contents.cacheKey();
    }
    return _tinted;
}

// ---- Text ----

void IFChromeLayer::setString(const QString& string)
{
    _textDirty = true;
    _string = string;
    _changed();
}

void IFChromeLayer::setFont(const QFont& font)
{
    _textDirty = true;
    _font = font;
    _changed();
}

void IFChromeLayer::setAlignment(Qt::Alignment alignment)
{
    _textDirty = true;
    _alignment = alignment;
    _changed();
}

void IFChromeLayer::setWrapped(bool wrapped)
{
    _textDirty = true;
    _wrapped = wrapped;
    _changed();
}

void IFChromeLayer::setForegroundColor(const QColor& color)
{
    _textDirty = true;
    _foregroundColor = color;
    _changed();
}

void IFChromeLayer::setShadow(double opacity, double radius, double offset)
{
    _textDirty = true;
    _shadowOpacity = opacity;
    _shadowRadius = radius;
    _shadowOffset = offset;
    _changed();
}

// ---- The tree ----

void IFChromeLayer::_adopt(std::unique_ptr<IFChromeLayer> layer)
{
    layer->_superlayer = this;
    _sublayers.push_back(std::move(layer));
    _changed();
}

void IFChromeLayer::_changed()
{
    for (IFChromeLayer* layer = this; layer; layer = layer->_superlayer)
        ++layer->_version;
}

void IFChromeLayer::_geometryChanged()
{
    // The item's own placement is its superlayer's picture, not its own.
    for (IFChromeLayer* layer = _superlayer; layer; layer = layer->_superlayer)
        ++layer->_version;
}

// ---- Hit testing ----

bool IFChromeLayer::containsPoint(const QPointF& point) const
{
    return QRectF(QPointF(), _bounds).contains(point);
}

IFChromeLayer* IFChromeLayer::hitTest(const QPointF& point)
{
    if (_hidden || _opacity <= 0)
        return nullptr;
    bool invertible = false;
    const QPointF local = transform().inverted(&invertible).map(point);
    if (!invertible)
        return nullptr;
    const std::vector<IFChromeLayer*> order = paintOrder(_sublayers);
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (IFChromeLayer* hit = (*it)->hitTest(local))
            return hit;
    return containsPoint(local) ? this : nullptr;
}

// ---- Drawing ----

void IFChromeLayer::setBloom(IFChromeBloom* bloom)
{
    _bloom = bloom;
    _geometryChanged();
}

QRectF IFChromeLayer::localBoundingRect() const
{
    QRectF rect(QPointF(), _bounds);
    for (const auto& sublayer : _sublayers)
        rect |= sublayer->transform().mapRect(sublayer->localBoundingRect());
    return rect;
}

void IFChromeLayer::render(QPainter& painter, const QRectF& visible)
{
    if (_hidden || _opacity <= 0)
        return;
    const QTransform t = transform();
    QRectF local;
    if (!visible.isNull()) {
        // A bloom reaches a little beyond the item.
        const QRectF box = localBoundingRect().adjusted(-12, -12, 12, 12);
        if (!t.mapRect(box).intersects(visible))
            return;
        bool invertible = false;
        const QTransform back = t.inverted(&invertible);
        if (invertible)
            local = back.mapRect(visible);
    }
    painter.save();
    painter.setTransform(t, true);
    painter.setOpacity(painter.opacity() * _opacity);
    if (_bloom) {
        _bloom->draw(painter, *this);
    } else if (_shouldRasterize && !_bloomInside()) {
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (_rasterized.isNull() || _rasterizedVersion != _version || _rasterized.devicePixelRatio() != ratio) {
            const QRectF box = localBoundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
            _rasterizedOrigin = box.topLeft();
            _rasterized = QImage((box.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            _rasterized.setDevicePixelRatio(ratio);
            _rasterized.fill(Qt::transparent);
            QPainter picture(&_rasterized);
            picture.setRenderHints(painter.renderHints());
            picture.translate(-_rasterizedOrigin);
            renderInLocalCoordinates(picture);
            _rasterizedVersion = _version;
        }
        // Moved by whole points the picture is copied; turned or scaled it is resampled.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, painter.worldTransform().type() > QTransform::TxTranslate);
        painter.drawImage(_rasterizedOrigin, _rasterized);
    } else {
        renderInLocalCoordinates(painter, local);
    }
    painter.restore();
}

bool IFChromeLayer::_bloomInside() const
{
    for (const auto& sublayer : _sublayers)
        if (sublayer->_bloom || sublayer->_bloomInside())
            return true;
    return false;
}

void IFChromeLayer::renderInLocalCoordinates(QPainter& painter, const QRectF& visible)
{
    drawContents(painter);
    for (IFChromeLayer* sublayer : paintOrder(_sublayers))
        sublayer->render(painter, visible);
}

void IFChromeLayer::drawContents(QPainter& painter)
{
    const QRectF bounds(QPointF(), _bounds);
    if (_backgroundColor.isValid() && _backgroundColor.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(bounds, _cornerRadius, _cornerRadius);
        painter.fillPath(path, _backgroundColor);
    }
    if (!_contents.isNull()) {
        const QImage picture = _tintedContents();
        const QSizeF size = picture.deviceIndependentSize();
        QRectF target = bounds;
        switch (_gravity) {
        case Gravity::Resize:
            break;
        case Gravity::Center:
            target = QRectF(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
            break;
        case Gravity::Left:
            target = QRectF(QPointF(0, (bounds.height() - size.height()) / 2), size);
            break;
        case Gravity::Top:
            target = QRectF(QPointF((bounds.width() - size.width()) / 2, 0), size);
            break;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    if (!_string.isEmpty() && drawsText)
        _drawText(painter);
}

void IFChromeLayer::_drawText(QPainter& painter)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (_textDirty || _textImage.devicePixelRatio() != ratio) {
        _textDirty = false;
        const QRectF bounds(QPointF(), _bounds);
        const QFontMetricsF metrics(_font);
        QString text = _string;
        int flags = int(_alignment & (Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
        if (_wrapped) {
            flags |= Qt::TextWordWrap;
            // Words that cannot wrap are shortened in the middle.
            QStringList words = text.split(u' ');
            for (QString& word : words)
                if (metrics.horizontalAdvance(word) > bounds.width())
                    word = metrics.elidedText(word, Qt::ElideMiddle, bounds.width());
            text = words.join(u' ');
        } else if (metrics.horizontalAdvance(text) > bounds.width() + 0.5) {
            text = metrics.elidedText(text, Qt::ElideMiddle, bounds.width());
        }
        const double margin = _shadowOpacity > 0 ? std::ceil(_shadowRadius + _shadowOffset) + 1 : 1;
        const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
        _textOrigin = area.topLeft();
        _textImage = QImage((area.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        _textImage.setDevicePixelRatio(ratio);
        _textImage.fill(Qt::transparent);
        QPainter textPainter(&_textImage);
        textPainter.setRenderHint(QPainter::TextAntialiasing);
        textPainter.translate(-_textOrigin);
        textPainter.setFont(_font);
        if (_shadowOpacity > 0) {
            // A soft shadow: the text a few times around the offset, thinly.
            QColor shadow(0, 0, 0);
            const int copies = _shadowRadius > 0 ? 4 : 1;
            shadow.setAlphaF(float(std::min(1.0, _shadowOpacity / copies * (copies > 1 ? 1.6 : 1.0))));
            textPainter.setPen(shadow);
            const double r = _shadowRadius;
            const QPointF offsets[] = {{-r, 0}, {r, 0}, {0, -r}, {0, r}};
            for (int i = 0; i < copies; ++i)
                textPainter.drawText(bounds.translated((copies > 1 ? offsets[i] : QPointF()) + QPointF(0, _shadowOffset)), flags, text);
        }
        textPainter.setPen(_foregroundColor);
        textPainter.drawText(bounds, flags, text);
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(_textOrigin, _textImage);
}

// ============================================================================================
// Bloom
// ============================================================================================

IFChromeBloom::IFChromeBloom(float radius) : _radius(radius)
{
}

void IFChromeBloom::_prepare(IFChromeLayer& layer, qreal devicePixelRatio)
{
    // The margin holds what the blur spreads beyond the item.
    const double margin = std::ceil(3.0 * _radius) + 1;
    _rect = QRectF(QPointF(), layer.bounds()).adjusted(-margin, -margin, margin, margin);
    for (const auto& sublayer : layer.sublayers())
        if (!sublayer->isHidden())
            _rect |= sublayer->transform().mapRect(QRectF(QPointF(), sublayer->bounds())).adjusted(-margin, -margin, margin, margin);
    _rect = _rect.toAlignedRect();
    const QSize pixels = (_rect.size() * devicePixelRatio).toSize();
    _source = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _source.setDevicePixelRatio(devicePixelRatio);
    _source.fill(Qt::transparent);
    {
        QPainter painter(&_source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-_rect.topLeft());
        layer.renderInLocalCoordinates(painter);
    }
    QImage plain = _source;
    plain.setDevicePixelRatio(1);
    const FilterImage blurred = FilterImage::imageWithQImage(plain).imageByGaussianBlur(float(_radius * devicePixelRatio));
    _blurred = RenderContext().createImage(blurred, Rect(0, 0, float(pixels.width()), float(pixels.height())))
                   .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (_blurred.size() != pixels) {
        _blurred = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _blurred.fill(Qt::transparent);
    }
    _composed = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    _composed.setDevicePixelRatio(devicePixelRatio);
    ++_blurCount;
    _preparedFor = &layer;
    _preparedVersion = layer.version();
    _preparedRatio = devicePixelRatio;
}

void IFChromeBloom::draw(QPainter& painter, IFChromeLayer& layer)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (_preparedFor != &layer || _preparedVersion != layer.version() || _preparedRatio != ratio)
        _prepare(layer, ratio);
    // The picture plus the intensity times its blur, premultiplied; the alpha is at most one,
    // and so then is every colour channel.
    const int k = std::lround(std::clamp(_intensity, 0.0f, 64.0f) * 256.0f);
    const int count = _source.width() * _source.height();
    const auto* s = reinterpret_cast<const QRgb*>(_source.constBits());
    const auto* b = reinterpret_cast<const QRgb*>(_blurred.constBits());
    auto* d = reinterpret_cast<QRgb*>(_composed.bits());
    for (int i = 0; i < count; ++i) {
        const QRgb sp = s[i], bp = b[i];
        const auto add = [k](int a, int blur) { return std::min(255, a + ((blur * k + 128) >> 8)); };
        d[i] = qRgba(add(qRed(sp), qRed(bp)), add(qGreen(sp), qGreen(bp)), add(qBlue(sp), qBlue(bp)), add(qAlpha(sp), qAlpha(bp)));
    }
    painter.drawImage(_rect.topLeft(), _composed);
}
