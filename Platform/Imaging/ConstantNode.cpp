#include "Platform/Imaging/ConstantNode.h"

ConstantNode::ConstantNode(const float rgba[4], const Rect& extent)
    : _rgba{rgba[0], rgba[1], rgba[2], rgba[3]}
{
    setExtent(extent);
}

void ConstantNode::renderInside(const PixelBuffer& out) const
{
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* p = out.row(y);
        for (int i = 0; i < out.rect.w; ++i) {
            p[4 * i + 0] = _rgba[0];
            p[4 * i + 1] = _rgba[1];
            p[4 * i + 2] = _rgba[2];
            p[4 * i + 3] = _rgba[3];
        }
    }
}
