/*
 * Decides what a click inside a comic panel selects, which balloons belong with the panel, how the
 * active editors of its children are drawn, and how the panel and its contents follow a resize. A
 * drag on a resize handle enters through dragPanelResizeHandle, which notes the command key and
 * passes the drag to the inherited dragResizeHandle. _resizeContentsByDelta reads that note to
 * choose between scaling the contents and holding them still on the page, so the note has to be
 * written first. The click and balloon queries leave the model as it is.
 */
#include "Canvas/PanelEditor.h"

#include "Canvas/ComicView.h"
#include "Foundation/DrawingContext.h"
#include "Model/Balloon.h"
#include "Model/Panel.h"
#include "Model/Sheet.h"
#include "Model/TailPart.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Turns about the origin, not about a centre, because its caller passes a drag delta: a direction
// with a length but no position.
Point rotatedBy(Point point, float degrees)
{
    return degrees == 0 ? point : transformToRotateByDegrees(degrees, Point(0, 0)).transformPoint(point);
}

// Where a panel of the frame, turned by the degrees about its centre, puts a point of its own
// coordinates in its container's.
AffineTransform panelToContainer(const Rect& frame, float degrees)
{
    // The translation comes first because the centre of the frame is given in container
    // coordinates. Unturned, a frame at (10, 20) takes the panel's own (0, 0) to (10, 20).
    AffineTransform t = AffineTransform::translation(frame.origin.x, frame.origin.y);
    if (degrees != 0)
        t.appendTransform(transformToRotateByDegrees(degrees, DWCenterOfRect(frame)));
    return t;
}

}  // namespace

PanelEditor::PanelEditor(Element* element) : ElementEditor(element)
{
    // Redirects the resize handles present now, so that a drag on them records the command key.
    // Other handles keep the selector they had.
    for (const auto& [id, handle] : handles())
        if (_isResizeHandle(id))
            handle->setDragSelector(static_cast<EditorHandleOperation>(&PanelEditor::dragPanelResizeHandle));
}

void PanelEditor::registerEditors()
{
    registerFactory(u"Panel"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<PanelEditor>(element);
    });
}

Panel* PanelEditor::panel() const
{
    // Null when the element is not a Panel, hence the test for null in each method that uses it.
    return qobject_cast<Panel*>(element());
}

// ============================================================================================
// Click-through
// ============================================================================================

Element* PanelEditor::elementSelectedByClickOnPoint(Point sheetPoint, Editor* currentEditor, const CanvasEvent& event)
{
    Panel* p = panel();
    if (!p)
        return element();
    const std::shared_ptr<Element> hit = p->elementAtPoint(sheetPoint);
    Element* e = hit.get();
    // A click on the element being edited keeps it.
    if (e && currentEditor && currentEditor == dynamic_cast<Editor*>(e->editor().get()))
        return e;
    if (e && e->isImage()) {
        // From one picture of the panel the user goes straight to another.
        if (const auto* editing = dynamic_cast<const ElementEditor*>(currentEditor)) {
            const Element* current = editing->element();
            if (current && current->isImage() && p->indexOfElement(current) >= 0)
                return e;
        }
        // A picture that covers little of the panel is selected directly. The area is that of its
        // whole frame, parts outside the panel included, so a large picture pushed mostly out of
        // view passes on to the finer tests below.
        const Rect panelFrame = p->frame();
        const Rect pictureFrame = e->frame();
        const double panelArea = double(panelFrame.size.width) * double(panelFrame.size.height);
        if (double(pictureFrame.size.width) * double(pictureFrame.size.height) < kCoveringShare * panelArea)
            return e;
        // A single click on a covering picture tends to mean the panel, which would otherwise be
        // hard to reach. A double click skips this block and gets the picture.
        if (event.clickCount <= 1) {
            const auto& children = p->elements();
            const auto pictures = std::count_if(children.begin(), children.end(),
                                                [](const std::shared_ptr<Element>& child) { return child->isImage(); });
            // With two pictures in the panel, a single click on the covering one selects the
            // panel.
            if (pictures != 1)
                return p;
            // Area alone can mislead. In a 100 x 100 panel, a 200 x 100 picture at x = 80 has
            // twice the panel's area but shows a strip 20 wide; unless the share is below 0.2 the
            // width test fails and the picture is selected.
            const Rect visible = IntersectionRect(e->boundsOfTransformedFrame(),
                                                  Rect(0, 0, panelFrame.size.width, panelFrame.size.height));
            if (double(visible.size.width) > kCoveringShare * double(panelFrame.size.width) &&
                double(visible.size.height) > kCoveringShare * double(panelFrame.size.height))
                return p;
            return e;
        }
    }
    return e ? e : p;
}

// ============================================================================================
// Attracted balloons
// ============================================================================================

std::vector<std::shared_ptr<Element>> PanelEditor::determineAttractedElements()
{
    std::vector<std::shared_ptr<Element>> attracted;
    Panel* p = panel();
    Sheet* sheet = p ? p->sheet() : nullptr;
    if (!sheet)
        return attracted;
    for (const std::shared_ptr<Element>& candidate : sheet->elements()) {
        const auto* balloon = dynamic_cast<const Balloon*>(candidate.get());
        if (!balloon)
            continue;
        const auto tail = std::dynamic_pointer_cast<TailPart>(balloon->firstPartOfClass(TailPart::staticMetaObject));
        if (!tail)
            continue;
        // The tail's tip on the sheet.
        Point tip = tail->convertPointFromPart(tail->head());
        // The origin is added before the turn because the balloon is turned about its centre on
        // the sheet. An unturned balloon at (100, 50) with its tip at (30, 80) inside it gives
        // (130, 130).
        const Point origin = balloon->frame().origin;
        tip = Point(tip.x + origin.x, tip.y + origin.y);
        if (const float degrees = balloon->angle(); degrees != 0)
            tip = transformToRotateByDegrees(degrees, balloon->center()).transformPoint(tip);
        // Without a view the overlap test below is skipped, and lying inside this panel is enough.
        if (!p->containsPoint(tip))
            continue;
        // Another panel over the tip takes the balloon.
        if (view() && view()->contextAtPointInView(view()->convertPointFromSheet(tip, sheet)) != p)
            continue;
        attracted.push_back(candidate);
    }
    return attracted;
}

// ============================================================================================
// Sub-editors
// ============================================================================================

void PanelEditor::drawSubeditors(QPainter& painter)
{
    Panel* p = panel();
    if (!p)
        return;
    // Each element editor places itself in its container from the sheet's coordinates.
    PaintingStateSaver saver(painter);
    // A copy of the list, which keeps the children alive and the loop valid while the editors
    // draw.
    const std::vector<std::shared_ptr<Element>> children = p->elements();

    for (const std::shared_ptr<Element>& child : children) {
        const auto editor = std::dynamic_pointer_cast<Editor>(child->editor());
        if (!editor || editor->editingState() == kIdle)
            continue;
        // Each editor gets its own saved state, so a transform or pen it sets does not reach the
        // next one.
        PaintingStateSaver childSaver(painter);
        editor->draw(painter);
    }
}

// ============================================================================================
// Resizing
// ============================================================================================

bool PanelEditor::dragPanelResizeHandle(EditorHandle* handle, Point point, const CanvasEvent& event)
{
    // Read again on each call, so pressing or releasing command during a drag changes the mode
    // from the next call on.
    _keepContentsInPlace = event.command();
    return dragResizeHandle(handle, point, event);
}

Size PanelEditor::_calculateScaleFromOldFrame(const Rect& oldFrame, const Rect& newFrame)
{
    // An empty old frame would mean dividing by zero, so the contents keep their size.
    if (oldFrame.size.width <= 0 || oldFrame.size.height <= 0)
        return Size(1, 1);
    const float sx = newFrame.size.width / oldFrame.size.width;
    const float sy = newFrame.size.height / oldFrame.size.height;
    // Once either side is below the minimum, a resize that shrinks either axis leaves the contents
    // alone on both, so they are not squeezed to nothing. Above it, 200 x 100 becoming 100 x 100
    // gives (0.5, 1).
    if ((newFrame.size.width < kMinimumContentsSize || newFrame.size.height < kMinimumContentsSize) &&
        (sx < 1.0f || sy < 1.0f))
        return Size(1, 1);
    return Size(sx, sy);
}

// Gives the place on the page of a point of the unturned frame, once the frame is turned about its
// own centre.
Point PanelEditor::_turnedPoint(Point point, const Rect& frame) const
{
    const float degrees = angle();
    return degrees == 0 ? point : transformToRotateByDegrees(degrees, DWCenterOfRect(frame)).transformPoint(point);
}

Point PanelEditor::_anchorOnFrame(const Rect& f, int32_t oppositeID, bool centred) const
{
    return centred ? DWCenterOfRect(f) : _pointOfRectForResizeHandle(oppositeID, f, DWCenterOfRect(f));
}

void PanelEditor::_resizeContentsByDelta(Point delta, Point, EditorHandle* handle, bool preserveAspectRatio,
                                         bool aroundCenter)
{
    Panel* p = panel();
    if (!p || !handle || p->locked() || !_isResizeHandle(handle->handleID()))
        return;
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);

    const bool inPlace = _keepContentsInPlace;
    const std::vector<std::shared_ptr<Element>> children = p->elements();
    // One child that must keep its proportions makes the whole panel keep its own, since uneven
    // scaling would distort that child. Contents held in place are not scaled, so they impose
    // nothing.
    bool keep = preserveAspectRatio;
    if (!inPlace && std::any_of(children.begin(), children.end(),
                                [](const std::shared_ptr<Element>& child) { return child->maintainAspectRatio(); }))
        keep = true;

    // The delta in the panel's unturned frame; a centred resize moves both sides.
    Point d = rotatedBy(delta, -(angle() + contextAngle()));
    // A pull of 10 points has to add 20 to the size, 10 on either side of the fixed centre.
    if (aroundCenter)
        d = Point(d.x * 2, d.y * 2);
    // Taken while there is none yet, so that later steps share one ratio instead of deriving it
    // from a frame already resized.
    if (originalAspectRatio() <= 0)
        setOriginalAspectRatio(aspectRatio());

    const Rect old = p->frame();
    Rect resized = _resizeElementRect(old, d, handle);
    if (keep && originalAspectRatio() > 0)
        resized = _rectFromRect(resized, originalAspectRatio(), handle, d);
    // Limited before the anchor is computed, so that the correction below fits the final size.
    resized.size.width = std::min(resized.size.width, maxWidth());
    resized.size.height = std::min(resized.size.height, maxHeight());
    // The anchor (the opposite handle or the centre) stays where it is on the page.
    const int32_t opposite = _oppositeOfResizeHandle(handle->handleID());
    // A new size moves the centre of the turn, and with it the opposite side. Take a frame 100
    // wide at x = 0, turned by 180 degrees and widened to 120: its left side goes from x = 100 to
    // 120 on the page, so the origin becomes -20.
    const Point before = _turnedPoint(_anchorOnFrame(old, opposite, aroundCenter), old);
    const Point after = _turnedPoint(_anchorOnFrame(resized, opposite, aroundCenter), resized);
    Rect placed = resized;
    placed.origin = Point(resized.origin.x + before.x - after.x, resized.origin.y + before.y - after.y);
    if (EqualRects(placed, old))
        return;

    // The contents: scaled with the panel about its top-left corner, or given the inverse of
    // the panel's change of placement so that they stay exactly where they were on the page.
    AffineTransform contents;
    if (inPlace) {
        // The new placement inverted after the old one; both turn alike, so it is a translation.
        const float degrees = angle();
        const std::optional<AffineTransform> back = panelToContainer(placed, degrees).inverted();
        if (!back)
            return;
        // The shift is the old top-left corner seen from the new placement. An unturned panel
        // whose left edge moves from x = 100 to 80 gives (20, 0): the children move 20 to the
        // right inside it and stay put on the page.
        const Point shift = back->transformPoint(panelToContainer(old, degrees).transformPoint(Point(0, 0)));
        contents = AffineTransform::translation(shift.x, shift.y);
    } else {
        const Size scale = _calculateScaleFromOldFrame(old, resized);
        contents = AffineTransform::scaling(scale.width, scale.height);
    }

    // The early returns all lie above this call, so each announced change is also carried out and
    // closed by _didChangeElementFrameToRect.
    _willChangeElementFrameToRect(placed);
    p->setFrame(placed);
    // A resize never turns the panel, so the contents kept in place only move: their sizes and
    // turns stay exactly as they are.
    const bool moveOnly = contents.m11 == 1 && contents.m12 == 0 && contents.m21 == 0 && contents.m22 == 1;
    if (!contents.isIdentity())
        for (const std::shared_ptr<Element>& child : children) {
            // A locked child keeps its frame in panel coordinates, so it moves along with the
            // panel's corner even when the others are held in place.
            if (child->locked())
                continue;
            if (moveOnly) {
                const Point o = child->frame().origin;
                child->setFrameOrigin(Point(o.x + contents.tX, o.y + contents.tY));
            } else {
                child->transformElement(contents);
            }
        }
    _didChangeElementFrameToRect(placed);
}

void PanelEditor::moveContentsToPanel(ElementContext*) {}

REGISTER_OBJECT_TYPE(PanelEditor);
