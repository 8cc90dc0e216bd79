/*
 * Holds the editing logic for one shared gradient, without any drawing: hit testing and dragging
 * of colour stops in a strip, and pointer control of the angle or centre offset. A gesture runs
 * pressStop, dragTo, endDrag; pressStop picks the stop by index and later calls act on that
 * selection. Changes are made directly in the shared gradient, so its other holders see them. Most
 * editing calls return false when there was nothing to act on.
 */
#include "Palettes/GradientEdit.h"

#include "Styles/DWGradient.h"
#include "Platform/Geometry/DWGeometry.h"

#include <algorithm>
#include <cmath>

GradientEdit::GradientEdit(std::shared_ptr<DWGradient> gradient)
    : _gradient(std::move(gradient))
{
}

void GradientEdit::setGradient(std::shared_ptr<DWGradient> gradient)
{
    // The selected index is kept; selectedStop checks it against the new gradient whenever it is
    // used.
    _gradient = std::move(gradient);
}

void GradientEdit::setSelectedColorStop(int index)
{
    _selectedColorStop = index < 0 ? kNoSelection : index;
}

std::shared_ptr<DWColorStop> GradientEdit::selectedStop() const
{
    if (!_gradient || _selectedColorStop < 0 || _selectedColorStop >= _gradient->countOfColorStops())
        return nullptr;
    return _gradient->colorStops()[size_t(_selectedColorStop)];
}

// ---- The strip ----

QRectF GradientEdit::barRect() const
{
    // The bar takes the upper half of the strip, and rectForColorStop puts the markers in the
    // lower half.
    return QRectF(kStripInset, 0, _stripSize.width() - 2 * kStripInset, _stripSize.height() / 2);
}

QRectF GradientEdit::rectForColorStop(const DWColorStop& stop) const
{
    const qreal width = _stripSize.width() - 2 * kStripInset;
    const qreal half = _stripSize.height() / 2;
    // The marker is centred on its offset, so at offset 0 half of it reaches left of the bar's
    // start.
    return QRectF(kStripInset + stop.offset() * width - kMarkerWidth / 2, _stripSize.height() - half, kMarkerWidth, half);
}

int GradientEdit::colorStopAtPoint(const QPointF& point) const
{
    if (!_gradient)
        return kNoSelection;
    const DWColorStops& stops = _gradient->colorStops();
    // Where markers overlap, the stop with the lowest index wins.
    for (size_t i = 0; i < stops.size(); ++i) {
        const QRectF marker = rectForColorStop(*stops[i]);
        // Half-open, so that two touching markers never both claim a point.
        if (point.x() >= marker.left() && point.x() < marker.right() && point.y() >= marker.top()
            && point.y() < marker.bottom())
            return int(i);
    }
    return kNoSelection;
}

float GradientEdit::offsetAtPoint(const QPointF& point) const
{
    const qreal width = _stripSize.width() - 2 * kStripInset;
    // A strip too narrow to have a length puts everything at the start.
    if (!(width > 0))
        return 0;
    // Points beyond either end are clamped: left of the bar gives 0, right of it gives 1.
    return float(std::min(std::max(point.x(), kStripInset) - kStripInset, width) / width);
}

bool GradientEdit::isOffStrip(const QPointF& point) const
{
    return point.y() < 0 || point.y() > _stripSize.height();
}

// ---- Gestures in the strip ----

bool GradientEdit::pressStop(const QPointF& point, bool addCopy)
{
    _dragging = false;
    _draggedOff = false;
    // A press that hits no marker clears the selection as well.
    _selectedColorStop = colorStopAtPoint(point);
    const std::shared_ptr<DWColorStop> pressed = selectedStop();
    if (!pressed)
        return false;
    if (addCopy) {
        // The pressed stop stays where it is; its twin follows the pointer.
        _gradient->addColorStopWithColor(pressed->color(), offsetAtPoint(point));
        // The selection moves to the last stop in the list, taken to be the twin just added, so
        // dragTo moves that one.
        _selectedColorStop = _gradient->countOfColorStops() - 1;
    }
    _dragging = true;
    return true;
}

bool GradientEdit::dragTo(const QPointF& point)
{
    if (!_dragging)
        return false;
    // Updated on every move, so a stop pulled off the strip comes back when the pointer returns.
    // While off, it keeps its last offset.
    _draggedOff = isOffStrip(point);
    const std::shared_ptr<DWColorStop> stop = selectedStop();
    if (_draggedOff || !stop)
        return false;
    stop->setOffset(offsetAtPoint(point));
    return true;
}

bool GradientEdit::isColorStopShown(int index) const
{
    return !(isDraggedOff() && index == _selectedColorStop);
}

bool GradientEdit::endDrag()
{
    // Must be read before the flags are cleared, or a stop dragged off would never be deleted.
    const bool off = isDraggedOff();
    _dragging = false;
    _draggedOff = false;
    return off && deleteSelectedColorStop();
}

bool GradientEdit::addColorStopAtPoint(const QPointF& point, const Color& color)
{
    if (!_gradient)
        return false;
    _gradient->addColorStopWithColor(color, offsetAtPoint(point));
    _selectedColorStop = _gradient->countOfColorStops() - 1;
    return true;
}

bool GradientEdit::deleteSelectedColorStop()
{
    // The last remaining stop cannot be deleted, so dragging it off the strip and releasing leaves
    // it in place.
    if (!_gradient || _gradient->countOfColorStops() <= 1 || !selectedStop())
        return false;
    // The index is not adjusted: it now refers to the following stop, or to none if the last in
    // the list was removed.
    _gradient->removeObjectFromColorStopsAtIndex(_selectedColorStop);
    return true;
}

bool GradientEdit::setSelectedColor(const Color& color)
{
    const std::shared_ptr<DWColorStop> stop = selectedStop();
    if (!stop)
        return false;
    stop->setColor(color);
    return true;
}

// ---- The whole gradient ----

bool GradientEdit::reverse()
{
    if (!_gradient)
        return false;
    // Mirrors each offset, so 0.25 becomes 0.75; the selected index is left alone.
    for (const std::shared_ptr<DWColorStop>& stop : _gradient->colorStops())
        stop->setOffset(1.0f - stop->offset());
    return true;
}

bool GradientEdit::setType(unsigned type)
{
    if (!_gradient)
        return false;
    _gradient->setType(type);
    return true;
}

// ---- The position editor ----

QRectF GradientEdit::squareWithinBounds(const QRectF& bounds)
{
    const qreal side = std::min(bounds.width(), bounds.height());
    return QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
}

float GradientEdit::angleForPoint(const QPointF& centre, const QPointF& point, bool snap)
{
    float angle = DWAngleBetweenPoints(Point(centre), Point(point));
    // Snapping rounds the measured angle before the quarter turn is taken off, so a measured 90
    // ends as 0.
    if (snap)
        angle = std::round(angle / kAngleStep) * kAngleStep;
    return angle - 90;
}

bool GradientEdit::movePosition(const QPointF& point, const QRectF& bounds, bool snap)
{
    if (!_gradient)
        return false;
    const QPointF centre = bounds.center();
    if (_gradient->type() == DWGradient::Radial) {
        const qreal half = squareWithinBounds(bounds).width() / 2;
        if (!(half > 0))
            return false;
        // The offset is measured in half sides of the centred square. In bounds of 200 by 100 at
        // the origin, half is 50 and the centre (100, 50), so point (125, 50) gives (0.5, 0). A
        // pointer outside the square gives values beyond 1 or -1.
        _gradient->setOffset(Point(float((point.x() - centre.x()) / half), float((point.y() - centre.y()) / half)));
    } else {
        _gradient->setAngle(angleForPoint(centre, point, snap));
    }
    return true;
}

bool GradientEdit::resetPosition()
{
    if (!_gradient)
        return false;
    if (_gradient->type() == DWGradient::Radial)
        _gradient->setOffset(Point(0, 0));
    else
        _gradient->setAngle(kResetAngle);
    return true;
}
