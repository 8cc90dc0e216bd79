/*
 * Builds colours in one of four spaces and converts between them through one meeting point: rgb()
 * turns the stored components into a plain red, green and blue triple, and colorUsingColorSpace()
 * turns that triple into the space asked for. The component accessors, blending and toQColor() all
 * rest on one of these two. The plain factories store what they are given without clamping, so
 * values outside 0 to 1 can travel through conversions until a step that needs the range cuts
 * them. Operations on a colour answer a new value and leave the original as it was.
 */
#include "Platform/Drawing/Color.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

float clamp01(float v)
{
    // NaN and both infinities become 0, so positive infinity gives 0 and not 1. The test comes
    // first because std::clamp would hand a NaN straight back.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

// Brightness weights of the red, green and blue primaries (ITU-R BT.601).
constexpr float kRedWeight = 0.299f;
// The three weights add up to 1, so a grey with equal channels keeps its value, up to rounding,
// when converted to white.
constexpr float kGreenWeight = 0.587f;
constexpr float kBlueWeight = 0.114f;

} // namespace

Color::Color() = default;

// Slots the space does not use are passed as 0; getComponents() and == stop before them. The
// profile starts empty, so a colour made by a factory carries none.
Color::Color(ColorSpace space, std::array<float, 4> components, float alpha)
    : _space(space), _components(components), _alpha(alpha)
{
}

Color Color::colorWithCalibratedWhite(float white, float alpha)
{
    return Color(ColorSpace::CalibratedWhite, {white, 0, 0, 0}, alpha);
}

Color Color::colorWithCalibratedRed(float red, float green, float blue, float alpha)
{
    return Color(ColorSpace::CalibratedRGB, {red, green, blue, 0}, alpha);
}

Color Color::colorWithDeviceRed(float red, float green, float blue, float alpha)
{
    return Color(ColorSpace::DeviceRGB, {red, green, blue, 0}, alpha);
}

Color Color::colorWithDeviceCyan(float cyan, float magenta, float yellow, float black, float alpha)
{
    return Color(ColorSpace::DeviceCMYK, {cyan, magenta, yellow, black}, alpha);
}

Color Color::colorWithCalibratedHue(float hue, float saturation, float brightness, float alpha)
{
    // Hue wraps round instead of being clamped: 1.25 and 0.25 are the same, -0.25 acts as 0.75,
    // and 1 is red like 0. The result is scaled to six sectors.
    const float h = std::isfinite(hue) ? (hue - std::floor(hue)) * 6 : 0;
    const float s = clamp01(saturation);
    // Brightness is not clamped, so a value above 1 gives components above 1.
    const float v = brightness;
    // A tiny negative hue can round up to exactly 6 here. The cap keeps it in the last sector with
    // f = 1, which still comes out as red.
    const int sector = std::min(5, int(h));
    const float f = h - float(sector);
    // For hue 0.25 with saturation and brightness 1, h is 1.5, the sector 1 and f 0.5, so p = 0
    // and q = 0.5, giving (0.5, 1, 0).
    const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    float r = v, g = t, b = p;
    switch (sector) {
    case 0: r = v; g = t; b = p; break;
    case 1: r = q; g = v; b = p; break;
    case 2: r = p; g = v; b = t; break;
    case 3: r = p; g = q; b = v; break;
    case 4: r = t; g = p; b = v; break;
    default: r = v; g = p; b = q; break;
    }
    return colorWithCalibratedRed(r, g, b, alpha);
}

Color Color::fromQColor(const QColor& color)
{
    if (!color.isValid())
        return clearColor();
    // CMYK is taken before toRgb() so that the four ink amounts are kept instead of being
    // flattened to RGB.
    if (color.spec() == QColor::Cmyk)
        return colorWithDeviceCyan(color.cyanF(), color.magentaF(), color.yellowF(),
                                   color.blackF(), color.alphaF());
    const QColor rgb = color.toRgb();
    return colorWithCalibratedRed(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

Color Color::blackColor() { return colorWithCalibratedWhite(0, 1); }
Color Color::whiteColor() { return colorWithCalibratedWhite(1, 1); }
Color Color::clearColor() { return colorWithCalibratedWhite(0, 0); }
Color Color::grayColor() { return colorWithCalibratedWhite(0.5f, 1); }
Color Color::lightGrayColor() { return colorWithCalibratedWhite(2.0f / 3.0f, 1); }
Color Color::darkGrayColor() { return colorWithCalibratedWhite(1.0f / 3.0f, 1); }
Color Color::redColor() { return colorWithCalibratedRed(1, 0, 0, 1); }
Color Color::greenColor() { return colorWithCalibratedRed(0, 1, 0, 1); }
Color Color::blueColor() { return colorWithCalibratedRed(0, 0, 1, 1); }
Color Color::cyanColor() { return colorWithCalibratedRed(0, 1, 1, 1); }
Color Color::yellowColor() { return colorWithCalibratedRed(1, 1, 0, 1); }
Color Color::magentaColor() { return colorWithCalibratedRed(1, 0, 1, 1); }
Color Color::orangeColor() { return colorWithCalibratedRed(1, 0.5f, 0, 1); }
Color Color::purpleColor() { return colorWithCalibratedRed(0.5f, 0, 0.5f, 1); }
Color Color::brownColor() { return colorWithCalibratedRed(0.6f, 0.4f, 0.2f, 1); }

Color Color::selectedTextBackgroundColor()
{
    // Without a GUI application there is no palette; a light selection blue stands in.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return colorWithCalibratedRed(0.70f, 0.84f, 1.0f, 1);
    return fromQColor(QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight));
}

ColorSpaceModel Color::colorSpaceModel() const
{
    switch (_space) {
    case ColorSpace::CalibratedWhite: return ColorSpaceModel::Gray;
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB: return ColorSpaceModel::RGB;
    case ColorSpace::DeviceCMYK: return ColorSpaceModel::CMYK;
    }
    return ColorSpaceModel::Unknown;
}

QString Color::colorSpaceName(ColorSpace space)
{
    switch (space) {
    case ColorSpace::CalibratedWhite: return QStringLiteral("CalibratedWhiteColorSpace");
    case ColorSpace::CalibratedRGB: return QStringLiteral("CalibratedRGBColorSpace");
    case ColorSpace::DeviceRGB: return QStringLiteral("DeviceRGBColorSpace");
    case ColorSpace::DeviceCMYK: return QStringLiteral("DeviceCMYKColorSpace");
    }
    return QString();
}

QString Color::colorSpaceName() const
{
    return colorSpaceName(_space);
}

int Color::numberOfComponents() const
{
    switch (_space) {
    case ColorSpace::CalibratedWhite: return 2;
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB: return 4;
    case ColorSpace::DeviceCMYK: return 5;
    }
    // Reached only by a value outside the enumeration; getComponents() then stores just the
    // opacity.
    return 1;
}

// The caller's array must have room for numberOfComponents() floats, at most 5; a null pointer is
// ignored.
void Color::getComponents(float* components) const
{
    if (!components)
        return;
    const int n = numberOfComponents() - 1;
    for (int i = 0; i < n; ++i)
        components[i] = _components[size_t(i)];
    // The opacity follows the last component of the space: index 1 for white, 3 for RGB, 4 for
    // CMYK.
    components[n] = _alpha;
}

std::array<float, 3> Color::rgb() const
{
    switch (_space) {
    case ColorSpace::CalibratedWhite:
        return {_components[0], _components[0], _components[0]};
    case ColorSpace::CalibratedRGB:
    case ColorSpace::DeviceRGB:
        return {_components[0], _components[1], _components[2]};
    case ColorSpace::DeviceCMYK: {
        const float k = _components[3];
        // Black is added to each ink and the sum capped at 1, so heavy ink cannot push a channel
        // below 0: cyan 0.7 with black 0.5 sums to 1.2, is cut to 1 and gives red 0.
        return {1 - std::min(1.0f, _components[0] + k), 1 - std::min(1.0f, _components[1] + k),
                1 - std::min(1.0f, _components[2] + k)};
    }
    }
    return {0, 0, 0};
}

Color Color::colorUsingColorSpace(ColorSpace space) const
{
    // Returning the colour itself keeps its ICC profile and avoids rounding. The conversions below
    // go through the factories and so lose the profile.
    if (space == _space)
        return *this;
    const std::array<float, 3> c = rgb();
    switch (space) {
    case ColorSpace::CalibratedWhite:
        return colorWithCalibratedWhite(kRedWeight * c[0] + kGreenWeight * c[1] + kBlueWeight * c[2],
                                        _alpha);
    case ColorSpace::CalibratedRGB:
        return colorWithCalibratedRed(c[0], c[1], c[2], _alpha);
    case ColorSpace::DeviceRGB:
        return colorWithDeviceRed(c[0], c[1], c[2], _alpha);
    case ColorSpace::DeviceCMYK: {
        // Clamping first keeps k between 0 and 1, which the divisions below rely on.
        const float r = clamp01(c[0]), g = clamp01(c[1]), b = clamp01(c[2]);
        const float k = 1 - std::max({r, g, b});
        // For black, 1 - k is 0 and the formula would divide by zero, so black is answered as
        // black ink alone.
        if (k >= 1)
            return colorWithDeviceCyan(0, 0, 0, 1, _alpha);
        // For (0.5, 0.25, 0), k is 0.5, which gives cyan 0, magenta 0.5, yellow 1 and black 0.5.
        return colorWithDeviceCyan((1 - r - k) / (1 - k), (1 - g - k) / (1 - k),
                                   (1 - b - k) / (1 - k), k, _alpha);
    }
    }
    return *this;
}

float Color::redComponent() const { return rgb()[0]; }
float Color::greenComponent() const { return rgb()[1]; }
float Color::blueComponent() const { return rgb()[2]; }

float Color::whiteComponent() const
{
    // This is the weighted sum, unlike brightnessComponent(), which takes the largest channel:
    // calibrated pure red has white 0.299 but brightness 1.
    return colorUsingColorSpace(ColorSpace::CalibratedWhite)._components[0];
}

float Color::cyanComponent() const { return colorUsingColorSpace(ColorSpace::DeviceCMYK)._components[0]; }
float Color::magentaComponent() const { return colorUsingColorSpace(ColorSpace::DeviceCMYK)._components[1]; }
float Color::yellowComponent() const { return colorUsingColorSpace(ColorSpace::DeviceCMYK)._components[2]; }
float Color::blackComponent() const { return colorUsingColorSpace(ColorSpace::DeviceCMYK)._components[3]; }

float Color::brightnessComponent() const
{
    const std::array<float, 3> c = rgb();
    return std::max({c[0], c[1], c[2]});
}

float Color::saturationComponent() const
{
    const std::array<float, 3> c = rgb();
    const float max = std::max({c[0], c[1], c[2]});
    const float min = std::min({c[0], c[1], c[2]});
    // The test avoids dividing by zero for black, which has saturation 0.
    return max > 0 ? (max - min) / max : 0;
}

float Color::hueComponent() const
{
    const std::array<float, 3> c = rgb();
    const float max = std::max({c[0], c[1], c[2]});
    const float min = std::min({c[0], c[1], c[2]});
    const float d = max - min;
    // Greys have no hue and answer 0. Written as a negated comparison so that a NaN difference
    // also ends here.
    if (!(d > 0))
        return 0;
    float h;
    // On a tie the earlier channel wins: yellow (1, 1, 0) takes the red branch, h = 1, and ends as
    // 1/6.
    if (max == c[0])
        h = (c[1] - c[2]) / d;
    else if (max == c[1])
        h = 2 + (c[2] - c[0]) / d;
    else
        h = 4 + (c[0] - c[1]) / d;
    h /= 6;
    // Reds leaning to blue come out negative and are moved up a full turn: (1, 0, 0.5) gives
    // -1/12, answered as 11/12.
    return h < 0 ? h + 1 : h;
}

Color Color::colorWithAlphaComponent(float alpha) const
{
    // Copying keeps the space, components and profile, which rebuilding through a factory would
    // not.
    Color c = *this;
    c._alpha = alpha;
    return c;
}

Color Color::blendedColorWithFraction(float fraction, const Color& other) const
{
    // A fraction outside 0 to 1 is cut, and a NaN counts as 0. Even at 0 the result is a new
    // calibrated RGB colour without a profile, so it need not equal this one.
    const float f = clamp01(fraction);
    const std::array<float, 3> a = rgb();
    const std::array<float, 3> b = other.rgb();
    return colorWithCalibratedRed(a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f,
                                  a[2] + (b[2] - a[2]) * f, _alpha + (other._alpha - _alpha) * f);
}

QColor Color::toQColor() const
{
    const std::array<float, 3> c = rgb();
    // QColor expects an opacity from 0 to 1, so that is clamped along with the channels.
    return QColor::fromRgbF(clamp01(c[0]), clamp01(c[1]), clamp01(c[2]), clamp01(_alpha));
}

Color Color::colorWithICCProfile(const QByteArray& profile) const
{
    Color c = *this;
    c._iccProfile = profile;
    return c;
}

bool operator==(const Color& a, const Color& b)
{
    // Float comparison means a NaN opacity or component makes a colour unequal even to itself.
    if (a._space != b._space || !(a._alpha == b._alpha) || a._iccProfile != b._iccProfile)
        return false;
    const int n = a.numberOfComponents() - 1;
    for (int i = 0; i < n; ++i)
        if (!(a._components[size_t(i)] == b._components[size_t(i)]))
            return false;
    return true;
}
