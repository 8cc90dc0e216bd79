// Colour operations the application adds: a readable contrast colour, the house colours, and
// the text form of colours ("%f %f %f %f": calibrated red, green, blue and opacity, six
// decimals, C locale) that gradient files and documents store.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QString>

#include <cstdint>

// Black (calibrated white 0) on a colour brighter than 0.5, else white (calibrated white 1);
// exactly 0.5 gives white. Brightness is the largest calibrated RGB component.
Color monoContrastColor(const Color& color);

// Calibrated RGB from 0xRRGGBB with the given opacity.
Color dunmoColor(std::uint32_t rgb, float alpha);

// Calibrated RGB (0.2274, 0.2392, 0.2745).
Color vestrelGrey1();
// Calibrated white 0.14.
Color vestrelGrey2();

// Reads four numbers (red, green, blue, opacity) separated by white space. Text with fewer
// numbers logs a line and gives the components it has, the others 0 and the opacity 1.
Color ColorFromString(const QString& text);

// The colour in calibrated RGB as "%f %f %f %f": "1.000000 0.500000 0.000000 1.000000".
QString StringFromColor(const Color& color);
