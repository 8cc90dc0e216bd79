#include "Platform/Imaging/WarpKernelNode.h"

#include "Platform/Imaging/IntegerDivision.h"

#include "Platform/Imaging/RenderControl.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

WarpKernelNode::WarpKernelNode(std::shared_ptr<const WarpKernel> kernel, Ref input)
    : ImageNode({input}), _kernel(std::move(kernel))
{
    setExtent(_kernel->extent(this->inputs().front()->extent()));
}

Rect WarpKernelNode::regionOfInterest(int, const Rect& dest) const
{
    return _kernel->regionOfInterest(dest, inputs().front()->extent());
}

void WarpKernelNode::renderInside(const PixelBuffer& out) const
{
    const ImageNode& input = *inputs().front();
    // Where nothing moves the input's pixels are the output's.
    if (_kernel->isIdentityOver(out.rect.toRect())) {
        input.render(out);
        return;
    }
    // The positions first: the input is rendered over what they reach only, which for a
    // distortion is often far less than the region of interest's bound.
    cv::Mat mapX(out.rect.h, out.rect.w, CV_32FC1);
    cv::Mat mapY(out.rect.h, out.rect.w, CV_32FC1);
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int j = 0; j < out.rect.h; ++j) {
        float* xs = mapX.ptr<float>(j);
        float* ys = mapY.ptr<float>(j);
        _kernel->mapRow(out.rect.x, out.rect.y + j, out.rect.w, xs, ys);
        for (int i = 0; i < out.rect.w; ++i) {
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
    }
    // Pixel centres at +0.5: a sample at p reads the pixels whose centres lie within one of it.
    const PixelRect reached = minX <= maxX && minY <= maxY
        ? pixelsCovering(Rect(minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2))
        : PixelRect();
    const PixelRect source = inputRegion(0, out.rect).grown(1).intersected(reached).intersected(input.pixelExtent());
    if (source.isEmpty()) {
        out.clear();
        return;
    }
    ScratchBuffer scratch(source);
    const PixelBuffer& in = scratch.buffer();
    // A box not much larger than the tile is rendered whole; only wide boxes are worth finding
    // the bands the samples read.
    if (source.area() <= 4 * out.rect.area())
        input.render(in);
    else
        renderReached(in, mapX, mapY);
    // Image-space positions to the buffer's index space (pixel centres on whole numbers).
    const float offsetX = float(source.x) + 0.5f, offsetY = float(source.y) + 0.5f;
    for (int j = 0; j < out.rect.h; ++j) {
        float* xs = mapX.ptr<float>(j);
        float* ys = mapY.ptr<float>(j);
        for (int i = 0; i < out.rect.w; ++i) {
            xs[i] -= offsetX;
            ys[i] -= offsetY;
        }
    }
    const cv::Mat src(in.rect.h, in.rect.w, CV_32FC4, in.data, std::size_t(in.stride) * sizeof(float));
    cv::Mat dst(out.rect.h, out.rect.w, CV_32FC4, out.data, std::size_t(out.stride) * sizeof(float));
    cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
}

void WarpKernelNode::renderReduced(const PixelBuffer& out, int factorX, int factorY) const
{
    if ((factorX == 1 && factorY == 1) || out.rect.isEmpty()) {
        ImageNode::renderReduced(out, factorX, factorY);
        return;
    }
    if (RenderControl::currentIsCancelled()) {
        out.clear();
        return;
    }
    const ImageNode& input = *inputs().front();
    // The reduced pixels of blocks where nothing moves are the input's reduction, exactly.
    if (_kernel->isIdentityOver(Rect(float(out.rect.x) * float(factorX), float(out.rect.y) * float(factorY),
                                     float(out.rect.w) * float(factorX), float(out.rect.h) * float(factorY)))) {
        input.renderReduced(out, factorX, factorY);
        return;
    }
    // Each reduced pixel samples where the kernel maps the middle of its block, in the reduced
    // input's space (a full-size point divided by the factors).
    const int w = out.rect.w, h = out.rect.h;
    cv::Mat mapX(h, w, CV_32FC1);
    cv::Mat mapY(h, w, CV_32FC1);
    const float inverseX = 1.0f / float(factorX), inverseY = 1.0f / float(factorY);
    // The pixel sampled is the one at the block's middle; for an even factor the middle is the
    // corner between pixels, half a pixel before that pixel's centre.
    const float middleX = factorX % 2 ? 0.0f : 0.5f, middleY = factorY % 2 ? 0.0f : 0.5f;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (int j = 0; j < h; ++j) {
        const int y = (out.rect.y + j) * factorY + factorY / 2;
        float* xs = mapX.ptr<float>(j);
        float* ys = mapY.ptr<float>(j);
        _kernel->mapRowStepped(out.rect.x * factorX + factorX / 2, y, w, factorX, xs, ys);
        for (int i = 0; i < w; ++i) {
            xs[i] = (xs[i] - middleX) * inverseX;
            ys[i] = (ys[i] - middleY) * inverseY;
            minX = std::min(minX, xs[i]);
            maxX = std::max(maxX, xs[i]);
            minY = std::min(minY, ys[i]);
            maxY = std::max(maxY, ys[i]);
        }
    }
    const PixelRect& e = input.pixelExtent();
    const int ex = floorDivide(e.x, factorX), ey = floorDivide(e.y, factorY);
    const PixelRect reducedExtent(ex, ey, ceilDivide(e.maxX(), factorX) - ex, ceilDivide(e.maxY(), factorY) - ey);
    const PixelRect source = minX <= maxX && minY <= maxY
        ? pixelsCovering(Rect(minX - 1, minY - 1, maxX - minX + 2, maxY - minY + 2)).intersected(reducedExtent)
        : PixelRect();
    if (source.isEmpty()) {
        out.clear();
        return;
    }
    ScratchBuffer scratch(source);
    const PixelBuffer& in = scratch.buffer();
    input.renderReduced(in, factorX, factorY);
    const float offsetX = float(source.x) + 0.5f, offsetY = float(source.y) + 0.5f;
    for (int j = 0; j < h; ++j) {
        float* xs = mapX.ptr<float>(j);
        float* ys = mapY.ptr<float>(j);
        for (int i = 0; i < w; ++i) {
            xs[i] -= offsetX;
            ys[i] -= offsetY;
        }
    }
    const cv::Mat src(in.rect.h, in.rect.w, CV_32FC4, in.data, std::size_t(in.stride) * sizeof(float));
    cv::Mat dst(out.rect.h, out.rect.w, CV_32FC4, out.data, std::size_t(out.stride) * sizeof(float));
    cv::remap(src, dst, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
}

void WarpKernelNode::renderReached(const PixelBuffer& in, const cv::Mat& mapX, const cv::Mat& mapY) const
{
    const ImageNode& input = *inputs().front();
    const PixelRect& source = in.rect;
    // Per band of rows, the columns the samples read: their bilinear neighbours and one more on
    // each side (the warp rounds positions to a fraction of a pixel).
    const int bands = (source.h + kBand - 1) / kBand;
    std::vector<int> left(std::size_t(bands), INT_MAX), right(std::size_t(bands), INT_MIN);
    for (int j = 0; j < mapX.rows; ++j) {
        const float* xs = mapX.ptr<float>(j);
        const float* ys = mapY.ptr<float>(j);
        for (int i = 0; i < mapX.cols; ++i) {
            const float x = xs[i], y = ys[i];
            if (!(std::abs(x) < float(kPixelLimit)) || !(std::abs(y) < float(kPixelLimit)))
                continue;
            const int row = int(std::floor(y - 0.5f));
            const int first = std::max(row - 1, source.y), last = std::min(row + 2, source.maxY() - 1);
            if (first > last)
                continue;
            const int column = int(std::floor(x - 0.5f));
            for (int band = (first - source.y) / kBand; band <= (last - source.y) / kBand; ++band) {
                left[std::size_t(band)] = std::min(left[std::size_t(band)], column - 1);
                right[std::size_t(band)] = std::max(right[std::size_t(band)], column + 2);
            }
        }
    }
    std::vector<PixelRect> parts;
    int64_t area = 0;
    for (int band = 0; band < bands; ++band) {
        const int x0 = std::max(left[std::size_t(band)], source.x);
        const int x1 = std::min(right[std::size_t(band)] + 1, source.maxX());
        const int y0 = source.y + band * kBand;
        if (x0 < x1) {
            parts.emplace_back(x0, y0, x1 - x0, std::min(kBand, source.maxY() - y0));
            area += parts.back().area();
        }
    }
    // Strong swirls read narrow curved bands of a wide box: only those are rendered. Otherwise
    // the box at once, as an input with margins of its own (a blur) renders it best whole.
    if (area * 2 > source.area()) {
        input.render(in);
        return;
    }
    for (const PixelRect& part : parts)
        input.render(in.sub(part));
}
