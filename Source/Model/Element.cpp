/*
 * Keeps an element's geometry, outline, links and caches in step while it is edited, drawn and
 * stored. The outline is derived on demand from the bent path, a shape resource or the plain
 * frame, and the stroke bounds, the 3D renderer's path and the redraw rectangle follow from it.
 * Changes to what shows are passed to the container through _notifyContextOfChange, and
 * _elementMutex guards the fields that drawing threads share. Renderings live outside the element,
 * in one cache keyed by its address. After construction come _awakeAfterConstruction for the
 * editor and label and setInitialized(true) for redraw rectangles; clean() cuts the links again.
 */
#include "Model/Element.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Model/Comic.h"
#include "Model/ElementContext.h"
#include "Model/EditorServices.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ShapeResource.h"
#include "Styles/SmartShapeResource.h"
#include "Styles/StyleDef.h"
#include "Styles/ThreeDPathRenderer.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These names are written into stored documents, and the decoding constructor and encodeWithCoder
// share them: after renaming one, the value in an existing document would no longer be found.
const QString AngleCodingKey = u"_angle"_s;
const QString LockedCodingKey = u"_locked"_s;
const QString LabelCodingKey = u"_label"_s;
const QString BilbedPathCodingKey = u"_bilbedPath"_s;
const QString WantsClippingCodingKey = u"_wantsClipping"_s;
const QString MaintainAspectRatioCodingKey = u"_maintainAspectRatio"_s;

const QString FrameKey = u"frame"_s;
const QString RedrawRectKey = u"redrawRect"_s;
const QString ScriptingKeyElements = u"elements"_s;
const QString EnabledSuffix = u"_enabled"_s;

// Smart shapes whose outline depends on more than the frame (counts, random jitter).
bool isSmartShapeTypeWithVarieties(int type)
{
    // A type listed here has its outline computed on each use and its stroke bounds measured each
    // time, so listing a type costs drawing time.
    switch (type) {
    case 4: case 15: case 16: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

bool differs(const QVariant& a, const QVariant& b)
{
    // An invalid variant and a null object both count as "no value": two of them are equal, and
    // one of them against a real value differs. Only two real values are compared by content.
    const bool aNil = !a.isValid() || isNullObject(a);
    const bool bNil = !b.isValid() || isNullObject(b);
    if (aNil || bNil)
        return aNil != bNil;
    return !isEqualToValueOfObject(a, b);
}

// The rectangle with the part of an element frame inside its sheet (the frame itself without
// a sheet).
Rect visiblePart(const Element& element)
{
    const Sheet* sheet = element.sheet();
    return sheet ? IntersectionRect(element.frame(), sheet->frame()) : element.frame();
}

int compareFloats(float a, float b)
{
    // A NaN on either side fails both tests and so compares as equal (0).
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Scales an axis only when both sizes are usable; an empty axis is never divided by.
float scaleFactor(float to, float from)
{
    // From 20 to 30 gives 1.5; from 0 to 30 gives 1, which leaves the axis as it is. The finite
    // test also catches a quotient that overflows.
    return (from != 0 && std::isfinite(to / from)) ? to / from : 1.0f;
}

}

// ============================================================================================
// Class operations
// ============================================================================================

ElementContentCache& Element::_elementsContentCache()
{
    // Held by a pointer that is never deleted, so the destructor of an element that outlives other
    // static objects at exit can still remove its entry.
    static ElementContentCache* cache = [] {
        auto* made = new ElementContentCache(kElementContentCacheCapacity);
        // Bounded by memory as well: large renderings at high zoom would otherwise pile up.
        made->setTotalCostLimit(kElementContentCacheByteLimit,
                                [](const QImage& rendering) { return std::size_t(rendering.sizeInBytes()); });
        return made;
    }();
    return *cache;
}

void Element::cleanContentCache()
{
    // Both caches go together: the turned pictures were made from the renderings cleared here. A
    // null element means the pictures of all elements.
    _elementsContentCache().clear();
    _forgetTurnedRendering(nullptr);
}

bool Element::shouldObserve(const QString& key)
{
    static const QSet<QString> excluded{u"smartShapeHasVarieties"_s, u"attractedElements"_s, u"editingOperation"_s,
                                        u"cachedZoomLevel"_s,        u"isElementContext"_s,  u"isGroup"_s,
                                        u"isImage"_s,                u"isLettering"_s,       u"isPanel"_s,
                                        u"isSheet"_s,                u"panelizable"_s,       u"typeName"_s,
                                        u"secondaryShapeID"_s};
    if (excluded.contains(key))
        return false;
    return StyledObject::shouldObserve(key);
}

QString Element::shapePropertyName() const
{
    // setValueForKey compares keys with this name to notice a new outline resource, and shapeID
    // reads and writes through it.
    return StyleShapeID;
}

QString Element::secondaryShapePropertyName() const
{
    // A null name stands for "no secondary shape"; the secondary accessors test for it before
    // using the name as a key.
    return QString();
}

// ============================================================================================
// Construction and links
// ============================================================================================

Element::Element(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : StyledObject(comic, frame, style, ScriptingKeyElements)
{
    setupForScriptingWithContainer(comic, ScriptingKeyElements);
    _initElement(context);
}

Element::Element(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style)
    : Element(context ? context->comic() : nullptr, frame, context, style)
{
}

void Element::_initElement(ElementContext* context)
{
    // Called from a constructor, so virtual calls made in here reach Element's own versions, not
    // those of a derived class.
    setContext(context);
    _regenerateCachedImages = true;
    _maintainAspectRatio = false;
    setWantsClipping(true);
    // The type name is the most derived class's only once the object is complete.
    _needsLabel = true;
}

Element::Element(Coder& coder) : StyledObject(coder)
{
    // The fields are written directly, not through setAngle and the like, so decoding announces no
    // changes and computes no redraw rectangle for them.
    _angle = coder.decodeFloatForKey(AngleCodingKey);
    _locked = coder.decodeBoolForKey(LockedCodingKey);
    _label = coder.decodeStringForKey(LabelCodingKey);
    // Three cases: a path bends the outline, an absent or null value leaves it unbent, and a value
    // of another type is logged and treated as unbent, so that the rest of the element still
    // loads.
    const QVariant path = coder.decodeValueForKey(BilbedPathCodingKey);
    if (path.metaType() == QMetaType::fromType<BezierPath>())
        _bilbedPath = path.value<BezierPath>();
    else if (path.isValid() && !isNullObject(path))
        logFailure(u"Element: \"_bilbedPath\" holds no path; the outline is not bent"_s);
    // A document without this key gets true, the same value _initElement gives a new element.
    _wantsClipping = coder.containsValueForKey(WantsClippingCodingKey) ? coder.decodeBoolForKey(WantsClippingCodingKey)
                                                                       : true;
    setMaintainAspectRatio(coder.decodeBoolForKey(MaintainAspectRatioCodingKey));
    _regenerateCachedImages = true;
    // Until setInitialized(true), recalcRedrawRect returns at once, so no bounds are worked out
    // from a half-decoded element.
    _initialized = false;
}

Element::~Element()
{
    // Both caches are keyed by address. An entry left behind could be found by a new element
    // allocated at the same place, which would then show this one's picture.
    _elementsContentCache().removeObjectForKey(quintptr(this));
    _forgetTurnedRendering(this);
}

void Element::encodeWithCoder(Coder& coder) const
{
    StyledObject::encodeWithCoder(coder);
    coder.encodeFloat(angle(), AngleCodingKey);
    coder.encodeBool(_locked, LockedCodingKey);
    // A null label is stored as no value, while an empty but non-null one is stored as text, so
    // the two stay distinct in the document.
    const QString label = _storedLabel();
    coder.encodeValue(label.isNull() ? QVariant() : QVariant(label), LabelCodingKey);
    // A locked copy is taken once, so the emptiness test and the stored path agree. An empty path
    // is written as null, which the decoding constructor reads as "not bent".
    const BezierPath bent = bilbedPath();
    coder.encodeValue(bent.isEmpty() ? QVariant() : QVariant::fromValue(bent), BilbedPathCodingKey);
    coder.encodeBool(_wantsClipping, WantsClippingCodingKey);
    coder.encodeBool(_maintainAspectRatio, MaintainAspectRatioCodingKey);
}

// Work that needs the complete object, such as labelling by the most derived type name, waits for
// this call instead of running in a constructor.
void Element::_awakeAfterConstruction()
{
    if (isClean())
        return;
    if (!_editor)
        setEditor(EditorServices::editorForElement(this));
    // The flag is lowered before the comic is called, so a second awakening, or one caused by the
    // labelling itself, does not label again.
    if (std::exchange(_needsLabel, false)) {
        // The container's comic is preferred. An element that is its own container is asked
        // directly instead.
        Comic* labeller = (_context && _context != this) ? _context->comic() : comic();
        if (labeller)
            labeller->labelElement(this);
    }
}

void Element::clean()
{
    if (isClean())
        return;
    // Regeneration is abandoned first, so that none is left to start while the element is taken
    // apart.
    abandonCacheRegeneration();
    // The local copy keeps the editor alive through its own clean(), even if that makes the
    // element drop its reference.
    if (const std::shared_ptr<EditorServices> editor = _editor)
        editor->clean();
    // The container is released only after this wait: comic() and sheet() may need it, so work
    // still running can reach them until it ends.
    waitForAllThumbnailRegenerationsToFinish();
    setContext(nullptr);
    StyledObject::clean();
}

QString Element::description() const
{
    return u"%1:[0x%2] frame = %3"_s.arg(className()).arg(quintptr(this), 0, 16).arg(StringFromRect(frame()));
}

Comic* Element::comic() const
{
    // A comic stored on the element wins over the container's. The search then climbs the
    // containers, and the test against this stops an element that is its own container from
    // calling itself without end.
    if (Comic* stored = StyledObject::comic())
        return stored;
    if (_context && static_cast<const Element*>(_context) != this)
        return _context->comic();
    return nullptr;
}

void Element::setComic(Comic* comic)
{
    StyledObject::setComic(comic);
    // The scripting container is set up by the constructor too; it has to follow when the element
    // changes comic.
    setupForScriptingWithContainer(comic, ScriptingKeyElements);
}

void Element::setContext(ElementContext* context)
{
    PropertyChange change(this, u"context"_s);
    _context = context;
}

void Element::establishContext(ElementContext* context)
{
    setContext(context);
}

Sheet* Element::sheet() const
{
    // The answer comes from the container chain. An element with no container, or one that is its
    // own, gets null from this version.
    if (_context && static_cast<const Element*>(_context) != this)
        return _context->sheet();
    return nullptr;
}

std::shared_ptr<EditorServices> Element::editor() const
{
    return _editor;
}

void Element::setEditor(const std::shared_ptr<EditorServices>& editor)
{
    PropertyChange change(this, u"editor"_s);
    _editor = editor;
}

void Element::setInitialized(bool initialized)
{
    if (initialized == _initialized)
        return;
    {
        // The inner block ends the announcement before the redraw rectangle is computed. The flag
        // must already be set by then, or recalcRedrawRect would return without doing anything.
        PropertyChange change(this, u"initialized"_s);
        _initialized = initialized;
    }
    if (initialized)
        recalcRedrawRect();
}

// ============================================================================================
// Key-value coding
// ============================================================================================

void Element::setValueForKey(const QVariant& value, const QString& key)
{
    // A new outline resource discards the hand bending of the old one.
    if (key == shapePropertyName() && differs(value, valueForKey(key)))
        setBilbedPath(BezierPath());
    // The bent path has to be gone by now: _calcOutlinePath prefers it to the shape resource, so
    // the new shape would not show while it stayed. Setting an equal value keeps the bending.
    StyledObject::setValueForKey(value, key);
}

// Names the keys whose change also changes the given one. The sizes and centres are computed from
// the frame and have no storage of their own, so a change of frame stands for a change of each.
QStringList Element::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    if (key == u"userCenterX"_s || key == u"userCenterY"_s || key == u"width"_s || key == u"height"_s
        || key == u"frameOrigin"_s)
        return {FrameKey};
    if (key == u"shapeID"_s)
        return {shapePropertyName()};
    if (key == u"secondaryShapeID"_s) {
        const QString secondary = secondaryShapePropertyName();
        return secondary.isEmpty() ? QStringList() : QStringList{secondary};
    }
    // Bending an element ends its varieties whatever its shape, so the path counts here along with
    // the shape.
    if (key == u"smartShapeHasVarieties"_s)
        return {u"bilbedPath"_s, StyleShapeID};
    return StyledObject::keyPathsForValuesAffectingValueForKey(key);
}

bool Element::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // setWidth and setHeight work through setFrame, and observers of these keys hear of it through
    // their dependence on the frame; an automatic announcement would be a second one.
    if (key == u"width"_s || key == u"height"_s)
        return false;
    return StyledObject::automaticallyNotifiesObserversForKey(key);
}

// ============================================================================================
// Geometry
// ============================================================================================

void Element::setAngle(float newAngle)
{
    // Taken before the comparison and held to the end, so that drawing under the same lock sees
    // either the old angle with its bounds or the new one.
    StyledObjectDrawLock drawing(*this);
    if (newAngle == angle())
        return;
    {
        PropertyChange change(this, u"angle"_s);
        _contentWillChange();
        _angle.store(newAngle, std::memory_order_relaxed);
        _contentDidChange();
    }
    // _contentDidChange returns early in a comic that does not announce changes, so the container
    // is told here in any case. The redraw rectangle comes last because it depends on the new
    // angle.
    _notifyContextOfChange();
    recalcRedrawRect();
}

float Element::globalAngle() const
{
    float total = angle();
    // An element at 10 degrees in a container at 20 gives 30. The climb stops below the sheet,
    // whose own angle is not added, and the sum is not brought back under 360.
    if (_context && static_cast<const Element*>(_context) != this && !_context->isSheet())
        total += _context->globalAngle();
    return total;
}

Point Element::frameOrigin() const
{
    return frame().origin;
}

void Element::setFrameOrigin(Point origin)
{
    const Rect old = frame();
    setFrame(Rect(origin, old.size));
}

void Element::setFrame(const Rect& newFrame)
{
    const Rect old = frame();
    // An equal frame ends here, so neither observers nor the container hear of a change that moves
    // nothing.
    if (newFrame == old)
        return;
    // Only a new size drops the rendering. It is placed relative to the frame when drawn, so a
    // plain move can go on using the same picture.
    if (newFrame.size != old.size)
        setCachedRepresentation(QImage());
    StyledObject::setFrame(newFrame);
    _notifyContextOfChange();
}

float Element::width() const
{
    return frame().size.width;
}

void Element::setWidth(float newWidth)
{
    const Rect old = frame();
    float newHeight = old.size.height;
    // At 200 x 100 the ratio is 2, so a width of 300 gives a height of 150. If either side is 0
    // there is no ratio, and the height stays as it was.
    if (_maintainAspectRatio && old.size.width != 0 && old.size.height != 0)
        newHeight = newWidth / (old.size.width / old.size.height);
    setFrame(Rect(old.origin, Size(newWidth, newHeight)));
}

float Element::height() const
{
    return frame().size.height;
}

void Element::setHeight(float newHeight)
{
    const Rect old = frame();
    float newWidth = old.size.width;
    // The same ratio the other way: 200 x 100 set to a height of 50 becomes 100 wide.
    if (_maintainAspectRatio && old.size.width != 0 && old.size.height != 0)
        newWidth = old.size.width / old.size.height * newHeight;
    setFrame(Rect(old.origin, Size(newWidth, newHeight)));
}

float Element::userCenterX() const
{
    const Sheet* s = sheet();
    return center().x - (s ? s->frame().origin.x : 0.0f);
}

void Element::setUserCenterX(float x)
{
    const Sheet* s = sheet();
    Rect r = frame();
    // The inverse of userCenterX: with the sheet at x 50 and a frame 40 wide, a centre of 100 puts
    // the origin at 100 + 50 - 20 = 130.
    r.origin.x = x + (s ? s->frame().origin.x : 0.0f) - r.size.width * 0.5f;
    setFrame(r);
}

float Element::userCenterY() const
{
    const Sheet* s = sheet();
    // The user's y grows upward from the sheet's lower edge while the frame's grows downward: on a
    // sheet 800 high, a centre at 300 reads as 500. Without a sheet the height counts as 0, so the
    // result is the negated centre.
    return (s ? s->frame().size.height : 0.0f) - center().y;
}

void Element::setUserCenterY(float y)
{
    const Sheet* s = sheet();
    Rect r = frame();
    // On that sheet, 500 for a frame 100 high gives 800 - 500 - 50 = 250, whose centre is 300
    // again.
    r.origin.y = (s ? s->frame().size.height : 0.0f) - y - r.size.height * 0.5f;
    setFrame(r);
}

Rect Element::boundsOfRotatedFrame() const
{
    const float a = angle();
    const Rect r = frame();
    // The result is the upright box around the turned frame: 200 x 100 turned by 90 degrees
    // becomes 100 x 200 about the same centre.
    return a == 0 ? r : DWBoundsOfRotatedRectAroundPoint(r, a, DWCenterOfRect(r));
}

Rect Element::boundsOfTransformedFrame() const
{
    return boundsOfRotatedFrame();
}

Rect Element::boundsOfTransformedFrameWithStyles(const QStringList& fragments) const
{
    return _expandRect(frame(), fragments, true);
}

Rect Element::boundsOfUntransformedFrameWithStyles(const QStringList& fragments) const
{
    // Leaves the element's turn out, for callers whose painter is already turned, as it is when
    // the element's layers are drawn.
    return _expandRect(frame(), fragments, false);
}

bool Element::_wantsStyle(const QString& fragment, const QString& enabledKey, const QStringList& fragments) const
{
    // Both are needed: the caller asks for the fragment and the element has it switched on.
    return fragments.contains(fragment) && boolValueForKey(enabledKey);
}

Rect Element::_expandRect(const Rect& rect, const QStringList& fragments, bool withRotation) const
{
    // The outline and the renderer are caches filled on demand.
    auto* self = const_cast<Element*>(this);
    // The order of growth matters. The 3D effect and the stroke are measured in the unturned
    // frame, so they come before the turn; the reflection hangs below the element as it shows, so
    // it comes after; the shadow comes last because the reflection is part of what it surrounds.
    Rect r = rect;
    const float a = angle();
    // The centre of the frame itself, taken before the rectangle grows. A one-sided 3D effect
    // shifts the middle of r, and turning about that would misplace the result.
    const Point pivot = center();
    if (_wantsStyle(StyleFragmentThreeD, StyleThreeDEnabled, fragments))
        r = UnionRect(r, self->threeDRenderer()->bounds());
    if (_wantsStyle(StyleFragmentStroke, StyleStrokeEnabled, fragments)) {
        const Rect stroked = self->_strokedOutlineBounds();
        // An element without an outline answers an empty rectangle, which is left out of the
        // union.
        if (!IsEmptyRect(stroked))
            r = UnionRect(r, stroked);
    }
    if (withRotation && a != 0)
        r = DWBoundsOfRotatedRectAroundPoint(r, a, pivot);
    // Only the height grows, downward from the same origin: 100 high with length 0.5 and offset 10
    // becomes 1.5 * 100 + 10 = 160.
    if (_wantsStyle(StyleFragmentReflection, StyleReflectionEnabled, fragments))
        r.size.height = (floatValueForKey(StyleReflectionLength) + 1.0f) * r.size.height
                        + float(intValueForKey(StyleReflectionOffset));
    if (_wantsStyle(StyleFragmentShadow, StyleShadowEnabled, fragments)) {
        // When the caller wants unturned bounds of a turned element, the rectangle is turned,
        // enlarged for the shadow and turned back about the same pivot. Each turn takes the
        // enclosing box, so the result may be larger than the tightest fit.
        if (withRotation || a == 0) {
            r = _expandRedrawRectForShadow(r, withRotation);
        } else {
            r = DWBoundsOfRotatedRectAroundPoint(r, a, pivot);
            r = _expandRedrawRectForShadow(r, false);
            r = DWBoundsOfRotatedRectAroundPoint(r, -a, pivot);
        }
    }
    return r;
}

Rect Element::_expandRedrawRectForShadow(const Rect& rect, bool global) const
{
    float a = angle();
    // What remains is minus the turn of the containers: 30 degrees inside a container at 20 gives
    // 30 - 50 = -20. Outside turned containers it is 0, and the rectangle is enlarged without any
    // turning.
    if (global)
        a -= globalAngle();
    const Point pivot = center();
    Rect r = rect;
    if (a != 0)
        r = DWBoundsOfRotatedRectAroundPoint(r, -a, pivot);
    // The qualified name reaches the base class's computation. Unqualified, the call would find
    // the one-argument version below, which calls back into this one without end.
    r = StyledObject::_expandRedrawRectForShadow(r);
    if (a != 0)
        r = DWBoundsOfRotatedRectAroundPoint(r, a, pivot);
    return r;
}

Rect Element::_expandRedrawRectForShadow(const Rect& rect) const
{
    return _expandRedrawRectForShadow(rect, true);
}

void Element::recalcRedrawRect()
{
    if (!_initialized)
        return;
    Comic* c = comic();
    if (!c || c->isTheme())
        return;
    // The pointer is copied under the mutex and used after its release, so the mutex is not held
    // while the renderer works. Clearing the path makes threeDRenderer() fetch the current outline
    // when next asked.
    std::shared_ptr<ThreeDPathRenderer> renderer;
    {
        std::lock_guard lock(_elementMutex);
        renderer = _threeDRenderer;
    }
    if (renderer)
        renderer->setPath(std::nullopt);
    // The outline and the shadow ask for the same style values more than once.
    StyleReadScope reading(*this);
    StyledObject::recalcRedrawRect();
}

Point Element::convertPoint(Point point) const
{
    const float a = angle();
    if (a == 0)
        return point;
    // Turning the point back by the element's angle lets it be compared with the unturned frame
    // and outline. Only the element's own angle is undone, not that of its containers.
    return transformToRotateByDegrees(-a, center()).transformPoint(point);
}

void Element::transformElement(const AffineTransform& transform)
{
    const float a = angle();
    const Point c = center();
    // The frame is stored unturned, so it is first turned to where it shows, then transformed,
    // then turned back about the centre's new place. A shift of 10 to the right therefore moves
    // the frame by exactly 10 at any angle. The angle itself is not changed.
    AffineTransform combined;
    if (a != 0)
        combined.appendTransform(transformToRotateByDegrees(a, c));
    combined.appendTransform(transform);
    if (a != 0)
        combined.appendTransform(transformToRotateByDegrees(-a, transform.transformPoint(c)));
    setFrame(transformRect(combined, frame()));
}

// ============================================================================================
// Hit testing
// ============================================================================================

bool Element::containsPointInShape(Point point, float tolerance) const
{
    const Point inFrame = convertPoint(point);
    const BezierPath outline = const_cast<Element*>(this)->_outlinePath();
    // An element without an outline, such as one whose shape resource is not found, cannot be hit.
    if (outline.isEmpty())
        return false;
    // The outline lies inside its control points' hull: a point farther than the tolerance from
    // their bounds cannot hit, and most elements of a sheet are far from the mouse.
    const float margin = std::max(tolerance, 0.0f);
    // A negative tolerance counts as 0 here and one further unit is allowed, so this test turns
    // away clear misses and leaves close ones to the exact test.
    if (!PointInRect(inFrame, InsetRect(outline.controlPointBounds(), -margin - 1, -margin - 1)))
        return false;
    // The leading :: picks the free function; inside the class the bare name finds the member
    // containsPoint, which takes other arguments.
    return ::containsPoint(outline, inFrame, tolerance);
}

bool Element::containsPoint(Point point, float tolerance) const
{
    return containsPointInShape(point, tolerance);
}

// ============================================================================================
// Shape
// ============================================================================================

QString Element::shapeID() const
{
    return valueForKey(shapePropertyName()).toString();
}

void Element::setShapeID(const QString& shapeID)
{
    // Going through setValueForKey means that a different shape also discards the bending. A null
    // string is passed on as no value.
    setValueForKey(shapeID.isNull() ? QVariant() : QVariant(shapeID), shapePropertyName());
}

QString Element::secondaryShapeID() const
{
    const QString name = secondaryShapePropertyName();
    return name.isEmpty() ? QString() : valueForKey(name).toString();
}

void Element::setSecondaryShapeID(const QString& shapeID)
{
    const QString name = secondaryShapePropertyName();
    if (!name.isEmpty())
        setValueForKey(shapeID.isNull() ? QVariant() : QVariant(shapeID), name);
}

QString Element::resourceTypeForKey(const QString&) const
{
    return kResourceTypeShape;
}

QString Element::shapeType() const
{
    return resourceTypeForKey(StyleShapeID);
}

QString Element::secondaryShapeType() const
{
    const QString name = secondaryShapePropertyName();
    return name.isEmpty() ? QString() : resourceTypeForKey(name);
}

std::shared_ptr<ShapeResource> Element::_shapeResource() const
{
    const QString uuid = valueForKey(StyleShapeID).toString();
    if (uuid.isEmpty())
        return nullptr;
    return ResourcesManager::sharedResourcesManager().shapeForResourceUUID(uuid, resourceTypeForKey(StyleShapeID));
}

std::shared_ptr<SmartShapeResource> Element::_smartShape() const
{
    // The cast gives null both for a missing resource and for a shape that is not a smart one, so
    // callers need a single test.
    return std::dynamic_pointer_cast<SmartShapeResource>(_shapeResource());
}

bool Element::hasSmartShape() const
{
    // A bent element keeps its shape ID but is outlined by the bent path, so it no longer counts
    // as having a smart shape.
    return !isBILBed() && _smartShape() != nullptr;
}

bool Element::smartShapeHasVarieties() const
{
    if (isBILBed())
        return false;
    const std::shared_ptr<SmartShapeResource> smart = _smartShape();
    return smart && isSmartShapeTypeWithVarieties(smart->shape_type());
}

// ============================================================================================
// Outline and bending
// ============================================================================================

BezierPath Element::_outlinePath()
{
    // Such an outline can change while the frame does not, so a kept one cannot be relied on and a
    // new one is made at each call.
    if (smartShapeHasVarieties())
        return _calcOutlinePath();
    return StyledObject::_outlinePath();
}

BezierPath Element::_calcOutlinePath()
{
    const Rect r = frame();
    BezierPath path;
    // The sources are tried in a fixed order: the bent path, then the shape resource, then the
    // bare frame as a rectangle when there is no shape ID.
    const BezierPath bent = bilbedPath();
    if (!bent.isEmpty()) {
        // Fitting the bent outline to the frame is derived: it goes into the outline only, so
        // drawing (on any thread) never writes the element or announces anything.
        path = bent;
        if (path.bounds() != r)
            fitPathToRect(path, r);
    } else if (!valueForKey(StyleShapeID).toString().isEmpty()) {
        const std::shared_ptr<ShapeResource> resource = _shapeResource();
        if (!resource)
            return BezierPath();  // no outline; asked again on the next use
        path = resource->shapeForObject(this, r);
    } else {
        path = BezierPath::bezierPathWithRect(r);
    }
    // Storing the outline also invalidates the stroke bounds and the renderer's path, which were
    // derived from the one before.
    setCachedOutlinePath(path);
    return path;
}

Rect Element::_strokedOutlineBounds()
{
    const BezierPath stroked = _strokedOutlinePath();
    if (stroked.isEmpty())
        return Rect();
    // These are read before the mutex is taken: smartShapeHasVarieties locks it itself through
    // isBILBed, and so does _strokedOutlinePath on its way to the outline.
    const Point origin = frameOrigin();
    const bool madeAnewEachUse = smartShapeHasVarieties();
    std::lock_guard lock(_elementMutex);
    StrokedBoundsCache& cache = _strokedBoundsCache;
    // Only the stroke's settings are compared. A change of the outline itself is not seen here;
    // setCachedOutlinePath reports it by clearing valid.
    if (!cache.valid || cache.lineWidth != stroked.lineWidth() || cache.join != stroked.lineJoinStyle()
        || cache.cap != stroked.lineCapStyle() || cache.miterLimit != stroked.miterLimit()
        || cache.dash != stroked.lineDash()) {
        // Outlines made anew on each use are measured each time.
        const Rect bounds = strokedBounds(stroked);
        if (madeAnewEachUse)
            return bounds;
        cache.valid = true;
        cache.lineWidth = stroked.lineWidth();
        cache.join = stroked.lineJoinStyle();
        cache.cap = stroked.lineCapStyle();
        cache.miterLimit = stroked.miterLimit();
        cache.dash = stroked.lineDash();
        // Kept relative to the frame's origin, so a move needs no new measuring: bounds at (95,
        // 45) for an origin of (100, 50) are stored as (-5, -5), and after a move to (200, 50)
        // they give (195, 45).
        cache.relativeBounds = OffsetRect(bounds, -origin.x, -origin.y);
        return bounds;
    }
    return OffsetRect(cache.relativeBounds, origin.x, origin.y);
}

void Element::setCachedOutlinePath(const BezierPath& path)
{
    {
        // Locked for this one write and released before the base class and the renderer are
        // called.
        std::lock_guard lock(_elementMutex);
        _strokedBoundsCache.valid = false;
    }
    StyledObject::setCachedOutlinePath(path);
    // An empty path just forgets the kept outline. The renderer's path is dropped when there is a
    // new outline to replace it.
    if (path.isEmpty())
        return;
    std::shared_ptr<ThreeDPathRenderer> renderer;
    {
        std::lock_guard lock(_elementMutex);
        renderer = _threeDRenderer;
    }
    if (renderer)
        renderer->setPath(std::nullopt);
}

void Element::resizeCachedOutlinePathFrom(Size oldSize, Size toSize)
{
    BezierPath path = cachedOutlinePath();
    if (path.isEmpty())
        return;
    const Point origin = cachedOutlinePathOrigin();
    // Scaling works about (0, 0), so the outline is moved there first; scaled by 2 in place, one
    // starting at x 100 would end up starting at 200.
    path.transformUsingAffineTransform(AffineTransform::translation(-origin.x, -origin.y));
    // The kept outline is stretched instead of being computed again: from 100 x 50 to 200 x 50 the
    // factors are 2 and 1.
    path.transformUsingAffineTransform(AffineTransform::scaling(scaleFactor(toSize.width, oldSize.width),
                                                                scaleFactor(toSize.height, oldSize.height)));
    setCachedOutlinePath(path);
    // The stretched path now lies at (0, 0), and the recorded origin must say so. It is set after
    // the path, so that storing the path cannot leave another origin behind.
    setCachedOutlinePathOrigin(Point(0, 0));
}

float Element::_strokeWidth() const
{
    return floatValueForKey(StyleStrokeWidth);
}

BezierPath Element::_strokedOutlinePath()
{
    BezierPath path = _outlinePath();
    // With the stroke switched off the outline is returned with its line settings untouched, so
    // callers still get the shape.
    if (path.isEmpty() || !boolValueForKey(StyleStrokeEnabled))
        return path;
    // Clamped before the cast so that a stored number outside 0 to 2 still yields a valid style: 7
    // becomes 2.
    path.setLineJoinStyle(LineJoinStyle(std::clamp(intValueForKey(StyleStrokeJoinStyle), 0, 2)));
    path.setLineCapStyle(LineCapStyle(std::clamp(intValueForKey(StyleStrokeCapStyle), 0, 2)));
    path.setLineWidth(_strokeWidth());
    const QString dashID = valueForKey(StyleStrokeDashID).toString();
    if (!dashID.isEmpty()) {
        const QList<int> dash = ResourcesManager::sharedResourcesManager().dashForResourceUUID(dashID);
        // An ID that yields no dash lengths leaves the line solid.
        if (!dash.isEmpty()) {
            std::vector<float> pattern(dash.begin(), dash.end());
            path.setLineDash(pattern.data(), int(pattern.size()), 0);
        }
    }
    return path;
}

BezierPath Element::bilbedPath() const
{
    // The copy is made under the mutex, so a drawing thread gets a whole path even while
    // setBilbedPath replaces it.
    std::lock_guard lock(_elementMutex);
    return _bilbedPath;
}

void Element::setBilbedPath(const BezierPath& path)
{
    StyledObjectDrawLock drawing(*this);
    {
        PropertyChange change(this, u"bilbedPath"_s);
        _contentWillChange();
        // Declared after the PropertyChange and so released before it: by the time the change ends
        // and observers run, they can read bilbedPath without meeting a held mutex.
        std::lock_guard lock(_elementMutex);
        _bilbedPath = path;
    }
    _contentDidChange();
}

bool Element::isBILBed() const
{
    std::lock_guard lock(_elementMutex);
    return !_bilbedPath.isEmpty();
}

std::vector<Point> Element::corners()
{
    std::vector<Point> points = cornerPoints(_outlinePath());
    // A closed outline repeats its first point at the end. Without this a rectangle would count
    // five corners instead of four.
    if (points.size() >= 2 && points.front() == points.back())
        points.pop_back();
    return points;
}

QVariantList Element::cornersList() const
{
    QVariantList list;
    for (const Point& point : const_cast<Element*>(this)->corners())
        list.append(QVariant::fromValue(point));
    return list;
}

bool Element::bilbCornersCanBeRemoved() const
{
    // At least three corners must remain, so removal needs four or more.
    return const_cast<Element*>(this)->corners().size() > 3;
}

// ============================================================================================
// Flags and kind
// ============================================================================================

void Element::setLocked(bool locked)
{
    PropertyChange change(this, u"locked"_s);
    _locked = locked;
}

void Element::setMaintainAspectRatio(bool maintain)
{
    PropertyChange change(this, u"maintainAspectRatio"_s);
    _maintainAspectRatio = maintain;
}

void Element::setWantsClipping(bool wantsClipping)
{
    PropertyChange change(this, u"wantsClipping"_s);
    _wantsClipping = wantsClipping;
}

void Element::setWantsPopOut(bool wantsPopOut)
{
    PropertyChange change(this, u"wantsPopOut"_s);
    _wantsPopOut = wantsPopOut;
}

QString Element::label() const
{
    // This label follows the type name and the language. The text given to setLabel is kept apart,
    // and _storedLabel returns it for saving.
    return LocalizedString(typeName());
}

void Element::setLabel(const QString& label)
{
    PropertyChange change(this, u"label"_s);
    // As in setBilbedPath, the mutex is released before the change is announced.
    std::lock_guard lock(_elementMutex);
    _label = label;
}

QString Element::_storedLabel() const
{
    std::lock_guard lock(_elementMutex);
    return _label;
}

QString Element::typeName() const
{
    return u"Element"_s;
}

bool Element::isUsingImage(const QString& uuid) const
{
    // Only the element's own overrides are searched, so an image that comes from its style does
    // not count. The value must be a real string; one that merely converts to a string is passed
    // over.
    const QVariantMap overrides = styleOverrides();
    const auto found = overrides.constFind(StyleFillImageID);
    return found != overrides.constEnd() && found->metaType() == QMetaType::fromType<QString>()
           && found->toString() == uuid;
}

void Element::collectImagesInUse(QSet<QString>& uuids) const
{
    const QVariantMap overrides = styleOverrides();
    const auto found = overrides.constFind(StyleFillImageID);
    if (found != overrides.constEnd() && found->metaType() == QMetaType::fromType<QString>())
        uuids.insert(found->toString());
}

// ============================================================================================
// Selection
// ============================================================================================

bool Element::_isSelected() const
{
    const Comic* c = comic();
    return c && c->elementIsSelected(const_cast<Element*>(this));
}

bool Element::_isFocused() const
{
    const Comic* c = comic();
    // Without a comic an element counts as focused, so defocusIfNeeded leaves it undimmed;
    // _isSelected answers the opposite in that case.
    return !c || c->elementIsFocused(const_cast<Element*>(this));
}

bool Element::isSelfOrContextSelected() const
{
    if (_isSelected())
        return true;
    return _context && static_cast<const Element*>(_context) != this && _context->isSelfOrContextSelected();
}

bool Element::isGeneratingCaches() const
{
    if (StyledObject::isGeneratingCaches())
        return true;
    // A container that is generating its caches draws its children into them, so they must behave
    // as if they were generating their own.
    return _context && static_cast<const Element*>(_context) != this && _context->isGeneratingCaches();
}

// ============================================================================================
// Caches
// ============================================================================================

QImage Element::cachedRepresentation() const
{
    // The cache is limited in number and in bytes, so a rendering stored earlier may be gone;
    // callers must be ready for a null image.
    return _elementsContentCache().objectForKey(quintptr(this));
}

void Element::setCachedRepresentation(const QImage& representation)
{
    // A cache written by the renderers on their threads too: not announced.
    if (representation.isNull())
        _elementsContentCache().removeObjectForKey(quintptr(this));
    else
        _elementsContentCache().setObject(representation, quintptr(this));
}

void Element::setCachedZoomLevel(float zoom)
{
    _cachedZoomLevel = zoom;
}

float Element::_cacheScaleForViewScale(float scale) const
{
    // View scales are rounded up, so 1.2 and 1.8 both ask for 2, and the sheet's own image scale
    // is the lower limit: with that at 3 both ask for 3.
    const float whole = std::ceil(scale);
    const Sheet* s = sheet();
    return s ? std::max(whole, s->cachedImageScale()) : whole;
}

void Element::zoomChanged()
{
    // Without a kept rendering there is nothing out of date, and the next draw works at the zoom
    // it finds.
    if (cachedRepresentation().isNull())
        return;
    const Comic* c = comic();
    const std::shared_ptr<ViewSettings> view = c ? c->viewSettings() : nullptr;
    if (!view)
        return;
    if (_cacheScaleForViewScale(view->scale()) != _cachedZoomLevel)
        dirtyContent();
}

std::shared_ptr<ThreeDPathRenderer> Element::threeDRenderer() const
{
    std::shared_ptr<ThreeDPathRenderer> renderer;
    {
        // The mutex covers only the making and copying of the pointer. It must be free further
        // down, because fetching the outline locks it again.
        std::lock_guard lock(_elementMutex);
        if (!_threeDRenderer)
            _threeDRenderer = std::make_shared<ThreeDPathRenderer>();
        renderer = _threeDRenderer;
    }
    const QVariant shading = valueForKey(StyleThreeDColor);
    // A shading value that is not a color leaves the renderer's present one in place, whereas a
    // missing edges color is passed on as "none".
    if (shading.canConvert<Color>() && shading.metaType() == QMetaType::fromType<Color>())
        renderer->setShadingColor(shading.value<Color>());
    const QVariant edges = valueForKey(StyleThreeDEdgesColor);
    if (edges.metaType() == QMetaType::fromType<Color>())
        renderer->setEdgesColor(edges.value<Color>());
    else
        renderer->setEdgesColor(std::nullopt);
    renderer->setDX(floatValueForKey(StyleThreeDXOffset));
    renderer->setDY(floatValueForKey(StyleThreeDYOffset));
    renderer->setLightAngle(floatValueForKey(StyleThreeDLightAngle));
    renderer->setPerspective(floatValueForKey(StyleThreeDPerspective));
    renderer->setDepth(floatValueForKey(StyleThreeDDepth));
    // Stored as numbers; any non-zero whole part switches them on.
    renderer->setUseShading(intValueForKey(StyleThreeDShouldShade) != 0);
    renderer->setShowEdges(intValueForKey(StyleThreeDShowEdges) != 0);
    // The path is absent on a new renderer and after recalcRedrawRect or setCachedOutlinePath
    // cleared it. Otherwise the one it has is still current and is not set again.
    if (!renderer->path())
        renderer->setPath(const_cast<Element*>(this)->_outlinePath());
    return renderer;
}

void Element::setThreeDRenderer(const std::shared_ptr<ThreeDPathRenderer>& renderer)
{
    PropertyChange change(this, u"threeDRenderer"_s);
    std::lock_guard lock(_elementMutex);
    // Setting null is allowed: threeDRenderer() makes a new one when next asked.
    _threeDRenderer = renderer;
}

namespace {

// The draw locks this thread holds, by the element that took each, most recent last: an unlock
// releases the lock its element took even when the element moved to another sheet meanwhile.
thread_local std::vector<std::pair<const Element*, std::recursive_mutex*>> heldDrawLocks;

}

void Element::_lock()
{
    Sheet* s = sheet();
    std::recursive_mutex* lock = s ? &s->drawLock() : nullptr;
    if (lock)
        lock->lock();
    // Recorded even when there is no sheet and so nothing locked: _unlock then finds its matching
    // entry and does not report an unpaired call.
    heldDrawLocks.emplace_back(this, lock);
}

void Element::_unlock()
{
    // Searched from the newest entry because locks nest: other elements may have locked in
    // between, and the same element may have locked more than once.
    for (auto it = heldDrawLocks.rbegin(); it != heldDrawLocks.rend(); ++it) {
        if (it->first != this)
            continue;
        std::recursive_mutex* lock = it->second;
        // The mutex is copied out first, since erasing ends the iterator's use.
        // std::next(it).base() is the forward iterator to the entry that the reverse iterator
        // points at.
        heldDrawLocks.erase(std::next(it).base());
        if (lock)
            lock->unlock();
        return;
    }
    logFailure(u"%1: draw lock released without being taken"_s.arg(description()));
}

// ============================================================================================
// Change reporting
// ============================================================================================

void Element::_contentDidChange()
{
    // A comic that announces no changes stops the report here, container included. An element
    // without a comic still reports.
    const Comic* c = comic();
    if (c && !c->shouldNotifyAllChanges())
        return;
    StyledObject::_contentDidChange();
    _notifyContextOfChange();
}

void Element::_delayedDidChange()
{
    StyledObject::_delayedDidChange();
    _notifyContextOfChange();
}

void Element::dirtyContent()
{
    _notifyContextOfChange();
    // The redraw rectangle's value is not altered; it is announced to make observers draw the
    // element again. The rendering is dropped between the two calls, so whoever redraws on the
    // second one no longer finds the old picture.
    willChangeValueForKey(RedrawRectKey);
    setCachedRepresentation(QImage());
    didChangeValueForKey(RedrawRectKey);
}

void Element::_notifyContextOfChange()
{
    // An element that is its own container has nobody above it to tell.
    if (_context && static_cast<const Element*>(_context) != this)
        _context->subElementsDidChange();
}

// ============================================================================================
// Ordering
// ============================================================================================

int Element::compareElementVisibleX(const Element& other) const
{
    // Elements are ordered by the part of the frame that lies on the sheet: one starting at x -50
    // on a sheet at 0 compares as 0. The element's turn is not considered.
    return compareFloats(visiblePart(*this).origin.x, visiblePart(other).origin.x);
}

int Element::compareElementVisibleY(const Element& other) const
{
    return compareFloats(visiblePart(*this).origin.y, visiblePart(other).origin.y);
}

int Element::compareReverseContextOrder(const Element& other) const
{
    const ElementContext* container = _context;
    if (!container)
        return 0;
    // Both are looked up in this element's container, and the higher index comes first. The answer
    // is meaningful when the two share that container.
    const qsizetype mine = container->indexOfElement(this);
    const qsizetype theirs = container->indexOfElement(&other);
    return mine > theirs ? -1 : (mine < theirs ? 1 : 0);
}

// ============================================================================================
// Arrays of elements
// ============================================================================================

int countOfLockedElements(const ElementList& elements)
{
    return int(std::count_if(elements.begin(), elements.end(),
                             [](const std::shared_ptr<Element>& element) { return element && element->locked(); }));
}

bool elementsAreColocatedInSameContext(const ElementList& elements)
{
    const Element* previous = nullptr;
    for (const std::shared_ptr<Element>& element : elements) {
        // Each element is compared with the one before it, so an empty list or a single element
        // answers true.
        if (previous && previous->context() && element->context() != previous->context())
            return false;
        previous = element.get();
    }
    return true;
}

ElementList sortElementsInReverseContextOrder(const ElementList& elements)
{
    // Each element's place is looked up once: its container's rank (containers in the order
    // they first appear, so elements of several containers stay grouped) and its index there.
    // Comparing pairs through compareReverseContextOrder would scan the container per
    // comparison and is no ordering at all across containers.
    struct Key
    {
        std::size_t rank;
        qsizetype index;
        std::size_t given;
    };
    QHash<const ElementContext*, std::size_t> ranks;
    QHash<const ElementContext*, QHash<const Element*, qsizetype>> indexes;
    std::vector<Key> keys;
    keys.reserve(elements.size());
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // A null entry is kept: it has no container and is grouped with the other elements that
        // have none.
        const Element* element = elements[i].get();
        const ElementContext* context = element ? element->context() : nullptr;
        const auto rank = ranks.constFind(context);
        // A container seen for the first time takes the number of those seen before it as its
        // rank: 0, then 1, and so on.
        const std::size_t r = rank != ranks.constEnd() ? *rank : std::size_t(ranks.size());
        if (rank == ranks.constEnd()) {
            ranks.insert(context, r);
            // The places are gathered once per container, when it first appears; later elements of
            // the same container just look theirs up.
            if (context && context != element) {
                QHash<const Element*, qsizetype>& places = indexes[context];
                places.reserve(context->countOfElements());
                for (qsizetype j = 0; j < context->countOfElements(); ++j)
                    places.insert(context->elements()[std::size_t(j)].get(), j);
            }
        }
        const auto places = indexes.constFind(context);
        // An element without a known place gets -1 and so comes last among those of its rank.
        const qsizetype index = places != indexes.constEnd() ? places->value(element, -1) : -1;
        keys.push_back({r, index, i});
    }
    // Given A's child 0, B's child 1 and A's child 2, the ranks are 0, 1, 0 and the result is A's
    // 2, A's 0, B's 1. The stable sort keeps entries with equal keys, such as an element listed
    // twice, in their given order.
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.index > b.index;
    });
    ElementList sorted;
    sorted.reserve(elements.size());
    for (const Key& key : keys)
        sorted.push_back(elements[key.given]);
    return sorted;
}

REGISTER_MODEL_CLASS(Element);
REGISTER_SHOULD_OBSERVE(Element);
