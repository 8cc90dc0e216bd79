#include "Platform/Imaging/PixelBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int clampToLimit(double v)
{
    if (std::isnan(v))
        return 0;  // a NaN edge makes an empty rectangle, not an undefined conversion
    return int(std::clamp(v, double(-kPixelLimit), double(kPixelLimit)));
}

}

PixelRect PixelRect::intersected(const PixelRect& r) const
{
    const int x0 = std::max(x, r.x);
    const int y0 = std::max(y, r.y);
    const int x1 = std::min(maxX(), r.maxX());
    const int y1 = std::min(maxY(), r.maxY());
    if (x1 <= x0 || y1 <= y0)
        return PixelRect();
    return PixelRect(x0, y0, x1 - x0, y1 - y0);
}

PixelRect PixelRect::grown(int d) const
{
    const int x0 = clampToLimit(double(x) - d);
    const int y0 = clampToLimit(double(y) - d);
    const int x1 = clampToLimit(double(maxX()) + d);
    const int y1 = clampToLimit(double(maxY()) + d);
    if (x1 <= x0 || y1 <= y0)
        return PixelRect();
    return PixelRect(x0, y0, x1 - x0, y1 - y0);
}

PixelRect pixelsInside(const Rect& r)
{
    if (IsEmptyRect(r))
        return PixelRect();
    // Pixel i is inside when min <= i + 0.5 < max.
    const int x0 = clampToLimit(std::ceil(double(MinX(r)) - 0.5));
    const int y0 = clampToLimit(std::ceil(double(MinY(r)) - 0.5));
    const int x1 = clampToLimit(std::ceil(double(MinX(r)) + double(Width(r)) - 0.5));
    const int y1 = clampToLimit(std::ceil(double(MinY(r)) + double(Height(r)) - 0.5));
    if (x1 <= x0 || y1 <= y0)
        return PixelRect();
    return PixelRect(x0, y0, x1 - x0, y1 - y0);
}

PixelRect pixelsCovering(const Rect& r)
{
    if (IsEmptyRect(r))
        return PixelRect();
    const int x0 = clampToLimit(std::floor(double(MinX(r))));
    const int y0 = clampToLimit(std::floor(double(MinY(r))));
    const int x1 = clampToLimit(std::ceil(double(MinX(r)) + double(Width(r))));
    const int y1 = clampToLimit(std::ceil(double(MinY(r)) + double(Height(r))));
    if (x1 <= x0 || y1 <= y0)
        return PixelRect();
    return PixelRect(x0, y0, x1 - x0, y1 - y0);
}

PixelBuffer PixelBuffer::sub(const PixelRect& r) const
{
    PixelBuffer b;
    b.rect = r;
    b.stride = stride;
    b.data = r.isEmpty() ? data : pixel(r.x, r.y);
    return b;
}

void PixelBuffer::clear() const
{
    if (rect.isEmpty())
        return;
    const std::size_t rowBytes = std::size_t(rect.w) * 4 * sizeof(float);
    if (stride == std::ptrdiff_t(rect.w) * 4) {
        std::memset(data, 0, rowBytes * std::size_t(rect.h));
        return;
    }
    for (int j = 0; j < rect.h; ++j)
        std::memset(data + std::ptrdiff_t(j) * stride, 0, rowBytes);
}

void PixelBuffer::clearOutside(const PixelRect& keep) const
{
    const PixelRect inner = rect.intersected(keep);
    if (inner.isEmpty()) {
        clear();
        return;
    }
    if (inner == rect)
        return;
    for (int y = rect.y; y < rect.maxY(); ++y) {
        float* r = row(y);
        if (y < inner.y || y >= inner.maxY()) {
            std::memset(r, 0, std::size_t(rect.w) * 4 * sizeof(float));
            continue;
        }
        if (inner.x > rect.x)
            std::memset(r, 0, std::size_t(inner.x - rect.x) * 4 * sizeof(float));
        if (inner.maxX() < rect.maxX())
            std::memset(r + std::ptrdiff_t(inner.maxX() - rect.x) * 4, 0,
                        std::size_t(rect.maxX() - inner.maxX()) * 4 * sizeof(float));
    }
}

void PixelBuffer::copyFrom(const PixelBuffer& source) const
{
    const PixelRect common = rect.intersected(source.rect);
    if (common.isEmpty())
        return;
    for (int y = common.y; y < common.maxY(); ++y)
        std::memcpy(pixel(common.x, y), source.pixel(common.x, y),
                    std::size_t(common.w) * 4 * sizeof(float));
}

void PixelBuffer::sample(float px, float py, float out[4]) const
{
    // Pixel centres sit at +0.5; find the four pixels around the point.
    const float fx = px - 0.5f;
    const float fy = py - 0.5f;
    const float x0f = std::floor(fx);
    const float y0f = std::floor(fy);
    const float tx = fx - x0f;
    const float ty = fy - y0f;
    out[0] = out[1] = out[2] = out[3] = 0;
    if (!(x0f >= float(rect.x) - 1 && x0f < float(rect.maxX()) && y0f >= float(rect.y) - 1
          && y0f < float(rect.maxY())))
        return;
    const int x0 = int(x0f);
    const int y0 = int(y0f);
    const float weights[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
    const int xs[4] = {x0, x0 + 1, x0, x0 + 1};
    const int ys[4] = {y0, y0, y0 + 1, y0 + 1};
    for (int k = 0; k < 4; ++k) {
        if (xs[k] < rect.x || xs[k] >= rect.maxX() || ys[k] < rect.y || ys[k] >= rect.maxY()
            || weights[k] == 0)
            continue;
        const float* p = pixel(xs[k], ys[k]);
        for (int c = 0; c < 4; ++c)
            out[c] += weights[k] * p[c];
    }
}
