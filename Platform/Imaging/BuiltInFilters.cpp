#include "Platform/Imaging/BuiltInFilters.h"

#include "Platform/Imaging/DistortionKernels.h"
#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/MotionBlurKernel.h"
#include "Platform/Imaging/ZoomBlurNode.h"

#include "Platform/Imaging/SeparableGaussian.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

constexpr float kLumaR = 0.2125f;
constexpr float kLumaG = 0.7154f;
constexpr float kLumaB = 0.0721f;

// The widest luminance sharpening: every tile reads three radii around it, so a radius from a
// hostile look file must not make each tile read millions of pixels (the slider ends at 20).
constexpr float kMaxSharpenRadius = 100;
// The widest motion blur: every pixel reads about twice the radius in taps (the slider ends at 100).
constexpr float kMaxMotionBlurRadius = 1000;
// Distortion radii beyond any picture; larger ones only lose precision.
constexpr float kMaxDistortionRadius = 1e6f;

// ---------------------------------------------------------------- attributes

struct Limits
{
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> sliderMinimum;
    std::optional<double> sliderMaximum;
    std::optional<double> identity;
};

QVariant optionalNumber(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant();
}

FilterInputAttributes numberInput(const char* key, const char* displayName, const QString& type, double defaultValue,
                                  const Limits& limits)
{
    FilterInputAttributes a;
    a.key = QString::fromLatin1(key);
    a.attributeClass = kCIAttributeClassNumber;
    a.type = type;
    a.displayName = QString::fromLatin1(displayName);
    a.defaultValue = defaultValue;
    a.minimum = optionalNumber(limits.minimum);
    a.maximum = optionalNumber(limits.maximum);
    a.sliderMinimum = optionalNumber(limits.sliderMinimum);
    a.sliderMaximum = optionalNumber(limits.sliderMaximum);
    a.identity = optionalNumber(limits.identity);
    return a;
}

FilterInputAttributes imageInput(const QString& key, const char* displayName)
{
    FilterInputAttributes a;
    a.key = key;
    a.attributeClass = kCIAttributeClassImage;
    a.type = kCIAttributeTypeImage;
    a.displayName = QString::fromLatin1(displayName);
    return a;
}

FilterInputAttributes colorInput(const char* key, const char* displayName, const QString& type, FilterColor defaultValue,
                                 std::optional<FilterColor> identity = std::nullopt)
{
    FilterInputAttributes a;
    a.key = QString::fromLatin1(key);
    a.attributeClass = kCIAttributeClassColor;
    a.type = type;
    a.displayName = QString::fromLatin1(displayName);
    a.defaultValue = QVariant::fromValue(defaultValue);
    if (identity)
        a.identity = QVariant::fromValue(*identity);
    return a;
}

FilterInputAttributes vectorInput(const char* key, const char* displayName, const QString& type, FilterVector defaultValue)
{
    FilterInputAttributes a;
    a.key = QString::fromLatin1(key);
    a.attributeClass = kCIAttributeClassVector;
    a.type = type;
    a.displayName = QString::fromLatin1(displayName);
    a.defaultValue = QVariant::fromValue(defaultValue);
    return a;
}

FilterInputAttributes transformInput()
{
    FilterInputAttributes a;
    a.key = QStringLiteral("inputTransform");
    a.attributeClass = kCIAttributeClassTransform;
    a.type = kCIAttributeTypeTransform;
    a.displayName = QStringLiteral("Transform");
    a.defaultValue = QVariant::fromValue(AffineTransform());
    a.identity = QVariant::fromValue(AffineTransform());
    return a;
}

FilterAttributes attributes(const char* name, const char* displayName, QStringList categories,
                            std::vector<FilterInputAttributes> inputs)
{
    categories.append(kCICategoryBuiltIn);
    return FilterAttributes{QString::fromLatin1(name), QString::fromLatin1(displayName), categories, std::move(inputs)};
}

// ---------------------------------------------------------------- point kernels

inline float unpremultiply(const float* p, float* r, float* g, float* b)
{
    const float a = p[3];
    const float inv = a > 0.0f ? 1.0f / a : 0.0f;
    *r = p[0] * inv;
    *g = p[1] * inv;
    *b = p[2] * inv;
    return a;
}

class ColorControlsKernel : public PointKernel
{
public:
    // Worked on premultiplied colour directly: with c = p / a, a x ((mix(luma, c, s) + b - 0.5)
    // x k + 0.5) is k s p + k (1 - s) luma(p) + (k (b - 0.5) + 0.5) a, which needs no division
    // and runs four pixels at a time (camera frames go through it as they arrive).
    ColorControlsKernel(float saturation, float brightness, float contrast)
        : _colour(contrast * saturation), _luma(contrast * (1.0f - saturation)),
          _opacity(contrast * (brightness - 0.5f) + 0.5f) {}
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128 colour = _mm_set1_ps(_colour), luma = _mm_set1_ps(_luma), opacity = _mm_set1_ps(_opacity);
        const __m128 lr = _mm_set1_ps(kLumaR), lg = _mm_set1_ps(kLumaG), lb = _mm_set1_ps(kLumaB);
        const __m128 zero = _mm_setzero_ps();
        for (; i + 4 <= count; i += 4) {
            float* q = p + 4 * i;
            __m128 r = _mm_loadu_ps(q), g = _mm_loadu_ps(q + 4), b = _mm_loadu_ps(q + 8), a = _mm_loadu_ps(q + 12);
            _MM_TRANSPOSE4_PS(r, g, b, a);
            const __m128 l = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lr, r), _mm_mul_ps(lg, g)), _mm_mul_ps(lb, b));
            const __m128 common = _mm_add_ps(_mm_mul_ps(luma, l), _mm_mul_ps(opacity, a));
            // Transparent pixels are left as they are.
            const __m128 visible = _mm_cmpgt_ps(a, zero);
            auto mixed = [&](__m128 c) {
                const __m128 out = _mm_add_ps(_mm_mul_ps(colour, c), common);
                return _mm_or_ps(_mm_and_ps(visible, out), _mm_andnot_ps(visible, c));
            };
            r = mixed(r);
            g = mixed(g);
            b = mixed(b);
            _MM_TRANSPOSE4_PS(r, g, b, a);
            _mm_storeu_ps(q, r);
            _mm_storeu_ps(q + 4, g);
            _mm_storeu_ps(q + 8, b);
            _mm_storeu_ps(q + 12, a);
        }
#endif
        for (float* q = p + 4 * i; i < count; ++i, q += 4) {
            const float a = q[3];
            if (!(a > 0.0f))
                continue;
            const float common = _luma * (kLumaR * q[0] + kLumaG * q[1] + kLumaB * q[2]) + _opacity * a;
            q[0] = _colour * q[0] + common;
            q[1] = _colour * q[1] + common;
            q[2] = _colour * q[2] + common;
        }
    }

private:
    const float _colour, _luma, _opacity;
};

class ScaleColorKernel : public PointKernel
{
public:
    explicit ScaleColorKernel(float factor) : _factor(factor) {}
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        for (int i = 0; i < count * 4; i += 4) {
            p[i] *= _factor;
            p[i + 1] *= _factor;
            p[i + 2] *= _factor;
        }
    }

private:
    const float _factor;
};

class InvertKernel : public PointKernel
{
public:
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        for (int i = 0; i < count * 4; i += 4) {
            p[i] = p[i + 3] - p[i];
            p[i + 1] = p[i + 3] - p[i + 1];
            p[i + 2] = p[i + 3] - p[i + 2];
        }
    }
};

class MonochromeKernel : public PointKernel
{
public:
    MonochromeKernel(const FilterColor& color, float intensity)
        : _color{float(color.red()), float(color.green()), float(color.blue())}, _intensity(intensity) {}
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        for (int i = 0; i < count; ++i, p += 4) {
            float c[3];
            const float a = unpremultiply(p, &c[0], &c[1], &c[2]);
            if (a <= 0.0f)
                continue;
            const float luma = kLumaR * c[0] + kLumaG * c[1] + kLumaB * c[2];
            for (int k = 0; k < 3; ++k) {
                // The luma overlaid on the tint: black stays black, white white, mid grey the tint.
                const float tinted = luma < 0.5f ? 2.0f * luma * _color[k]
                                                 : 1.0f - 2.0f * (1.0f - luma) * (1.0f - _color[k]);
                p[k] = (c[k] + (tinted - c[k]) * _intensity) * a;
            }
        }
    }

private:
    const float _color[3];
    const float _intensity;
};

class HueKernel : public PointKernel
{
public:
    explicit HueKernel(double angle)
    {
        // A rotation about the grey axis (1, 1, 1): linear, so it works on premultiplied colour.
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const double t = (1 - c) / 3;
        const double q = std::sqrt(1.0 / 3.0) * s;
        const double m[9] = {c + t, t - q, t + q, t + q, c + t, t - q, t - q, t + q, c + t};
        for (int k = 0; k < 9; ++k)
            _m[k] = float(m[k]);
    }
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        for (int i = 0; i < count; ++i, p += 4) {
            const float r = p[0], g = p[1], b = p[2];
            p[0] = _m[0] * r + _m[1] * g + _m[2] * b;
            p[1] = _m[3] * r + _m[4] * g + _m[5] * b;
            p[2] = _m[6] * r + _m[7] * g + _m[8] * b;
        }
    }

private:
    float _m[9];
};

class MaskToAlphaKernel : public PointKernel
{
public:
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        // The luma of premultiplied colour is the luma times the alpha: white of that opacity.
        for (int i = 0; i < count; ++i, p += 4) {
            const float luma = kLumaR * p[0] + kLumaG * p[1] + kLumaB * p[2];
            p[0] = p[1] = p[2] = p[3] = luma;
        }
    }
};

class MultiplyColorKernel : public PointKernel
{
public:
    explicit MultiplyColorKernel(const FilterColor& color)
        : _factors{float(color.red()), float(color.green()), float(color.blue())} {}
    void apply(float* p, int count, int, int, const float* const*) const override
    {
        int i = 0;
#if defined(__SSE2__)
        // One pixel a vector; the opacity's factor is 1.
        const __m128 factors = _mm_setr_ps(_factors[0], _factors[1], _factors[2], 1.0f);
        for (; i < count; ++i)
            _mm_storeu_ps(p + 4 * i, _mm_mul_ps(_mm_loadu_ps(p + 4 * i), factors));
#endif
        for (; i < count; ++i) {
            p[4 * i] *= _factors[0];
            p[4 * i + 1] *= _factors[1];
            p[4 * i + 2] *= _factors[2];
        }
    }

private:
    const float _factors[3];
};

// Main input the image, further input its blur.
class BloomKernel : public PointKernel
{
public:
    explicit BloomKernel(float intensity) : _intensity(intensity) {}
    void apply(float* p, int count, int, int, const float* const* others) const override
    {
        const float* b = others[0];
        for (int i = 0; i < count * 4; i += 4) {
            p[i] += _intensity * b[i];
            p[i + 1] += _intensity * b[i + 1];
            p[i + 2] += _intensity * b[i + 2];
            p[i + 3] = std::min(1.0f, p[i + 3] + _intensity * b[i + 3]);
        }
    }
    Rect extent(const std::vector<Rect>& e) const override { return UnionRect(e[0], e[1]); }

private:
    const float _intensity;
};

// Main input the background, further input the image.
class MultiplyKernel : public PointKernel
{
public:
    void apply(float* d, int count, int, int, const float* const* others) const override
    {
        const float* s = others[0];
        for (int i = 0; i < count * 4; i += 4) {
            const float sa = s[i + 3], da = d[i + 3];
            for (int k = 0; k < 3; ++k)
                d[i + k] = s[i + k] * d[i + k] + s[i + k] * (1 - da) + d[i + k] * (1 - sa);
            d[i + 3] = sa + da - sa * da;
        }
    }
    Rect extent(const std::vector<Rect>& e) const override { return UnionRect(e[0], e[1]); }
};

// Main input the background, further inputs the image and the mask.
class BlendWithMaskKernel : public PointKernel
{
public:
    void apply(float* d, int count, int, int, const float* const* others) const override
    {
        const float* s = others[0];
        const float* m = others[1];
        for (int i = 0; i < count * 4; i += 4) {
            const float t = m[i + 1];
            for (int k = 0; k < 4; ++k)
                d[i + k] += (s[i + k] - d[i + k]) * t;
        }
    }
    Rect extent(const std::vector<Rect>& e) const override
    {
        return UnionRect(e[0], IntersectionRect(e[1], e[2]));
    }
};

// ---------------------------------------------------------------- general kernels

class SharpenLuminanceKernel : public ImageKernel
{
public:
    SharpenLuminanceKernel(float sharpness, float radius)
        : _sharpness(sharpness), _reach(std::max(1, int(std::ceil(3.0 * double(radius))))),
          _kernel(gaussianHalfKernel(radius, _reach)) {}
    Rect extent(const std::vector<Rect>& e) const override { return e[0]; }
    Rect regionOfInterest(int, const Rect& dest) const override
    {
        return IsInfiniteRect(dest) ? dest : InsetRect(dest, -float(_reach), -float(_reach));
    }
    void render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const override
    {
        const PixelBuffer& in = inputs[0];
        if (in.rect != out.rect.grown(_reach)) {
            out.copyFrom(in);  // only at the far edge of image space
            return;
        }
        // Premultiplied luma over the whole region of interest, then blurred over the output.
        std::vector<float> luma(std::size_t(in.rect.area()));
        for (int j = 0; j < in.rect.h; ++j) {
            const float* p = in.row(in.rect.y + j);
            float* l = luma.data() + std::size_t(j) * std::size_t(in.rect.w);
            for (int i = 0; i < in.rect.w; ++i)
                l[i] = kLumaR * p[4 * i] + kLumaG * p[4 * i + 1] + kLumaB * p[4 * i + 2];
        }
        std::vector<float> blurred(std::size_t(out.rect.area()));
        separableGaussian(luma.data(), in.rect.w, blurred.data(), out.rect.w, out.rect.w, out.rect.h, 1, _kernel);
        for (int j = 0; j < out.rect.h; ++j) {
            const float* p = in.pixel(out.rect.x, out.rect.y + j);
            const float* l = luma.data() + std::size_t(j + _reach) * std::size_t(in.rect.w) + std::size_t(_reach);
            const float* lb = blurred.data() + std::size_t(j) * std::size_t(out.rect.w);
            float* o = out.row(out.rect.y + j);
            for (int i = 0; i < out.rect.w; ++i) {
                // The same amount on every channel moves the luma and leaves the chroma.
                const float detail = _sharpness * (l[i] - lb[i]);
                o[4 * i] = p[4 * i] + detail;
                o[4 * i + 1] = p[4 * i + 1] + detail;
                o[4 * i + 2] = p[4 * i + 2] + detail;
                o[4 * i + 3] = p[4 * i + 3];
            }
        }
    }

private:
    const float _sharpness;
    const int _reach;
    const std::vector<float> _kernel;
};

class RadialGradientKernel : public ImageKernel
{
public:
    RadialGradientKernel(Point center, float r0, float r1, const FilterColor& c0, const FilterColor& c1)
        : _center(center), _r0(r0), _r1(r1)
    {
        const FilterColor* colors[2] = {&c0, &c1};
        for (int k = 0; k < 2; ++k) {
            const float a = float(colors[k]->alpha());
            _colors[k][0] = float(colors[k]->red()) * a;
            _colors[k][1] = float(colors[k]->green()) * a;
            _colors[k][2] = float(colors[k]->blue()) * a;
            _colors[k][3] = a;
        }
    }
    void render(const PixelBuffer& out, const std::vector<PixelBuffer>&) const override
    {
        const float span = _r1 - _r0;
        for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* p = out.row(y);
            const float dy = float(y) + 0.5f - _center.y;
            for (int i = 0; i < out.rect.w; ++i) {
                const float dx = float(out.rect.x + i) + 0.5f - _center.x;
                const float d = std::sqrt(dx * dx + dy * dy);
                float t = span != 0.0f ? (d - _r0) / span : (d < _r0 ? 0.0f : 1.0f);
                t = std::clamp(t, 0.0f, 1.0f);
                for (int k = 0; k < 4; ++k)
                    p[4 * i + k] = _colors[0][k] + (_colors[1][k] - _colors[0][k]) * t;
            }
        }
    }

private:
    const Point _center;
    const float _r0, _r1;
    float _colors[2][4];
};

// ---------------------------------------------------------------- filters

using Output = FilterImage (*)(const Filter&);

class BuiltInFilter : public Filter
{
public:
    BuiltInFilter(const FilterAttributes& attributes, Output output) : Filter(attributes), _output(output) {}
    FilterImage outputImage() const override { return _output(*this); }

private:
    const Output _output;
};

// The radius, or the limit with a logged line when it is beyond.
float boundedRadius(float radius, float limit, const char* what)
{
    if (radius <= limit)
        return radius;
    logFailure(QStringLiteral("a %1 radius of %2 is beyond %3, clamped").arg(QLatin1String(what), formatShortest(radius)).arg(limit));
    return limit;
}

FilterImage colorControls(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float s = float(f.numberForKey(QStringLiteral("inputSaturation")));
    const float b = float(f.numberForKey(QStringLiteral("inputBrightness")));
    const float c = float(f.numberForKey(QStringLiteral("inputContrast")));
    if (!image || (s == 1 && b == 0 && c == 1))
        return image;
    return image.imageByApplyingPointKernel(std::make_shared<ColorControlsKernel>(s, b, c));
}

FilterImage exposureAdjust(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const double ev = f.numberForKey(QStringLiteral("inputEV"));
    if (!image || ev == 0)
        return image;
    return image.imageByApplyingPointKernel(std::make_shared<ScaleColorKernel>(float(std::exp2(ev))));
}

FilterImage sharpenLuminance(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float sharpness = float(f.numberForKey(QStringLiteral("inputSharpness")));
    const float radius = float(f.numberForKey(QStringLiteral("inputRadius")));
    if (!image || sharpness == 0 || radius <= 0)
        return image;
    return FilterImage::imageWithKernel(
        std::make_shared<SharpenLuminanceKernel>(sharpness, boundedRadius(radius, kMaxSharpenRadius, "sharpening")), {image});
}

// The input through a point kernel that takes no values (colour invert, mask to alpha).
template <class Kernel>
FilterImage withPointKernel(const Filter& f)
{
    static const auto kernel = std::make_shared<Kernel>();
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? image.imageByApplyingPointKernel(kernel) : image;
}

FilterImage colorMonochrome(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float intensity = float(f.numberForKey(QStringLiteral("inputIntensity")));
    if (!image || intensity == 0)
        return image;
    return image.imageByApplyingPointKernel(
        std::make_shared<MonochromeKernel>(f.colorForKey(QStringLiteral("inputColor")), intensity));
}

FilterImage hueAdjust(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const double angle = f.numberForKey(QStringLiteral("inputAngle"));
    if (!image || angle == 0)
        return image;
    return image.imageByApplyingPointKernel(std::make_shared<HueKernel>(angle));
}

FilterImage gaussianBlur(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? image.imageByGaussianBlur(float(f.numberForKey(QStringLiteral("inputRadius")))) : image;
}

FilterImage bloom(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float radius = float(f.numberForKey(QStringLiteral("inputRadius")));
    const float intensity = float(f.numberForKey(QStringLiteral("inputIntensity")));
    if (!image || intensity == 0)
        return image;
    const FilterImage blurred = radius > 0 ? image.imageByGaussianBlur(radius) : image;
    return image.imageByApplyingPointKernel(std::make_shared<BloomKernel>(intensity), {blurred});
}

FilterImage motionBlur(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float radius = float(f.numberForKey(QStringLiteral("inputRadius")));
    if (!image || radius <= 0)
        return image;
    return FilterImage::imageWithKernel(
        std::make_shared<MotionBlurKernel>(boundedRadius(radius, kMaxMotionBlurRadius, "motion blur"),
                                           float(f.numberForKey(QStringLiteral("inputAngle")))),
        {image});
}

FilterImage zoomBlur(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const double amount = f.numberForKey(QStringLiteral("inputAmount"));
    if (!image || amount <= 0)
        return image;
    return FilterImage(std::make_shared<ZoomBlurNode>(image.node(), f.vectorForKey(QStringLiteral("inputCenter")).pointValue(),
                                                      float(amount / 100)));
}

// The distortions: the input itself where nothing moves (no radius, or the number at 0).
FilterImage distortion(const Filter& f, const char* numberKey,
                       std::shared_ptr<WarpKernel> (*make)(Point center, float radius, float number))
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const float radius = float(f.numberForKey(QStringLiteral("inputRadius")));
    const float number = float(f.numberForKey(QString::fromLatin1(numberKey)));
    if (!image || radius <= 0 || number == 0)
        return image;
    const Point center = f.vectorForKey(QStringLiteral("inputCenter")).pointValue();
    return image.imageByApplyingWarpKernel(make(center, boundedRadius(radius, kMaxDistortionRadius, "distortion"), number));
}

FilterImage bumpDistortion(const Filter& f)
{
    return distortion(f, "inputScale", [](Point c, float r, float scale) -> std::shared_ptr<WarpKernel> {
        return std::make_shared<BumpDistortionKernel>(c, r, scale);
    });
}

FilterImage pinchDistortion(const Filter& f)
{
    return distortion(f, "inputScale", [](Point c, float r, float scale) -> std::shared_ptr<WarpKernel> {
        return std::make_shared<PinchDistortionKernel>(c, r, scale);
    });
}

FilterImage twirlDistortion(const Filter& f)
{
    return distortion(f, "inputAngle", [](Point c, float r, float angle) -> std::shared_ptr<WarpKernel> {
        return std::make_shared<TurnDistortionKernel>(c, r, angle, 2);
    });
}

FilterImage vortexDistortion(const Filter& f)
{
    return distortion(f, "inputAngle", [](Point c, float r, float angle) -> std::shared_ptr<WarpKernel> {
        return std::make_shared<TurnDistortionKernel>(c, r, angle, 4);
    });
}

FilterImage whitePointAdjust(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const FilterColor color = f.colorForKey(QStringLiteral("inputColor"));
    if (!image || (color.red() == 1 && color.green() == 1 && color.blue() == 1))
        return image;
    return image.imageByApplyingPointKernel(std::make_shared<MultiplyColorKernel>(color));
}

FilterImage affineTransform(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? image.imageByApplyingTransform(f.transformForKey(QStringLiteral("inputTransform"))) : image;
}

FilterImage affineClamp(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? image.imageByClampingToExtent(f.transformForKey(QStringLiteral("inputTransform"))) : image;
}

FilterImage crop(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    if (!image)
        return image;
    const FilterVector v = f.vectorForKey(QStringLiteral("inputRectangle"));
    // The framework's own "infinite" vector overflows single precision: read it as infinite.
    const bool finite = std::abs(v.X()) < 1e30 && std::abs(v.Y()) < 1e30 && v.Z() < 1e30 && v.W() < 1e30;
    return image.imageByCroppingToRect(finite ? v.rectValue() : InfiniteRect());
}

FilterImage backgroundOrClear(const Filter& f)
{
    const FilterImage background = f.imageForKey(kCIInputBackgroundImageKey);
    return background ? background : FilterImage::emptyImage();
}

FilterImage sourceOverCompositing(const Filter& f)
{
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? image.imageByCompositingOverImage(backgroundOrClear(f)) : image;
}

FilterImage multiplyCompositing(const Filter& f)
{
    static const auto kernel = std::make_shared<MultiplyKernel>();
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    return image ? backgroundOrClear(f).imageByApplyingPointKernel(kernel, {image}) : image;
}

FilterImage blendWithMask(const Filter& f)
{
    static const auto kernel = std::make_shared<BlendWithMaskKernel>();
    const FilterImage image = f.imageForKey(kCIInputImageKey);
    const FilterImage mask = f.imageForKey(QStringLiteral("inputMaskImage"));
    if (!image || !mask)
        return FilterImage();
    return backgroundOrClear(f).imageByApplyingPointKernel(kernel, {image, mask});
}

FilterImage constantColor(const Filter& f)
{
    return FilterImage::imageWithColor(f.colorForKey(QStringLiteral("inputColor")));
}

FilterImage radialGradient(const Filter& f)
{
    return FilterImage::imageWithKernel(
        std::make_shared<RadialGradientKernel>(
            f.vectorForKey(QStringLiteral("inputCenter")).pointValue(), float(f.numberForKey(QStringLiteral("inputRadius0"))),
            float(f.numberForKey(QStringLiteral("inputRadius1"))), f.colorForKey(QStringLiteral("inputColor0")),
            f.colorForKey(QStringLiteral("inputColor1"))),
        {});
}

}

std::map<QString, std::pair<Filter::Factory, FilterAttributes>> builtInFilterRegistrations()
{
    const QStringList colorAdjustment{kCICategoryColorAdjustment, kCICategoryVideo, kCICategoryStillImage,
                                      kCICategoryInterlaced, kCICategoryNonSquarePixels};
    const QStringList colorEffect{kCICategoryColorEffect, kCICategoryVideo, kCICategoryInterlaced,
                                  kCICategoryNonSquarePixels, kCICategoryStillImage};
    const QStringList compositing{kCICategoryCompositeOperation, kCICategoryVideo, kCICategoryStillImage,
                                  kCICategoryInterlaced, kCICategoryNonSquarePixels, kCICategoryHighDynamicRange};
    const QStringList geometry{kCICategoryGeometryAdjustment, kCICategoryVideo, kCICategoryStillImage,
                               kCICategoryHighDynamicRange};
    const QStringList blur{kCICategoryBlur, kCICategoryStillImage, kCICategoryVideo};
    const QStringList distortion{kCICategoryDistortionEffect, kCICategoryVideo, kCICategoryStillImage};
    const FilterInputAttributes image = imageInput(kCIInputImageKey, "Image");
    const FilterInputAttributes center = vectorInput("inputCenter", "Center", kCIAttributeTypePosition, FilterVector{150, 150});
    const FilterInputAttributes background = imageInput(kCIInputBackgroundImageKey, "Background Image");
    const double pi = 3.141592653589793;

    const std::pair<FilterAttributes, Output> filters[] = {
        {attributes("CIColorControls", "Color Controls", colorAdjustment,
                    {image,
                     numberInput("inputSaturation", "Saturation", kCIAttributeTypeScalar, 1, {0, {}, 0, 2, 1}),
                     numberInput("inputBrightness", "Brightness", kCIAttributeTypeScalar, 0, {-1, {}, -1, 1, 0}),
                     numberInput("inputContrast", "Contrast", kCIAttributeTypeScalar, 1, {0, {}, 0.25, 4, 1})}),
         colorControls},
        {attributes("CIExposureAdjust", "Exposure Adjust", colorAdjustment + QStringList{kCICategoryHighDynamicRange},
                    {image, numberInput("inputEV", "EV", kCIAttributeTypeScalar, 0.5, {{}, {}, -10, 10, 0})}),
         exposureAdjust},
        {attributes("CISharpenLuminance", "Sharpen Luminance",
                    {kCICategorySharpen, kCICategoryVideo, kCICategoryStillImage},
                    {image, numberInput("inputSharpness", "Sharpness", kCIAttributeTypeScalar, 0.4, {0, {}, 0, 2, 0}),
                     numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 1.69, {0, {}, 0, 20, {}})}),
         sharpenLuminance},
        {attributes("CIColorInvert", "Color Invert", colorEffect, {image}), withPointKernel<InvertKernel>},
        {attributes("CIColorMonochrome", "Color Monochrome", colorEffect,
                    {image, colorInput("inputColor", "Color", kCIAttributeTypeOpaqueColor, FilterColor(0.6, 0.45, 0.3, 1)),
                     numberInput("inputIntensity", "Intensity", kCIAttributeTypeScalar, 1, {0, {}, 0, 1, 0})}),
         colorMonochrome},
        {attributes("CIHueAdjust", "Hue Adjust", colorAdjustment,
                    {image, numberInput("inputAngle", "Angle", kCIAttributeTypeAngle, 0, {{}, {}, -pi, pi, 0})}),
         hueAdjust},
        {attributes("CIGaussianBlur", "Gaussian Blur", blur,
                    {image, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 10, {0, {}, 0, 100, 0})}),
         gaussianBlur},
        {attributes("CIMotionBlur", "Motion Blur", blur,
                    {image, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 20, {0, {}, 0, 100, 0}),
                     numberInput("inputAngle", "Angle", kCIAttributeTypeAngle, 0, {{}, {}, -pi, pi, {}})}),
         motionBlur},
        {attributes("CIZoomBlur", "Zoom Blur", blur,
                    {image, center, numberInput("inputAmount", "Amount", kCIAttributeTypeDistance, 20, {0, {}, 0, 200, 0})}),
         zoomBlur},
        {attributes("CIBumpDistortion", "Bump Distortion", distortion,
                    {image, center, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 300, {0, {}, 0, 600, {}}),
                     numberInput("inputScale", "Scale", kCIAttributeTypeScalar, 0.5, {{}, {}, -1, 1, 0})}),
         bumpDistortion},
        {attributes("CIPinchDistortion", "Pinch Distortion", distortion,
                    {image, center, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 300, {0, {}, 0, 1000, {}}),
                     numberInput("inputScale", "Scale", kCIAttributeTypeScalar, 0.5, {0, 2, 0, 2, 0})}),
         pinchDistortion},
        {attributes("CITwirlDistortion", "Twirl Distortion", distortion,
                    {image, center, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 300, {0, {}, 0, 500, {}}),
                     numberInput("inputAngle", "Angle", kCIAttributeTypeAngle, pi, {{}, {}, -4 * pi, 4 * pi, 0})}),
         twirlDistortion},
        {attributes("CIVortexDistortion", "Vortex Distortion", distortion,
                    {image, center, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 300, {0, {}, 0, 800, {}}),
                     numberInput("inputAngle", "Angle", kCIAttributeTypeAngle, 56.55, {{}, {}, -30 * pi, 30 * pi, 0})}),
         vortexDistortion},
        {attributes("CIBloom", "Bloom", {kCICategoryStylize, kCICategoryVideo, kCICategoryStillImage},
                    {image, numberInput("inputRadius", "Radius", kCIAttributeTypeDistance, 10, {0, {}, 0, 100, {}}),
                     numberInput("inputIntensity", "Intensity", kCIAttributeTypeScalar, 1, {0, {}, 0, 1, 0})}),
         bloom},
        {attributes("CIMaskToAlpha", "Mask To Alpha", colorEffect, {image}), withPointKernel<MaskToAlphaKernel>},
        {attributes("CIWhitePointAdjust", "White Point Adjust", colorAdjustment,
                    {image, colorInput("inputColor", "Color", kCIAttributeTypeColor, FilterColor(1, 1, 1, 1),
                                       FilterColor(1, 1, 1, 1))}),
         whitePointAdjust},
        {attributes("CIAffineTransform", "Affine Transform", geometry, {image, transformInput()}), affineTransform},
        {attributes("CIAffineClamp", "Affine Clamp", {kCICategoryTileEffect, kCICategoryVideo, kCICategoryStillImage},
                    {image, transformInput()}),
         affineClamp},
        {attributes("CICrop", "Crop", geometry,
                    {image, vectorInput("inputRectangle", "Rectangle", kCIAttributeTypeRectangle,
                                        FilterVector::vectorWithRect(InfiniteRect()))}),
         crop},
        {attributes("CISourceOverCompositing", "Source Over Compositing", compositing, {image, background}),
         sourceOverCompositing},
        {attributes("CIMultiplyCompositing", "Multiply", compositing, {image, background}), multiplyCompositing},
        {attributes("CIBlendWithMask", "Blend With Mask",
                    {kCICategoryStylize, kCICategoryVideo, kCICategoryStillImage, kCICategoryInterlaced,
                     kCICategoryNonSquarePixels},
                    {image, background, imageInput(QStringLiteral("inputMaskImage"), "Mask Image")}),
         blendWithMask},
        {attributes("CIConstantColorGenerator", "Constant Color", {kCICategoryGenerator, kCICategoryStillImage},
                    {colorInput("inputColor", "Color", kCIAttributeTypeColor, FilterColor(1, 0, 0, 1))}),
         constantColor},
        {attributes("CIRadialGradient", "Radial Gradient",
                    {kCICategoryGradient, kCICategoryVideo, kCICategoryStillImage},
                    {center,
                     numberInput("inputRadius0", "Radius 1", kCIAttributeTypeDistance, 5, {0, {}, 0, 800, {}}),
                     numberInput("inputRadius1", "Radius 2", kCIAttributeTypeDistance, 100, {0, {}, 0, 800, {}}),
                     colorInput("inputColor0", "Color 1", kCIAttributeTypeColor, FilterColor(1, 1, 1, 1)),
                     colorInput("inputColor1", "Color 2", kCIAttributeTypeColor, FilterColor(0, 0, 0, 1))}),
         radialGradient},
    };

    std::map<QString, std::pair<Filter::Factory, FilterAttributes>> registrations;
    for (const auto& [attrs, output] : filters) {
        Filter::Factory factory = [attrs = attrs, output = output] {
            return std::shared_ptr<Filter>(std::make_shared<BuiltInFilter>(attrs, output));
        };
        registrations.emplace(attrs.name, std::make_pair(std::move(factory), attrs));
    }
    return registrations;
}
