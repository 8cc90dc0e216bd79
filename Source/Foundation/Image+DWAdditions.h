// Picture operations the application adds: a bitmap copy of a picture and the count badge
// drawn onto drag images.
#pragma once

#include "Platform/Imaging/FilterImage.h"

#include <QImage>

// The picture as an image of the imaging layer (its pixels at (0, 0, width, height)); the null
// image for a null picture.
FilterImage CIImage(const QImage& image);

// A new bitmap of the picture in 32-bit premultiplied ARGB; a null image when the picture is
// null.
QImage CGImage(const QImage& image);

// Draws a count badge into the top-right corner of the image: the badge artwork sized for the
// number of digits ("badge1&2" up to 99 and for negative numbers, "badge3", "badge4",
// "badge5" up to 99999) with the number in white bold 20-point text over it, starting 13
// points below the badge's top. Above 99999 there is no artwork and only the digits are drawn,
// in the corner. A palette or one-bit picture is converted to a full-colour bitmap first.
void addBadgeWithNumber(QImage& image, int number);
