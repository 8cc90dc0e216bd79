/*
 * Holds an ordered list of parts in coordinates relative to the element's origin and keeps the
 * element's frame and the parts fitted to each other in both directions. When a part moves, the
 * frame is refitted around the parts; when the frame is resized, the parts are scaled and the
 * frame takes the size they reach. Parts enter and leave through two list mutators that handle
 * observation and undo, and a change in an observed part comes back to the element, which records
 * its inverse, drops stale caches and pulls up a style value the parts agree on. Font, colour and
 * justification flow the other way, from the element into its text parts.
 */
#include "Model/CompoundElement.h"

#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/EditorServices.h"
#include "Model/TextPart.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Drawing/ParagraphStyle.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"

#include <QMetaProperty>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Reading and writing share this key, so changing it would make the parts of already saved
// elements unreadable.
const QString PartsCodingKey = u"_parts"_s;

// A missing value arrives either as an invalid variant or as the null object, and both count as
// nil throughout this code.
bool isNil(const QVariant& value)
{
    return !value.isValid() || isNullObject(value);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nils are equal and a nil differs from every real value, so the value comparison below
    // only ever sees two real values.
    if (isNil(a) || isNil(b))
        return isNil(a) == isNil(b);
    return isEqualToValueOfObject(a, b);
}

// A union in which an empty rectangle adds nothing.
Rect unite(const Rect& a, const Rect& b)
{
    // Without these tests an empty rectangle at (0, 0) would stretch a union with (50, 50, 10, 10)
    // to (0, 0, 60, 60). The union in partDidAdjustFrame starts from such an empty rectangle.
    if (IsEmptyRect(b))
        return a;
    if (IsEmptyRect(a))
        return b;
    return UnionRect(a, b);
}

// The factor from one length to another: 100 to 150 gives 1.5. A zero starting length, or a
// quotient that is infinite or not a number, gives 1, which leaves that axis unscaled.
float scaleAxis(float to, float from)
{
    return (from != 0 && std::isfinite(to / from)) ? to / from : 1.0f;
}

// The stored codes put justified (2) before right (3). A code outside 0 to 3 keeps the alignment
// the caller passes in.
TextAlignment alignmentForJustification(int justification, TextAlignment otherwise)
{
    switch (justification) {
    case 0: return TextAlignment::Left;
    case 1: return TextAlignment::Center;
    case 2: return TextAlignment::Justified;
    case 3: return TextAlignment::Right;
    default: return otherwise;
    }
}

}

// The part list is left out of change recording because its two mutators register their own
// inverses.
bool CompoundElement::shouldObserve(const QString& key)
{
    if (key == u"parts"_s)
        return false;
    return Element::shouldObserve(key);
}

// ============================================================================================
// Construction, lifetime, coding
// ============================================================================================

CompoundElement::CompoundElement(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Element(frame, context, style)
{
}

// Every part gets its link to this element before the first one reconnects, so no reconnect runs
// while a sibling still lacks its compound. The final refit does nothing unless the element is
// already initialized.
CompoundElement::CompoundElement(Coder& coder) : Element(coder)
{
    _parts = coder.decodeObjectsForKey<Part>(PartsCodingKey);
    for (const std::shared_ptr<Part>& part : _parts)
        part->setCompound(this);
    for (const std::shared_ptr<Part>& part : _parts) {
        part->reconnect();
        startObservingPart(part.get());
    }
    partDidAdjustFrame(nullptr);
}

CompoundElement::~CompoundElement() = default;

void CompoundElement::encodeWithCoder(Coder& coder) const
{
    Element::encodeWithCoder(coder);
    coder.encodeObjects(_parts, PartsCodingKey);
}

// The base flag is set first because partDidAdjustFrame returns at once while the element is not
// initialized. Setting the same value again is ignored, so the refit runs once per switch to
// initialized.
void CompoundElement::setInitialized(bool initialized)
{
    if (initialized == this->initialized())
        return;
    Element::setInitialized(initialized);
    if (initialized) {
        partDidAdjustFrame(nullptr);
        setCachedOutlinePath(BezierPath());
    }
}

// Each part is unobserved before it is torn down, so changes made during its teardown do not reach
// this element. The comic is let go only afterwards, because stopObservingPart asks it whether the
// parts were observed at all.
void CompoundElement::clean()
{
    if (isClean())
        return;
    for (const std::shared_ptr<Part>& part : _parts) {
        stopObservingPart(part.get());
        part->clean();
    }
    setComic(nullptr);
    Element::clean();
}

// ============================================================================================
// The part list
// ============================================================================================

void CompoundElement::_registerUndo(std::function<void(CompoundElement&)> action)
{
    // An element outside a comic records nothing.
    Comic* comic = this->comic();
    if (!comic)
        return;
    // The undo manager may outlive the element: the action finds it through a weak link.
    std::weak_ptr<Object> weak = weak_from_this();
    // If the element is gone by the time of undo, the action does nothing. The actions call the
    // same mutators as a normal edit, and these register again while undo runs, which is what
    // provides redo.
    comic->prepareUndoWithInvocationTarget(this, [weak, action = std::move(action)] {
        if (const std::shared_ptr<Object> self = weak.lock())
            action(static_cast<CompoundElement&>(*self));
    });
}

// Does not set the part's link to this element: addPart does that beforehand, and removal leaves
// the link in place, so a part that undo brings back still has it.
void CompoundElement::insertObjectInPartsAtIndex(const std::shared_ptr<Part>& part, int index)
{
    if (!part)
        return;
    // Out-of-range positions are pulled in, so with two parts -3 becomes 0 and 99 becomes 2. This
    // happens before the inverse is registered, so undo removes exactly the position that was
    // filled.
    index = std::clamp(index, 0, int(_parts.size()));
    startObservingPart(part.get());
    _registerUndo([index](CompoundElement& element) { element.removeObjectFromPartsAtIndex(index); });
    // The lock covers only the change to the vector; observation, undo registration and the cache
    // reset run outside it.
    _lock();
    _parts.insert(_parts.begin() + index, part);
    _unlock();
    setCachedRepresentation(QImage());
}

void CompoundElement::removeObjectFromPartsAtIndex(int index)
{
    if (index < 0 || index >= int(_parts.size())) {
        logFailure(u"CompoundElement: no part at index %1 of %2"_s.arg(index).arg(_parts.size()));
        return;
    }
    // This copy keeps the part alive after it is erased from the list.
    const std::shared_ptr<Part> part = _parts[size_t(index)];
    // The editor lets go of the part first: a running edit of it is written back while it is
    // still one of ours.
    if (const std::shared_ptr<EditorServices> editor = this->editor())
        editor->elementWillRemovePart(part.get());
    // The editor's callback may have changed the list, so the part is looked up again: a part at
    // index 2 is at 1 if the first one went meanwhile. If it is no longer listed, nothing is left
    // to remove or record.
    const auto still = std::find(_parts.begin(), _parts.end(), part);
    if (still == _parts.end())
        return;
    index = int(still - _parts.begin());
    stopObservingPart(part.get());
    // The inverse owns the part, so a deleted part lives on as long as undo can bring it back.
    _registerUndo([part, index](CompoundElement& element) { element.insertObjectInPartsAtIndex(part, index); });
    _lock();
    _parts.erase(_parts.begin() + index);
    _unlock();
    setCachedRepresentation(QImage());
}

// The link to this element is set before the part is listed and observed. The refit then receives
// the new part, so that another one serves as the fixed point.
CompoundElement* CompoundElement::addPart(const std::shared_ptr<Part>& part)
{
    if (!part)
        return this;
    part->setCompound(this);
    insertObjectInPartsAtIndex(part, int(_parts.size()));
    partDidAdjustFrame(part.get());
    return this;
}

CompoundElement* CompoundElement::deletePart(const std::shared_ptr<Part>& part)
{
    const auto it = std::find(_parts.begin(), _parts.end(), part);
    if (it == _parts.end()) {
        logFailure(u"CompoundElement: asked to delete %1 which is not one of its parts"_s.arg(
            part ? part->description() : u"nil"_s));
        return this;
    }
    removeObjectFromPartsAtIndex(int(it - _parts.begin()));
    // The part has already left the list here, so the refit covers only the remaining ones. If a
    // single part is left, its position and angle pass to the element; if none is left, the frame
    // keeps its value.
    partDidAdjustFrame(part.get());
    return this;
}

// Parts are observed unless the comic is one that does not announce every change; an element
// without a comic observes them too. The old value is requested for the inverse, the new one to
// tell whether anything really changed.
void CompoundElement::startObservingPart(Part* part)
{
    const Comic* comic = this->comic();
    if (!part || (comic && !comic->shouldNotifyAllChanges()))
        return;
    part->addPropertyObserver(this, KeyValueObservingOption::New | KeyValueObservingOption::Old, nullptr);
}

// Uses the same condition as startObservingPart, so that no observer is removed that was never
// added.
void CompoundElement::stopObservingPart(Part* part)
{
    const Comic* comic = this->comic();
    if (!part || (comic && !comic->shouldNotifyAllChanges()))
        return;
    part->removePropertyObserver(this);
}

// Returns the text parts in list order. A part must both report text and be a TextPart, so one
// that only reports text is left out.
std::vector<std::shared_ptr<TextPart>> CompoundElement::textParts() const
{
    std::vector<std::shared_ptr<TextPart>> result;
    for (const std::shared_ptr<Part>& part : _parts) {
        if (part->hasText()) {
            if (auto text = std::dynamic_pointer_cast<TextPart>(part))
                result.push_back(std::move(text));
        }
    }
    return result;
}

// Subclasses count as a match, and the earliest part in the list wins.
std::shared_ptr<Part> CompoundElement::firstPartOfClass(const QMetaObject& cls) const
{
    for (const std::shared_ptr<Part>& part : _parts)
        if (part->metaObject()->inherits(&cls))
            return part;
    return nullptr;
}

int CompoundElement::countPartsOfClass(const QMetaObject& cls) const
{
    return int(std::count_if(_parts.begin(), _parts.end(),
                             [&](const std::shared_ptr<Part>& part) { return part->metaObject()->inherits(&cls); }));
}

// Unlike countPartsOfClass, this leaves subclasses out: with one part of class A and one of a
// subclass of A, that method answers 2 for A and this one 1.
int CompoundElement::countPartsOfExactClass(const QMetaObject& cls) const
{
    return int(std::count_if(_parts.begin(), _parts.end(),
                             [&](const std::shared_ptr<Part>& part) { return part->metaObject() == &cls; }));
}

// Given null, this answers the first part, since no listed part equals null. It answers null when
// the list holds nothing but the given part.
std::shared_ptr<Part> CompoundElement::_alternatePartToPart(const Part* part) const
{
    for (const std::shared_ptr<Part>& candidate : _parts)
        if (candidate.get() != part)
            return candidate;
    return nullptr;
}

// The point is first made relative to the element: with the origin at (100, 50), (130, 70) becomes
// (30, 20). The search runs from the end of the list, so where parts overlap the later one wins,
// matching drawTextParts, which draws later parts on top.
std::shared_ptr<Part> CompoundElement::partUnderPoint(Point point) const
{
    const Point origin = frameOrigin();
    const Point inElement(point.x - origin.x, point.y - origin.y);
    for (auto it = _parts.rbegin(); it != _parts.rend(); ++it)
        if ((*it)->containsPoint(inElement))
            return *it;
    return nullptr;
}

bool CompoundElement::isEditingPart(const Part* part) const
{
    const std::shared_ptr<EditorServices> editor = this->editor();
    return editor && editor->isEditingPart(part);
}

// The first text part that is not empty names the element; the base label applies only when there
// is none.
QString CompoundElement::label() const
{
    for (const std::shared_ptr<TextPart>& part : textParts()) {
        const QString text = part->text().string();
        if (!text.isEmpty())
            return text;
    }
    return Element::label();
}

bool CompoundElement::canCacheShadow() const
{
    return boolValueForKey(StyleFillEnabled);
}

// ============================================================================================
// Geometry
// ============================================================================================

void CompoundElement::partDidAdjustFrame(Part* part)
{
    // While undoing, frames come back from their own recorded steps and a refit would overwrite
    // them. The flag stops the frame changes made below from starting another refit.
    if (!initialized() || _isUndoing() || _adjustingFrame)
        return;
    _adjustingFrame = true;
    _contentWillChange();
    if (_parts.size() > 1) {
        const Rect f = frame();
        // A part other than the one that changed serves as the anchor, the thing that must not
        // appear to move. With null as the argument it is the first part.
        const std::shared_ptr<Part> anchor = _alternatePartToPart(part);
        const Point anchorCenter = anchor->center();
        const Point anchorBefore(anchorCenter.x + f.origin.x, anchorCenter.y + f.origin.y);
        const float a = angle();
        const AffineTransform r0 = transformToRotateByDegrees(a, center());

        Rect u;
        for (const std::shared_ptr<Part>& each : _parts)
            u = unite(u, each->boundsOfTransformedFrame());
        // A union in place with the element's size changes nothing; one that only kept its
        // size still moves the parts back to the origin, so none lies outside the frame.
        if (u.size == Size(0, 0) || (u.size == f.size && u.origin == Point(0, 0))) {
            setFrameOrigin(f.origin);
        } else {
            // Moves the union's corner to (0, 0) and the frame by the same amount the other way,
            // so nothing shifts on the page. With the element at (100, 100) and a union of (-10,
            // 0, 60, 20), a part at x -10 goes to 0 and the frame becomes (90, 100, 60, 20).
            for (const std::shared_ptr<Part>& each : _parts)
                adjustPart(each.get(), u.origin);
            setFrame(Rect(Point(f.origin.x + u.origin.x, f.origin.y + u.origin.y), u.size));
        }
        // A changed frame has a new centre, so the same angle now turns the parts about another
        // point and the element would jump. At 180 degrees, a frame (0, 0, 100, 100) widened to
        // 200 takes an anchor centre of (50, 50) from (50, 50) to (150, 50). Moving the origin by
        // -100 puts it back, since the centre of rotation moves along with the frame.
        if (a != 0) {
            const Point origin = frameOrigin();
            const Point moved = anchor->center();
            const Point anchorAfter(moved.x + origin.x, moved.y + origin.y);
            const AffineTransform r1 = transformToRotateByDegrees(a, center());
            const Point p1 = r1.transformPoint(anchorAfter);
            const Point p0 = r0.transformPoint(anchorBefore);
            setFrameOrigin(Point(origin.x - (p1.x - p0.x), origin.y - (p1.y - p0.y)));
        }
    } else if (_parts.size() == 1) {
        // A lone part hands its placement to the element and ends at the origin with angle 0. An
        // element at (100, 50) turned by 10 with a part at (5, 5) turned by 20 becomes an element
        // at (105, 55) turned by 30. The part's frame and angle must be read before they are
        // reset.
        Part* solo = _parts.front().get();
        const Rect own = solo->frame();
        solo->setFrameOrigin(Point(0, 0));
        setAngle(angle() + solo->angle());
        const Point origin = frameOrigin();
        setFrame(Rect(Point(origin.x + own.origin.x, origin.y + own.origin.y), own.size));
        solo->setAngle(0);
    }
    setCachedOutlinePath(BezierPath());
    _adjustingFrame = false;
    _contentDidChange();
}

void CompoundElement::adjustPart(Part* part, Point offset)
{
    const Point origin = part->frameOrigin();
    part->setFrameOrigin(Point(origin.x - offset.x, origin.y - offset.y));
}

// Scales the parts and returns the size they really occupy, which can differ from the size asked
// for. It leaves the element's frame alone: the callers set it from the result. Without parts the
// requested size is returned unchanged.
Size CompoundElement::adjustPartsToNewFrame(const Rect& newFrame)
{
    if (_parts.empty())
        return newFrame.size;
    // Each part changed below may report its new frame, and the flag keeps that from triggering a
    // refit halfway through.
    _adjustingFrame = true;
    const Rect current = frame();
    const AffineTransform scale = AffineTransform::scaling(scaleAxis(newFrame.size.width, current.size.width),
                                                           scaleAxis(newFrame.size.height, current.size.height));
    // The bounding box of all parts, flat ones included.
    float x0 = FLT_MAX, y0 = FLT_MAX, x1 = -FLT_MAX, y1 = -FLT_MAX;
    // The limits start at opposite extremes, so the first part sets all four. The unite helper
    // would not do here, because it ignores parts without width or height.
    for (const std::shared_ptr<Part>& part : _parts) {
        part->transformPart(scale);
        const Rect bounds = part->boundsOfTransformedFrame();
        x0 = std::min(x0, MinX(bounds));
        y0 = std::min(y0, MinY(bounds));
        x1 = std::max(x1, MaxX(bounds));
        y1 = std::max(y1, MaxY(bounds));
    }
    const Rect u(x0, y0, x1 - x0, y1 - y0);
    // Scaling can leave the common box away from the origin, so all parts are shifted back by its
    // corner.
    for (const std::shared_ptr<Part>& part : _parts) {
        const Point origin = part->frameOrigin();
        part->setFrameOrigin(Point(origin.x - u.origin.x, origin.y - u.origin.y));
    }
    _adjustingFrame = false;
    return u.size;
}

// With the aspect ratio kept, 200 by 100 set to a width of 300 gets a height of 300 / 2 = 150. If
// either side is zero there is no ratio, and the height stays.
void CompoundElement::setWidth(float newWidth)
{
    const Rect old = frame();
    float newHeight = old.size.height;
    if (maintainAspectRatio() && old.size.width != 0 && old.size.height != 0)
        newHeight = newWidth / (old.size.width / old.size.height);
    const Rect target(old.origin, Size(newWidth, newHeight));
    // The parts are scaled before the frame is set, because the scale is worked out from the frame
    // still in place.
    setFrame(Rect(target.origin, adjustPartsToNewFrame(target)));
}

// The counterpart of setWidth: 200 by 100 set to a height of 50 gets a width of 2 * 50 = 100.
void CompoundElement::setHeight(float newHeight)
{
    const Rect old = frame();
    float newWidth = old.size.width;
    if (maintainAspectRatio() && old.size.width != 0 && old.size.height != 0)
        newWidth = old.size.width / old.size.height * newHeight;
    const Rect target(old.origin, Size(newWidth, newHeight));
    setFrame(Rect(target.origin, adjustPartsToNewFrame(target)));
}

// The parts are scaled by the ratio of the new frame's size to the old one, not by the transform
// itself.
void CompoundElement::transformElement(const AffineTransform& transform)
{
    const Rect target = transformRect(transform, frame());
    setFrame(Rect(target.origin, adjustPartsToNewFrame(target)));
}

// Looks for an origin for a copy of the part that no other part has, walking in equal steps along
// the clone direction. Only an identical origin counts as taken; overlapping is allowed.
Point CompoundElement::findDistinctDropPointNearPart(const Part* part) const
{
    if (!part)
        return Point(0, 0);
    const Rect r = part->frame();
    const Point direction = part->cloneDirection();
    // At least a point per step, so a part without size still finds a free place.
    auto step = [](float length, float towards) {
        return std::fabs(length) >= 1 ? length : (towards < 0 ? -1.0f : 1.0f);
    };
    // A part (10, 10, 40, 20) with direction (1, 0) steps by 40 and 1, because a component shorter
    // than one point is raised to one. The first candidate is (50, 11), the next (90, 12).
    const float dx = step(direction.x * r.size.width, direction.x);
    const float dy = step(direction.y * r.size.height, direction.y);
    Point candidate(r.origin.x + dx, r.origin.y + dy);
    for (int n = 0; n < kCompoundDropPointMaximumSteps; ++n) {
        const bool taken = std::any_of(_parts.begin(), _parts.end(), [&](const std::shared_ptr<Part>& each) {
            return each->frameOrigin() == candidate;
        });
        if (!taken)
            break;
        const Point next(candidate.x + dx, candidate.y + dy);
        // The step beyond the size limit is not taken, so the last candidate within it is
        // returned. That one, like the one left when the step count runs out, may still be taken.
        if (std::fabs(next.x) > kElementMaximumSize || std::fabs(next.y) > kElementMaximumSize)
            break;
        candidate = next;
    }
    return candidate;
}

// ============================================================================================
// Style
// ============================================================================================

void CompoundElement::setStyle(const std::shared_ptr<StyleDef>& style)
{
    // Undo and redo put the parts' overrides back by steps of their own, like the element's.
    if (!_isUndoing())
        for (const std::shared_ptr<Part>& part : _parts)
            part->revertOverrides();
    Element::setStyle(style);
}

void CompoundElement::setStyleOverrides(const QVariantMap& overrides)
{
    // The three text attributes are read before the change and compared after it. Restyling gives
    // each text one uniform look and so wipes out formatting within it, which is why it happens
    // only when one of them differs.
    const QVariant font = valueForKey(StyleFontFont);
    const QVariant color = valueForKey(StyleFontColor);
    const int justification = intValueForKey(StyleTextHorizontalJustification);
    Element::setStyleOverrides(overrides);
    if (!sameValue(font, valueForKey(StyleFontFont)) || !sameValue(color, valueForKey(StyleFontColor))
        || justification != intValueForKey(StyleTextHorizontalJustification))
        _restyleTextParts();
}

void CompoundElement::_updateStyle(const std::shared_ptr<StyleDef>& newStyle)
{
    // A style equal to the current one is not applied at all, which also leaves the formatting
    // within the texts alone.
    const std::shared_ptr<StyleDef> current = style();
    if (current && newStyle && current->isEqual(*newStyle))
        return;
    const QVariant font = valueForKey(StyleFontFont);
    const QVariant color = valueForKey(StyleFontColor);
    const int justification = intValueForKey(StyleTextHorizontalJustification);
    Element::_updateStyle(newStyle);
    if (!sameValue(font, valueForKey(StyleFontFont)) || !sameValue(color, valueForKey(StyleFontColor))
        || justification != intValueForKey(StyleTextHorizontalJustification))
        _restyleTextParts();
}

void CompoundElement::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    // The old value has to be read before the base class writes the new one. Writing a value the
    // element already has leaves the parts' own values in place.
    const QVariant current = valueForUndefinedKey(key);
    const bool differs = !sameValue(value, current);
    Element::setValueForUndefinedKey(value, key);
    if (differs)
        _removePartsOverridesForProperty(key);
}

void CompoundElement::setValueForKey(const QVariant& value, const QString& key)
{
    // The base class stores the value first, since the restyling below reads it back from the
    // element.
    Element::setValueForKey(value, key);
    if (key.startsWith(u"font_"_s) || key == StyleTextHorizontalJustification) {
        // While undoing, each text part gets back its own recorded text; restyling on top of it
        // would leave a text other than the one the user had.
        if (!_isUndoing())
            _restyleTextParts();
    } else if (key == StyleTextVerticalJustification || key == StyleTextMargin || key == StyleShapeID) {
        // These keys change how text is laid out but not its attributes, so only a part being
        // edited needs a new layout here.
        for (const std::shared_ptr<TextPart>& part : textParts())
            if (isEditingPart(part.get()))
                part->doLayout();
    }
}

// Calls the base class directly, bypassing this class's setValueForKey and with it the restyling
// of the text parts.
void CompoundElement::setFontStyleWithoutChangingText(const QFont& font)
{
    Element::setValueForKey(QVariant::fromValue(font), StyleFontFont);
}

// Keeps only the characters of the text and gives them one set of attributes from the element's
// style. A nil colour or font is left out of the set instead of being stored as nil.
AttributedString CompoundElement::_styleText(const AttributedString& text) const
{
    QVariantMap attributes;
    const QVariant color = valueForKey(StyleFontColor);
    if (!isNil(color))
        attributes.insert(ForegroundColorAttributeName, color);
    const QVariant font = valueForKey(StyleFontFont);
    if (!isNil(font))
        attributes.insert(FontAttributeName, font);
    ParagraphStyle paragraph = ParagraphStyle::defaultParagraphStyle();
    paragraph.setAlignment(
        alignmentForJustification(intValueForKey(StyleTextHorizontalJustification), paragraph.alignment()));
    attributes.insert(ParagraphStyleAttributeName, QVariant::fromValue(paragraph));
    return AttributedString(text.string(), attributes);
}

void CompoundElement::_restyleTextParts()
{
    const std::shared_ptr<EditorServices> editor = this->editor();
    for (const std::shared_ptr<TextPart>& part : textParts()) {
        // For a part being edited the text comes from the editor, because the stored text may lack
        // what has been typed so far and restyling it would lose that.
        const AttributedString source = (editor && editor->isEditingPart(part.get())) ? editor->liveText() : part->text();
        part->setText(_styleText(source));
    }
    setCachedOutlinePath(BezierPath());
}

void CompoundElement::_removePartsOverridesForProperty(const QString& key)
{
    // The parts are collected first because the writes below change the answer of
    // hasOverrideForKey.
    std::vector<Part*> holders;
    for (const std::shared_ptr<Part>& part : _parts) {
        if (part->hasOverrideForKey(key))
            holders.push_back(part.get());
        else if (part->isBILBed() && key == part->keyPathsForShapeProperty())
            part->setBilbedPath(BezierPath());
    }
    // All parts announce the change before the first write and complete it after the last.
    // Otherwise the element, which observes them, could run _cleanUpProperty while some parts had
    // lost their override and others had not.
    for (Part* part : holders)
        part->willChangeValueForKey(key);
    for (Part* part : holders)
        part->setValueForUndefinedKey(QVariant(), key);
    for (Part* part : holders)
        part->didChangeValueForKey(key);
}

// Pulls up a value the parts agree on. Values red, red and nil count as one value: if the element
// is red too, the parts' overrides are dropped, otherwise the element is set to red. Red and blue
// are two values, and nothing changes.
void CompoundElement::_cleanUpProperty(const QString& key)
{
    QVariantList distinct;
    for (const std::shared_ptr<Part>& part : _parts) {
        const QVariant value = part->valueForKey(key);
        if (isNil(value))
            continue;
        if (std::none_of(distinct.begin(), distinct.end(), [&](const QVariant& seen) { return sameValue(seen, value); }))
            distinct.append(value);
    }
    if (distinct.size() != 1)
        return;
    if (sameValue(distinct.front(), valueForKey(key)))
        _removePartsOverridesForProperty(key);
    else
        setValueForKey(distinct.front(), key);
}

// ============================================================================================
// Observation and undo
// ============================================================================================

void CompoundElement::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                             void* context)
{
    auto* part = qobject_cast<Part*>(object);
    if (!part) {
        Element::observeValueForKeyPath(keyPath, object, change, context);
        return;
    }
    // The notice sent ahead of a change is skipped, so each change files one inverse.
    if (change.isPrior)
        return;
    const QVariant oldValue = isNullObject(change.oldValue) ? QVariant() : change.oldValue;
    const QVariant newValue = isNullObject(change.newValue) ? QVariant() : change.newValue;

    // The part stays alive in the registration (a deleted part comes back on undo).
    const std::shared_ptr<Object> target = part->shared_from_this();
    // Registered before the undo check further down, so that a change replayed by undo is recorded
    // too and can be redone.
    _registerUndo([keyPath, target, oldValue](CompoundElement& element) {
        element.changeKeyPath(keyPath, target.get(), oldValue);
    });

    if (!sameValue(oldValue, newValue)) {
        if (keyPath == u"frame"_s) {
            const bool several = _parts.size() > 1;
            if (several)
                _contentWillChange();
            setFrameOrigin(frameOrigin());
            setCachedOutlinePath(BezierPath());
            recalcRedrawRect();
            if (several)
                _contentDidChange();
        } else {
            _contentWillChange();
            // The outline is put together from the parts' paths, so a change in a part can make
            // the cached one stale.
            setCachedOutlinePath(BezierPath());
            _contentDidChange();
        }
    }
    // During undo the element's own values return by their own steps, and pulling up a value here
    // would interfere with them.
    if (_isUndoing())
        return;
    const std::shared_ptr<StyleDef> style = this->style();
    if (style && style->hasKey(keyPath))
        _cleanUpProperty(keyPath);
}

void CompoundElement::changeKeyPath(const QString& keyPath, Object* object, const QVariant& value)
{
    if (!object)
        return;
    QVariant written = value;
    if (isNil(value)) {
        // Nil restores an empty value of a declared property (no bending, no text).
        const int index = object->metaObject()->indexOfProperty(keyPath.toLatin1().constData());
        // A declared property gets the default value of its type, such as an empty string for a
        // QString. Other keys have no index, and nil is written as it is, which for a style key
        // takes the override away.
        if (index >= 0)
            written = QVariant(object->metaObject()->property(index).metaType());
    }
    object->setValueForKeyPath(written, keyPath);
}

// ============================================================================================
// Outline and drawing
// ============================================================================================

BezierPath CompoundElement::_calcOutlinePath()
{
    // The parts' paths are relative to the element, so each is moved by the frame's origin before
    // it joins the outline. The result stays cached until a method here replaces it with an empty
    // path.
    BezierPath outline;
    const Point origin = frameOrigin();
    for (const std::shared_ptr<Part>& part : _parts) {
        BezierPath path = part->transformedPath();
        if (path.isEmpty())
            continue;
        path.transformUsingAffineTransform(AffineTransform::translation(origin.x, origin.y));
        outline.appendBezierPath(path);
    }
    setCachedOutlinePath(outline);
    return outline;
}

// The text is drawn after the base class's share and straight to the painter, outside the cached
// representation.
void CompoundElement::drawUncachableAspects(QPainter& painter)
{
    Element::drawUncachableAspects(painter);
    drawTextParts(painter);
}

void CompoundElement::drawTextParts(QPainter& painter)
{
    const std::vector<std::shared_ptr<TextPart>> texts = textParts();
    if (texts.empty())
        return;
    // The shift to the element's origin lets the parts draw in their own coordinates; the saved
    // state is restored so that later drawing is not shifted.
    painter.save();
    const Point origin = frameOrigin();
    painter.translate(origin.x, origin.y);
    for (const std::shared_ptr<TextPart>& part : texts)
        part->drawText(painter);
    painter.restore();
}

REGISTER_SHOULD_OBSERVE(CompoundElement);
// The variable exists only so that its initializer runs at program start and registers the element
// together with the two part classes.
[[maybe_unused]] static const bool registeredCompoundClasses = [] {
    registerModelClass<CompoundElement>();
    ClassRegistry::registerClass<Part>();
    ClassRegistry::registerClass<TextPart>();
    return true;
}();
