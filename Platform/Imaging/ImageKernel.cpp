#include "Platform/Imaging/ImageKernel.h"

#include "Platform/Imaging/FilterImage.h"

PointKernel::~PointKernel() = default;

Rect PointKernel::extent(const std::vector<Rect>& inputExtents) const
{
    return inputExtents.empty() ? ZeroRect : inputExtents.front();
}

WarpKernel::~WarpKernel() = default;

void WarpKernel::mapRowStepped(int x, int y, int count, int step, float* sourceX, float* sourceY) const
{
    for (int i = 0; i < count; ++i)
        mapRow(x + i * step, y, 1, sourceX + i, sourceY + i);
}

bool WarpKernel::isIdentityOver(const Rect&) const
{
    return false;
}

Rect WarpKernel::extent(const Rect& inputExtent) const
{
    return inputExtent;
}

ImageKernel::~ImageKernel() = default;

Rect ImageKernel::extent(const std::vector<Rect>& inputExtents) const
{
    if (inputExtents.empty())
        return InfiniteRect();
    Rect result = ZeroRect;
    for (const Rect& r : inputExtents)
        result = UnionRect(result, r);
    return result;
}

Rect ImageKernel::regionOfInterest(int, const Rect& dest) const
{
    return dest;
}
