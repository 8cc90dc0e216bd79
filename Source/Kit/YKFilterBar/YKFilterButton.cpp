/*
 * Paints the filter bar's buttons and the plate, pill and divider pictures that go with them.
 * Hovering and the bar both change a button's state through setState, which asks for a repaint;
 * the paint event then hands the state and the mouse-down flag to drawWithFrame, which picks
 * plate, pill and title colours. Both button classes look up the colour around them at each paint,
 * so they follow a dark or light background without being told.
 */
#include "Kit/YKFilterBar/YKFilterButton.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kIconSize = 12;
constexpr int kTitleInset = 8;
constexpr int kIconTitleX = 24;

QFont titleFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(12);
    return font;
}

} // namespace

namespace YKFilterBarArt {

void drawHoverPill(QPainter& painter, const QRectF& frame)
{
    QPainterPath pill;
    pill.addRoundedRect(QRectF(frame.x(), frame.y(), frame.width(), frame.height() - 1), 8, 8);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pill, Kit::black(0.2));
    painter.restore();
}

void drawRecessedPlate(QPainter& painter, const QRectF& frame)
{
    // The half point inset centres the edge in a pixel, and the height loses two points to leave
    // room for the lip one point lower. In a frame 19 high the plate runs from 0.5 to 17.5 and the
    // lip ends at 18.5.
    const QRectF r(frame.x() + 0.5, frame.y() + 0.5, frame.width() - 1, frame.height() - 2);
    const qreal radius = r.height() / 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The light lip under the plate makes it read as pressed into the bar.
    QPainterPath lip;
    lip.addRoundedRect(r.translated(0, 1), radius, radius);
    painter.fillPath(lip, Kit::white(0.45));
    QPainterPath plate;
    plate.addRoundedRect(r, radius, radius);
    painter.fillPath(plate, Kit::black(0.35));
    Kit::drawGradient(painter, plate, QGradientStops{{0.0, Kit::black(0.25)}, {0.4, Kit::black(0.0)}}, 90);
    painter.restore();
}

QImage dividerImage()
{
    QImage image(QSize(1, 16), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared first; the 14 high line then
    // leaves one clear row above and below.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 1, 1, 14), Kit::black(0.35));
    return image;
}

} // namespace YKFilterBarArt

YKFilterButton::YKFilterButton(const QString& title, const QImage& icon, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    if (!icon.isNull())
        _icon = icon.scaled(kIconSize, kIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setFont(titleFont(font()));
    // Has to come last: sizeHint measures the text in the current font and reserves space for the
    // icon, so all three must be set by now.
    resize(sizeHint());
}

void YKFilterButton::setState(int state)
{
    if (state == _state)
        return;
    _state = state;
    update();
}

QSize YKFilterButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int titleX = _icon.isNull() ? kTitleInset : kIconTitleX;
    // A title 30 wide gives 8 + 30 + 8 = 46 without an icon and 24 + 30 + 8 = 62 with one, where
    // 24 is the inset, the 12 wide icon and a gap of 4.
    return QSize(titleX + metrics.horizontalAdvance(text()) + kTitleInset, std::max(metrics.height(), kIconSize) + 4);
}

void YKFilterButton::drawWithFrame(QPainter& painter, const QRectF& frame, bool pressed) const
{
    if (pressed) {
        YKFilterBarArt::drawRecessedPlate(painter, frame);
        YKFilterBarArt::drawHoverPill(painter, frame);
    } else if (_state == Hovered) {
        YKFilterBarArt::drawHoverPill(painter, frame);
    } else if (_state == Selected) {
        YKFilterBarArt::drawRecessedPlate(painter, frame);
    }

    const bool lit = pressed || _state != Normal;
    const QRectF iconRect(frame.x() + kTitleInset, frame.y() + (frame.height() - kIconSize) / 2, kIconSize, kIconSize);
    const qreal titleX = frame.x() + (_icon.isNull() ? kTitleInset : kIconTitleX);
    // The rectangle keeps the full frame width although it starts further right; the title is left
    // aligned, so only its left edge matters.
    const QRectF titleRect(titleX, frame.y() - 1, frame.width(), frame.height());
    if (!_icon.isNull())
        painter.drawImage(iconRect, _icon);
    painter.setFont(font());
    if (lit) {
        // White on the dark plate, with a dark line under it to set it in.
        painter.setPen(Kit::black(0.4));
        painter.drawText(titleRect.translated(0, 1), Qt::AlignLeft | Qt::AlignVCenter, text());
        painter.setPen(Qt::white);
    } else {
        painter.setPen(normalTitleColor());
    }
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}

QColor YKFilterButton::normalTitleColor() const
{
    // Dark grey reads on the bar's own light background; on a dark view (the document window's
    // library, where the bar draws none) the title turns light.
    const QColor base = Kit::ancestorColor(this, Color::whiteColor()).toQColor();
    return base.lightnessF() < 0.5 ? Kit::white(0.8) : QColor::fromRgbF(0.25, 0.25, 0.25);
}

void YKFilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawWithFrame(painter, QRectF(rect()), isDown());
}

void YKFilterButton::enterEvent(QEnterEvent* event)
{
    // Only a normal button turns hovered, so a selected one keeps its plate while the mouse passes
    // over it.
    if (_state == Normal)
        setState(Hovered);
    QAbstractButton::enterEvent(event);
}

void YKFilterButton::leaveEvent(QEvent* event)
{
    // The bar may have selected the button during the hover; that state must survive the mouse
    // leaving.
    if (_state == Hovered)
        setState(Normal);
    QAbstractButton::leaveEvent(event);
}

// ---- Overflow button ----

YKOverflowButton::YKOverflowButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    resize(sizeHint());
}

QSize YKOverflowButton::sizeHint() const
{
    return QSize(16, 16);
}

void YKOverflowButton::paintEvent(QPaintEvent*)
{
    // A double chevron pointing right, darker while pressed.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Kit::ancestorColor(this, Color::whiteColor()).toQColor().lightnessF() < 0.5;
    QPen pen(dark ? Kit::white(isDown() ? 1.0 : 0.7) : Kit::black(isDown() ? 0.9 : 0.6), 1.5);
    painter.setPen(pen);
    // In the 16 × 16 button this leaves x from 3 to 13 and y from 4 to 12, so the chevrons span 3
    // to 7 and 8 to 12 with their tips at y = 8.
    const QRectF r = QRectF(rect()).adjusted(3, 4, -3, -4);
    for (qreal dx : {0.0, 5.0}) {
        QPainterPath chevron;
        chevron.moveTo(r.left() + dx, r.top());
        chevron.lineTo(r.left() + dx + 4, r.center().y());
        chevron.lineTo(r.left() + dx, r.bottom());
        painter.drawPath(chevron);
    }
}
