// Internal: the kernel of the built-in motion blur. Image space (y up), pixel centres at +0.5.
#pragma once

#include "Platform/Imaging/ImageKernel.h"

#include <vector>

// The mean over the segment of length 2 x radius through each pixel at an angle (radians,
// counter-clockwise). The samples, one pixel apart or closer, are folded into one set of
// weighted whole-pixel taps, applied a row at a time. The extent grows by the taps' reach.
class MotionBlurKernel : public ImageKernel
{
public:
    MotionBlurKernel(float radius, float angle);
    Rect extent(const std::vector<Rect>& inputExtents) const override;
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const override;

private:
    struct Tap
    {
        int dx, dy;
        float weight;
    };
    std::vector<Tap> _taps;  // by row, then column
    int _reachX = 0, _reachY = 0;
};
