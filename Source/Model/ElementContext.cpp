/*
 * Keeps the ordered child elements of a container, backmost first, and passes links, picture
 * queries and teardown down to them. Adding, deleting and reordering all end in insertObject and
 * removeObjectFromElementsAtIndex, which change the list, and each registers the other as its undo
 * step. Both then call subElementsDidChange, which drops cached renderings up through the
 * enclosing containers at once but puts the thumbnail notice off. The coordinate methods convert
 * between the container's own space, measured from its frame origin, and the space its frame lies
 * in.
 */
#include "Model/ElementContext.h"

#include "Model/Comic.h"
#include "Model/DocumentServices.h"
#include "Model/Sheet.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Threads/DelayedPerform.h"
#include "Styles/StyleDef.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The archive name of the children, used for both writing and reading; changing it would leave the
// children of saved documents unread. Observers are told under the separate key below.
const QString ElementsCodingKey = u"_elements"_s;
const QString ElementsKey = u"elements"_s;
const QString ThumbnailKey = u"thumbnail"_s;
const QString DelayedSubElementsDidChangeAction = u"_delayedSubElementsDidChange"_s;

}

ElementContext::ElementContext(Comic* comic, const Rect& frame, ElementContext* context,
                               const std::shared_ptr<StyleDef>& style)
    : Element(comic, frame, context, style)
{
}

ElementContext::ElementContext(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Element(frame, context, style)
{
}

ElementContext::ElementContext(Coder& coder) : Element(coder)
{
    // The children come back in their stored order, which is also the z-order. Their comic and
    // container are linked later, through setComic and establishContext.
    _elements = coder.decodeObjectsForKey<Element>(ElementsCodingKey);
}

ElementContext::~ElementContext()
{
    // The delayed action captures a bare this, so a request still waiting when the container goes
    // would run on a destroyed object.
    DelayedPerform::cancelPreviousPerformRequests(static_cast<const QObject*>(this));
}

void ElementContext::encodeWithCoder(Coder& coder) const
{
    Element::encodeWithCoder(coder);
    coder.encodeObjects(_elements, ElementsCodingKey);
}

void ElementContext::clean()
{
    if (isClean())
        return;
    // Every renderer is told to stop before any child is torn down.
    const std::vector<std::shared_ptr<Element>> children = _elements;
    for (const std::shared_ptr<Element>& child : children)
        child->abandonCacheRegeneration();
    // The loop runs over a copy, which keeps the children alive and the iteration valid should a
    // teardown change _elements. The container's own teardown follows, so it is still intact while
    // its children take theirs.
    for (const std::shared_ptr<Element>& child : children)
        child->clean();
    Element::clean();
}

// ============================================================================================
// Links
// ============================================================================================

Sheet* ElementContext::sheet() const
{
    ElementContext* container = context();
    // An element that is its own container would otherwise call itself without end. The climb
    // stops at the nearest sheet, and the answer is null when the chain ends before one.
    if (!container || static_cast<const Element*>(container) == this)
        return nullptr;
    if (container->isSheet())
        return static_cast<Sheet*>(container);
    return container->sheet();
}

void ElementContext::setComic(Comic* comic)
{
    // Goes straight to StyledObject's version, past Element's, which also lists the element in the
    // comic for scripting. Each child goes through its own override, so nested containers pass the
    // comic further down.
    StyledObject::setComic(comic);
    for (const std::shared_ptr<Element>& child : _elements)
        child->setComic(comic);
}

void ElementContext::establishContext(ElementContext* context)
{
    Element::establishContext(context);
    // Children are linked to this container, not to the one passed in: every level points at its
    // direct parent.
    for (const std::shared_ptr<Element>& child : _elements)
        child->establishContext(this);
}

Rect ElementContext::usableFrame() const
{
    return frame();
}

// Counts levels of containers, this one included; other elements add nothing. A group of balloons
// answers 1, a panel holding that group 2, and a sheet holding that panel 3.
int ElementContext::containerNesting() const
{
    int deepest = 0;
    for (const std::shared_ptr<Element>& child : _elements) {
        if (child->isElementContext())
            deepest = std::max(deepest, static_cast<const ElementContext&>(*child).containerNesting());
    }
    return deepest + 1;
}

bool ElementContext::isUsingImage(const QString& uuid) const
{
    if (Element::isUsingImage(uuid))
        return true;
    return std::any_of(_elements.begin(), _elements.end(),
                       [&](const std::shared_ptr<Element>& child) { return child->isUsingImage(uuid); });
}

void ElementContext::collectImagesInUse(QSet<QString>& uuids) const
{
    Element::collectImagesInUse(uuids);
    for (const std::shared_ptr<Element>& child : _elements)
        child->collectImagesInUse(uuids);
}

// ============================================================================================
// Children
// ============================================================================================

qsizetype ElementContext::indexOfElement(const Element* element) const
{
    for (qsizetype i = 0; i < qsizetype(_elements.size()); ++i)
        if (_elements[size_t(i)].get() == element)
            return i;
    return -1;
}

std::vector<std::shared_ptr<Element>> ElementContext::unselectedElements() const
{
    std::vector<std::shared_ptr<Element>> unselected;
    const Comic* c = comic();
    // Without a comic there is no selection to ask, so every child counts as unselected.
    for (const std::shared_ptr<Element>& child : _elements)
        if (!c || !c->elementIsSelected(child.get()))
            unselected.push_back(child);
    return unselected;
}

bool ElementContext::_checkIndex(qsizetype index, qsizetype limit, const char* operation) const
{
    // The limit itself is allowed: insertion passes the element count, so appending works, while
    // removal passes the count less one. For an empty list that is -1, which refuses every
    // removal.
    if (index >= 0 && index <= limit)
        return true;
    logFailure(u"%1: %2 refused the index %3 of %4 elements"_s.arg(description(), QLatin1StringView(operation))
                   .arg(index)
                   .arg(_elements.size()));
    return false;
}

// Does not set the element's container link; addElement does that. An element already in the list
// is accepted too, and moveElement relies on this when it briefly holds one twice.
void ElementContext::insertObject(const std::shared_ptr<Element>& element, qsizetype index)
{
    if (!element) {
        logFailure(u"%1: no element to insert"_s.arg(description()));
        return;
    }
    if (!_checkIndex(index, countOfElements(), "insertObject"))
        return;
    // Renders of the sheet never see the list half changed.
    StyledObjectDrawLock drawing(*this);
    if (Comic* c = comic()) {
        // The inverse keeps the container alive for as long as it may run.
        const std::shared_ptr<Object> keep = weak_from_this().lock();
        // Registered before the list changes, with the index the element is about to take. When
        // the undo runs, the removal registers an insertion in turn, which gives redo.
        c->prepareUndoWithInvocationTarget(this, [this, keep, index] { removeObjectFromElementsAtIndex(index); });
    }
    willChange(KeyValueChange::Insertion, {int(index)}, ElementsKey);
    _elements.insert(_elements.begin() + index, element);
    didChange(KeyValueChange::Insertion, {int(index)}, ElementsKey);
    subElementsDidChange();
    if (Comic* c = comic())
        if (DocumentServices* document = c->document())
            document->contextDidReorderElement(this, element.get());
}

void ElementContext::removeObjectFromElementsAtIndex(qsizetype index)
{
    if (!_checkIndex(index, countOfElements() - 1, "removeObjectFromElementsAtIndex"))
        return;
    // Renders of the sheet never see the list half changed.
    StyledObjectDrawLock drawing(*this);
    // This reference keeps the element alive after the erase, for the undo step that puts it back
    // and for the document's notice below.
    const std::shared_ptr<Element> element = _elements[size_t(index)];
    if (Comic* c = comic()) {
        const std::shared_ptr<Object> keep = weak_from_this().lock();
        c->prepareUndoWithInvocationTarget(this, [this, keep, element, index] { insertObject(element, index); });
    }
    willChange(KeyValueChange::Removal, {int(index)}, ElementsKey);
    _elements.erase(_elements.begin() + index);
    didChange(KeyValueChange::Removal, {int(index)}, ElementsKey);
    subElementsDidChange();
    if (Comic* c = comic())
        if (DocumentServices* document = c->document())
            document->contextDidReorderElement(this, element.get());
}

ElementContext* ElementContext::addElement(const std::shared_ptr<Element>& element)
{
    if (!element)
        return this;
    // Linked before the insertion, so whoever insertObject notifies already finds the element in
    // its new container.
    element->setContext(this);
    insertObject(element, countOfElements());
    return this;
}

ElementContext* ElementContext::deleteElement(Element* element)
{
    // An element that is not a child leaves the list untouched and is answered with null; success
    // answers the container.
    const qsizetype index = indexOfElement(element);
    if (index < 0)
        return nullptr;
    removeObjectFromElementsAtIndex(index);
    return this;
}

// ============================================================================================
// Z-order
// ============================================================================================

void ElementContext::moveElement(Element* element, qsizetype toIndex)
{
    // This has to come before the clamp below: a found element proves that the list is not empty,
    // so the upper bound of count less one cannot fall below 0.
    const qsizetype from = indexOfElement(element);
    if (from < 0) {
        logFailure(u"%1: cannot move %2, which is not in it"_s.arg(description(),
                                                                    element ? element->description() : u"nothing"_s));
        return;
    }
    // Past either end means the frontmost or backmost place: the move never inserts out of
    // range, and the element stays in the list exactly once.
    const qsizetype to = std::clamp<qsizetype>(toIndex, 0, countOfElements() - 1);
    // Moving an element to its own place leaves no undo step and sends no notice.
    if (from == to)
        return;
    const std::shared_ptr<Element> keep = _elements[size_t(from)];
    if (from < to) {
        // Inserting above the old place leaves the index from valid for the removal. Moving A in
        // [A, B, C] to 2 inserts at 3, giving [A, B, C, A], and removing index 0 leaves [B, C, A].
        insertObject(keep, to + 1);
        removeObjectFromElementsAtIndex(from);
    } else {
        // Going down, the removal comes first and cannot shift the lower target. Moving C in [A,
        // B, C] to 0 leaves [A, B], then gives [C, A, B].
        removeObjectFromElementsAtIndex(from);
        insertObject(keep, to);
    }
}

void ElementContext::bringElementForward(Element* element)
{
    // For the frontmost element the target is one past the end, which moveElement clamps back to
    // its present place, so nothing happens. An element not in the list is refused there as well.
    moveElement(element, indexOfElement(element) + 1);
}

void ElementContext::bringElementToFront(Element* element)
{
    moveElement(element, countOfElements() - 1);
}

void ElementContext::sendElementBackward(Element* element)
{
    // The backmost element asks for -1, which is clamped to 0 and so changes nothing.
    moveElement(element, indexOfElement(element) - 1);
}

void ElementContext::sendElementToBack(Element* element)
{
    moveElement(element, 0);
}

void ElementContext::moveElementInFrontOf(Element* element, Element* other)
{
    const qsizetype target = indexOfElement(other);
    // Without this test the missing index -1 would become 0 below and send the element to the
    // back.
    if (target < 0) {
        logFailure(u"%1: cannot move in front of an element that is not in it"_s.arg(description()));
        return;
    }
    moveElement(element, target + 1);
}

void ElementContext::moveElementBehind(Element* element, Element* other)
{
    const qsizetype target = indexOfElement(other);
    // A target of -1 would be clamped to 0, so the element would silently go to the back.
    if (target < 0) {
        logFailure(u"%1: cannot move behind an element that is not in it"_s.arg(description()));
        return;
    }
    moveElement(element, target);
}

// ============================================================================================
// Hit testing and coordinates
// ============================================================================================

std::shared_ptr<Element> ElementContext::elementAtPoint(Point point) const
{
    // Walks from the end of the list because the last child lies in front; the first hit wins.
    for (auto it = _elements.rbegin(); it != _elements.rend(); ++it) {
        const std::shared_ptr<Element>& child = *it;
        if (child->containsPoint(point, kHitTolerance))
            return child;
        // Reached only when the panel itself was missed, so a direct hit answers the panel rather
        // than a child. Its children are still tried before anything further back. Groups are not
        // searched this way.
        if (child->isPanel()) {
            if (std::shared_ptr<Element> inside = static_cast<const ElementContext*>(child.get())->elementAtPoint(point))
                return inside;
        }
    }
    return nullptr;
}

Point ElementContext::_convertPoint(Point point, float degrees) const
{
    if (angle() == 0)
        return point;
    const Rect r = frame();
    // The pivot is half the size, without the frame origin, so the point must be measured from
    // that origin. Callers choose the sign of the turn.
    return transformToRotateByDegrees(degrees, Point(r.size.width / 2, r.size.height / 2)).transformPoint(point);
}

Point ElementContext::convertPointFromSheetToContext(Point point) const
{
    const Point origin = frame().origin;
    // The origin comes off first, then the turn is undone. With a frame at (100, 50) of size 200
    // by 100 turned by 180 degrees, (110, 60) becomes (10, 10) and then (190, 90).
    return _convertPoint(Point(point.x - origin.x, point.y - origin.y), -angle());
}

Point ElementContext::convertPointFromContextToSheet(Point point) const
{
    // The exact reverse order of convertPointFromSheetToContext: turn first, then add the origin.
    // Swapping the two would turn about the wrong point.
    const Point turned = _convertPoint(point, angle());
    const Point origin = frame().origin;
    return Point(turned.x + origin.x, turned.y + origin.y);
}

Rect ElementContext::convertElementFrameToSheet(const Element& element) const
{
    return element.frame();
}

Rect ElementContext::sheetBoundsOfRect(const Rect& rect) const
{
    const Point origin = frame().origin;
    // The rectangle is shifted first because center() is in the same space as the frame. The
    // result is the upright box around the turned rectangle, so at slanted angles it is larger
    // than the rectangle itself.
    return DWBoundsOfRotatedRectAroundPoint(OffsetRect(rect, origin.x, origin.y), angle(), center());
}

void ElementContext::adjustElementToFitContext(Element* element) const
{
    const float a = angle();
    if (a == 0 || !element)
        return;
    const Rect r = frame();
    const Rect child = element->frame();
    const Point origin =
        transformToRotateByDegrees(-a, Point(r.size.width / 2, r.size.height / 2)).transformPoint(child.origin);
    // Only the origin is turned back about the container's centre; the child's size and angle
    // stay. The container's origin is not subtracted, so the child's frame must already be
    // measured from it.
    element->setFrame(Rect(origin, child.size));
}

// ============================================================================================
// Changes
// ============================================================================================

void ElementContext::setAngle(float newAngle)
{
    // An unchanged angle must not cost the children their cached renderings.
    if (newAngle == angle())
        return;
    // A cached rendering can include the shadow, whose direction depends on the containers'
    // rotation, so it has to be made again after a turn. Children without a shadow keep theirs.
    for (const std::shared_ptr<Element>& child : _elements)
        if (child->boolValueForKey(StyleShadowEnabled))
            child->setCachedRepresentation(QImage());
    Element::setAngle(newAngle);
}

void ElementContext::subElementsDidChange()
{
    setCachedRepresentation(QImage());
    ElementContext* container = context();
    // The enclosing containers' renderings may include this one, so they are dropped too. A
    // container that is its own ends the climb; without the test it would recurse forever.
    if (container && static_cast<Element*>(container) != this)
        container->subElementsDidChange();
    // Several changes in one pass share a single delayed notice; a move, for example, gets here
    // twice, once for its insertion and once for its removal. The target is this object, which is
    // what the destructor cancels by.
    DelayedPerform::performOncePerPass(static_cast<QObject*>(this), DelayedSubElementsDidChangeAction,
                                       [this] { _delayedSubElementsDidChange(); });
}

void ElementContext::_delayedSubElementsDidChange()
{
    // One complete notice, with the caches marked stale inside it when they were not already.
    willChangeValueForKey(ThumbnailKey);
    if (!_regenerateCachedImages)
        _markCachedImagesStale();
    didChangeValueForKey(ThumbnailKey);
}

void ElementContext::setDropTarget(bool dropTarget)
{
    PropertyChange change(this, u"dropTarget"_s);
    _dropTarget = dropTarget;
}

void ElementContext::drawDropTargetDecoration(QPainter&) {}

QString ElementContext::typeName() const
{
    return u"ElementContext"_s;
}

REGISTER_MODEL_CLASS(ElementContext);

