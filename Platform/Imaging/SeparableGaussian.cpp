#include "Platform/Imaging/SeparableGaussian.h"

#include "Platform/Imaging/ImageNode.h"
#include "Platform/Imaging/RenderControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

// Eight floats; aligned(4) lets it be loaded from and stored to any float address.
typedef float v8 __attribute__((vector_size(32), aligned(4)));

// Macros rather than functions: vectors of eight floats never cross a call.
#define load(p) (*reinterpret_cast<const v8*>(p))
#define store(p, v) (*reinterpret_cast<v8*>(p) = (v))
#define splat(k) (v8{(k), (k), (k), (k), (k), (k), (k), (k)})

// The loops below are written once and built twice: each is forced inline into a function
// compiled for processors with AVX2 and FMA and into one for any x86-64, and the choice between
// the two is made once at run time.
#define ALWAYS_INLINE inline __attribute__((always_inline))
#define WIDE __attribute__((target("avx2,fma")))

// out[x] = k0 c[x] + sum over j of kj (c[x - j.step] + c[x + j.step]) for n floats.
ALWAYS_INLINE void convolveLineLoops(const float* center, std::ptrdiff_t step, float* out, int n, const float* k,
                                     int reach)
{
    int x = 0;
    for (; x + 32 <= n; x += 32) {
        const v8 k0 = splat(k[0]);
        v8 a0 = k0 * load(center + x), a1 = k0 * load(center + x + 8);
        v8 a2 = k0 * load(center + x + 16), a3 = k0 * load(center + x + 24);
        for (int j = 1; j <= reach; ++j) {
            const v8 kj = splat(k[j]);
            const float* lo = center + x - j * step;
            const float* hi = center + x + j * step;
            a0 += kj * (load(lo) + load(hi));
            a1 += kj * (load(lo + 8) + load(hi + 8));
            a2 += kj * (load(lo + 16) + load(hi + 16));
            a3 += kj * (load(lo + 24) + load(hi + 24));
        }
        store(out + x, a0);
        store(out + x + 8, a1);
        store(out + x + 16, a2);
        store(out + x + 24, a3);
    }
    for (; x + 8 <= n; x += 8) {
        v8 a = splat(k[0]) * load(center + x);
        for (int j = 1; j <= reach; ++j)
            a += splat(k[j]) * (load(center + x - j * step) + load(center + x + j * step));
        store(out + x, a);
    }
    for (; x < n; ++x) {
        float a = k[0] * center[x];
        for (int j = 1; j <= reach; ++j)
            a += k[j] * (center[x - j * step] + center[x + j * step]);
        out[x] = a;
    }
}

WIDE void convolveLineWide(const float* center, std::ptrdiff_t step, float* out, int n, const float* k, int reach)
{
    convolveLineLoops(center, step, out, n, k, reach);
}

void convolveLineBasic(const float* center, std::ptrdiff_t step, float* out, int n, const float* k, int reach)
{
    convolveLineLoops(center, step, out, n, k, reach);
}

// Four output rows along y at once: every input row loaded feeds all four. k4 holds the full
// kernel four times, shifted by 0...3 rows and padded with zeros to taps = 2 x reach + 4 values.
ALWAYS_INLINE void convolveRowsLoops(const float* top, std::ptrdiff_t stride, float* out, std::ptrdiff_t outStride,
                                     int n, const float* k4, int taps)
{
    const float* k0 = k4;
    const float* k1 = k4 + taps;
    const float* k2 = k4 + 2 * taps;
    const float* k3 = k4 + 3 * taps;
    int x = 0;
    for (; x + 16 <= n; x += 16) {
        v8 a0 = splat(0.0f), a1 = splat(0.0f), a2 = splat(0.0f), a3 = splat(0.0f);
        v8 b0 = splat(0.0f), b1 = splat(0.0f), b2 = splat(0.0f), b3 = splat(0.0f);
        const float* p = top + x;
        for (int i = 0; i < taps; ++i, p += stride) {
            const v8 u = load(p);
            const v8 w = load(p + 8);
            a0 += splat(k0[i]) * u;
            b0 += splat(k0[i]) * w;
            a1 += splat(k1[i]) * u;
            b1 += splat(k1[i]) * w;
            a2 += splat(k2[i]) * u;
            b2 += splat(k2[i]) * w;
            a3 += splat(k3[i]) * u;
            b3 += splat(k3[i]) * w;
        }
        store(out + x, a0);
        store(out + x + 8, b0);
        store(out + outStride + x, a1);
        store(out + outStride + x + 8, b1);
        store(out + 2 * outStride + x, a2);
        store(out + 2 * outStride + x + 8, b2);
        store(out + 3 * outStride + x, a3);
        store(out + 3 * outStride + x + 8, b3);
    }
    for (; x < n; ++x) {
        float a[4] = {0, 0, 0, 0};
        const float* p = top + x;
        for (int i = 0; i < taps; ++i, p += stride) {
            a[0] += k0[i] * *p;
            a[1] += k1[i] * *p;
            a[2] += k2[i] * *p;
            a[3] += k3[i] * *p;
        }
        for (int r = 0; r < 4; ++r)
            out[r * outStride + x] = a[r];
    }
}

WIDE void convolveRowsWide(const float* top, std::ptrdiff_t stride, float* out, std::ptrdiff_t outStride, int n,
                           const float* k4, int taps)
{
    convolveRowsLoops(top, stride, out, outStride, n, k4, taps);
}

void convolveRowsBasic(const float* top, std::ptrdiff_t stride, float* out, std::ptrdiff_t outStride, int n,
                       const float* k4, int taps)
{
    convolveRowsLoops(top, stride, out, outStride, n, k4, taps);
}

#undef ALWAYS_INLINE
#undef WIDE

bool haveWideVectors()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

const bool wide = haveWideVectors();
const auto convolveLine = wide ? convolveLineWide : convolveLineBasic;
const auto convolveRows = wide ? convolveRowsWide : convolveRowsBasic;

}

std::vector<float> gaussianHalfKernel(float sigma, int reach)
{
    std::vector<double> w(std::size_t(reach) + 1);
    double sum = 0;
    for (int j = 0; j <= reach; ++j) {
        w[std::size_t(j)] = sigma > 0 ? std::exp(-double(j) * j / (2.0 * double(sigma) * sigma)) : (j == 0 ? 1.0 : 0.0);
        sum += j == 0 ? w[0] : 2 * w[std::size_t(j)];
    }
    std::vector<float> k(w.size());
    for (std::size_t j = 0; j < w.size(); ++j)
        k[j] = float(w[j] / sum);
    return k;
}

void separableGaussian(const float* src, std::ptrdiff_t srcStride, float* dst, std::ptrdiff_t dstStride, int width, int height,
                       int channels, const std::vector<float>& halfKernel)
{
    const int reach = int(halfKernel.size()) - 1;
    const int rows = height + 2 * reach;
    const int n = width * channels;
    // Along x first, over every row the second pass reads.
    const std::size_t tmpStride = (std::size_t(n) + 15) & ~std::size_t(15);
    const ScratchMemory tmp(tmpStride * std::size_t(rows));
    // A wide blur of a large tile takes long: a cancelled render stops it between rows, and its
    // pixels (thrown away) are left transparent.
    const auto cancelled = [&] {
        if (!RenderControl::currentIsCancelled())
            return false;
        for (int y = 0; y < height; ++y)
            std::fill(dst + y * dstStride, dst + y * dstStride + n, 0.0f);
        return true;
    };
    for (int r = 0; r < rows; ++r) {
        if (r % 16 == 0 && cancelled())
            return;
        convolveLine(src + r * srcStride + reach * channels, channels, tmp.data() + std::size_t(r) * tmpStride, n,
                     halfKernel.data(), reach);
    }
    // Then along y, four rows at a time, in strips narrow enough that the rows a strip reads
    // stay in cache.
    const int taps = 2 * reach + 4;
    std::vector<float> k4(std::size_t(taps) * 4, 0.0f);
    for (int r = 0; r < 4; ++r)
        for (int t = 0; t <= 2 * reach; ++t)
            k4[std::size_t(r * taps + r + t)] = halfKernel[std::size_t(std::abs(t - reach))];
    constexpr int kStrip = 512;
    for (int x0 = 0; x0 < n; x0 += kStrip) {
        if (cancelled())
            return;
        const int span = std::min(kStrip, n - x0);
        int y = 0;
        for (; y + 4 <= height; y += 4)
            convolveRows(tmp.data() + std::size_t(y) * tmpStride + x0, std::ptrdiff_t(tmpStride), dst + y * dstStride + x0,
                         dstStride, span, k4.data(), taps);
        for (; y < height; ++y)
            convolveLine(tmp.data() + std::size_t(y + reach) * tmpStride + x0, std::ptrdiff_t(tmpStride), dst + y * dstStride + x0,
                         span, halfKernel.data(), reach);
    }
}
