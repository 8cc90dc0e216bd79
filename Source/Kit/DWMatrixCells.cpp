/*
 * Paints two text-only buttons straight from their state at paint time: enabled and title colour
 * for the first, checked for the second. Each paintEvent() hands the widget's whole rectangle to
 * the public draw methods, which restore the painter before they return. The size hints measure
 * the same font the titles are drawn with.
 */
#include "Kit/DWMatrixCells.h"

#include "Kit/KitGradients.h"
#include "Kit/KitStyle.h"
#include "Platform/Drawing/Color+DWAdditions.h"

#include <QPainter>
#include <QPainterPath>

// ---- Rotated title ----

DWRotatedTextButtonCell::DWRotatedTextButtonCell(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
}

QRectF DWRotatedTextButtonCell::drawTitle(QPainter& painter, const QRectF& frame) const
{
    // An invalid or fully opaque colour lets the title through; it is drawn white either way.
    const QColor own = KitStyle::titleColor(this);
    if (!isEnabled() || (own.isValid() && own.alphaF() != 1.0f) || text().isEmpty())
        return frame;
    const QFontMetricsF metrics(font());
    const qreal h = frame.height();
    // Laid out before turning, for a frame whose corner is (0, 0). With a 20 × 100 frame and a
    // line height of 16 the rectangle starts at (-25, 42); turned about (10, 50) that corner lands
    // at (2, 85), so the title climbs from there, centred across the width.
    const QRectF drawn(-0.25 * h, 0.5 * h - 0.5 * metrics.height(), metrics.horizontalAdvance(text()), h);
    painter.save();
    painter.translate(frame.center());
    painter.rotate(-90);
    painter.translate(-frame.center());
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(drawn, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text());
    painter.restore();
    return drawn;
}

QSize DWRotatedTextButtonCell::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Width and height trade places because the title is turned.
    return QSize(metrics.height() + 6, metrics.horizontalAdvance(text()) + 16);
}

void DWRotatedTextButtonCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTitle(painter, QRectF(rect()));
}

// ---- Matte rounded tab ----

DWMatteRoundedButtonCell::DWMatteRoundedButtonCell(const QString& title, QWidget* parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCheckable(true);
    QFont titleFont = font();
    titleFont.setPixelSize(13);
    setFont(titleFont);
}

void DWMatteRoundedButtonCell::drawBezel(QPainter& painter, const QRectF& frame) const
{
    // Grown 4 above and below and lowered by 4: the lower corners fall outside, so the tab
    // stands on the edge below it.
    QPainterPath path;
    // For a frame 30 high the shape runs from 0 to 38: its lower rounding starts at 34, below the
    // clip at 30.
    path.addRoundedRect(frame.adjusted(0, -4, 0, 4).translated(0, 4), 4, 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(frame);
    painter.fillPath(path, isChecked() ? vestrelGrey1().toQColor() : QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    painter.restore();
}

void DWMatteRoundedButtonCell::drawTitle(QPainter& painter, const QRectF& frame) const
{
    painter.save();
    painter.setFont(font());
    painter.setPen(Kit::black(0.5));   // the drop shadow, one point right and down
    // Drawn before the title, which must cover it.
    painter.drawText(frame.translated(1, 1), Qt::AlignCenter, text());
    painter.setPen(isChecked() ? QColor(Qt::white) : QColor(Qt::gray));
    painter.drawText(frame, Qt::AlignCenter, text());
    painter.restore();
}

QSize DWMatteRoundedButtonCell::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 8);
}

void DWMatteRoundedButtonCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawBezel(painter, QRectF(rect()));
    drawTitle(painter, QRectF(rect()));
}
