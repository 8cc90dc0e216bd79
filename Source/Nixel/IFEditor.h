// The canvas editor of one element of the image-editing mode: it draws the element's frame, its
// handles and a hover highlight over the picture, finds the handle a press hits, and moves,
// resizes and rotates the element by changing its bounds and angle. Elements that can be
// handled on the canvas make one (or a subclass) in their constructor.
//
// Geometry is in image coordinates (the layer's input extent's, y up). The element's bounds is
// an unrotated rectangle shown turned by its angle (radians) about its centre; handles sit on
// the unrotated rectangle and are drawn, hit and dragged through that turn. Lengths on screen
// stay the same whatever the zoom: L screen points are L / zoom image units.
//
// Handles: -1 none, 0 the body (moving), 1 to 8 the corners and edges counter-clockwise from
// the minimum corner (1 min corner, 2 bottom edge, 3, 4 right edge, 5 max corner, 6 top edge,
// 7, 8 left edge), 10 the rotation handle above the top edge. There is no 9.
//
// Main thread only.
#pragma once

#include "Canvas/TrackingArea.h"
#include "Platform/Geometry/AffineTransform.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <QImage>
#include <QPainterPath>
#include <QPointer>

class IFElement;
class IFLayerEditor;
class QColor;
class QPainter;
struct CanvasEvent;

class IFEditor : public Object, public TrackingAreaOwner
{
    Q_OBJECT
    Q_MOC_INCLUDE("Nixel/IFElement.h")
    Q_MOC_INCLUDE("Nixel/IFLayerEditor.h")
    Q_PROPERTY(IFElement* element READ element)
    Q_PROPERTY(Rect bounds READ bounds WRITE setBounds)
    Q_PROPERTY(IFLayerEditor* layerEditor READ layerEditor)
    Q_PROPERTY(Size maxSize READ maxSize)

public:
    enum Handle : int {
        NoHandle = -1,
        BodyHandle = 0,
        MinCornerHandle = 1,
        BottomEdgeHandle = 2,
        MaxXMinYCornerHandle = 3,
        RightEdgeHandle = 4,
        MaxCornerHandle = 5,
        TopEdgeHandle = 6,
        MinXMaxYCornerHandle = 7,
        LeftEdgeHandle = 8,
        RotationHandle = 10,
    };
    // Screen points.
    static constexpr float kHandleSize = 10;
    static constexpr float kRotationHandleDistance = 10;
    static constexpr float kFrameWidth = 5;
    static constexpr float kPointElementSquare = 8;

    // Observes the element's bounds, angle, selection, disabled flag and its document's zoom.
    // The area is computed here with this class's hooks: a subclass whose hooks change the
    // handles calls _updateBounds at the end of its own constructor.
    explicit IFEditor(IFElement* element);
    ~IFEditor() override;

    // Not owned: the element owns its editor.
    IFElement* element() const { return _element; }
    // What the editor draws covers this rectangle (image coordinates). Setting it normalises
    // it, redraws the old and the new area and renews the tracking area.
    Rect bounds() const { return _bounds; }
    void setBounds(const Rect& bounds);
    // The element's layer's editor; none before the element is in a layer.
    IFLayerEditor* layerEditor() const;
    // The element's tool's largest size; no limit without a tool.
    Size maxSize() const;

    bool isEntered() const { return _isEntered; }
    void set_isEntered(bool entered);
    int currentHandle() const { return _currentHandle; }
    Point lastLocation() const { return _lastLocation; }
    float lastPressure() const { return _lastPressure; }
    void setLastPressure(float pressure) { _lastPressure = pressure; }
    // The tracking area's identifier on the canvas; 0 without one.
    int trackingArea() const { return _trackingArea; }

    // ---- Events (image coordinates); each answers whether it took the event ----

    // Takes the press when it hits a handle or the body.
    virtual bool mouseDown(const CanvasEvent& event, Point location);
    virtual bool mouseDragged(const CanvasEvent& event, Point location);
    // Ends the drag; always taken.
    virtual bool mouseUp(const CanvasEvent& event, Point location);
    virtual bool keyDown(const CanvasEvent& event);
    // Hover, from the canvas's tracking area (canvas coordinates).
    void mouseEntered(const CanvasEvent& event) override;
    void mouseExited(const CanvasEvent& event) override;
    void mouseMoved(const CanvasEvent& event) override;

    // ---- Hit testing ----

    // The element or one of its handles; never outside the editor's area (but for an element
    // without extent).
    virtual bool isInside(Point point) const;
    // Inside the turned frame; a point-like element (at most 1 x 1) is hit in a square of 8
    // screen points, and an element without extent catches every press while its tool is
    // chosen.
    virtual bool _isInsideElement(Point point) const;
    // The first existing handle 1 to 10 whose rectangle holds the point, else 0 inside the
    // element, else -1.
    int _findHandleAtPoint(Point point) const;
    // The handle the current one may switch to whose centre is nearest; the lower number on a
    // tie; -1 when none may.
    int _findClosestResizeHandleAtPoint(Point point) const;
    // Where the handle's opposite lies on the canvas (turned); the zero point for handles
    // without one.
    Point _findOppositeHandlePosition(int handle) const;

    // ---- Geometry ----

    // Turns by the element's angle about the centre of its bounds.
    AffineTransform _transform() const;
    // A vector of canvas directions in the element's unturned frame.
    Point _transformDelta(Point vector) const;
    float _sizeForCurrentZoomFactor(float screenLength) const;
    virtual Size _sizeForHandle(int handle) const;
    // Centred on the handle's point of the unturned frame; zero for 0, 9 and numbers outside
    // 0 to 10. The one-argument form uses the element's bounds.
    Rect _rectForHandle(int handle) const;
    virtual Rect _rectForHandle(int handle, const Rect& frame) const;
    virtual bool _hasHandle(int handle) const;
    // Whether a resize drag on the current handle may continue on this one when the rectangle
    // turns inside out.
    bool _canSwitchToHandle(int handle) const;
    QImage _imageForHandle(int handle) const;
    // Alt held.
    virtual bool _shouldResizeFromCenterForEvent(const CanvasEvent& event, int handle) const;
    // The frame's outline: a rectangle for an element that resizes, else an oval.
    virtual QPainterPath _shapeForRect(const Rect& rect) const;
    // Degrees at which the rotation grip is drawn.
    virtual float _angleForRotationHandle() const;
    // Whether the rotation handle is the standard picture (else a line and a grip).
    virtual bool _useStdRotateHandle() const;

    // ---- Operations ----

    virtual void _handleMove(const CanvasEvent& event, Point location, int handle);
    // The handle points at the location, whatever part of it was grabbed.
    virtual void _handleRotate(const CanvasEvent& event, Point location, int handle);
    virtual void _handleResize(const CanvasEvent& event, Point location, int handle);
    // The rectangle after the handle's edges moved by the delta (canvas directions); limited to
    // maxSize with the opposite edge kept, and normalised.
    Rect _resizeElementRect(const Rect& rect, Point delta, int handle) const;

    // ---- Drawing and area ----

    // Frame, hover and handles, turned with the element; nothing for an empty element
    // between drags. The picture is kept (in device pixels) and drawn again while the look
    // and the painter's scale stay the same; _setNeedsDrawing makes it anew (subclasses whose
    // hooks draw state of their own).
    virtual void draw(QPainter& painter);
    void _setNeedsDrawing();
    // What draw shows, drawn shape by shape.
    virtual void _drawEditor(QPainter& painter);
    // Device pixels beyond which an editor is drawn straight onto the painter.
    static constexpr qint64 kLargestDrawingPicture = 2048 * 2048;
    void _drawFrame(QPainter& painter);
    void _drawResizeHandles(QPainter& painter);
    void _drawGripHandle(QPainter& painter, int handle, float degrees, const QColor& colour);
    void _drawRotateHandle(QPainter& painter);
    // The rectangle a frame of these bounds is drawn around (the 8-point square of a point-like
    // element).
    Rect _frameRect(const Rect& bounds) const;
    // Recomputes the editor's area from the element, its handles and the zoom.
    void _updateBounds();
    // The turned frame's ring with its shadow: the area of the editor without its handles.
    Rect _ringArea() const;
    // Replaces the tracking area on the canvas, or takes it away.
    void updateTrackingArea();
    void _removeTrackingArea();

    // Sent by the element around its life in a layer.
    virtual void didAddElementToLayer();
    virtual void willRemoveElementFromLayer();

    // Once; later calls do nothing.
    virtual void clean();
    bool isClean() const { return _clean; }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

protected:
    void _setCurrentHandle(int handle) { _currentHandle = handle; }
    void _setLastLocation(Point location) { _lastLocation = location; }

private:
    // What the kept picture was drawn for.
    struct DrawingKey
    {
        Rect bounds;
        float angle = 0;
        float zoom = 0;
        int flags = 0;
        double m11 = 0, m12 = 0, m21 = 0, m22 = 0;
        double fractionX = 0, fractionY = 0;
        bool sameLook(const DrawingKey& other) const;
    };
    struct Drawing
    {
        QImage image;
        DrawingKey key;
        QPoint position;   // device pixels, for the painter's translation below
        double wholeX = 0, wholeY = 0;
    };

    AffineTransform _transformForFrame(const Rect& frame) const;
    Point _oppositeHandlePosition(int handle, const Rect& frame) const;
    int _closestResizeHandle(Point point, const Rect& frame) const;
    void _addDirtyRect(const Rect& rect) const;

    Rect _bounds;
    IFElement* _element = nullptr;
    bool _isEntered = false;
    Point _lastLocation;
    float _lastPressure = 0;
    int _trackingArea = 0;
    QPointer<IFLayerEditor> _trackingAreaEditor;
    int _currentHandle = NoHandle;
    bool _observing = false;
    bool _clean = false;
    Drawing _drawing;
    bool _drawingChanged = false;
};
