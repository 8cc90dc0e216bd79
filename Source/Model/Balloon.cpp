/*
 * Models a speech balloon as a list of parts: bubbles, plain tails that start at a bubble, and
 * connection tails that join two bubbles. Adding or deleting a bubble also adds, rewires or drops
 * tails, so part changes should go through addPart and deletePart to keep the links whole. Tails
 * depend on the bubbles' shapes, which is why bubble changes, shape values and style updates all
 * end in adjustTail. The outline is built from the parts' own paths, joined into one and cached.
 * Parts live in coordinates relative to the balloon's frame origin.
 */
#include "Model/Balloon.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Frameworks/BrenkPathKit/BezierPath+dwIntersect.h"
#include "Model/BubblePart.h"
#include "Model/ConnectionTailPart.h"
#include "Model/ScriptableObject.h"
#include "Model/TailPart.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Font+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleClassRegistry.h"
#include "Styles/StyleDef.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// ============================================================================================
// Class values
// ============================================================================================

QStringList Balloon::requiredStyleFragments()
{
    return CompoundElement::requiredStyleFragments()
           << StyleFragmentFill << StyleFragmentStroke << StyleFragmentShape << StyleFragmentBalloon
           << StyleFragmentFont << StyleFragmentText << StyleFragmentShadow << StyleFragmentThreeD
           << StyleFragmentComposite << StyleFragmentReflection;
}

void Balloon::adjustDefaultValuesInStyle(StyleDef& style)
{
    // The inherited defaults go in first so that the ones set below win.
    CompoundElement::adjustDefaultValuesInStyle(style);
    style.setIntValue(1, StyleTextVerticalJustification);
    style.setIntValue(1, StyleTextHorizontalJustification);
    style.setValueForKey(ResourcesManager::sharedResourcesManager().defaultResourceOfType(kResourceTypeBubble),
                         StyleShapeID);
    style.setValueForKey(QVariant::fromValue(safeFontWithName(u"DigitalStrip"_s, 12)), StyleFontFont);
}

Size Balloon::preferedSizeForBrowser()
{
    return Size(139, 102);
}

QString Balloon::secondaryShapePropertyName() const
{
    return StyleBalloonTailID;
}

QString Balloon::typeName() const
{
    return LocalizedString(u"BalloonTypeName"_s);
}

QString Balloon::resourceTypeForKey(const QString& key) const
{
    if (key == StyleShapeID)
        return kResourceTypeBubble;
    if (key == StyleBalloonTailID)
        return kResourceTypeTail;
    return CompoundElement::resourceTypeForKey(key);
}

// ============================================================================================
// Construction
// ============================================================================================

Balloon::Balloon(const Rect& frame, const std::optional<AttributedString>& text, ElementContext* context,
                 const std::shared_ptr<StyleDef>& style)
    : CompoundElement(frame, context, style)
{
    const AttributedString shown = text ? *text : AttributedString(LocalizedString(u"BalloonText"_s));
    const float w = frame.size.width;
    const float h = frame.size.height;
    // The bubble takes the upper 60 percent of the frame and the tail points to the bottom edge, a
    // fifth of the way in. A 139 × 102 frame gives a bubble 61.2 high and a tail head at (27.8,
    // 102). The bubble must be added before the tail, because addPart only lets a tail keep a
    // bubble that is already in the list.
    auto bubble = std::make_shared<BubblePart>(this, _styleText(shown), Rect(0, 0, w, 0.6f * h));
    addPart(bubble);
    auto tail = std::make_shared<TailPart>(this, frame);
    tail->setBubble(bubble);
    tail->setHead(Point(0.2f * w, h));
    addPart(tail);
    partDidAdjustFrame(tail.get());
    setWantsClipping(false);
    setInitialized(true);
    setCachedOutlinePath(BezierPath());
}

Balloon::Balloon(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Balloon(frame, std::nullopt, context, style)
{
}

Balloon::Balloon(Coder& coder) : CompoundElement(coder)
{
    // A damaged file may name bubbles that are not there: such a connection joins nothing.
    for (int i = int(parts().size()) - 1; i >= 0; --i) {
        auto connection = std::dynamic_pointer_cast<ConnectionTailPart>(parts()[size_t(i)]);
        if (connection && !connection->isConnected()) {
            removeObjectFromPartsAtIndex(i);
            connection->setBubble(nullptr);
            connection->setBubble2(nullptr);
            connection->clean();
        }
    }
    setInitialized(true);
}

Balloon::~Balloon() = default;

// ============================================================================================
// Parts
// ============================================================================================

std::vector<std::shared_ptr<TailPart>> Balloon::tails() const
{
    std::vector<std::shared_ptr<TailPart>> result;
    for (const std::shared_ptr<Part>& part : parts())
        if (auto tail = std::dynamic_pointer_cast<TailPart>(part))
            result.push_back(std::move(tail));
    return result;
}

std::vector<std::shared_ptr<BubblePart>> Balloon::bubbles() const
{
    std::vector<std::shared_ptr<BubblePart>> result;
    for (const std::shared_ptr<Part>& part : parts())
        if (auto bubble = std::dynamic_pointer_cast<BubblePart>(part))
            result.push_back(std::move(bubble));
    return result;
}

std::shared_ptr<Part> Balloon::partUnderPoint(Point point) const
{
    // The point comes in the coordinates of the frame origin, the parts use their own: with the
    // origin at (100, 50), the point (120, 70) is tested as (20, 20).
    const Point origin = frameOrigin();
    const Point inElement(point.x - origin.x, point.y - origin.y);
    const PartList& list = parts();
    // Bubbles are tried before tails whatever their order in the list, so a tail is found only
    // where no bubble covers the point. Within each kind the later part wins.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->metaObject()->inherits(&BubblePart::staticMetaObject) && (*it)->containsPoint(inElement))
            return *it;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->metaObject()->inherits(&TailPart::staticMetaObject) && (*it)->containsPoint(inElement))
            return *it;
    return nullptr;
}

CompoundElement* Balloon::addPart(const std::shared_ptr<Part>& part)
{
    if (!part)
        return this;
    // Refused before anything is changed, so a rejected connection leaves the balloon as it was.
    if (auto connection = std::dynamic_pointer_cast<ConnectionTailPart>(part)) {
        if (!connection->isConnected()) {
            logFailure(u"Balloon: a connection tail joining no two bubbles is not added"_s);
            return this;
        }
    }
    if (auto tail = std::dynamic_pointer_cast<TailPart>(part)) {
        tail->setCompound(this);
        // A copied tail holds no bubble: it starts at the balloon's first one.
        const std::shared_ptr<BubblePart> bubble = tail->bubble();
        const std::vector<std::shared_ptr<BubblePart>> all = bubbles();
        // Also catches a tail still holding a bubble of another balloon. With no bubble in the
        // list yet the tail is left without one.
        if (!bubble || std::find(all.begin(), all.end(), bubble) == all.end())
            tail->setBubble(all.empty() ? nullptr : all.front());
        tail->_refreshFrame();
    }
    // The part has to be in the list before a connection is made for it; otherwise the nested
    // addPart would not find the new bubble and would move the connection to the first one.
    CompoundElement::addPart(part);
    auto bubble = std::dynamic_pointer_cast<BubblePart>(part);
    // The count includes the part just added, so one means there is nothing to join it to.
    if (!bubble || countPartsOfClass(*part->metaObject()) <= 1)
        return this;
    // Looks for the nearest bubble before the new one, which makes a chain: adding C to A and B
    // joins C to B, not to A.
    std::shared_ptr<BubblePart> previous;
    for (const std::shared_ptr<Part>& each : parts()) {
        if (each == part)
            break;
        if (auto candidate = std::dynamic_pointer_cast<BubblePart>(each))
            previous = candidate;
    }
    if (!previous)
        return this;
    auto connection = std::make_shared<ConnectionTailPart>(this, Rect());
    connection->setBubble2(previous);
    connection->setBubble(bubble);
    // This goes one level deep only: a connection is not a bubble, so the nested call returns
    // before making another.
    addPart(connection);
    return this;
}

CompoundElement* Balloon::deletePart(const std::shared_ptr<Part>& part)
{
    if (!part)
        return this;
    // A balloon keeps its last bubble and its last plain tail. The tail count is by exact class so
    // that connections do not pass for plain tails. Connections cannot be deleted on their own;
    // they go only along with a bubble, further down.
    const bool isBubble = part->metaObject()->inherits(&BubblePart::staticMetaObject);
    if (isBubble && countPartsOfClass(BubblePart::staticMetaObject) < 2)
        return this;
    if (part->metaObject() == &TailPart::staticMetaObject && countPartsOfExactClass(TailPart::staticMetaObject) < 2)
        return this;
    if (part->metaObject()->inherits(&ConnectionTailPart::staticMetaObject))
        return this;

    if (isBubble) {
        const auto deleted = std::static_pointer_cast<BubblePart>(part);
        // The tails of the deleted bubble move to the next bubble in the list; when it was the
        // last in the list, they are dropped with it.
        std::shared_ptr<BubblePart> replacement;
        bool after = false;
        for (const std::shared_ptr<Part>& each : parts()) {
            if (each == part) {
                after = true;
            } else if (after) {
                if (auto candidate = std::dynamic_pointer_cast<BubblePart>(each)) {
                    replacement = candidate;
                    break;
                }
            }
        }
        std::vector<std::shared_ptr<Part>> marked;
        for (const std::shared_ptr<TailPart>& tail : tails()) {
            auto connection = std::dynamic_pointer_cast<ConnectionTailPart>(tail);
            bool drop = false;
            if (tail->bubble() == deleted) {
                if (replacement)
                    tail->setBubble(replacement);
                else
                    drop = true;
            }
            // Take A, B and C, joined as B to A and C to B. Deleting B moves the first
            // connection's start to C, so it now joins C to A, while the second ends at the
            // deleted bubble and goes. The equality test drops a connection whose two ends became
            // the same bubble by the move.
            if (connection && (connection->bubble2() == deleted || connection->bubble() == connection->bubble2()))
                drop = true;
            if (drop)
                marked.push_back(tail);
        }
        // Calls the base class directly, because this class's own deletePart would refuse
        // connections and a last plain tail.
        for (const std::shared_ptr<Part>& tail : marked)
            CompoundElement::deletePart(tail);
        // The point passed is of no account; the call makes the remaining connections recompute
        // themselves, since some may have a new bubble.
        for (const std::shared_ptr<TailPart>& tail : tails())
            if (tail->metaObject()->inherits(&ConnectionTailPart::staticMetaObject))
                tail->setHead(Point(0, 0));
    }
    return CompoundElement::deletePart(part);
}

void Balloon::adjustPart(Part* part, Point offset)
{
    if (auto* tail = qobject_cast<TailPart*>(part)) {
        if (qobject_cast<ConnectionTailPart*>(part)) {
            tail->setHead(Point(0, 0));  // derived: only recomputes
        } else {
            // Only the head is shifted, against the offset: a head at (30, 100) with the offset
            // (5, -10) goes to (25, 110). The base class is not called for tails.
            const Point h = tail->head();
            tail->setHead(Point(h.x - offset.x, h.y - offset.y));
        }
        return;
    }
    CompoundElement::adjustPart(part, offset);
}

void Balloon::adjustTail(TailPart* tail)
{
    if (!tail)
        return;
    // A bent spine is carried over to the tail's ends each time it is made, so dropping the
    // outline is enough; the head stays where it is.
    tail->_dropCachedPath();
    tail->_refreshFrame();
}

void Balloon::_refreshTails()
{
    for (const std::shared_ptr<TailPart>& tail : tails())
        adjustTail(tail.get());
}

// ============================================================================================
// Observation and style
// ============================================================================================

void Balloon::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                     void* context)
{
    // Notices sent ahead of a change are passed over, as the bubble still has its old value then.
    // Plain tails are adjusted whichever bubble changed, connections only when the bubble is one
    // of their two ends.
    if (auto* bubble = qobject_cast<BubblePart*>(object); bubble && !change.isPrior) {
        for (const std::shared_ptr<TailPart>& tail : tails()) {
            auto* connection = qobject_cast<ConnectionTailPart*>(tail.get());
            if (!connection || connection->bubble().get() == bubble || connection->bubble2().get() == bubble)
                adjustTail(tail.get());
        }
    }
    CompoundElement::observeValueForKeyPath(keyPath, object, change, context);
}

void Balloon::setValueForKey(const QVariant& value, const QString& key)
{
    // The value is stored first, so that the tails are remade against the new bubble shape rather
    // than the old one.
    CompoundElement::setValueForKey(value, key);
    if (key == StyleShapeID)
        _refreshTails();
}

void Balloon::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    CompoundElement::setValueForUndefinedKey(value, key);
    if (key == StyleShapeID)
        _refreshTails();
}

void Balloon::_updateStyle(const std::shared_ptr<StyleDef>& style)
{
    // No key tells here what differs in the new style, so the tails are refreshed each time.
    CompoundElement::_updateStyle(style);
    _refreshTails();
}

// ============================================================================================
// Outline
// ============================================================================================

BezierPath Balloon::_calcOutlinePath()
{
    std::vector<BezierPath> kept;
    for (const std::shared_ptr<Part>& part : parts()) {
        BezierPath path = part->transformedPath();
        if (path.isEmpty())
            continue;
        // Area is signed by direction. Turning a negative path round makes its outer contour
        // positive and its holes negative: a ring with -100 outside and +30 inside totals -70 and
        // becomes +100 and -30, of which only the first is kept below.
        if (area(path) < 0)
            path = path.bezierPathByReversingPath();
        int index = 0;
        while (index < path.elementCount()) {
            bool closed = false;
            const int start = index;
            const std::vector<DWBezier> run = bezierArrayWithNextIndex(path, &index, &closed);
            // The call moves the index on as it reads; stopping when it has not moved prevents an
            // endless loop. An empty run that did move the index is just skipped.
            if (index == start)
                break;
            if (run.empty())
                continue;
            BezierPath subpath = bezierPathFromBezierArray(run, true);
            // Holes and flat pieces go.
            if (area(subpath) > 0)
                kept.push_back(std::move(subpath));
        }
    }
    BezierPath outline;
    if (!kept.empty()) {
        outline = combineBezierPaths(kept);
        if (!isClosed(outline))
            outline.closePath();
        // The joined path is still relative to the balloon, so it is moved by the frame origin,
        // the reverse of what partUnderPoint does. When no piece was kept, an empty outline is
        // cached and returned.
        const Point origin = frameOrigin();
        outline.transformUsingAffineTransform(AffineTransform::translation(origin.x, origin.y));
    }
    setCachedOutlinePath(outline);
    return outline;
}

REGISTER_MODEL_CLASS(Balloon);
REGISTER_STYLE_CLASS(Balloon);
