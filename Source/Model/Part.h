// One piece of a compound element: a bubble body, a tail, a caption's text box, a lettering
// glyph. A part has a frame in its element's own space (relative to the element's frame
// origin, not turned by the element's angle), a rotation about its frame's centre, an outline
// (a hand-bent path, else the shape resource named by its shape key, else its frame) and a small
// dictionary of style overrides that falls back to its element's values.
//
// Parts are not elements: no style, comic, editor or redraw rectangle of their own; the element
// draws them, observes them (undo, redraw) and refits its frame to them.
//
// Threads: changes on the main thread; the frame, angle, bent path and overrides are also read
// while the element draws on a worker (under the sheet's draw lock), so they are guarded by a
// small lock and answered by value. Fitting a bent outline to the frame is derived: the fitted
// copy is answered, nothing is written or announced.
#pragma once

#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <vector>

struct AffineTransform;
class CompoundElement;
class SmartShapeResource;

class Part : public Object
{
    Q_OBJECT
    Q_MOC_INCLUDE("Model/CompoundElement.h")
    Q_PROPERTY(CompoundElement* compound READ compound WRITE setCompound)
    Q_PROPERTY(Rect frame READ frame WRITE setFrame)
    Q_PROPERTY(Point frameOrigin READ frameOrigin WRITE setFrameOrigin)
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    Q_PROPERTY(BezierPath bilbedPath READ bilbedPath WRITE setBilbedPath)
    Q_PROPERTY(QString shapeID READ shapeID WRITE setShapeID)
    Q_PROPERTY(QVariantMap styleOverrides READ styleOverrides)
    Q_PROPERTY(Point center READ center)
    Q_PROPERTY(bool hasText READ hasText)
    Q_PROPERTY(bool isBILBed READ isBILBed)
    Q_PROPERTY(bool hasSmartShape READ hasSmartShape)
    Q_PROPERTY(bool smartShapeHasVarieties READ smartShapeHasVarieties)
    Q_PROPERTY(bool canMove READ canMove)
    Q_PROPERTY(bool canResize READ canResize)
    Q_PROPERTY(bool canRotate READ canRotate)
    Q_PROPERTY(bool isShapeEditable READ isShapeEditable)
    Q_PROPERTY(bool isClean READ isClean)

public:
    // ---- Class constants ----

    // NO for derived values and links ("shapeID", "hasSmartShape", "smartShapeHasVarieties",
    // "canMove", "canResize", "canRotate", "compound", "frameOrigin", "path"), so a plain part
    // is observed for "bilbedPath", "angle" and "frame".
    static bool shouldObserve(const QString& key);
    // The style key naming the part's outline resource: "shape_shapeID" (tails name theirs).
    virtual QString keyPathsForShapeProperty() const;

    // ---- Construction, lifetime, coding ----

    // A part of the element (stored without setCompound) with the frame, angle 0, no overrides.
    Part(CompoundElement* element, const Rect& frame);
    // "_angle" (only when the part can rotate), "_frame", "_styleOverrides", "_bilbedPath".
    explicit Part(Coder& coder);
    ~Part() override;
    void encodeWithCoder(Coder& coder) const override;
    // A new part written and read back; it has no compound until added to one.
    std::shared_ptr<Part> copy() const;
    // Re-links references coded as part indexes; nothing here. Sent once after decoding.
    virtual void reconnect();
    // Takes the part out of service (the data stays).
    virtual void clean();
    bool isClean() const { return _clean; }

    CompoundElement* compound() const { return _compound; }
    virtual void setCompound(CompoundElement* compound);
    QString description() const override;

    // ---- Kind ----

    virtual bool hasText() const { return false; }
    virtual bool isShapeEditable() const { return true; }
    virtual bool canMove() const { return true; }
    virtual bool canResize() const { return true; }
    virtual bool canRotate() const { return true; }
    virtual bool canBeBILBed() const { return true; }
    // "shape" for every key.
    virtual QString resourceTypeForKey(const QString& key) const;
    // Where copies go, in units of the part's width and height: (0.75, 0.75).
    virtual Point cloneDirection() const;

    // ---- Geometry (element space) ----

    Rect frame() const;
    // Nothing for an equal frame.
    virtual void setFrame(const Rect& frame);
    Point frameOrigin() const;
    virtual void setFrameOrigin(Point origin);
    Point center() const;
    float angle() const;
    // Stored only when the part can rotate.
    void setAngle(float angle);
    // The frame's bounds turned by the angle about its centre.
    Rect boundsOfTransformedFrame() const;
    Point convertPointToPart(Point point) const;
    Point convertPointFromPart(Point point) const;
    // The outline, unrotated: the bent path fitted to the frame, else the shape resource's
    // outline for the frame, else the frame. Empty when the shape id names no resource.
    virtual BezierPath path() const;
    // The outline turned by the angle about the centre.
    BezierPath transformedPath() const;
    virtual bool containsPoint(Point point, float tolerance) const;
    bool containsPoint(Point point) const { return containsPoint(point, 0); }
    // Applies the transform to the frame with the part's own rotation taken out and put back:
    // the frame becomes the bounds of the result; the angle stays.
    virtual void transformPart(const AffineTransform& transform);

    // ---- Outline, bending, shape resource ----

    BezierPath bilbedPath() const;
    // An empty path removes the bending; a path sets the frame to its bounds.
    virtual void setBilbedPath(const BezierPath& path);
    bool isBILBed() const;
    virtual BezierPath bilbablePath() const { return path(); }
    // The corner points of the bendable outline, a repeated closing point left out.
    virtual std::vector<Point> corners() const;
    QString shapeID() const;
    void setShapeID(const QString& shapeID);
    std::shared_ptr<SmartShapeResource> _smartShape() const;
    bool hasSmartShape() const;
    bool smartShapeHasVarieties() const;

    // ---- Style values: the part's override, else its element's ----

    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // Nothing for an equal value; a new shape id drops the bending.
    void setValueForKey(const QVariant& value, const QString& key) override;
    int intValueForKey(const QString& key) const;
    float floatValueForKey(const QString& key) const;
    bool boolValueForKey(const QString& key) const;
    bool hasOverrideForKey(const QString& key) const;
    QVariantMap styleOverrides() const;
    // Replaces the overrides; observers of every old key hear it.
    void setStyleOverrides(const QVariantMap& overrides);
    void revertOverrides() { setStyleOverrides(QVariantMap()); }

    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    // ---- Observation ----

    // The part's observable properties and every key of the "shape" style fragment.
    virtual void addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context);
    virtual void removePropertyObserver(KeyValueObserver* observer);
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override {}

protected:
    // The stored frame, set without announcing (fitting to a bent path, growing text).
    void _setFrameDirectly(const Rect& frame);
    // For the decoders of parts that cannot rotate: an archived "_angle" is not theirs.
    void _discardAngle();

private:
    CompoundElement* _compound = nullptr;
    mutable std::mutex _partMutex;  // guards _frame, _angle, _bilbedPath and _styleOverrides
    Rect _frame;
    float _angle = 0;
    QVariantMap _styleOverrides;
    BezierPath _bilbedPath;
    bool _clean = false;
};

using PartList = std::vector<std::shared_ptr<Part>>;
