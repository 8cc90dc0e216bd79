// The zoomable canvas of the image-editing window. It shows the delegate's picture (the
// selected layer's composed image) at the zoom, centred while it is smaller than the visible
// area, with the delegate's overlays drawn over it, and hands the mouse and the keys to the
// delegate in document coordinates.
//
// Coordinates: the document's space is the imaging engine's, one unit per pixel of the picture,
// y going up; the widget's runs y down. documentToViewportTransform is the one place where one
// becomes the other: a document point p lands at originOffset + zoom x (p - visible origin),
// counted from the bottom of the viewport.
//
// The picture never blocks the main thread. The canvas keeps the last frame it rendered and
// draws it at once, shifted and scaled to the present geometry; the picture is rendered on a
// worker (recipes are immutable, so the delegate's recipe may be rendered there), shown when it
// is done, and a render that a newer change made stale is cancelled. A render that runs longer
// than kBusyIndicatorDelay shows the busy indicator. Partial redraw requests render only their
// part of the frame. startTransition slides the next picture in over kTransitionDuration; every
// other change shows at once.
//
// Each press-drag-release is one drag of the kind it started as: a delegate drag (press, moves,
// release to the delegate, inside one undo group of the delegate's undo manager) or, with the
// space bar held, a pan drag (the visible area follows the pointer, nothing reaches the
// delegate). A drag broken off (focus or activation lost, mouse grab taken away, Escape) ends
// with a release at the last known point.
//
// Main thread only.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Canvas/RZZoomView.h"
#include "Canvas/TrackingArea.h"
#include "Nixel/IFLayerViewDelegate.h"

#include <QCursor>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class DWProgressIndicator;
class OperationQueue;
class QVariantAnimation;
class RenderControl;
class UndoManager;

class IFLayerView : public RZZoomView
{
    Q_OBJECT

public:
    static constexpr int kTransitionDuration = 300;   // ms
    static constexpr int kBusyIndicatorDelay = 500;   // ms
    static constexpr float kAutoscrollMaximumStep = 40.0f;   // points per step at most
    static constexpr int kAutoscrollInterval = 30;            // ms

    explicit IFLayerView(QWidget* parent = nullptr);
    ~IFLayerView() override;

    // Not owned. Setting it sizes the canvas and shows its picture.
    IFLayerViewDelegate* delegate() const { return _delegate; }
    void setDelegate(IFLayerViewDelegate* delegate);

    // ---- Zoom and geometry ----

    // Screen pixels per picture pixel (no correction for the screen's resolution).
    float zoom() const { return screenScale(); }
    // An absolute zoom; the document checks the range first.
    void setZoom(float zoom);
    // One redraw per step: the repaints of the inherited step are held back.
    void zoomViewByFactor(float factor, Point point) override;
    using RZZoomView::zoomViewByFactor;
    // The argument is ignored: the bounds are the delegate's document size enlarged to the
    // visible area (_realBoundsForBounds).
    void setBounds(const Rect& bounds) override;
    // Keeps the origin; width and height are floor(max(document, visible area less one point
    // on each side)).
    Rect _realBoundsForBounds(const Rect& bounds) const;
    // Where the picture's corner lies in the viewport, centring a picture smaller than it;
    // never negative.
    Point originOffset() const;
    // Document (y up) to viewport pixels (y down).
    QTransform documentToViewportTransform() const;
    // The part of the document space the viewport shows (may reach beyond the picture).
    Rect visibleDocumentRect() const;

    // A point in view's coordinates (the window's when view is null) to document coordinates,
    // and back.
    Point convertPointFromView(Point point, const QWidget* view) const;
    Point convertPointToView(Point point, const QWidget* view) const;

    // ---- Display ----

    // true: the picture is rendered again and the whole viewport redrawn (held back during a
    // zoom step); false does nothing.
    void setNeedsDisplay(bool flag);
    // A rectangle of document coordinates: that part of the picture is rendered again and
    // that part of the viewport redrawn.
    void setNeedsDisplayInRect(const Rect& rect) override;
    // The same for a rectangle given against another visible rectangle (its origin is
    // subtracted instead of the present one's).
    void setNeedsDisplayInRect(const Rect& rect, const Rect& visibleRect);
    // The viewport rectangle a document rectangle is drawn in.
    QRect viewportRectForDocumentRect(const Rect& rect) const;

    // The next picture slides in: from the right for direction > 0, from the left for < 0.
    void startTransition(int direction);
    bool isSliding() const;
    // The direction of the slide waiting for its picture or running; 0 when none.
    int transitionDirection() const { return _transitionPending ? _direction : isSliding() ? _slideDirection : 0; }

    // Renders started so far, and whether one runs (tests, benchmarks).
    int renderCount() const { return _renderCount; }
    bool isRendering() const { return _running.active; }
    // Starts the render a change asked for and waits until it is shown; false after the
    // timeout (tests, benchmarks).
    bool waitForFrame(int timeoutMs = 10000);
    // The last frame shown, in device pixels.
    const QImage& frame() const { return _frame.image; }
    DWProgressIndicator* busyIndicator() const { return _busyIndicator; }

    // ---- Events ----

    // Space held: presses pan instead of reaching the delegate.
    bool inSpaceBarToPanMode() const { return _inSpaceBarToPanMode; }
    void setSpaceBarToPanMode(bool panMode);
    enum class DragKind { None, Delegate, Pan };
    DragKind dragKind() const { return _drag.kind; }
    // Ends a running drag with a release at the last known point.
    void cancelDrag();

    // ---- Cursor rectangles and tracking areas (document coordinates) ----

    void addCursorRect(const Rect& rect, const QCursor& cursor);
    // Rebuilt through resetCursorRects before the cursor is next chosen.
    void invalidateCursorRects();
    // In pan mode the open hand over the visible area; otherwise the delegate's.
    void resetCursorRects();
    // The cursor at a document point: the pan drag's, else the last pushed one, else the last
    // rectangle holding it, else the arrow.
    QCursor cursorForPoint(Point point);
    // A cursor shown wherever the pointer is until popped (a press's); pops without a push
    // are logged and ignored.
    void pushCursor(const QCursor& cursor);
    void popCursor();
    int pushedCursorCount() const { return int(_cursorStack.size()); }

    // Returns the area's identifier (never 0); 0 for an area without owner.
    int addTrackingArea(const Rect& rect, TrackingAreaOwner* owner, TrackingAreaOptions options);
    void removeTrackingArea(int identifier);
    void removeTrackingAreasOfOwner(const TrackingAreaOwner* owner);
    const std::vector<TrackingArea>& trackingAreas() const { return _trackingAreas; }
    // The delegate's areas (the canvas has none of its own).
    void updateTrackingAreas();

signals:
    // A rendered frame has been taken in.
    void frameShown();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Where a frame was rendered for: scale and device pixel ratio, the viewport size and the
    // device translation of documentToViewportTransform.
    struct Geometry
    {
        float zoom = 0;
        qreal dpr = 1;
        QSize viewport;
        double dx = 0;   // device pixels
        double dy = 0;
        double scale() const { return double(zoom) * dpr; }
        // Same scale and size, moved by less than a point.
        bool showsSameAs(const Geometry& other) const;
    };
    struct Frame
    {
        QImage image;
        QRect deviceRect;   // where it lies in the viewport's device pixels
        Geometry geometry;
    };
    struct RenderJob
    {
        bool active = false;
        bool full = false;
        QRect deviceRect;
        Geometry geometry;
        std::shared_ptr<RenderControl> control;
    };

    Geometry _currentGeometry() const;
    QRect _pictureDeviceRect(const FilterImage& picture, const Geometry& geometry) const;
    void _requestRender(bool full, const QRect& deviceRect = QRect());
    void _startRender();
    void _renderFinished(quint64 generation, QImage pixels);
    void _showBusyIndicator();
    void _hideBusyIndicator();
    // Frame and overlays as they show now, for the slide.
    QImage _snapshot();
    void _paintContents(QPainter& painter, const QRect& clip);
    void _startSlideIfPending();

    Point _documentPoint(QPointF viewportPosition) const;
    void _press(QMouseEvent* event, int clickCount);
    void _endDrag(Point point, const CanvasEvent& release);
    void _openUndoGroup();
    void _closeUndoGroup();
    void _autoscrollStep();
    void _updateCursor();
    void _rebuildCursorRectsIfNeeded();
    void _pointerMoved(const CanvasEvent& event, bool inside);

    IFLayerViewDelegate* _delegate = nullptr;
    int _direction = 0;
    bool _inSpaceBarToPanMode = false;
    bool _disableFullRedisplay = false;

    // Rendering
    std::unique_ptr<OperationQueue> _renderQueue;
    Frame _frame;
    RenderJob _running;
    bool _pendingFull = false;
    QRect _pendingRect;   // device pixels, for a partial render
    quint64 _generation = 0;
    int _renderCount = 0;
    QTimer _renderTimer;   // zero delay: one render for the changes of one pass
    QTimer _busyTimer;
    DWProgressIndicator* _busyIndicator = nullptr;

    // The slide
    QVariantAnimation* _slide = nullptr;
    QImage _slideFrom;
    QImage _slideTo;
    int _slideDirection = 0;
    bool _transitionPending = false;

    // The drag
    struct Drag
    {
        DragKind kind = DragKind::None;
        QPointF lastPanPosition;
        CanvasEvent lastEvent;
        bool endPanModeAtRelease = false;
    };
    Drag _drag;
    QPointer<UndoManager> _dragUndoManager;
    bool _undoGroupOpen = false;
    QTimer _autoscrollTimer;
    CanvasEvent _lastPointerEvent;
    // The pen's pressure from the last tablet event while the pen touches; the mouse events
    // Qt makes from the pen's carry it on.
    void _applyPenPressure(CanvasEvent& event, const QMouseEvent& mouse) const;
    float _penPressure = 1.0f;
    bool _penDown = false;

    // Cursor rectangles and tracking areas
    struct CursorRect
    {
        Rect rect;
        QCursor cursor;
    };
    std::vector<CursorRect> _cursorRects;
    std::vector<QCursor> _cursorStack;
    bool _cursorRectsValid = false;
    bool _cursorUpdateQueued = false;
    std::vector<TrackingArea> _trackingAreas;
    int _nextTrackingAreaIdentifier = 1;
};
