#include "Platform/Imaging/BlurKernels.h"

#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/ImageNode.h"

#include <algorithm>
#include <cmath>
#include <map>

// ---------------------------------------------------------------- motion blur

MotionBlurKernel::MotionBlurKernel(float radius, float angle)
{
    // Samples evenly spread over [-radius, radius], no farther than a pixel apart, each split
    // among its four neighbouring pixels; equal offsets add up.
    const int samples = std::max(2, int(std::ceil(2.0 * double(radius))) + 1);
    const double ux = std::cos(double(angle)), uy = std::sin(double(angle));
    std::map<std::pair<int, int>, double> weights;  // (dy, dx)
    for (int k = 0; k < samples; ++k) {
        const double s = -double(radius) + 2.0 * double(radius) * k / (samples - 1);
        const double ox = s * ux, oy = s * uy;
        const double x0 = std::floor(ox), y0 = std::floor(oy);
        const double fx = ox - x0, fy = oy - y0;
        const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        for (int n = 0; n < 4; ++n)
            if (w[n] > 1e-9)
                weights[{int(y0) + n / 2, int(x0) + n % 2}] += w[n] / samples;
    }
    for (const auto& [offset, weight] : weights) {
        _taps.push_back(Tap{offset.second, offset.first, float(weight)});
        _reachX = std::max(_reachX, std::abs(offset.second));
        _reachY = std::max(_reachY, std::abs(offset.first));
    }
}

Rect MotionBlurKernel::extent(const std::vector<Rect>& e) const
{
    if (IsEmptyRect(e[0]) || IsInfiniteRect(e[0]))
        return e[0];
    return InsetRect(e[0], -float(_reachX), -float(_reachY));
}

Rect MotionBlurKernel::regionOfInterest(int, const Rect& dest) const
{
    return IsInfiniteRect(dest) ? dest : InsetRect(dest, -float(_reachX), -float(_reachY));
}

void MotionBlurKernel::render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const
{
    const PixelBuffer& in = inputs[0];
    const PixelRect expected(out.rect.x - _reachX, out.rect.y - _reachY, out.rect.w + 2 * _reachX, out.rect.h + 2 * _reachY);
    if (in.rect != expected) {
        out.copyFrom(in);  // only at the far edge of image space
        return;
    }
    // out(x, y) = sum of weight x in(x + dx, y + dy): one scaled row added per tap.
    const int n = out.rect.w * 4;
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* o = out.row(y);
        std::fill(o, o + n, 0.0f);
        for (const Tap& tap : _taps) {
            const float* src = in.pixel(out.rect.x + tap.dx, y + tap.dy);
            const float w = tap.weight;
            for (int i = 0; i < n; ++i)
                o[i] += w * src[i];
        }
    }
}

// ---------------------------------------------------------------- zoom blur

ZoomBlurKernel::ZoomBlurKernel(Point center, float fraction)
    : _center(center), _fraction(std::clamp(fraction, 0.0f, 1.0f))
{
}

Rect ZoomBlurKernel::regionOfInterest(int, const Rect& dest) const
{
    if (IsInfiniteRect(dest) || IsEmptyRect(dest))
        return dest;
    // Each streak runs from its pixel towards the centre: within dest and dest drawn towards the
    // centre by the fraction, and never farther than the longest streak.
    const double k = 1.0 - double(_fraction);
    const double cx = _center.x, cy = _center.y;
    const double x0 = cx + (double(MinX(dest)) - cx) * k, x1 = cx + (double(MaxX(dest)) - cx) * k;
    const double y0 = cy + (double(MinY(dest)) - cy) * k, y1 = cy + (double(MaxY(dest)) - cy) * k;
    const double left = std::max(std::min(double(MinX(dest)), x0), double(MinX(dest)) - kMaxStreak);
    const double right = std::min(std::max(double(MaxX(dest)), x1), double(MaxX(dest)) + kMaxStreak);
    const double bottom = std::max(std::min(double(MinY(dest)), y0), double(MinY(dest)) - kMaxStreak);
    const double top = std::min(std::max(double(MaxY(dest)), y1), double(MaxY(dest)) + kMaxStreak);
    // Two pixels more: bilinear neighbours, and the rays on either side of a pixel.
    return InsetRect(Rect(float(left), float(bottom), float(right - left), float(top - bottom)), -2, -2);
}

namespace {

// The bilinear sample of in at (x, y) in the buffer's own coordinates (pixel centres on whole
// numbers); transparent outside the buffer.
inline void sampleAt(const PixelBuffer& in, float x, float y, float out[4])
{
    // Whole parts by truncation after a shift that keeps the values positive, cheaper than floor.
    constexpr float kShift = 16;
    if (x > -2 && y > -2 && x < float(in.rect.w) && y < float(in.rect.h)) {
        const int x0 = int(x + kShift) - int(kShift), y0 = int(y + kShift) - int(kShift);
        if (x0 >= 0 && y0 >= 0 && x0 + 1 < in.rect.w && y0 + 1 < in.rect.h) {
            const float tx = x - float(x0), ty = y - float(y0);
            const float* a = in.data + std::ptrdiff_t(y0) * in.stride + std::ptrdiff_t(x0) * 4;
            const float* b = a + in.stride;
            for (int c = 0; c < 4; ++c) {
                const float bottom = a[c] + (a[c + 4] - a[c]) * tx;
                const float top = b[c] + (b[c + 4] - b[c]) * tx;
                out[c] = bottom + (top - bottom) * ty;
            }
            return;
        }
    }
    in.sample(x + 0.5f + float(in.rect.x), y + 0.5f + float(in.rect.y), out);
}

}

void ZoomBlurKernel::render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const
{
    // Blocks of a tile each get rays of their own: a tile around the centre would otherwise need
    // rays all the way round at its farthest pixel's spacing, and smaller grids stay in cache.
    for (int y = out.rect.y; y < out.rect.maxY(); y += kBlockSide)
        for (int x = out.rect.x; x < out.rect.maxX(); x += kBlockSide)
            renderBlock(out.sub(PixelRect(x, y, std::min(kBlockSide, out.rect.maxX() - x), std::min(kBlockSide, out.rect.maxY() - y))),
                        inputs[0]);
}

void ZoomBlurKernel::renderBlock(const PixelBuffer& out, const PixelBuffer& in) const
{
    // Each streak is a segment of the ray from the centre through its pixel. The input is read
    // along rays through the tile, a pixel apart and close enough that neighbouring rays are at
    // most a pixel apart, and summed along each ray; a pixel's mean is then the difference of two
    // such sums, taken between its two neighbouring rays: a few reads per pixel, however long
    // the streak.
    double cx = _center.x, cy = _center.y;
    const double x0 = out.rect.x, y0 = out.rect.y, x1 = out.rect.maxX(), y1 = out.rect.maxY();
    {
        // A centre very far away: moved closer along the same line, where the streaks keep their
        // length and their direction changes by far less than a pixel.
        const double mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
        const double far = std::hypot(cx - mx, cy - my);
        const double limit = std::clamp(4.0 * double(kMaxStreak) / std::max(double(_fraction), 1e-9), 1e6, 1e12);
        if (far > limit) {
            cx = mx + (cx - mx) * (limit / far);
            cy = my + (cy - my) * (limit / far);
        }
    }
    const double fraction = _fraction;
    auto streak = [fraction](double r) { return std::min(fraction * r, double(kMaxStreak)); };

    // The pixel centres' distances and directions as seen from the centre.
    const double px0 = x0 + 0.5 - cx, px1 = x1 - 0.5 - cx, py0 = y0 + 0.5 - cy, py1 = y1 - 0.5 - cy;
    const double nearest = std::hypot(std::clamp(0.0, px0, px1), std::clamp(0.0, py0, py1));
    const double farthest = std::hypot(std::max(std::abs(px0), std::abs(px1)), std::max(std::abs(py0), std::abs(py1)));
    constexpr double kPi = 3.14159265358979323846;
    const bool around = nearest < 1;  // the centre is among (or next to) the pixels: every direction
    double from = -kPi, span = 2 * kPi;
    if (!around) {
        const double corners[4][2] = {{px0, py0}, {px1, py0}, {px0, py1}, {px1, py1}};
        const double reference = std::atan2(py0, px0);
        double low = 0, high = 0;
        for (const auto& corner : corners) {
            const double a = std::remainder(std::atan2(corner[1], corner[0]) - reference, 2 * kPi);
            low = std::min(low, a);
            high = std::max(high, a);
        }
        from = reference + low;
        span = high - low;
    }
    // Rays at most a pixel apart at the farthest pixel; all the way round, the last is the first.
    const int gaps = std::max(1, int(std::ceil(span * std::max(farthest, 1.0))));
    const double angleStep = around ? span / gaps : 1.0 / std::max(farthest, 1.0);
    const int rays = gaps + (around ? 1 : 2);
    const double innermost = std::max(0.0, std::floor(nearest - streak(nearest)) - 1);
    const int steps = int(std::ceil(farthest - innermost)) + 2;

    // The input at distance innermost + k along ray j, and its running integral (trapezoids)
    // along the ray up to there, both by distance first: neighbouring rays lie side by side in
    // the input, so a distance's reads are close together.
    const std::size_t gridFloats = std::size_t(rays) * std::size_t(steps) * 4;
    const ScratchMemory valueMemory(gridFloats), sumMemory(gridFloats), directionMemory(std::size_t(rays) * 2);
    float* const values = valueMemory.data();
    float* const sums = sumMemory.data();
    float* const directions = directionMemory.data();
    for (int j = 0; j < rays; ++j) {
        const double angle = from + j * angleStep;
        directions[2 * j] = float(std::cos(angle));
        directions[2 * j + 1] = float(std::sin(angle));
    }
    const double bufferX = double(in.rect.x) + 0.5 - cx, bufferY = double(in.rect.y) + 0.5 - cy;
    const std::size_t row = std::size_t(rays) * 4;
    for (int k = 0; k < steps; ++k) {
        const double r = innermost + k;
        float* v = values + std::size_t(k) * row;
        for (int j = 0; j < rays; ++j)
            sampleAt(in, float(r * directions[2 * j] - bufferX), float(r * directions[2 * j + 1] - bufferY), v + 4 * j);
        float* c = sums + std::size_t(k) * row;
        if (k == 0) {
            std::fill(c, c + row, 0.0f);
            continue;
        }
        const float* previousValue = v - row;
        const float* previousSum = c - row;
        for (std::size_t n = 0; n < row; ++n)
            c[n] = previousSum[n] + 0.5f * (previousValue[n] + v[n]);
    }
    // The value, or the integral from innermost, at distance r along rays j and j + 1 (linear
    // between the samples, so the integral of that is exact).
    auto valueAt = [&](int j, double r, float result[8]) {
        const double t = std::clamp(r - innermost, 0.0, double(steps - 1));
        const int k = std::min(int(t), steps - 2);
        const float f = float(t - k);
        const float* v = values + std::size_t(k) * row + std::size_t(j) * 4;
        for (int n = 0; n < 8; ++n)
            result[n] = v[n] + (v[n + row] - v[n]) * f;
    };
    auto integralAt = [&](int j, double r, float result[8]) {
        const double t = std::clamp(r - innermost, 0.0, double(steps - 1));
        const int k = std::min(int(t), steps - 2);
        const float f = float(t - k);
        const std::size_t at = std::size_t(k) * row + std::size_t(j) * 4;
        const float* v = values + at;
        const float* c = sums + at;
        for (int n = 0; n < 8; ++n)
            result[n] = c[n] + f * v[n] + 0.5f * f * f * (v[n + row] - v[n]);
    };

    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* o = out.row(y);
        const double dy = double(y) + 0.5 - cy;
        for (int i = 0; i < out.rect.w; ++i, o += 4) {
            const double dx = double(out.rect.x + i) + 0.5 - cx;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r < 1e-9) {
                sampleAt(in, float(dx - bufferX), float(dy - bufferY), o);
                continue;
            }
            // The direction from the first ray, taken the right way round (the rays may cross the
            // line where angles jump from pi to -pi).
            double a = (std::remainder(std::atan2(dy, dx) - from - span / 2, 2 * kPi) + span / 2) / angleStep;
            if (around)
                a = std::fmod(a + double(gaps), double(gaps));
            const int j = std::clamp(int(a), 0, rays - 2);
            const float wa = float(std::clamp(a - j, 0.0, 1.0));
            const double length = streak(r);
            float mean[4];
            if (length < 1) {
                // Shorter than the sample spacing: the value at the streak's middle.
                float v[8];
                valueAt(j, r - length / 2, v);
                for (int ch = 0; ch < 4; ++ch)
                    mean[ch] = v[ch] + (v[ch + 4] - v[ch]) * wa;
            } else {
                float high[8], low[8];
                integralAt(j, r, high);
                integralAt(j, r - length, low);
                const float scale = float(1 / length);
                for (int ch = 0; ch < 4; ++ch) {
                    const float m0 = (high[ch] - low[ch]) * scale, m1 = (high[ch + 4] - low[ch + 4]) * scale;
                    mean[ch] = m0 + (m1 - m0) * wa;
                }
            }
            for (int ch = 0; ch < 4; ++ch)
                o[ch] = mean[ch];
        }
    }
}
