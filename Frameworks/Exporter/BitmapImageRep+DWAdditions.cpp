#include "BitmapImageRep+DWAdditions.h"

#include <cmath>

namespace {

constexpr double kMetresPerInch = 0.0254;

double pointsForPixels(int pixels, int dotsPerMeter)
{
    if (dotsPerMeter <= 0)
        return pixels;
    return pixels * 72.0 / (dotsPerMeter * kMetresPerInch);
}

int dotsPerMeterForDpi(int dpi)
{
    return int(std::lround(dpi / kMetresPerInch));
}

float dpiFor(int pixels, double points)
{
    return points > 0 ? float(pixels * 72.0 / points) : 72.0f;
}

} // namespace

double widthInPoints(const QImage& image)
{
    return pointsForPixels(image.width(), image.dotsPerMeterX());
}

double heightInPoints(const QImage& image)
{
    return pointsForPixels(image.height(), image.dotsPerMeterY());
}

float dpiX(const QImage& image)
{
    return dpiFor(image.width(), widthInPoints(image));
}

float dpiY(const QImage& image)
{
    return dpiFor(image.height(), heightInPoints(image));
}

void setdpiX(QImage& image, int dpi)
{
    if (dpi > 0)
        image.setDotsPerMeterX(dotsPerMeterForDpi(dpi));
}

void setdpiY(QImage& image, int dpi)
{
    if (dpi > 0)
        image.setDotsPerMeterY(dotsPerMeterForDpi(dpi));
}
