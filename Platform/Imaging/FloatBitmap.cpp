#include "Platform/Imaging/FloatBitmap.h"

#include "Platform/Core/Log.h"

#include <new>

FloatBitmap::FloatBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return;
    try {
        _pixels.assign(std::size_t(width) * std::size_t(height) * 4, 0.0f);
    } catch (const std::bad_alloc&) {
        logFailure(QStringLiteral("not enough memory for a %1 x %2 float bitmap").arg(width).arg(height));
        return;
    }
    _width = width;
    _height = height;
}
