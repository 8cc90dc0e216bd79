// The canvas of a comic window: every sheet of the comic side by side from left to right, tops
// at y = 0, drawn with their elements, then the overlay of the document. The view keeps its
// bounds fitted to the sheets and the spaces around them, and redraws exactly the areas that
// the sheets and elements it observes report as changed.
//
// It knows nothing of the comic itself: sheets, pages, spaces and settings come from its
// delegate, the document (ComicViewDelegate). The same class serves the window, printing, PDF
// output for export, and the rendering of copied elements.
//
// Coordinates: the view's content space is in points, y down. Sheet 0's left edge is at x = 0;
// the bounds begin at (-space left, -space above). A sheet point maps to the view by adding the
// sheet's origin x (its left edge less its frame's x); y is the same in both. Containers (panels,
// groups) have their own spaces, which the model converts to and from the sheet's.
//
// Main thread only. Sheets take their own draw lock while drawing; the canvas holds none.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/DragSession.h"
#include "Canvas/EditorHost.h"
#include "Canvas/RZZoomView.h"
#include "Canvas/TrackingArea.h"
#include "Exporter/SDK/ExportView.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QByteArray>
#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class Element;
class ElementContext;
class Object;
class Page;
class Part;
class QMimeData;
class Sheet;
class UndoManager;

class ComicView : public RZZoomView, public KeyValueObserver, public EditorHost, public ExporterSDK::ExportView
{
    Q_OBJECT
    Q_INTERFACES(ExporterSDK::ExportView)

public:
    // Rectangles that change are grown by this many points before they are redrawn.
    static constexpr float kRedrawOutset = 8.0f;
    // Bounds closer than this to the current ones are not set again.
    static constexpr float kBoundsTolerance = 0.1f;
    // How far inside its frame a sheet's background shows its shadow (the sheet's own rule).
    static constexpr float kShadowFreeInset = 2.0f;

    explicit ComicView(QWidget* parent = nullptr, float dpi = 0);
    ~ComicView() override;

    // ---- Delegate and state ----

    ComicViewDelegate* delegate() const { return _delegate; }
    // Not owned. Changing the delegate stops observing the old one.
    void setDelegate(ComicViewDelegate* delegate);
    // Starts observing the delegate's view settings (the grid and guides it draws) and, when
    // the delegate is an Object, its scale and focus mode.
    void awakeFromNib();
    // Stops those observations; the document calls it when it closes.
    void stopObservingDelegate();

    bool dragInProgress() const { return _dragInProgress; }
    // Ending a drag adjusts bounds held back during it.
    void setDragInProgress(bool dragInProgress);
    bool adjustBoundsNeeded() const { return _adjustBoundsNeeded; }

    GridSnapper* grid() const;
    SmartGuideLiner* sgl() const;

    // ---- Layout ----

    // Kept from one walk over the sheets (see _sheetLeftEdges).
    float _leftEdgeOfSheetAtIndex(qsizetype index) const;
    // Sheets were added, removed, moved or resized, or their spacing changed: the kept left
    // edges are walked again when next needed.
    void sheetPositionsChanged();
    float _originXOfSheetAtIndex(qsizetype index) const;
    Rect _drawableRectForSheetAtIndex(qsizetype index) const;
    Rect _redrawableRectForSheetAtIndex(qsizetype index, const Rect& drawableRect) const;
    // The page by its index over all pages of the comic; ZeroRect for an unknown page.
    Rect _drawableRectForPageAtIndex(qsizetype pageIndex) const;

    // ---- Bounds ----

    void adjustBoundsIfNeeded() override;
    // Adjusts at once unless a drag is in progress.
    void setBoundsNeedAdjustment(bool needed = true);
    void setBounds(const Rect& bounds) override;
    // Never smaller than the visible area, whole points.
    Rect _realBoundsForBounds(const Rect& bounds) const;

    // ---- Drawing ----

    void drawRect(QPainter& painter, const Rect& dirtyRect) override;
    // Draws the content inside dirty (content points) with the painter in content coordinates:
    // per sheet background and elements, then the document's overlay on screen only. The
    // shared printing flag is set from toScreen for the duration and restored after.
    void paintContents(QPainter& painter, const Rect& dirty, bool toScreen);
    void _forceSheetRedraw(Sheet* sheet);
    // Whether the sheet rectangle (sheet coordinates) lies in the area being drawn.
    bool shouldRedrawRect(const Rect& rect, Sheet* fromSheet) const;
    // Ending a scroll-bar drag redraws in full each sheet painted from its contents image.
    void setEventTracking(bool tracking) override;
    // Sheets waiting for their full redraw after a quick paint (tests).
    int _pendingFullRedrawCount() const { return int(_quickDrawnSheets.size()); }

    // ---- Observation and invalidation ----

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    // keyPath empty and change null: the object's whole area.
    void _object_changedValueForKeyPath(Object* object, const QString& keyPath, const ChangeRecord* change);
    Rect _convertRectForRedraw(const Rect& rect, Object* object) const;
    void objectNeedsRedraw(Object* object);
    void elementDidChange(Element* element);

    void comicDidAddSheet(Sheet* sheet);
    void comicDidAddSheets(const std::vector<std::shared_ptr<Sheet>>& sheets);
    void comicDidDeleteSheet(Sheet* sheet);
    void comicDidAddElement(Element* element);
    void comicDidAddElements(const std::vector<std::shared_ptr<Element>>& elements);
    void comicDidDeleteElement(Element* element);

    // ---- Zoom ----

    // Steps the view settings' scale: 0.2 above 1.0, else 0.1; the settings refuse what leaves
    // their range. The point is not used: the zoom follows the settings.
    void zoomWithScrollWheelDelta(float delta, Point centerPoint) override;
    void _zoomScaleChanged();

    // ---- Printing and output ----

    // Pages 1 ... count of pages.
    bool knowsPageRange(int* location, int* length) const;
    // The 1-based page's rectangle; a spread's pages carry bleed on their inner side too.
    Rect rectForPage(int pageNumber) const;
    Rect rectForExportPage(const ExporterSDK::ExportPage* page) const override;
    // PDF of the content inside the rectangle, one page of its size, as output.
    QByteArray dataWithPDFInsideRect(const Rect& rect) override;
    using RZZoomView::zoomViewByFactor;
    void zoomViewByFactor(float factor) override { RZZoomView::zoomViewByFactor(factor); }
    // One PDF page of the rectangle's size drawn by `draw` in view coordinates, as output; empty
    // when the writer cannot start.
    static QByteArray _pdfOfRect(const Rect& rect, const std::function<void(QPainter&)>& draw);
    // Draws the 1-based page's rectangle at the painter's origin, as output.
    void printPage(QPainter& painter, int pageNumber);

    // ---- Converters ----

    Point _convertPointToSheetAtIndex(Point point, qsizetype index) const;
    Point _convertPointFromSheetAtIndex(Point point, qsizetype index) const;
    Rect _convertRectToSheetAtIndex(const Rect& rect, qsizetype index) const;
    Rect _convertRectFromSheetAtIndex(const Rect& rect, qsizetype index) const;
    Point convertPointToSheet(Point point, const Sheet* sheet) const;
    Point convertPointFromSheet(Point point, const Sheet* sheet) const;
    Rect convertRectToSheet(const Rect& rect, const Sheet* sheet) const;
    Rect convertRectFromSheet(const Rect& rect, const Sheet* sheet) const;
    // ZeroRect for nil.
    Rect drawableRectForSheet(const Sheet* sheet) const;
    // Clamped into the bounds, then the last band holding the point; nil without sheets.
    std::shared_ptr<Sheet> sheetAtPointInView(Point point) const;
    Rect _clickableRectForSheetAtIndex(qsizetype index) const;
    // The topmost panel placed on the sheet under the point whose shape holds it, else that
    // sheet; nil without sheets.
    ElementContext* contextAtPointInView(Point point) const;
    Rect convertElementFrameToView(const Element* element) const;
    Rect convertElementRedrawRectToView(const Element* element) const;
    // A part's frame moved by its compound element's frame origin (taken to the sheet when the
    // element lies in a panel or group), then into the view.
    Rect convertPartFrameToView(const Part* part) const;
    // Moves the element into the context (sheet, panel or group) keeping its place on screen.
    void convertElement(Element* element, ElementContext* toContext, Point atPoint);
    bool userAcceptsDropOfImage(Element* element, Element* onPanel, int* replacedIndex);
    // The editors' move loop passes every proposed move through here; unchanged.
    Point adjustProposedDelta(Point delta, const Element* forElement) const;

    // ---- Snapping of the editors' drag steps (canvas coordinates) ----

    std::optional<Point> smartGuideDragOfRect(const Rect& rect, Point delta, Point usingPoint) override;
    std::optional<Point> smartGuideDragOfPoint(Point point, Point delta) override;
    std::optional<Point> gridDragOfRect(const Rect& rect, Point delta) override;
    std::optional<Point> gridDragOfPoint(Point point, Point delta, Point alongVector) override;
    void clearGuideLines() override;

    // ---- Events and drag sessions ----
    //
    // A left press goes to the pan session in hand-tool mode, else to the delegate, inside an
    // undo group of the delegate's undo manager. A session begun while the press is handled
    // keeps the group open until it ends, so the press, its drags and its release are one undo
    // step; without one the group closes when the delegate returns. Each key press is a group
    // of its own.

    // Starts the drag of the press being handled (or of none: it then opens its own undo
    // group). Refused, with a logged line, while another runs.
    bool beginDragSession(std::unique_ptr<DragSession> session) override;
    DragSession* dragSession() const { return _dragSession.get(); }
    bool inDragSession() const { return _dragSession != nullptr; }
    // Ends the running session at the last point known, as a release there (cancelled = true).
    void cancelDragSession();
    // While a session runs and the pointer is outside the visible area: scrolls towards it
    // and keeps scrolling on a timer, handing the session a move at each step, until the
    // pointer comes back, the session ends or the edge is reached. Whether it scrolled.
    bool autoscroll(const CanvasEvent& event) override;
    // Points per autoscroll step at most, and the step interval.
    static constexpr float kAutoscrollMaximumStep = 40.0f;
    static constexpr int kAutoscrollInterval = 30;

    // Space held: presses pan the view instead of reaching the document.
    bool inHandToolMode() const { return _inSpaceBarToPanMode; }
    void setHandToolMode(bool handToolMode);
    // The last pointer position seen, canvas coordinates.
    Point lastPointerLocation() const { return _lastPointerLocation; }

    // ---- Cursors ----

    // Adds a rectangle (canvas coordinates) over which the pointer shows the cursor; the
    // rectangle is made pixel-aligned in the viewport and inset by half a point.
    void addCursorRect(const Rect& rect, const QCursor& cursor) override;
    void discardCursorRects();
    // Marks the rectangles stale; they are rebuilt through resetCursorRects before the cursor is
    // next chosen (on the next pointer move, or on the next pass of the event loop).
    void invalidateCursorRects() override;
    // In hand-tool mode the open hand over the visible area; otherwise the delegate's.
    virtual void resetCursorRects();
    struct CursorRect
    {
        Rect rect;
        QCursor cursor;
    };
    const std::vector<CursorRect>& cursorRects() const { return _cursorRects; }
    bool cursorRectsValid() const { return _cursorRectsValid; }
    // Drag cursors: the top of the stack wins over the rectangles until it is popped.
    void pushCursor(const QCursor& cursor);
    void popCursor();
    int pushedCursorCount() const { return int(_cursorStack.size()); }
    // The cursor for the pointer at the canvas point: the top pushed cursor, else the last
    // rectangle holding the point, else the arrow. Rebuilds stale rectangles first.
    QCursor cursorForPoint(Point point);

    // ---- Tracking areas ----

    // Returns the area's identifier (never 0).
    int addTrackingArea(const Rect& rect, TrackingAreaOwner* owner, TrackingAreaOptions options) override;
    void removeTrackingArea(int identifier) override;
    // Every area of the owner; an owner calls it before it goes away.
    void removeTrackingAreasOfOwner(const TrackingAreaOwner* owner);
    const std::vector<TrackingArea>& trackingAreas() const { return _trackingAreas; }
    // Our own areas (none), then the delegate's.
    virtual void updateTrackingAreas();

    // ---- Drops ----

    // The types the canvas takes, in the order a drop tries them (the private types, files,
    // PDF, TIFF, other picture data).
    static QStringList acceptedDropTypes();
    static bool canAcceptDrop(const QMimeData* data);
    // How often the delegate was asked about a drag over the canvas (tests).
    int draggingUpdateRequests() const { return _draggingUpdateRequests; }
    // What a drop of the data at the canvas point does; whether it added anything.
    bool performDrop(const QMimeData* data, Point point);

protected:
    void resizeEvent(QResizeEvent* event) override;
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
    void scrollContentsBy(int dx, int dy) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    qsizetype _countOfSheets() const;
    std::shared_ptr<Sheet> _sheetAtIndex(qsizetype index) const;
    qsizetype _indexOfSheet(const Sheet* sheet) const;
    Object* _delegateObject() const;
    void _stopObservingViewSettings();
    void _observeSheet(Sheet* sheet);
    void _unobserveSheet(Sheet* sheet);
    void _scheduleFullRedraw(const std::shared_ptr<Sheet>& sheet);
    // The sheet's background inside the rectangle (sheet coordinates), in pieces.
    void _drawSheetBackground(QPainter& painter, Sheet& sheet, const Rect& rect);
    // The editors of the elements placed on the sheets, each sheet in its own coordinates.
    void _drawEditors(QPainter& painter);

    ComicViewDelegate* _delegate = nullptr;
    Object* _observedDelegate = nullptr;
    // The delegate's view settings, followed for what they change in the drawing (the grid and
    // the manual guides) whether or not the delegate itself can be observed.
    std::shared_ptr<ViewSettings> _observedViewSettings;
    bool _dragInProgress = false;
    bool _adjustBoundsNeeded = false;
    // Sheets painted from their contents image during event tracking, redrawn once it ends.
    std::vector<std::weak_ptr<Sheet>> _quickDrawnSheets;

    // Events (ComicView+Events.cpp)
    void _setUpEvents();
    void _press(QMouseEvent* event, int clickCount);
    void _endDragSession(Point point, Qt::KeyboardModifiers modifiers, bool cancelled);
    void _moveSession(Point point, const CanvasEvent& event);
    void _openUndoGroup();
    void _closeUndoGroup();
    void _autoscrollStep();
    void _pointerMoved(const CanvasEvent& event);
    void _pointerLeft();
    Point _pointFromViewport(QPointF position) const;
    std::unique_ptr<DragSession> _dragSession;
    // Sessions ended while their move ran, kept until it returns.
    std::vector<std::unique_ptr<DragSession>> _endedSessions;
    int _sessionMoveDepth = 0;
    QPointer<UndoManager> _pressUndoManager;
    bool _undoGroupOpen = false;
    bool _handlingPress = false;
    bool _sessionPushedCursor = false;
    bool _inAutoscrollStep = false;
    bool _inSpaceBarToPanMode = false;
    Point _lastPointerLocation;
    QPointF _lastViewportPosition;
    Qt::KeyboardModifiers _lastModifiers;
    CanvasEvent _lastDragEvent;
    QTimer _autoscrollTimer;

    // Cursors and tracking areas (ComicView+Cursors.cpp)
    void _rebuildCursorRectsIfNeeded();
    void _updateCursor();
    void _updateTrackingAreasForPointer(const CanvasEvent& event, bool pointerInside);
    std::vector<CursorRect> _cursorRects;
    bool _cursorRectsValid = false;
    bool _awaitingPictures = false;   // the last paints drew stand-ins of photos still decoding
    bool _cursorRebuildQueued = false;
    // The left edge of every sheet and, last, the right end of the row (index = count): every
    // conversion between a sheet and the canvas asks, so one walk serves them all. Dropped on
    // any change the canvas hears of and at the end of the event-loop pass that made it, so a
    // change it is not told of (a page renumbering) is never seen late by another event.
    mutable std::vector<float> _sheetLeftEdges;
    mutable bool _sheetLeftEdgesValid = false;
    mutable bool _sheetLeftEdgesDropQueued = false;
    std::vector<QCursor> _cursorStack;
    std::vector<TrackingArea> _trackingAreas;
    int _nextTrackingAreaIdentifier = 1;
    bool _pointerInViewport = false;

    // Drops (ComicView+Drops.cpp): the last drag update, forgotten at enter, leave and drop.
    Qt::DropAction _draggingUpdate(QDragMoveEvent* event);
    bool _draggingCacheValid = false;
    QPoint _draggingCacheLocation;
    Qt::DropAction _draggingCacheAnswer = Qt::CopyAction;
    int _draggingUpdateRequests = 0;
};
