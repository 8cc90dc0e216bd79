// Internal: a source node over the pixels of a QImage (shared, not copied) at a whole-pixel
// origin.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <QImage>

#include <memory>
#include <mutex>

class BitmapNode : public ImageNode
{
public:
    // image must be one of the formats of sourceImageForPixels.
    BitmapNode(const QImage& image, int originX, int originY);
    void renderInside(const PixelBuffer& out) const override;
    // 8-bit pictures are summed as bytes: a picture shown small is never widened to floats whole.
    // The reduction last asked for is kept, a block at a time as tiles need it, so a picture
    // shown again at the same size (the editing canvas's frames) is not read again.
    void renderReduced(const PixelBuffer& out, int factorX, int factorY) const override;
    const QImage& image() const { return _image; }

private:
    struct Reduction;
    // Averages the picture's bytes into out (reduced pixels of factors fx, fy).
    void _reduceInto(const PixelBuffer& out, int factorX, int factorY) const;
    std::shared_ptr<Reduction> _reduction(int factorX, int factorY) const;

    const QImage _image;
    const int _originX;
    const int _originY;
    mutable std::mutex _reductionMutex;  // guards _lastReduction
    mutable std::shared_ptr<Reduction> _lastReduction;
};
