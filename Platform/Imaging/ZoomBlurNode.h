// Internal: the zoom blur. Each pixel is the mean of the input over the segment from it towards a
// centre, of length fraction x distance (fraction at most 1) and at most kMaxStreak long; the
// extent is the input's. The streaks are summed along rays from the centre with running sums, so
// a pixel costs a few reads however long its streak, and the input is rendered a band of
// distances at a time, so that the reads along the rays stay in cache.
#pragma once

#include "Platform/Imaging/ImageNode.h"

class ZoomBlurNode : public ImageNode
{
public:
    ZoomBlurNode(Ref input, Point center, float fraction);
    // dest and dest drawn towards the centre by the fraction, never farther than the longest
    // streak: finite for an infinite input.
    Rect regionOfInterest(int input, const Rect& dest) const override;
    void renderInside(const PixelBuffer& out) const override;

    // The longest streak: a centre far outside the picture would otherwise make every pixel
    // read a segment thousands of pixels long.
    static constexpr float kMaxStreak = 1000;

private:
    // Larger tiles are cut into blocks with rays of their own: a block's working memory grows with
    // its pixels, and a tile around the centre would otherwise need rays all the way round at its
    // farthest pixel's spacing. Larger blocks share more of the input they read along the rays.
    static constexpr int kBlockSide = 256;
    // Distances along the rays whose input is rendered at once.
    static constexpr int kBand = 64;
    // Rows of the input rendered at once within a band.
    static constexpr int kSlab = 16;
    void renderBlock(const PixelBuffer& out) const;

    const Point _center;
    const float _fraction;
};
