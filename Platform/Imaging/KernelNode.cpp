#include "Platform/Imaging/KernelNode.h"

KernelNode::KernelNode(std::shared_ptr<const ImageKernel> kernel, std::vector<Ref> inputs)
    : ImageNode(std::move(inputs)), _kernel(std::move(kernel))
{
    std::vector<Rect> extents;
    for (const Ref& input : this->inputs())
        extents.push_back(input->extent());
    setExtent(_kernel->extent(extents));
}

Rect KernelNode::regionOfInterest(int input, const Rect& dest) const
{
    return _kernel->regionOfInterest(input, dest);
}

void KernelNode::renderInside(const PixelBuffer& out) const
{
    std::vector<std::unique_ptr<ScratchBuffer>> scratch;
    std::vector<PixelBuffer> buffers;
    scratch.reserve(inputs().size());
    buffers.reserve(inputs().size());
    for (std::size_t i = 0; i < inputs().size(); ++i) {
        scratch.push_back(std::make_unique<ScratchBuffer>(inputRegion(int(i), out.rect)));
        inputs()[i]->render(scratch.back()->buffer());
        buffers.push_back(scratch.back()->buffer());
    }
    _kernel->render(out, buffers);
}
