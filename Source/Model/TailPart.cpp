/*
 * Derives a balloon tail's outline from a start point in its bubble, its head and an optional bent
 * spine, and makes the tail's frame follow the outline's bounds. Setters and observed changes of
 * the element or bubble drop the cached outline and then call _refreshFrame, which has path()
 * build it again and store the new frame. The drop must come first, because a cached outline is
 * answered at once and leaves the frame untouched. Head, bubble and cached outline share
 * _tailMutex, held just long enough to read or swap a value. A decoded tail knows its bubble by
 * index until reconnect turns that into a link.
 */
#include "Model/TailPart.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Model/BubblePart.h"
#include "Model/CompoundElement.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"
#include "Styles/TailResource.h"

using namespace Qt::StringLiterals;

namespace {

// The two coding keys are names in saved data: with another spelling, existing heads would not be
// found and the bubble index would read as -1.
const QString HeadCodingKey = u"_head"_s;
const QString BubbleCodingKey = u"_bubble"_s;
const QString SecondaryShapeIDKey = u"secondaryShapeID"_s;
const QString FrameKey = u"frame"_s;
// The array serves by its address, which marks this class's own registrations so that removal ends
// these and no others under the same key.
char killCacheContext[] = "tail-killCache";

// How far the ends of a bent spine may lie from the tail's ends before it is carried over.
constexpr float kSpineEndTolerance = 0.1f;

}

void* const kKillCacheContext = killCacheContext;

// ============================================================================================
// Construction, lifetime, coding
// ============================================================================================

TailPart::TailPart(CompoundElement* element, const Rect& frame) : Part(element, frame)
{
    _observeElement(element);
}

TailPart::TailPart(Coder& coder) : Part(coder)
{
    _discardAngle();
    _head = coder.decodePointForKey(HeadCodingKey);
    // The index is kept for reconnect, since the element's parts may not be there yet while this
    // one is read. A missing key gives -1, which reconnect treats as no match.
    _bubble_index = coder.containsValueForKey(BubbleCodingKey) ? coder.decodeIntForKey(BubbleCodingKey) : -1;
}

TailPart::~TailPart()
{
    // Let go: nothing keeps observing through a dead tail.
    _stopObservingElement();
    if (_bubble)
        _stopObservingBubble(_bubble.get());
}

// The bubble is written as its position among the element's parts, worked out afresh here rather
// than taken from _bubble_index. With parts bubble A, tail, bubble B, a tail from B writes 2.
// Without an element or bubble, or with a bubble that is not among the parts, it writes -1.
void TailPart::encodeWithCoder(Coder& coder) const
{
    Part::encodeWithCoder(coder);
    coder.encodePoint(head(), HeadCodingKey);
    int index = -1;
    const std::shared_ptr<BubblePart> from = bubble();
    if (const CompoundElement* element = compound(); element && from) {
        const PartList& parts = element->parts();
        for (size_t i = 0; i < parts.size(); ++i)
            if (parts[i] == from)
                index = int(i);
    }
    coder.encodeInt(index, BubbleCodingKey);
}

QString TailPart::keyPathsForShapeProperty() const
{
    return StyleBalloonTailID;
}

QString TailPart::resourceTypeForKey(const QString&) const
{
    return kResourceTypeTail;
}

QString TailPart::shapeType() const
{
    return kResourceTypeTail;
}

// _observeElement watches the element's value of the tail key, not the tail's own, so a write to
// the tail itself has to drop the outline here.
void TailPart::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    Part::setValueForUndefinedKey(value, key);
    if (key == StyleBalloonTailID) {
        _dropCachedPath();
        _refreshFrame();
    }
}

// A cleaned tail registers nothing, so linking it again after clean leaves no observation behind.
void TailPart::_observeElement(CompoundElement* element)
{
    if (!element || isClean())
        return;
    element->addObserver(this, SecondaryShapeIDKey, KeyValueObservingOption::New, kKillCacheContext);
    element->addObserver(this, StyleBalloonTailID, KeyValueObservingOption::New, kKillCacheContext);
    _observedElement = element;
}

void TailPart::_stopObservingElement()
{
    // The element may have gone before a tail that an undo registration still holds.
    if (CompoundElement* element = _observedElement.data()) {
        element->removeObserver(this, SecondaryShapeIDKey, kKillCacheContext);
        element->removeObserver(this, StyleBalloonTailID, kKillCacheContext);
    }
    // Forgetting the element makes a second call harmless: clean and the destructor both come
    // through here.
    _observedElement = nullptr;
}

void TailPart::setCompound(CompoundElement* element)
{
    // Both links are compared because the coder constructor observes nothing: an element that is
    // already linked but not yet observed must still go through.
    if (element == compound() && element == _observedElement.data())
        return;
    _stopObservingElement();
    Part::setCompound(element);
    _observeElement(element);
}

// This ends the observation of the element; that of the bubble lasts until setBubble replaces it
// or the destructor runs.
void TailPart::clean()
{
    if (isClean())
        return;
    _stopObservingElement();
    Part::clean();
}

// ============================================================================================
// Bubble and head
// ============================================================================================

std::shared_ptr<BubblePart> TailPart::bubble() const
{
    std::lock_guard lock(_tailMutex);
    return _bubble;
}

void TailPart::_observeBubble(BubblePart* bubble)
{
    if (bubble)
        bubble->addObserver(this, FrameKey, KeyValueObservingOption::New, kKillCacheContext);
}

void TailPart::_stopObservingBubble(BubblePart* bubble)
{
    if (bubble)
        bubble->removeObserver(this, FrameKey, kKillCacheContext);
}

void TailPart::setBubble(const std::shared_ptr<BubblePart>& newBubble)
{
    if (newBubble == bubble())
        return;
    PropertyChange change(this, u"bubble"_s);
    std::shared_ptr<BubblePart> old;
    {
        std::lock_guard lock(_tailMutex);
        // The exchange keeps the old bubble alive in a local until its observation has ended. The
        // lock is released before that, since the refresh below reads the bubble and the cache
        // under the same lock.
        old = std::exchange(_bubble, newBubble);
    }
    _stopObservingBubble(old.get());
    _observeBubble(newBubble.get());
    _dropCachedPath();
    // The frame is derived from the outline: an undo that gives the old bubble back finds it
    // as it was.
    _refreshFrame();
}

// Gives null for a negative index, one past the end, or a part that is not a bubble.
std::shared_ptr<BubblePart> TailPart::_bubbleAtIndex(int index) const
{
    const CompoundElement* element = compound();
    if (!element || index < 0 || index >= int(element->parts().size()))
        return nullptr;
    return std::dynamic_pointer_cast<BubblePart>(element->parts()[size_t(index)]);
}

Point TailPart::head() const
{
    std::lock_guard lock(_tailMutex);
    return _head;
}

void TailPart::_storeHead(Point newHead)
{
    std::lock_guard lock(_tailMutex);
    _head = newHead;
}

void TailPart::setHead(Point newHead)
{
    if (newHead == head())
        return;
    PropertyChange change(this, u"head"_s);
    _dropCachedPath();
    _storeHead(newHead);
    _refreshFrame();
}

// Moves the tail by shifting its head: from origin (10, 20) to (15, 18), a head at (40, 60) goes
// to (45, 58). The start stays with the bubble, so the outline stretches rather than shifts, and
// the resulting frame need not begin at the requested origin.
void TailPart::setFrameOrigin(Point origin)
{
    const Point current = frameOrigin();
    if (origin == current)
        return;
    const Point h = head();
    setHead(Point(h.x + origin.x - current.x, h.y + origin.y - current.y));
}

// The element is told of a frame set here, which does not happen for the frame that path() derives
// and stores directly.
void TailPart::setFrame(const Rect& newFrame)
{
    Part::setFrame(newFrame);
    if (CompoundElement* element = compound())
        element->partDidAdjustFrame(this);
}

void TailPart::setBilbedPath(const BezierPath& newPath)
{
    _dropCachedPath();
    Part::setBilbedPath(newPath);
    // An undo or redo brings the head back through its own recorded change: a spine given back
    // then may end where the head was when it was bent.
    const CompoundElement* element = compound();
    // The spine's last corner becomes the head, so baseLine finds that end already in place. A
    // path with fewer than two corners leaves the head alone.
    const std::vector<Point> points = cornerPoints(newPath);
    if (points.size() >= 2 && !(element && element->_isUndoing()))
        setHead(points.back());
    // Saved files and refits see the frame of the outline, not of the spine.
    _refreshFrame();
}

// ============================================================================================
// Outline
// ============================================================================================

void TailPart::_dropCachedPath()
{
    std::lock_guard lock(_tailMutex);
    _cachedPath.reset();
}

void TailPart::_refreshFrame()
{
    const BezierPath outline = path();
    if (outline.isEmpty()) {
        // No outline: the tail keeps a place at its head, which unions leave out.
        _setFrameDirectly(Rect(head(), Size(0, 0)));
    }
}

// The tail starts at the centroid of the bubble's outline, or at its frame's centre when that
// outline is empty. Without a bubble the start falls on the head, giving a spine of no length.
Point TailPart::_startPoint() const
{
    const std::shared_ptr<BubblePart> from = bubble();
    if (!from)
        return head();
    const BezierPath outline = from->path();
    if (outline.isEmpty())
        return DWCenterOfRect(from->frame());
    return centroid(outline);
}

BezierPath TailPart::path() const
{
    {
        std::lock_guard lock(_tailMutex);
        if (_cachedPath)
            return *_cachedPath;
    }
    // The lock is free from here on because bubble, head and baseLine take it themselves. The
    // early returns below cache nothing, so a later call tries again once the bubble or resource
    // is there.
    const QString uuid = valueForKey(StyleBalloonTailID).toString();
    const std::shared_ptr<BubblePart> from = bubble();
    // A tail without a bubble (a copy not yet attached) has no outline either.
    if (uuid.isEmpty() || !from)
        return BezierPath();
    const std::shared_ptr<TailResource> resource = ResourcesManager::sharedResourcesManager().tailForResourceUUID(uuid);
    if (!resource)
        return BezierPath();
    const BezierPath spine = baseLine();
    const std::optional<BezierPath> outline = resource->tailFrom(_startPoint(), head(), from->tailSizeFactor(), &spine);
    if (!outline)
        return BezierPath();
    {
        std::lock_guard lock(_tailMutex);
        _cachedPath = *outline;
    }
    // The frame follows the outline; it is derived, so it is not announced.
    const_cast<TailPart*>(this)->_setFrameDirectly(outline->isEmpty() ? Rect(head(), Size(0, 0)) : outline->bounds());
    // The local copy is answered, not the cache, which another thread may have dropped since.
    return *outline;
}

// Answers the line the tail follows: straight from start to head without a bent spine, otherwise
// the bent one fitted to the present ends. If it was bent between (0, 0) and (10, 0), a head at
// (10.05, 0) is within the tolerance and leaves it as stored, while a head at (12, 0) has a copy
// transformed to reach it.
BezierPath TailPart::baseLine() const
{
    const Point start = _startPoint();
    const Point end = head();
    BezierPath bent = bilbedPath();
    if (bent.isEmpty()) {
        BezierPath line;
        line.moveToPoint(start);
        line.lineToPoint(end);
        return line;
    }
    const std::vector<Point> points = cornerPoints(bent);
    if (points.size() < 2)
        return bent;
    const Point f = points.front();
    const Point l = points.back();
    // Carried over from the spine as the user bent it, not stored: moving the ends there and
    // back (an undo) gives the same spine again, with no rounding left behind.
    if (!DWEqualPoints(f, start, kSpineEndTolerance) || !DWEqualPoints(l, end, kSpineEndTolerance))
        bent.transformUsingAffineTransform(transformFromLineFrom(f, l, start, end));
    return bent;
}

// Drops the first and last corner, leaving those in between: four become two, two become none, and
// a single one stays.
std::vector<Point> TailPart::corners() const
{
    std::vector<Point> points = Part::corners();
    if (points.size() >= 2) {
        points.erase(points.begin());
        points.pop_back();
    }
    return points;
}

void TailPart::transformPart(const AffineTransform& transform)
{
    if (isBILBed()) {
        // The spine is taken from baseLine, so it is transformed from where it lies now, not from
        // where it was bent. setBilbedPath then moves the head to its end. If only the tail is
        // shifted by 5, a spine from (0, 0) to (10, 0) is stored from (5, 0) to (15, 0), and
        // baseLine later fits its start back to the bubble.
        BezierPath spine = baseLine();
        spine.transformUsingAffineTransform(transform);
        _dropCachedPath();
        setBilbedPath(spine);
    } else {
        setHead(transform.transformPoint(head()));
    }
}

// Needs the element linked and its parts in saved order, as the index counts in them. When the
// index finds no bubble, the first one of the element is used; with none at all the tail has no
// outline and an empty frame at its head.
void TailPart::reconnect()
{
    Part::reconnect();
    std::shared_ptr<BubblePart> found = _bubbleAtIndex(_bubble_index);
    if (!found) {
        const CompoundElement* element = compound();
        if (element)
            found = std::dynamic_pointer_cast<BubblePart>(element->firstPartOfClass(BubblePart::staticMetaObject));
        logFailure(u"TailPart: \"_bubble\" %1 names no bubble of the balloon; the tail starts at its first bubble"_s.arg(
            _bubble_index));
    }
    setBubble(found);
    // setBubble returns early when the bubble is unchanged, so the outline is asked for here in
    // any case, and setFrame passes the result on to the element.
    const BezierPath outline = path();
    setFrame(outline.isEmpty() ? Rect(head(), Size(0, 0)) : outline.bounds());
}

// ============================================================================================
// Observation
// ============================================================================================

void TailPart::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    Part::addPropertyObserver(observer, options, context);
    for (const QString& key : Stylesheet::keysInFragment(StyleFragmentBalloon))
        addObserver(observer, key, options, context);
}

// Must go through the same keys as addPropertyObserver, or the observer would stay registered for
// some of them.
void TailPart::removePropertyObserver(KeyValueObserver* observer)
{
    Part::removePropertyObserver(observer);
    for (const QString& key : Stylesheet::keysInFragment(StyleFragmentBalloon))
        removeObserver(observer, key);
}

void TailPart::observeValueForKeyPath(const QString&, Object*, const ChangeRecord& change, void*)
{
    // Key and sender are ignored because the element's shape keys and the bubble's frame all
    // affect the outline alike. A prior notice comes before the new value is in place, so a
    // refresh then would cache an outline of the old value; it just drops the cache.
    _dropCachedPath();
    // The frame is the outline's bounds: it follows at once, so refits and files never see a
    // frame of an outline that is gone.
    if (!change.isPrior)
        _refreshFrame();
}

// Registers the class during static initialization; the comma expression gives the constant a
// value to hold.
[[maybe_unused]] static const bool registeredTailPart = (ClassRegistry::registerClass<TailPart>(), true);
