// Whole-pixel rectangles and views of float pixels, the currency between the imaging layer's
// recipe nodes and the kernels of filters written for it.
//
// Image space has y going up, as the filter framework that this layer replaces has it: pixel
// (x, y) covers [x, x + 1) x [y, y + 1), and a PixelBuffer's rows run from its lowest y upward.
// Pixels are premultiplied RGBA, four floats each, nominally 0...1 but not clamped in between.
#pragma once

#include "Platform/Geometry/Geometry.h"

#include <cstddef>
#include <cstdint>

// A rectangle of whole pixels in image space.
struct PixelRect
{
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr PixelRect() = default;
    constexpr PixelRect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}

    constexpr bool isEmpty() const { return w <= 0 || h <= 0; }
    constexpr int maxX() const { return x + w; }
    constexpr int maxY() const { return y + h; }
    constexpr int64_t area() const { return isEmpty() ? 0 : int64_t(w) * int64_t(h); }
    constexpr bool contains(const PixelRect& r) const
    {
        return !r.isEmpty() && r.x >= x && r.y >= y && r.maxX() <= maxX() && r.maxY() <= maxY();
    }
    // Empty (all zero) when the two do not overlap.
    PixelRect intersected(const PixelRect& r) const;
    // Grows by d on every side (shrinks for negative d), staying within the pixel limit.
    PixelRect grown(int d) const;
    PixelRect translated(int dx, int dy) const { return PixelRect(x + dx, y + dy, w, h); }
    Rect toRect() const { return Rect(float(x), float(y), float(w), float(h)); }

    friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Pixel coordinates stay within +-kPixelLimit; an infinite extent covers exactly that range.
inline constexpr int kPixelLimit = 1 << 29;

// The pixels whose centres lie inside r (half-open, as PointInRect): the pixels an image with
// extent r shows.
PixelRect pixelsInside(const Rect& r);
// The pixels that r touches at all: what a region of interest r asks an input for.
PixelRect pixelsCovering(const Rect& r);

// A view of premultiplied RGBA float pixels over a pixel rectangle, rows bottom to top.
// It does not own the memory.
struct PixelBuffer
{
    PixelRect rect;
    float* data = nullptr;
    std::ptrdiff_t stride = 0;  // floats from one row to the next

    // The first float of row y, or of pixel (x, y), in image coordinates.
    float* row(int y) const { return data + std::ptrdiff_t(y - rect.y) * stride; }
    float* pixel(int x, int y) const { return row(y) + std::ptrdiff_t(x - rect.x) * 4; }
    // The view of a part of this buffer (r must lie inside rect).
    PixelBuffer sub(const PixelRect& r) const;
    // Sets every pixel to transparent.
    void clear() const;
    // Sets every pixel outside keep to transparent.
    void clearOutside(const PixelRect& keep) const;
    // Copies the pixels of the overlap of both rectangles from source.
    void copyFrom(const PixelBuffer& source) const;
    // Bilinear sample at a point of image space (pixel centres at +0.5); transparent where the
    // samples fall outside this buffer.
    void sample(float px, float py, float out[4]) const;
};
