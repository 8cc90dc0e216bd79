#include "Platform/Imaging/MotionBlurKernel.h"

#include "Platform/Imaging/FilterImage.h"

#include <algorithm>
#include <cmath>
#include <map>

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
