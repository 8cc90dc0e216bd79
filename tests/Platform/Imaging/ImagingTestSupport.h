// Small images and pixel reads shared by the imaging tests.
#pragma once

#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/FloatBitmap.h"
#include "Platform/Imaging/RenderContext.h"

#include <array>
#include <initializer_list>

using Rgba = std::array<float, 4>;

// A float image whose pixels are given top row first, row by row, placed at an origin.
inline FilterImage floatImage(int width, int height, std::initializer_list<Rgba> topRowFirst,
                              Point origin = ZeroPoint)
{
    FloatBitmap bitmap(width, height);
    int i = 0;
    for (const Rgba& p : topRowFirst) {
        float* dst = bitmap.pixel(i % width, i / width);
        for (int c = 0; c < 4; ++c)
            dst[c] = p[c];
        ++i;
    }
    return FilterImage::imageWithFloatBitmap(bitmap, origin);
}

// A float image of one colour.
inline FilterImage filledImage(int width, int height, Rgba color, Point origin = ZeroPoint)
{
    FloatBitmap bitmap(width, height);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int k = 0; k < 4; ++k)
                bitmap.pixel(c, r)[k] = color[k];
    return FilterImage::imageWithFloatBitmap(bitmap, origin);
}

// The pixel of image space (x, y) (y up), rendered alone.
inline Rgba pixelAt(const FilterImage& image, int x, int y)
{
    const FloatBitmap b = RenderContext().createFloatBitmap(image, Rect(float(x), float(y), 1, 1));
    if (b.isNull())
        return {-1, -1, -1, -1};
    return {b.pixel(0, 0)[0], b.pixel(0, 0)[1], b.pixel(0, 0)[2], b.pixel(0, 0)[3]};
}

// A deterministic, varied picture of premultiplied pixels.
inline FloatBitmap patternBitmap(int width, int height)
{
    FloatBitmap bitmap(width, height);
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            float* p = bitmap.pixel(c, r);
            const float a = 0.25f + 0.75f * float((c * 7 + r * 3) % 11) / 10.0f;
            p[0] = a * float((c * 13 + r * 5) % 17) / 16.0f;
            p[1] = a * float((c * 3 + r * 11) % 19) / 18.0f;
            p[2] = a * float((c + r * 7) % 23) / 22.0f;
            p[3] = a;
        }
    }
    return bitmap;
}
