// Conversions between the canvas's coordinates, a sheet's and a container's, and the questions
// of what lies under a point of the canvas.
#include "Canvas/ComicView.h"

#include "Model/Element.h"
#include "Model/CompoundElement.h"
#include "Model/ElementContext.h"
#include "Model/Part.h"
#include "Model/Sheet.h"
#include "Platform/Core/Log.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Only x changes, because sheets stand side by side with their tops at y = 0. With a sheet
// starting at 620, canvas x 700 becomes 80 on the sheet.
Point ComicView::_convertPointToSheetAtIndex(Point point, qsizetype index) const
{
    return Point(point.x - _originXOfSheetAtIndex(index), point.y);
}

Point ComicView::_convertPointFromSheetAtIndex(Point point, qsizetype index) const
{
    return Point(point.x + _originXOfSheetAtIndex(index), point.y);
}

Rect ComicView::_convertRectToSheetAtIndex(const Rect& rect, qsizetype index) const
{
    // Moving the origin is enough: canvas and sheet use the same scale, so the size carries over.
    return Rect(_convertPointToSheetAtIndex(rect.origin, index), rect.size);
}

Rect ComicView::_convertRectFromSheetAtIndex(const Rect& rect, qsizetype index) const
{
    return Rect(_convertPointFromSheetAtIndex(rect.origin, index), rect.size);
}

Point ComicView::convertPointToSheet(Point point, const Sheet* sheet) const
{
    // The index is passed on as found, with no test for a sheet that isn't in the comic, so
    // callers must give one that is; drawableRectForSheet below does make that test.
    return _convertPointToSheetAtIndex(point, _indexOfSheet(sheet));
}

Point ComicView::convertPointFromSheet(Point point, const Sheet* sheet) const
{
    return _convertPointFromSheetAtIndex(point, _indexOfSheet(sheet));
}

Rect ComicView::convertRectToSheet(const Rect& rect, const Sheet* sheet) const
{
    return _convertRectToSheetAtIndex(rect, _indexOfSheet(sheet));
}

Rect ComicView::convertRectFromSheet(const Rect& rect, const Sheet* sheet) const
{
    return _convertRectFromSheetAtIndex(rect, _indexOfSheet(sheet));
}

Rect ComicView::drawableRectForSheet(const Sheet* sheet) const
{
    const qsizetype index = _indexOfSheet(sheet);
    return index < 0 ? ZeroRect : _drawableRectForSheetAtIndex(index);
}

// The gap between two sheets is split in the middle, so neighbouring bands meet without a hole. A
// sheet drawn from 620 to 1220 with gaps of 20 on both sides gets 610 to 1230. The first and last
// bands run out to the view's bounds, and the extra point on the right and at the bottom takes in
// points exactly on those edges.
Rect ComicView::_clickableRectForSheetAtIndex(qsizetype index) const
{
    const qsizetype count = _countOfSheets();
    const std::shared_ptr<Sheet> sheet = _sheetAtIndex(index);
    if (!sheet)
        return ZeroRect;
    const Rect b = bounds();
    const Rect drawable = _drawableRectForSheetAtIndex(index);
    float left = MinX(b);
    if (index > 0)
        left = MinX(drawable) - _delegate->spaceAfterSheet(_sheetAtIndex(index - 1).get()) / 2;
    float right = MaxX(b) + 1;
    if (index < count - 1)
        right = MaxX(drawable) + _delegate->spaceAfterSheet(sheet.get()) / 2;
    return Rect(left, MinY(b), right - left, Height(b) + 1);
}

std::shared_ptr<Sheet> ComicView::sheetAtPointInView(Point point) const
{
    const qsizetype count = _countOfSheets();
    if (count == 0)
        return nullptr;
    const Rect b = bounds();
    // A point outside the bounds is pulled to the nearest edge, so a drag that leaves the canvas
    // still finds a sheet.
    const Point p(std::clamp(point.x, MinX(b), MaxX(b)), std::clamp(point.y, MinY(b), MaxY(b)));
    // Every band spans the bounds' height (and one more point), so only x decides; the bands
    // are walked in index order with the left edges summed on the way, and the last band that
    // holds the point wins.
    if (p.y < MinY(b) || p.y >= MaxY(b) + 1)
        return nullptr;
    std::shared_ptr<Sheet> found;
    float leftEdge = 0;
    float afterPrevious = 0;
    for (qsizetype i = 0; i < count; ++i) {
        std::shared_ptr<Sheet> sheet = _delegate->sheetAtIndex(i);
        // A missing sheet adds neither width nor gap to the running left edge.
        if (!sheet)
            continue;
        const float width = sheet->size().width;
        const float after = _delegate->spaceAfterSheet(sheet.get());
        // With sheets 600 wide and gaps of 20, the first band ends at 600 + 10 = 610 and the
        // second starts at 620 - 10 = 610. The left edge is inclusive and the right one is not, so
        // x = 610 belongs to the second sheet.
        const float bandLeft = i == 0 ? MinX(b) : leftEdge - afterPrevious / 2;
        const float bandRight = i == count - 1 ? MaxX(b) + 1 : leftEdge + width + after / 2;
        if (p.x >= bandLeft && p.x < bandRight)
            found = sheet;
        else if (bandLeft > p.x)
            break;  // later bands lie further right
        // Both sums are updated only after the band test, which needs the left edge of this sheet
        // and the gap before it.
        leftEdge += width + after;
        afterPrevious = after;
    }
    return found;
}

// Finds the topmost panel under the point, or the sheet itself when no panel is hit. The result is
// a raw pointer that doesn't keep the panel or sheet alive.
ElementContext* ComicView::contextAtPointInView(Point point) const
{
    const std::shared_ptr<Sheet> sheet = sheetAtPointInView(point);
    if (!sheet)
        return nullptr;
    const Point onSheet = convertPointToSheet(point, sheet.get());
    const std::vector<std::shared_ptr<Element>>& elements = sheet->elements();
    // Elements are stored back to front, so the walk runs backwards and the first hit is the one
    // on top. The quick bounds test is widened by one point on each side, which leaves points on
    // the very edge to the exact shape test.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        Element* element = it->get();
        if (!element->isPanel())
            continue;
        // The turned frame's bounds first: most panels are nowhere near the point.
        if (!PointInRect(onSheet, InsetRect(element->boundsOfRotatedFrame(), -1, -1)))
            continue;
        if (element->containsPointInShape(onSheet))
            if (auto* panel = qobject_cast<ElementContext*>(element))
                return panel;
    }
    return sheet.get();
}

Rect ComicView::convertElementFrameToView(const Element* element) const
{
    if (!element)
        return ZeroRect;
    const ElementContext* context = element->context();
    // An element can be its own context; its frame is then taken as it stands, since converting it
    // would add its own offset.
    const Rect onSheet = context && context != element ? context->convertElementFrameToSheet(*element)
                                                       : element->frame();
    return convertRectFromSheet(onSheet, element->sheet());
}

Rect ComicView::convertElementRedrawRectToView(const Element* element) const
{
    if (!element)
        return ZeroRect;
    Rect rect = element->redrawRect();
    // Only the origin goes through the context; the size of the redraw rectangle is kept.
    if (const ElementContext* context = element->context(); context && context != element)
        rect.origin = context->convertPointFromContextToSheet(rect.origin);
    return convertRectFromSheet(rect, element->sheet());
}

Rect ComicView::convertPartFrameToView(const Part* part) const
{
    const CompoundElement* compound = part ? part->compound() : nullptr;
    if (!compound)
        return ZeroRect;
    // A part's frame is relative to its compound, so the compound's origin is first brought to the
    // sheet and then added. A part at (5, 5) in a compound whose origin on the sheet is (120, 60),
    // on a sheet starting at 620, ends up at (745, 65) on the canvas.
    Point origin = compound->frame().origin;
    if (const ElementContext* context = compound->context(); context && !context->isSheet())
        origin = context->convertPointFromContextToSheet(origin);
    const Rect frame = part->frame();
    return convertRectFromSheet(Rect(frame.origin.x + origin.x, frame.origin.y + origin.y, frame.size.width,
                                     frame.size.height),
                                compound->sheet());
}

void ComicView::convertElement(Element* element, ElementContext* toContext, Point)
{
    if (!element || !toContext || !_delegate) {
        logFailure(u"ComicView: element not moved: no element, context or document"_s);
        return;
    }
    const Sheet* targetSheet = toContext->sheet();
    // Both checks come before the first change, so a refused move leaves the element where it was.
    if (_indexOfSheet(targetSheet) < 0) {
        logFailure(u"ComicView: element not moved: the target is on no sheet of the comic"_s);
        return;
    }
    // The place on the canvas has to be measured before moveElement, because it is worked out from
    // the element's present context and sheet.
    const Rect inView = convertElementFrameToView(element);
    Rect rect = convertRectToSheet(inView, targetSheet);
    rect.origin = toContext->convertPointFromSheetToContext(rect.origin);
    _delegate->moveElement(element, toContext, false);
    // Set after the move, in the new context's coordinates, so the element stays at the same spot
    // on the canvas although its container has changed.
    element->setFrame(rect);
}

bool ComicView::userAcceptsDropOfImage(Element* element, Element* onPanel, int* replacedIndex)
{
    // Without a delegate the drop is refused and replacedIndex is left untouched.
    return _delegate && _delegate->userAcceptsDropOfImage(element, onPanel, replacedIndex);
}

Point ComicView::adjustProposedDelta(Point delta, const Element*) const
{
    return delta;
}
