// The editor of an element made of parts (captions, balloons, lettering). Besides the element
// editor's handles it has a second level inside the element: one part can be selected, and the
// selected part of a multi-part element gets its own handles (eight red resize dots, a rotate
// knob and, for smart shapes, a smart-shape handle) while the element's own resize, rotate and
// move handles are off. A drag of the body then moves the selected part, unsnapped.
//
// It also starts and ends in-place editing of a text part through its text assistant, clones
// and deletes parts in the reshape tool bar's part modes, and opens the shape palette for a
// part with the keypad Enter key.
//
// Coordinates: canvas (the press points), editor (the element's container with the element's
// rotation undone), element (editor minus the element's frame origin; part frames live here)
// and part (element coordinates with the part's rotation about its centre undone).
//
// Parts are held weakly and checked against the element's list before use: a part that leaves
// the element (deleted, undone, scripted away) ends a running edit first, committed while it is
// still there, and is dropped from the selection and the bend highlight.
//
// Subclasses (balloons, lettering) replace the text assistant through _makeTextAsst, add their
// own handles and extend the bend-mode hooks. Main thread only, except isEditingPart and
// liveText, which drawing may ask on a worker.
#pragma once

#include "Canvas/ElementEditor.h"

#include <atomic>
#include <memory>

class CompoundElement;
class Part;
class TextAsstEditor;
class TextPart;

class CompoundEditor : public ElementEditor
{
    Q_OBJECT

public:
    // The part handles.
    static constexpr int32_t kPartResizeTopLeft = fourCharCode("rptl");
    static constexpr int32_t kPartResizeTopMiddle = fourCharCode("rptm");
    static constexpr int32_t kPartResizeTopRight = fourCharCode("rptr");
    static constexpr int32_t kPartResizeMiddleRight = fourCharCode("rpmr");
    static constexpr int32_t kPartResizeBottomRight = fourCharCode("rpbr");
    static constexpr int32_t kPartResizeBottomMiddle = fourCharCode("rpbm");
    static constexpr int32_t kPartResizeBottomLeft = fourCharCode("rpbl");
    static constexpr int32_t kPartResizeMiddleLeft = fourCharCode("rpml");
    static constexpr int32_t kPartRotateHandle = fourCharCode("prot");
    static constexpr int32_t kPartSmartHandle = fourCharCode("psmt");
    // A balloon's tail head; a part handle too.
    static constexpr int32_t kPartMoveHandle = fourCharCode("pmov");

    // Part handle dots in screen pixels, the rotate knob's distance above the part in points,
    // and the smallest part side a resize leaves.
    static constexpr float kPartHandleSize = 5.0f;
    static constexpr float kPartRotateHandleDistance = 10.0f;
    static constexpr float kMinimumPartSize = 5.0f;
    // Edges a text part may grow at while typed into: 1 left, 2 right, 4 top, 8 bottom.
    static constexpr int kEdgeLeft = 1;
    static constexpr int kEdgeRight = 2;
    static constexpr int kEdgeTop = 4;
    static constexpr int kEdgeBottom = 8;
    // The reshape tool bar's part modes.
    static constexpr int kReshapeModeClonePart = 5;
    static constexpr int kReshapeModeDeletePart = 6;

    explicit CompoundEditor(Element* element);
    ~CompoundEditor() override;

    // Registers this editor for compound elements and captions.
    static void registerEditors();

    void clean() override;
    void setEditingState(int state) override;
    // The selection is announced as a change of "shape".
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

    // ---- Selection and queries ----

    CompoundElement* _compoundElement() const;
    // The selected part while it is still one of the element's parts; nil otherwise.
    Part* selectedPart() const;
    std::shared_ptr<Part> selectedPartPointer() const;
    // Announces "shape" (never "selectedPart"), reconfigures the smart handles and redraws.
    void setSelectedPart(const std::shared_ptr<Part>& part);
    void setSelectedPart(Part* part);
    // The part whose outline is hovered or bent in bend mode.
    Part* bilbedPart() const;
    void setBilbedPart(Part* part);
    bool readyForPartClick() const { return _readyForPartClick; }
    void setReadyForPartClick(bool ready) { _readyForPartClick = ready; }
    bool _multiPart() const;
    bool _hasSmartPart() const;
    // The selected part of a multi-part element, else the element.
    Object* shape() const override;
    Rect smartShapeFrame() const override;

    // Canvas points.
    std::shared_ptr<Part> partUnderPoint(Point canvasPoint) const;
    std::shared_ptr<TextPart> textPartUnderPoint(Point canvasPoint) const;
    bool isEditingPart(const Object* part) const override;
    AttributedString liveText() const override;
    // Editor coordinates to and from the part's coordinates.
    Point _convertPointToPart(Point editorPoint, const Part* part) const;
    Point _convertPointFromPart(Point partPoint, const Part* part) const;

    // ---- Text editing ----

    // The text assistant, made on first use by _makeTextAsst.
    TextAsstEditor* textAsst();
    TextAsstEditor* textAsstIfMade() const { return _textAsst.get(); }
    // Replaces the assistant (ending a running edit of the old one first).
    void _setTextAsst(std::unique_ptr<TextAsstEditor> assistant);
    bool isEditingText() const;
    // Right and bottom here.
    virtual int _expandableEdgesForTextPart(const TextPart* part) const;
    // Commits a running edit, starts editing the part, selects it, hides the reshape tool bar.
    virtual void beginEditingPart(const std::shared_ptr<TextPart>& part);
    void beginTextEditingIfApplicable() override;
    // Ends a running edit, writing its text back; nothing when none runs.
    void commitTextEditing();

    // ---- Handles ----

    static bool _isPartHandleID(int32_t handleID);
    static bool _isPartResizeHandleID(int32_t handleID);
    static int32_t _oppositeOfPartResizeHandle(int32_t handleID);
    void _createPartHandles();
    // Part coordinates of the selected part; (0, 0) for other handles or without a selection.
    Point _centerOfPartHandle(const EditorHandle* handle) const;
    Rect _rectForHandle(const EditorHandle* handle) const override;
    EditorHandle* _handleUnderPoint(Point editorPoint) const override;
    std::optional<QCursor> _cursorForHandle(const EditorHandle* handle) const override;
    bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const override;
    DWSound* _soundForHandle(const EditorHandle* handle) override;
    void addCursorRects() override;
    Rect calcRedrawRect() const override;

    // ---- Drawing ----

    void drawHandles(QPainter& painter) override;
    // The selected part's handles, the painter in element coordinates.
    virtual void _drawPartHandles(QPainter& painter);

    // ---- Mouse and keys ----

    bool processMouseDownAtPoint(Point point, const CanvasEvent& event) override;
    bool processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    bool processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    bool processKeyDown(const CanvasEvent& event) override;

    // Bend-mode hooks for the part bending: a press before the element editor's (YES consumes
    // it; the point handed on may be moved), whether the bend parameter found may be used, and
    // its reset at the release.
    virtual bool _bendModeMouseDown(Point& point, EditorHandle* handle, const CanvasEvent& event);
    virtual bool _adjustBilbParameter();
    virtual void _resetBilbParameter();

    // ---- Bending parts (the reshape assistant's bend tools) ----

    // A part's highlight is fainter than a whole element's.
    static constexpr float kBilbPartOutlineOpacity = 0.5f;
    // The part whose outline lies within the tolerances of the point (editor coordinates): the
    // selected part first, then the element's parts in order; nil for none.
    Part* _bilbablePartForPoint(Point editorPoint) const;
    bool _pointOnBilbablePath(Point editorPoint) const override;
    // How far from a side of the part its outline is found, points (corners: 5).
    virtual float _bilbToleranceForPart(const Part* part) const;
    // The bend parameter of the point (editor coordinates) on the part's outline; -1 for none.
    float _bilbParameterOnPart(const Part* part, Point editorPoint) const;
    // Stores the part's bent outline and refits the element, as one recorded change.
    void _storeBentPart(Part* part, const BezierPath& outline);
    // Whether the bend tools act on the parts: a bend tool is chosen and the element is not locked.
    bool _partBendToolsApply() const;
    void mouseMoved(const CanvasEvent& event) override;
    bool processMouseDraggedAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    void drawBILB(QPainter& painter) override;

    // The default body drag: a selected movable part moves by the raw pointer motion.
    bool dragContentsOfCompound(EditorHandle* handle, Point point, const CanvasEvent& event);
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override;
    bool dragPartResizeHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    bool dragPartRotateHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    bool dragSmartPartHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // The part's frame after a part-coordinate delta on the handle; sides of at least 5 points,
    // the edges opposite the handle staying.
    Rect _resizePartRect(const Rect& rect, Point delta, const EditorHandle* handle) const;
    // The angle a rotate drag asks for, element coordinates; Shift: multiples of 15 toward zero.
    static float _partAngleForPoint(Point partCenter, Point elementPoint, bool stepped);

    // ---- Part commands ----

    // The resource palette for the shape of the selected part (when it is one of several of its
    // class or hand-bent), else of the element.
    void editShapePart();
    virtual void _cloneSelectedPart();
    virtual void _deleteSelectedPart();

    // The reshape tool bar's mode and hiding it.
    int _reshapeMode() const override;
    virtual void _hideReshapeToolbar();

    // The parts scale with the element; the element takes the size they answer.
    void _willChangeElementFrameToRect(const Rect& rect) override;
    void _didChangeElementFrameToRect(const Rect& rect) override;

    // The element is about to lose the part: a running edit of it is committed, the selection
    // and bend highlight forget it.
    void elementWillRemovePart(const Object* part) override;

protected:
    // The assistant the editor uses; the compound editor's plain in-place assistant here.
    virtual std::unique_ptr<TextAsstEditor> _makeTextAsst();

private:
    // The part while it is still one of the element's parts.
    std::shared_ptr<Part> _livePart(const std::weak_ptr<Part>& part) const;
    void _postRedraw();

    std::unique_ptr<TextAsstEditor> _textAsst;
    // The assistant as drawing on a worker reads it.
    std::atomic<TextAsstEditor*> _textAsstAddress{nullptr};
    bool _readyForPartClick = false;
    std::weak_ptr<Part> _selectedPart;
    std::weak_ptr<Part> _bilbedPart;
    // Read by drawing on a worker: the selected part's address, for isEditingPart.
    std::atomic<const Part*> _selectedPartAddress{nullptr};
    Size _adjustedSize;
    bool _hasAdjustedSize = false;
};
