#include "KitTestSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace KitTest {

KitStyle& style()
{
    static KitStyle* kit = [] {
        auto* s = new KitStyle;
        s->setParent(qApp);
        return s;
    }();
    return *kit;
}

void applyStyle(QWidget& root)
{
    root.setStyle(&style());
    for (QWidget* child : root.findChildren<QWidget*>())
        child->setStyle(&style());
}

QImage render(QWidget& widget)
{
    applyStyle(widget);
    widget.ensurePolished();
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor pixel(const QImage& image, int x, int y)
{
    return QColor::fromRgba(image.pixel(x, y));
}

int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const bool same = std::abs(qRed(p[col]) - qRed(q[col])) <= tolerance
                              && std::abs(qGreen(p[col]) - qGreen(q[col])) <= tolerance
                              && std::abs(qBlue(p[col]) - qBlue(q[col])) <= tolerance
                              && std::abs(qAlpha(p[col]) - qAlpha(q[col])) <= tolerance;
            count += !same;
        }
    }
    return count;
}

void expectMatchesGolden(const QImage& image, const QString& name)
{
    const QString path = fixturePath(QStringLiteral("kit/") + name);
    if (qEnvironmentVariableIsSet("FRAMBLY_WRITE_GOLDENS")) {
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        return;
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    // Small differences of antialiasing between Qt versions are allowed, no more.
    EXPECT_LE(differingPixels(image, golden, 12), image.width() * image.height() / 500) << name.toStdString();
}

} // namespace KitTest
