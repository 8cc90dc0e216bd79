// Internal: an input sampled at the positions a warp kernel maps each output pixel to.
#pragma once

#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/ImageNode.h"

class WarpKernelNode : public ImageNode
{
public:
    WarpKernelNode(std::shared_ptr<const WarpKernel> kernel, Ref input);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;

private:
    const std::shared_ptr<const WarpKernel> _kernel;
};
