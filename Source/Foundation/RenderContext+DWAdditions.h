// Extension of the rendering context: a picture rendered whole into a new bitmap.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/RenderContext.h"

#include <QImage>

// The whole extent of the image in an 8-bit premultiplied RGBA bitmap (alpha last) of the
// extent's size truncated to whole pixels; its bottom-left pixel shows the extent's origin.
// The context and the rectangle are not used (the one caller passes the extent). A null QImage,
// with one logged line, for an infinite or too small extent.
QImage safeCreateCGImage(RenderContext& context, const FilterImage& image, const Rect& fromRect);
