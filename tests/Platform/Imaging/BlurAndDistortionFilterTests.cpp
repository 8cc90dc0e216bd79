// The blurs, distortions, bloom, mask and white point among the built-in filters, checked as
// pixels against computations of their own: closed forms on tiny pictures, linear ramps (which
// bilinear sampling reproduces exactly, so a distortion's output tells where it sampled), and
// reviewed pictures.
#include "GoldenImages.h"
#include "ImagingTestSupport.h"

#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/ImageNode.h"
#include "Platform/Core/Log.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

using Values = std::vector<std::pair<const char*, QVariant>>;

FilterImage apply(const char* name, const FilterImage& input, const Values& values = {})
{
    std::shared_ptr<Filter> f = Filter::filterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(f) << name;
    if (!f)
        return FilterImage();
    f->setValueForKey(QVariant::fromValue(input), kCIInputImageKey);
    for (const auto& [key, value] : values)
        f->setValueForKey(value, QString::fromLatin1(key));
    return f->outputImage();
}

QVariant vector(double x, double y)
{
    return QVariant::fromValue(FilterVector{x, y});
}

// Every pixel of image space in r, y up.
struct Pixels
{
    FloatBitmap bitmap;
    Rect rect;
    const float* at(int x, int y) const { return bitmap.pixel(x - int(MinX(rect)), int(MaxY(rect)) - 1 - y); }
};

Pixels render(const FilterImage& image, const Rect& r)
{
    Pixels p{RenderContext().createFloatBitmap(image, r), r};
    EXPECT_FALSE(p.bitmap.isNull());
    return p;
}

float worstDifference(const FilterImage& a, const FilterImage& b, const Rect& r)
{
    const Pixels pa = render(a, r), pb = render(b, r);
    if (pa.bitmap.isNull() || pb.bitmap.isNull())
        return INFINITY;
    float worst = 0;
    for (int y = int(MinY(r)); y < int(MaxY(r)); ++y)
        for (int x = int(MinX(r)); x < int(MaxX(r)); ++x)
            for (int k = 0; k < 4; ++k)
                worst = std::max(worst, std::abs(pa.at(x, y)[k] - pb.at(x, y)[k]));
    return worst;
}

// An opaque picture whose red is x / 64 and green y / 64 at every point of image space (pixel
// centres at +0.5), over (0, 0, size, size): bilinear samples of it read their own position.
FilterImage ramp(int size)
{
    FloatBitmap bitmap(size, size);
    for (int row = 0; row < size; ++row)
        for (int c = 0; c < size; ++c) {
            float* p = bitmap.pixel(c, row);
            p[0] = (float(c) + 0.5f) / 64;
            p[1] = (float(size - 1 - row) + 0.5f) / 64;
            p[2] = 0.5f;
            p[3] = 1;
        }
    return FilterImage::imageWithFloatBitmap(bitmap);
}

// A small picture with edges and colours for the reviewed renderings: checks, a disc and bars.
FilterImage scene()
{
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (int y = 0; y < 64; y += 8)
        for (int x = (y / 8 % 2) * 8; x < 64; x += 16)
            painter.fillRect(x, y, 8, 8, QColor(40, 60, 160));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 120, 20));
    painter.drawEllipse(QRectF(20, 14, 26, 26));
    painter.fillRect(QRect(6, 48, 52, 5), QColor(20, 160, 60));
    painter.end();
    return FilterImage::imageWithQImage(picture);
}

}

TEST(BuiltInFilters, AttributesReadBackAsPublished)
{
    struct Case
    {
        const char* filter;
        const char* key;
        double defaultValue;
        std::optional<double> minimum, maximum, sliderMinimum, sliderMaximum, identity;
    };
    const std::optional<double> none;
    const Case cases[] = {
        {"CIMotionBlur", "inputRadius", 20, 0, none, 0, 100, 0},
        {"CIMotionBlur", "inputAngle", 0, none, none, -kPi, kPi, none},
        {"CIZoomBlur", "inputAmount", 20, 0, none, 0, 200, 0},
        {"CIBumpDistortion", "inputRadius", 300, 0, none, 0, 600, none},
        {"CIBumpDistortion", "inputScale", 0.5, none, none, -1, 1, 0},
        {"CIPinchDistortion", "inputRadius", 300, 0, none, 0, 1000, none},
        {"CIPinchDistortion", "inputScale", 0.5, 0, 2, 0, 2, 0},
        {"CITwirlDistortion", "inputRadius", 300, 0, none, 0, 500, none},
        {"CITwirlDistortion", "inputAngle", kPi, none, none, -4 * kPi, 4 * kPi, 0},
        {"CIVortexDistortion", "inputRadius", 300, 0, none, 0, 800, none},
        {"CIVortexDistortion", "inputAngle", 56.55, none, none, -30 * kPi, 30 * kPi, 0},
        {"CIBloom", "inputRadius", 10, 0, none, 0, 100, none},
        {"CIBloom", "inputIntensity", 1, 0, none, 0, 1, 0},
    };
    auto same = [](const QVariant& v, const std::optional<double>& expected) {
        return expected ? v.isValid() && std::abs(v.toDouble() - *expected) < 1e-12 : !v.isValid();
    };
    for (const Case& c : cases) {
        const FilterAttributes* attributes = Filter::attributesForFilterName(QString::fromLatin1(c.filter));
        ASSERT_TRUE(attributes) << c.filter;
        const FilterInputAttributes* input = attributes->input(QString::fromLatin1(c.key));
        ASSERT_TRUE(input) << c.filter << " " << c.key;
        const std::string where = std::string(c.filter) + " " + c.key;
        EXPECT_EQ(input->attributeClass, kCIAttributeClassNumber) << where;
        EXPECT_DOUBLE_EQ(input->defaultValue.toDouble(), c.defaultValue) << where;
        EXPECT_TRUE(same(input->minimum, c.minimum)) << where;
        EXPECT_TRUE(same(input->maximum, c.maximum)) << where;
        EXPECT_TRUE(same(input->sliderMinimum, c.sliderMinimum)) << where;
        EXPECT_TRUE(same(input->sliderMaximum, c.sliderMaximum)) << where;
        EXPECT_TRUE(same(input->identity, c.identity)) << where;
    }
    for (const char* name : {"CIZoomBlur", "CIBumpDistortion", "CIPinchDistortion", "CITwirlDistortion", "CIVortexDistortion"}) {
        const auto f = Filter::filterWithName(QString::fromLatin1(name));
        EXPECT_EQ(f->vectorForKey(QStringLiteral("inputCenter")), (FilterVector{150, 150})) << name;
        EXPECT_TRUE(Filter::filterNamesInCategory(kCICategoryDistortionEffect).contains(QString::fromLatin1(name))
                    || Filter::filterNamesInCategory(kCICategoryBlur).contains(QString::fromLatin1(name)));
    }
    const FilterInputAttributes* white = Filter::attributesForFilterName(QStringLiteral("CIWhitePointAdjust"))->input(QStringLiteral("inputColor"));
    ASSERT_TRUE(white);
    EXPECT_EQ(white->defaultValue.value<FilterColor>(), FilterColor(1, 1, 1, 1));
    EXPECT_EQ(white->identity.value<FilterColor>(), FilterColor(1, 1, 1, 1));
    EXPECT_EQ(Filter::filterWithName(QStringLiteral("CIMaskToAlpha"))->inputKeys(), QStringList{kCIInputImageKey});
    EXPECT_EQ(Filter::filterWithName(QStringLiteral("CIMotionBlur"))->inputKeys(),
              (QStringList{"inputImage", "inputRadius", "inputAngle"}));

    // Archived and read back with every value changed.
    const std::pair<const char*, Values> changed[] = {
        {"CIMotionBlur", {{"inputRadius", 7.5}, {"inputAngle", -1.25}}},
        {"CIZoomBlur", {{"inputCenter", vector(3, -4)}, {"inputAmount", 150.0}}},
        {"CIBumpDistortion", {{"inputCenter", vector(10, 20)}, {"inputRadius", 45.0}, {"inputScale", -2.0}}},
        {"CIPinchDistortion", {{"inputCenter", vector(1, 2)}, {"inputRadius", 8.0}, {"inputScale", 1.414}}},
        {"CITwirlDistortion", {{"inputCenter", vector(5, 5)}, {"inputRadius", 30.0}, {"inputAngle", 7.0}}},
        {"CIVortexDistortion", {{"inputCenter", vector(6, 7)}, {"inputRadius", 40.0}, {"inputAngle", -90.0}}},
        {"CIBloom", {{"inputRadius", 3.0}, {"inputIntensity", 1.5}}},
        {"CIWhitePointAdjust", {{"inputColor", QVariant::fromValue(FilterColor(0.25, 0.5, 0.75, 1))}}},
    };
    for (const auto& [name, values] : changed) {
        const auto f = Filter::filterWithName(QString::fromLatin1(name));
        for (const auto& [key, value] : values)
            f->setValueForKey(value, QString::fromLatin1(key));
        const auto back = Filter::filterWithArchive(f->archive());
        ASSERT_TRUE(back) << name;
        for (const auto& [key, value] : values)
            EXPECT_EQ(back->valueForKey(QString::fromLatin1(key)), f->valueForKey(QString::fromLatin1(key))) << name << " " << key;
    }
}

TEST(BuiltInFilters, IdentityValuesGiveTheInput)
{
    const FilterImage in = FilterImage::imageWithFloatBitmap(patternBitmap(37, 23), Point(-4, 9));
    const std::pair<const char*, Values> cases[] = {
        {"CIMotionBlur", {{"inputRadius", 0.0}}},
        {"CIZoomBlur", {{"inputAmount", 0.0}}},
        {"CIBumpDistortion", {{"inputCenter", vector(10, 20)}, {"inputScale", 0.0}}},
        {"CIPinchDistortion", {{"inputCenter", vector(10, 20)}, {"inputScale", 0.0}}},
        {"CITwirlDistortion", {{"inputCenter", vector(10, 20)}, {"inputAngle", 0.0}}},
        {"CIVortexDistortion", {{"inputCenter", vector(10, 20)}, {"inputAngle", 0.0}}},
        {"CIBloom", {{"inputIntensity", 0.0}}},
        {"CIWhitePointAdjust", {}},
    };
    for (const auto& [name, values] : cases) {
        const FilterImage out = apply(name, in, values);
        ASSERT_TRUE(out) << name;
        EXPECT_EQ(out.extent(), in.extent()) << name;
        EXPECT_LE(worstDifference(out, in, in.extent()), 1e-6f) << name;
    }
    for (const char* name : {"CIMotionBlur", "CIZoomBlur", "CIBumpDistortion", "CIBloom", "CIMaskToAlpha", "CIWhitePointAdjust"})
        EXPECT_FALSE(Filter::filterWithName(QString::fromLatin1(name))->outputImage()) << name;
}

TEST(BuiltInFilters, MaskToAlphaWhitePointAndBloomClosedForms)
{
    const FilterImage in = floatImage(2, 2, {{0.5f, 0.25f, 0.125f, 0.5f}, {1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}});
    const float luma = 0.2125f * 0.5f + 0.7154f * 0.25f + 0.0721f * 0.125f;
    const Rgba masked[4] = {{luma, luma, luma, luma}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    const FilterColor tint(0.5, 0.25, 2, 0.3);
    const Rgba tinted[4] = {{0.25f, 0.0625f, 0.25f, 0.5f}, {0.5f, 0.25f, 2, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
    const FilterImage mask = apply("CIMaskToAlpha", in);
    const FilterImage white = apply("CIWhitePointAdjust", in, {{"inputColor", QVariant::fromValue(tint)}});
    for (int i = 0; i < 4; ++i) {
        const int x = i % 2, y = 1 - i / 2;
        const Rgba m = pixelAt(mask, x, y), w = pixelAt(white, x, y);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(m[k], masked[i][k], 1e-6f) << "mask pixel " << i;
            EXPECT_NEAR(w[k], tinted[i][k], 1e-6f) << "white point pixel " << i;
        }
    }

    // A constant far from its edges blurs to itself: bloom = c (1 + intensity), alpha at most 1.
    struct Bloom { Rgba color; double radius, intensity; Rgba expected; };
    const Bloom blooms[] = {
        {{0.2f, 0.3f, 0.1f, 0.5f}, 1, 0.5, {0.3f, 0.45f, 0.15f, 0.75f}},
        {{0.2f, 0.3f, 0.1f, 0.5f}, 2, 1.5, {0.5f, 0.75f, 0.25f, 1}},
        {{0.4f, 0.4f, 0.4f, 1}, 1.5, 1, {0.8f, 0.8f, 0.8f, 1}},
    };
    for (const Bloom& b : blooms) {
        const FilterImage constant = filledImage(24, 24, b.color);
        const FilterImage out = apply("CIBloom", constant, {{"inputRadius", b.radius}, {"inputIntensity", b.intensity}});
        const Rgba centre = pixelAt(out, 12, 12);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(centre[k], b.expected[k], 1e-5f) << "radius " << b.radius;
        // The glow spreads beyond the picture as far as the blur reaches.
        EXPECT_EQ(out.extent(), constant.imageByGaussianBlur(float(b.radius)).extent());
        EXPECT_GT(pixelAt(out, -1, 12)[3], 0);
    }
}

TEST(BuiltInFilters, MotionBlurKeepsAConstantAndSpreadsAnImpulseAlongItsSegment)
{
    const FilterImage constant = filledImage(40, 40, {0.2f, 0.4f, 0.6f, 0.8f});
    const FilterImage impulse = floatImage(1, 1, {{1, 1, 1, 1}}, Point(20, 20));
    for (const double angle : {0.0, 0.3, kPi / 2, 2.0, -2.7}) {
        const double radius = 6.5;
        const Values values{{"inputRadius", radius}, {"inputAngle", angle}};
        const Rgba inside = pixelAt(apply("CIMotionBlur", constant, values), 20, 20);
        const Rgba expected{0.2f, 0.4f, 0.6f, 0.8f};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(inside[k], expected[k], 1e-5f) << angle;

        // Everything the impulse gives lies within a pixel of its segment, and sums to one.
        const FilterImage spread = apply("CIMotionBlur", impulse, values);
        const Rect e = spread.extent();
        EXPECT_LE(Width(e), float(2 * std::ceil(radius * std::abs(std::cos(angle))) + 3)) << angle;
        const Pixels p = render(spread, Rect(10, 10, 21, 21));
        double sum = 0;
        for (int y = 10; y < 31; ++y)
            for (int x = 10; x < 31; ++x) {
                const float v = p.at(x, y)[3];
                sum += v;
                if (v > 1e-6f) {
                    // Distance from the pixel centre to the segment through (20.5, 20.5).
                    const double dx = x - 20, dy = y - 20;
                    const double along = std::clamp(dx * std::cos(angle) + dy * std::sin(angle), -radius, radius);
                    const double off = std::hypot(dx - along * std::cos(angle), dy - along * std::sin(angle));
                    EXPECT_LT(off, 1.5) << angle << " at " << x << ", " << y;
                }
            }
        EXPECT_NEAR(sum, 1.0, 1e-5) << angle;
    }
    // Along the row, radius 2: the mean of five pixels.
    const Pixels row = render(apply("CIMotionBlur", impulse, {{"inputRadius", 2.0}}), Rect(16, 20, 9, 1));
    for (int x = 16; x < 25; ++x)
        EXPECT_NEAR(row.at(x, 20)[0], std::abs(x - 20) <= 2 ? 0.2f : 0.0f, 1e-6f) << x;
}

TEST(BuiltInFilters, ZoomBlurIsTheMeanTowardsTheCentre)
{
    // On a ramp, the mean along a streak is the ramp at the streak's middle: out = p + (c - p) f / 2.
    // Large enough for several tiles and blocks, with the centre inside one of them. (At the
    // picture's very edge the reads along the rays take in a little of the transparent outside.)
    const FilterImage in = ramp(300);
    for (const double amount : {20.0, 60.0, 100.0, 180.0}) {
        const double f = std::min(1.0, amount / 100);
        const double cx = 140.5, cy = 160.5;
        const FilterImage out = apply("CIZoomBlur", in, {{"inputCenter", vector(cx, cy)}, {"inputAmount", amount}});
        EXPECT_EQ(out.extent(), in.extent());
        const Pixels p = render(out, Rect(0, 0, 300, 300));
        for (const auto& [x, y] : {std::pair{250, 160}, {140, 20}, {12, 8}, {298, 298}, {141, 160}, {3, 160}, {0, 161},
                                   {127, 127}, {128, 128}, {255, 256}, {139, 161}}) {
            const double px = x + 0.5, py = y + 0.5;
            EXPECT_NEAR(p.at(x, y)[0] * 64, px + (cx - px) * f / 2, 0.02) << amount << " at " << x << ", " << y;
            EXPECT_NEAR(p.at(x, y)[1] * 64, py + (cy - py) * f / 2, 0.02) << amount << " at " << x << ", " << y;
        }
        EXPECT_NEAR(p.at(140, 160)[0] * 64, 140.5, 1e-3);  // the centre itself is not blurred
    }
    // A constant stays constant wherever the streaks stay inside the picture.
    const FilterImage constant = filledImage(40, 40, {0.2f, 0.4f, 0.6f, 0.8f});
    const Rgba c = pixelAt(apply("CIZoomBlur", constant, {{"inputCenter", vector(20, 20)}, {"inputAmount", 50.0}}), 37, 3);
    EXPECT_NEAR(c[0], 0.2f, 1e-5f);
    EXPECT_NEAR(c[3], 0.8f, 1e-5f);
}

TEST(BuiltInFilters, ZoomBlurStreaksStopAtTheLongest)
{
    // A centre 2000 px to the left: every streak is capped at 1000 px, so the mean along it is
    // the ramp 500 px towards the centre. Tiles far from the centre keep the two ends of their
    // streaks apart, with a long stretch between them that only adds to the sums.
    const FilterImage in = ramp(1200);
    const double cx = -2000, cy = 600.5;
    const Pixels p = render(apply("CIZoomBlur", in, {{"inputCenter", vector(cx, cy)}, {"inputAmount", 100.0}}),
                            Rect(1000, 0, 200, 1200));
    // (Pixels off the picture's edge, where the rays take in a trace of the transparent outside.)
    for (const auto& [x, y] : {std::pair{1100, 600}, {1197, 2}, {1150, 1197}, {1040, 300}, {1197, 901}, {1064, 777}}) {
        const double px = x + 0.5, py = y + 0.5, d = std::hypot(cx - px, cy - py);
        EXPECT_NEAR(p.at(x, y)[0] * 64, px + (cx - px) / d * 500, 0.02) << x << ", " << y;
        EXPECT_NEAR(p.at(x, y)[1] * 64, py + (cy - py) / d * 500, 0.02) << x << ", " << y;
    }
}

TEST(BuiltInFilters, ZoomBlurIsTheStreakMeanOnAPicture)
{
    // Sharp squares of three colours, where the interpolation between the rays shows: the mean of
    // many bilinear samples along each streak, against the filter, for centres inside the picture
    // (tiles all round it, tiles seen across more or less than a right angle) and outside it.
    // Between rays a pixel apart, a streak along an edge may be off by a hundredth or so.
    constexpr int kWidth = 600, kHeight = 400;
    FloatBitmap bitmap(kWidth, kHeight);
    for (int row = 0; row < kHeight; ++row)
        for (int c = 0; c < kWidth; ++c) {
            const int square = (c / 7 + 2 * (row / 5)) % 3;
            float* p = bitmap.pixel(c, row);
            p[0] = square == 0 ? 1.0f : 0.1f;
            p[1] = square == 1 ? 0.8f : 0.0f;
            p[2] = square == 2 ? 0.6f : 0.2f;
            p[3] = 1;
        }
    const FilterImage in = FilterImage::imageWithFloatBitmap(bitmap);
    // Bilinear, pixel centres at +0.5, y up like image space.
    const auto sample = [&](double x, double y, int channel) {
        const double u = std::clamp(x - 0.5, 0.0, kWidth - 1.0), v = std::clamp(kHeight - 0.5 - y, 0.0, kHeight - 1.0);
        const int u0 = std::min(int(u), kWidth - 2), v0 = std::min(int(v), kHeight - 2);
        const double tu = u - u0, tv = v - v0;
        const auto at = [&](int c, int r) { return double(bitmap.pixel(c, r)[channel]); };
        return (at(u0, v0) * (1 - tu) + at(u0 + 1, v0) * tu) * (1 - tv) + (at(u0, v0 + 1) * (1 - tu) + at(u0 + 1, v0 + 1) * tu) * tv;
    };
    const struct
    {
        double cx, cy, amount;
    } cases[] = {{310.5, 190.5, 40}, {-250, 130, 60}, {300, 900, 25}};
    for (const auto& c : cases) {
        const Pixels p = render(apply("CIZoomBlur", in, {{"inputCenter", vector(c.cx, c.cy)}, {"inputAmount", c.amount}}),
                                Rect(0, 0, kWidth, kHeight));
        int checked = 0;
        double total = 0;
        for (int y = 3; y < kHeight; y += 37)
            for (int x = 5; x < kWidth; x += 41) {
                const double px = x + 0.5, py = y + 0.5, length = c.amount / 100 * std::hypot(c.cx - px, c.cy - py);
                const double ex = px + (c.cx - px) * c.amount / 100, ey = py + (c.cy - py) * c.amount / 100;
                // Streaks long enough that a sample spacing is a small part of them, inside the picture.
                if (length < 20 || ex < 1 || ey < 1 || ex > kWidth - 1 || ey > kHeight - 1)
                    continue;
                ++checked;
                for (int channel = 0; channel < 3; ++channel) {
                    constexpr int kSamples = 4000;
                    double sum = 0;
                    for (int s = 0; s < kSamples; ++s) {
                        const double t = (s + 0.5) / kSamples;
                        sum += sample(px + (ex - px) * t, py + (ey - py) * t, channel);
                    }
                    const double error = std::abs(p.at(x, y)[channel] - sum / kSamples);
                    EXPECT_LT(error, 0.025) << c.cx << ", " << c.cy << " at " << x << ", " << y;
                    total += error;
                }
            }
        EXPECT_GT(checked, 40) << c.cx << ", " << c.cy;
        EXPECT_LT(total / (3 * checked), 0.003) << c.cx << ", " << c.cy;
    }
}

TEST(BuiltInFilters, DistortionsSampleWhereTheirFormulasSay)
{
    struct Distortion
    {
        const char* name;
        const char* key;
        double value;
        // The source of the offset (dx, dy) from the centre at t = r / radius < 1.
        std::function<std::pair<double, double>(double dx, double dy, double t)> source;
    };
    const double radius = 20;
    auto turned = [](double dx, double dy, double a) {
        return std::pair{std::cos(a) * dx + std::sin(a) * dy, -std::sin(a) * dx + std::cos(a) * dy};
    };
    const Distortion distortions[] = {
        {"CIBumpDistortion", "inputScale", 0.5, [](double dx, double dy, double t) {
             const double k = 1 - 0.5 * (1 - t) * (1 - t);
             return std::pair{dx * k, dy * k};
         }},
        {"CIBumpDistortion", "inputScale", -2, [](double dx, double dy, double t) {
             const double k = 1 + 2 * (1 - t) * (1 - t);
             return std::pair{dx * k, dy * k};
         }},
        {"CIPinchDistortion", "inputScale", 1.5, [radius](double dx, double dy, double t) {
             const double k = t > 0 ? radius * std::pow(t, 1 / 2.5) / (t * radius) : 0;
             return std::pair{dx * k, dy * k};
         }},
        {"CITwirlDistortion", "inputAngle", 2.5, [turned](double dx, double dy, double t) {
             return turned(dx, dy, 2.5 * (1 - t) * (1 - t));
         }},
        {"CIVortexDistortion", "inputAngle", -9, [turned](double dx, double dy, double t) {
             return turned(dx, dy, -9 * std::pow(1 - t, 4));
         }},
    };
    const FilterImage in = ramp(64);
    const double cx = 30, cy = 34;  // a pixel centre is at (29.5, 33.5), none at the centre
    for (const Distortion& d : distortions) {
        const FilterImage out = apply(d.name, in, {{"inputCenter", vector(cx, cy)}, {"inputRadius", radius}, {d.key, d.value}});
        EXPECT_EQ(out.extent(), in.extent()) << d.name;
        const Pixels p = render(out, Rect(0, 0, 64, 64));
        double worst = 0, worstAtEdge = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
                const double t = std::hypot(dx, dy) / radius;
                double sx = x + 0.5, sy = y + 0.5;
                if (t < 1) {
                    const auto [ox, oy] = d.source(dx, dy, t);
                    sx = cx + ox;
                    sy = cy + oy;
                }
                const double miss = std::max(std::abs(p.at(x, y)[0] * 64 - sx), std::abs(p.at(x, y)[1] * 64 - sy));
                worst = std::max(worst, miss);
                // Continuous across the radius: near it, hardly moved.
                if (t > 0.99 && t < 1.01)
                    worstAtEdge = std::max(worstAtEdge, std::hypot(p.at(x, y)[0] * 64 - (x + 0.5), p.at(x, y)[1] * 64 - (y + 0.5)));
                if (t >= 1) {
                    EXPECT_EQ(p.at(x, y)[0] * 64, float(x + 0.5)) << d.name << " outside at " << x << ", " << y;
                }
            }
        EXPECT_LT(worst, 0.05) << d.name << " " << d.value;
        EXPECT_LT(worstAtEdge, 0.15) << d.name << " " << d.value;
    }
    // The pixel at the centre stays.
    const FilterImage pattern = FilterImage::imageWithFloatBitmap(patternBitmap(64, 64));
    for (const Distortion& d : distortions) {
        const FilterImage out = apply(d.name, pattern, {{"inputCenter", vector(30.5, 33.5)}, {"inputRadius", radius}, {d.key, d.value}});
        const Rgba a = pixelAt(out, 30, 33), b = pixelAt(pattern, 30, 33);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(a[k], b[k], 1e-6f) << d.name;
    }
}

TEST(BuiltInFilters, BlursAndDistortionsMatchTheReviewedPictures)
{
    const FilterImage in = scene();
    const Rect whole(0, 0, 64, 64);
    const std::pair<const char*, std::pair<const char*, Values>> cases[] = {
        {"imaging/motion-blur.png", {"CIMotionBlur", {{"inputRadius", 6.0}, {"inputAngle", 0.6}}}},
        {"imaging/zoom-blur.png", {"CIZoomBlur", {{"inputCenter", vector(33, 37)}, {"inputAmount", 30.0}}}},
        {"imaging/bump-distortion.png", {"CIBumpDistortion", {{"inputCenter", vector(33, 37)}, {"inputRadius", 26.0}}}},
        {"imaging/pinch-distortion.png", {"CIPinchDistortion", {{"inputCenter", vector(33, 37)}, {"inputRadius", 26.0}}}},
        {"imaging/twirl-distortion.png", {"CITwirlDistortion", {{"inputCenter", vector(33, 37)}, {"inputRadius", 26.0}}}},
        {"imaging/vortex-distortion.png", {"CIVortexDistortion", {{"inputCenter", vector(33, 37)}, {"inputRadius", 26.0}, {"inputAngle", 8.0}}}},
    };
    for (const auto& [golden, filter] : cases) {
        const QImage picture = RenderContext().createImage(apply(filter.first, in, filter.second), whole);
        ASSERT_FALSE(picture.isNull()) << golden;
        expectMatchesGolden(picture, QString::fromLatin1(golden));
    }
}

TEST(BuiltInFilters, InfiniteInputsAreAskedForFiniteRegions)
{
    const FilterImage clamped = FilterImage::imageWithFloatBitmap(patternBitmap(64, 48)).imageByClampingToExtent();
    ASSERT_TRUE(clamped.isInfinite());
    const Rect dest(10, 10, 16, 16);
    struct Case { const char* name; Values values; float reach; };
    const Case cases[] = {
        {"CIMotionBlur", {{"inputRadius", 30.0}, {"inputAngle", 0.4}}, 32},
        {"CIZoomBlur", {{"inputCenter", vector(1e7, -3e6)}, {"inputAmount", 100.0}}, 1002},
        {"CIZoomBlur", {{"inputCenter", vector(32, 24)}, {"inputAmount", 200.0}}, 40},
        {"CIBumpDistortion", {{"inputCenter", vector(32, 24)}, {"inputRadius", 300.0}, {"inputScale", -2.0}}, 301},
        {"CIPinchDistortion", {{"inputCenter", vector(32, 24)}, {"inputRadius", 300.0}}, 301},
        {"CITwirlDistortion", {{"inputCenter", vector(32, 24)}, {"inputRadius", 300.0}}, 301},
        {"CIVortexDistortion", {{"inputCenter", vector(-500, 24)}, {"inputRadius", 600.0}}, 601},
        {"CIBloom", {{"inputRadius", 10.0}}, 31},
    };
    for (const Case& c : cases) {
        const FilterImage out = apply(c.name, clamped, c.values);
        ASSERT_TRUE(out) << c.name;
        EXPECT_TRUE(out.isInfinite()) << c.name;
        // The last operation of the recipe: the bloom's blur is one step before.
        const FilterImage step = QByteArray(c.name) == "CIBloom" ? FilterImage(out.node()->inputs()[1]) : out;
        const Rect roi = step.regionOfInterest(0, dest);
        EXPECT_FALSE(IsInfiniteRect(roi)) << c.name;
        EXPECT_TRUE(ContainsRect(InsetRect(dest, -c.reach, -c.reach), roi)) << c.name << " " << StringFromRect(roi).toStdString();
        const Pixels p = render(out.imageByCroppingToRect(dest), dest);
        EXPECT_GT(p.at(12, 12)[3], 0) << c.name;
    }
}

TEST(BuiltInFilters, HostileValuesAreBounded)
{
    const FilterImage in = filledImage(20, 20, {0.5f, 0.5f, 0.5f, 1});
    LogCapture log;
    const FilterImage blur = apply("CIMotionBlur", in, {{"inputRadius", 1e12}});
    EXPECT_EQ(blur.regionOfInterest(0, Rect(0, 0, 1, 1)), Rect(-1000, 0, 2001, 1));
    const FilterImage twirl = apply("CITwirlDistortion", in, {{"inputCenter", vector(10, 10)}, {"inputRadius", 1e30}, {"inputAngle", 1e9}});
    const FilterImage pinch = apply("CIPinchDistortion", in, {{"inputScale", 50.0}, {"inputCenter", vector(10, 10)}, {"inputRadius", 20.0}});
    EXPECT_EQ(log.lines().size(), 3);  // each clamped with one line
    // Samples near the centre stay inside the picture.
    EXPECT_NEAR(pixelAt(twirl, 8, 8)[3], 1, 1e-5f);
    EXPECT_NEAR(pixelAt(pinch, 9, 9)[3], 1, 1e-5f);
    EXPECT_DOUBLE_EQ(Filter::filterWithArchive({{kCIAttributeFilterName, QStringLiteral("CIPinchDistortion")},
                                                {QStringLiteral("inputScale"), 9.0}})
                         ->numberForKey(QStringLiteral("inputScale")),
                     2);
}

TEST(BuiltInFilters, AStrongSwirlReadsItsInputWhereItSamples)
{
    // Turned fast enough that a tile's samples lie along narrow curved bands of a wide box, of
    // which only the bands are rendered: every pixel must still come from where the formula
    // says (a ramp shows it).
    const FilterImage in = ramp(480);
    const double cx = 240, cy = 236, radius = 1000, angle = 5;
    const FilterImage out = apply("CIVortexDistortion", in, {{"inputCenter", vector(cx, cy)}, {"inputRadius", radius}, {"inputAngle", angle}});
    const Pixels p = render(out, Rect(0, 0, 480, 480));
    double worst = 0;
    int checked = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 480; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, t = std::hypot(dx, dy) / radius;
            double sx = x + 0.5, sy = y + 0.5;
            if (t < 1) {
                const double a = angle * std::pow(1 - t, 4);
                sx = cx + std::cos(a) * dx + std::sin(a) * dy;
                sy = cy - std::sin(a) * dx + std::cos(a) * dy;
            }
            if (sx < 1 || sy < 1 || sx > 479 || sy > 479)
                continue;  // turned in from outside the picture
            ++checked;
            worst = std::max(worst, std::max(std::abs(p.at(x, y)[0] * 64 - sx), std::abs(p.at(x, y)[1] * 64 - sy)));
        }
    EXPECT_GT(checked, 480 * 480 / 2);
    EXPECT_LT(worst, 0.05);
}

// A strongly reduced view of a distortion is worked at the reduced size: blocks the disc leaves
// alone are exactly the reduction of the full-size picture, blocks inside it sample the
// distortion at their middle (near that reduction on a ramp). A crop's reduction is exact.
TEST(BuiltInFilters, ReducedViewsAreWorkedAtTheReducedSize)
{
    const FilterImage input = ramp(64);
    const FilterImage bump = apply("CIBumpDistortion", input, {{"inputCenter", vector(32, 32)}, {"inputRadius", 20.0},
                                                               {"inputScale", 0.5}});
    const FilterImage cropped = input.imageByCroppingToRect(Rect(5, 6, 50, 47));
    const QTransform quarter = QTransform::fromScale(0.25, 0.25);
    for (const FilterImage& image : {bump, cropped}) {
        const bool isCrop = image == cropped;
        // The same view of the picture rendered at full size first.
        const FloatBitmap full = RenderContext().createFloatBitmap(image, Rect(0, 0, 64, 64));
        const FilterImage rendered = FilterImage::imageWithFloatBitmap(full);
        const Pixels expected = render(rendered.imageByApplyingTransform(quarter), Rect(0, 0, 16, 16));
        const FilterImage view = image.imageByApplyingTransform(quarter);
        const Pixels reduced = render(view, Rect(0, 0, 16, 16));
        for (int by = 0; by < 16; ++by) {
            for (int bx = 0; bx < 16; ++bx) {
                // The view shows pixels whose centres lie in its extent (a crop's edge blocks
                // half in it are shown, as averages of what the crop keeps).
                if (!PointInRect(Point(bx + 0.5f, by + 0.5f), view.extent()))
                    continue;
                // Blocks whose samples (one pixel around them, bilinear) all lie outside the disc.
                const float nx = std::clamp(32.0f, 4.0f * bx - 1, 4.0f * bx + 5) - 32;
                const float ny = std::clamp(32.0f, 4.0f * by - 1, 4.0f * by + 5) - 32;
                const bool untouched = isCrop || nx * nx + ny * ny >= 400;
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(reduced.at(bx, by)[k], expected.at(bx, by)[k], untouched ? 1e-4f : 0.04f)
                        << (isCrop ? "crop" : "bump") << " block " << bx << "," << by << " channel " << k;
            }
        }
    }
}
