#include "Platform/Imaging/GaussianBlurNode.h"

#include "Platform/Imaging/FilterImage.h"

#include "Platform/Imaging/SeparableGaussian.h"

#include <cmath>

int GaussianBlurNode::reach(float radius)
{
    return radius > 0 ? int(std::ceil(3.0 * double(radius))) : 0;
}

GaussianBlurNode::GaussianBlurNode(Ref input, float radius)
    : ImageNode({input}), _radius(radius), _reach(reach(radius)), _kernel(gaussianHalfKernel(radius, _reach))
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
    separableGaussian(in.data, in.stride, out.data, out.stride, out.rect.w, out.rect.h, 4, _kernel);
}
