// Internal: a general kernel over its inputs, each rendered over its region of interest.
#pragma once

#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/ImageNode.h"

class KernelNode : public ImageNode
{
public:
    KernelNode(std::shared_ptr<const ImageKernel> kernel, std::vector<Ref> inputs);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;

private:
    const std::shared_ptr<const ImageKernel> _kernel;
};
