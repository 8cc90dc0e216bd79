#include "Platform/Imaging/WarpKernelNode.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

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
    input.render(in);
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
