#include "Foundation/RenderContext+DWAdditions.h"

#include "Platform/Core/Log.h"

#include <cmath>

QImage safeCreateCGImage(RenderContext&, const FilterImage& image, const Rect&)
{
    const Rect e = image.extent();
    if (image.isInfinite()) {
        logFailure(QStringLiteral("refusing to render an infinite region of an image; crop it first"));
        return QImage();
    }
    const float width = std::trunc(e.size.width);
    const float height = std::trunc(e.size.height);
    // Its own context, as the bitmap it renders into is its own.
    RenderContext context;
    return context.createImage(image, Rect(e.origin.x, e.origin.y, width, height), QImage::Format_RGBA8888_Premultiplied);
}
