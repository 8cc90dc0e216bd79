/*
 * Holds the stop tables and the painting steps that the kit's controls share. A control builds an
 * outline, then passes it with a base colour and a table to the bezel recipe, which layers veils,
 * gradient and stroke through the small helpers here. Those helpers save and restore the painter,
 * so they leave its state as they found it. Drawings that repeat can go through a pixmap cache,
 * which is used on the main thread alone.
 */
#include "Kit/KitGradients.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QPixmapCache>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace KitGradients {

namespace {
using Kit::black;
using Kit::white;
} // namespace

const QGradientStops& smoothBorder()
{
    static const QGradientStops stops = {{0.0, white(0)}, {0.1, white(0.1)}, {0.2, white(0.3)}, {0.3, white(0.3)},
                                         {1.0, white(0)}};
    return stops;
}

const QGradientStops& scrollerBackground()
{
    // The light top half ends sharply at 0.3 (white 0, then black 0 at the same place).
    static const QGradientStops stops = {{0.0, white(0.1)}, {0.3, white(0)}, {0.3, black(0)}, {0.5, black(0.1)},
                                         {1.0, black(0.5)}};
    return stops;
}

const QGradientStops& scrollerKnobSlot()
{
    static const QGradientStops stops = {{0.0, black(0.45)}, {0.35, black(0)}, {0.5, black(0)}, {1.0, black(0.35)}};
    return stops;
}

const QGradientStops& sliderBar()
{
    static const QGradientStops stops = {{0.0, white(0.5)}, {0.3, black(0.1)}, {1.0, black(0.9)}};
    return stops;
}

const QGradientStops& sliderKnob()
{
    static const QGradientStops stops = {{0.0, white(0.3)}, {0.5, black(0.1)}, {1.0, black(0.6)}};
    return stops;
}

const QGradientStops& sliderKnobFace()
{
    // The stops begin at 0.1 and end at 0.9; beyond them Qt's default pad spread continues the end
    // colours.
    static const QGradientStops stops = {{0.1, black(0.4)}, {0.8, black(0.3)}, {0.9, white(0.3)}};
    return stops;
}

const QGradientStops& buttonBezel()
{
    static const QGradientStops stops = {{0.0, white(0.1)}, {0.1, black(0)}, {1.0, black(0.4)}};
    return stops;
}

const QGradientStops& buttonHorizontalBezel()
{
    static const QGradientStops stops = {{0.0, white(0.3)}, {0.49, white(0)}, {0.5, black(0)}, {1.0, black(0.3)}};
    return stops;
}

const QGradientStops& buttonCheck()
{
    static const QGradientStops stops = {{0.0, white(0.2)}, {0.5, black(0.1)}, {1.0, black(0.2)}};
    return stops;
}

const QGradientStops& popUpBezel()
{
    static const QGradientStops stops = {{0.0, white(0.1)}, {0.1, black(0)}, {1.0, black(0.4)}};
    return stops;
}

const QGradientStops& textFieldBackground()
{
    static const QGradientStops stops = {{0.0, white(0.1)}, {1.0, black(0.1)}};
    return stops;
}

const QGradientStops& segmentedBezel()
{
    // From 0.5 to 0.6 both stops have alpha 0, so the base colour shows unchanged while the tint
    // turns from light to dark.
    static const QGradientStops stops = {{0.0, white(0.2)}, {0.5, white(0)}, {0.6, black(0)}, {1.0, black(0.4)}};
    return stops;
}

const QGradientStops& resourceWellBevel()
{
    static const QGradientStops stops = {{0.0, white(0.2)}, {0.5, white(0)}, {0.6, black(0)}, {1.0, black(0.4)}};
    return stops;
}

const QGradientStops& swatchWellBevel()
{
    static const QGradientStops stops = {{0.0, black(0.1)}, {0.95, white(0.1)}, {1.0, white(0.5)}};
    return stops;
}

const QGradientStops& resourceWellFill()
{
    static const QGradientStops stops = {{0.0, white(1.0)}, {1.0, white(0.4)}};
    return stops;
}

const QGradientStops& imageCellBackground()
{
    static const QGradientStops stops = {{0.0, black(0.5)}, {0.2, black(0.2)}, {1.0, white(0)}};
    return stops;
}

const QGradientStops& collectionItem()
{
    static const QGradientStops stops = {{0.0, white(0.5)}, {0.05, white(0.05)}, {1.0, black(0.2)}};
    return stops;
}

const QGradientStops& selectionBackdrop()
{
    static const QGradientStops stops = {{0.0, white(0.05)}, {1.0, black(0.2)}};
    return stops;
}

QGradientStops tabLabelBackground(const QColor& base)
{
    // Built at each call because the first stop depends on the caller's colour; a static table
    // would freeze the first one passed.
    return {{0.0, base}, {1.0, black(0.4)}};
}

const QGradientStops& tabSelectedLabel()
{
    static const QGradientStops stops = {{0.0, white(0.2)}, {1.0, white(0.1)}};
    return stops;
}

QGradientStops separator(const QColor& base)
{
    QColor clear = base;
    clear.setAlphaF(0);
    return {{0.0, base}, {1.0, clear}};
}

} // namespace KitGradients

namespace Kit {

QPainterPath roundedOutline(const QRectF& frame, qreal radius)
{
    QPainterPath path;
    const QRectF r = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    // Written as a negated comparison so that a NaN size also ends here with an empty path, before
    // it can reach the clamp.
    if (!(r.width() > 0) || !(r.height() > 0))
        return path;
    // A frame of 100 by 22 leaves 99 by 21 after the inset, so a radius of 20 becomes 10.5.
    const qreal clamped = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    path.addRoundedRect(r, clamped, clamped);
    return path;
}

QPainterPath ovalOutline(const QRectF& frame)
{
    QPainterPath path;
    const QRectF r = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    if (r.width() > 0 && r.height() > 0)
        path.addEllipse(r);
    return path;
}

qreal buttonRadius(const QRectF& outlineRect)
{
    // Expects the rectangle already inset: a 22-high button passes 21 and gets 10.5, while one
    // passing 59 is held at 20 and keeps straight sides.
    return std::min(outlineRect.height() / 2, 20.0);
}

void drawGradient(QPainter& painter, const QPainterPath& path, const QGradientStops& stops, qreal angle)
{
    const QRectF box = path.boundingRect();
    // A collapsed or broken shape has no direction to lay the stops along.
    if (!(box.width() > 0) || !(box.height() > 0) || !std::isfinite(box.width()) || !std::isfinite(box.height()))
        return;
    const qreal radians = angle * M_PI / 180.0;
    // Exact axes for the usual angles, so that a stop lands on the pixel the table names.
    qreal dx = std::cos(radians);
    qreal dy = std::sin(radians);
    // cos(90°) comes out as a tiny non-zero number; left in, it would tilt the gradient line
    // slightly.
    if (std::abs(dx) < 1e-9)
        dx = 0;
    if (std::abs(dy) < 1e-9)
        dy = 0;
    // Location 0 and 1 fall on the corners of the box furthest back and furthest ahead.
    const qreal half = (std::abs(dx) * box.width() + std::abs(dy) * box.height()) / 2;
    // A box of 100 by 20 at 90° gives a half length of 10, so the line runs from the top edge to
    // the bottom edge. At 45° the half length is about 42.4, which makes the outermost corners
    // land on locations 0 and 1.
    const QPointF centre = box.center();
    const QPointF along(dx * half, dy * half);
    QLinearGradient gradient(centre - along, centre + along);
    gradient.setStops(stops);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, gradient);
    painter.restore();
}

void drawGradient(QPainter& painter, const QRectF& rect, const QGradientStops& stops, qreal angle)
{
    QPainterPath path;
    path.addRect(rect);
    drawGradient(painter, path, stops, angle);
}

void fillVeil(QPainter& painter, const QPainterPath& path, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void strokeOutline(QPainter& painter, const QPainterPath& path, qreal width, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(color, width));
    painter.restore();
}

void paintBezel(QPainter& painter, const QPainterPath& outline, const QColor& base, const QGradientStops& stops,
                qreal angle, const BezelState& state)
{
    if (outline.isEmpty())
        return;
    fillVeil(painter, outline, base);
    drawGradient(painter, outline, stops, angle);
    if (state.pressed)
        fillVeil(painter, outline, black(0.2));
    // The second gradient runs against the first and comes after the darker veil, so the light end
    // moves to the opposite side.
    if (state.on) {
        fillVeil(painter, outline, black(0.3));
        drawGradient(painter, outline, stops, angle + 180);
    }
    // The stroke follows the pressed and on veils, so they don't darken it, but precedes the
    // disabled veil, which greys the border together with the face.
    strokeOutline(painter, outline);
    if (!state.enabled)
        fillVeil(painter, outline, white(0.1));
}

void drawCached(QPainter& painter, const QPoint& origin, const QSize& size, const QString& key,
                const std::function<void(QPainter&)>& draw)
{
    if (size.isEmpty())
        return;
    // QPixmap and its cache belong to the main thread, so a worker paints straight into its own
    // painter, shifted so that `draw` sees the same coordinates as in a cached picture.
    const bool mainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    if (!mainThread) {
        painter.save();
        painter.translate(origin);
        draw(painter);
        painter.restore();
        return;
    }
    // Gradient and path fills go through Qt's span blending, row by row; a kept picture is a copy.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    // Size and pixel ratio are added here, so callers name just what else changes the drawing.
    // Without the ratio, a picture made for one screen would be reused at the wrong resolution on
    // another.
    const QString fullKey = QStringLiteral("kit|%1|%2x%3@%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap picture;
    if (!QPixmapCache::find(fullKey, &picture)) {
        picture = QPixmap(size * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter cachePainter(&picture);
        draw(cachePainter);
        cachePainter.end();
        QPixmapCache::insert(fullKey, picture);
    }
    // In bands of 64 rows: Qt hands a taller copy to its worker threads, whose start-up costs
    // more than copying a control's picture.
    constexpr int kBand = 64;
    const int rows = picture.height();
    for (int top = 0; top < rows; top += kBand) {
        const int height = std::min(kBand, rows - top);
        // The source rectangle is in the picture's own pixels, the target in logical units. At
        // ratio 2 the band starting at row 64 is drawn 32 units down; a picture of 150 rows goes
        // out as 64, 64 and 22.
        painter.drawPixmap(QPointF(origin) + QPointF(0, top / ratio), picture, QRectF(0, top, picture.width(), height));
    }
}

QString colorKey(const QColor& color)
{
    // Uses 16 bits per channel, so colours that would round to the same 8-bit value still get
    // separate keys.
    return QString::number(quint64(color.rgba64()), 16);
}

QColor titleColor(const QColor& own, qreal threshold)
{
    // The hue of the given colour is dropped. Alpha 0.7 gives black at 0.7 with threshold 1.0 but
    // white with threshold 0.5, and an opaque red gives white.
    if (own.isValid() && own.alphaF() < threshold)
        return black(own.alphaF());
    return Qt::white;
}

} // namespace Kit
