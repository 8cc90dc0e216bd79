// The canvas editor of an element: selects it, moves it, resizes it about the opposite handle
// or its centre, and turns it with the rotate knob above its top edge. Its coordinates are the
// element's container coordinates with the element's own rotation undone, so its handles sit on
// the unrotated frame and turn with the element on screen.
//
// A locked element shows its resize handles in their locked picture and answers no drag, no
// rotation and no cursor. The comic records the changes for undo; the canvas groups a press's.
//
// Main thread only.
#pragma once

#include "Canvas/Editor.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Canvas/SmartShapeAsstEditor.h"

#include <memory>

class StyledObject;

class ElementEditor : public Editor
{
    Q_OBJECT
    // What the reshape and smart-shape tools edit, for key paths such as "shape.shapeID".
    Q_PROPERTY(Object* shape READ shape)

public:
    // The rotate knob, the move knob (repositioner) and the style carrousel's button.
    static constexpr int32_t kRotateHandle = fourCharCode("ERot");
    static constexpr int32_t kRepositionerHandle = fourCharCode("ERep");
    static constexpr int32_t kCarrouselHandle = fourCharCode("ESCa");
    static constexpr int32_t kSmartHandle = fourCharCode("ESmt");
    // The reshape button that opens the reshape tool bar.
    static constexpr int32_t kReshapeHandle = fourCharCode("ERsh");
    // Placements in screen pixels: the rotate knob above the top edge, the move knob below the
    // bottom edge, the carrousel button off the top-left handle.
    static constexpr float kRotateHandleDistance = 24.0f;
    static constexpr float kRepositionerDistance = 30.0f;
    static constexpr float kRepositionerSize = 35.0f;
    static constexpr float kButtonOffset = 7.0f;
    // Shift turns in steps of this many degrees.
    static constexpr float kRotationStep = 15.0f;

    // Observes the element's frame, angle and lock.
    explicit ElementEditor(Element* element);
    ~ElementEditor() override;

    // Registers the canvas editors for the element classes; elements made afterwards get them.
    static void registerEditors();
    // Observation refuses the bend parameter and the rotate sound besides the editor's own.
    static bool shouldObserve(const QString& key);

    void clean() override;
    void setView(ComicView* view) override;
    void setEditingState(int state) override;

    bool locked() const;
    // The element leaves the comic: idle, no tracking area, no view.
    void comicWillRemoveElement();
    Element* elementSelectedByClickOnPoint(Point sheetPoint, Editor* currentEditor, const CanvasEvent& event) override;

    // ---- Smart shapes ----

    SmartShapeAsstEditor* smartAssistant() const { return _smartAsst.get(); }
    // The object whose smart shape the assistant edits: the element here (a compound editor's
    // selected part is a plain Object).
    virtual Object* shape() const;
    bool hasSmartShape() const;
    // The shape's frame, in whose coordinates the assistant works.
    virtual Rect smartShapeFrame() const;
    bool smartShapeHasVarieties() const;
    // Adds the smart handle when the assistant wants to assist, removes it when not.
    void _reconfigureSmartHandles();
    bool dragSmartHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // Nothing here; compound editors start editing their text.
    virtual void beginTextEditingIfApplicable() {}

    // ---- Reshaping ----

    ReshapeAsstEditor* reshapeAssistant() const { return _reshapeAsst.get(); }
    // Whether the element has the reshape button (a group has not).
    virtual bool _hasReshapeHandle() const { return true; }
    // Opens the reshape tool bar unless the element is locked.
    void showReshapeToolbar();

    // ---- Geometry ----

    Rect frame() const override;
    float angle() const override;
    float contextAngle() const override;
    float minWidth() const override;
    float minHeight() const override;
    float maxWidth() const override;
    float maxHeight() const override;
    Rect contentsBounds() const override;
    Point convertPointToEditor(Point point) const override;
    Point convertPointFromEditor(Point point) const override;
    using Editor::boundsOfRectFromEditor;
    Rect boundsOfRectFromEditor(const Rect& rect, Point center) const override;
    bool containsPoint(Point editorPoint) const override;
    Rect calcRedrawRect() const override;
    bool _shouldAddTrackingArea() const override;
    void updateFrameFromContents() override;
    bool isElementEditor() const override { return true; }
    bool isPointOnRevealedHandle(Point canvasPoint) const override;
    bool shouldPreserveAspectRatioDuringResize() const override;

    // ---- Handles ----

    void _createHandles() override;
    Point _centerOfHandle(const EditorHandle* handle) const override;
    Rect _rectForHandle(const EditorHandle* handle) const override;
    std::optional<QCursor> _cursorForHandle(const EditorHandle* handle) const override;
    bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const override;
    bool _imageForHandleShouldBeRevealed(const EditorHandle* handle) const override;
    DWSound* _soundForHandle(const EditorHandle* handle) override;

    // ---- Drawing ----

    void draw(QPainter& painter) override;
    virtual void drawHandles(QPainter& painter);
    virtual void drawButtonsHandles(QPainter& painter);
    QImage _resizeHandleImage() const override;

    // ---- Drags ----

    // Moves the element, keeping its container while it still overlaps it.
    bool dragRepositionerHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // The default move, marking the container under the pointer as the drop target.
    bool dragContentsOfElement(EditorHandle* handle, Point point, const CanvasEvent& event);
    // Asks the document to open the style carrousel, unless the element is locked.
    void openCarrousel();
    // Clears every drop-target mark on the sheet, then marks the container (none: clears only).
    static void _markDropTarget(ElementContext* context, Sheet* sheet);
    std::optional<QCursor> _dragCursorForHandle(const EditorHandle* handle) const override;
    std::shared_ptr<DWSound> rotateSound();
    bool dragRotateHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // The angle the pointer asks for: the knob points at it from the centre; Shift takes it down
    // to a multiple of 15 degrees.
    float _angleForPointer(Point canvasPoint, bool stepped) const;
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override;
    void _resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle, bool preserveAspectRatio,
                                bool aroundCenter) override;
    // The element's frame for a resize by an editor delta, the opposite handle (or the centre)
    // staying put on screen.
    Rect _resizedFrame(Point editorDelta, const EditorHandle* handle, bool preserveAspectRatio,
                       bool aroundCenter) const;
    virtual void _willChangeElementFrameToRect(const Rect& rect);
    virtual void _didChangeElementFrameToRect(const Rect& rect);
    // Whether the frame would leave the element out of its panel's reach (nothing of it inside).
    virtual bool _elementWouldBeUnreachable(const Rect& rect) const;
    // A photo dropped into a panel during the drag: the document asks the user; accepted, it
    // takes its place in the panel's order and covers the panel; declined, it goes back to the sheet.
    void _settlePhotoDrop(Point point);
    bool processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    bool processKeyDown(const CanvasEvent& event) override;

    // ---- Outline bending (the reshape assistant's bend tools) ----

    // Hit tolerances on the outline, editor units (not scaled with the zoom).
    static constexpr float kBilbCornerTolerance = 5.0f;
    static constexpr float kBilbSideTolerance = 5.0f;
    // The bend highlight: its width at most this many screen pixels, its colour's opacity.
    static constexpr float kBilbLineWidth = 3.0f;
    static constexpr float kBilbOutlineOpacity = 0.75f;

    // The place on the outline under the pointer while hovering, then the one being bent from
    // the press to the release; -1 for none.
    float bilbParameter() const { return _bilbParameter; }
    void setBilbParameter(float parameter) { _bilbParameter = parameter; }
    // Whether the bend tools act on the element: it can be bent, is not locked and a bend tool
    // is chosen.
    bool _bendToolsApply() const;
    // The reshape assistant's tool, 0 without an assistant.
    virtual int _reshapeMode() const;
    bool _inBILBMode() const;
    bool _pointOnBilbablePath(Point editorPoint) const override;
    // Whether the highlighted side or corner differs between two parameters: a corner against a
    // side, or another segment.
    static bool bilbHighlightChanged(float oldParameter, float newParameter);
    void mouseMoved(const CanvasEvent& event) override;
    bool processMouseDownAtPoint(Point point, const CanvasEvent& event) override;
    bool processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    bool processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    // A dragged corner snaps like a resize handle: per axis the smart guides' answer where they
    // changed that axis, else the grid's. Canvas points.
    Point _snapPointForBILB(Point point);
    // Stores the outline as the element's hand-bent outline, its bounds as the frame.
    void _storeBentOutline(const BezierPath& outline);
    // The bend highlight's line width: 3 points, never wider than 3 screen pixels.
    float _bilbLineWidth() const;
    virtual void drawBILB(QPainter& painter);
    void _drawCornerMarkerAtPoint(QPainter& painter, Point point, bool selected);
    void addCursorRects() override;

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

protected:
    // Adds or removes the reshape button after _hasReshapeHandle (subclasses call it from their
    // constructor, where the base constructor could not ask them).
    void _reconfigureReshapeHandle();

private:
    std::unique_ptr<SmartShapeAsstEditor> _smartAsst;
    std::unique_ptr<ReshapeAsstEditor> _reshapeAsst;
    // The canvas's zoom changes while it shows the element.
    QMetaObject::Connection _scaleConnection;
    void _screenScaleDidChange();
    std::shared_ptr<DWSound> _rotateSound;
    void _startObserving();
    void _stopObserving();

    bool _observing = false;
    float _bilbParameter = -1;
};

// The editor of a group: an element editor whose group moves, turns and resizes as one. A
// group has no outline of its own to reshape, so no reshape button.
class GroupEditor : public ElementEditor
{
    Q_OBJECT

public:
    explicit GroupEditor(Element* element);
    bool _hasReshapeHandle() const override { return false; }
};
