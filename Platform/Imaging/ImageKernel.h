// Kernels: how filters of the program's own (and the built-in ones) compute pixels. A kernel is
// immutable once made and is called from several rendering threads at once, so its methods are
// const and must not change shared state.
//
// Three kinds, from cheapest to most general:
// - PointKernel: each output pixel depends on the same pixel of each input only. Consecutive
//   point kernels are fused: the engine runs the whole run of them over one row at a time.
// - WarpKernel: each output pixel is the input sampled (bilinear) at a mapped position.
// - ImageKernel: any number of inputs (none for a generator), its own region of interest per
//   input and its own extent; it sees the inputs as float pixel buffers.
// Apply them with FilterImage::imageByApplyingPointKernel, imageByApplyingWarpKernel and
// FilterImage::imageWithKernel.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/PixelBuffer.h"

#include <vector>

class PointKernel
{
public:
    virtual ~PointKernel();
    // Computes count pixels of one row in place. rgba holds the main input's pixels (premultiplied
    // RGBA floats) and receives the result; others[i] holds the same pixels of further input i.
    // (x, y) is the first pixel in image space.
    virtual void apply(float* rgba, int count, int x, int y, const float* const* others) const = 0;
    // The output extent from the inputs' extents (main input first). Default: the main input's.
    virtual Rect extent(const std::vector<Rect>& inputExtents) const;
};

class WarpKernel
{
public:
    virtual ~WarpKernel();
    // For the count output pixels of a row starting at pixel (x, y), writes the image-space
    // positions to sample the input at (output pixel centres are at (x + i + 0.5, y + 0.5)).
    virtual void mapRow(int x, int y, int count, float* sourceX, float* sourceY) const = 0;
    // The same for the pixels x, x + step, x + 2 step, ... of row y (reduced renders sample one
    // pixel of each block). Default: one mapRow per pixel.
    virtual void mapRowStepped(int x, int y, int count, int step, float* sourceX, float* sourceY) const;
    // The part of the input that the output rectangle dest needs.
    virtual Rect regionOfInterest(const Rect& dest, const Rect& inputExtent) const = 0;
    // The output extent. Default: the input's.
    virtual Rect extent(const Rect& inputExtent) const;
    // Whether every output pixel centre inside r samples the input at that same centre (a
    // distortion away from its disc, a tiling inside its tile): such parts are the input's
    // pixels unchanged and skip the sampling. Default: never.
    virtual bool isIdentityOver(const Rect& r) const;
};

class ImageKernel
{
public:
    virtual ~ImageKernel();
    // The output extent. Default: the union of the inputs' extents, infinite without inputs.
    virtual Rect extent(const std::vector<Rect>& inputExtents) const;
    // The part of input i that the output rectangle dest needs. Default: dest itself.
    virtual Rect regionOfInterest(int input, const Rect& dest) const;
    // Fills out (which lies inside the output extent) from inputs[i], each covering the pixels
    // of its region of interest for out.rect (transparent where the input has no pixels).
    virtual void render(const PixelBuffer& out, const std::vector<PixelBuffer>& inputs) const = 0;
};
