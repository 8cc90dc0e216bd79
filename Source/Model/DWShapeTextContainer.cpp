/*
 * Turns a proposed line rectangle into the piece of it that text may fill. Setting an outline
 * flattens it once into plain polygons; cutting a line then walks along it in fixed steps and
 * tests the top and bottom corners against those polygons. Without an outline the proposal is
 * simply clipped to the container size. Changes of outline, margin or size raise a generation
 * number that marks earlier layouts as stale. The last shaped answer is kept between calls, so a
 * line request can depend on the one before it.
 */
#include "Model/DWShapeTextContainer.h"

#include "Platform/Core/Log.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// No outline counts as unbounded: FLT_MAX in both directions, like the default container size.
Size sizeOfShape(const std::optional<BezierPath>& shape)
{
    return shape ? shape->bounds().size : Size(FLT_MAX, FLT_MAX);
}

// The winding number of the closed polygon around the point.
int winding(const QPolygonF& polygon, double x, double y)
{
    int count = 0;
    const qsizetype n = polygon.size();
    for (qsizetype i = 0, j = n - 1; i < n; j = i++) {
        const QPointF& a = polygon[j];
        const QPointF& b = polygon[i];
        // An edge counts only when the point lies to its left. Its ends are half-open in y, so a
        // corner shared by two edges is not counted twice. In the square (0,0) (10,0) (10,10)
        // (0,10) the point (5,5) counts only the edge at x = 10 and gets 1. Points on this
        // square's top and left sides come out inside, those on its bottom and right sides
        // outside.
        if (a.y() <= y) {
            if (b.y() > y && (b.x() - a.x()) * (y - a.y()) - (x - a.x()) * (b.y() - a.y()) > 0)
                ++count;
        } else if (b.y() <= y && (b.x() - a.x()) * (y - a.y()) - (x - a.x()) * (b.y() - a.y()) < 0) {
            --count;
        }
    }
    return count;
}

}

DWShapeTextContainer::DWShapeTextContainer(Size containerSize) : _containerSize(containerSize)
{
}

void DWShapeTextContainer::setShape(const std::optional<BezierPath>& path)
{
    // Compared with the outline as given: the kept one is flattened, so a curved outline would
    // never match it and every layout would start again.
    if (path.has_value() == _sourceShape.has_value()
        && (!path || (path->windingRule() == _sourceShape->windingRule() && path->hasSameElements(*_sourceShape))))
        return;
    const Size oldSize = sizeOfShape(_shape);
    const Size newSize = sizeOfShape(path);
    if (oldSize != newSize)
        setContainerSize(newSize);
    _polygons.clear();
    // A different outline of the same size skips setContainerSize, so the generation has to rise
    // here as well.
    ++_generation;
    _sourceShape = path;
    if (!path) {
        _shape.reset();
        return;
    }
    // Flattened on a copy at the container's own flatness: the process-wide default is shared
    // with drawing threads and stays untouched.
    BezierPath source(*path);
    source.setFlatness(kShapeTextContainerFlatness);
    _shape = source.bezierPathByFlatteningPath();
    _evenOdd = _shape->windingRule() == WindingRule::EvenOdd;
    QPolygonF current;
    Point points[3];
    for (int i = 0; i < _shape->elementCount(); ++i) {
        switch (_shape->elementAtIndex(i, points)) {
        case BezierPathElement::MoveTo:
            // A new subpath starts. The one collected so far is kept only with three or more
            // points, since fewer enclose no area.
            if (current.size() > 2)
                _polygons.push_back(current);
            current = QPolygonF();
            current << points[0].toQPointF();
            break;
        case BezierPathElement::LineTo:
            current << points[0].toQPointF();
            break;
        case BezierPathElement::CurveTo:  // none after flattening; the end point keeps it closed
            current << points[2].toQPointF();
            break;
        // Nothing to add: winding joins the last point to the first, which also closes a subpath
        // left open.
        case BezierPathElement::ClosePath:
            break;
        }
    }
    // No MoveTo follows the last subpath, so it is stored here.
    if (current.size() > 2)
        _polygons.push_back(current);
}

void DWShapeTextContainer::setMargin(float margin)
{
    if (margin == _margin)
        return;
    _margin = margin;
    // setContainerSize below raises the generation again, so one call adds two: compare
    // generations for difference, not as a number of calls.
    ++_generation;
    setLineFragmentPadding(margin);
    setContainerSize(sizeOfShape(_shape));
}

void DWShapeTextContainer::setContainerSize(Size size)
{
    // The kept answer was cut for the old geometry and must not be handed out again.
    _previousResult = Rect();
    _containerSize = size;
    ++_generation;
}

bool DWShapeTextContainer::containsPoint(Point point)
{
    if (!_shape)
        return PointInRect(point, Rect(Point(0, 0), _containerSize));
    if (_shape->isEmpty() || _polygons.empty()) {
        // Every probe of a layout would ask again: one line per pass is enough.
        if (!std::exchange(_warnedEmptyShapeThisPass, true))
            logFailure(u"Warning: DWShapeTextContainer.cpp:%1 containsPoint : empty shape = %2"_s.arg(__LINE__).arg(
                _shape->isEmpty() ? u"(empty path)"_s : StringFromRect(_shape->bounds())));
        return false;
    }
    int total = 0;
    for (const QPolygonF& polygon : _polygons) {
        const int w = winding(polygon, point.x, point.y);
        // Under even-odd a point inside both an outer ring and an inner one totals 2 and is
        // outside. Under non-zero the signs matter: rings in opposite directions give 1 - 1 = 0, a
        // hole, while rings in the same direction give 2, inside.
        total += _evenOdd ? std::abs(w) : w;
    }
    return _evenOdd ? (total % 2) != 0 : total != 0;
}

Rect DWShapeTextContainer::_rectangularLineFragment(const Rect& proposed) const
{
    const Rect bounds(Point(0, 0), _containerSize);
    const Rect line = IntersectionRect(proposed, bounds);
    // A line that would be clipped in height is refused whole: at y = 90 with height 20 in a
    // container 100 high, only 10 remain, so the answer is the zero rectangle.
    if (IsEmptyRect(line) || line.size.height < proposed.size.height)
        return Rect();
    return line;
}

Rect DWShapeTextContainer::lineFragmentRectForProposedRect(const Rect& proposed, LineSweepDirection sweep,
                                                           LineMovementDirection movement, Rect* remainingRect)
{
    if (remainingRect)
        *remainingRect = Rect();
    if (!_shape)
        return _rectangularLineFragment(proposed);
    if (sweep != LineSweepDirection::Right || movement != LineMovementDirection::Down)
        logFailure(u"Weird direction : %1 %2"_s.arg(int(sweep)).arg(int(movement)));

    const Rect bounds = _shape->bounds();
    // Only the top and bottom margins come off here; the width stays full because the side margins
    // are the line fragment padding.
    const Rect inner(bounds.origin.x, bounds.origin.y + _margin, bounds.size.width,
                     bounds.size.height - 2 * _margin);
    const float y = std::max(proposed.origin.y, MinY(inner));

    // A taller proposal at the place of the last answer gets that answer back without a new scan:
    // after (0, 40, 99, 20), a proposal at (0, 40) of height 24 still receives height 20. An equal
    // or smaller height is cut anew.
    if (!IsEmptyRect(_previousResult) && _previousResult.origin == Point(proposed.origin.x, y)
        && proposed.size.height > _previousResult.size.height)
        return _previousResult;

    Rect answer = _cutLine(proposed, y, inner);
    if (IsEmptyRect(answer))
        answer = Rect();
    _previousResult = answer;
    return answer;
}

Rect DWShapeTextContainer::_cutLine(const Rect& proposed, float startY, const Rect& inner)
{
    // A span too narrow for text moves the proposal down by one step; the loop ends at the
    // bottom, where the proposal no longer fits.
    for (float y = startY;; y += kShapeTextContainerScanStep) {
        const Rect r = IntegralRect(
            IntersectionRect(Rect(proposed.origin.x, y, proposed.size.width, proposed.size.height), inner));
        if (IsEmptyRect(r) || proposed.size.height > r.size.height)
            return Rect();
        const float top = MinY(r), bottom = MaxY(r);
        float left = MinX(r);
        float budget = r.size.width;
        // The budget stops the search once 10 points or less of the proposal remain, even if no
        // inside place was found. The right scan then ends at once, the width is -1 and the next y
        // is tried.
        while (!(containsPoint(Point(left, top)) && containsPoint(Point(left, bottom)))
               && budget > kShapeTextContainerMinimumLineWidth) {
            left += kShapeTextContainerScanStep;
            budget -= kShapeTextContainerScanStep;
        }
        // The right edge runs until a corner leaves the outline, whatever the proposed width. In a
        // square from 0 to 100, a line starting at 0 stops at 100, the first place outside, and is
        // 99 wide after the step back by 1.
        float right = left;
        while (containsPoint(Point(right, top)) && containsPoint(Point(right, bottom)))
            right += kShapeTextContainerScanStep;
        right -= 1;
        const float width = right - left;
        if (width > kShapeTextContainerMinimumLineWidth)
            return Rect(left, top, width, r.size.height);
    }
}
