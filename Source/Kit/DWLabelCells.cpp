/*
 * Draws text for item views and for a standalone label. DWCenteringLabelCell paints in three
 * steps: stringToDisplayInWidth shortens the text to the width, textOrigin places the resulting
 * box, and drawInterior draws it clipped to the frame. The first two are static and get their
 * measurements from the caller, so they need no widget. Setting the text also announces a new size
 * hint; the other setters only repaint.
 */
#include "Kit/DWLabelCells.h"

#include <QFontMetricsF>
#include <QPainter>

void DWLabelTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    // Cleared in a copy, as the option is const; the base class then paints the row as an
    // unselected one.
    plain.state &= ~QStyle::State_Selected;
    QStyledItemDelegate::paint(painter, plain, index);
}

DWCenteringLabelCell::DWCenteringLabelCell(const QString& text, QWidget* parent)
    : QWidget(parent), _text(text)
{
}

void DWCenteringLabelCell::setText(const QString& text)
{
    _text = text;
    updateGeometry();
    update();
}

void DWCenteringLabelCell::setAlignment(Qt::Alignment alignment)
{
    _alignment = alignment;
    update();
}

void DWCenteringLabelCell::setVerticalAlignment(int alignment)
{
    _verticalAlignment = alignment;
    update();
}

void DWCenteringLabelCell::setTextColor(const QColor& color)
{
    _textColor = color;
    update();
}

QString DWCenteringLabelCell::stringToDisplayInWidth(const QString& string, qreal width,
                                                     const std::function<qreal(const QString&)>& measure)
{
    QString candidate = string;
    const qsizetype length = string.size();
    // With 10 units a character and a width of 50, "Budget" goes through "Budge...", "Budg..." and
    // "Bud..." to "Bu...", which fits. The limit on i keeps at least the first character, so the
    // result can still be too wide; strings of one character or none come back whole.
    for (qsizetype i = 1; measure(candidate) > width && i < length; ++i)
        candidate = string.left(length - i) + QStringLiteral("...");
    return candidate;
}

QPointF DWCenteringLabelCell::textOrigin(const QRectF& frame, const QSizeF& textSize, Qt::Alignment alignment,
                                         int verticalAlignment)
{
    qreal y = 0;
    switch (verticalAlignment) {
    case Top: y = frame.y(); break;
    // For a frame from 0 to 30 and text 16 high, this gives 7 and the bottom case gives 14.
    case Centre: y = frame.y() + frame.height() / 2 - textSize.height() / 2; break;
    case Bottom: y = frame.y() + frame.height() - textSize.height(); break;
    default: y = 0; break;
    }
    // Right alignment is the starting value; left is tested before centre and wins if both flags
    // are set.
    qreal x = frame.x() + frame.width() - textSize.width();
    if (alignment & Qt::AlignLeft)
        x = frame.x();
    else if (alignment & Qt::AlignHCenter)
        x = frame.x() + frame.width() / 2 - textSize.width() / 2;
    // A string that could not be cut short enough starts at the left edge, so its beginning is seen.
    return QPointF(std::max(x, frame.x()), y);
}

void DWCenteringLabelCell::drawInterior(QPainter& painter, const QRectF& frame) const
{
    const QFontMetricsF metrics(font());
    const QString shown =
        stringToDisplayInWidth(_text, frame.width(), [&](const QString& s) { return metrics.horizontalAdvance(s); });
    // Measured on the shortened string, so centring and right alignment fit what is really drawn.
    const QSizeF size(metrics.horizontalAdvance(shown), metrics.height());
    const QPointF origin = textOrigin(frame, size, _alignment, _verticalAlignment);
    painter.save();
    painter.setClipRect(frame);
    painter.setFont(font());
    painter.setPen(_textColor);
    painter.drawText(QRectF(origin, size), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, shown);
    painter.restore();
}

QSize DWCenteringLabelCell::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Measured on the whole text, so the label asks for room to show it uncut: text 80 wide and 16
    // high gives 82 by 18.
    return QSize(metrics.horizontalAdvance(_text) + 2, metrics.height() + 2);
}

void DWCenteringLabelCell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    drawInterior(painter, QRectF(rect()));
}
