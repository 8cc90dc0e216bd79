// Comparing rendered pictures with reviewed ones kept in the fixtures.
#pragma once

#include "TestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

// Pixels differing by more than the tolerance in any channel (every pixel, and one more, when the
// sizes differ).
inline int differingPixels(const QImage& a, const QImage& b, int tolerance)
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

// Compares with the reviewed picture in the fixtures; FRAMBLY_WRITE_GOLDENS=1 writes it
// instead (look at it before committing). Small differences of antialiasing between Qt versions
// are allowed, no more.
inline void expectMatchesGolden(const QImage& image, const QString& name)
{
    const QString path = fixturePath(name);
    if (qEnvironmentVariableIsSet("FRAMBLY_WRITE_GOLDENS")) {
        ASSERT_TRUE(image.save(path));
        return;
    }
    const QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << path.toStdString();
    EXPECT_LE(differingPixels(image, golden, 12), image.width() * image.height() / 500) << name.toStdString();
}
