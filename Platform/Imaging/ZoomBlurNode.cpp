#include "Platform/Imaging/ZoomBlurNode.h"

#include "Platform/Imaging/FilterImage.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

ZoomBlurNode::ZoomBlurNode(Ref input, Point center, float fraction)
    : ImageNode({input}), _center(center), _fraction(std::clamp(fraction, 0.0f, 1.0f))
{
    setExtent(inputs().front()->extent());
}

Rect ZoomBlurNode::regionOfInterest(int, const Rect& dest) const
{
    if (IsInfiniteRect(dest) || IsEmptyRect(dest))
        return dest;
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

void ZoomBlurNode::renderInside(const PixelBuffer& out) const
{
    for (int y = out.rect.y; y < out.rect.maxY(); y += kBlockSide)
        for (int x = out.rect.x; x < out.rect.maxX(); x += kBlockSide)
            renderBlock(out.sub(PixelRect(x, y, std::min(kBlockSide, out.rect.maxX() - x), std::min(kBlockSide, out.rect.maxY() - y))));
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
#if defined(__SSE2__)
            // The four channels at once.
            const __m128 wx = _mm_set1_ps(tx), wy = _mm_set1_ps(ty);
            const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4);
            const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4);
            const __m128 bottom = _mm_add_ps(a0, _mm_mul_ps(_mm_sub_ps(a1, a0), wx));
            const __m128 top = _mm_add_ps(b0, _mm_mul_ps(_mm_sub_ps(b1, b0), wx));
            _mm_storeu_ps(out, _mm_add_ps(bottom, _mm_mul_ps(_mm_sub_ps(top, bottom), wy)));
#else
            for (int c = 0; c < 4; ++c) {
                const float bottom = a[c] + (a[c + 4] - a[c]) * tx;
                const float top = b[c] + (b[c + 4] - b[c]) * tx;
                out[c] = bottom + (top - bottom) * ty;
            }
#endif
            return;
        }
    }
    in.sample(x + 0.5f + float(in.rect.x), y + 0.5f + float(in.rect.y), out);
}

}

void ZoomBlurNode::renderBlock(const PixelBuffer& out) const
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
    const std::size_t row = std::size_t(rays) * 4;
    const ImageNode& input = *inputs().front();
    for (int k0 = 0; k0 < steps; k0 += kBand) {
        const int k1 = std::min(steps, k0 + kBand);
        // The input over the band's box: the arcs at its nearest and farthest distances bound it
        // (along each ray, positions move steadily with the distance).
        double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (const double r : {innermost + k0, innermost + (k1 - 1)})
            for (int j = 0; j < rays; ++j) {
                const double x = cx + r * directions[2 * j], y = cy + r * directions[2 * j + 1];
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
        // Pixel centres at +0.5: a sample reads the pixels whose centres lie within one of it.
        const PixelRect area = pixelsCovering(Rect(float(left - 1.5), float(bottom - 1.5), float(right - left + 3),
                                                   float(top - bottom + 3)));
        ScratchBuffer scratch(area);
        const PixelBuffer& in = scratch.buffer();
        input.render(in);
        const double bufferX = double(in.rect.x) + 0.5 - cx, bufferY = double(in.rect.y) + 0.5 - cy;
        for (int k = k0; k < k1; ++k) {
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
                // The pixel at the centre has no streak.
                input.render(PixelBuffer{PixelRect(out.rect.x + i, y, 1, 1), o, 4});
                continue;
            }
            // The direction from the first ray, taken the right way round (the rays may cross the
            // line where angles jump from pi to -pi).
            double turn = std::atan2(dy, dx) - from;
            if (turn < span / 2 - kPi)
                turn += 2 * kPi;
            else if (turn > span / 2 + kPi)
                turn -= 2 * kPi;
            double a = turn / angleStep;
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
