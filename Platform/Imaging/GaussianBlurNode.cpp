#include "Platform/Imaging/GaussianBlurNode.h"

#include "Platform/Imaging/FilterImage.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

int GaussianBlurNode::reach(float radius)
{
    return radius > 0 ? int(std::ceil(3.0 * double(radius))) : 0;
}

GaussianBlurNode::GaussianBlurNode(Ref input, float radius)
    : ImageNode({input}), _radius(radius), _reach(reach(radius))
{
    const Rect& e = this->inputs().front()->extent();
    if (IsEmptyRect(e))
        setExtent(ZeroRect);
    else if (IsInfiniteRect(e))
        setExtent(InfiniteRect());
    else
        setExtent(InsetRect(e, -float(_reach), -float(_reach)));
}

Rect GaussianBlurNode::regionOfInterest(int, const Rect& dest) const
{
    return IsInfiniteRect(dest) ? dest : InsetRect(dest, -float(_reach), -float(_reach));
}

void GaussianBlurNode::renderInside(const PixelBuffer& out) const
{
    const PixelRect source = out.rect.grown(_reach);
    ScratchBuffer scratch(source);
    const PixelBuffer& in = scratch.buffer();
    inputs().front()->render(in);
    const cv::Mat src(in.rect.h, in.rect.w, CV_32FC4, in.data, std::size_t(in.stride) * sizeof(float));
    // The inner part is the output's area; the filter reads the margin around it from the
    // parent buffer (no ISOLATED flag), so the border rule never applies inside the margin.
    const cv::Mat inner = src(cv::Rect(_reach, _reach, out.rect.w, out.rect.h));
    cv::Mat dst(out.rect.h, out.rect.w, CV_32FC4, out.data, std::size_t(out.stride) * sizeof(float));
    const int size = 2 * _reach + 1;
    cv::GaussianBlur(inner, dst, cv::Size(size, size), double(_radius), double(_radius), cv::BORDER_CONSTANT);
}
