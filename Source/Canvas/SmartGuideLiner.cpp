/*
 * Corrects a proposed drag movement so that a point or rectangle lines up with its container, a
 * manual line, a neighbour or an even gap. Each step hides the previous guides, picks the
 * container, turns the movement into its axes, runs a chain of tests per axis that stops at the
 * first success, and turns the result back. Edge tests end in one shared detector, while the
 * spacing tests compare gaps instead. The kept container is shared state: guide rectangles are
 * stored in its coordinates and redraws convert through it, so old guides must be cleared before
 * it changes and new ones set after.
 */
#include "Canvas/SmartGuideLiner.h"

#include "Canvas/Array+ElementExtras.h"
#include "Canvas/ComicView.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/Page.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"


#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// Compared as a plain number with the editor's editingState() in _contextForPoint, so the two must
// stay in step.
constexpr int kEditingStateEditing = 2;

// Keeps the list's order, which matters because the detector takes the first match. An entry that
// does not convert to a number becomes 0 and so acts as a line at 0.
std::vector<float> guidePositions(const QVariantList& list)
{
    std::vector<float> positions;
    positions.reserve(size_t(list.size()));
    for (const QVariant& value : list)
        positions.push_back(value.toFloat());
    return positions;
}

// Turns a movement rather than a position, hence the rotation about the origin: no offset of the
// container may enter the result.
Point rotated(Point p, float degrees)
{
    // Returns the input bit for bit, so an axis no guide touched still compares equal to the
    // proposed one in composeSnappedDelta.
    if (degrees == 0)
        return p;
    return transformToRotateByDegrees(degrees, ZeroPoint).transformPoint(p);
}

void sortAscending(float* pair, float a, float b)
{
    pair[0] = std::min(a, b);
    pair[1] = std::max(a, b);
}

} // namespace


// The view is held by a QPointer and the settings by a weak pointer, so both may vanish while the
// liner lives; that is why each drag step tests them again. No QObject parent is set, so the view
// does not delete the liner.
SmartGuideLiner::SmartGuideLiner(ComicView* view, const std::shared_ptr<ViewSettings>& settings)
    : _view(view), _settings(settings)
{
}

SmartGuideLiner::~SmartGuideLiner() = default;

// Only the container goes. A redraw requested after this passes its rectangle to the view
// unconverted until the next step sets a container.
void SmartGuideLiner::reset()
{
    _context = nullptr;
}

// Reads the flags alone. A snap to a manual line sets none of them, so this can be false although
// the last movement was corrected.
bool SmartGuideLiner::showsAnyGuide() const
{
    return _showSheetVerticalGuide || _showSheetHorizontalGuide || _showElementVerticalGuide
           || _showElementHorizontalGuide || _showVerticalDistanceGuide || _showHorizontalDistanceGuide;
}

// ============================================================================================
// Snapping steps
// ============================================================================================

ElementContext* SmartGuideLiner::_contextForPoint(Point canvasPoint) const
{
    // The lookup may find no container; the callers then return the movement unchanged.
    ElementContext* ctx = _view->contextAtPointInView(canvasPoint);
    if (!ctx)
        return nullptr;
    // A panel being moved or resized itself snaps against its sheet.
    if (ctx->isPanel()) {
        // The panel stays the container when it has no editor, is in another editing state or has
        // no sheet.
        const std::shared_ptr<EditorServices> editor = ctx->editor();
        if (editor && editor->editingState() == kEditingStateEditing && ctx->sheet())
            ctx = ctx->sheet();
    }
    return ctx;
}

Rect SmartGuideLiner::_rectInContext(const Rect& canvasRect, ElementContext* ctx) const
{
    // Two conversions in sequence, canvas to sheet and sheet to container. The second moves only
    // the origin, so width and height stay as they are in the sheet.
    Rect r = _view->convertRectToSheet(canvasRect, ctx->sheet());
    r.origin = ctx->convertPointFromSheetToContext(r.origin);
    return r;
}

Point SmartGuideLiner::guideDragOfPoint(Point point, Point delta)
{
    // Locking keeps the settings alive for the whole step; a null result means their owner has
    // released them.
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    if (!settings || !settings->sglEnabled() || !_view)
        return delta;
    // Must run before _context is replaced below, because the redraw of the old guides converts
    // them through the old container. It also comes before the early return, so a point without a
    // usable container shows no leftover guide.
    clearGuideLines();
    ElementContext* ctx = _contextForPoint(point);
    if (!ctx || (ctx->isPanel() && ctx->isBILBed()))
        return delta;

    const Point p = ctx->convertPointFromSheetToContext(_view->convertPointToSheet(point, ctx->sheet()));
    // Must be set before the sort, since proximitySort reads it through center().
    _center = p;
    std::vector<std::shared_ptr<Element>> neighbours = ctx->unselectedElements();
    // Nearest first decides the result, as the element tests stop at the first neighbour that
    // matches. Neighbours at equal distance keep the order of unselectedElements().
    std::stable_sort(neighbours.begin(), neighbours.end(),
                     [this](const std::shared_ptr<Element>& a, const std::shared_ptr<Element>& b) {
                         return proximitySort(a.get(), b.get(), this);
                     });
    // Kept before the tests, so that the guides they set are redrawn in this container.
    _context = ctx;

    const float angle = ctx->angle();
    // The tests compare x and y separately, which works only along the container's own axes, so
    // its rotation is taken out of the movement first.
    Point d = rotated(delta, -angle);
    bool matched = false;
    // The short circuit lets one source at most correct y: once the container matches, the
    // neighbours are not tried and cannot overwrite the result.
    if (_guideVerticalDragOfPoint(p, ctx, &d.y) || _guideVerticalDragOfPoint(p, neighbours, ctx, &d.y))
        matched = true;
    // Runs whether or not y matched, so one step can snap both axes and show a guide for each.
    if (_guideHorizontalDragOfPoint(p, ctx, &d.x) || _guideHorizontalDragOfPoint(p, neighbours, ctx, &d.x))
        matched = true;
    // Unmatched axes come back exactly as given, so the grid may still take them.
    return matched ? rotated(d, angle) : delta;
}

Point SmartGuideLiner::guideDragOfRect(const Rect& rect, Point delta, Point usingPoint)
{
    const std::shared_ptr<ViewSettings> settings = _viewSettings();
    if (!settings || !settings->sglEnabled() || !_view)
        return delta;
    // As for a point, this has to precede the change of _context, or the old guides would be
    // redrawn at the wrong place.
    clearGuideLines();
    // The mouse point chooses the container, not the rectangle, so a large rectangle reaching over
    // several panels still snaps in the one under the pointer.
    ElementContext* ctx = _contextForPoint(usingPoint);
    if (!ctx || (ctx->isPanel() && ctx->isBILBed()))
        return delta;

    // The centre is that of the rectangle before the movement is applied, so the order of the
    // neighbours does not depend on the delta.
    _center = ctx->convertPointFromSheetToContext(_view->convertPointToSheet(DWCenterOfRect(rect), ctx->sheet()));
    std::vector<std::shared_ptr<Element>> neighbours = ctx->unselectedElements();
    std::stable_sort(neighbours.begin(), neighbours.end(),
                     [this](const std::shared_ptr<Element>& a, const std::shared_ptr<Element>& b) {
                         return proximitySort(a.get(), b.get(), this);
                     });
    // Set before the tests run, because they request redraws while they succeed.
    _context = ctx;

    const float angle = ctx->angle();
    Point d = rotated(delta, -angle);
    bool matched = false;
    // Spacing comes last and is tried only when no edge matched on this axis. It relies on the
    // failed tests having left d.y untouched.
    if (_guideVerticalDragOfRect(rect, ctx, &d.y) || _guideVerticalDragOfRect(rect, neighbours, ctx, &d.y)
        || _guideVerticalSpacingOfRect(rect, neighbours, ctx, &d.y))
        matched = true;
    if (_guideHorizontalDragOfRect(rect, ctx, &d.x) || _guideHorizontalDragOfRect(rect, neighbours, ctx, &d.x)
        || _guideHorizontalSpacingOfRect(rect, neighbours, ctx, &d.x))
        matched = true;
    // With no match the original delta is returned instead of the one turned there and back, which
    // could differ by rounding and then look like a correction.
    return matched ? rotated(d, angle) : delta;
}

// ============================================================================================
// The detector and the edge lists
// ============================================================================================

bool SmartGuideLiner::_detectAlignmentOfEdges(const float* sources, int numSources, const float* targets,
                                              int numTargets, bool allCombinations, float* delta,
                                              float* matchingEdge)
{
    // The movement as proposed. It stays fixed during the search, and the caller's value is
    // written only on a match, so a failed call changes neither output.
    const float d = *delta;
    for (int i = 0; i < numSources; ++i) {
        // Pairwise mode compares source i with target i alone, so both lists must name their edges
        // in the same order. A source without a partner is skipped, because last is then not above
        // first.
        const int first = allCombinations ? 0 : i;
        const int last = allCombinations ? numTargets : std::min(i + 1, numTargets);
        for (int j = first; j < last; ++j) {
            // The first pair within tolerance wins, even if a later one is closer. With source 50,
            // delta 7 and target 60 the moved source is at 57, 3 away, so the delta becomes 10. A
            // distance of exactly 5 does not match.
            if (std::fabs(sources[i] + d - targets[j]) < kSnapTolerance) {
                *delta = targets[j] - sources[i];
                if (matchingEdge)
                    *matchingEdge = targets[j];
                return true;
            }
        }
    }
    return false;
}

bool SmartGuideLiner::_guideHorizontalDragOfPoint(Point p, const Rect& against, bool allEdges, float* delta,
                                                  float* edge)
{
    const float sources[1] = {p.x};
    // The centre is listed first and so beats the sides of a narrow target. For a target from 0 to
    // 6, a point ending at 1 snaps to the centre at 3, although the side at 0 is nearer.
    const float targets[3] = {MidX(against), MinX(against), MaxX(against)};
    return _detectAlignmentOfEdges(sources, 1, targets, 3, allEdges, delta, edge);
}

bool SmartGuideLiner::_guideVerticalDragOfPoint(Point p, const Rect& against, bool allEdges, float* delta,
                                                float* edge)
{
    const float sources[1] = {p.y};
    // On a target less than 10 high the order decides again: the centre is taken before the top or
    // bottom.
    const float targets[3] = {MidY(against), MinY(against), MaxY(against)};
    return _detectAlignmentOfEdges(sources, 1, targets, 3, allEdges, delta, edge);
}

bool SmartGuideLiner::_guideHorizontalDragOfRect(const Rect& r, const Rect& against, bool allEdges, float* delta,
                                                 float* edge)
{
    // Sources and targets share the order centre, left, right. Pairwise mode depends on this, so
    // change both lists together.
    const float sources[3] = {MidX(r), MinX(r), MaxX(r)};
    const float targets[3] = {MidX(against), MinX(against), MaxX(against)};
    return _detectAlignmentOfEdges(sources, 3, targets, 3, allEdges, delta, edge);
}

bool SmartGuideLiner::_guideVerticalDragOfRect(const Rect& r, const Rect& against, bool allEdges, float* delta,
                                               float* edge)
{
    // Here the top edge goes first, unlike the x axis. Pairwise, a rectangle from 0 to 20 against
    // one from 3 to 27 with delta 0 matches top to top and moves by 3.
    const float sources[3] = {MinY(r), MidY(r), MaxY(r)};
    const float targets[3] = {MinY(against), MidY(against), MaxY(against)};
    return _detectAlignmentOfEdges(sources, 3, targets, 3, allEdges, delta, edge);
}

// ============================================================================================
// Container tests
// ============================================================================================

namespace {

// The rectangles a container offers on one axis, in the order they are tried.
std::vector<Rect> containerRects(ElementContext* ctx, bool xAxis)
{
    // The order is a priority, since the callers stop at the first rectangle that matches.
    std::vector<Rect> rects;
    // The cast is valid only because isSheet() was tested; other containers take the last branch.
    auto* sheet = ctx->isSheet() ? static_cast<Sheet*>(ctx) : nullptr;
    if (sheet) {
        rects.push_back(sheet->docFrame());
        if (xAxis) {
            // A page may be absent, in which case its frame is simply not offered.
            if (const std::shared_ptr<Page> left = sheet->leftPage())
                rects.push_back(left->safeFrame());
            if (sheet->isTwoPageSpread())
                if (const std::shared_ptr<Page> right = sheet->rightPage())
                    rects.push_back(right->safeFrame());
        } else {
            // The y axis uses one frame for the whole sheet, with no split by page.
            rects.push_back(sheet->usableFrame());
        }
    } else {
        // Tests work in the container's own coordinates, so its frame starts at zero here and its
        // position in the parent must not be added.
        rects.push_back(Rect(ZeroPoint, ctx->frame().size));
    }
    return rects;
}

} // namespace

bool SmartGuideLiner::_guideHorizontalDragOfPoint(Point p, ElementContext* ctx, float* delta)
{
    float edge = 0;
    for (const Rect& tested : containerRects(ctx, true)) {
        // All combinations are allowed, so the point can stop at the centre or at either side of
        // the container.
        if (_guideHorizontalDragOfPoint(p, tested, true, delta, &edge)) {
            _showSheetHorizontalGuide = true;
            // A thin upright strip at the matched x, as tall as the tested rectangle.
            _sheetHorizontalGuide = Rect(edge, MinY(tested), _lineWidth(), Height(tested));
            // A negative inset enlarges: one unit is added on each side across the line, because
            // the line itself can be thinner than a pixel.
            _requestRedrawOfRect(InsetRect(_sheetHorizontalGuide, -1, 0));
            return true;
        }
    }
    // Manual lines are stored per sheet and compared without conversion. A panel has its own
    // origin, so the numbers would not be comparable there.
    if (ctx->isPanel() || !ctx->sheet())
        return false;
    // The x axis takes the sheet's vertical lines, as an upright line is described by its x.
    // Method names here follow the axis, the sheet's lists follow the look of the line.
    const std::vector<float> guides = guidePositions(ctx->sheet()->verticalGuides());
    const float sources[1] = {p.x};
    // A match corrects the delta but records no guide: edge is discarded and no show flag is set.
    return !guides.empty() && _detectAlignmentOfEdges(sources, 1, guides.data(), int(guides.size()), true, delta,
                                                      &edge);
}

bool SmartGuideLiner::_guideVerticalDragOfPoint(Point p, ElementContext* ctx, float* delta)
{
    float edge = 0;
    for (const Rect& tested : containerRects(ctx, false)) {
        if (_guideVerticalDragOfPoint(p, tested, true, delta, &edge)) {
            _showSheetVerticalGuide = true;
            _sheetVerticalGuide = Rect(MinX(tested), edge, Width(tested), _lineWidth());
            _requestRedrawOfRect(InsetRect(_sheetVerticalGuide, 0, -1));
            return true;
        }
    }
    if (ctx->isPanel() || !ctx->sheet())
        return false;
    // The counterpart of the x test: level lines have a y, so they come from horizontalGuides().
    const std::vector<float> guides = guidePositions(ctx->sheet()->horizontalGuides());
    const float sources[1] = {p.y};
    return !guides.empty() && _detectAlignmentOfEdges(sources, 1, guides.data(), int(guides.size()), true, delta,
                                                      &edge);
}

bool SmartGuideLiner::_guideHorizontalDragOfRect(const Rect& rect, ElementContext* ctx, float* delta)
{
    const Rect r = _rectInContext(rect, ctx);
    float edge = 0;
    for (const Rect& tested : containerRects(ctx, true)) {
        // All nine combinations are tried, so a side of the rectangle can also stop at the
        // container's centre, or its centre at a container's side.
        if (_guideHorizontalDragOfRect(r, tested, true, delta, &edge)) {
            _showSheetHorizontalGuide = true;
            _sheetHorizontalGuide = Rect(edge, MinY(tested), _lineWidth(), Height(tested));
            _requestRedrawOfRect(InsetRect(_sheetHorizontalGuide, -1, 0));
            return true;
        }
    }
    if (ctx->isPanel() || !ctx->sheet())
        return false;
    const std::vector<float> guides = guidePositions(ctx->sheet()->verticalGuides());
    // The manual lines are tried for the left side first, then the centre, then the right, each
    // source against the whole list.
    const float sources[3] = {MinX(r), MidX(r), MaxX(r)};
    return !guides.empty() && _detectAlignmentOfEdges(sources, 3, guides.data(), int(guides.size()), true, delta,
                                                      &edge);
}

bool SmartGuideLiner::_guideVerticalDragOfRect(const Rect& rect, ElementContext* ctx, float* delta)
{
    const Rect r = _rectInContext(rect, ctx);
    float edge = 0;
    for (const Rect& tested : containerRects(ctx, false)) {
        if (_guideVerticalDragOfRect(r, tested, true, delta, &edge)) {
            _showSheetVerticalGuide = true;
            _sheetVerticalGuide = Rect(MinX(tested), edge, Width(tested), _lineWidth());
            _requestRedrawOfRect(InsetRect(_sheetVerticalGuide, 0, -1));
            return true;
        }
    }
    if (ctx->isPanel() || !ctx->sheet())
        return false;
    // Reached only when no container rectangle matched, so a frame wins over a manual line close
    // to it.
    const std::vector<float> guides = guidePositions(ctx->sheet()->horizontalGuides());
    const float sources[3] = {MinY(r), MidY(r), MaxY(r)};
    return !guides.empty() && _detectAlignmentOfEdges(sources, 3, guides.data(), int(guides.size()), true, delta,
                                                      &edge);
}

// ============================================================================================
// Element tests
// ============================================================================================

bool SmartGuideLiner::_guideHorizontalDragOfPoint(Point p, const std::vector<std::shared_ptr<Element>>& elements,
                                                  ElementContext*, float* delta)
{
    float edge = 0;
    for (const std::shared_ptr<Element>& element : elements) {
        const Rect e = element->boundsOfRotatedFrame();
        if (!_guideHorizontalDragOfPoint(p, e, true, delta, &edge))
            continue;
        // The strip has to reach from the point to the far end of the neighbour. With the point at
        // y 10 and a neighbour from 50 to 90 it starts at 10 and is 80 high.
        const float top = std::min(p.y, MinY(e));
        _showElementHorizontalGuide = true;
        _elementHorizontalGuide = Rect(edge, top, _lineWidth(), std::max(p.y, MaxY(e)) - top);
        // Despite the name these are y values, positions along the upright guide. They are sorted
        // so that index 0 is the upper one wherever the point lies.
        sortAscending(_rectHorizontalCenters, p.y, MidY(e));
        _requestRedrawOfRect(_elementHorizontalGuide);
        return true;
    }
    return false;
}

bool SmartGuideLiner::_guideVerticalDragOfPoint(Point p, const std::vector<std::shared_ptr<Element>>& elements,
                                                ElementContext*, float* delta)
{
    float edge = 0;
    for (const std::shared_ptr<Element>& element : elements) {
        const Rect e = element->boundsOfRotatedFrame();
        if (!_guideVerticalDragOfPoint(p, e, true, delta, &edge))
            continue;
        const float left = std::min(p.x, MinX(e));
        _showElementVerticalGuide = true;
        _elementVerticalGuide = Rect(left, edge, std::max(p.x, MaxX(e)) - left, _lineWidth());
        // Along a level guide the two centres are x values, the smaller one first.
        sortAscending(_rectVerticalCenters, p.x, MidX(e));
        _requestRedrawOfRect(_elementVerticalGuide);
        return true;
    }
    return false;
}

bool SmartGuideLiner::_guideHorizontalDragOfRect(const Rect& rect, const std::vector<std::shared_ptr<Element>>& elements,
                                                 ElementContext* ctx, float* delta)
{
    const Rect r = _rectInContext(rect, ctx);
    float edge = 0;
    for (const std::shared_ptr<Element>& element : elements) {
        const Rect e = element->boundsOfRotatedFrame();
        // Pairwise only, unlike the container test: left meets left, centre meets centre and right
        // meets right, but a left side never snaps to a neighbour's right side.
        if (!_guideHorizontalDragOfRect(r, e, false, delta, &edge))
            continue;
        const float top = std::min(MinY(r), MinY(e));
        _showElementHorizontalGuide = true;
        // The strip extends 10 beyond both rectangles. For 0 to 40 and 100 to 150 it starts at -10
        // and is 150 - 0 + 20 = 170 high, ending at 160.
        _elementHorizontalGuide = Rect(edge, top - 10, _lineWidth(), std::max(MaxY(r), MaxY(e)) - top + 20);
        sortAscending(_rectHorizontalCenters, MidY(r), MidY(e));
        _requestRedrawOfRect(InsetRect(_elementHorizontalGuide, -1, 0));
        return true;
    }
    return false;
}

bool SmartGuideLiner::_guideVerticalDragOfRect(const Rect& rect, const std::vector<std::shared_ptr<Element>>& elements,
                                               ElementContext* ctx, float* delta)
{
    const Rect r = _rectInContext(rect, ctx);
    float edge = 0;
    for (const std::shared_ptr<Element>& element : elements) {
        const Rect e = element->boundsOfRotatedFrame();
        // A neighbour that fails leaves the delta alone, so the next one is tested against the
        // same proposed movement.
        if (!_guideVerticalDragOfRect(r, e, false, delta, &edge))
            continue;
        const float left = std::min(MinX(r), MinX(e));
        _showElementVerticalGuide = true;
        _elementVerticalGuide = Rect(left - 10, edge, std::max(MaxX(r), MaxX(e)) - left + 20, _lineWidth());
        sortAscending(_rectVerticalCenters, MidX(r), MidX(e));
        _requestRedrawOfRect(InsetRect(_elementVerticalGuide, 0, -1));
        return true;
    }
    return false;
}

// ============================================================================================
// Equal spacing
// ============================================================================================

bool SmartGuideLiner::_guideVerticalSpacingOfRect(const Rect& rect, const std::vector<std::shared_ptr<Element>>& elements,
                                                  ElementContext* ctx, float* delta)
{
    // Gaps are measured where the rectangle would land on this axis, so the movement is applied
    // first. The gap test then adds its correction to the delta, while the edge detector replaces
    // it.
    const Rect r = OffsetRect(_rectInContext(rect, ctx), 0, *delta);
    const auto above = subsetNearRect(elements, r, NearRectAbove, 2);
    const auto below = subsetNearRect(elements, r, NearRectBelow, 2);
    // Tried in turn: the rectangle between two neighbours, then below a pair, then above a pair.
    // Index 0 is used as the adjacent neighbour and index 1 as the one beyond it.
    if (!above.empty() && !below.empty()
        && _testVerticalGapBetweenRects(above[0]->boundsOfRotatedFrame(), r, below[0]->boundsOfRotatedFrame(), ctx,
                                        delta, true))
        return true;
    // The gap of the pair above is the model. If it is 30 and the dragged rectangle is 28 below
    // the lower one, the movement grows by 2 and both gaps are 30.
    if (above.size() == 2
        && _testVerticalGapBetweenRects(above[1]->boundsOfRotatedFrame(), above[0]->boundsOfRotatedFrame(), r, ctx,
                                        delta, false))
        return true;
    return below.size() == 2
           && _testVerticalGapBetweenRects(r, below[0]->boundsOfRotatedFrame(), below[1]->boundsOfRotatedFrame(), ctx,
                                           delta, false);
}

bool SmartGuideLiner::_guideHorizontalSpacingOfRect(const Rect& rect,
                                                    const std::vector<std::shared_ptr<Element>>& elements,
                                                    ElementContext* ctx, float* delta)
{
    // Only x is shifted; the y position is the one before the drag step.
    const Rect r = OffsetRect(_rectInContext(rect, ctx), *delta, 0);
    const auto left = subsetNearRect(elements, r, NearRectLeft, 2);
    const auto right = subsetNearRect(elements, r, NearRectRight, 2);
    if (!left.empty() && !right.empty()
        && _testHorizontalGapBetweenRects(left[0]->boundsOfRotatedFrame(), r, right[0]->boundsOfRotatedFrame(), ctx,
                                          delta, true))
        return true;
    if (left.size() == 2
        && _testHorizontalGapBetweenRects(left[1]->boundsOfRotatedFrame(), left[0]->boundsOfRotatedFrame(), r, ctx,
                                          delta, false))
        return true;
    // The dragged rectangle is now the leftmost of three, and the gap between the two on its right
    // is the one to copy.
    return right.size() == 2
           && _testHorizontalGapBetweenRects(r, right[0]->boundsOfRotatedFrame(), right[1]->boundsOfRotatedFrame(),
                                             ctx, delta, false);
}

bool SmartGuideLiner::_testVerticalGapBetweenRects(const Rect& top, const Rect& middle, const Rect& bottom,
                                                   ElementContext*, float* delta, bool draggingMiddle)
{
    const float g1 = DWDistanceBetweenRects(top, middle, true);
    const float g2 = DWDistanceBetweenRects(middle, bottom, true);
    // Overlapping rectangles have no gap to share.
    if (g1 == FLT_MAX || g2 == FLT_MAX)
        return false;
    // Positive when the first gap is the larger. In the middle, half of it is moved back: gaps 36
    // and 30 give -3, so both become 33. An outer rectangle moves by the full difference.
    const float diff = g1 - g2;
    // The middle may differ by twice as much because it moves only half the difference, so either
    // case shifts by less than 5. Written this way, a NaN difference is rejected too.
    if (!(std::fabs(diff) < (draggingMiddle ? kMiddleGapTolerance : kOuterGapTolerance)))
        return false;
    *delta += draggingMiddle ? -diff / 2 : diff;
    // Both bands stand in one column 20 to the right of the widest rectangle, clear of all three.
    const float x = std::max({MaxX(top), MaxX(middle), MaxX(bottom)}) + 20;
    _verticalDistanceGuide1 = Rect(x, MaxY(top), 10, g1);
    _verticalDistanceGuide2 = Rect(x, MaxY(middle), 10, g2);
    // Holds each right edge plus 5, not the edge itself. The redraw rectangle starts at the
    // smallest of these, so they must be set before it is requested.
    _rectRightEdges[0] = MaxX(top) + 5;
    _rectRightEdges[1] = MaxX(middle) + 5;
    _rectRightEdges[2] = MaxX(bottom) + 5;
    _showVerticalDistanceGuide = true;
    _requestRedrawOfRect(_verticalDistanceRedrawRect());
    return true;
}

bool SmartGuideLiner::_testHorizontalGapBetweenRects(const Rect& left, const Rect& middle, const Rect& right,
                                                     ElementContext*, float* delta, bool draggingMiddle)
{
    const float g1 = DWDistanceBetweenRects(left, middle, false);
    const float g2 = DWDistanceBetweenRects(middle, right, false);
    if (g1 == FLT_MAX || g2 == FLT_MAX)
        return false;
    // The sign works as on the y axis, with the left gap first: a positive value moves a middle
    // rectangle left and an outer one right.
    const float diff = g1 - g2;
    if (!(std::fabs(diff) < (draggingMiddle ? kMiddleGapTolerance : kOuterGapTolerance)))
        return false;
    *delta += draggingMiddle ? -diff / 2 : diff;
    // The bands share one row 10 below the lowest rectangle.
    const float y = std::max({MaxY(left), MaxY(middle), MaxY(right)}) + 10;
    _horizontalDistanceGuide1 = Rect(MaxX(left), y, g1, 10);
    _horizontalDistanceGuide2 = Rect(MaxX(middle), y, g2, 10);
    _rectBottomEdges[0] = MaxY(left) + 5;
    _rectBottomEdges[1] = MaxY(middle) + 5;
    _rectBottomEdges[2] = MaxY(right) + 5;
    _showHorizontalDistanceGuide = true;
    _requestRedrawOfRect(_horizontalDistanceRedrawRect());
    return true;
}

// ============================================================================================
// Redraw and clearing
// ============================================================================================

Rect SmartGuideLiner::_verticalDistanceRedrawRect() const
{
    // Covers both bands and the space back to the rectangles. With right edges at 100, 80 and 120
    // the stored values are 105, 85 and 125 and the bands end at 150, so it spans 85 to 150 before
    // it grows by 1.
    const float left = std::min({_rectRightEdges[0], _rectRightEdges[1], _rectRightEdges[2]});
    const float top = MinY(_verticalDistanceGuide1);
    // The first band gives the top and the second the bottom, which relies on the rectangles
    // having been passed from top to bottom.
    const Rect r(left, top, MaxX(_verticalDistanceGuide1) - left, MaxY(_verticalDistanceGuide2) - top);
    return InsetRect(r, -1, -1);
}

Rect SmartGuideLiner::_horizontalDistanceRedrawRect() const
{
    const float left = MinX(_horizontalDistanceGuide1);
    const float top = std::min({_rectBottomEdges[0], _rectBottomEdges[1], _rectBottomEdges[2]});
    // Both bands have the same y and height, so the lower edge of the first serves for both.
    const Rect r(left, top, MaxX(_horizontalDistanceGuide2) - left, MaxY(_horizontalDistanceGuide1) - top);
    return InsetRect(r, -1, -1);
}

void SmartGuideLiner::_requestRedrawOfRect(const Rect& rect)
{
    if (!_view)
        return;
    // Without a container the rectangle is used as it is, already taken as canvas coordinates.
    Rect r = rect;
    if (ElementContext* ctx = _context.data()) {
        // Bounds in the sheet, so that a guide of a turned panel is redrawn where it lies.
        r = ctx->isSheet() ? rect : ctx->sheetBoundsOfRect(rect);
        r = _view->convertRectFromSheet(r, ctx->sheet());
    }
    _view->setNeedsDisplayInRect(r);
}

float SmartGuideLiner::_lineWidth() const
{
    const float scale = _view ? _view->userScale() : 1.0f;
    // Dividing by the zoom keeps the line equally thin on screen: at scale 2 it is 0.25 in the
    // document. A scale of zero or less falls back to 0.5 and avoids the division.
    return scale > 0 ? 0.5f / scale : 0.5f;
}

void SmartGuideLiner::_clearSheetVerticalGuide()
{
    // The flag goes first and the rectangle is kept, since it still tells which area has to be
    // repainted.
    _showSheetVerticalGuide = false;
    _requestRedrawOfRect(InsetRect(_sheetVerticalGuide, 0, -1));
}

void SmartGuideLiner::_clearSheetHorizontalGuide()
{
    _showSheetHorizontalGuide = false;
    _requestRedrawOfRect(InsetRect(_sheetHorizontalGuide, -1, 0));
}

void SmartGuideLiner::_clearElementVerticalGuide()
{
    _showElementVerticalGuide = false;
    _requestRedrawOfRect(InsetRect(_elementVerticalGuide, 0, -1));
}

void SmartGuideLiner::_clearElementHorizontalGuide()
{
    _showElementHorizontalGuide = false;
    _requestRedrawOfRect(InsetRect(_elementHorizontalGuide, -1, 0));
}

void SmartGuideLiner::_clearVerticalDistanceGuide()
{
    _showVerticalDistanceGuide = false;
    // The area is rebuilt from the stored bands and edges, so these must not be reset before this
    // call.
    _requestRedrawOfRect(_verticalDistanceRedrawRect());
}

void SmartGuideLiner::_clearHorizontalDistanceGuide()
{
    _showHorizontalDistanceGuide = false;
    _requestRedrawOfRect(_horizontalDistanceRedrawRect());
}

void SmartGuideLiner::clearGuideLines()
{
    // Each flag is tested so that a rectangle left from an earlier step does not cause a needless
    // repaint.
    if (_showSheetVerticalGuide)
        _clearSheetVerticalGuide();
    if (_showSheetHorizontalGuide)
        _clearSheetHorizontalGuide();
    if (_showElementVerticalGuide)
        _clearElementVerticalGuide();
    if (_showElementHorizontalGuide)
        _clearElementHorizontalGuide();
    if (_showVerticalDistanceGuide)
        _clearVerticalDistanceGuide();
    if (_showHorizontalDistanceGuide)
        _clearHorizontalDistanceGuide();
}

void SmartGuideLiner::comicWillRemoveSheet(Sheet* sheet)
{
    // Matches the sheet itself as well as a container lying on it. Dropping it here keeps later
    // steps and redraws from going through a sheet that has left the comic.
    if (sheet && _context && _context->sheet() == sheet)
        _context = nullptr;
}

void SmartGuideLiner::comicWillRemoveElement(Element* element)
{
    // An element that cannot hold others is not in the chain of containers, so the walk is
    // skipped.
    if (!element || !element->isElementContext())
        return;
    // Walks outward because the removed element may enclose the kept container at any depth, in
    // which case both go. The sheet ends the walk; its removal is handled by comicWillRemoveSheet.
    for (ElementContext* c = _context.data(); c && !c->isSheet(); c = c->context()) {
        if (c == element) {
            _context = nullptr;
            return;
        }
    }
}

bool proximitySort(const Element* a, const Element* b, const SmartGuideLiner* liner)
{
    const Point center = liner->center();
    // Strictly less, as the sort requires: equal distances must compare false both ways. The
    // centre must be in the same container coordinates as the elements.
    return DWDistanceBetweenPoints(a->center(), center) < DWDistanceBetweenPoints(b->center(), center);
}

Point composeSnappedDelta(Point proposed, Point guided, Point gridded)
{
    // Compares exactly, so an unmatched axis must arrive unaltered. Proposed (10, 4), guided (12,
    // 4) and gridded (8, 5) give (12, 5). A guide met with no correction counts as unchanged, and
    // the grid's value is used.
    return Point(guided.x != proposed.x ? guided.x : gridded.x, guided.y != proposed.y ? guided.y : gridded.y);
}
