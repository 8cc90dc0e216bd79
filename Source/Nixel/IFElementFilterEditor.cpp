/*
 * Canvas editor for a filter element, adding a rotation grip that edits the filter's angle and a
 * round shape for filters with a centre and a radius. Two questions steer nearly every override:
 * whether the element has an angle, and whether it is resized by radius; when neither applies, the
 * work goes to IFEditor. The angle is held in radians by the filter and turned into degrees for
 * drawing. Observing the angle and radius lets a change made elsewhere repaint the handles, and
 * clean ends that observation.
 */
#include "Nixel/IFElementFilterEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFElementFilter.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFElementFilterEditor);

namespace {

const QString kInputAngle = u"inputAngle"_s;
const QString kInputRadius = u"inputRadius"_s;
const QString kInputCenter = u"inputCenter"_s;
constexpr double kTwoPi = 2 * std::numbers::pi;

}  // namespace

IFElementFilterEditor::IFElementFilterEditor(IFElementFilter* element) : IFEditor(element)
{
    if (element) {
        element->addObserver(this, kInputAngle);
        element->addObserver(this, kInputRadius);
        _observingFilterKeys = true;
    }
    // The handles depend on the filter's settings: the area once more with them.
    _updateBounds();
}

IFElementFilterEditor::~IFElementFilterEditor()
{
    clean();
}

// Runs from the destructor and possibly earlier by way of the element. The flag keeps a second run
// from removing the observers twice, and they come off before IFEditor::clean.
void IFElementFilterEditor::clean()
{
    if (_observingFilterKeys && element()) {
        element()->removeObserver(this, kInputAngle);
        element()->removeObserver(this, kInputRadius);
    }
    _observingFilterKeys = false;
    IFEditor::clean();
}

bool IFElementFilterEditor::_elementCanResizeByRadius() const
{
    const IFElement* e = element();
    if (!e)
        return false;
    // The tool's settings when there is a tool; the filter's inputs for an element read from a
    // package whose tool is not known.
    if (e->tool()) {
        const QStringList parameters = e->tool()->parameters();
        return parameters.contains(kInputRadius) && parameters.contains(kInputCenter);
    }
    const auto* filter = qobject_cast<const IFElementFilter*>(e);
    return filter && filter->hasInputKey(kInputRadius) && filter->hasInputKey(kInputCenter);
}

bool IFElementFilterEditor::_elementHasAngle() const
{
    const IFElement* e = element();
    if (!e)
        return false;
    if (e->tool())
        return e->tool()->parameters().contains(kInputAngle);
    const auto* filter = qobject_cast<const IFElementFilter*>(e);
    return filter && filter->hasInputKey(kInputAngle);
}

double IFElementFilterEditor::_filterAngle() const
{
    return element() ? element()->valueForKey(kInputAngle).toDouble() : 0.0;
}

bool IFElementFilterEditor::_hasHandle(int handle) const
{
    if (!element())
        return false;
    if (handle == RotationHandle)
        return _elementHasAngle() || element()->canRotate();
    // The width alone decides the radius, so only the left and right edges resize; corners, top
    // and bottom are refused.
    if (_elementCanResizeByRadius()) {
        if (handle == RightEdgeHandle || handle == LeftEdgeHandle)
            return true;
        if (handle == BodyHandle)
            return element()->canMove();
        return false;
    }
    return IFEditor::_hasHandle(handle);
}

Rect IFElementFilterEditor::_rectForHandle(int handle, const Rect& frame) const
{
    if (handle != RotationHandle || !_elementHasAngle())
        return IFEditor::_rectForHandle(handle, frame);
    const Point centre = DWCenterOfRect(frame);
    // The grip sits above the frame at angle zero and is then turned about the centre. For a frame
    // of 0, 0, 100, 100 and a scaled distance of 20 it starts at 50, 120, and an angle of pi
    // brings it to 50, -20.
    const Point top(centre.x, MaxY(frame) + _sizeForCurrentZoomFactor(kRotationHandleDistance));
    const float degrees = float(_filterAngle() * 180.0 / std::numbers::pi);
    const Point turned = transformToRotateByDegrees(degrees, centre).transformPoint(top);
    return DWMakeRectFromCenterAndSize(turned, _sizeForHandle(RotationHandle));
}

bool IFElementFilterEditor::_useStdRotateHandle() const
{
    return !_elementCanResizeByRadius();
}

float IFElementFilterEditor::_angleForRotationHandle() const
{
    if (_elementHasAngle())
        return float(_filterAngle() * 180.0 / std::numbers::pi);
    return IFEditor::_angleForRotationHandle();
}

bool IFElementFilterEditor::_shouldResizeFromCenterForEvent(const CanvasEvent& event, int handle) const
{
    // A circle grows about its centre by default; holding the option key lets the centre move
    // instead.
    if (_elementCanResizeByRadius())
        return !event.option();
    return IFEditor::_shouldResizeFromCenterForEvent(event, handle);
}

bool IFElementFilterEditor::_isInsideElement(Point point) const
{
    if (!_elementCanResizeByRadius())
        return IFEditor::_isInsideElement(point);
    // element() is not null here, because _elementCanResizeByRadius is false without one.
    const Rect bounds = element()->bounds();
    const std::optional<AffineTransform> inverse = _transform().inverted();
    if (!inverse)
        return false;
    // Tests the circle, not its square: in bounds of 0, 0, 100, 100 the point 10, 10 lies about
    // 56.6 from the centre, beyond the radius of 50, and is outside.
    return DWDistanceBetweenPoints(inverse->transformPoint(point), DWCenterOfRect(bounds)) <= bounds.size.width / 2;
}

QPainterPath IFElementFilterEditor::_shapeForRect(const Rect& rect) const
{
    if (!_elementCanResizeByRadius())
        return IFEditor::_shapeForRect(rect);
    QPainterPath path;
    path.addEllipse(QRectF(rect.origin.x, rect.origin.y, rect.size.width, rect.size.height));
    return path;
}

// Answers the angle nearest to a that points the same way as t, so a drag across zero goes on
// counting instead of jumping by a full turn. From 6.2 towards 0.1 the difference of -6.1 becomes
// about 0.183, giving 6.383. Only one turn is added or taken off, which is enough for t between
// -pi and 2 pi.
double IFElementFilterEditor::turnedAngle(double a, double t)
{
    // Brings a into the range from 0 up to 2 pi. The extra turn added before fmod keeps negative
    // angles positive: -pi/2 becomes 3 pi/2.
    const double n = std::fmod(a - kTwoPi * (std::trunc(a / kTwoPi) - 1), kTwoPi);
    double d = t - n;
    if (d < -std::numbers::pi)
        d += kTwoPi;
    if (d > std::numbers::pi)
        d -= kTwoPi;
    return a + d;
}

void IFElementFilterEditor::_handleRotate(const CanvasEvent& event, Point location, int handle)
{
    if (!_elementHasAngle()) {
        IFEditor::_handleRotate(event, location, handle);
        return;
    }
    // Measured in degrees and converted to radians. It is the pointer's full direction from the
    // centre, not the change since the last event.
    const double t = double(DWAngleBetweenPoints(location, DWCenterOfRect(element()->bounds()))) * std::numbers::pi / 180.0;
    element()->setValueForKey(turnedAngle(_filterAngle(), t), kInputAngle);
    _setLastLocation(location);
}

void IFElementFilterEditor::draw(QPainter& painter)
{
    // The drawing below is only for elements with both an angle and a radius; the others are drawn
    // by IFEditor.
    if (!_elementHasAngle() || _useStdRotateHandle()) {
        IFEditor::draw(painter);
        return;
    }
    IFElement* e = element();
    // Empty bounds are still drawn while a handle is held, so the frame does not vanish in
    // mid-drag.
    if (!e || (IsEmptyRect(e->bounds()) && currentHandle() == NoHandle))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    _transform().concat(painter);
    // The grip and its stalk go first, so that the frame and the resize handles lie over them.
    if (e->isSelected())
        _drawAngleHandle(painter);
    _drawFrame(painter);
    if (e->isSelected())
        _drawResizeHandles(painter);
    painter.restore();
}

void IFElementFilterEditor::_drawAngleHandle(QPainter& painter)
{
    const Rect r = _rectForHandle(RotationHandle);
    if (IsEmptyRect(r))
        return;
    // One unit at the current zoom; line width and stalk length are multiplied by it to keep their
    // size on screen.
    const float z = _sizeForCurrentZoomFactor(1);
    const Point grip = DWCenterOfRect(r);
    const Point centre = DWCenterOfRect(element()->bounds());
    const float distance = DWDistanceBetweenPoints(grip, centre);
    // Guards the division below. The quotient is a share of the way to the centre: a scaled handle
    // distance of 20 and a grip 80 away give 0.25, so the stalk covers the first quarter.
    if (distance > 0) {
        // A stalk from the grip towards the centre.
        const float length = kRotationHandleDistance * z / distance;
        painter.setPen(QPen(Qt::black, 4 * z));
        painter.drawLine(QPointF(grip.x, grip.y),
                         QPointF(grip.x + (centre.x - grip.x) * length, grip.y + (centre.y - grip.y) * length));
    }
    _drawGripHandle(painter, RotationHandle, _angleForRotationHandle(), Qt::white);
}

void IFElementFilterEditor::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                                   void* context)
{
    IFEditor::observeValueForKeyPath(keyPath, object, change, context);
    // Repaints the editor's area when this element's angle or radius changes; without a layer
    // editor there is nothing to repaint.
    if (object == element() && (keyPath == kInputAngle || keyPath == kInputRadius))
        if (IFLayerEditor* editor = layerEditor())
            editor->addDirtyRect(bounds());
}
