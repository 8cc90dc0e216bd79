#include "Platform/Imaging/PixelConversion.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

inline float clamp01(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN becomes 0
}

inline uint32_t toByte(float v)
{
    return uint32_t(v * 255.0f + 0.5f);
}

inline uint64_t toWord(float v)
{
    return uint64_t(v * 65535.0f + 0.5f);
}

// Clamps one premultiplied pixel: opacity to 0...1 and each colour to 0...opacity.
inline void clampPremultiplied(const float* in, float& r, float& g, float& b, float& a)
{
    a = clamp01(in[3]);
    r = std::min(clamp01(in[0]), a);
    g = std::min(clamp01(in[1]), a);
    b = std::min(clamp01(in[2]), a);
}

inline void unpremultiplied(const float* in, float& r, float& g, float& b, float& a)
{
    clampPremultiplied(in, r, g, b, a);
    if (a > 0.0f) {
        const float inv = 1.0f / a;
        r = std::min(r * inv, 1.0f);
        g = std::min(g * inv, 1.0f);
        b = std::min(b * inv, 1.0f);
    } else {
        r = g = b = 0.0f;
    }
}

}

QImage sourceImageForPixels(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return image;
    case QImage::Format_RGBA64:
    case QImage::Format_RGBX64:
    case QImage::Format_Grayscale16:
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
        return image.convertToFormat(QImage::Format_RGBA64_Premultiplied);
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBX32FPx4:
        return image.convertToFormat(QImage::Format_RGBA32FPx4_Premultiplied);
    default:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

void readPixels(QImage::Format format, const uchar* line, int column, int count, float* out)
{
    switch (format) {
    case QImage::Format_ARGB32_Premultiplied: {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(line) + column;
        const float k = 1.0f / 255.0f;
        int i = 0;
#if defined(__SSE2__)
        // Four pixels at a time: bytes widened to integers, converted and scaled; the stored
        // byte order (blue, green, red, alpha) is turned to red, green, blue, alpha.
        const __m128i zero = _mm_setzero_si128();
        const __m128 scale = _mm_set1_ps(k);
        for (; i + 4 <= count; i += 4) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
            const __m128i words[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                      _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
            for (int n = 0; n < 4; ++n) {
                const __m128i rgba = _mm_shuffle_epi32(words[n], _MM_SHUFFLE(3, 0, 1, 2));
                _mm_storeu_ps(out + 4 * (i + n), _mm_mul_ps(_mm_cvtepi32_ps(rgba), scale));
            }
        }
#endif
        for (; i < count; ++i) {
            const uint32_t p = src[i];
            out[4 * i + 0] = float(int((p >> 16) & 0xff)) * k;
            out[4 * i + 1] = float(int((p >> 8) & 0xff)) * k;
            out[4 * i + 2] = float(int(p & 0xff)) * k;
            out[4 * i + 3] = float(int(p >> 24)) * k;
        }
        break;
    }
    case QImage::Format_RGBA64_Premultiplied: {
        const uint16_t* src = reinterpret_cast<const uint16_t*>(line) + std::ptrdiff_t(column) * 4;
        const float k = 1.0f / 65535.0f;
        for (int i = 0; i < count * 4; ++i)
            out[i] = float(src[i]) * k;
        break;
    }
    case QImage::Format_RGBA32FPx4_Premultiplied:
        std::memcpy(out, reinterpret_cast<const float*>(line) + std::ptrdiff_t(column) * 4,
                    std::size_t(count) * 4 * sizeof(float));
        break;
    default:
        std::memset(out, 0, std::size_t(count) * 4 * sizeof(float));
        break;
    }
}

bool canWritePixels(QImage::Format format)
{
    switch (format) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32:
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA32FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
        return true;
    default:
        return false;
    }
}

void writePixels(QImage::Format format, uchar* line, int column, int count, const float* in)
{
    float r, g, b, a;
    switch (format) {
    case QImage::Format_ARGB32_Premultiplied: {
        uint32_t* dst = reinterpret_cast<uint32_t*>(line) + column;
        int i = 0;
#if defined(__SSE2__)
        // Four pixels at a time, rounded as toByte does: clamped (NaN to 0, colour to the
        // opacity), turned to the stored order (blue, green, red, alpha) and packed to bytes.
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
        const __m128 scale = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
        for (; i + 4 <= count; i += 4) {
            __m128i words[4];
            for (int n = 0; n < 4; ++n) {
                const __m128 p = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(in + 4 * (i + n)), zero), one);
                const __m128 opacity = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
                const __m128 bgra = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 0, 1, 2));
                words[n] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(bgra, opacity), scale), half));
            }
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words[0], words[1]), _mm_packs_epi32(words[2], words[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), bytes);
        }
#endif
        for (; i < count; ++i) {
            clampPremultiplied(in + 4 * i, r, g, b, a);
            dst[i] = (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
        }
        break;
    }
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: {
        const bool opaque = format == QImage::Format_RGB32;
        uint32_t* dst = reinterpret_cast<uint32_t*>(line) + column;
        for (int i = 0; i < count; ++i) {
            if (opaque) {
                clampPremultiplied(in + 4 * i, r, g, b, a);
                a = 1.0f;
            } else {
                unpremultiplied(in + 4 * i, r, g, b, a);
            }
            dst[i] = (toByte(a) << 24) | (toByte(r) << 16) | (toByte(g) << 8) | toByte(b);
        }
        break;
    }
    case QImage::Format_RGBA8888_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBX8888: {
        uchar* dst = line + std::ptrdiff_t(column) * 4;
        for (int i = 0; i < count; ++i) {
            if (format == QImage::Format_RGBA8888)
                unpremultiplied(in + 4 * i, r, g, b, a);
            else
                clampPremultiplied(in + 4 * i, r, g, b, a);
            if (format == QImage::Format_RGBX8888)
                a = 1.0f;
            dst[4 * i + 0] = uchar(toByte(r));
            dst[4 * i + 1] = uchar(toByte(g));
            dst[4 * i + 2] = uchar(toByte(b));
            dst[4 * i + 3] = uchar(toByte(a));
        }
        break;
    }
    case QImage::Format_RGBA64_Premultiplied:
    case QImage::Format_RGBA64: {
        uint16_t* dst = reinterpret_cast<uint16_t*>(line) + std::ptrdiff_t(column) * 4;
        for (int i = 0; i < count; ++i) {
            if (format == QImage::Format_RGBA64)
                unpremultiplied(in + 4 * i, r, g, b, a);
            else
                clampPremultiplied(in + 4 * i, r, g, b, a);
            dst[4 * i + 0] = uint16_t(toWord(r));
            dst[4 * i + 1] = uint16_t(toWord(g));
            dst[4 * i + 2] = uint16_t(toWord(b));
            dst[4 * i + 3] = uint16_t(toWord(a));
        }
        break;
    }
    case QImage::Format_RGBA32FPx4_Premultiplied:
        // Float pixels keep their values: nothing is clamped for a float target.
        std::memcpy(reinterpret_cast<float*>(line) + std::ptrdiff_t(column) * 4, in,
                    std::size_t(count) * 4 * sizeof(float));
        break;
    case QImage::Format_RGBA32FPx4: {
        float* dst = reinterpret_cast<float*>(line) + std::ptrdiff_t(column) * 4;
        for (int i = 0; i < count; ++i) {
            const float* p = in + 4 * i;
            const float inv = p[3] != 0.0f ? 1.0f / p[3] : 0.0f;
            dst[4 * i + 0] = p[0] * inv;
            dst[4 * i + 1] = p[1] * inv;
            dst[4 * i + 2] = p[2] * inv;
            dst[4 * i + 3] = p[3];
        }
        break;
    }
    default:
        break;
    }
}
