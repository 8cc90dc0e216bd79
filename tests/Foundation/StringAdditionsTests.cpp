#include "Foundation/String+DWAdditions.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(StringAdditions, UUIDTextForm)
{
    const QRegularExpression form(QStringLiteral(
        "^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 100; ++i) {
        const QString uuid = stringWithUUID();
        EXPECT_TRUE(form.match(uuid).hasMatch()) << uuid.toStdString();
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100);
}

// The bounds of the pixels that are not white.
QRect inkBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

TEST(StringAdditions, DrawCenteredInRectCentresAndClips)
{
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(14);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        drawCenteredInRect(painter, QStringLiteral("HHHH"), Rect(50, 20, 100, 60), font, Qt::black);
    }
    const QRect ink = inkBounds(image);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 100, 2);
    EXPECT_NEAR(ink.center().y(), 50, 4);

    // Text wider than the rectangle leaves no ink outside it.
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawCenteredInRect(painter, QStringLiteral("WWWWWWWWWWWWWWWW"), Rect(80, 30, 40, 40), font);
        EXPECT_FALSE(painter.hasClipping());
    }
    const QRect clipped = inkBounds(image);
    ASSERT_FALSE(clipped.isEmpty());
    EXPECT_GE(clipped.left(), 80);
    EXPECT_LE(clipped.right(), 119);
}

} // namespace
