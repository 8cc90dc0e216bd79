/*
 * Answers a part's geometry, outline and style values and announces changes to them. Style reads
 * try the part's own overrides first and then the compound element; path() uses the same lookup to
 * find the shape resource, unless a bent path takes its place. Setting a different shape id
 * through setValueForKey() drops the bent path. The frame, angle, bent path and overrides sit
 * behind one non-recursive mutex that the accessors lock for themselves, so code holding it must
 * not call them or let observers run.
 */
#include "Model/Part.h"

#include "Foundation/Object+DWAdditions.h"
#include "Frameworks/BrenkPathKit/BezierPath+DWBezier.h"
#include "Model/CompoundElement.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Coding/KeyedArchiver.h"
#include "Platform/Coding/KeyedUnarchiver.h"
#include "Platform/Core/Log.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/BezierPath+DWAdditions.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ShapeResource.h"
#include "Styles/SmartShapeResource.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include <QSet>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString AngleCodingKey = u"_angle"_s;
const QString FrameCodingKey = u"_frame"_s;
const QString StyleOverridesCodingKey = u"_styleOverrides"_s;
const QString BilbedPathCodingKey = u"_bilbedPath"_s;
const QString ShapeFragment = u"shape"_s;

// A missing value comes in two forms, an invalid variant or a null object, and both have to count
// as nothing.
bool isNil(const QVariant& value)
{
    return !value.isValid() || isNullObject(value);
}

// Only real number types pass. A string such as "12" gives no number, although QVariant itself
// could convert it, so the typed getters read it as 0.
std::optional<double> numberOf(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

bool isSmartShapeTypeWithVarieties(int type)
{
    switch (type) {
    case 4: case 15: case 16: case 20: case 21: case 22: case 23:
        return true;
    default:
        return false;
    }
}

// The bent path moved and scaled so that its bounds are the frame.
BezierPath fittedToFrame(BezierPath path, const Rect& frame)
{
    // A path with no width or no height is returned as it is, since the scale would divide by
    // zero. Equal bounds skip the transform and so pick up no rounding.
    const Rect bounds = path.bounds();
    if (bounds == frame || bounds.size.width == 0 || bounds.size.height == 0)
        return path;
    // The order matters: move the bounds to the origin, scale there, then move to the frame. From
    // bounds (10, 20, 50, 40) to frame (100, 100, 100, 80) the scale is 2 both ways, and the point
    // (35, 40) goes to (25, 20), (50, 40) and finally (150, 140). Scaling before the first move
    // would scale the offset too.
    AffineTransform t = AffineTransform::translation(-bounds.origin.x, -bounds.origin.y);
    t.appendTransform(AffineTransform::scaling(frame.size.width / bounds.size.width,
                                               frame.size.height / bounds.size.height));
    t.appendTransform(AffineTransform::translation(frame.origin.x, frame.origin.y));
    path.transformUsingAffineTransform(t);
    return path;
}

}

// ============================================================================================
// Class constants
// ============================================================================================

bool Part::shouldObserve(const QString& key)
{
    static const QSet<QString> excluded{u"shapeID"_s,   u"hasSmartShape"_s, u"smartShapeHasVarieties"_s,
                                        u"canMove"_s,   u"canResize"_s,     u"canRotate"_s,
                                        u"compound"_s,  u"frameOrigin"_s,   u"path"_s};
    return !excluded.contains(key);
}

QString Part::keyPathsForShapeProperty() const
{
    return StyleShapeID;
}

// ============================================================================================
// Construction, lifetime, coding
// ============================================================================================

Part::Part(CompoundElement* element, const Rect& frame) : _compound(element), _frame(frame)
{
}

Part::Part(Coder& coder) : Object(coder)
{
    // The class is not complete yet: parts that cannot rotate drop the angle in their own
    // decoder (_discardAngle).
    _angle = coder.decodeFloatForKey(AngleCodingKey);
    _frame = coder.decodeRectForKey(FrameCodingKey);
    _styleOverrides = coder.decodeMapForKey(StyleOverridesCodingKey);
    // An unbent part is archived with an invalid value here, so a missing path is normal and stays
    // silent. Only a value of another type is logged, and decoding then goes on with an empty
    // path.
    const QVariant path = coder.decodeValueForKey(BilbedPathCodingKey);
    if (path.metaType() == QMetaType::fromType<BezierPath>())
        _bilbedPath = path.value<BezierPath>();
    else if (!isNil(path))
        logFailure(u"Part: \"_bilbedPath\" holds no path; the outline is not bent"_s);
}

Part::~Part() = default;

void Part::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    if (canRotate())
        coder.encodeFloat(angle(), AngleCodingKey);
    coder.encodeRect(frame(), FrameCodingKey);
    coder.encodeValue(QVariant(styleOverrides()), StyleOverridesCodingKey);
    const BezierPath bent = bilbedPath();
    coder.encodeValue(bent.isEmpty() ? QVariant() : QVariant::fromValue(bent), BilbedPathCodingKey);
}

std::shared_ptr<Part> Part::copy() const
{
    // The copy goes through an archive, so it carries just what encodeWithCoder() writes. A
    // subclass field that is not coded there is lost in the copy. The result is null when what
    // comes back is not a Part.
    const std::shared_ptr<Object> object =
        KeyedUnarchiver::unarchiveObjectWithArchive(KeyedArchiver::archivedDataWithRootObject(this));
    auto part = std::dynamic_pointer_cast<Part>(object);
    if (!part)
        logFailure(u"Part: a copy of %1 could not be read back"_s.arg(description()));
    return part;
}

void Part::reconnect()
{
}

void Part::clean()
{
    _clean = true;
}

void Part::setCompound(CompoundElement* compound)
{
    PropertyChange change(this, u"compound"_s);
    _compound = compound;
}

QString Part::description() const
{
    return u"%1 [0x%2] frame = %3, angle = %4, compound = 0x%5, shape = %6"_s.arg(className())
        .arg(quintptr(this), 0, 16)
        .arg(StringFromRect(frame()))
        .arg(double(angle()))
        .arg(quintptr(_compound), 0, 16)
        .arg(shapeID());
}

QString Part::resourceTypeForKey(const QString&) const
{
    return kResourceTypeShape;
}

Point Part::cloneDirection() const
{
    return Point(0.75f, 0.75f);
}

// ============================================================================================
// Geometry
// ============================================================================================

Rect Part::frame() const
{
    std::lock_guard lock(_partMutex);
    return _frame;
}

void Part::setFrame(const Rect& newFrame)
{
    if (newFrame == frame())
        return;
    PropertyChange change(this, u"frame"_s);
    _setFrameDirectly(newFrame);
}

void Part::_discardAngle()
{
    std::lock_guard lock(_partMutex);
    _angle = 0;
}

void Part::_setFrameDirectly(const Rect& newFrame)
{
    std::lock_guard lock(_partMutex);
    _frame = newFrame;
}

Point Part::frameOrigin() const
{
    return frame().origin;
}

void Part::setFrameOrigin(Point origin)
{
    // This goes round setFrame(), so a subclass's override of that does not run. Only
    // "frameOrigin" is announced by name; "frame" lists it as a dependency in
    // keyPathsForValuesAffectingValueForKey().
    const Rect old = frame();
    if (old.origin == origin)
        return;
    PropertyChange change(this, u"frameOrigin"_s);
    _setFrameDirectly(Rect(origin, old.size));
}

Point Part::center() const
{
    return DWCenterOfRect(frame());
}

float Part::angle() const
{
    std::lock_guard lock(_partMutex);
    return _angle;
}

void Part::setAngle(float newAngle)
{
    if (!canRotate())
        return;
    // The change is declared before the lock, so it is destroyed after the lock is released. The
    // other way round, code that reads angle() while the change closes would deadlock.
    PropertyChange change(this, u"angle"_s);
    std::lock_guard lock(_partMutex);
    _angle = newAngle;
}

Rect Part::boundsOfTransformedFrame() const
{
    return DWBoundsOfRotatedRect(frame(), angle());
}

Point Part::convertPointToPart(Point point) const
{
    // Turns the point back by the part's angle, so it can be compared with the unrotated frame and
    // path(). With an angle of 180 and centre (50, 50), the point (10, 20) becomes (90, 80).
    const float a = angle();
    return a == 0 ? point : transformToRotateByDegrees(-a, center()).transformPoint(point);
}

Point Part::convertPointFromPart(Point point) const
{
    // The inverse of convertPointToPart(): the same centre, the opposite turn.
    const float a = angle();
    return a == 0 ? point : transformToRotateByDegrees(a, center()).transformPoint(point);
}

BezierPath Part::path() const
{
    const Rect r = frame();
    const BezierPath bent = bilbedPath();
    if (!bent.isEmpty())
        return fittedToFrame(bent, r);
    // The id comes through the style lookup, so a part without an id of its own can take its
    // element's.
    const QString uuid = valueForKey(keyPathsForShapeProperty()).toString();
    if (!uuid.isEmpty()) {
        const std::shared_ptr<ShapeResource> resource = ResourcesManager::sharedResourcesManager().shapeForResourceUUID(
            uuid, resourceTypeForKey(keyPathsForShapeProperty()));
        // An unknown id does not fall back to the frame. The outline is empty, and containsPoint()
        // then answers false for every point.
        if (!resource)
            return BezierPath();
        return resource->shapeForObject(this, r);
    }
    return BezierPath::bezierPathWithRect(r);
}

BezierPath Part::transformedPath() const
{
    BezierPath result = path();
    const float a = angle();
    if (a != 0)
        result.transformUsingAffineTransform(transformToRotateByDegrees(a, center()));
    return result;
}

bool Part::containsPoint(Point point, float tolerance) const
{
    const BezierPath outline = transformedPath();
    if (outline.isEmpty())
        return false;
    return ::containsPoint(outline, point, tolerance);
}

void Part::transformPart(const AffineTransform& transform)
{
    // The transform is given in element space but the frame is stored unrotated. So the frame is
    // turned into place, transformed, and turned back about the moved centre. Take frame (0, 0,
    // 40, 20) at angle 90 and double x: the part stands 20 wide and 40 tall, becomes 40 by 40, and
    // turns back to frame (20, -10, 40, 40). The stretch has landed on the frame's height, and the
    // centre has gone from (20, 10) to (40, 10).
    const float a = angle();
    const Point c = center();
    AffineTransform m;
    if (a != 0)
        m.appendTransform(transformToRotateByDegrees(a, c));
    m.appendTransform(transform);
    if (a != 0)
        m.appendTransform(transformToRotateByDegrees(-a, transform.transformPoint(c)));
    setFrame(transformRect(m, frame()));
}

// ============================================================================================
// Outline, bending, shape resource
// ============================================================================================

BezierPath Part::bilbedPath() const
{
    std::lock_guard lock(_partMutex);
    return _bilbedPath;
}

void Part::setBilbedPath(const BezierPath& newPath)
{
    // The inner block closes its change and frees the mutex before the last announcement, because
    // an observer that reads hasSmartShape() locks it again through isBILBed().
    willChangeValueForKey(u"hasSmartShape"_s);
    {
        PropertyChange change(this, u"bilbedPath"_s);
        std::lock_guard lock(_partMutex);
        _bilbedPath = newPath;
        // Written straight to the field, as setFrame() would lock the mutex already held here.
        // With frame and bounds equal, path() returns the new path unscaled until the frame is
        // next changed.
        if (!newPath.isEmpty())
            _frame = newPath.bounds();
    }
    didChangeValueForKey(u"hasSmartShape"_s);
}

bool Part::isBILBed() const
{
    std::lock_guard lock(_partMutex);
    return !_bilbedPath.isEmpty();
}

std::vector<Point> Part::corners() const
{
    std::vector<Point> points = cornerPoints(bilbablePath());
    // A closed outline can list its start twice: A, B, C, D, A becomes A, B, C, D. The size test
    // keeps a lone point, which is both front and back, from being removed.
    if (points.size() >= 2 && points.front() == points.back())
        points.pop_back();
    return points;
}

QString Part::shapeID() const
{
    return valueForKey(keyPathsForShapeProperty()).toString();
}

void Part::setShapeID(const QString& shapeID)
{
    // A null id is passed on as no value, which removes the part's own id and lets the element's
    // show through again.
    setValueForKey(shapeID.isNull() ? QVariant() : QVariant(shapeID), keyPathsForShapeProperty());
}

std::shared_ptr<SmartShapeResource> Part::_smartShape() const
{
    const QString key = keyPathsForShapeProperty();
    const QString uuid = valueForKey(key).toString();
    if (uuid.isEmpty())
        return nullptr;
    // The cast gives null both for an id without a resource and for a resource that is not a smart
    // shape.
    return std::dynamic_pointer_cast<SmartShapeResource>(
        ResourcesManager::sharedResourcesManager().shapeForResourceUUID(uuid, resourceTypeForKey(key)));
}

bool Part::hasSmartShape() const
{
    // While a part is bent, path() ignores its shape resource, so the resource does not count here
    // either.
    return !isBILBed() && _smartShape() != nullptr;
}

bool Part::smartShapeHasVarieties() const
{
    if (!hasSmartShape())
        return false;
    const std::shared_ptr<SmartShapeResource> smart = _smartShape();
    return smart && isSmartShapeTypeWithVarieties(smart->shape_type());
}

// ============================================================================================
// Style values
// ============================================================================================

QVariant Part::valueForUndefinedKey(const QString& key) const
{
    {
        // The lock covers only the part's own dictionary and is released before the element is
        // asked, so the element's code does not run under it.
        std::lock_guard lock(_partMutex);
        const auto it = _styleOverrides.constFind(key);
        if (it != _styleOverrides.constEnd())
            return *it;
    }
    const CompoundElement* element = _compound;
    if (!element)
        return QVariant();
    // An element can have two shape keys, and a part answers only for its own. The other key reads
    // as nothing instead of handing over the id of a different kind of part.
    if (key == element->shapePropertyName() || key == element->secondaryShapePropertyName())
        return key == keyPathsForShapeProperty() ? element->valueForKey(key) : QVariant();
    return element->valueForKey(key);
}

void Part::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    const CompoundElement* element = _compound;
    const QString ownShapeKey = keyPathsForShapeProperty();
    if (element && key != ownShapeKey
        && (key == element->shapePropertyName() || key == element->secondaryShapePropertyName()))
        return;  // a bubble takes no tail id, a tail no body id
    // A value equal to the element's is not stored, so the part goes on following the element. If
    // the element has 2 and the part is set to 2, a later change of the element to 3 reaches the
    // part as well.
    if (isNil(value) || (element && isEqualToValueOfObject(value, element->valueForUndefinedKey(key)))) {
        std::lock_guard lock(_partMutex);
        _styleOverrides.remove(key);
        return;
    }
    // This has to come before the lock below, because isBILBed() and setBilbedPath() take the same
    // mutex.
    if (key == ownShapeKey && isBILBed())
        setBilbedPath(BezierPath());  // announced, so undo brings the bending back
    std::lock_guard lock(_partMutex);
    _styleOverrides.insert(key, value);
}

void Part::setValueForKey(const QVariant& value, const QString& key)
{
    // The comparison is with the effective value, which may come from the element. Two missing
    // values count as equal, and isEqualToValueOfObject() is asked only when neither side is
    // missing.
    const QVariant current = valueForKey(key);
    if (isNil(value) ? isNil(current) : (!isNil(current) && isEqualToValueOfObject(value, current)))
        return;
    Object::setValueForKey(value, key);
    // setValueForUndefinedKey() returns before its own unbending when it merely removes an
    // override, for a missing value or one equal to the element's. This catches those cases; if
    // the bending has already gone, nothing more is announced.
    if (key == keyPathsForShapeProperty() && isBILBed())
        setBilbedPath(BezierPath());
}

int Part::intValueForKey(const QString& key) const
{
    // Fractions are cut towards zero, so 2.9 reads as 2 and -2.9 as -2. A missing or non-numeric
    // value reads as 0.
    return int(numberOf(valueForKey(key)).value_or(0.0));
}

float Part::floatValueForKey(const QString& key) const
{
    return float(numberOf(valueForKey(key)).value_or(0.0));
}

bool Part::boolValueForKey(const QString& key) const
{
    // Tested before any rounding, so 0.5 is true here although intValueForKey() gives 0 for it.
    return numberOf(valueForKey(key)).value_or(0.0) != 0.0;
}

bool Part::hasOverrideForKey(const QString& key) const
{
    std::lock_guard lock(_partMutex);
    return _styleOverrides.contains(key);
}

QVariantMap Part::styleOverrides() const
{
    std::lock_guard lock(_partMutex);
    return _styleOverrides;
}

void Part::setStyleOverrides(const QVariantMap& overrides)
{
    // The keys are copied first because the swap discards the old dictionary. The announcements
    // stay outside the lock so that observers can read values, and they close in reverse order to
    // nest: will a, will b, swap, did b, did a.
    const QStringList oldKeys = styleOverrides().keys();
    for (const QString& key : oldKeys)
        willChangeValueForKey(key);
    {
        std::lock_guard lock(_partMutex);
        _styleOverrides = overrides;
    }
    for (auto it = oldKeys.crbegin(); it != oldKeys.crend(); ++it)
        didChangeValueForKey(*it);
}

QStringList Part::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    const QString shapeKey = keyPathsForShapeProperty();
    // Observers of "frame" also hear of the angle and the shape values. Those leave the stored
    // rectangle alone but can change the outline that the element draws.
    if (key == u"frame"_s)
        return {u"frameOrigin"_s,      u"angle"_s,          shapeKey,
                StyleShapeHandleX,     StyleShapeHandleY,   StyleShapePointCount,
                StyleShapePointOffset};
    if (key == u"hasSmartShape"_s || key == u"smartShapeHasVarieties"_s)
        return {u"bilbedPath"_s, shapeKey};
    if (key == u"shapeID"_s)
        return {shapeKey};
    return Object::keyPathsForValuesAffectingValueForKey(key);
}

// ============================================================================================
// Observation
// ============================================================================================

void Part::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    ::addPropertyObserver(*this, observer, options, context);
    // removePropertyObserver() walks the same fragment. Change the two together, or an observer is
    // left registered for some keys.
    for (const QString& key : Stylesheet::keysInFragment(ShapeFragment))
        addObserver(observer, key, options, context);
}

void Part::removePropertyObserver(KeyValueObserver* observer)
{
    ::removePropertyObserver(*this, observer);
    for (const QString& key : Stylesheet::keysInFragment(ShapeFragment))
        removeObserver(observer, key);
}

REGISTER_SHOULD_OBSERVE(Part);
