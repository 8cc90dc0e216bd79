#include "Platform/Drawing/Color+DWAdditions.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

Color monoContrastColor(const Color& color)
{
    const float brightness = color.calibratedRGBColor().brightnessComponent();
    return brightness > 0.5f ? Color::colorWithCalibratedWhite(0, 1)
                             : Color::colorWithCalibratedWhite(1, 1);
}

Color dunmoColor(std::uint32_t rgb, float alpha)
{
    return Color::colorWithCalibratedRed(float((rgb >> 16) & 0xFF) / 255.0f,
                                         float((rgb >> 8) & 0xFF) / 255.0f,
                                         float(rgb & 0xFF) / 255.0f, alpha);
}

Color vestrelGrey1()
{
    return Color::colorWithCalibratedRed(0.2274f, 0.2392f, 0.2745f, 1);
}

Color vestrelGrey2()
{
    return Color::colorWithCalibratedWhite(0.14f, 1);
}

Color ColorFromString(const QString& text)
{
    // As "%f %f %f %f" scans: white space skipped before each number, stopping at the first
    // thing that is not one; whatever follows the fourth number is ignored.
    float values[4] = {0, 0, 0, 1};
    int count = 0;
    bool outOfRange = false;
    QStringView rest(text);
    while (count < 4) {
        qsizetype skip = 0;
        while (skip < rest.size() && rest[skip].isSpace())
            ++skip;
        rest = rest.mid(skip);
        double value = 0;
        const qsizetype used = scanNumber(rest, &value);
        if (used == 0)
            break;
        // Stored files rely on this plain scan, so a number beyond the float range is not an
        // end: it reads as 0, never as an infinite component.
        const std::optional<float> component = finiteFloat(value);
        outOfRange = outOfRange || !component;
        values[count++] = component.value_or(0.0f);
        rest = rest.mid(used);
    }
    if (count < 4)
        logFailure(QStringLiteral("Colour text \"%1\" has %2 of 4 numbers; the rest are taken as "
                                  "0 and the opacity as 1")
                       .arg(text)
                       .arg(count));
    else if (outOfRange)
        logFailure(QStringLiteral("Colour text \"%1\" has a number beyond the float range, taken as 0")
                       .arg(text));
    return Color::colorWithCalibratedRed(values[0], values[1], values[2], values[3]);
}

QString StringFromColor(const Color& color)
{
    const Color rgb = color.calibratedRGBColor();
    return formatFixed(rgb.redComponent()) + QLatin1Char(' ') + formatFixed(rgb.greenComponent())
           + QLatin1Char(' ') + formatFixed(rgb.blueComponent()) + QLatin1Char(' ')
           + formatFixed(rgb.alphaComponent());
}
