#include "Foundation/Image+DWAdditions.h"

#include "Platform/Core/Bundle.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

namespace {

// The badge text: white, bold, 20 points; made once for the process (callers are on the main
// thread).
const QFont& badgeFont()
{
    static const QFont font = [] {
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setBold(true);
        f.setPixelSize(20);  // one point is one unit of the image being badged
        return f;
    }();
    return font;
}

QString badgeArtworkName(int number)
{
    if (number <= 99)
        return QStringLiteral("badge1&2");
    if (number <= 999)
        return QStringLiteral("badge3");
    if (number <= 9999)
        return QStringLiteral("badge4");
    if (number <= 99999)
        return QStringLiteral("badge5");
    return QString();
}

} // namespace

FilterImage CIImage(const QImage& image)
{
    if (image.isNull())
        return FilterImage();
    return FilterImage::imageWithQImage(image);
}

QImage CGImage(const QImage& image)
{
    if (image.isNull())
        return QImage();
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    copy.detach();
    return copy;
}

void addBadgeWithNumber(QImage& image, int number)
{
    if (image.isNull())
        return;
    // Pictures read from palette files cannot be painted on, and a badge in one or two
    // colours would lose its artwork: such pictures become full-colour bitmaps first.
    switch (image.format()) {
    case QImage::Format_Indexed8:
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
        break;
    default:
        break;
    }
    const QString name = badgeArtworkName(number);
    const QImage artwork = name.isEmpty() ? QImage() : applicationImageNamed(name);
    const QString text = QString::number(number);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF metrics(badgeFont(), painter.device());
    const QSizeF textSize = metrics.size(0, text);
    const QSizeF logical = image.deviceIndependentSize();

    // Without artwork the badge is as wide as the digits, so they stay inside the image.
    const QSizeF badge = artwork.isNull() ? QSizeF(textSize.width(), 0)
                                          : QSizeF(artwork.deviceIndependentSize());
    const QRectF badgeRect(logical.width() - badge.width(), 0, badge.width(), badge.height());
    if (!artwork.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.drawImage(badgeRect, artwork);
    }
    const QRectF textRect(badgeRect.x() + (badge.width() - textSize.width()) / 2, badgeRect.y() + 13,
                          textSize.width(), textSize.height());
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}
