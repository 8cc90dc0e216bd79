// A colour as the drawing and document code sees it: a colour space, the components of that
// space and an opacity. Colours in different spaces are different values even when they look
// alike (calibrated RGB 1,0,0 is not device RGB 1,0,0); conversions are explicit.
//
// There is no colour management: calibrated and device spaces convert by the plain formulas,
// and drawing goes through QColor in sRGB.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include <array>

enum class ColorSpace { CalibratedWhite, CalibratedRGB, DeviceRGB, DeviceCMYK };

// The family of a colour space, with the numbers the document writer logs.
enum class ColorSpaceModel { Unknown = -1, Gray = 0, RGB = 1, CMYK = 2 };

class Color
{
public:
    // Opaque calibrated black.
    Color();

    static Color colorWithCalibratedWhite(float white, float alpha);
    static Color colorWithCalibratedRed(float red, float green, float blue, float alpha);
    static Color colorWithDeviceRed(float red, float green, float blue, float alpha);
    static Color colorWithDeviceCyan(float cyan, float magenta, float yellow, float black,
                                     float alpha);
    // Calibrated RGB from hue, saturation and brightness, each 0 to 1.
    static Color colorWithCalibratedHue(float hue, float saturation, float brightness,
                                        float alpha);
    // From a QColor: CMYK colours become device CMYK, every other kind calibrated RGB. An
    // invalid QColor gives the clear colour.
    static Color fromQColor(const QColor& color);

    // Named colours.
    static Color blackColor();       // calibrated white 0
    static Color whiteColor();       // calibrated white 1
    static Color clearColor();       // calibrated white 0, opacity 0
    static Color grayColor();        // calibrated white 0.5
    static Color lightGrayColor();   // calibrated white 2/3
    static Color darkGrayColor();    // calibrated white 1/3
    static Color redColor();         // calibrated RGB from here on
    static Color greenColor();
    static Color blueColor();
    static Color cyanColor();
    static Color yellowColor();
    static Color magentaColor();
    static Color orangeColor();
    static Color purpleColor();
    static Color brownColor();
    // The background of selected text in the application's palette.
    static Color selectedTextBackgroundColor();

    ColorSpace colorSpace() const { return _space; }
    ColorSpaceModel colorSpaceModel() const;
    // "CalibratedWhiteColorSpace", "CalibratedRGBColorSpace", "DeviceRGBColorSpace" or
    // "DeviceCMYKColorSpace".
    QString colorSpaceName() const;
    static QString colorSpaceName(ColorSpace space);
    // Components of the colour's own space followed by the opacity.
    int numberOfComponents() const;
    // Stores numberOfComponents() values.
    void getComponents(float* components) const;

    float alphaComponent() const { return _alpha; }
    // Component accessors answer the colour's own component in its space; asked of a colour
    // of another space they answer the component of the converted colour.
    float redComponent() const;
    float greenComponent() const;
    float blueComponent() const;
    float whiteComponent() const;
    float cyanComponent() const;
    float magentaComponent() const;
    float yellowComponent() const;
    float blackComponent() const;
    float hueComponent() const;
    float saturationComponent() const;
    float brightnessComponent() const;

    // Conversions; a colour already in the space is answered as it is.
    Color colorUsingColorSpace(ColorSpace space) const;
    Color calibratedRGBColor() const { return colorUsingColorSpace(ColorSpace::CalibratedRGB); }
    Color colorWithAlphaComponent(float alpha) const;
    // The colour mixed with another (in calibrated RGB) by the fraction of the other.
    Color blendedColorWithFraction(float fraction, const Color& other) const;

    // For drawing: RGB components clamped to 0...1.
    QColor toQColor() const;

    // The ICC profile the components of a CMYK colour were given in (a document's colour
    // profile file); empty for none. Drawing ignores it: CMYK converts by the plain formulas.
    // Kept by the colour and by conversions to its own space; other conversions drop it.
    const QByteArray& iccProfile() const { return _iccProfile; }
    // The same colour carrying the profile (shared bytes; an empty one removes it).
    Color colorWithICCProfile(const QByteArray& profile) const;

    // Same space, same components and opacity (and the same profile bytes), compared exactly.
    friend bool operator==(const Color& a, const Color& b);

private:
    Color(ColorSpace space, std::array<float, 4> components, float alpha);
    std::array<float, 3> rgb() const;
    ColorSpace _space = ColorSpace::CalibratedWhite;
    std::array<float, 4> _components{};
    float _alpha = 1;
    QByteArray _iccProfile;
};
