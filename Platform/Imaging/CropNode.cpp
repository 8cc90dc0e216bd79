#include "Platform/Imaging/CropNode.h"

CropNode::CropNode(Ref input, const Rect& rect)
    : ImageNode({input})
{
    setExtent(IntersectionRect(input->extent(), rect));
}

void CropNode::renderInside(const PixelBuffer& out) const
{
    inputs().front()->render(out);
}
