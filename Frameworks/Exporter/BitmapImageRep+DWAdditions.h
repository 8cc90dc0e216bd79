// A picture's resolution: its size in points is its size in pixels x 72 / dpi. Pictures keep it
// in whole dots per metre, so a resolution read back is within 0.02 % of what was set.
#pragma once

#include <QImage>

// pixels wide x 72 / width in points.
float dpiX(const QImage& image);
float dpiY(const QImage& image);
// Makes the width in points pixels wide x 72 / dpi and leaves the height alone.
void setdpiX(QImage& image, int dpi);
void setdpiY(QImage& image, int dpi);
// The size in points.
double widthInPoints(const QImage& image);
double heightInPoints(const QImage& image);
