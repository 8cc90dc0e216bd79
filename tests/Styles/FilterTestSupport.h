// Pictures and the engine's documented colour formulas shared by the filter resource tests.
#pragma once

#include "Platform/Imaging/ImagingTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The engine's luma weights.
constexpr float kTestLumaR = 0.2125f;
constexpr float kTestLumaG = 0.7154f;
constexpr float kTestLumaB = 0.0721f;

inline float lumaOf(const Rgba& c)
{
    return kTestLumaR * c[0] + kTestLumaG * c[1] + kTestLumaB * c[2];
}

// Straight (not premultiplied) colour formulas, opaque pixels.
inline Rgba colorControls(Rgba c, float saturation, float brightness, float contrast)
{
    const float l = lumaOf(c);
    for (int k = 0; k < 3; ++k)
        c[k] = (l + (c[k] - l) * saturation + brightness - 0.5f) * contrast + 0.5f;
    return c;
}

inline Rgba exposureAdjust(Rgba c, float ev)
{
    for (int k = 0; k < 3; ++k)
        c[k] *= std::exp2(ev);
    return c;
}

inline Rgba colorInvert(Rgba c)
{
    for (int k = 0; k < 3; ++k)
        c[k] = c[3] - c[k];
    return c;
}

inline Rgba colorMonochrome(Rgba c, const Rgba& tint, float intensity)
{
    const float l = lumaOf(c);
    for (int k = 0; k < 3; ++k) {
        const float tinted = l < 0.5f ? 2 * l * tint[k] : 1 - 2 * (1 - l) * (1 - tint[k]);
        c[k] = c[k] + (tinted - c[k]) * intensity;
    }
    return c;
}

inline Rgba hueAdjust(Rgba c, double angle)
{
    const double co = std::cos(angle), s = std::sin(angle), t = (1 - co) / 3, q = std::sqrt(1.0 / 3.0) * s;
    const double m[9] = {co + t, t - q, t + q, t + q, co + t, t - q, t - q, t + q, co + t};
    const Rgba in = c;
    for (int k = 0; k < 3; ++k)
        c[k] = float(m[3 * k] * in[0] + m[3 * k + 1] * in[1] + m[3 * k + 2] * in[2]);
    return c;
}

// An opaque picture of four flat quadrants (top left, top right, bottom left, bottom right),
// each size x size pixels, so that blurs leave the middle of each quadrant alone.
inline FilterImage quadrantImage(int size, const Rgba colors[4], Point origin = ZeroPoint)
{
    FloatBitmap bitmap(2 * size, 2 * size);
    for (int r = 0; r < 2 * size; ++r)
        for (int c = 0; c < 2 * size; ++c) {
            const Rgba& color = colors[(r / size) * 2 + c / size];
            std::copy(color.begin(), color.end(), bitmap.pixel(c, r));
        }
    return FilterImage::imageWithFloatBitmap(bitmap, origin);
}

inline void expectRgbaNear(const Rgba& actual, const Rgba& expected, float tolerance, const char* what = "")
{
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(actual[k], expected[k], tolerance) << what << " channel " << k;
}
