// A varied opaque picture for benchmarks of pictures and filters: every pixel differs from its
// neighbours, so no render can take a shortcut over flat areas. Included, never built alone.
#pragma once

#include <QImage>

#include <cstdint>

inline QImage makeBenchPhoto(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t r = uint32_t((x * 7 + y * 3) & 0xff);
            const uint32_t g = uint32_t((x ^ y) & 0xff);
            const uint32_t b = uint32_t((x * y / 97) & 0xff);
            line[x] = 0xff000000u | (r << 16) | (g << 8) | b;
        }
    }
    return image;
}
