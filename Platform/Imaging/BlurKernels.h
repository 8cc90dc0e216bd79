// Internal: the kernels of the built-in motion and zoom blurs. Image space (y up), pixel centres
// at +0.5; each output pixel is the mean of bilinear samples of the input along a segment.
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

// The mean over the segment from each pixel towards a centre, of length fraction x distance
// (fraction at most 1), the streak at most kMaxStreak long. Extent unchanged. Computed along rays
// from the centre, with running sums, so the cost per pixel does not grow with the streak.
class ZoomBlurKernel : public ImageKernel
{
public:
    ZoomBlurKernel(Point center, float fraction);
    Rect extent(const std::vector<Rect>& inputExtents) const override { return inputExtents[0]; }
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const override;

    // The longest streak: a centre far outside the picture would otherwise make every pixel
    // read a segment thousands of pixels long.
    static constexpr float kMaxStreak = 1000;

private:
    static constexpr int kBlockSide = 128;
    void renderBlock(const PixelBuffer& out, const PixelBuffer& in) const;

    const Point _center;
    const float _fraction;
};
