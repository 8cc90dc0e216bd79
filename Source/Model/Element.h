// The base of everything placed on a sheet (balloons, captions, lettering, photos) and of the
// containers that hold elements (ElementContext: sheets, panels, groups).
//
// On top of a styled object an element has its container (a sheet is its own), its editor, a
// rotation in degrees about the frame centre (positive counter-clockwise when y points up),
// the lock, a running label, the aspect lock, a hand-bent outline, the clipping and pop-out
// switches, a lazily made 3-D renderer and a cached rendering kept in a process-wide table of
// at most 200 entries. It defines how its outline is made (bent outline, shape resource or
// frame), how its bounds grow with 3-D, stroke, rotation, reflection and shadow, how it is hit
// and transformed, and how it reports changes to its container.
//
// Coordinates: the frame lies in the container's space, unrotated; the angle turns the element
// about the frame centre; a container's own rotation applies to everything inside it.
//
// Threads: changes run on the main thread. Drawing on a worker (thumbnails, a sheet's contents
// image) takes the sheet's recursive draw lock (_lock / _unlock) and reads the frame, the
// angle, the bent outline, the outline and the 3-D renderer; those are answered by value or
// guarded, and the outline of a bent element is fitted to the frame as derived state, never
// written back through a setter while drawing.
#pragma once

#include "Foundation/DWLRUTable.h"
#include "Model/StyledObject.h"
#include "Platform/Geometry/BezierPath.h"
#include "Platform/Geometry/Geometry.h"

#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Color;
class ElementContext;
class EditorServices;
class Sheet;
class SmartShapeResource;
class ShapeResource;
class ThreeDPathRenderer;
struct AffineTransform;

// The element content cache: the rendering of each element, by the element's address.
using ElementContentCache = DWLRUTable<quintptr, QImage>;

// Smallest and largest width and height the editors let a user give an element.
inline constexpr float kElementMinimumSize = 5.0f;
inline constexpr float kElementMaximumSize = 9999.0f;
// Capacity of the element content cache.
inline constexpr int kElementContentCacheCapacity = 200;
// The most memory the element content cache's renderings take together.
inline constexpr std::size_t kElementContentCacheByteLimit = std::size_t(256) * 1024 * 1024;

class Element : public StyledObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Model/ElementContext.h")
    Q_MOC_INCLUDE("Model/Sheet.h")
    Q_MOC_INCLUDE("Model/EditorServices.h")
    Q_MOC_INCLUDE("Styles/ThreeDPathRenderer.h")
    // Read-write, in the order observation lists them.
    Q_PROPERTY(Point frameOrigin READ frameOrigin WRITE setFrameOrigin)
    Q_PROPERTY(float userCenterX READ userCenterX WRITE setUserCenterX)
    Q_PROPERTY(float userCenterY READ userCenterY WRITE setUserCenterY)
    Q_PROPERTY(float width READ width WRITE setWidth)
    Q_PROPERTY(float height READ height WRITE setHeight)
    Q_PROPERTY(QImage cachedRepresentation READ cachedRepresentation WRITE setCachedRepresentation)
    Q_PROPERTY(float cachedZoomLevel READ cachedZoomLevel WRITE setCachedZoomLevel)
    Q_PROPERTY(bool wantsPopOut READ wantsPopOut WRITE setWantsPopOut)
    Q_PROPERTY(bool wantsClipping READ wantsClipping WRITE setWantsClipping)
    Q_PROPERTY(BezierPath bilbedPath READ bilbedPath WRITE setBilbedPath)
    Q_PROPERTY(bool initialized READ initialized WRITE setInitialized)
    Q_PROPERTY(bool maintainAspectRatio READ maintainAspectRatio WRITE setMaintainAspectRatio)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(std::shared_ptr<ThreeDPathRenderer> threeDRenderer READ threeDRenderer WRITE setThreeDRenderer)
    Q_PROPERTY(bool locked READ locked WRITE setLocked)
    Q_PROPERTY(std::shared_ptr<EditorServices> editor READ editor WRITE setEditor)
    Q_PROPERTY(ElementContext* context READ context WRITE setContext)
    Q_PROPERTY(float angle READ angle WRITE setAngle)
    // Read-only.
    Q_PROPERTY(float minWidth READ minWidth)
    Q_PROPERTY(float minHeight READ minHeight)
    Q_PROPERTY(float maxWidth READ maxWidth)
    Q_PROPERTY(float maxHeight READ maxHeight)
    Q_PROPERTY(Sheet* sheet READ sheet)
    Q_PROPERTY(bool canPopOut READ canPopOut)
    Q_PROPERTY(QVariantList corners READ cornersList)
    Q_PROPERTY(float globalAngle READ globalAngle)
    Q_PROPERTY(Rect boundsOfRotatedFrame READ boundsOfRotatedFrame)
    Q_PROPERTY(QString typeName READ typeName)
    Q_PROPERTY(bool hasSmartShape READ hasSmartShape)
    Q_PROPERTY(bool smartShapeHasVarieties READ smartShapeHasVarieties)
    Q_PROPERTY(bool isBILBed READ isBILBed)
    Q_PROPERTY(bool canBeBILBed READ canBeBILBed)
    Q_PROPERTY(bool bilbCornersCanBeAdded READ bilbCornersCanBeAdded)
    Q_PROPERTY(bool bilbCornersCanBeRemoved READ bilbCornersCanBeRemoved)
    Q_PROPERTY(bool bilbCornersCanBeAddedOrRemoved READ bilbCornersCanBeAddedOrRemoved)
    Q_PROPERTY(bool isElementContext READ isElementContext)
    Q_PROPERTY(bool isPanel READ isPanel)
    Q_PROPERTY(bool isLettering READ isLettering)
    Q_PROPERTY(bool isGroup READ isGroup)
    Q_PROPERTY(bool isSheet READ isSheet)
    Q_PROPERTY(bool isImage READ isImage)
    Q_PROPERTY(bool canCache READ canCache)
    Q_PROPERTY(bool canCacheShadow READ canCacheShadow)
    Q_PROPERTY(bool fastRedraw READ fastRedraw)
    Q_PROPERTY(bool panelizable READ panelizable)
    // Written through setShapeID / setSecondaryShapeID (style values, not observed themselves;
    // the inspector's second outline well writes secondaryShapeID by its name).
    Q_PROPERTY(QString shapeID READ shapeID)
    Q_PROPERTY(QString secondaryShapeID READ secondaryShapeID WRITE setSecondaryShapeID)
    // The resource types of the outlines, for the inspector's wells.
    Q_PROPERTY(QString shapeType READ shapeType)
    Q_PROPERTY(QString secondaryShapeType READ secondaryShapeType)
    Q_PROPERTY(bool hasSecondaryShape READ hasSecondaryShape)

public:
    // ---- Class operations ----

    // The process-wide table of cached renderings (made on first use, never destroyed).
    static ElementContentCache& _elementsContentCache();
    static void cleanContentCache();
    // Forgets the element's rendering turned onto device pixels (Element+Drawing.cpp), or every
    // element's when given none.
    static void _forgetTurnedRendering(const Element* element);
    // NO for derived and per-render values (see the source); otherwise StyledObject's answer.
    static bool shouldObserve(const QString& key);
    // The style key holding the element's outline resource; the secondary one (a balloon's
    // tail) is empty here.
    virtual QString shapePropertyName() const;
    virtual QString secondaryShapePropertyName() const;

    // ---- Construction and links ----

    // An element of the comic in the container: caches stale, clipping on, aspect lock off,
    // labelled by the container's comic; not yet initialised.
    Element(Comic* comic, const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // The same in the container's comic.
    Element(const Rect& frame, ElementContext* context, const std::shared_ptr<StyleDef>& style);
    // "_angle", "_locked", "_label", "_bilbedPath", "_wantsClipping" (YES when absent),
    // "_maintainAspectRatio"; caches stale, not initialised, container and comic linked later.
    explicit Element(Coder& coder);
    ~Element() override;

    void encodeWithCoder(Coder& coder) const override;
    // Runs right after construction by makeModelObject (the class is complete by then): makes
    // the editor through the factory of the element's class.
    void _awakeAfterConstruction();

    // Teardown, once: the editor's teardown, the container link, then StyledObject's.
    void clean() override;
    // "Class:[0x...] frame = {{x, y}, {w, h}}".
    QString description() const override;

    // The stored comic, else the container's (unless the element is its own container).
    Comic* comic() const override;
    // Stores the comic and lists the element under "elements" in it for scripting.
    void setComic(Comic* comic) override;
    ElementContext* context() const { return _context; }
    void setContext(ElementContext* context);
    // Sets the container; containers pass it on to their children.
    virtual void establishContext(ElementContext* context);
    // The container's sheet; a sheet answers itself.
    virtual Sheet* sheet() const;
    std::shared_ptr<EditorServices> editor() const;
    void setEditor(const std::shared_ptr<EditorServices>& editor);
    bool initialized() const { return _initialized; }
    // Turning it on works the redraw rectangle out.
    virtual void setInitialized(bool initialized);

    // ---- Key-value coding ----

    // A new "shape_shapeID" drops the hand bending first.
    void setValueForKey(const QVariant& value, const QString& key) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;
    // NO for "width" and "height": they are announced through "frame".
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

    // ---- Geometry ----

    float angle() const { return _angle.load(std::memory_order_relaxed); }
    virtual void setAngle(float angle);
    // The angle plus the containers' angles, up to (not including) the sheet.
    float globalAngle() const;
    Point frameOrigin() const;
    void setFrameOrigin(Point origin);
    void setFrame(const Rect& frame) override;
    float width() const;
    // With the aspect lock on, the height follows (an axis of size 0 stays unscaled).
    virtual void setWidth(float width);
    float height() const;
    virtual void setHeight(float height);
    // The centre measured on the sheet: x from the sheet's origin, y from its top edge.
    float userCenterX() const;
    void setUserCenterX(float x);
    float userCenterY() const;
    void setUserCenterY(float y);
    float minWidth() const { return kElementMinimumSize; }
    float maxWidth() const { return kElementMaximumSize; }
    float minHeight() const { return kElementMinimumSize; }
    float maxHeight() const { return kElementMaximumSize; }

    // The frame's bounds after the rotation about its centre.
    Rect boundsOfRotatedFrame() const;
    Rect boundsOfTransformedFrame() const override;
    Rect boundsOfTransformedFrameWithStyles(const QStringList& fragments) const override;
    Rect boundsOfUntransformedFrameWithStyles(const QStringList& fragments) const override;
    // Whether the fragment is listed and its "_enabled" key reads YES.
    // Whether the fragment is asked for and its "<fragment>_enabled" key (given, so that measuring
    // builds no key) is on.
    bool _wantsStyle(const QString& fragment, const QString& enabledKey, const QStringList& fragments) const;
    Rect _expandRect(const Rect& rect, const QStringList& fragments, bool withRotation) const;
    // The shadow growth in the sheet's terms: global YES undoes the containers' rotation.
    Rect _expandRedrawRectForShadow(const Rect& rect, bool global) const;
    Rect _expandRedrawRectForShadow(const Rect& rect) const override;
    // Nothing before initialisation, without a comic or in a template.
    void recalcRedrawRect() override;
    // A point of the container turned into the element's unrotated frame.
    Point convertPoint(Point point) const;
    // Applies the transform to the frame: the centre follows it, the angle stays.
    virtual void transformElement(const AffineTransform& transform);

    // ---- Hit testing ----

    // Photos test their pixels too.
    virtual bool containsPointInShape(Point point, float tolerance) const;
    bool containsPointInShape(Point point) const { return containsPointInShape(point, 0); }
    virtual bool containsPoint(Point point, float tolerance) const;
    bool containsPoint(Point point) const { return containsPoint(point, 0); }

    // ---- Shape ----

    QString shapeID() const;
    void setShapeID(const QString& shapeID);
    QString secondaryShapeID() const;
    void setSecondaryShapeID(const QString& shapeID);
    bool hasSecondaryShape() const { return !secondaryShapePropertyName().isEmpty(); }
    // The resource type of the uuid under the style key; "shape" here.
    virtual QString resourceTypeForKey(const QString& key) const;
    QString shapeType() const;
    QString secondaryShapeType() const;
    // The registry's outline resource for "shape_shapeID"; as a smart shape, nil when it is none.
    std::shared_ptr<ShapeResource> _shapeResource() const;
    std::shared_ptr<SmartShapeResource> _smartShape() const;
    virtual bool hasSmartShape() const;
    // A smart shape whose outline has random or count-driven varieties: made anew on each use.
    bool smartShapeHasVarieties() const;

    // ---- Outline and bending ----

    // The outline in the container's space (empty when the shape resource gives none).
    BezierPath _outlinePath() override;
    BezierPath _calcOutlinePath() override;
    // StyledObject's; a non-empty path also drops the 3-D renderer's path.
    void setCachedOutlinePath(const BezierPath& path) override;
    // Scales the cached outline in place for the new size.
    void resizeCachedOutlinePathFrom(Size oldSize, Size toSize) override;
    virtual float _strokeWidth() const;
    // The bounds stroking the outline paints (strokedBounds of _strokedOutlinePath), kept while
    // the outline and the stroke stay the same.
    Rect _strokedOutlineBounds();
    // The outline with the stroke's join, cap, width and dash.
    BezierPath _strokedOutlinePath();
    BezierPath bilbedPath() const;
    // An empty path removes the bending. A content change.
    void setBilbedPath(const BezierPath& path);
    bool isBILBed() const;
    virtual bool canBeBILBed() const { return true; }
    // The outline's corner points; a repeated last point is left out.
    std::vector<Point> corners();
    QVariantList cornersList() const;
    virtual bool bilbCornersCanBeRemoved() const;
    virtual bool bilbCornersCanBeAdded() const { return true; }
    bool bilbCornersCanBeAddedOrRemoved() const { return bilbCornersCanBeAdded() || bilbCornersCanBeRemoved(); }

    // ---- Flags and kind ----

    bool locked() const { return _locked; }
    void setLocked(bool locked);
    bool maintainAspectRatio() const { return _maintainAspectRatio; }
    // Groups pass the lock on to their members.
    virtual void setMaintainAspectRatio(bool maintain);
    bool wantsClipping() const { return _wantsClipping; }
    void setWantsClipping(bool wantsClipping);
    bool wantsPopOut() const { return _wantsPopOut; }
    void setWantsPopOut(bool wantsPopOut);
    // The localized type name (the stored label is archived but not answered here).
    virtual QString label() const;
    void setLabel(const QString& label);
    QString _storedLabel() const;
    virtual QString typeName() const;
    virtual bool isElementContext() const { return false; }
    virtual bool isPanel() const { return false; }
    virtual bool isGroup() const { return false; }
    virtual bool isLettering() const { return false; }
    virtual bool isSheet() const { return false; }
    virtual bool isImage() const { return false; }
    virtual bool panelizable() const { return true; }
    virtual bool canPopOut() const { return false; }
    // Whether the element keeps a cached rendering: not inside a container that caches it as
    // part of itself, not in a preview comic.
    virtual bool canCache() const;
    // Whether the shadow goes into the cached rendering (else it falls around everything).
    virtual bool canCacheShadow() const;
    // While the element or a container is selected and being resized or bent: no cache, brush
    // strokes as plain lines of half width.
    virtual bool fastRedraw() const;
    // Whether the element's own "fill_imageID" override is the picture uuid.
    virtual bool isUsingImage(const QString& uuid) const;
    // Adds every picture uuid isUsingImage answers yes for: one walk of a sheet instead of one
    // for each picture of the comic.
    virtual void collectImagesInUse(QSet<QString>& uuids) const;

    // ---- Selection ----

    bool _isSelected() const;
    // Panels answer for their children too.
    virtual bool _isFocused() const;
    bool isSelfOrContextSelected() const;
    bool isGeneratingCaches() const override;

    // ---- Caches ----

    // The element's entry of the content cache; a null image removes it.
    QImage cachedRepresentation() const;
    virtual void setCachedRepresentation(const QImage& representation);
    float cachedZoomLevel() const { return _cachedZoomLevel; }
    void setCachedZoomLevel(float zoom);
    // ceil(scale), at least the sheet's cached image scale.
    float _cacheScaleForViewScale(float scale) const;
    // Drops the rendering when the comic's view scale needs another cache scale.
    void zoomChanged();
    // Made on first use and set up from the style on every call.
    std::shared_ptr<ThreeDPathRenderer> threeDRenderer() const;
    void setThreeDRenderer(const std::shared_ptr<ThreeDPathRenderer>& renderer);
    // The sheet's draw lock; nothing without a sheet.
    void _lock() override;
    void _unlock() override;

    // ---- Drawing ----

    // Draws the element under its sheet's draw lock, in this order: selection outline,
    // composite, shadow, defocus veil, then 3-D, fill and stroke (from the cached rendering
    // where allowed), the uncachable content and the reflection. Every way out releases the
    // lock; a failure ends this element's drawing only.
    void draw(QPainter& painter) override;
    // The cachable layers from the cached rendering (made when needed) or directly, then the
    // uncachable ones.
    virtual void drawElementUsingCache(QPainter& painter, bool useCache);
    // 3-D, fill, stroke.
    virtual void drawCachableAspects(QPainter& painter);
    // Drawn fresh over the cached layers every time; nothing here.
    virtual void drawUncachableAspects(QPainter& painter);
    // What leaves the element's panel; nothing here.
    virtual void drawElementPopOut(QPainter& painter);
    // Called by the panel holding the element: the pop-out, turned and composited like the element.
    virtual void drawPopOut(QPainter& painter);
    virtual void draw3DEffect(QPainter& painter);
    void drawStroke(QPainter& painter);
    // A line with the stroke's join, cap and dash, or a vector brush ("stroke_type" 1).
    virtual void drawStrokeWithPath(QPainter& painter, BezierPath path, const Color& color, float width);
    // The selection outline beneath everything, on the screen only and not during interactions.
    virtual void drawSelectionIfNeeded(QPainter& painter);
    // The composite mode and opacity; false when they leave the painter as it is.
    virtual bool _applyComposite(QPainter& painter);
    // Veils an element out of focus; answers whether it did.
    virtual bool defocusIfNeeded(QPainter& painter);
    // The mirrored rendering below the element, fading away from it.
    virtual void drawReflection(QPainter& painter);
    // Whether one of the element's own renderings (thumbnail, reflection, contents) runs.
    bool _isGeneratingOwnCaches() const;
    // The unrotated area the element's drawing covers (grown by its styles, without the
    // reflection), for sizing its transparency layers.
    Rect _drawingBounds() const;

    // ---- Scripting ----

    // The element by its index in the comic's flat list (a sheet: in the comic's sheets); none
    // when it is not listed there.
    std::optional<ObjectSpecifier> objectSpecifier() const override;
    // Moves the frame to the container's origin, keeping its size. Answers nothing.
    QVariant scripterSaysMoveToOrigin();
    // Has the comic move the element into the container given as the argument "sheet" (a
    // sheet, panel or group of the same comic). Answers nothing; a missing or foreign
    // container is refused with one logged line.
    QVariant scripterSaysChangeSheet(const QVariantMap& arguments);

    // ---- Change reporting ----

    void _contentDidChange() override;
    void _delayedDidChange() override;
    // Tells the container, drops the rendering and announces "redrawRect".
    void dirtyContent() override;
    // Tells the container (when it is not the element itself) that a child changed.
    void _notifyContextOfChange();

    // ---- Ordering ----

    // Left edges / top edges of the parts of the frames inside their sheets: -1, 0, 1.
    int compareElementVisibleX(const Element& other) const;
    int compareElementVisibleY(const Element& other) const;
    // Front-most first: -1 when this one lies in front of the other in their container.
    int compareReverseContextOrder(const Element& other) const;

protected:
    // The cachable layers drawn straight into the painter, inside a shadowed layer when asked,
    // optionally followed by the uncachable ones.
    void _drawCachableAspectsDirectly(QPainter& painter, bool withShadow, bool withUncachable);
    // Both public constructors' common part.
    void _initElement(ElementContext* context);

private:
    bool _needsLabel = false;  // made by an initialiser: the comic labels it once complete
    ElementContext* _context = nullptr;
    std::shared_ptr<EditorServices> _editor;
    std::atomic<float> _angle{0.0f};
    bool _locked = false;
    mutable std::shared_ptr<ThreeDPathRenderer> _threeDRenderer;
    QString _label;
    bool _maintainAspectRatio = false;
    BezierPath _bilbedPath;
    bool _wantsClipping = true;
    bool _wantsPopOut = false;
    float _cachedZoomLevel = 0.0f;
    bool _initialized = false;
    // The stroked outline's bounds, relative to the frame origin, for the stroke they were
    // measured with; valid until the cached outline is made again or dropped.
    struct StrokedBoundsCache
    {
        bool valid = false;
        float lineWidth = 0;
        LineJoinStyle join = LineJoinStyle::Miter;
        LineCapStyle cap = LineCapStyle::Butt;
        float miterLimit = 0;
        std::vector<float> dash;
        Rect relativeBounds;
    };
    mutable StrokedBoundsCache _strokedBoundsCache;
    mutable std::mutex _elementMutex;  // guards _bilbedPath, _label, _threeDRenderer, _strokedBoundsCache
};

// ---- Arrays of elements ----

using ElementList = std::vector<std::shared_ptr<Element>>;

// How many of the elements are locked.
int countOfLockedElements(const ElementList& elements);
// YES when consecutive elements share their container (an element without one is skipped as
// the one to compare with); YES for an empty list.
bool elementsAreColocatedInSameContext(const ElementList& elements);
// A new list, front-most first within each container; elements of several containers stay
// grouped by container, in the order the containers first appear.
ElementList sortElementsInReverseContextOrder(const ElementList& elements);
