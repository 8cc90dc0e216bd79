// Internal: an input moved by an affine transform of image space. Whole-pixel translations
// only shift coordinates; scales sample bilinearly, and rotations through OpenCV's affine warp;
// where the transform reduces strongly, an area average by whole factors comes first.
#pragma once

#include "Platform/Imaging/ImageNode.h"

#include <QTransform>

namespace cv {
class Mat;
}

class TransformNode : public ImageNode
{
public:
    TransformNode(Ref input, const QTransform& transform);
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;
    const QTransform& transform() const { return _transform; }

private:
    // Bilinear sampling for transforms without rotation or shear.
    void sampleAxisAligned(const cv::Mat& src, const PixelRect& source, const PixelBuffer& out) const;
    // The input pixels that dest needs, aligned to the reduction factors.
    PixelRect sourceRegion(const PixelRect& dest) const;

    const QTransform _transform;
    QTransform _inverse;
    bool _invertible = false;
    bool _shiftOnly = false;
    int _shiftX = 0;
    int _shiftY = 0;
    int _reduceX = 1;  // whole factors the input is averaged down by before sampling
    int _reduceY = 1;
};
