// Outline bending: while the reshape assistant holds a bend tool, the element editor highlights
// the side or corner of the outline under the pointer and bends, smooths, adds or removes
// corners there. The place on the outline is the path library's bend parameter; every change
// goes through the element's hand-bent outline and frame, so a press, its drags and the release
// are one undo step.
#include "Canvas/ElementEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DrawingContext.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwBilb.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QImage& cornerMarkerImage()
{
    static const QImage image = applicationImageNamed(u"handle_orange"_s);
    return image;
}

}  // namespace

// ============================================================================================
// Tool state
// ============================================================================================

int ElementEditor::_reshapeMode() const
{
    const ReshapeAsstEditor* assistant = reshapeAssistant();
    return assistant ? assistant->mode() : 0;
}

bool ElementEditor::_inBILBMode() const
{
    const ReshapeAsstEditor* assistant = reshapeAssistant();
    return assistant && assistant->inBILBMode();
}

bool ElementEditor::_bendToolsApply() const
{
    const Element* e = element();
    return e && !e->locked() && e->canBeBILBed() && _inBILBMode();
}

bool ElementEditor::_pointOnBilbablePath(Point editorPoint) const
{
    Element* e = element();
    if (!e || !e->canBeBILBed())
        return false;
    return findBendParameterForPoint(e->_outlinePath(), editorPoint, kBilbCornerTolerance, kBilbSideTolerance) >= 0;
}

bool ElementEditor::bilbHighlightChanged(float oldParameter, float newParameter)
{
    if (oldParameter == newParameter)
        return false;
    const bool oldCorner = std::trunc(oldParameter) == oldParameter;
    const bool newCorner = std::trunc(newParameter) == newParameter;
    return oldCorner != newCorner || std::trunc(oldParameter) != std::trunc(newParameter);
}

// ============================================================================================
// Hover
// ============================================================================================

void ElementEditor::mouseMoved(const CanvasEvent& event)
{
    const Point e = convertPointToEditor(event.locationInView);
    const float old = _bilbParameter;
    _bilbParameter = -1;
    if (_bendToolsApply())
        _bilbParameter = findBendParameterForPoint(element()->_outlinePath(), e, kBilbCornerTolerance,
                                                   kBilbSideTolerance);
    if (bilbHighlightChanged(old, _bilbParameter)) {
        // Only a new side or corner is drawn again; sliding along one side is not.
        recalcRedrawRect();
        updateTrackingArea();
        invalidateCursorRects();
        setRedrawRect(redrawRect());
    }
    _updateHandleMouseStatus(e);
}

// ============================================================================================
// Press and drag
// ============================================================================================

bool ElementEditor::processMouseDownAtPoint(Point point, const CanvasEvent& event)
{
    _bilbParameter = -1;
    return Editor::processMouseDownAtPoint(point, event);
}

void ElementEditor::_storeBentOutline(const BezierPath& outline)
{
    Element* e = element();
    if (!e || outline.isEmpty())
        return;
    e->setBilbedPath(outline);
    e->setFrame(outline.bounds());
}

bool ElementEditor::processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    Point p = point;
    if (_bendToolsApply()) {
        Element* e = element();
        const Point ep = convertPointToEditor(point);
        const BezierPath outline = e->_outlinePath();
        _bilbParameter = findBendParameterForPoint(outline, ep, kBilbCornerTolerance, kBilbSideTolerance);
        const int mode = _reshapeMode();
        if (mode == ReshapeAsstEditor::kBendMode) {
            if (_bilbParameter >= 0) {
                // The drag starts exactly on the outline, so the first step bends by the motion.
                p = convertPointFromEditor(pointForBendParameter(outline, _bilbParameter));
                DrawingContext::sharedDrawingContext()->setState(DrawingContext::BendingOutline);
            }
        } else {
            BezierPath changed = outline;
            const bool corner = isBendParameterCorner(changed, _bilbParameter);
            if (mode == ReshapeAsstEditor::kSmoothMode) {
                if (corner)
                    straightenCornerAtBendingParameter(changed, _bilbParameter);
                else
                    straightenSegmentAtBendingParameter(changed, _bilbParameter);
            } else if (mode == ReshapeAsstEditor::kAddCornerMode) {
                if (e->bilbCornersCanBeAdded())
                    insertCornerPointAtBendingParameter(changed, _bilbParameter);
            } else if (mode == ReshapeAsstEditor::kDeleteCornerMode) {
                if (e->bilbCornersCanBeRemoved())
                    removeCornerPointAtBendingParameter(changed, _bilbParameter);
            }
            // Stored whatever happened, and found again, so that a drag bends the new corner or
            // the straightened side.
            _storeBentOutline(changed);
            _bilbParameter = findBendParameterForPoint(changed, ep, kBilbCornerTolerance, kBilbSideTolerance);
        }
    }
    return Editor::processMouseDownAtPoint(p, handle, event);
}

bool ElementEditor::processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    Element* e = element();
    if (_bilbParameter < 0 || !e || !e->canBeBILBed())
        return Editor::processMouseDraggedAtPoint(point, handle, event);
    if (EditorHost* host = _host())
        host->autoscroll(event);
    if (e->locked())
        return true;
    const BezierPath outline = e->_outlinePath();
    Point p = point;
    if (isBendParameterCorner(outline, _bilbParameter))
        p = _snapPointForBILB(p);
    setPreviousDragPoint(p);
    // The parameter stays: a side goes on bending at the same place of its segment.
    if (const std::optional<BezierPath> bent = bezierPathByBendingParameter(outline, _bilbParameter,
                                                                              convertPointToEditor(p)))
        _storeBentOutline(*bent);
    return true;
}

Point ElementEditor::_snapPointForBILB(Point point)
{
    const Point q = previousDragPoint().value_or(point);
    const Point d(point.x - q.x, point.y - q.y);
    EditorHost* host = _host();
    if (!host || !guideDragging())
        return point;
    // The guides and the grid move a point by a delta: the corner is where the last step left it
    // (the previous drag point), so that point goes with the step's delta. Handing them the
    // pointer itself would snap a point one step too far and leave the corner off the line.
    const Point s = host->smartGuideDragOfPoint(q, d).value_or(d);
    const Point g = host->gridDragOfPoint(q, d, Point(0, 0)).value_or(d);
    const Point snapped = composeSnappedDelta(d, s, g);
    return Point(q.x + snapped.x, q.y + snapped.y);
}

// ============================================================================================
// Drawing and cursors
// ============================================================================================

float ElementEditor::_bilbLineWidth() const
{
    const float scale = view() ? view()->screenScale() : 1.0f;
    return scale > 1 ? kBilbLineWidth / scale : kBilbLineWidth;
}

void ElementEditor::drawBILB(QPainter& painter)
{
    Element* e = element();
    if (!e || !isEditing() || !_bendToolsApply())
        return;
    const BezierPath outline = e->_outlinePath();
    if (outline.isEmpty())
        return;
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    const float width = _bilbLineWidth();
    QColor orange = Color::orangeColor().toQColor();
    QColor faint = orange;
    faint.setAlphaF(kBilbOutlineOpacity);
    painter.strokePath(outline.toQPainterPath(), QPen(faint, qreal(width)));
    const bool corner = isBendParameterCorner(outline, _bilbParameter);
    if (_bilbParameter >= 0 && !corner)
        if (const std::optional<BezierPath> side = bezierPathForSegmentContainingBendParameter(outline, _bilbParameter))
            painter.strokePath(side->toQPainterPath(), QPen(orange, qreal(width)));
    for (const Point& c : e->corners())
        _drawCornerMarkerAtPoint(painter, c, false);
    if (_bilbParameter >= 0 && corner)
        _drawCornerMarkerAtPoint(painter, pointForBendParameter(outline, _bilbParameter), true);
}

void ElementEditor::_drawCornerMarkerAtPoint(QPainter& painter, Point point, bool selected)
{
    const QImage& image = cornerMarkerImage();
    if (image.isNull())
        return;
    const Size pixels(float(image.width()), float(image.height()));
    const Size size = view() ? view()->scaleSizeToScreen(pixels) : pixels;
    const Rect r = DWMakeRectFromCenterAndSize(point, size);
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(selected ? 1.0 : 0.6);
    painter.drawImage(QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height)), image);
}

void ElementEditor::addCursorRects()
{
    Editor::addCursorRects();
    if (!isEditing() || _reshapeMode() == 0)
        return;
    const ReshapeAsstEditor* assistant = reshapeAssistant();
    if (assistant)
        _addCursorRect(boundsOfRectFromEditor(redrawRect(), center()), assistant->cursor());
}
