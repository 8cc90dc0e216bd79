/*
 * Gathers the selected elements' geometry into one handle frame and turns drags, handle pulls and
 * align or spread commands into changes on each unlocked element. Notices from the document and
 * from the observed elements arrive in one observer method, which either brings the observed list
 * in line with the selection or republishes the frame. Each operation that edits elements raises a
 * flag, changes them, lowers the flag and then resynchronises once, so the notices it causes
 * itself do not trigger a recomputation per element. A cached frame shortens passes that ask for
 * it repeatedly and has to be dropped when the pass ends.
 */
#include "Canvas/MultiEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Foundation/Array+DWAdditions.h"
#include "Foundation/DrawingContext.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Sheet.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const KeyValueObservingOptions kObservingOptions = KeyValueObservingOption::New | KeyValueObservingOption::Old;

// The container an element's coordinates are in, when it is not its sheet.
const ElementContext* innerContext(const Element* element)
{
    // Null means no container conversion is needed: the element has no context, lies directly on
    // its sheet, or is itself its own context.
    const ElementContext* context = element ? element->context() : nullptr;
    return context && !context->isSheet() && context != element ? context : nullptr;
}

// The measure of a rectangle (y grows downwards) that the alignment code names.
float measureOfRect(const Rect& r, int code)
{
    // For a rectangle with top 20 and height 40, codes 0, 1 and 2 give 20, 40 and 60. An unknown
    // code gives 0 for every rectangle, so such measures compare as equal.
    switch (code) {
    case MultiEditor::kAlignTop: return MinY(r);
    case MultiEditor::kAlignMiddle: return MinY(r) + r.size.height * 0.5f;
    case MultiEditor::kAlignBottom: return MaxY(r);
    case MultiEditor::kAlignLeft: return MinX(r);
    case MultiEditor::kAlignCenter: return MinX(r) + r.size.width * 0.5f;
    case MultiEditor::kAlignRight: return MaxX(r);
    case MultiEditor::kSortWidth: return r.size.width;
    case MultiEditor::kSortHeight: return r.size.height;
    default: return 0;
    }
}

// Whether the code is one of the alignment codes of the axis the command moves along.
bool codeMovesAlong(int code, bool verticalMoves)
{
    // Codes 0 to 2 move along y and 3 to 5 along x. The sort codes 6 and 7 fail both tests, so
    // they can order elements but never move them.
    return verticalMoves ? (code >= MultiEditor::kAlignTop && code <= MultiEditor::kAlignBottom)
                         : (code >= MultiEditor::kAlignLeft && code <= MultiEditor::kAlignRight);
}

// Moves the element's frame origin along one axis.
void moveAlong(Element& element, float by, bool vertically)
{
    // An element already at its target is left alone, so its frame setter is not called.
    if (by == 0)
        return;
    // Callers measure the turned bounds but shift the unturned origin. That works because a plain
    // shift of the frame moves its turned bounds by the same amount.
    Point origin = element.frame().origin;
    if (vertically)
        origin.y += by;
    else
        origin.x += by;
    element.setFrameOrigin(origin);
}

// The elements' addresses in ascending order, for lookups by binary search.
std::vector<const Element*> sortedAddresses(const std::vector<std::shared_ptr<Element>>& elements)
{
    // Plain addresses suffice because the caller's list keeps the elements alive for as long as
    // the result is used.
    std::vector<const Element*> result;
    result.reserve(elements.size());
    for (const std::shared_ptr<Element>& element : elements)
        result.push_back(element.get());
    std::sort(result.begin(), result.end());
    return result;
}

}  // namespace

// ============================================================================================
// Lifecycle
// ============================================================================================

MultiEditor::MultiEditor(ComicViewDelegate* document) : Editor(nullptr), _document(document)
{
    // A null document is allowed: the editor then starts with an empty list and watches no
    // selection.
    if (_document) {
        // This editor asks the document for the selection: it needs no lists in the notice.
        _document->addSelectionObserverWithoutValues(this, nullptr);
        _observingSelection = true;
        _observingElements = _document->selectedElements();
    }
    _startObservingElements(_observingElements);
}

// After a replacement or a clean the flag is down and the list is empty, so nothing is removed a
// second time here.
MultiEditor::~MultiEditor()
{
    // The document's own notice list keeps plain pointers: leave it before going.
    if (_observingSelection && _document)
        _document->removeSelectionObserver(this);
    _stopObservingElements(_observingElements);
}

// The base class takes the view first, because the size update that follows marks areas and
// converts coordinates through view().
void MultiEditor::setView(ComicView* view)
{
    Editor::setView(view);
    _editorSizeChanged();
}

void MultiEditor::editorWillBeReplaced()
{
    Editor::editorWillBeReplaced();
    if (_observingSelection && _document)
        _document->removeSelectionObserver(this);
    // Lowering the flag and emptying the list lets a later clean() or the destructor run without
    // leaving the same observations twice.
    _observingSelection = false;
    _stopObservingElements(_observingElements);
    _observingElements.clear();
    _replaced = true;
    // With _replaced set this only removes the area.
    updateTrackingArea();
}

void MultiEditor::clean()
{
    // Makes repeated calls harmless. The base class is cleaned last, once no notice can be
    // requested on behalf of this editor any more.
    if (isClean())
        return;
    if (_observingSelection && _document)
        _document->removeSelectionObserver(this);
    _observingSelection = false;
    _stopObservingElements(_observingElements);
    _observingElements.clear();
    Editor::clean();
}

void MultiEditor::stylePropertyChanged(const Notification&) {}

void MultiEditor::_startObservingElements(const std::vector<std::shared_ptr<Element>>& elements)
{
    addPropertyObserver(elements, this, kObservingOptions, nullptr);
}

void MultiEditor::_stopObservingElements(const std::vector<std::shared_ptr<Element>>& elements)
{
    removePropertyObserver(elements, this);
}

void MultiEditor::_startObservingElement(Element* element)
{
    if (!element)
        return;
    // An element without an editor, or with one of another kind, skips the idle step and is still
    // observed.
    if (const auto editor = std::dynamic_pointer_cast<Editor>(element->editor()))
        editor->setEditingState(kIdle);
    addPropertyObserver(*element, this, kObservingOptions, nullptr);
}

void MultiEditor::_stopObservingElement(Element* element)
{
    if (element)
        removePropertyObserver(*element, this);
}

// ============================================================================================
// Geometry
// ============================================================================================

Rect MultiEditor::_canvasBoundsOfElement(const Element& element, SheetShift* shift) const
{
    // The turn on the sheet is the element's own angle plus that of its container. Only the centre
    // is converted through the container; the turn is applied at the very end about that centre. A
    // 100 by 20 frame given a quarter turn thus covers 20 by 100 around the same middle.
    const ElementContext* inner = innerContext(&element);
    const float turn = element.angle() + (inner ? inner->globalAngle() : 0.0f);
    // The frame about its centre as the container places that centre on the sheet.
    const Rect frame = element.frame();
    Point centre = DWCenterOfRect(frame);
    if (inner)
        centre = inner->convertPointFromContextToSheet(centre);
    Rect rect = DWMakeRectFromCenterAndSize(centre, frame.size);
    if (view() && element.sheet()) {
        if (shift) {
            // A sheet's place on the canvas is a shift: looked up once per sheet in a pass.
            if (shift->sheet != element.sheet()) {
                // A fresh shift holds no sheet, so the first element of a pass always triggers a
                // look-up; later ones reuse the offset until the sheet changes.
                shift->sheet = element.sheet();
                shift->offset = view()->convertPointFromSheet(Point(0, 0), shift->sheet);
            }
            rect.origin = Point(rect.origin.x + shift->offset.x, rect.origin.y + shift->offset.y);
        } else {
            rect = view()->convertRectFromSheet(rect, element.sheet());
        }
    }
    return turn != 0 ? DWBoundsOfRotatedRect(rect, turn) : rect;
}

Rect MultiEditor::frame() const
{
    // The cached value is returned unchecked, so whoever sets it must reset it before any element
    // moves.
    if (_frameForHandles)
        return *_frameForHandles;
    Rect result = ZeroRect;
    SheetShift shift;
    for (const std::shared_ptr<Element>& element : _observingElements)
        if (!element->locked())
            result = UnionRect(result, _canvasBoundsOfElement(*element, &shift));
    return result;
}

Rect MultiEditor::contentsBounds() const
{
    Rect result = ZeroRect;
    for (const std::shared_ptr<Element>& element : _observingElements) {
        if (element->locked())
            continue;
        // Unlike frame(), this is computed anew on each call from the turned bounds. The resize
        // step divides by this rectangle's sides, and drawing uses it to decide whether there is
        // anything to put handles around.
        Rect rect = element->boundsOfRotatedFrame();
        if (const ElementContext* inner = innerContext(element.get()))
            rect.origin = inner->convertPointFromContextToSheet(rect.origin);
        if (view())
            rect = view()->convertRectFromSheet(rect, element->sheet());
        result = UnionRect(result, rect);
    }
    return result;
}

Rect MultiEditor::calcRedrawRect() const
{
    // Without handles (all locked) the handles' margin around an empty frame adds nothing.
    Rect result = IsEmptyRect(frame()) ? ZeroRect : Editor::calcRedrawRect();
    for (const std::shared_ptr<Element>& element : _observingElements) {
        Rect rect = element->redrawRect();
        if (view()) {
            rect = view()->convertElementRedrawRectToView(element.get());
        } else if (const ElementContext* inner = innerContext(element.get())) {
            rect.origin = inner->convertPointFromContextToSheet(rect.origin);
        }
        result = UnionRect(result, rect);
    }
    return result;
}

void MultiEditor::draw(QPainter& painter)
{
    if (IsEmptyRect(contentsBounds()))
        return;
    // Holding the frame spares the base class a pass over the selection for each handle. The reset
    // afterwards is essential: a leftover value would keep the handles in place after the next
    // move.
    _frameForHandles = frame();
    Editor::draw(painter);
    _frameForHandles.reset();
}

void MultiEditor::addCursorRects()
{
    _frameForHandles = frame();
    Editor::addCursorRects();
    _frameForHandles.reset();
}

bool MultiEditor::containsPoint(Point canvasPoint) const
{
    for (const std::shared_ptr<Element>& element : _observingElements) {
        // Goes the opposite way to the bounds code: canvas to sheet, then sheet to container. The
        // two steps cannot be swapped, since the container conversion expects a sheet point. Each
        // element starts again from the original canvas point.
        Point p = canvasPoint;
        if (view() && element->sheet())
            p = view()->convertPointToSheet(p, element->sheet());
        if (const ElementContext* inner = innerContext(element.get()))
            p = inner->convertPointFromSheetToContext(p);
        if (element->containsPoint(p))
            return true;
    }
    return false;
}

void MultiEditor::updateFrameFromContents()
{
    _editorSizeChanged();
}

bool MultiEditor::shouldPreserveAspectRatioDuringResize() const
{
    // One element that insists on its ratio is enough to bind the whole selection, because all are
    // scaled by the same factors.
    return std::any_of(_observingElements.begin(), _observingElements.end(),
                       [](const std::shared_ptr<Element>& element) { return element->maintainAspectRatio(); });
}

bool MultiEditor::_cursorForHandleShouldBeRevealed(const EditorHandle* handle) const
{
    // No handles while every selected element is locked: nothing to scale.
    if (IsEmptyRect(frame()))
        return false;
    return Editor::_cursorForHandleShouldBeRevealed(handle);
}

bool MultiEditor::_shouldAddTrackingArea() const
{
    // False once the editor has been replaced, so updating the tracking area from then on does not
    // put one back.
    return !_replaced;
}

bool MultiEditor::_spansContexts() const
{
    if (_observingElements.empty())
        return false;
    // Contexts are compared directly, with a sheet counting as a context too, so a panel's child
    // and an element lying on the sheet already span two. An empty selection spans none.
    const ElementContext* first = _observingElements.front()->context();
    return std::any_of(_observingElements.begin(), _observingElements.end(),
                       [first](const std::shared_ptr<Element>& element) { return element->context() != first; });
}

// ============================================================================================
// Observation
// ============================================================================================

void MultiEditor::observeValueForKeyPath(const QString& keyPath, Object*, const ChangeRecord&, void*)
{
    if (!view())
        return;
    // Handled before the _changingElements test, so a selection notice gets through even in the
    // middle of a move or scale and may replace _observingElements at that moment.
    if (keyPath == u"selectedObjects"_s) {
        _selectionChanged();
        return;
    }
    // Moves, scales and commands of this editor recompute once when they are done.
    if (_changingElements)
        return;
    if (keyPath == u"frame"_s || keyPath == u"angle"_s) {
        _editorSizeChanged();
    } else if (keyPath == u"locked"_s) {
        // The document may end this editor (a selection of one unlocked left to single editing).
        const std::shared_ptr<Object> keep = shared_from_this();
        // Locking or unlocking changes which elements count for the frame, so the size is
        // republished before the document recomputes what depends on the selection.
        _editorSizeChanged();
        if (_document)
            _document->updateSelectionBasedProperties();
    }
}

void MultiEditor::_selectionChanged()
{
    // Without a document the editor's own list stands in, so the comparison finds no difference
    // and only the size is republished.
    std::vector<std::shared_ptr<Element>> selection = _document ? _document->selectedElements() : _observingElements;
    // A move step keeps the selection: the observations stay as they are.
    if (selection != _observingElements) {
        // Only the elements that leave or join change their observation: a band drawn over
        // many elements changes a few at each step. Sorted addresses find them without a
        // hash node per element.
        const std::vector<const Element*> now = sortedAddresses(selection);
        const std::vector<const Element*> was = sortedAddresses(_observingElements);
        // Going from A, B, C to B, C, D stops observing A and starts on D, while B and C are
        // untouched. A mere reordering leaves both lists empty but still stores the new order,
        // which matters because the first element determines the container used for scaling and
        // equal measures keep selection order.
        std::vector<std::shared_ptr<Element>> leaving;
        std::vector<std::shared_ptr<Element>> joining;
        for (const std::shared_ptr<Element>& element : _observingElements)
            if (!std::binary_search(now.begin(), now.end(), element.get()))
                leaving.push_back(element);
        for (const std::shared_ptr<Element>& element : selection)
            if (!std::binary_search(was.begin(), was.end(), element.get()))
                joining.push_back(element);
        // The leaving list holds its elements itself, so they are still alive while their
        // observers are removed. The address lists are not used after this point.
        _stopObservingElements(leaving);
        _observingElements = std::move(selection);
        _startObservingElements(joining);
    }
    _editorSizeChanged();
}

void MultiEditor::_editorSizeChanged()
{
    // The redraw rectangle, its emptiness check and the tracking area's centre all ask for the
    // frame, a pass over every selected element: work it out once (nothing moves meanwhile).
    const bool ownsFrame = !_frameForHandles;
    // Only the call that set the frame clears it; a nested call works with the outer one's value
    // and leaves it in place.
    if (ownsFrame)
        _frameForHandles = frame();
    ComicView* v = view();
    // The redraw area is marked twice, before and after the recalculation, so the old handles are
    // wiped and the new ones painted. Marking only the new rectangle would leave traces when the
    // selection moves or shrinks.
    if (v)
        v->setNeedsDisplayInRect(redrawRect());
    recalcRedrawRect();
    updateTrackingArea();
    invalidateCursorRects();
    if (v)
        v->setNeedsDisplayInRect(redrawRect());
    if (ownsFrame)
        _frameForHandles.reset();
}

// ============================================================================================
// Moving and scaling
// ============================================================================================

std::vector<std::shared_ptr<Element>> MultiEditor::determineAttractedElements()
{
    std::vector<std::shared_ptr<Element>> result;
    const auto selected = [this](const Element* element) {
        return std::any_of(_observingElements.begin(), _observingElements.end(),
                           [element](const std::shared_ptr<Element>& e) { return e.get() == element; });
    };
    for (const std::shared_ptr<Element>& element : _observingElements) {
        // Only unlocked panels are asked, since a locked one does not move and has nothing to pull
        // along.
        if (element->locked() || !element->isPanel())
            continue;
        const auto editor = std::dynamic_pointer_cast<Editor>(element->editor());
        if (!editor)
            continue;
        // Followers that are selected are left out because the move already shifts them as
        // selected elements. A balloon attracted by two selected panels is listed once; otherwise
        // it would travel twice the distance.
        for (const std::shared_ptr<Element>& follower : editor->determineAttractedElements())
            if (!selected(follower.get()) && std::find(result.begin(), result.end(), follower) == result.end())
                result.push_back(follower);
    }
    return result;
}

void MultiEditor::_moveContentsByDelta(Point delta, std::optional<Point> atPoint)
{
    if (_observingElements.empty() || _spansContexts())
        return;
    // The followers move once for the whole selection, not once for every moved element.
    const std::vector<std::shared_ptr<Element>> followers = attractedElements();
    // The list is emptied while the elements move and restored afterwards, so the next step of the
    // same drag finds the same followers.
    setAttractedElements({});
    // The loop runs over a copy because a selection notice during the move may replace
    // _observingElements and invalidate its iterators.
    const std::vector<std::shared_ptr<Element>> elements = _observingElements;
    _changingElements = true;
    for (const std::shared_ptr<Element>& element : elements)
        if (!element->locked())
            _moveElement(element.get(), delta, atPoint, false);
    for (const std::shared_ptr<Element>& follower : followers)
        _moveElement(follower.get(), delta, atPoint, false);
    _changingElements = false;
    setAttractedElements(followers);
    _selectionChanged();
}

Size MultiEditor::_calculateScaleFromNewDelta(Point delta, Point, const EditorHandle* handle,
                                              bool preserveAspectRatio) const
{
    // Turns a handle drag into two factors. A 200 by 100 selection pulled by its right middle
    // handle to a width of 250 gives (1.25, 1) when the ratio is free. A missing handle or an
    // empty side gives (1, 1), which also keeps the divisions below away from zero.
    const Rect bounds = contentsBounds();
    if (!handle || bounds.size.width <= 0 || bounds.size.height <= 0)
        return Size(1, 1);
    Rect resized = _resizeElementRect(bounds, delta, handle);
    // The ratio correction needs a stored positive ratio; with 0 the freely resized rectangle is
    // used.
    if (preserveAspectRatio && originalAspectRatio() > 0)
        resized = _rectFromRect(resized, originalAspectRatio(), handle, delta);
    float sx = resized.size.width / bounds.size.width;
    float sy = resized.size.height / bounds.size.height;
    if (!preserveAspectRatio) {
        const int32_t id = handle->handleID();
        if (id == kResizeMiddleLeft || id == kResizeMiddleRight)
            sy = 1.0f;
        else if (id == kResizeTopMiddle || id == kResizeBottomMiddle)
            sx = 1.0f;
    }
    // Both conditions must hold: a side below 10 and a factor below 1. Shrinking a 40 by 20
    // selection to a width of 8 is refused, while a 6 by 6 one growing to 8 by 8 goes through
    // although it is still under the floor.
    if ((resized.size.width < kMinimumScaledSize || resized.size.height < kMinimumScaledSize) && (sx < 1.0f || sy < 1.0f))
        return Size(1, 1);
    return Size(sx, sy);
}

void MultiEditor::_resizeContentsByDelta(Point delta, Point, EditorHandle* handle, bool preserveAspectRatio, bool)
{
    // Checks both the observed elements and the document's selection, because one transform is
    // applied to all elements and is only meaningful in a single container's coordinates.
    if (!handle || _observingElements.empty() || _spansContexts() || (_document && _document->selectionSpansContexts()))
        return;
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    const Point anchor = _centerOfHandle(_editorHandleWithID(_oppositeOfResizeHandle(handle->handleID())));
    const Size scale = _calculateScaleFromNewDelta(delta, anchor, handle, preserveAspectRatio);
    // Exact comparison is fine here, since a refused step returns the literal pair (1, 1).
    if (scale.width == 1.0f && scale.height == 1.0f)
        return;
    // The fixed point in the container of the first selected element.
    Point s = anchor;
    // The anchor starts in canvas coordinates and must pass through the sheet before the
    // container, as in containsPoint. The first element can speak for all because the spanning
    // check above has ruled out mixed containers.
    if (view())
        if (const std::shared_ptr<Sheet> sheet = view()->sheetAtPointInView(anchor))
            s = view()->convertPointToSheet(anchor, sheet.get());
    if (const ElementContext* inner = innerContext(_observingElements.front().get()))
        s = inner->convertPointFromSheetToContext(s);
    // With a width factor of 1.5 and the fixed point at x = 100, an edge at 300 goes to 100 + 200
    // * 1.5 = 400, while an edge at 100 stays.
    const AffineTransform t = transformToScaleXBy(scale.width, scale.height, s);
    const std::vector<std::shared_ptr<Element>> elements = _observingElements;
    _changingElements = true;
    for (const std::shared_ptr<Element>& element : elements)
        if (!element->locked())
            element->transformElement(t);
    _changingElements = false;
    _selectionChanged();
}

// ============================================================================================
// Commands
// ============================================================================================

int MultiEditor::compareElementsFrames(const Element* a, const Element* b, int code)
{
    // A missing element or a code outside 0 to 7 counts as equal, so sorting with such a code
    // leaves the selection's order as it was.
    if (!a || !b || code < kAlignTop || code > kSortHeight)
        return 0;
    const float ma = measureOfRect(a->boundsOfRotatedFrame(), code);
    const float mb = measureOfRect(b->boundsOfRotatedFrame(), code);
    return ma < mb ? -1 : (ma > mb ? 1 : 0);
}

std::vector<std::shared_ptr<Element>> MultiEditor::alignableElements(int code) const
{
    std::vector<std::shared_ptr<Element>> result;
    for (const std::shared_ptr<Element>& element : _observingElements)
        if (!element->locked())
            result.push_back(element);
    // The order gives _spread its two ends: the front element has the smallest measure and the
    // back one the largest.
    std::stable_sort(result.begin(), result.end(), [code](const auto& a, const auto& b) {
        return compareElementsFrames(a.get(), b.get(), code) < 0;
    });
    return result;
}

void MultiEditor::_align(int code, bool vertically)
{
    // Values taken in different containers' coordinates cannot be lined up.
    if (!codeMovesAlong(code, vertically) || _spansContexts())
        return;
    const std::vector<std::shared_ptr<Element>> elements = alignableElements(code);
    if (elements.size() < 2)
        return;
    // Takes the target from the union of the unlocked elements' bounds. With x spans 10 to 30 and
    // 50 to 90 the union is 10 to 90: aligning left moves the second by -40, and aligning centres
    // on 50 moves them by +30 and -20.
    Rect all = ZeroRect;
    for (const std::shared_ptr<Element>& element : elements)
        all = UnionRect(all, element->boundsOfRotatedFrame());
    const float target = measureOfRect(all, code);
    _changingElements = true;
    for (const std::shared_ptr<Element>& element : elements)
        moveAlong(*element, target - measureOfRect(element->boundsOfRotatedFrame(), code), vertically);
    _changingElements = false;
    _selectionChanged();
}

void MultiEditor::_spread(int code, bool vertically)
{
    if (!codeMovesAlong(code, vertically) || _spansContexts())
        return;
    const std::vector<std::shared_ptr<Element>> elements = alignableElements(code);
    // Fewer than two have no span to share out.
    const size_t n = elements.size();
    // Also guards front() and back() against an empty list and the step against division by zero.
    if (n < 2)
        return;
    const float first = measureOfRect(elements.front()->boundsOfRotatedFrame(), code);
    const float last = measureOfRect(elements.back()->boundsOfRotatedFrame(), code);
    const float step = (last - first) / float(n - 1);
    _changingElements = true;
    // The outer two stay put and only those between them move. Left edges at 10, 20 and 100 give a
    // step of 45, so the middle one goes to 55, a shift of +35. With exactly two elements the loop
    // does nothing.
    for (size_t i = 1; i + 1 < n; ++i) {
        Element& element = *elements[i];
        moveAlong(element, first + step * float(i) - measureOfRect(element.boundsOfRotatedFrame(), code), vertically);
    }
    _changingElements = false;
    _selectionChanged();
}

// The flag passed on says whether elements move along y. Lining up on a vertical line shifts them
// sideways, hence false; a top, middle or bottom code is therefore ignored here.
void MultiEditor::alignVerticallyTo(int code)
{
    _align(code, false);
}

// Lining up on a horizontal line moves elements up or down, hence true, and only codes 0 to 2 have
// an effect.
void MultiEditor::alignHorizontallyTo(int code)
{
    _align(code, true);
}

// For spreading, the name gives the direction of movement itself, so horizontal passes false, the
// reverse of the align pair.
void MultiEditor::spreadHorizontallyTo(int code)
{
    _spread(code, false);
}

void MultiEditor::spreadVerticallyTo(int code)
{
    _spread(code, true);
}

REGISTER_OBJECT_TYPE(MultiEditor);
