// Internal: a source node over the pixels of a QImage (shared, not copied) at a whole-pixel
// origin.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <QImage>

class BitmapNode : public ImageNode
{
public:
    // image must be one of the formats of sourceImageForPixels.
    BitmapNode(const QImage& image, int originX, int originY);
    void renderInside(const PixelBuffer& out) const override;
    // 8-bit pictures are summed as bytes: a picture shown small is never widened to floats whole.
    void renderReduced(const PixelBuffer& out, int factorX, int factorY) const override;
    const QImage& image() const { return _image; }

private:
    const QImage _image;
    const int _originX;
    const int _originY;
};
