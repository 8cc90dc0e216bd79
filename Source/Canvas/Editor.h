// The on-canvas controller of something that can be selected: every element owns one (the
// element editors derive from this class), and the document keeps one for a selection of
// several elements. The canvas draws every editor whose editing state is not 0 over the
// elements, observes its properties (a new redraw rectangle repaints the old and the new area),
// and routes presses, keys, cursor rectangles and tracking areas to it.
//
// The base class keeps:
// - the editing state: 0 idle (handles hidden, not drawn), 1 revealing its handles on
//   mouse-over without being selected, 2 editing (selected);
// - a table of handles by four-character code, with the eight resize handles around the frame;
// - hit testing by level, handle squares of a constant size on screen, resize cursors turned
//   with the edited object's rotation;
// - the redraw rectangle, the tracking area and the looping "move" and "resize" sounds;
// - coordinate hooks between canvas and editor coordinates (identities here);
// - the press, drag and release of a press on it as one drag session: handlers bound per phase
//   from the pressed handle, snapped moves and resizes, re-parenting of a dragged element into
//   the container under the pointer, elements that follow the dragged one, arrow-key nudges.
//
// Editor coordinates are those of frame(): for this class the canvas's, for an element editor
// its element's container coordinates with the element's rotation undone. Handle positions and
// rectangles, frame, center and redrawRect are in editor coordinates.
//
// It implements the model's editor side, so any editor can be an element's editor.
// Main thread only.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Canvas/ComicView.h"
#include "Canvas/DragSession.h"
#include "Canvas/EditorHandle.h"
#include "Canvas/EditorHost.h"
#include "Canvas/TrackingArea.h"
#include "Model/EditorServices.h"
#include "Platform/Geometry/Geometry.h"

#include <QCursor>
#include <QImage>
#include <QPointer>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DWSound;
class Element;
class ElementContext;
class QPainter;

class Editor : public EditorServices, public TrackingAreaOwner
{
    Q_OBJECT
    Q_PROPERTY(int editingState READ editingState WRITE setEditingState)
    Q_PROPERTY(Rect redrawRect READ redrawRect WRITE setRedrawRect)
    Q_PROPERTY(bool receivedDragEvent READ receivedDragEvent WRITE setReceivedDragEvent)
    Q_PROPERTY(bool contextChangedDuringDrag READ contextChangedDuringDrag WRITE setContextChangedDuringDrag)
    Q_PROPERTY(float originalAspectRatio READ originalAspectRatio WRITE setOriginalAspectRatio)

public:
    // Editing states.
    static constexpr int kIdle = 0;
    static constexpr int kRevealing = 1;
    static constexpr int kEditing = 2;

    // Handle squares and the redraw rectangle's margin, in screen pixels.
    static constexpr float kHandleSize = 8.0f;
    static constexpr float kRedrawMargin = 8.0f;
    static constexpr float kMinimumSize = 5.0f;
    static constexpr float kMaximumSize = 9999.0f;

    // The eight resize handles.
    static constexpr int32_t kResizeTopLeft = fourCharCode("rhtl");
    static constexpr int32_t kResizeTopMiddle = fourCharCode("rhtm");
    static constexpr int32_t kResizeTopRight = fourCharCode("rhtr");
    static constexpr int32_t kResizeMiddleRight = fourCharCode("rhmr");
    static constexpr int32_t kResizeBottomRight = fourCharCode("rhbr");
    static constexpr int32_t kResizeBottomMiddle = fourCharCode("rhbm");
    static constexpr int32_t kResizeBottomLeft = fourCharCode("rhbl");
    static constexpr int32_t kResizeMiddleLeft = fourCharCode("rhml");

    // The resize cursor a direction gets.
    enum class ResizeCursorKind { None, Vertical, DiagonalUp, Horizontal, DiagonalDown };

    // Drag points reset, the default operations, the eight resize handles.
    explicit Editor(Element* element = nullptr);
    ~Editor() override;

    // Refuses the keys the canvas must not follow.
    static bool shouldObserve(const QString& key);
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

    // ---- Lifecycle and state ----

    // Once: drops the tracking area, forgets the view; then the model side's teardown.
    void clean() override;
    ComicView* view() const { return _view.data(); }
    // Not owned; invalidates the cursor rectangles.
    virtual void setView(ComicView* view);
    int editingState() const override { return _editingState; }
    // Stores the state and invalidates the cursor rectangles.
    virtual void setEditingState(int state);
    bool isRevealing() const { return _editingState != kIdle; }
    bool isEditing() const { return _editingState == kEditing; }
    // The document makes another editor current.
    virtual void editorWillBeReplaced();
    QString description() const override;

    // ---- Geometry (template operations) ----

    virtual Rect frame() const;
    Point center() const;
    float aspectRatio() const;
    // The edited object's rotation and its container's, degrees.
    virtual float angle() const;
    virtual float contextAngle() const;
    virtual float minWidth() const;
    virtual float minHeight() const;
    virtual float maxWidth() const;
    virtual float maxHeight() const;
    // What a drag moves, canvas coordinates.
    virtual Rect contentsBounds() const;

    // ---- Coordinate hooks ----

    virtual Point convertPointToEditor(Point point) const;
    Point convertPointFromEditor(Point point) const override;
    // A rectangle of the editor as bounds in the canvas, turned about the centre.
    virtual Rect boundsOfRectFromEditor(const Rect& rect, Point center) const;
    Rect boundsOfRectFromEditor(const Rect& rect) const;

    // ---- Redraw rectangle and tracking area ----

    Rect redrawRect() const { return _redrawRect; }
    void setRedrawRect(const Rect& rect);
    // The frame grown by the handle margin at the current zoom.
    virtual Rect calcRedrawRect() const;
    // Publishes the computed rectangle only when it differs from the stored one.
    void recalcRedrawRect();
    void updateTrackingArea();
    virtual bool _shouldAddTrackingArea() const;
    int trackingAreaIdentifier() const { return _trackingArea; }
    void mouseEntered(const CanvasEvent& event) override;
    void mouseExited(const CanvasEvent& event) override;
    void mouseMoved(const CanvasEvent& event) override;
    virtual bool wantsRevealing() const;

    // ---- Handles and hit testing ----

    const std::map<int32_t, std::shared_ptr<EditorHandle>>& handles() const { return _handles; }
    // Replaces the table; the canvas redraws the editor.
    void setHandles(std::map<int32_t, std::shared_ptr<EditorHandle>> handles);
    // Registers the handle under its identifier, replacing any earlier one.
    void _addHandle(const std::shared_ptr<EditorHandle>& handle);
    virtual void _createHandles();
    EditorHandle* _editorHandleWithID(int32_t handleID) const;
    // The handle's place on the frame; (0, 0) for anything but a resize handle here.
    virtual Point _centerOfHandle(const EditorHandle* handle) const;
    // The corner or side middle of the rectangle that the resize handle stands on; `otherwise` for
    // any other identifier.
    static Point _pointOfRectForResizeHandle(int32_t handleID, const Rect& rect, Point otherwise);
    virtual Rect _rectForHandle(const EditorHandle* handle) const;
    // Highest level first, among the handles whose cursor is revealed; left and top edges in,
    // right and bottom out.
    virtual EditorHandle* _handleUnderPoint(Point editorPoint) const;
    EditorHandle* handleUnderPoint(Point canvasPoint) const;
    bool _pointOnHandle(Point editorPoint) const;
    bool pointOnHandle(Point canvasPoint) const;
    virtual bool _pointOnBilbablePath(Point editorPoint) const;
    bool pointOnBilbablePath(Point canvasPoint) const;
    bool isPointOnRevealedHandle(Point canvasPoint) const override;
    virtual bool containsPoint(Point editorPoint) const;
    virtual Element* elementSelectedByClickOnPoint(Point sheetPoint, Editor* currentEditor, const CanvasEvent& event);
    static bool _isResizeHandle(int32_t handleID);
    // The opposite handle and the cursor's base angle of a resize handle; 0 for others.
    static int32_t _oppositeOfResizeHandle(int32_t handleID);
    static float _cursorBaseAngleOfResizeHandle(int32_t handleID);

    // ---- Cursors ----

    // The direction (degrees, clockwise on screen from straight up) to a cursor kind; the
    // boundaries between two kinds get none.
    static ResizeCursorKind resizeCursorKindForAngle(float degrees);
    ResizeCursorKind _resizeCursorKindForHandle(const EditorHandle* handle) const;
    virtual std::optional<QCursor> _cursorForHandle(const EditorHandle* handle) const;
    virtual std::optional<QCursor> _dragCursorForHandle(const EditorHandle* handle) const;
    virtual bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const;
    virtual bool _imageForHandleShouldBeRevealed(const EditorHandle* handle) const;
    virtual void addCursorRects();
    void _addCursorRect(const Rect& canvasRect, const QCursor& cursor);
    void invalidateCursorRects();

    // ---- Drawing ----

    // The painter in the edited object's container coordinates.
    virtual void draw(QPainter& painter);
    void _drawResizeHandles(QPainter& painter);
    void _drawResizeHandle(QPainter& painter, const EditorHandle* handle);
    virtual QImage _resizeHandleImage() const;

    // ---- Sounds ----

    std::shared_ptr<DWSound> moveSound();
    std::shared_ptr<DWSound> resizeSound();
    DWSound* activeSound() const { return _activeSound; }
    // Pauses the previous sound and resumes the new one; nil only pauses.
    void setActiveSound(DWSound* sound);
    virtual DWSound* _soundForHandle(const EditorHandle* handle);
    // Tests hand in silent stand-ins.
    void _setSounds(std::shared_ptr<DWSound> move, std::shared_ptr<DWSound> resize);

    // ---- Handle hover ----

    void _updateMouseInside(bool inside, EditorHandle* handle);
    void _checkPointIsInsideHandle(Point editorPoint, EditorHandle* handle);
    void _updateHandleMouseStatus(Point editorPoint);

    // ---- Other template operations ----

    void updateFrameFromContents() override;
    virtual std::vector<std::shared_ptr<Element>> determineAttractedElements();
    virtual bool guideDragging() const;
    virtual bool isElementEditor() const;
    virtual bool isPanelEditor() const;
    virtual void moveContentsToPanel(ElementContext* panel);
    virtual void moveContentsToSheet(ElementContext* sheet);

    // ---- Drag state ----

    std::optional<Point> previousDragPoint() const { return _previousDragPoint; }
    void setPreviousDragPoint(std::optional<Point> point) { _previousDragPoint = point; }
    bool contextChangedDuringDrag() const { return _contextChangedDuringDrag; }
    void setContextChangedDuringDrag(bool changed);
    bool receivedDragEvent() const { return _receivedDragEvent; }
    void setReceivedDragEvent(bool received);
    float originalAspectRatio() const { return _originalAspectRatio; }
    void setOriginalAspectRatio(float ratio);
    const std::vector<std::shared_ptr<Element>>& attractedElements() const { return _attractedElements; }
    void setAttractedElements(std::vector<std::shared_ptr<Element>> elements) { _attractedElements = std::move(elements); }
    EditorHandleOperation defaultDragSelector() const { return _defaultDragSelector; }
    void setDefaultDragSelector(EditorHandleOperation selector) { _defaultDragSelector = selector; }
    EditorHandleOperation defaultMouseDownSelector() const { return _defaultMouseDownSelector; }
    void setDefaultMouseDownSelector(EditorHandleOperation selector) { _defaultMouseDownSelector = selector; }
    EditorHandleOperation defaultMouseUpSelector() const { return _defaultMouseUpSelector; }
    void setDefaultMouseUpSelector(EditorHandleOperation selector) { _defaultMouseUpSelector = selector; }
    // Whether a press of this editor is being tracked.
    bool isTracking() const { return _tracking; }

    // ---- Presses (canvas points) ----

    // Hit test, then the press; NO when neither a handle nor the body is hit.
    virtual bool processMouseDownAtPoint(Point point, const CanvasEvent& event);
    virtual bool processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event);
    virtual bool processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event);
    virtual bool processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event);
    // Arrow keys nudge by one point; whether the key was handled.
    virtual bool processKeyDown(const CanvasEvent& event);

    // ---- Handler operations ----

    // The default press: runs the drag as a session of the canvas (at once released where it
    // began when the canvas runs none); YES.
    bool trackMouseFromHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // The default drag: the contents moved by the snapped delta; YES.
    bool dragContentsFromHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // The default release: nothing, NO.
    bool doNothing(EditorHandle* handle, Point point, const CanvasEvent& event);
    bool defaultMouseUpFromHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    bool dragResizeHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    bool dragButtonHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // Sends the button's action to its target when the pointer is still inside it; YES.
    bool mouseUpButtonHandle(EditorHandle* handle, Point point, const CanvasEvent& event);

    // ---- Move and resize arithmetic ----

    // The pointer's motion since the previous drag point, snapped: per axis the smart guides'
    // answer where they changed that axis, else the grid's.
    Point _computeDragDeltaOfRect(const Rect& canvasRect, Point canvasPoint);
    // Moves what the editor edits; no point: do not consult the container under the pointer.
    virtual void _moveContentsByDelta(Point delta, std::optional<Point> atPoint);
    // Moves the element by the canvas delta, re-parents it into the container under the point
    // (panels only when panelizable), and moves the attracted elements along.
    void _moveElement(Element* element, Point delta, std::optional<Point> atPoint, bool panelizable = true);
    virtual void _resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle, bool preserveAspectRatio,
                                        bool aroundCenter);
    Rect _resizeElementRect(const Rect& rect, Point delta, const EditorHandle* handle) const;
    static Rect _rectFromRect(const Rect& rect, float aspectRatio, const EditorHandle* handle, Point delta);
    Point _dragVectorForHandle(const EditorHandle* handle, bool preserveAspectRatio) const;
    virtual bool shouldPreserveAspectRatioDuringResize() const;
    void _resetDragPoints();

protected:
    // The canvas services of the view, when it gives them.
    EditorHost* _host() const;

private:
    class TrackingSession;
    friend class TrackingSession;

    // The drag's end: the release, the sound stopped, then the press's closing steps.
    void _endTracking(Point point, EditorHandle* handle, const CanvasEvent& event);
    // Steps after the press's handler returned (or its session ended).
    void _finishPress(EditorHandle* handle);
    bool _invoke(EditorHandleOperation operation, EditorHandle* handle, Point point, const CanvasEvent& event);
    void _publishRedrawRect(const Rect& rect);

    int _trackingArea = 0;
    bool _clean = false;
    int _editingState = kIdle;
    QPointer<ComicView> _view;
    Rect _redrawRect;
    std::optional<Point> _previousDragPoint;
    bool _contextChangedDuringDrag = false;
    EditorHandleOperation _dragHandler = nullptr;
    EditorHandleOperation _mouseDownHandler = nullptr;
    EditorHandleOperation _mouseUpHandler = nullptr;
    std::map<int32_t, std::shared_ptr<EditorHandle>> _handles;
    EditorHandleOperation _defaultDragSelector = nullptr;
    EditorHandleOperation _defaultMouseDownSelector = nullptr;
    EditorHandleOperation _defaultMouseUpSelector = nullptr;
    float _originalAspectRatio = 0;
    DWSound* _activeSound = nullptr;
    std::shared_ptr<DWSound> _moveSound;
    std::shared_ptr<DWSound> _resizeSound;
    bool _receivedDragEvent = false;
    std::vector<std::shared_ptr<Element>> _attractedElements;
    // The press being tracked: its handle, its drag cursor and whether its session runs.
    bool _tracking = false;
    bool _sessionRunning = false;
    EditorHandle* _trackedHandle = nullptr;
};
