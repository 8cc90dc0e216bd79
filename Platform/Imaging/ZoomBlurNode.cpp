#include "Platform/Imaging/ZoomBlurNode.h"

#include "Platform/Imaging/FilterImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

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
    // A block seen across at most a right angle (all but those next to the centre) spaces its
    // rays evenly in the tangent of their angle from its middle direction, so that a pixel's
    // place among them is a division rather than an arc tangent; the spacing is widest in the
    // middle, where it is a pixel at the farthest distance.
    const bool tangents = !around && span <= kPi / 2;
    const double middleX = std::cos(from + span / 2), middleY = std::sin(from + span / 2);
    const double reach = std::tan(span / 2);
    const double width = tangents ? 2 * reach : span;
    const int gaps = std::max(1, int(std::ceil(width * std::max(farthest, 1.0))));
    const double angleStep = around ? span / gaps : 1.0 / std::max(farthest, 1.0);
    const int rays = gaps + (around ? 1 : 2);
    const double innermost = std::max(0.0, std::floor(nearest - streak(nearest)) - 1);
    const int steps = int(std::ceil(farthest - innermost)) + 2;

    // A pixel's mean is the difference of the running integrals (trapezoids) along its two
    // neighbouring rays at the streak's two ends, divided by its length. The pixels' ends are
    // sorted by the step of the rays they fall in, and each is read while the sampling passes
    // that step: only two steps of the rays are kept at any time, however long the streaks.
    // The inner end's integral waits in the pixel itself for the outer end.
    struct End
    {
        std::uint16_t ray;    // the ray before the pixel's direction (a block has a few thousand at most)
        std::uint16_t pixel;  // within the block, row by row
        float across;         // the weight of the ray after it
        float fraction;       // the end's position past its step
        float scale;          // 1 / length for an outer end, 0 when the streak is shorter than a sample
    };
    static_assert(sizeof(End) == 16 && kBlockSide * kBlockSide <= 65536);
    const int pixels = out.rect.w * out.rect.h;
    // Positions along the rays: the step, and the fraction past it.
    const auto stepAt = [&](double r, float& fraction) {
        const double t = std::clamp(r - innermost, 0.0, double(steps - 1));
        const int k = std::min(int(t), steps - 2);
        fraction = float(t - k);
        return k;
    };
    const ScratchMemory endMemory(std::size_t(pixels) * 8), bucketMemory((std::size_t(steps) + 1) * 2);
    auto* const outerEnds = reinterpret_cast<End*>(endMemory.data());
    auto* const innerEnds = outerEnds + pixels;
    auto* const outerBucket = reinterpret_cast<std::uint32_t*>(bucketMemory.data());  // by step
    auto* const innerBucket = outerBucket + steps + 1;
    std::fill(outerBucket, outerBucket + 2 * (steps + 1), 0u);

    // Otherwise directions are measured from the first ray, so that angles near it keep their
    // precision and the rays may cross the line where angles jump from pi to -pi.
    const double firstX = std::cos(from), firstY = std::sin(from);
    const double raysPerRadian = 1 / angleStep;  // or per unit of tangent
    // Calls place(n, outer, inner) for each pixel but the centre's, with its ends (inner.scale
    // < 0 when it has no inner end); a first pass counts the ends of each step, a second sorts
    // them, which is cheaper than keeping every pixel's ends in between.
    const auto forEachPixel = [&](auto place) {
        for (int y = out.rect.y, n = 0; y < out.rect.maxY(); ++y) {
            const double dy = double(y) + 0.5 - cy;
            for (int x = out.rect.x; x < out.rect.maxX(); ++x, ++n) {
                const double dx = double(x) + 0.5 - cx;
                const double r = std::sqrt(dx * dx + dy * dy);
                if (r < 1e-9)
                    continue;  // the pixel at the centre has no streak
                double a;
                if (tangents) {
                    a = ((middleX * dy - middleY * dx) / (middleX * dx + middleY * dy) + reach) * raysPerRadian;
                } else {
                    // Single precision is ample: the error is a thousandth of the rays' spacing.
                    a = double(std::atan2(float(firstX * dy - firstY * dx), float(firstX * dx + firstY * dy))) * raysPerRadian;
                    if (around)
                        a = std::fmod(a + double(gaps), double(gaps));
                }
                const int j = std::clamp(int(a), 0, rays - 2);
                End outer{std::uint16_t(j), std::uint16_t(n), float(std::clamp(a - j, 0.0, 1.0)), 0, 0};
                End inner = outer;
                const double length = streak(r);
                int outerStep, innerStep = -1;
                if (length < 1) {
                    // Shorter than the sample spacing: the value at the streak's middle.
                    outerStep = stepAt(r - length / 2, outer.fraction);
                } else {
                    outerStep = stepAt(r, outer.fraction);
                    innerStep = stepAt(r - length, inner.fraction);
                    outer.scale = 1.0f / float(length);
                }
                place(outerStep, outer, innerStep, inner);
            }
        }
    };
    int lastStep = 0;
    forEachPixel([&](int outerStep, const End&, int innerStep, const End&) {
        ++outerBucket[outerStep + 1];
        if (innerStep >= 0)
            ++innerBucket[innerStep + 1];
        lastStep = std::max(lastStep, outerStep);
    });
    for (int k = 0; k < steps; ++k) {
        outerBucket[k + 1] += outerBucket[k];
        innerBucket[k + 1] += innerBucket[k];
    }
    forEachPixel([&](int outerStep, const End& outer, int innerStep, const End& inner) {
        outerEnds[outerBucket[outerStep]++] = outer;
        if (innerStep >= 0)
            innerEnds[innerBucket[innerStep]++] = inner;
    });
    // Each bucket now starts where the one before it started.
    for (int k = steps; k > 0; --k) {
        outerBucket[k] = outerBucket[k - 1];
        innerBucket[k] = innerBucket[k - 1];
    }
    outerBucket[0] = innerBucket[0] = 0;

    // Two steps of the rays, each ray's integral and value together: a pixel's reads of two
    // neighbouring rays at one step share a cache line.
    const std::size_t row = std::size_t(rays) * 8;
    const ScratchMemory rowMemory(2 * row), directionMemory(std::size_t(rays) * 2);
    float* previous = rowMemory.data();
    float* current = previous + row;
    float* const directionsX = directionMemory.data();  // the rays' unit directions
    float* const directionsY = directionsX + rays;
    for (int j = 0; j < rays; ++j) {
        if (tangents) {
            const double q = j * angleStep - reach, norm = 1 / std::sqrt(1 + q * q);
            directionsX[j] = float((middleX - middleY * q) * norm);
            directionsY[j] = float((middleY + middleX * q) * norm);
        } else {
            const double angle = from + j * angleStep;
            directionsX[j] = float(std::cos(angle));
            directionsY[j] = float(std::sin(angle));
        }
    }

    // The integral up to step + fraction (or, for `value`, the input there) along rays j and
    // j + 1, between them by `across` (linear between the samples along a ray, so the integral
    // of that is exact); `at` holds the step, `next` the step after it.
    const auto read = [](const float* at, const float* next, const End& end, bool value, float result[4]) {
        const float fraction = end.fraction;
        const float* p = at + std::size_t(end.ray) * 8;
        const float* q = next + std::size_t(end.ray) * 8;
#if defined(__SSE2__)
        // The four channels at once.
        __m128 along[2];
        for (int side = 0; side < 2; ++side) {
            const __m128 v = _mm_loadu_ps(p + 8 * side + 4), v1 = _mm_loadu_ps(q + 8 * side + 4);
            const __m128 slope = _mm_sub_ps(v1, v);
            along[side] = value ? _mm_add_ps(v, _mm_mul_ps(slope, _mm_set1_ps(fraction)))
                                : _mm_add_ps(_mm_add_ps(_mm_loadu_ps(p + 8 * side), _mm_mul_ps(v, _mm_set1_ps(fraction))),
                                             _mm_mul_ps(slope, _mm_set1_ps(0.5f * fraction * fraction)));
        }
        _mm_storeu_ps(result, _mm_add_ps(along[0], _mm_mul_ps(_mm_sub_ps(along[1], along[0]), _mm_set1_ps(end.across))));
#else
        for (int ch = 0; ch < 4; ++ch) {
            float along[2];
            for (int side = 0; side < 2; ++side) {
                const float c = p[8 * side + ch], v = p[8 * side + 4 + ch], v1 = q[8 * side + 4 + ch];
                along[side] = value ? v + (v1 - v) * fraction : c + fraction * v + 0.5f * fraction * fraction * (v1 - v);
            }
            result[ch] = along[0] + (along[1] - along[0]) * end.across;
        }
#endif
    };
    const auto pixel = [&](std::uint32_t n) { return out.row(out.rect.y + int(n) / out.rect.w) + std::ptrdiff_t(n % std::uint32_t(out.rect.w)) * 4; };

    const ImageNode& input = *inputs().front();
    std::vector<double> slabLeft, slabRight;
    const int sampledSteps = std::min(steps, lastStep + 2);
    for (int k0 = 0; k0 < sampledSteps; k0 += kBand) {
        const int k1 = std::min(sampledSteps, k0 + kBand);
        // The input over the band's box: the arcs at its nearest and farthest distances bound it
        // (along each ray, positions move steadily with the distance).
        double left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
        for (const double r : {innermost + k0, innermost + (k1 - 1)})
            for (int j = 0; j < rays; ++j) {
                const double x = cx + r * directionsX[j], y = cy + r * directionsY[j];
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
        // Only the band itself is rendered, in slabs of rows: its box is mostly empty when the
        // rays run diagonally. A slab's reach across is found from the band's outline (its two
        // arcs and its first and last rays, sampled at most a pixel apart), which holds the
        // extremes of every row; the margins cover the bilinear neighbours and that spacing.
        const int slabs = (area.h + kSlab - 1) / kSlab;
        slabLeft.assign(std::size_t(slabs), INFINITY);
        slabRight.assign(std::size_t(slabs), -INFINITY);
        const auto outline = [&](double r, int j) {
            const double x = cx + r * directionsX[j], y = cy + r * directionsY[j];
            const int s0 = std::max(0, int(std::floor(y - 2.5)) - area.y) / kSlab;
            const int s1 = std::min(area.h - 1, int(std::floor(y + 2.5)) - area.y) / kSlab;
            for (int slab = s0; slab <= s1; ++slab) {
                slabLeft[std::size_t(slab)] = std::min(slabLeft[std::size_t(slab)], x);
                slabRight[std::size_t(slab)] = std::max(slabRight[std::size_t(slab)], x);
            }
        };
        for (int j = 0; j < rays; ++j) {
            outline(innermost + k0, j);
            outline(innermost + (k1 - 1), j);
        }
        for (int k = k0; k < k1; ++k) {
            outline(innermost + k, 0);
            outline(innermost + k, rays - 1);
        }
        for (int slab = 0; slab < slabs; ++slab) {
            if (slabLeft[std::size_t(slab)] > slabRight[std::size_t(slab)])
                continue;
            const int x0 = std::max(area.x, int(std::floor(slabLeft[std::size_t(slab)] - 2.5)));
            const int x1 = std::min(area.maxX(), int(std::floor(slabRight[std::size_t(slab)] + 2.5)) + 1);
            const int y0 = area.y + slab * kSlab;
            if (x0 < x1)
                input.render(in.sub(PixelRect(x0, y0, x1 - x0, std::min(kSlab, area.maxY() - y0))));
        }
        const double bufferX = double(in.rect.x) + 0.5 - cx, bufferY = double(in.rect.y) + 0.5 - cy;
        for (int k = k0; k < k1; ++k) {
            const double r = innermost + k;
            int j = 0;
#if defined(__SSE2__)
            // Four rays at a time: their positions in single precision (a few ten-thousandths
            // of a pixel off at the farthest distances), then each ray's bilinear sample.
            const __m128 distance = _mm_set1_ps(float(r));
            const __m128 originX = _mm_set1_ps(float(bufferX)), originY = _mm_set1_ps(float(bufferY));
            const __m128 zero = _mm_setzero_ps();
            const __m128 lastX = _mm_set1_ps(float(in.rect.w - 1)), lastY = _mm_set1_ps(float(in.rect.h - 1));
            for (; j + 4 <= rays; j += 4) {
                const __m128 xs = _mm_sub_ps(_mm_mul_ps(distance, _mm_loadu_ps(directionsX + j)), originX);
                const __m128 ys = _mm_sub_ps(_mm_mul_ps(distance, _mm_loadu_ps(directionsY + j)), originY);
                const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(xs, zero), _mm_cmplt_ps(xs, lastX)),
                                                 _mm_and_ps(_mm_cmpge_ps(ys, zero), _mm_cmplt_ps(ys, lastY)));
                alignas(16) float fx[4], fy[4];
                _mm_store_ps(fx, xs);
                _mm_store_ps(fy, ys);
                if (_mm_movemask_ps(inside) != 15) {
                    for (int lane = 0; lane < 4; ++lane)
                        sampleAt(in, fx[lane], fy[lane], current + 8 * (j + lane) + 4);
                } else {
                    const __m128i whole = _mm_cvttps_epi32(xs), wholeY = _mm_cvttps_epi32(ys);
                    alignas(16) std::int32_t ix[4], iy[4];
                    alignas(16) float tx[4], ty[4];
                    _mm_store_si128(reinterpret_cast<__m128i*>(ix), whole);
                    _mm_store_si128(reinterpret_cast<__m128i*>(iy), wholeY);
                    _mm_store_ps(tx, _mm_sub_ps(xs, _mm_cvtepi32_ps(whole)));
                    _mm_store_ps(ty, _mm_sub_ps(ys, _mm_cvtepi32_ps(wholeY)));
                    for (int lane = 0; lane < 4; ++lane) {
                        const float* a = in.data + std::ptrdiff_t(iy[lane]) * in.stride + std::ptrdiff_t(ix[lane]) * 4;
                        const float* b = a + in.stride;
                        const __m128 wx = _mm_set1_ps(tx[lane]), wy = _mm_set1_ps(ty[lane]);
                        const __m128 a0 = _mm_loadu_ps(a), a1 = _mm_loadu_ps(a + 4);
                        const __m128 b0 = _mm_loadu_ps(b), b1 = _mm_loadu_ps(b + 4);
                        const __m128 bottom = _mm_add_ps(a0, _mm_mul_ps(_mm_sub_ps(a1, a0), wx));
                        const __m128 top = _mm_add_ps(b0, _mm_mul_ps(_mm_sub_ps(b1, b0), wx));
                        _mm_storeu_ps(current + 8 * (j + lane) + 4, _mm_add_ps(bottom, _mm_mul_ps(_mm_sub_ps(top, bottom), wy)));
                    }
                }
            }
#endif
            for (; j < rays; ++j)
                sampleAt(in, float(r * directionsX[j] - bufferX), float(r * directionsY[j] - bufferY), current + 8 * j + 4);
            for (j = 0; j < rays; ++j) {
                float* sum = current + 8 * j;
                if (k == 0) {
                    std::fill(sum, sum + 4, 0.0f);
                    continue;
                }
#if defined(__SSE2__)
                _mm_storeu_ps(sum, _mm_add_ps(_mm_loadu_ps(previous + 8 * j),
                                              _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(_mm_loadu_ps(previous + 8 * j + 4), _mm_loadu_ps(sum + 4)))));
#else
                for (int ch = 0; ch < 4; ++ch)
                    sum[ch] = previous[8 * j + ch] + 0.5f * (previous[8 * j + 4 + ch] + sum[4 + ch]);
#endif
            }
            if (k > 0) {
                // The ends between the step before and this one: inner ends first, as a pixel's
                // two ends may share a step.
                for (std::uint32_t m = innerBucket[k - 1]; m < innerBucket[k]; ++m)
                    read(previous, current, innerEnds[m], false, pixel(innerEnds[m].pixel));
                for (std::uint32_t m = outerBucket[k - 1]; m < outerBucket[k]; ++m) {
                    const End& end = outerEnds[m];
                    float* o = pixel(end.pixel);
                    if (end.scale == 0) {
                        read(previous, current, end, true, o);
                        continue;
                    }
                    float high[4];
                    read(previous, current, end, false, high);
                    for (int ch = 0; ch < 4; ++ch)
                        o[ch] = (high[ch] - o[ch]) * end.scale;
                }
            }
            std::swap(previous, current);
        }
    }
    // The centre's own pixel, if the block has it, keeps its value.
    const double column = cx - 0.5, line = cy - 0.5;
    if (column == std::floor(column) && line == std::floor(line) && column >= x0 && column < x1 && line >= y0 && line < y1) {
        const int x = int(column), y = int(line);
        input.render(PixelBuffer{PixelRect(x, y, 1, 1), out.row(y) + std::ptrdiff_t(x - out.rect.x) * 4, 4});
    }
}
