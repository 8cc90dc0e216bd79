// Internal: a separable Gaussian convolution of float rows, vectorised (AVX2 and FMA where the
// processor has them, chosen at run time). Channels are interleaved and convolved alike.
#pragma once

#include <cstddef>
#include <vector>

// The kernel's weights from the centre outward (reach + 1 values), normalised so the whole
// kernel sums to one.
std::vector<float> gaussianHalfKernel(float sigma, int reach);

// Convolves a width x height area with the kernel along both axes. src points at the first float
// of the area's first row grown by reach on every side (so its rows hold width + 2 x reach pixels
// and there are height + 2 x reach of them); strides are in floats; channels floats per pixel.
void separableGaussian(const float* src, std::ptrdiff_t srcStride, float* dst, std::ptrdiff_t dstStride, int width,
                       int height, int channels, const std::vector<float>& halfKernel);
