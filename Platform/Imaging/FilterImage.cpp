#include "Platform/Imaging/FilterImage.h"

#include "Platform/Imaging/BitmapNode.h"
#include "Platform/Imaging/CacheNode.h"
#include "Platform/Imaging/ClampNode.h"
#include "Platform/Imaging/ConstantNode.h"
#include "Platform/Imaging/CropNode.h"
#include "Platform/Imaging/DrawingNode.h"
#include "Platform/Imaging/FloatBitmapNode.h"
#include "Platform/Imaging/GaussianBlurNode.h"
#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/KernelNode.h"
#include "Platform/Imaging/PixelConversion.h"
#include "Platform/Imaging/PointKernelNode.h"
#include "Platform/Imaging/ProviderNode.h"
#include "Platform/Imaging/TransformNode.h"
#include "Platform/Imaging/WarpKernelNode.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"

#include <cfloat>
#include <cmath>

namespace {

// Source over: the main input is the background, the further input the foreground.
class SourceOverKernel : public PointKernel
{
public:
    void apply(float* rgba, int count, int, int, const float* const* others) const override
    {
        const float* fg = others[0];
        for (int i = 0; i < count; ++i) {
            const float keep = 1.0f - fg[4 * i + 3];
            for (int c = 0; c < 4; ++c)
                rgba[4 * i + c] = fg[4 * i + c] + rgba[4 * i + c] * keep;
        }
    }
    Rect extent(const std::vector<Rect>& inputExtents) const override
    {
        return UnionRect(inputExtents[0], inputExtents[1]);
    }
};

// Radii up to this blur directly; wider ones go through a reduced picture.
constexpr float kDirectBlurRadius = 32;
// The widest blurs: of a finite picture, and of an infinite one (which cannot be reduced whole).
constexpr float kMaxBlurRadius = 10000;
constexpr float kMaxInfiniteBlurRadius = 100;

bool isWhole(float v)
{
    return std::nearbyint(v) == v && std::abs(v) < float(kPixelLimit);
}

}

Rect InfiniteRect()
{
    // Wide enough for anything, with room left for arithmetic on its edges.
    return Rect(-FLT_MAX / 4, -FLT_MAX / 4, FLT_MAX / 2, FLT_MAX / 2);
}

bool IsInfiniteRect(const Rect& r)
{
    return r.size.width >= 1e30f || r.size.height >= 1e30f;
}

FilterImage FilterImage::imageWithQImage(const QImage& image)
{
    return imageWithQImage(image, ZeroPoint);
}

FilterImage FilterImage::imageWithQImage(const QImage& image, Point origin)
{
    if (image.isNull())
        return FilterImage();
    const QImage pixels = sourceImageForPixels(image);
    if (pixels.isNull())
        return FilterImage();
    if (isWhole(origin.x) && isWhole(origin.y))
        return FilterImage(std::make_shared<BitmapNode>(pixels, int(origin.x), int(origin.y)));
    return FilterImage(std::make_shared<BitmapNode>(pixels, 0, 0)).imageByTranslating(origin.x, origin.y);
}

FilterImage FilterImage::imageWithFloatBitmap(FloatBitmap bitmap, Point origin)
{
    if (bitmap.isNull())
        return FilterImage();
    auto shared = std::make_shared<const FloatBitmap>(std::move(bitmap));
    if (isWhole(origin.x) && isWhole(origin.y))
        return FilterImage(std::make_shared<FloatBitmapNode>(shared, int(origin.x), int(origin.y)));
    return FilterImage(std::make_shared<FloatBitmapNode>(shared, 0, 0)).imageByTranslating(origin.x, origin.y);
}

FilterImage FilterImage::imageWithDrawing(Size size, std::function<void(QPainter&)> draw)
{
    const double w = std::ceil(double(size.width));
    const double h = std::ceil(double(size.height));
    if (!(w >= 1 && h >= 1) || w > kPixelLimit || h > kPixelLimit)
        return emptyImage();
    return FilterImage(std::make_shared<DrawingNode>(int(w), int(h), std::move(draw)));
}

FilterImage FilterImage::imageWithProvider(const Rect& extent, std::function<void(const PixelBuffer&)> provide)
{
    return FilterImage(std::make_shared<ProviderNode>(extent, std::move(provide)));
}

FilterImage FilterImage::imageWithColor(const FilterColor& color)
{
    const float a = float(color.alpha());
    const float rgba[4] = {float(color.red()) * a, float(color.green()) * a, float(color.blue()) * a, a};
    return FilterImage(std::make_shared<ConstantNode>(rgba, InfiniteRect()));
}

FilterImage FilterImage::emptyImage()
{
    const float clear[4] = {0, 0, 0, 0};
    return FilterImage(std::make_shared<ConstantNode>(clear, ZeroRect));
}

FilterImage FilterImage::imageWithKernel(std::shared_ptr<const ImageKernel> kernel,
                                         const std::vector<FilterImage>& inputs)
{
    if (!kernel)
        return FilterImage();
    std::vector<ImageNode::Ref> nodes;
    for (const FilterImage& input : inputs) {
        if (!input)
            return FilterImage();
        nodes.push_back(input.node());
    }
    return FilterImage(std::make_shared<KernelNode>(std::move(kernel), std::move(nodes)));
}

Rect FilterImage::extent() const
{
    return _node ? _node->extent() : ZeroRect;
}

FilterImage FilterImage::imageByCroppingToRect(const Rect& rect) const
{
    if (!_node)
        return FilterImage();
    return FilterImage(std::make_shared<CropNode>(_node, rect));
}

FilterImage FilterImage::imageByApplyingTransform(const AffineTransform& transform) const
{
    return imageByApplyingTransform(transform.toQTransform());
}

FilterImage FilterImage::imageByApplyingTransform(const QTransform& transform) const
{
    if (!_node)
        return FilterImage();
    if (transform.isIdentity())
        return *this;
    // Moving a moved image once is cheaper and samples once.
    if (const auto* moved = dynamic_cast<const TransformNode*>(_node.get()))
        return FilterImage(moved->inputs().front()).imageByApplyingTransform(moved->transform() * transform);
    return FilterImage(std::make_shared<TransformNode>(_node, transform));
}

FilterImage FilterImage::imageByTranslating(float dx, float dy) const
{
    return imageByApplyingTransform(QTransform::fromTranslate(dx, dy));
}

FilterImage FilterImage::imageByClampingToExtent(const AffineTransform& transform) const
{
    return imageByClampingToExtent(transform.toQTransform());
}

FilterImage FilterImage::imageByClampingToExtent(const QTransform& transform) const
{
    if (!_node)
        return FilterImage();
    if (_node->pixelExtent().isEmpty())
        return emptyImage();
    return FilterImage(std::make_shared<ClampNode>(_node)).imageByApplyingTransform(transform);
}

FilterImage FilterImage::imageByCompositingOverImage(const FilterImage& background) const
{
    if (!_node || !background)
        return FilterImage();
    static const auto kernel = std::make_shared<SourceOverKernel>();
    return FilterImage(std::make_shared<PointKernelNode>(kernel, std::vector<ImageNode::Ref>{background.node(), _node}));
}

FilterImage FilterImage::imageByGaussianBlur(float radius) const
{
    if (!_node)
        return FilterImage();
    if (!(radius > 0))
        return *this;
    const bool infinite = isInfinite();
    const float limit = infinite ? kMaxInfiniteBlurRadius : kMaxBlurRadius;
    if (radius > limit) {
        logFailure(QStringLiteral("a blur radius of %1 is beyond %2 for this image, clamped").arg(formatShortest(radius)).arg(limit));
        radius = limit;
    }
    if (radius <= kDirectBlurRadius || infinite || IsEmptyRect(extent()))
        return FilterImage(std::make_shared<GaussianBlurNode>(_node, radius));

    // Wide blurs run on a reduced picture: averaged down by a power of two f that leaves a
    // radius of 8 to 16 pixels, blurred once into memory, and enlarged back bilinearly. The
    // average (variance (f^2 - 1) / 12) and the enlargement (f^2 / 6) count toward the radius.
    const int f = 1 << int(std::ceil(std::log2(double(radius) / 16.0)));
    const double ff = double(f) * f;
    const double rest = double(radius) * radius - (ff - 1) / 12 - ff / 6;
    const float reducedRadius = float(std::sqrt(std::max(rest, 1.0)) / f);
    // Padded with transparency to whole blocks of f pixels, so the reduced picture keeps every
    // pixel that partly covers a block.
    const Rect e = extent();
    const double x0 = std::floor(double(MinX(e)) / f) * f, y0 = std::floor(double(MinY(e)) / f) * f;
    const double x1 = std::ceil(double(MaxX(e)) / f) * f, y1 = std::ceil(double(MaxY(e)) / f) * f;
    const float clear[4] = {0, 0, 0, 0};
    const FilterImage blocks(std::make_shared<ConstantNode>(clear, Rect(float(x0), float(y0), float(x1 - x0), float(y1 - y0))));
    // Both the reduced picture and its blur are kept in memory: each is small, and every tile of
    // the next step reads an overlapping part of it.
    const FilterImage reduced = imageByCompositingOverImage(blocks).imageByApplyingTransform(QTransform::fromScale(1.0 / f, 1.0 / f));
    const auto reducedInMemory = std::make_shared<CacheNode>(reduced.node());
    const FilterImage blurred(std::make_shared<CacheNode>(std::make_shared<GaussianBlurNode>(reducedInMemory, reducedRadius)));
    const float reach = float(GaussianBlurNode::reach(radius));
    return blurred.imageByApplyingTransform(QTransform::fromScale(f, f)).imageByCroppingToRect(InsetRect(extent(), -reach, -reach));
}

FilterImage FilterImage::imageByApplyingPointKernel(std::shared_ptr<const PointKernel> kernel,
                                                    const std::vector<FilterImage>& others) const
{
    if (!_node || !kernel)
        return FilterImage();
    std::vector<ImageNode::Ref> nodes{_node};
    for (const FilterImage& other : others) {
        if (!other)
            return FilterImage();
        nodes.push_back(other.node());
    }
    return FilterImage(std::make_shared<PointKernelNode>(std::move(kernel), std::move(nodes)));
}

FilterImage FilterImage::imageByApplyingWarpKernel(std::shared_ptr<const WarpKernel> kernel) const
{
    if (!_node || !kernel)
        return FilterImage();
    return FilterImage(std::make_shared<WarpKernelNode>(std::move(kernel), _node));
}

Rect FilterImage::regionOfInterest(int input, const Rect& dest) const
{
    if (!_node || input < 0 || input >= int(_node->inputs().size()))
        return dest;
    return _node->regionOfInterest(input, dest);
}

int FilterImage::inputCount() const
{
    return _node ? int(_node->inputs().size()) : 0;
}
