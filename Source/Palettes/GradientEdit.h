// The editing logic of the gradient panel, shared by its stop strip and its position editor and
// free of widgets: which stop is selected, where stops lie in the strip, adding, dragging,
// dragging off to delete, recolouring, reversing, and moving the angle or the centre.
//
// The gradient is edited in place (it is the panel's own copy). Stops keep the order of the
// list the user made: hit tests and the selection index refer to that list; only drawing sorts a
// copy. A selection index at or past the end of the list (after a delete, or when a shorter
// gradient is set) selects nothing for every use.
//
// Strip geometry, in a view of the strip's size with y down: the strip runs from x = 12 to
// width - 12; the gradient bar is the upper half, the stop markers (12 wide, centred on their
// offset) the lower half. Main thread only.
#pragma once

#include "Platform/Drawing/Color.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <limits>
#include <memory>

class DWColorStop;
class DWGradient;

class GradientEdit
{
public:
    // The selection index of no stop.
    static constexpr int kNoSelection = std::numeric_limits<int>::max();
    static constexpr qreal kStripInset = 12;
    static constexpr qreal kMarkerWidth = 12;
    // Shift-dragging the angle moves it in steps of this many degrees.
    static constexpr float kAngleStep = 15;
    // The angle a reset gives a linear gradient: upwards.
    static constexpr float kResetAngle = -90;

    explicit GradientEdit(std::shared_ptr<DWGradient> gradient = nullptr);

    // Edits this gradient from now on; the selection index stays the same number.
    void setGradient(std::shared_ptr<DWGradient> gradient);
    const std::shared_ptr<DWGradient>& gradient() const { return _gradient; }

    // ---- Selection ----

    int selectedColorStop() const { return _selectedColorStop; }
    // Any index; a negative one selects nothing.
    void setSelectedColorStop(int index);
    // The selected stop; nil when the index names no stop of the list.
    std::shared_ptr<DWColorStop> selectedStop() const;

    // ---- The strip ----

    void setStripSize(const QSizeF& size) { _stripSize = size; }
    QSizeF stripSize() const { return _stripSize; }
    // The gradient bar: the upper half of the strip.
    QRectF barRect() const;
    // The marker of a stop: 12 wide, centred on its offset, the lower half of the strip.
    QRectF rectForColorStop(const DWColorStop& stop) const;
    // The first stop, in list order, whose marker holds the point; kNoSelection for none.
    int colorStopAtPoint(const QPointF& point) const;
    // The offset under the point, pinned to 0...1 at the strip's ends.
    float offsetAtPoint(const QPointF& point) const;
    // Above or below the strip's view.
    bool isOffStrip(const QPointF& point) const;

    // ---- Gestures in the strip (each true when the gradient changed) ----

    // A press: selects the stop under the point (or nothing). On a stop, starts a drag of it;
    // with addCopy a copy of it at the point's offset is appended and dragged instead. False
    // when the press hit no stop.
    bool pressStop(const QPointF& point, bool addCopy);
    bool isDragging() const { return _dragging; }
    // The pointer of the drag is now at point: off the strip nothing changes (the stop is only
    // hidden); on it the selected stop follows the pointer's offset.
    bool dragTo(const QPointF& point);
    bool isDraggedOff() const { return _dragging && _draggedOff; }
    // Whether the stop at this index is drawn (not while dragged off).
    bool isColorStopShown(int index) const;
    // Ends the drag: a stop released off the strip is deleted unless it is the only one. True
    // when it was deleted.
    bool endDrag();
    // A double click outside the stops: a new stop of this colour at the point's offset,
    // appended and selected.
    bool addColorStopAtPoint(const QPointF& point, const Color& color);
    // Removes the selected stop unless it is the only one; the index then names the stop that
    // moved into its place, or nothing past the end.
    bool deleteSelectedColorStop();
    // The selected stop takes the colour; nothing without a selection.
    bool setSelectedColor(const Color& color);

    // ---- The whole gradient ----

    // Every offset becomes 1 - offset.
    bool reverse();
    bool setType(unsigned type);

    // ---- The position editor, in a view of the given bounds ----

    // The largest square centred in the bounds.
    static QRectF squareWithinBounds(const QRectF& bounds);
    // The angle of a linear gradient pointing from the centre to the point, in steps of 15
    // degrees when snapping.
    static float angleForPoint(const QPointF& centre, const QPointF& point, bool snap);
    // The pointer at point: a linear gradient turns towards it, a radial one's centre moves to
    // it (relative to the square's half side, not limited).
    bool movePosition(const QPointF& point, const QRectF& bounds, bool snap);
    // A double click: the centre back to the middle, the angle back to upwards.
    bool resetPosition();

private:
    std::shared_ptr<DWGradient> _gradient;
    QSizeF _stripSize;
    int _selectedColorStop = kNoSelection;
    bool _dragging = false;
    bool _draggedOff = false;
};
