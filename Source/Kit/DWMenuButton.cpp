/*
 * Turns a left press into either clicked() or the menu. A press on the arrow reveals the menu
 * without any tracking; elsewhere the press sets _tracking and, if there is a menu, starts the
 * hold timer. The timer and the release race: whichever comes first clears _tracking, so the other
 * does nothing. The mouse handlers do not call the base class, so the down state and clicked() are
 * managed here.
 */
#include "Kit/DWMenuButton.h"

#include "Kit/KitGradients.h"
#include "Kit/KitStyle.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DWMenuButton::DWMenuButton(QWidget* parent)
    : QAbstractButton(parent)
{
    _holdTimer.setSingleShot(true);
    _holdTimer.setInterval(kHoldInterval);
    connect(&_holdTimer, &QTimer::timeout, this, &DWMenuButton::holdTimerFired);
}

QRectF DWMenuButton::arrowRectForFrame(const QRectF& frame)
{
    // A 100 × 20 frame gives x 92 to 100 and y 2 to 10.
    return QRectF(frame.x() + frame.width() - 8, frame.y() + frame.height() / 2 - 8, 8, 8);
}

QSize DWMenuButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QSize image = icon().isNull() ? QSize() : iconSize();
    // Matches the layout in drawWithFrame(): a 16 × 16 picture and a title 40 wide and 14 high
    // give 74 × 20. The title then starts at 20 and the arrow at 66, leaving it 46.
    return QSize(2 + image.width() + (text().isEmpty() ? 0 : metrics.horizontalAdvance(text()) + 6) + 10,
                 std::max(image.height(), metrics.height()) + 4);
}

void DWMenuButton::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    // The arrow, pointing down.
    const QRectF arrow = arrowRectForFrame(frame);
    QPainterPath triangle;
    triangle.moveTo(arrow.topLeft());
    triangle.lineTo(arrow.topRight());
    triangle.lineTo(arrow.center().x(), arrow.bottom());
    triangle.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(triangle, Qt::white);
    painter.strokePath(triangle, QPen(Qt::black, 1));
    if (!isEnabled())
        painter.fillPath(triangle, Kit::black(0.3));
    painter.restore();

    // Picture and title in the frame inset by 1.
    const QRectF inner = frame.adjusted(1, 1, -1, -1);
    qreal x = inner.left();
    if (!icon().isNull()) {
        const QSize size = iconSize();
        const QRectF at(x, inner.center().y() - size.height() / 2.0, size.width(), size.height());
        icon().paint(&painter, at.toRect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
        x += size.width() + 3;
    }
    if (!text().isEmpty()) {
        QColor title = Kit::titleColor(KitStyle::titleColor(this));
        if (!isEnabled())
            title.setAlphaF(title.alphaF() * 0.5f);
        painter.setPen(title);
        painter.setFont(font());
        painter.drawText(QRectF(x, inner.top(), arrow.left() - x, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text());
    }
}

void DWMenuButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown())
        painter.fillRect(rect(), Kit::black(0.2));
    drawWithFrame(painter, QRectF(rect()));
}

void DWMenuButton::_revealMenu()
{
    if (!_menu)
        return;
    // popup() returns at once, so menuRevealed() is sent while the menu is still open.
    _menu->popup(_pressGlobal);
    emit menuRevealed();
}

void DWMenuButton::holdTimerFired()
{
    _timerFired = true;
    if (!_tracking)
        return;
    // Cleared before the menu opens, so that the release ending this press sends no clicked().
    _tracking = false;
    setDown(false);
    _revealMenu();
}

void DWMenuButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    _timerFired = false;
    // Kept because the hold timer's callback has no event to take the position from.
    _pressGlobal = event->globalPosition().toPoint();
    if (arrowRectForFrame(QRectF(rect())).contains(event->position())) {
        _revealMenu();
        return;
    }
    _tracking = true;
    setDown(true);
    // Without a menu the timer stays off, so even a long press ends in clicked().
    if (_menu)
        _holdTimer.start();
}

void DWMenuButton::mouseMoveEvent(QMouseEvent* event)
{
    // Leaving the button only lifts it; the press goes on, and coming back pushes it down again.
    if (_tracking)
        setDown(rect().contains(event->position().toPoint()));
}

void DWMenuButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !_tracking)
        return;
    _tracking = false;
    _holdTimer.stop();
    const bool inside = rect().contains(event->position().toPoint());
    // Lifted before clicked() goes out, so receivers see the button up.
    setDown(false);
    // Released off the button: the press is taken back, as with any button.
    if (inside && !_timerFired)
        emit clicked(false);
}
