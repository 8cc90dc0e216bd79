#include "Platform/Imaging/CropNode.h"

#include "Platform/Imaging/IntegerDivision.h"

CropNode::CropNode(Ref input, const Rect& rect)
    : ImageNode({input})
{
    setExtent(IntersectionRect(input->extent(), rect));
}

void CropNode::renderInside(const PixelBuffer& out) const
{
    inputs().front()->render(out);
}

void CropNode::renderReduced(const PixelBuffer& out, int factorX, int factorY) const
{
    if ((factorX == 1 && factorY == 1) || out.rect.isEmpty()) {
        ImageNode::renderReduced(out, factorX, factorY);
        return;
    }
    const PixelRect& e = pixelExtent();
    const int x0 = ceilDivide(e.x, factorX), y0 = ceilDivide(e.y, factorY);
    const int x1 = floorDivide(e.maxX(), factorX), y1 = floorDivide(e.maxY(), factorY);
    const PixelRect inner = x1 > x0 && y1 > y0 ? PixelRect(x0, y0, x1 - x0, y1 - y0).intersected(out.rect) : PixelRect();
    if (inner.isEmpty()) {
        ImageNode::renderReduced(out, factorX, factorY);
        return;
    }
    inputs().front()->renderReduced(out.sub(inner), factorX, factorY);
    // The strips around: above, below, then left and right of the inner part.
    const PixelRect& r = out.rect;
    const PixelRect strips[] = {
        PixelRect(r.x, r.y, r.w, inner.y - r.y),
        PixelRect(r.x, inner.maxY(), r.w, r.maxY() - inner.maxY()),
        PixelRect(r.x, inner.y, inner.x - r.x, inner.h),
        PixelRect(inner.maxX(), inner.y, r.maxX() - inner.maxX(), inner.h),
    };
    for (const PixelRect& strip : strips)
        if (!strip.isEmpty())
            ImageNode::renderReduced(out.sub(strip), factorX, factorY);
}
