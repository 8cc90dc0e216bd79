// Internal: a point kernel over a main input and further inputs. A run of point kernel nodes
// renders as one pass: the node at the end of the run renders the run's base once into the
// output buffer and applies every kernel of the run row by row while the row is in cache.
#pragma once

#include "Platform/Imaging/ImageKernel.h"
#include "Platform/Imaging/ImageNode.h"

class PointKernelNode : public ImageNode
{
public:
    PointKernelNode(std::shared_ptr<const PointKernel> kernel, std::vector<Ref> inputs);
    void renderInside(const PixelBuffer& out) const override;
    const PointKernelNode* asPointKernelNode() const override { return this; }
    const PointKernel& kernel() const { return *_kernel; }

private:
    const std::shared_ptr<const PointKernel> _kernel;
};
