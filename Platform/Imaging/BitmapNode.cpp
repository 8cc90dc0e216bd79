#include "Platform/Imaging/BitmapNode.h"

#include "Platform/Imaging/PixelConversion.h"

BitmapNode::BitmapNode(const QImage& image, int originX, int originY)
    : _image(image), _originX(originX), _originY(originY)
{
    setExtent(Rect(float(originX), float(originY), float(image.width()), float(image.height())));
}

void BitmapNode::renderInside(const PixelBuffer& out) const
{
    const QImage::Format format = _image.format();
    const int topRow = _image.height() - 1;
    for (int y = out.rect.y; y < out.rect.maxY(); ++y) {
        const int line = topRow - (y - _originY);
        readPixels(format, _image.constScanLine(line), out.rect.x - _originX, out.rect.w, out.row(y));
    }
}
