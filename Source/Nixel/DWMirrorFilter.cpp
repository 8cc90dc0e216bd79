/*
 * Covers the plane with an image and its reflections: a warp kernel folds each output pixel's
 * centre back into the image's extent and samples there. regionOf does the same folding for a
 * whole rectangle, to tell which part of the input a destination needs, so it and
 * mirroredCoordinate must agree on which tiles are reversed. outputImage builds the kernel from
 * the current input's extent.
 */
#include "Nixel/DWMirrorFilter.h"

#include "Platform/Imaging/ImageKernel.h"

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;

const QString DWMirrorFilter::kName = u"DWMirrorFilter"_s;
const QString DWMirrorFilter::kDisplayName = u"Brenk Mirror"_s;

namespace {

// One axis of the region of interest. The offset from the extent's origin, not the coordinate
// itself, decides the tile: an extent off the origin has tiles left of it at positive
// coordinates too.
void regionAlongAxis(double d, double dSize, double e, double eSize, double* origin, double* size)
{
    const double offset = d - e;
    double x0 = e + std::fmod(offset, eSize);
    // fmod keeps the sign of the offset, so a negative remainder is moved up by one tile: with e =
    // 0 and eSize = 100, d = -30 gives x0 = 70.
    if (offset < 0)
        x0 += eSize;
    const double right = e + eSize;
    double x, w;
    if (dSize > right - x0) {
        // The destination reaches past the tile's edge: the mirrored neighbour needs the part
        // next to that edge too.
        const double overflow = dSize - (right - x0);
        // For e = 0, eSize = 100, d = 80 and dSize = 50 the overflow of 30 folds back onto
        // 70..100, which includes 80..100. An overflow of eSize or more yields the whole extent.
        x = std::max(e, std::min(x0, right - overflow));
        w = right - x;
    } else {
        x = x0;
        w = dSize;
    }
    const double n = std::trunc(std::abs(offset / eSize));
    const bool odd = std::fmod(n, 2.0) != 0;
    // n is 0 on both sides of the origin, but the first tile to the left is already reversed: d =
    // -30 with dSize = 20 gives 70..90 above and 10..30 here.
    if ((odd && offset >= 0) || (!odd && offset < 0))
        x = 2 * e + eSize - x - w;
    *origin = x;
    *size = w;
}

class MirrorKernel : public WarpKernel
{
public:
    explicit MirrorKernel(const Rect& extent) : _extent(extent) {}

    void mapRow(int x, int y, int count, float* sourceX, float* sourceY) const override
    {
        mapRowStepped(x, y, count, 1, sourceX, sourceY);
    }

    void mapRowStepped(int x, int y, int count, int step, float* sourceX, float* sourceY) const override
    {
        const double ox = _extent.origin.x, oy = _extent.origin.y;
        const double w = _extent.size.width, h = _extent.size.height;
        // The fold treats the axes separately, so one y serves the whole row.
        const float sy = clamped(DWMirrorFilter::mirroredCoordinate(y + 0.5, oy, h), oy, h);
        for (int i = 0; i < count; ++i) {
            sourceX[i] = clamped(DWMirrorFilter::mirroredCoordinate(x + i * step + 0.5, ox, w), ox, w);
            sourceY[i] = sy;
        }
    }

    Rect regionOfInterest(const Rect& dest, const Rect& inputExtent) const override
    {
        return DWMirrorFilter::regionOf(dest, inputExtent);
    }

    Rect extent(const Rect&) const override { return InfiniteRect(); }

    // Inside the extent the tiling is the picture itself.
    bool isIdentityOver(const Rect& r) const override { return ContainsRect(_extent, r); }

private:
    // Kept on the extent's outermost pixel centres, so that a sample never blends in the
    // transparency outside the picture.
    static float clamped(double v, double origin, double size)
    {
        // Below one pixel the lower bound would exceed the upper, which std::clamp does not allow,
        // so the middle is sampled.
        if (size < 1)
            return float(origin + size / 2);
        return float(std::clamp(v, origin + 0.5, origin + size - 0.5));
    }

    const Rect _extent;
};

}  // namespace

DWMirrorFilter::DWMirrorFilter() : Filter(filterAttributes())
{
}

DWMirrorFilter::~DWMirrorFilter() = default;

FilterAttributes DWMirrorFilter::filterAttributes()
{
    FilterInputAttributes image;
    image.key = kCIInputImageKey;
    image.attributeClass = kCIAttributeClassImage;
    image.type = kCIAttributeTypeImage;
    image.displayName = u"Image"_s;
    return FilterAttributes{kName, kDisplayName, {kCICategoryStillImage, kCICategoryNonSquarePixels}, {image}};
}

void DWMirrorFilter::registerFilter()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Filter::registerFilterName(kName, [] { return std::make_shared<DWMirrorFilter>(); }, filterAttributes());
    });
}

FilterImage DWMirrorFilter::outputImage() const
{
    const FilterImage input = imageForKey(kCIInputImageKey);
    // The fold divides by the extent's size, which must be finite and above zero.
    if (!input || input.isInfinite() || IsEmptyRect(input.extent()))
        return input;
    return input.imageByApplyingWarpKernel(std::make_shared<MirrorKernel>(input.extent()));
}

Rect DWMirrorFilter::regionOf(const Rect& dest, const Rect& extent)
{
    if (dest.size.width == 0 || dest.size.height == 0)
        return Rect();
    if (IsEmptyRect(extent))
        return Rect();
    if (IsInfiniteRect(dest))
        return extent;
    double x, y, w, h;
    regionAlongAxis(dest.origin.x, dest.size.width, extent.origin.x, extent.size.width, &x, &w);
    regionAlongAxis(dest.origin.y, dest.size.height, extent.origin.y, extent.size.height, &y, &h);
    return Rect(float(x), float(y), float(w), float(h));
}

double DWMirrorFilter::mirroredCoordinate(double coordinate, double origin, double size)
{
    const double t = (coordinate - origin) / size;
    const double k = std::floor(t);
    const double f = t - k;
    // k is negative left of the origin and fmod(-1, 2) is -1, hence the test against zero.
    // Coordinate -30 in 0..100 gives k = -1, f = 0.7 and the result 30.
    const bool odd = std::fmod(k, 2.0) != 0;
    return odd ? origin + (1 - f) * size : origin + f * size;
}
