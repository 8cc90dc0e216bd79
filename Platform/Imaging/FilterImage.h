// FilterImage: an immutable, lazy image of the imaging layer. It is a recipe (a source and the
// operations applied to it); no pixel is computed until a RenderContext renders a region of it.
// Copies are cheap and share the recipe; a null FilterImage plays the part of "no image" (nil).
//
// Coordinates. Image space has y going UP, as in the filter framework this layer replaces:
// an image's extent is a rectangle of image space, pixel (x, y) covers [x, x+1) x [y, y+1), and
// a pixel belongs to an extent when its centre lies inside it. Every bitmap that enters or
// leaves the layer (QImage, FloatBitmap) has its first row at the TOP, as QImage has: a bitmap
// made from, or rendered for, the rectangle R has its pixel (column c, row r) covering
// [R.x + c, R.x + c + 1) x [R.maxY - r - 1, R.maxY - r). So a picture shows upright both in a
// y-up image space and in a QPainter whose y goes down; conversion happens only at that border.
//
// Extents. An image is transparent outside its extent. Generators and clamps have the infinite
// extent (InfiniteRect()); such an image must be cropped before it is rendered as a whole.
//
// Pixels are premultiplied RGBA floats while they are processed; nothing is clamped between
// operations, only when a bitmap of 8 or 16 bits is written.
#pragma once

#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterColor.h"

#include <QImage>
#include <QMetaType>
#include <QTransform>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/Imaging/FloatBitmap.h"

class ImageKernel;
class ImageNode;
class PointKernel;
class QPainter;
class WarpKernel;
struct PixelBuffer;

// The infinite rectangle of image space, and the test for it (any side of 1e30 or more).
Rect InfiniteRect();
bool IsInfiniteRect(const Rect& r);

class FilterImage
{
public:
    // The null image ("no image").
    FilterImage() = default;

    // --- Sources ---
    // The pixels of a QImage, its top row at the top of the extent (0, 0, width, height), or of
    // (origin, size) when an origin is given. The QImage is shared, not copied (formats other
    // than 8-bit premultiplied ARGB, 16-bit and float RGBA are converted once). Null for a null
    // QImage. A QImage over memory that its owner keeps changing must be copied first.
    static FilterImage imageWithQImage(const QImage& image);
    static FilterImage imageWithQImage(const QImage& image, Point origin);
    // The pixels of a float bitmap (premultiplied, top row first) placed at an origin.
    static FilterImage imageWithFloatBitmap(FloatBitmap bitmap, Point origin = ZeroPoint);
    // A picture drawn once, the first time any of its pixels is needed, into a transparent
    // premultiplied ARGB bitmap of size rounded up to whole pixels. The painter's coordinates
    // are the bitmap's: (0, 0) is the top-left corner, y goes down, one unit per pixel. The
    // extent is (0, 0, width, height). The callback may run on a rendering thread.
    static FilterImage imageWithDrawing(Size size, std::function<void(QPainter&)> draw);
    // Pixels supplied on demand for any region of an extent: provide fills out (its rect lies
    // inside the extent; rows bottom to top, see PixelBuffer.h). It is called from several
    // rendering threads at once and must be safe for that.
    static FilterImage imageWithProvider(const Rect& extent,
                                         std::function<void(const PixelBuffer& out)> provide);
    // One colour everywhere (infinite extent).
    static FilterImage imageWithColor(const FilterColor& color);
    // A transparent image with an empty extent.
    static FilterImage emptyImage();
    // The output of a general kernel over its inputs (a generator when there are none).
    static FilterImage imageWithKernel(std::shared_ptr<const ImageKernel> kernel,
                                       const std::vector<FilterImage>& inputs);

    bool isNull() const { return !_node; }
    explicit operator bool() const { return bool(_node); }
    // The same recipe (not equal pixels).
    friend bool operator==(const FilterImage& a, const FilterImage& b) { return a._node == b._node; }

    // The extent; ZeroRect for the null image.
    Rect extent() const;
    bool isInfinite() const { return IsInfiniteRect(extent()); }

    // --- Derived images (the null image answers the null image) ---
    // Only what lies inside the rectangle (pixels whose centres lie inside it).
    FilterImage imageByCroppingToRect(const Rect& rect) const;
    // Moved by a transform of image space (x' = m11 x + m21 y + tX, y' = m12 x + m22 y + tY).
    // Bilinear sampling; strong reductions average the pixels first.
    FilterImage imageByApplyingTransform(const AffineTransform& transform) const;
    FilterImage imageByApplyingTransform(const QTransform& transform) const;
    FilterImage imageByTranslating(float dx, float dy) const;
    // Its edge pixels repeated without end (infinite extent), then transformed: the affine
    // clamp. An image with an empty extent stays empty.
    FilterImage imageByClampingToExtent(const AffineTransform& transform = AffineTransform()) const;
    FilterImage imageByClampingToExtent(const QTransform& transform) const;
    // This image over a background (source over).
    FilterImage imageByCompositingOverImage(const FilterImage& background) const;
    // A Gaussian blur with the framework's radius (the standard deviation in pixels); the
    // extent grows by its reach, three radii rounded up to whole pixels, on each side. A radius
    // of 0 or less answers this image. Radii above 32 blur a reduced picture (visually the
    // same); radii above 10000 (above 100 for an infinite image) are clamped with a logged line.
    FilterImage imageByGaussianBlur(float radius) const;
    // Own kernels (see ImageKernel.h). The point kernel's further inputs are others.
    FilterImage imageByApplyingPointKernel(std::shared_ptr<const PointKernel> kernel,
                                           const std::vector<FilterImage>& others = {}) const;
    FilterImage imageByApplyingWarpKernel(std::shared_ptr<const WarpKernel> kernel) const;

    // The region of an input that the recipe's last operation needs to produce dest (for a
    // blur: dest grown by its reach). dest itself for sources and for an index out of range.
    Rect regionOfInterest(int input, const Rect& dest) const;
    // The number of inputs of the last operation (0 for sources).
    int inputCount() const;

    // For the engine: the recipe node.
    explicit FilterImage(std::shared_ptr<const ImageNode> node) : _node(std::move(node)) {}
    const std::shared_ptr<const ImageNode>& node() const { return _node; }

private:
    std::shared_ptr<const ImageNode> _node;
};

Q_DECLARE_METATYPE(FilterImage)
