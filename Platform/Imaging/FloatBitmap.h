// A bitmap of premultiplied RGBA floats, as the rendering context produces and image sources
// take them. Like a QImage, its first row is the top one (see FilterImage.h for the rule).
#pragma once

#include <cstddef>
#include <vector>

class FloatBitmap
{
public:
    FloatBitmap() = default;
    // Transparent pixels; a null bitmap for a non-positive size or when memory runs out.
    FloatBitmap(int width, int height);

    bool isNull() const { return _width <= 0 || _height <= 0; }
    int width() const { return _width; }
    int height() const { return _height; }
    // Floats from one row to the next (4 x width).
    std::ptrdiff_t stride() const { return std::ptrdiff_t(_width) * 4; }
    float* data() { return _pixels.data(); }
    const float* data() const { return _pixels.data(); }
    // The four floats of a pixel; row 0 is the top row.
    float* pixel(int column, int row) { return _pixels.data() + (std::ptrdiff_t(row) * _width + column) * 4; }
    const float* pixel(int column, int row) const
    {
        return _pixels.data() + (std::ptrdiff_t(row) * _width + column) * 4;
    }

private:
    int _width = 0;
    int _height = 0;
    std::vector<float> _pixels;
};
