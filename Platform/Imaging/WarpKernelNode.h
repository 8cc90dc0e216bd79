// Internal: an input sampled at the positions a warp kernel maps each output pixel to.
#pragma once

#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/ImageNode.h"

namespace cv {
class Mat;
}

class WarpKernelNode : public ImageNode
{
public:
    WarpKernelNode(std::shared_ptr<const WarpKernel> kernel, Ref input);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;
    // The warp worked at the reduced size: each reduced pixel samples the reduced input where
    // the kernel maps the centre of its block, so a strongly reduced view of a chain of
    // distortions never renders the chain at full size. (An approximation of the mean of the
    // block's warped pixels that differs only where the warp bends within a block.)
    void renderReduced(const PixelBuffer& out, int factorX, int factorY) const override;

private:
    // Rows of the input rendered together where only the parts the samples read are rendered.
    static constexpr int kBand = 16;
    // Renders into in (the box of the positions) what the positions in the maps read.
    void renderReached(const PixelBuffer& in, const cv::Mat& mapX, const cv::Mat& mapY) const;

    const std::shared_ptr<const WarpKernel> _kernel;
};
