// RenderContext: turns lazy FilterImages into pixels. It renders a region of an image into a
// new or existing QImage, into float pixels, or draws it with a QPainter. Rendering runs in
// parallel tiles on the imaging layer's thread pool and returns when the pixels are there; a
// context may be used from any thread, and by several at once.
//
// A region is a rectangle of image space (y up, see FilterImage.h). Its bitmap has the region's
// size rounded up to whole pixels, its first row at the top; its bottom-left pixel covers
// [x, x+1) x [y, y+1) of the region's origin (a fractional origin is resampled).
//
// Refused, with one logged line and a null result: the null image, an infinite region (crop
// infinite images first), an empty region and regions beyond 2^28 pixels.
//
// Long jobs give the context a RenderControl (RenderControl.h): its renders can then be
// cancelled between tiles, answering a null result (false, or nothing drawn) without a logged
// line, and report their progress.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Imaging/FilterImage.h"
#include "Platform/Imaging/FloatBitmap.h"
#include "Platform/Imaging/RenderControl.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <memory>

class QPainter;

class RenderContext
{
public:
    RenderContext() = default;
    // Every render of this context reads control's cancel flag and reports to it.
    explicit RenderContext(std::shared_ptr<RenderControl> control) : _control(std::move(control)) {}
    RenderControl* control() const { return _control.get(); }

    // A new bitmap of the region. Premultiplied 8-bit ARGB (what QPainter draws fastest) unless
    // another format is asked for.
    QImage createImage(const FilterImage& image, const Rect& fromRect,
                       QImage::Format format = QImage::Format_ARGB32_Premultiplied) const;
    // The whole extent (refused for an infinite one).
    QImage createImage(const FilterImage& image) const;
    // Replaces the pixels of destination from the point at (its top-left, in the QImage's rows)
    // by the region's; what falls outside destination is left out.
    bool render(const FilterImage& image, QImage& destination, QPoint at, const Rect& fromRect) const;

    // Premultiplied RGBA floats, unclamped.
    FloatBitmap createFloatBitmap(const FilterImage& image, const Rect& fromRect) const;
    // Into caller memory: rows of 4 floats per pixel, floatsPerRow apart, top row first.
    bool render(const FilterImage& image, const Rect& fromRect, float* rgba, qsizetype floatsPerRow) const;

    // Draws the region into inRect of the painter, upright for a painter whose y goes down (the
    // region's top at inRect's top). Renders no more pixels than the device shows.
    void drawImage(QPainter& painter, const FilterImage& image, const Rect& inRect, const Rect& fromRect) const;

    // The bitmap size a region renders to (empty for an unusable region).
    static QSize bitmapSize(const Rect& fromRect);

private:
    std::shared_ptr<RenderControl> _control;
};
