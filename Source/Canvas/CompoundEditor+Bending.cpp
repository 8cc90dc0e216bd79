// Bending the parts of a compound element: a compound element is never bent as a whole, so in
// the reshape assistant's bend tools the editor finds the part whose outline lies under the
// pointer (the selected part first), highlights the side or corner there, and bends, smooths,
// adds or removes corners on that part's own outline. Every change ends in the element refitting
// to its parts, so a press, its drags and the release are one undo step.
#include "Canvas/CompoundEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Foundation/DrawingContext.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwBilb.h"
#include "Model/CompoundElement.h"
#include "Model/Part.h"
#include "Model/TailPart.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <QPainter>

#include <cmath>

namespace {

void concat(QPainter& painter, const AffineTransform& t)
{
    const Point o = t.transformPoint(Point(0, 0)), x = t.transformPoint(Point(1, 0)), y = t.transformPoint(Point(0, 1));
    painter.setTransform(QTransform(qreal(x.x - o.x), qreal(x.y - o.y), qreal(y.x - o.x), qreal(y.y - o.y), qreal(o.x),
                                    qreal(o.y)),
                         true);
}

}  // namespace

// ============================================================================================
// Finding the part
// ============================================================================================

float CompoundEditor::_bilbToleranceForPart(const Part*) const
{
    return kBilbSideTolerance;
}

float CompoundEditor::_bilbParameterOnPart(const Part* part, Point editorPoint) const
{
    if (!part || !part->canBeBILBed())
        return -1;
    return findBendParameterForPoint(part->bilbablePath(), _convertPointToPart(editorPoint, part), kBilbCornerTolerance,
                                     _bilbToleranceForPart(part));
}

Part* CompoundEditor::_bilbablePartForPoint(Point editorPoint) const
{
    const CompoundElement* compound = _compoundElement();
    if (!compound)
        return nullptr;
    // The selected part first, so it wins over a part lying over it; then the element's order.
    Part* selected = selectedPart();
    if (selected && _bilbParameterOnPart(selected, editorPoint) >= 0)
        return selected;
    for (const std::shared_ptr<Part>& part : compound->parts())
        if (part.get() != selected && _bilbParameterOnPart(part.get(), editorPoint) >= 0)
            return part.get();
    return nullptr;
}

bool CompoundEditor::_pointOnBilbablePath(Point editorPoint) const
{
    return _bilbablePartForPoint(editorPoint) != nullptr;
}

void CompoundEditor::_storeBentPart(Part* part, const BezierPath& outline)
{
    CompoundElement* compound = _compoundElement();
    if (!part || !compound || outline.isEmpty())
        return;
    // A part takes its bent outline's bounds as its frame without telling anyone; told first,
    // the element records the frame too, and an undo puts the part back where it was. A tail
    // makes its frame from its outline and head, which it records itself.
    if (!dynamic_cast<TailPart*>(part) && outline.bounds() != part->frame())
        part->setFrame(outline.bounds());
    part->setBilbedPath(outline);
    compound->partDidAdjustFrame(part);
}

bool CompoundEditor::_partBendToolsApply() const
{
    return _compoundElement() && !locked() && _inBILBMode();
}

// ============================================================================================
// Hover
// ============================================================================================

void CompoundEditor::mouseMoved(const CanvasEvent& event)
{
    const Point e = convertPointToEditor(event.locationInView);
    if (_partBendToolsApply()) {
        Part* const oldPart = bilbedPart();
        const float old = bilbParameter();
        setBilbParameter(-1);
        Part* part = _bilbablePartForPoint(e);
        setBilbedPart(part);
        if (part)
            setBilbParameter(_bilbParameterOnPart(part, e));
        const float now = bilbParameter();
        // Drawn again only for another part, side or corner: sliding along one side is not.
        const bool changed = now != old ? (bilbHighlightChanged(old, now) || part != oldPart) : part != oldPart;
        if (changed) {
            recalcRedrawRect();
            setRedrawRect(redrawRect());
        }
    }
    _updateHandleMouseStatus(e);
}

// ============================================================================================
// Press, drag, release
// ============================================================================================

bool CompoundEditor::_bendModeMouseDown(Point& point, EditorHandle*, const CanvasEvent&)
{
    if (!_partBendToolsApply())
        return false;
    CompoundElement* compound = _compoundElement();
    const Point e = convertPointToEditor(point);
    if (Part* under = _bilbablePartForPoint(e))
        setSelectedPart(under);
    Part* part = selectedPart();
    if (!part || !part->canBeBILBed())
        return false;
    setBilbedPart(part);
    const float tolerance = _bilbToleranceForPart(part);
    const Point p = _convertPointToPart(e, part);
    setBilbParameter(findBendParameterForPoint(part->bilbablePath(), p, kBilbCornerTolerance, tolerance));
    const int mode = _reshapeMode();
    if (mode == ReshapeAsstEditor::kSmoothMode || mode == ReshapeAsstEditor::kAddCornerMode
        || mode == ReshapeAsstEditor::kDeleteCornerMode) {
        BezierPath changed = part->bilbablePath();
        const float parameter = bilbParameter();
        if (mode == ReshapeAsstEditor::kAddCornerMode) {
            if (compound->bilbCornersCanBeAdded())
                insertCornerPointAtBendingParameter(changed, parameter);
        } else if (mode == ReshapeAsstEditor::kDeleteCornerMode) {
            if (compound->bilbCornersCanBeRemoved())
                removeCornerPointAtBendingParameter(changed, parameter);
        } else if (isBendParameterCorner(changed, parameter)) {
            straightenCornerAtBendingParameter(changed, parameter);
        } else {
            straightenSegmentAtBendingParameter(changed, parameter);
        }
        // Stored even when nothing changed, and found again on the stored outline, so that a
        // drag bends the new corner or the straightened side.
        _storeBentPart(part, changed);
        setBilbParameter(findBendParameterForPoint(part->bilbablePath(), p, kBilbCornerTolerance, tolerance));
    }
    if (bilbParameter() < 0)
        return false;
    if (!_adjustBilbParameter())
        return true;
    // The drag starts exactly on the outline.
    const Point onOutline = pointForBendParameter(part->bilbablePath(), bilbParameter());
    point = convertPointFromEditor(_convertPointFromPart(onOutline, part));
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::BendingOutline);
    return false;
}

bool CompoundEditor::processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    Part* part = selectedPart();
    CompoundElement* compound = _compoundElement();
    if (!part || !compound || bilbParameter() < 0)
        return ElementEditor::processMouseDraggedAtPoint(point, handle, event);
    if (EditorHost* host = _host())
        host->autoscroll(event);
    if (locked())
        return true;
    const BezierPath outline = part->bilbablePath();
    Point p = point;
    if (isBendParameterCorner(outline, bilbParameter()))
        p = _snapPointForBILB(p);
    setPreviousDragPoint(p);
    const Point target = _convertPointToPart(convertPointToEditor(p), part);
    if (const std::optional<BezierPath> bent = bezierPathByBendingParameter(outline, bilbParameter(), target))
        _storeBentPart(part, *bent);
    return true;
}

void CompoundEditor::_resetBilbParameter()
{
    setBilbParameter(-1);
}

// ============================================================================================
// Drawing
// ============================================================================================

void CompoundEditor::drawBILB(QPainter& painter)
{
    const CompoundElement* compound = _compoundElement();
    if (!compound || !_partBendToolsApply())
        return;
    const float width = _bilbLineWidth();
    const QColor orange = Color::orangeColor().toQColor();
    QColor faint = orange;
    faint.setAlphaF(kBilbPartOutlineOpacity);
    const Point origin = frame().origin;
    const Part* held = bilbedPart();
    const float parameter = bilbParameter();
    for (const std::shared_ptr<Part>& part : compound->parts()) {
        if (!part->canBeBILBed())
            continue;
        const BezierPath outline = part->bilbablePath();
        if (outline.isEmpty())
            continue;
        PaintingStateSaver saver(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.translate(qreal(origin.x), qreal(origin.y));
        if (const float a = part->angle(); a != 0)
            concat(painter, transformToRotateByDegrees(a, part->center()));
        painter.strokePath(outline.toQPainterPath(), QPen(faint, qreal(width)));
        const bool isHeld = part.get() == held && parameter >= 0;
        const bool corner = isBendParameterCorner(outline, parameter);
        if (isHeld && !corner)
            if (const std::optional<BezierPath> side = bezierPathForSegmentContainingBendParameter(outline, parameter))
                painter.strokePath(side->toQPainterPath(), QPen(orange, qreal(width)));
        for (const Point& c : part->corners())
            _drawCornerMarkerAtPoint(painter, c, false);
        if (isHeld && corner)
            _drawCornerMarkerAtPoint(painter, pointForBendParameter(outline, parameter), true);
    }
}
