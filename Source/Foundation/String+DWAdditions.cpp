#include "Foundation/String+DWAdditions.h"

#include "Platform/Core/UUID.h"

#include <QFontMetricsF>
#include <QPainter>

void drawCenteredInRect(QPainter& painter, const QString& string, const Rect& rect,
                        const QFont& font, const QColor& color)
{
    // Measured on the device drawn to, so the text is centred at that device's resolution.
    const QSizeF text = painter.device() ? QFontMetricsF(font, painter.device()).size(0, string)
                                         : QFontMetricsF(font).size(0, string);
    const QRectF box(rect.origin.x + rect.size.width / 2 - text.width() / 2,
                     rect.origin.y + rect.size.height / 2 - text.height() / 2, text.width(),
                     text.height());
    painter.save();
    painter.setClipRect(rect.toQRectF(), Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, string);
    painter.restore();
}

QString stringWithUUID()
{
    return createUUIDString();
}
