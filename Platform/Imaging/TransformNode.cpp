#include "Platform/Imaging/TransformNode.h"

#include "Platform/Imaging/IntegerDivision.h"

#include "Platform/Imaging/FilterImage.h"

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

TransformNode::TransformNode(Ref input, const QTransform& transform)
    : ImageNode({input}), _transform(transform)
{
    _inverse = transform.inverted(&_invertible);
    // A transform with a NaN or infinite entry maps nothing anywhere: an empty image.
    for (const double m : {transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(), transform.dy(),
                           _inverse.m11(), _inverse.m12(), _inverse.m21(), _inverse.m22(), _inverse.dx(), _inverse.dy()})
        _invertible = _invertible && std::isfinite(m);
    const Rect& e = input->extent();
    if (IsEmptyRect(e) || !_invertible)
        setExtent(ZeroRect);
    else if (IsInfiniteRect(e))
        setExtent(InfiniteRect());
    else
        setExtent(Rect(transform.mapRect(e.toQRectF())));

    if (transform.type() <= QTransform::TxTranslate && std::nearbyint(transform.dx()) == transform.dx()
        && std::nearbyint(transform.dy()) == transform.dy() && std::abs(transform.dx()) < kPixelLimit
        && std::abs(transform.dy()) < kPixelLimit) {
        _shiftOnly = true;
        _shiftX = int(transform.dx());
        _shiftY = int(transform.dy());
    }
    // How far one input pixel step travels in the output along each input axis.
    const double stepX = std::hypot(transform.m11(), transform.m12());
    const double stepY = std::hypot(transform.m21(), transform.m22());
    if (stepX > 0 && stepX < 0.75)
        _reduceX = std::max(1, int(std::floor(1.0 / stepX)));
    if (stepY > 0 && stepY < 0.75)
        _reduceY = std::max(1, int(std::floor(1.0 / stepY)));
}

PixelRect TransformNode::sourceRegion(const PixelRect& dest) const
{
    if (_shiftOnly)
        return dest.translated(-_shiftX, -_shiftY);
    const QRectF back = _inverse.mapRect(dest.toRect().toQRectF());
    PixelRect r = pixelsCovering(Rect(back)).grown(1).intersected(inputs().front()->pixelExtent());
    if (r.isEmpty())
        return r;
    if (_reduceX > 1 || _reduceY > 1) {
        const int x0 = floorDivide(r.x, _reduceX) * _reduceX;
        const int y0 = floorDivide(r.y, _reduceY) * _reduceY;
        const int x1 = floorDivide(r.maxX() + _reduceX - 1, _reduceX) * _reduceX;
        const int y1 = floorDivide(r.maxY() + _reduceY - 1, _reduceY) * _reduceY;
        r = PixelRect(x0, y0, x1 - x0, y1 - y0);
    }
    return r;
}

Rect TransformNode::regionOfInterest(int, const Rect& dest) const
{
    return sourceRegion(pixelsCovering(dest)).toRect();
}

namespace {

// Bilinear taps along one axis: for each output index, the two source indices (kept inside the
// buffer) and their weights (0 for a tap outside it, so the outside reads as transparent).
struct Taps
{
    std::vector<int> first, second;
    std::vector<float> firstWeight, secondWeight;
};

Taps axisTaps(int count, double start, double scale, double offset, int size)
{
    Taps t;
    t.first.resize(std::size_t(count));
    t.second.resize(std::size_t(count));
    t.firstWeight.resize(std::size_t(count));
    t.secondWeight.resize(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const double position = scale * (start + i) + offset;  // in index space
        const double floorPosition = std::floor(position);
        const int i0 = int(floorPosition);
        const float w1 = float(position - floorPosition);
        const bool in0 = i0 >= 0 && i0 < size;
        const bool in1 = i0 + 1 >= 0 && i0 + 1 < size;
        t.first[std::size_t(i)] = in0 ? i0 : 0;
        t.second[std::size_t(i)] = in1 ? i0 + 1 : 0;
        t.firstWeight[std::size_t(i)] = in0 ? 1.0f - w1 : 0.0f;
        t.secondWeight[std::size_t(i)] = in1 ? w1 : 0.0f;
    }
    return t;
}

}

void TransformNode::sampleAxisAligned(const cv::Mat& src, const PixelRect& source, const PixelBuffer& out) const
{
    // Output centre x + 0.5 maps to m11 (x + 0.5) + dx of the input, then into the (reduced)
    // buffer's index space where pixel centres sit on whole numbers.
    const double fx = _reduceX, fy = _reduceY;
    const Taps xs = axisTaps(out.rect.w, out.rect.x + 0.5, _inverse.m11() / fx, (_inverse.dx() - source.x) / fx - 0.5, src.cols);
    const Taps ys = axisTaps(out.rect.h, out.rect.y + 0.5, _inverse.m22() / fy, (_inverse.dy() - source.y) / fy - 0.5, src.rows);
    for (int j = 0; j < out.rect.h; ++j) {
        const float* a = src.ptr<float>(ys.first[std::size_t(j)]);
        const float* b = src.ptr<float>(ys.second[std::size_t(j)]);
        const float wa = ys.firstWeight[std::size_t(j)];
        const float wb = ys.secondWeight[std::size_t(j)];
        float* o = out.row(out.rect.y + j);
        int i = 0;
#if defined(__SSE2__)
        // The four channels at once, in the same order of operations as below.
        const __m128 weightA = _mm_set1_ps(wa), weightB = _mm_set1_ps(wb);
        for (; i < out.rect.w; ++i) {
            const int x0 = 4 * xs.first[std::size_t(i)];
            const int x1 = 4 * xs.second[std::size_t(i)];
            const __m128 w0 = _mm_set1_ps(xs.firstWeight[std::size_t(i)]);
            const __m128 w1 = _mm_set1_ps(xs.secondWeight[std::size_t(i)]);
            const __m128 alongA = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(a + x0)), _mm_mul_ps(w1, _mm_loadu_ps(a + x1)));
            const __m128 alongB = _mm_add_ps(_mm_mul_ps(w0, _mm_loadu_ps(b + x0)), _mm_mul_ps(w1, _mm_loadu_ps(b + x1)));
            _mm_storeu_ps(o + 4 * i, _mm_add_ps(_mm_mul_ps(weightA, alongA), _mm_mul_ps(weightB, alongB)));
        }
#endif
        for (; i < out.rect.w; ++i) {
            const int x0 = 4 * xs.first[std::size_t(i)];
            const int x1 = 4 * xs.second[std::size_t(i)];
            const float w0 = xs.firstWeight[std::size_t(i)];
            const float w1 = xs.secondWeight[std::size_t(i)];
            for (int k = 0; k < 4; ++k)
                o[4 * i + k] = wa * (w0 * a[x0 + k] + w1 * a[x1 + k]) + wb * (w0 * b[x0 + k] + w1 * b[x1 + k]);
        }
    }
}

void TransformNode::renderInside(const PixelBuffer& out) const
{
    const ImageNode& input = *inputs().front();
    if (_shiftOnly) {
        PixelBuffer shifted = out;
        shifted.rect = out.rect.translated(-_shiftX, -_shiftY);
        input.render(shifted);
        return;
    }
    const PixelRect source = sourceRegion(out.rect);
    if (source.isEmpty()) {
        out.clear();
        return;
    }
    // The source region is aligned to the reduction factors: its reduced pixels are whole.
    ScratchBuffer scratch(PixelRect(source.x / _reduceX, source.y / _reduceY, source.w / _reduceX, source.h / _reduceY));
    const PixelBuffer& in = scratch.buffer();
    input.renderReduced(in, _reduceX, _reduceY);
    const cv::Mat src(in.rect.h, in.rect.w, CV_32FC4, in.data, std::size_t(in.stride) * sizeof(float));
    if (_transform.type() <= QTransform::TxScale) {
        sampleAxisAligned(src, source, out);
        return;
    }
    // Output pixel (i, j) has its centre at (out.x + i + 0.5, out.y + j + 0.5); its source point
    // in the (reduced) buffer's index space, where pixel centres sit on whole numbers.
    const double ox = out.rect.x + 0.5;
    const double oy = out.rect.y + 0.5;
    const double fx = _reduceX;
    const double fy = _reduceY;
    const double m[6] = {
        _inverse.m11() / fx, _inverse.m21() / fx,
        (_inverse.m11() * ox + _inverse.m21() * oy + _inverse.dx() - source.x) / fx - 0.5,
        _inverse.m12() / fy, _inverse.m22() / fy,
        (_inverse.m12() * ox + _inverse.m22() * oy + _inverse.dy() - source.y) / fy - 0.5,
    };
    const cv::Mat map(2, 3, CV_64F, const_cast<double*>(m));
    cv::Mat dst(out.rect.h, out.rect.w, CV_32FC4, out.data, std::size_t(out.stride) * sizeof(float));
    cv::warpAffine(src, dst, map, dst.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
}
