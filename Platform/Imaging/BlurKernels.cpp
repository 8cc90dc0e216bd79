#include "Platform/Imaging/BlurKernels.h"

#include "Platform/Imaging/FilterImage.h"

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
    return InsetRect(Rect(float(left), float(bottom), float(right - left), float(top - bottom)), -1, -1);
}

namespace {

// The bilinear sample of in at (px, py) added to sum (pixel centres at +0.5); what falls
// outside the buffer counts as transparent.
inline void addSample(const PixelBuffer& in, float px, float py, float sum[4])
{
    const float fx = px - 0.5f - float(in.rect.x), fy = py - 0.5f - float(in.rect.y);
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const int x0 = int(x0f), y0 = int(y0f);
    const float tx = fx - x0f, ty = fy - y0f;
    if (x0 >= 0 && y0 >= 0 && x0 + 1 < in.rect.w && y0 + 1 < in.rect.h) {
        const float* a = in.data + std::ptrdiff_t(y0) * in.stride + std::ptrdiff_t(x0) * 4;
        const float* b = a + in.stride;
        for (int c = 0; c < 4; ++c) {
            const float bottom = a[c] + (a[c + 4] - a[c]) * tx;
            const float top = b[c] + (b[c + 4] - b[c]) * tx;
            sum[c] += bottom + (top - bottom) * ty;
        }
        return;
    }
    float s[4];
    in.sample(px, py, s);
    for (int c = 0; c < 4; ++c)
        sum[c] += s[c];
}

}

void ZoomBlurKernel::render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const
{
    const PixelBuffer& in = inputs[0];
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* o = out.row(y);
        const double dy = double(_center.y) - (double(y) + 0.5);
        for (int i = 0; i < out.rect.w; ++i, o += 4) {
            const float px = float(out.rect.x + i) + 0.5f, py = float(y) + 0.5f;
            const double dx = double(_center.x) - double(px);
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double length = std::min(double(_fraction) * distance, double(kMaxStreak));
            // Samples at most a pixel apart while they last, then spread evenly.
            const int samples = int(std::min(std::ceil(length) + 1, double(kMaxSamples)));
            if (samples < 2 || !(distance > 0)) {
                in.sample(px, py, o);
                continue;
            }
            const double step = length / distance / (samples - 1);
            const float sx = float(dx * step), sy = float(dy * step);
            float sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < samples; ++k)
                addSample(in, px + sx * float(k), py + sy * float(k), sum);
            const float mean = 1.0f / float(samples);
            for (int c = 0; c < 4; ++c)
                o[c] = sum[c] * mean;
        }
    }
}
