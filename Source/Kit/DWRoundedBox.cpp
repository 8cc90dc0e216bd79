/*
 * Draws a rounded box with a fill, border and border shadow, all placed from the one rectangle
 * that fillRect() derives from the border and shadow settings. The setters only store a value and
 * ask for a repaint; paintEvent() then builds a key from those values and lets Kit::drawCached
 * call drawRect() for the picture. In drawRect() the fill comes first, then the shadow, blurred in
 * an image of its own, and the border last. The background colour is also handed to the controls
 * inside through color().
 */
#include "Kit/DWRoundedBox.h"

#include "Kit/KitGradients.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// One pass of a box blur along rows (or columns) of premultiplied ARGB pixels, the pixels
// outside taken as clear.
void boxBlurPass(QImage& image, int radius, bool horizontal)
{
    // Running sums make the cost independent of the radius: entry i + 1 holds the channel totals
    // of pixels 0 to i, and the first entry stays zero for every line. A line's sums are complete
    // before its pixels are overwritten, so the blur never reads its own output.
    const int w = image.width();
    const int h = image.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    const qsizetype stride = image.bytesPerLine() / 4;
    const qsizetype step = horizontal ? 1 : stride;
    std::vector<int> sums(4 * std::size_t(length + 1));
    const int window = 2 * radius + 1;
    for (int line = 0; line < lines; ++line) {
        QRgb* first = horizontal ? bits + line * stride : bits + line;
        for (int i = 0; i < length; ++i) {
            const QRgb p = first[i * step];
            const std::size_t at = 4 * std::size_t(i);
            sums[at + 4] = sums[at + 0] + qAlpha(p);
            sums[at + 5] = sums[at + 1] + qRed(p);
            sums[at + 6] = sums[at + 2] + qGreen(p);
            sums[at + 7] = sums[at + 3] + qBlue(p);
        }
        // The total is divided by the full window even where the window is cut off, which makes
        // outside pixels count as clear. With radius 2, pixel 0 adds pixels 0 to 2 and divides by
        // 5, so edges fade.
        for (int i = 0; i < length; ++i) {
            const std::size_t lo = 4 * std::size_t(std::max(0, i - radius));
            const std::size_t hi = 4 * std::size_t(std::min(length, i + radius + 1));
            first[i * step] = qRgba((sums[hi + 1] - sums[lo + 1]) / window, (sums[hi + 2] - sums[lo + 2]) / window,
                                    (sums[hi + 3] - sums[lo + 3]) / window, (sums[hi + 0] - sums[lo + 0]) / window);
        }
    }
}

} // namespace

DWRoundedBox::DWRoundedBox(QWidget* parent) : QWidget(parent)
{
}

void DWRoundedBox::setBorderWidth(qreal width)
{
    _borderWidth = width;
    update();
}

void DWRoundedBox::setBorderColor(const Color& color)
{
    _borderColor = color;
    update();
}

void DWRoundedBox::setBackgroundColor(const std::optional<Color>& color)
{
    _backgroundColor = color;
    update();
    // Controls at any depth may paint with this colour, and the box's own update() does not
    // repaint children that cover it.
    for (QWidget* child : findChildren<QWidget*>())
        child->update();
}

void DWRoundedBox::setShadowColor(const std::optional<Color>& color)
{
    _shadowColor = color;
    update();
}

void DWRoundedBox::setShadowBlurRadius(qreal radius)
{
    _shadowBlurRadius = radius;
    update();
}

void DWRoundedBox::setShadowOffset(const QSizeF& offset)
{
    _shadowOffset = offset;
    update();
}

Color DWRoundedBox::color() const
{
    return _backgroundColor ? *_backgroundColor : Color::clearColor();
}

QRectF DWRoundedBox::fillRect() const
{
    QRectF r(rect());
    const qreal w = _borderWidth;
    if (w > 0) {
        // The half point adds to the border width. A 100-wide box with border 1 gets 1.5 to 98.5;
        // a shadow offset of 2 and blur of 3 then leave 4.5 to 93.5, so the right side keeps 5 for
        // the shadow.
        r.adjust(w + 0.5, w + 0.5, -(w + 0.5), -(w + 0.5));
        if (_shadowColor) {
            // Room for the shadow on the side it falls, so that it stays inside the bounds.
            const qreal dx = _shadowOffset.width();
            const qreal dy = _shadowOffset.height();
            r.setWidth(r.width() - std::abs(dx));
            r.setHeight(r.height() - std::abs(dy));
            if (dx < 0)
                r.translate(-dx, 0);
            if (dy < 0)
                r.translate(0, -dy);
            const qreal blur = _shadowBlurRadius;
            r.adjust(blur, blur, -blur, -blur);
        }
    }
    return r;
}

void DWRoundedBox::drawRect(QPainter& painter) const
{
    const QRectF r = fillRect();
    if (!(r.width() > 0) || !(r.height() > 0))
        return;
    QPainterPath outline;
    outline.addRoundedRect(r, kCornerRadius, kCornerRadius);
    if (_backgroundColor)
        Kit::fillVeil(painter, outline, _backgroundColor->toQColor());
    if (!(_borderWidth > 0))
        return;
    if (_shadowColor && _shadowColor->alphaComponent() > 0) {
        // The border's shadow, blurred, under the border (the fill has none).
        const int blur = int(std::ceil(std::max<qreal>(_shadowBlurRadius, 0)));
        QImage shadow(size(), QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            // The inner scope ends this painter before boxBlurPass() works on the image's pixels.
            QPainter shadowPainter(&shadow);
            shadowPainter.translate(_shadowOffset.width(), _shadowOffset.height());
            Kit::strokeOutline(shadowPainter, outline, _borderWidth, _shadowColor->toQColor());
        }
        if (blur > 0) {
            // Three box passes each way come close to a Gaussian of that radius.
            const int pass = std::max(1, blur / 2);
            for (int i = 0; i < 3; ++i) {
                boxBlurPass(shadow, pass, true);
                boxBlurPass(shadow, pass, false);
            }
        }
        painter.drawImage(0, 0, shadow);
    }
    Kit::strokeOutline(painter, outline, _borderWidth, _borderColor.toQColor());
}

void DWRoundedBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const auto colour = [](const std::optional<Color>& c) { return c ? Kit::colorKey(c->toQColor()) : QStringLiteral("-"); };
    // The key must name every setting drawRect() depends on, or a changed box could be shown with
    // an old picture. The size is passed separately, and "-" keeps a missing colour apart from a
    // clear one.
    const QString key = QStringLiteral("box|%1|%2|%3|%4|%5|%6|%7")
                            .arg(_borderWidth)
                            .arg(Kit::colorKey(_borderColor.toQColor()), colour(_backgroundColor), colour(_shadowColor))
                            .arg(_shadowBlurRadius)
                            .arg(_shadowOffset.width())
                            .arg(_shadowOffset.height());
    Kit::drawCached(painter, QPoint(0, 0), size(), key, [this](QPainter& p) { drawRect(p); });
}
