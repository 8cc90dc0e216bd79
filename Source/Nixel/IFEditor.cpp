/*
 * Gives one picture element its on-canvas frame: the ring, eight resize grips and a rotation
 * handle, with hit testing, dragging and drawing. The element holds the rectangle and the angle. A
 * mouse press picks a handle, drags change the element through its setters, and observing the
 * element then recomputes the editor's area, its tracking area and what needs redrawing. Handle
 * geometry is worked out on the unturned frame, with one rotation about the frame's centre
 * carrying points to and from the canvas. Sizes given in screen points are divided by the zoom, so
 * grips look equally large at any zoom. A drag relies on the handle and the location remembered
 * from the event before it.
 */
#include "Nixel/IFEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cfloat>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFEditor);

namespace {

// Serves twice: as the element's key that is observed, and as the editor's own key when setBounds
// announces a new area.
const QString kBoundsKey = u"bounds"_s;
const QString kAngleKey = u"angle"_s;
const QString kIsSelectedKey = u"isSelected"_s;
const QString kIsDisabledKey = u"isDisabled"_s;
// Followed from the element through its layer to the document, because a zoom change alters the
// size of the grips and margins in picture units even when the element itself stays the same.
const QString kZoomKeyPath = u"layer.document.zoom"_s;

// The shadows the frame and the grips cast: the blur radius in screen points.
constexpr float kSelectedShadowBlur = 2;
constexpr float kShadowBlur = 0.5f;

constexpr float degreesFromRadians(float radians)
{
    return radians * 180.0f / std::numbers::pi_v<float>;
}

// Handles are numbered around the frame from the corner at the smallest x and y: odd numbers are
// corners, even ones the middles of the edges.
bool isCorner(int handle)
{
    return handle == 1 || handle == 3 || handle == 5 || handle == 7;
}

// Which edges a handle's drag moves.
struct MovedEdges
{
    bool minX = false, minY = false, maxX = false, maxY = false;
};

// A corner moves two edges and a side handle one: 7, at the smallest x and largest y, moves minX
// and maxY. Number 0 moves all four, which shifts the rectangle without resizing it. An unknown
// number moves nothing.
MovedEdges movedEdges(int handle)
{
    switch (handle) {
    case 0: return {true, true, true, true};
    case 1: return {true, true, false, false};
    case 2: return {false, true, false, false};
    case 3: return {false, true, true, false};
    case 4: return {false, false, true, false};
    case 5: return {false, false, true, true};
    case 6: return {false, false, false, true};
    case 7: return {true, false, false, true};
    case 8: return {true, false, false, false};
    default: return {};
    }
}

int oppositeHandle(int handle)
{
    // Half way round the ring of eight: 1 gives 4 % 8 + 1 = 5, and 8 gives 11 % 8 + 1 = 4. The
    // rotation handle has no opposite.
    return handle >= 1 && handle <= 8 ? (handle + 3) % 8 + 1 : IFEditor::NoHandle;
}

// The handle's point on the unturned frame.
Point handlePoint(int handle, const Rect& frame, float rotationDistance)
{
    // The distance matters to handle 10 alone, which floats beyond the middle of the maxY edge;
    // callers asking for one of the eight others can pass 0.
    switch (handle) {
    case 1: return Point(MinX(frame), MinY(frame));
    case 2: return Point(MidX(frame), MinY(frame));
    case 3: return Point(MaxX(frame), MinY(frame));
    case 4: return Point(MaxX(frame), MidY(frame));
    case 5: return Point(MaxX(frame), MaxY(frame));
    case 6: return Point(MidX(frame), MaxY(frame));
    case 7: return Point(MinX(frame), MaxY(frame));
    case 8: return Point(MinX(frame), MidY(frame));
    case 10: return Point(MidX(frame), MaxY(frame) + rotationDistance);
    default: return ZeroPoint;
    }
}

QRectF qRect(const Rect& r)
{
    return QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height);
}

QColor whiteAlpha(float alpha)
{
    return QColor::fromRgbF(1, 1, 1, alpha);
}

QColor blackAlpha(float alpha)
{
    return QColor::fromRgbF(0, 0, 0, alpha);
}

// A soft shadow without offset around a filled shape: strokes of growing width and fading
// colour along its outline stand in for the blur, so that hundreds of editors draw without a
// picture to blur each.
void drawOutlineShadow(QPainter& painter, const QPainterPath& outline, const QColor& color, float blur, int steps)
{
    if (!(blur > 0) || !color.isValid() || color.alpha() == 0)
        return;
    QColor step = color;
    // The colour's opacity is shared among the strokes, so it is strongest near the outline, where
    // they all overlap.
    step.setAlphaF(color.alphaF() / float(steps));
    // A stroke is centred on its outline, hence the doubled width to reach blur outwards. With
    // blur 2 and 3 steps the widths are 4, 2.67 and 1.33, reaching 2, 1.33 and 0.67 beyond the
    // outline.
    for (int i = steps; i >= 1; --i)
        painter.strokePath(outline, QPen(step, 2.0 * blur * i / steps));
}

// The two pictures of the handles.
const QImage& rotateHandleImage()
{
    // Loaded on first use and shared by all editors from then on.
    static const QImage image = applicationImageNamed(u"handle_rotate_small"_s);
    return image;
}

const QImage& resizeHandleImage()
{
    static const QImage image = applicationImageNamed(u"editor-resize-handle"_s);
    return image;
}

}  // namespace

IFEditor::IFEditor(IFElement* element) : _element(element)
{
    // The area is computed before observation starts. An element not yet in a layer is measured at
    // zoom 1 and gets no tracking area; didAddElementToLayer makes up for both.
    _updateBounds();
    if (_element) {
        // The same five keys are taken off again in clean; a key added to one list must be added
        // to the other.
        for (const QString& key : {kBoundsKey, kAngleKey, kIsSelectedKey, kIsDisabledKey, kZoomKeyPath})
            _element->addObserver(this, key);
        _observing = true;
    }
}

IFEditor::~IFEditor()
{
    clean();
}

IFLayerEditor* IFEditor::layerEditor() const
{
    // Null while the element is missing or outside a layer, so callers check it before use.
    IFLayer* layer = _element ? _element->layer() : nullptr;
    return layer ? layer->editor().get() : nullptr;
}

Size IFEditor::maxSize() const
{
    IFTool* tool = _element ? _element->tool() : nullptr;
    // Without a tool the limit is so large that the size tests in _resizeElementRect have no
    // effect.
    return tool ? tool->maxSize() : Size(FLT_MAX, FLT_MAX);
}

void IFEditor::setBounds(const Rect& bounds)
{
    // Negative sizes are folded over so the rectangle covers the same ground: x 10 with width -4
    // becomes x 6 with width 4. Hit testing and dirty areas then deal with non-negative sizes.
    Rect normal = bounds;
    if (normal.size.width < 0) {
        normal.origin.x += normal.size.width;
        normal.size.width = -normal.size.width;
    }
    if (normal.size.height < 0) {
        normal.origin.y += normal.size.height;
        normal.size.height = -normal.size.height;
    }
    // The old area is marked before the change and the new one after it, otherwise a moved or
    // shrunken frame would leave its former outline on the canvas.
    _addDirtyRect(_bounds);
    {
        // The inner scope ends the announced change before the tracking area is rebuilt from the
        // new bounds.
        PropertyChange change(this, kBoundsKey);
        _bounds = normal;
    }
    updateTrackingArea();
    _addDirtyRect(_bounds);
}

void IFEditor::set_isEntered(bool entered)
{
    if (entered == _isEntered)
        return;
    _isEntered = entered;
    // Entering darkens the inside of the frame, so the whole area needs drawing again, but only on
    // a real change and not on each mouse move.
    _addDirtyRect(_bounds);
}

void IFEditor::_addDirtyRect(const Rect& rect) const
{
    if (IFLayerEditor* editor = layerEditor(); editor && !IsEmptyRect(rect))
        editor->addDirtyRect(rect);
}

// ============================================================================================
// Events
// ============================================================================================

bool IFEditor::mouseDown(const CanvasEvent&, Point location)
{
    // Starts the state a drag works from: the first delta is measured from here and the handle
    // picked now decides between move, rotate and resize. False means that nothing of this editor
    // was hit.
    _lastLocation = location;
    _currentHandle = _findHandleAtPoint(location);
    return _currentHandle != NoHandle;
}

bool IFEditor::mouseDragged(const CanvasEvent& event, Point location)
{
    if (_currentHandle == NoHandle || !_element)
        return true;
    if (_currentHandle == BodyHandle) {
        // The body only moves: an element that cannot move stays where it is.
        if (_element->canMove())
            _handleMove(event, location, BodyHandle);
        return true;
    }
    // Rotation needs no check here, since _findHandleAtPoint offers the rotation handle only when
    // the element can rotate.
    if (_currentHandle == RotationHandle)
        _handleRotate(event, location, RotationHandle);
    else if (_element->canResize())
        _handleResize(event, location, _currentHandle);
    return true;
}

bool IFEditor::mouseUp(const CanvasEvent&, Point location)
{
    _lastLocation = location;
    // Besides ending the drag, this changes the drawing key's flags and lets an element with empty
    // bounds go undrawn again.
    _currentHandle = NoHandle;
    return true;
}

bool IFEditor::keyDown(const CanvasEvent&)
{
    return false;
}

void IFEditor::mouseEntered(const CanvasEvent& event)
{
    mouseMoved(event);
}

void IFEditor::mouseExited(const CanvasEvent&)
{
    set_isEntered(false);
}

void IFEditor::mouseMoved(const CanvasEvent& event)
{
    IFLayerEditor* editor = layerEditor();
    // The event carries view coordinates while the element lives in picture coordinates, so the
    // layer's editor converts them; with no layer the location is taken as it is.
    const Point point = editor ? editor->pointInImageExtentForLocation(event.locationInView) : event.locationInView;
    set_isEntered(isInside(point));
}

// ============================================================================================
// Hit testing
// ============================================================================================

bool IFEditor::isInside(Point point) const
{
    // Nothing hittable lies outside the editor's area, except an element without extent.
    if (_element && _element->bounds() != ZeroRect && !PointInRect(point, _bounds))
        return false;
    return _isInsideElement(point) || _findHandleAtPoint(point) != NoHandle;
}

bool IFEditor::_isInsideElement(Point point) const
{
    if (!_element)
        return false;
    const Rect bounds = _element->bounds();
    if (bounds == ZeroRect) {
        // An element without extent has no place to hit yet, so any point counts as inside while
        // its own tool is the selected one.
        IFLayerEditor* editor = layerEditor();
        return editor && _element->tool() && editor->selectedTool() == _element->tool();
    }
    const std::optional<AffineTransform> inverse = _transform().inverted();
    // The point is turned back instead of the frame being turned, which leaves a plain rectangle
    // test. _frameRect enlarges a point-like element so that it can still be grabbed.
    return inverse && PointInRect(inverse->transformPoint(point), _frameRect(bounds));
}

int IFEditor::_findHandleAtPoint(Point point) const
{
    if (!_element)
        return NoHandle;
    const Rect frame = _element->bounds();
    if (const std::optional<AffineTransform> inverse = _transformForFrame(frame).inverted()) {
        const Point unturned = inverse->transformPoint(point);
        // Handles are tried before the body because they overlap it. Where grips crowd together on
        // a small element, the lowest number wins.
        for (int handle = 1; handle <= RotationHandle; ++handle)
            if (_hasHandle(handle) && PointInRect(unturned, _rectForHandle(handle, frame)))
                return handle;
    }
    // The body is reported even for an element that cannot move, so a press on it still counts as
    // a hit; mouseDragged then refuses the move.
    return _isInsideElement(point) ? BodyHandle : NoHandle;
}

int IFEditor::_findClosestResizeHandleAtPoint(Point point) const
{
    return _element ? _closestResizeHandle(point, _element->bounds()) : NoHandle;
}

// The candidates depend on the handle being dragged now, through _canSwitchToHandle, so
// _currentHandle must still hold it when this is called. The frame is passed in so that a
// rectangle can be tried before the element receives it.
int IFEditor::_closestResizeHandle(Point point, const Rect& frame) const
{
    const std::optional<AffineTransform> inverse = _transformForFrame(frame).inverted();
    if (!inverse)
        return NoHandle;
    const Point unturned = inverse->transformPoint(point);
    int closest = NoHandle;
    float best = 1.0e10f;
    for (int handle = 1; handle <= RotationHandle; ++handle) {
        if (!_hasHandle(handle) || !_canSwitchToHandle(handle))
            continue;
        const float distance = DWDistanceBetweenPoints(unturned, DWCenterOfRect(_rectForHandle(handle, frame)));
        // On equal distances the lower number stays, as only a strictly smaller distance replaces
        // it.
        if (distance < best) {
            best = distance;
            closest = handle;
        }
    }
    return closest;
}

Point IFEditor::_findOppositeHandlePosition(int handle) const
{
    return _element ? _oppositeHandlePosition(handle, _element->bounds()) : ZeroPoint;
}

Point IFEditor::_oppositeHandlePosition(int handle, const Rect& frame) const
{
    const int opposite = oppositeHandle(handle);
    if (opposite == NoHandle)
        return ZeroPoint;
    // The result is on the canvas, with the turn applied about the centre of the given frame, so
    // positions from the old and the new frame can be compared directly.
    return _transformForFrame(frame).transformPoint(handlePoint(opposite, frame, 0));
}

// ============================================================================================
// Geometry
// ============================================================================================

AffineTransform IFEditor::_transform() const
{
    return _transformForFrame(_element ? _element->bounds() : ZeroRect);
}

AffineTransform IFEditor::_transformForFrame(const Rect& frame) const
{
    const float angle = _element ? _element->angle() : 0;
    if (angle == 0)
        return AffineTransform();
    // The pivot is the centre of this very frame. Resizing moves that centre, so the same corner
    // of a turned element lands elsewhere on the canvas, which _handleResize has to make good.
    return transformToRotateByDegrees(degreesFromRadians(angle), DWCenterOfRect(frame));
}

Point IFEditor::_transformDelta(Point vector) const
{
    const float angle = _element ? _element->angle() : 0;
    if (angle == 0)
        return vector;
    // A distance has no position, so it is turned back without a centre. With the element turned
    // by a quarter (pi / 2), a drag of (0, 10) on the canvas becomes (10, 0) along its own axes.
    return AffineTransform::rotationByRadians(-angle).transformPoint(vector);
}

float IFEditor::_sizeForCurrentZoomFactor(float screenLength) const
{
    IFLayer* layer = _element ? _element->layer() : nullptr;
    const float zoom = layer ? layer->zoomFactor() : 1.0f;
    // Ten screen points at zoom 2 are 5 picture units, and at zoom 0.5 they are 20. A zoom of zero
    // or less leaves the length unscaled and avoids the division.
    return zoom > 0 ? screenLength / zoom : screenLength;
}

Size IFEditor::_sizeForHandle(int handle) const
{
    if (handle == RotationHandle && _useStdRotateHandle()) {
        // No picture, no handle to see or hit.
        const QImage& image = rotateHandleImage();
        return Size(_sizeForCurrentZoomFactor(float(image.width())), _sizeForCurrentZoomFactor(float(image.height())));
    }
    const float side = _sizeForCurrentZoomFactor(kHandleSize);
    return Size(side, side);
}

Rect IFEditor::_rectForHandle(int handle) const
{
    return _rectForHandle(handle, _element ? _element->bounds() : ZeroRect);
}

Rect IFEditor::_rectForHandle(int handle, const Rect& frame) const
{
    // Number 9 is a gap between the resize handles and the rotation handle. An empty rectangle
    // lets loops up to RotationHandle pass over it.
    if (handle < 1 || handle > RotationHandle || handle == 9)
        return ZeroRect;
    const Point centre = handlePoint(handle, frame, _sizeForCurrentZoomFactor(kRotationHandleDistance));
    return DWMakeRectFromCenterAndSize(centre, _sizeForHandle(handle));
}

bool IFEditor::_hasHandle(int handle) const
{
    if (!_element)
        return false;
    if (handle == BodyHandle)
        return _element->canMove();
    if (handle >= 1 && handle <= 8)
        return _element->canResize();
    if (handle == RotationHandle)
        return _element->canRotate();
    return false;
}

// Keeps a drag within its kind when the rectangle is pulled inside out: corners change to corners,
// 2 with 6, and 4 with 8. Otherwise pulling a side past its opposite could end on a corner and
// begin to change the other dimension too.
bool IFEditor::_canSwitchToHandle(int handle) const
{
    if (isCorner(handle))
        return isCorner(_currentHandle);
    if (handle == 2 || handle == 6)
        return _currentHandle == 2 || _currentHandle == 6;
    if (handle == 4 || handle == 8)
        return _currentHandle == 4 || _currentHandle == 8;
    return false;
}

QImage IFEditor::_imageForHandle(int handle) const
{
    return handle == RotationHandle ? rotateHandleImage() : resizeHandleImage();
}

bool IFEditor::_shouldResizeFromCenterForEvent(const CanvasEvent& event, int) const
{
    return event.option();
}

QPainterPath IFEditor::_shapeForRect(const Rect& rect) const
{
    QPainterPath path;
    // The outline tells the user what is possible: a rectangle for an element that can be resized,
    // an oval for one that cannot.
    if (_element && _element->canResize())
        path.addRect(qRect(rect));
    else
        path.addEllipse(qRect(rect));
    return path;
}

float IFEditor::_angleForRotationHandle() const
{
    // Turns the grip's ridges crosswise; used only when the rotation handle is drawn as a grip and
    // not as a picture.
    return 90;
}

bool IFEditor::_useStdRotateHandle() const
{
    return true;
}

Rect IFEditor::_frameRect(const Rect& bounds) const
{
    if (bounds.size.width <= 1 && bounds.size.height <= 1) {
        const float side = _sizeForCurrentZoomFactor(kPointElementSquare);
        return DWMakeRectFromCenterAndSize(DWCenterOfRect(bounds), Size(side, side));
    }
    return bounds;
}

// ============================================================================================
// Operations
// ============================================================================================

void IFEditor::_handleMove(const CanvasEvent&, Point location, int)
{
    const Rect bounds = _element->bounds();
    // Moves by the step since the last event and then remembers the location. Without that update
    // each event would add the whole distance again.
    _element->setBounds(OffsetRect(bounds, location.x - _lastLocation.x, location.y - _lastLocation.y));
    _lastLocation = location;
}

void IFEditor::_handleRotate(const CanvasEvent&, Point location, int)
{
    // The angle follows from the pointer's position around the centre, not from a step, so nothing
    // accumulates during a long drag. The helper answers in degrees while the element keeps
    // radians.
    const float degrees = DWAngleBetweenPoints(location, DWCenterOfRect(_element->bounds()));
    _element->setAngle(degrees * std::numbers::pi_v<float> / 180.0f);
    _lastLocation = location;
}

void IFEditor::_handleResize(const CanvasEvent& event, Point location, int handle)
{
    const bool fromCenter = _shouldResizeFromCenterForEvent(event, handle);
    Point delta(location.x - _lastLocation.x, location.y - _lastLocation.y);
    // Both sides move when resizing about the centre, so the size must change by twice the drag.
    // For x from 0 to 100 with handle 4 dragged by 10, the width becomes 120 and the origin 50 -
    // 60 = -10; the right edge is at 110, exactly 10 further.
    if (fromCenter)
        delta = Point(delta.x * 2, delta.y * 2);
    const Rect old = _element->bounds();
    Rect resized = _resizeElementRect(old, delta, handle);
    if (fromCenter) {
        const Point centre = DWCenterOfRect(old);
        resized.origin = Point(centre.x - resized.size.width / 2, centre.y - resized.size.height / 2);
    } else {
        // The opposite handle stays where it was on the canvas, also when the rectangle turned
        // inside out onto the mirrored handle and when the element is turned (the centre moves
        // with the size, and the turn is about the centre).
        const Point before = _oppositeHandlePosition(handle, old);
        // The order matters: the fixed point is measured with the old handle and old frame before
        // the handle changes. Take x from 0 to 100 with handle 4 dragged to -20: the rectangle
        // becomes -20 to 0 and handle 8 takes over. Its opposite, 4, lies at 0, where the fixed
        // edge was, so no shift is needed.
        _currentHandle = _closestResizeHandle(location, resized);
        const Point after = _oppositeHandlePosition(_currentHandle, resized);
        resized = OffsetRect(resized, before.x - after.x, before.y - after.y);
    }
    _element->setBounds(resized);
    // Asked again with the bounds the element now holds, after the observer has run. Measuring the
    // next delta from the handle also means that a frame stopped by the largest size stays there
    // until the pointer comes back past it.
    _currentHandle = _findClosestResizeHandleAtPoint(location);
    // Later deltas count from the handle, not from where it was grabbed: its centre, turned
    // onto the canvas like the location.
    if (_currentHandle != NoHandle)
        _lastLocation = _transform().transformPoint(DWCenterOfRect(_rectForHandle(_currentHandle)));
    else
        _lastLocation = location;
}

Rect IFEditor::_resizeElementRect(const Rect& rect, Point delta, int handle) const
{
    // The edges belong to the unturned rectangle, so the drag must be turned into its axes first.
    const Point d = _transformDelta(delta);
    const MovedEdges edges = movedEdges(handle);
    float minX = MinX(rect), minY = MinY(rect), maxX = MaxX(rect), maxY = MaxY(rect);
    if (edges.minX)
        minX += d.x;
    if (edges.maxX)
        maxX += d.x;
    if (edges.minY)
        minY += d.y;
    if (edges.maxY)
        maxY += d.y;
    // The largest size, the edge opposite the moving one kept; a rectangle turned inside out
    // is not limited.
    const Size limit = maxSize();
    // With both edges or neither moving the width is unchanged and needs no limit. Example with a
    // largest width of 50: x from 0 to 40, handle 8 dragged by -20, gives 60, so minX is set to 40
    // - 50 = -10 and the right edge stays.
    if (edges.minX != edges.maxX && maxX - minX > limit.width) {
        if (edges.minX)
            minX = maxX - limit.width;
        else
            maxX = minX + limit.width;
    }
    if (edges.minY != edges.maxY && maxY - minY > limit.height) {
        if (edges.minY)
            minY = maxY - limit.height;
        else
            maxY = minY + limit.height;
    }
    return DWMakeRectFromPoints(Point(minX, minY), Point(maxX, maxY));
}

// ============================================================================================
// Drawing and area
// ============================================================================================

namespace {

// Grows the box (x0, y0, x1, y1) by the rectangle turned by the transform.
void uniteTurned(float box[4], const AffineTransform& transform, const Rect& r)
{
    // The extremes of a turned rectangle lie at its corners, so these four points suffice. A 10 by
    // 10 square turned by 45 degrees grows the box to about 14.1 each way.
    for (const Point corner : {Point(MinX(r), MinY(r)), Point(MaxX(r), MinY(r)), Point(MinX(r), MaxY(r)),
                               Point(MaxX(r), MaxY(r))}) {
        const Point c = transform.transformPoint(corner);
        box[0] = std::min(box[0], c.x);
        box[1] = std::min(box[1], c.y);
        box[2] = std::max(box[2], c.x);
        box[3] = std::max(box[3], c.y);
    }
}

}  // namespace

Rect IFEditor::_ringArea() const
{
    if (!_element)
        return ZeroRect;
    const float z = _sizeForCurrentZoomFactor(1);
    // The ring is half its band outside the frame, its stroke half a point more, and the
    // selected frame's shadow two points more.
    const float margin = std::ceil((kFrameWidth / 2 + 0.5f + kSelectedShadowBlur) * z);
    // Starts inside out, so the first corner replaces all four values.
    float box[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    uniteTurned(box, _transform(), InsetRect(_frameRect(_element->bounds()), -margin, -margin));
    return Rect(box[0], box[1], box[2] - box[0], box[3] - box[1]);
}

// Computes the area that holds the ring and the handles. Handles count whether or not they are
// drawn, so selecting an element leaves its area alone; observeValueForKeyPath therefore marks it
// for redrawing itself.
void IFEditor::_updateBounds()
{
    if (!_element)
        return;
    const Rect frame = _element->bounds();
    const AffineTransform transform = _transform();
    const Rect ring = _ringArea();
    float box[4] = {MinX(ring), MinY(ring), MaxX(ring), MaxY(ring)};
    // Grips cast a shadow of two points.
    const float shadow = std::ceil(kSelectedShadowBlur * _sizeForCurrentZoomFactor(1));
    for (int handle = 1; handle <= RotationHandle; ++handle)
        if (_hasHandle(handle))
            uniteTurned(box, transform, InsetRect(_rectForHandle(handle, frame), -shadow, -shadow));
    const Rect area(box[0], box[1], box[2] - box[0], box[3] - box[1]);
    // setBounds announces a change and rebuilds the tracking area, so it is left out when the
    // result is the same.
    if (area != _bounds)
        setBounds(area);
}

void IFEditor::updateTrackingArea()
{
    // The old area goes first, so an editor has at most one registered. The editor that made it is
    // remembered because its number can be given back only there.
    _removeTrackingArea();
    if (IFLayerEditor* editor = layerEditor()) {
        _trackingArea = editor->addTrackingAreaForEditor(this);
        _trackingAreaEditor = editor;
    }
}

void IFEditor::_removeTrackingArea()
{
    if (_trackingArea == 0)
        return;
    // The editor that made it, also once the element has left its layer.
    if (_trackingAreaEditor)
        _trackingAreaEditor->removeTrackingArea(_trackingArea);
    _trackingArea = 0;
    _trackingAreaEditor = nullptr;
}

// Compares exactly, without tolerance: the picture is reused only for an identical look. The
// whole-pixel part of the canvas offset is left out, as it changes the place and not the pixels.
bool IFEditor::DrawingKey::sameLook(const DrawingKey& other) const
{
    return bounds == other.bounds && angle == other.angle && zoom == other.zoom && flags == other.flags
           && m11 == other.m11 && m12 == other.m12 && m21 == other.m21 && m22 == other.m22
           && fractionX == other.fractionX && fractionY == other.fractionY;
}

void IFEditor::draw(QPainter& painter)
{
    if (!_element)
        return;
    // An element still without extent shows nothing until a handle is held, as during the drag
    // that gives it a size.
    if (IsEmptyRect(_element->bounds()) && _currentHandle == NoHandle)
        return;
    // Each editor keeps its last picture in device pixels and draws it again while nothing of
    // its look changed and the canvas moved by whole pixels only: the raster engine spreads
    // every antialiased fill over its thread pool, so a few hundred editors drawn shape by
    // shape cost far more than their pictures.
    const QTransform toDevice = devicePixelTransform(painter);
    // Handles show only on the selected element: the others' pictures hold the ring alone.
    const Rect drawn = _element->isSelected() ? _bounds : _ringArea();
    // The extra pixel on each side leaves room for antialiased edges.
    const QRect area = toDevice.mapRect(QRectF(drawn.origin.x, drawn.origin.y, drawn.size.width, drawn.size.height))
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1);
    if (area.isEmpty())
        return;
    // Multiplied in 64 bits, since 50000 by 50000 pixels already exceeds a 32-bit int. A very
    // large frame is drawn directly and its kept picture released, which bounds the memory each
    // editor holds.
    if (qint64(area.width()) * area.height() > kLargestDrawingPicture) {
        _drawing = {};
        _drawEditor(painter);
        return;
    }
    DrawingKey key;
    key.bounds = _element->bounds();
    key.angle = _element->angle();
    key.zoom = _sizeForCurrentZoomFactor(1);
    // Each fact gets its own bit, so any combination gives a distinct value. Whatever else changes
    // the look must be announced through _setNeedsDrawing.
    key.flags = (_element->isSelected() ? 1 : 0) | (_isEntered ? 2 : 0) | (_element->isDisabled() ? 4 : 0)
                | (_currentHandle != NoHandle ? 8 : 0) | (_element->canMove() ? 16 : 0)
                | (_element->canResize() ? 32 : 0) | (_element->canRotate() ? 64 : 0);
    key.m11 = toDevice.m11();
    key.m12 = toDevice.m12();
    key.m21 = toDevice.m21();
    key.m22 = toDevice.m22();
    // Rounding down keeps the fraction from 0 up to 1 for negative offsets too: -3.25 splits into
    // -4 and 0.75.
    const double wholeX = std::floor(toDevice.dx()), wholeY = std::floor(toDevice.dy());
    key.fractionX = toDevice.dx() - wholeX;
    key.fractionY = toDevice.dy() - wholeY;
    if (_drawing.image.isNull() || !_drawing.key.sameLook(key) || _drawingChanged) {
        _drawing.image = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        // An image is null when its memory could not be had; the editor is then drawn directly and
        // the picture tried again next time.
        if (_drawing.image.isNull()) {
            _drawing = {};
            _drawEditor(painter);
            return;
        }
        _drawing.image.fill(Qt::transparent);
        QPainter picture(&_drawing.image);
        // Device coordinates are shifted so that the area's top left corner falls on pixel (0, 0)
        // of the picture.
        picture.setTransform(toDevice * QTransform::fromTranslate(-area.x(), -area.y()));
        _drawEditor(picture);
        picture.end();
        _drawing.key = key;
        _drawing.position = area.topLeft();
        _drawing.wholeX = wholeX;
        _drawing.wholeY = wholeY;
        _drawingChanged = false;
    }
    // A picture made at offset 10.5 and drawn at 13.5 has the same fraction and is simply placed 3
    // pixels further on.
    const QPoint position = _drawing.position + QPoint(int(wholeX - _drawing.wholeX), int(wholeY - _drawing.wholeY));
    // Only the transform changes for the picture: cheaper than saving the whole state.
    const QTransform world = painter.worldTransform();
    drawAtDevicePosition(painter, _drawing.image, position);
    painter.setWorldTransform(world);
}

void IFEditor::_setNeedsDrawing()
{
    // Only marks the kept picture as stale; the canvas still has to be told separately that an
    // area needs drawing.
    _drawingChanged = true;
}

void IFEditor::_drawEditor(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on the drawing methods work on the unturned frame and share one rotation.
    _transform().concat(painter);
    const bool selected = _element->isSelected();
    // The rotation handle goes under the ring, the resize grips over it.
    if (selected)
        _drawRotateHandle(painter);
    _drawFrame(painter);
    if (selected)
        _drawResizeHandles(painter);
    painter.restore();
}

void IFEditor::_drawFrame(QPainter& painter)
{
    const float z = _sizeForCurrentZoomFactor(1);
    const Rect frame = _frameRect(_element->bounds());
    const QPainterPath outline = _shapeForRect(frame);
    const bool selected = _element->isSelected();
    const bool disabled = _element->isDisabled();

    if (_isEntered)
        painter.fillPath(outline, blackAlpha(0.25f));

    if (!disabled) {
        // The sheen along the frame's two long sides: two ovals with a vertical highlight.
        painter.save();
        // Only the fading ends of the ovals fall inside the frame. With y 0 and height 100 the
        // first spans -75 to 25: it is half white at the edge and gone at 25. The second mirrors
        // this from 75 to 100, leaving the middle clear.
        painter.setClipPath(outline, Qt::IntersectClip);
        const float x = MinX(frame), y = MinY(frame), w = Width(frame), h = Height(frame);
        for (const QRectF oval : {QRectF(x - 0.2 * w, y - 0.75 * h, 1.4 * w, h), QRectF(x - 0.2 * w, y + 0.75 * h, 1.4 * w, h)}) {
            QLinearGradient gradient(oval.left(), oval.top(), oval.left(), oval.bottom());
            gradient.setColorAt(0, whiteAlpha(0));
            gradient.setColorAt(0.5, whiteAlpha(1));
            gradient.setColorAt(1, whiteAlpha(0));
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawEllipse(oval);
        }
        painter.restore();
    }

    // The ring: a band of five points around the frame.
    const float half = kFrameWidth / 2 * z;
    const Rect outer = InsetRect(frame, -half, -half);
    QPainterPath ring = _shapeForRect(outer);
    const Rect inner = InsetRect(frame, half, half);
    // A frame narrower than the band has no inside left, so the ring becomes a filled shape.
    if (!IsEmptyRect(inner))
        ring.addPath(_shapeForRect(inner).toReversed());
    // The inner outline lies within the outer one, so the odd-even rule leaves it as a hole.
    ring.setFillRule(Qt::OddEvenFill);

    QColor ringColour = disabled ? QColor::fromRgbF(2.0f / 3, 2.0f / 3, 2.0f / 3) : QColor(Qt::black);
    ringColour.setAlphaF(selected ? 1.0f : 0.5f);
    // A selected ring gets a wide white glow, the others a thin dark edge in a single stroke, the
    // cheaper case for the many unselected ones.
    if (selected)
        drawOutlineShadow(painter, ring, Qt::white, kSelectedShadowBlur * z, 3);
    else
        drawOutlineShadow(painter, ring, blackAlpha(0.5f), kShadowBlur * z, 1);
    painter.fillPath(ring, ringColour);
    const QRectF ringBounds = qRect(outer);
    // The radius is half the diagonal, so the gradient reaches the corners. The focal point is
    // shifted off the centre by a quarter of each side, which stays within that radius.
    QRadialGradient sheen(ringBounds.center(), 0.5 * std::hypot(ringBounds.width(), ringBounds.height()),
                          QPointF(ringBounds.center().x() - 0.25 * ringBounds.width(),
                                  ringBounds.center().y() + 0.25 * ringBounds.height()));
    sheen.setColorAt(0, whiteAlpha(0.1f));
    sheen.setColorAt(0.6, whiteAlpha(0));
    sheen.setColorAt(1, whiteAlpha(0));
    painter.fillPath(ring, sheen);
    // One screen point wide at any zoom, on both edges of the ring; its outer half is the half
    // point that _ringArea allows for.
    painter.strokePath(ring, QPen(Qt::black, z));
}

void IFEditor::_drawResizeHandles(QPainter& painter)
{
    const float z = _sizeForCurrentZoomFactor(1);
    for (int handle = 1; handle <= 8; ++handle) {
        if (!_hasHandle(handle))
            continue;
        QPainterPath shadow;
        shadow.addEllipse(qRect(_rectForHandle(handle)));
        drawOutlineShadow(painter, shadow, blackAlpha(1), kSelectedShadowBlur * z, 2);
        // An eighth of a turn per handle sets the ridges across the direction of the pull: upright
        // on side handles 4 and 8, level on 2 and 6, slanting at the corners.
        _drawGripHandle(painter, handle, 45.0f * float(handle), Qt::gray);
    }
}

void IFEditor::_drawGripHandle(QPainter& painter, int handle, float degrees, const QColor& colour)
{
    const float z = _sizeForCurrentZoomFactor(1);
    const Rect r = _rectForHandle(handle);
    if (IsEmptyRect(r))
        return;
    painter.save();
    transformToRotateByDegrees(degrees, DWCenterOfRect(r)).concat(painter);
    const QRectF oval = qRect(r);
    QPainterPath ovalPath;
    ovalPath.addEllipse(oval);
    painter.fillPath(ovalPath, colour);
    // Ridges across the grip.
    const float top = MaxY(r) - z, bottom = MinY(r) + z;
    // A dark line with a light one beside it makes a ridge, repeated every three screen points. A
    // grip 10 points wide at zoom 1 has them at 1, 4 and 7 from its left edge.
    for (float x = MinX(r) + z; x <= MaxX(r) - z; x += 3 * z) {
        painter.setPen(QPen(blackAlpha(0.8f), z));
        painter.drawLine(QPointF(x, bottom), QPointF(x, top));
        painter.setPen(QPen(whiteAlpha(0.5f), z));
        painter.drawLine(QPointF(x + z, bottom), QPointF(x + z, top));
    }
    painter.strokePath(ovalPath, QPen(Qt::black, z));
    painter.restore();
}

void IFEditor::_drawRotateHandle(QPainter& painter)
{
    if (!_element->isSelected() || !_hasHandle(RotationHandle))
        return;
    const Rect r = _rectForHandle(RotationHandle);
    if (_useStdRotateHandle()) {
        const QImage& image = rotateHandleImage();
        if (image.isNull() || IsEmptyRect(r))
            return;
        // The picture's rows run down the screen: turned upright in the y-up space.
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The two steps together map y to MinY + MaxY - y, which mirrors the picture within its
        // own rectangle: for y from 100 to 120, 100 goes to 120 and back.
        painter.translate(0, MinY(r) + MaxY(r));
        painter.scale(1, -1);
        painter.drawImage(qRect(r), image);
        painter.restore();
        return;
    }
    const float z = _sizeForCurrentZoomFactor(1);
    const Point centre = DWCenterOfRect(r);
    painter.setPen(QPen(Qt::black, 4 * z));
    // The stem runs from the handle's centre back to the middle of the frame's edge, the same
    // distance that _rectForHandle placed it away.
    painter.drawLine(QPointF(centre.x, centre.y), QPointF(centre.x, centre.y - kRotationHandleDistance * z));
    _drawGripHandle(painter, RotationHandle, _angleForRotationHandle(), Qt::white);
}

// ============================================================================================
// Life in a layer
// ============================================================================================

void IFEditor::didAddElementToLayer()
{
    // The zoom and the canvas are the layer's: both count from now on.
    _updateBounds();
    // Needed even after the line above: at zoom 1 the area can come out as before, and setBounds,
    // which would register it, is then not called.
    updateTrackingArea();
}

void IFEditor::willRemoveElementFromLayer()
{
    _removeTrackingArea();
    // Must run while the element still has its layer, as the request to redraw without the
    // highlight travels through the layer's editor.
    set_isEntered(false);
}

void IFEditor::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    if (object != _element)
        return;
    // Done for all five keys, since bounds, angle and zoom each change the area.
    _updateBounds();
    // A change of look within the same area.
    if (keyPath == kIsSelectedKey || keyPath == kIsDisabledKey)
        _addDirtyRect(_bounds);
}

void IFEditor::clean()
{
    if (_clean)
        return;
    // Set before the work, so that the destructor's call after an explicit clean does not remove
    // the observers a second time.
    _clean = true;
    _removeTrackingArea();
    if (_observing && _element) {
        for (const QString& key : {kBoundsKey, kAngleKey, kIsSelectedKey, kIsDisabledKey, kZoomKeyPath})
            _element->removeObserver(this, key);
    }
    _observing = false;
}
