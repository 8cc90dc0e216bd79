// One slot of the page strip while a sheet is dragged over it: a sheet and the rectangle the
// strip paints it in. The strip keeps one slot per sheet in strip order (plus one for a sheet
// coming from another comic) and slides them from where they are shown to where they belong
// when the drop position changes. The slot of the dragged sheet is hidden, so a gap shows where
// it would land.
//
// A slot draws nothing itself: the strip paints its sheet in its rectangle. Main thread only.
#pragma once

#include "Platform/Geometry/Geometry.h"

class Sheet;

class SheetLayer
{
public:
    explicit SheetLayer(Sheet* sheet = nullptr, const Rect& frame = Rect())
        : _sheet(sheet), _from(frame), _to(frame), _shown(frame)
    {
    }

    // Not owned: a sheet of the comic, or the dragged one, which the strip holds.
    Sheet* sheet() const { return _sheet; }
    void setSheet(Sheet* sheet) { _sheet = sheet; }

    // Where the slot is shown now (strip coordinates).
    Rect frame() const { return _shown; }
    // Placed there at once, without sliding.
    void setFrame(const Rect& frame);
    // Where the slot slides to.
    Rect targetFrame() const { return _to; }
    // The slide starts from where the slot is shown now.
    void setTargetFrame(const Rect& frame);
    // 0 shows the start of the slide, 1 its end.
    void setSlideProgress(float progress);

    bool isHidden() const { return _hidden; }
    void setHidden(bool hidden) { _hidden = hidden; }

private:
    Sheet* _sheet = nullptr;
    Rect _from;
    Rect _to;
    Rect _shown;
    bool _hidden = false;
};
