// Internal to the imaging layer: rows of QImage pixels to premultiplied RGBA floats and back.
#pragma once

#include <QImage>

#include <cstdint>

// The QImage a source keeps: 8-bit premultiplied ARGB, 16-bit or float premultiplied RGBA;
// other formats are converted to the nearest of those (no copy when already one of them).
QImage sourceImageForPixels(const QImage& image);

// Reads count pixels of a scan line of a source image (see sourceImageForPixels) from column on.
void readPixels(QImage::Format format, const uchar* line, int column, int count, float* out);

// True for the formats writePixels writes; others are rendered to 8-bit premultiplied ARGB and
// converted.
bool canWritePixels(QImage::Format format);
// Writes count float pixels into a scan line from column on, clamping each pixel to 0...1 with
// its colour not above its opacity (premultiplied formats), or unpremultiplying.
void writePixels(QImage::Format format, uchar* line, int column, int count, const float* in);
