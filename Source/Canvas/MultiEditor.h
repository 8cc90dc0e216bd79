// The editor of a selection of several elements: one set of resize handles around the whole
// selection, a drag inside it moves every selected element, a handle scales them together, and
// the align and spread commands of the document act through it.
//
// The document makes one for every entry into a selection of several and drops it (after
// editorWillBeReplaced and clean) when the selection leaves that state; it is never reused. It
// reaches the document only through the canvas's delegate interface: the selected elements, the
// selection's change notice, whether the selection spans containers, and the recomputation of
// what follows from the selection.
//
// Locked elements stay selected but are neither moved, scaled, aligned nor spread, and do not
// count for the handles' frame. Nothing moves, scales, aligns or spreads while the selection
// lies in more than one container: their coordinates cannot be compared.
//
// Editor coordinates are the canvas's. Main thread only.
#pragma once

#include "Canvas/Editor.h"

#include <memory>
#include <optional>
#include <vector>

class ComicViewDelegate;
class Sheet;
struct Notification;

class MultiEditor : public Editor
{
    Q_OBJECT

public:
    // Alignment codes: the measure of an element's turned bounds that aligning, spreading and
    // sorting use. Width and height serve only for sorting.
    enum AlignmentCode : int {
        kAlignTop = 0,
        kAlignMiddle = 1,
        kAlignBottom = 2,
        kAlignLeft = 3,
        kAlignCenter = 4,
        kAlignRight = 5,
        kSortWidth = 6,
        kSortHeight = 7,
    };
    // A selection is not shrunk below this many points on either side (it may still grow).
    static constexpr float kMinimumScaledSize = 10.0f;

    // Observes the document's selection and every selected element (not owned: the document
    // outlives its editors).
    explicit MultiEditor(ComicViewDelegate* document);
    ~MultiEditor() override;

    ComicViewDelegate* document() const { return _document; }
    // The selection as of the last change, move or scale step.
    const std::vector<std::shared_ptr<Element>>& observingElements() const { return _observingElements; }

    // ---- Lifecycle ----

    void setView(ComicView* view) override;
    // Stops every observation and drops the tracking area.
    void editorWillBeReplaced() override;
    void clean() override;
    // Style changes of the selected elements concern their own editors only.
    void stylePropertyChanged(const Notification& notification);
    void _startObservingElements(const std::vector<std::shared_ptr<Element>>& elements);
    void _stopObservingElements(const std::vector<std::shared_ptr<Element>>& elements);
    // One element: its own editor goes idle, then it is observed.
    void _startObservingElement(Element* element);
    void _stopObservingElement(Element* element);

    // ---- Template operations (canvas coordinates) ----

    // The union of the unlocked elements' turned frames; the zero rectangle when all are locked.
    Rect frame() const override;
    Rect contentsBounds() const override;
    // The handles' margin united with every selected element's redraw rectangle.
    Rect calcRedrawRect() const override;
    // The resize handles; nothing when every selected element is locked.
    void draw(QPainter& painter) override;
    // Every handle asks for the frame: it is worked out once for all of them.
    void addCursorRects() override;
    // Whether any selected element, locked or not, holds the point.
    bool containsPoint(Point canvasPoint) const override;
    void updateFrameFromContents() override;
    bool shouldPreserveAspectRatioDuringResize() const override;
    bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const override;
    bool _shouldAddTrackingArea() const override;
    // The balloons the selected panels attract, when they are not selected themselves.
    std::vector<std::shared_ptr<Element>> determineAttractedElements() override;
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override;
    // Scales the unlocked elements about the opposite handle; the new point and the centred
    // flag are not used.
    void _resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle, bool preserveAspectRatio,
                                bool aroundCenter) override;
    // The scale of one resize step: the contents' bounds resized by the handle's delta against
    // the bounds; side handles scale one axis unless the ratio is kept; (1, 1) for a step that
    // would shrink the selection below the floor.
    Size _calculateScaleFromNewDelta(Point delta, Point anchor, const EditorHandle* handle,
                                     bool preserveAspectRatio) const;

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;
    void _selectionChanged();
    void _editorSizeChanged();

    // ---- Commands ----

    // Along a vertical line: left edges (3), centres (4) or right edges (5) to the selection's.
    void alignVerticallyTo(int code);
    // Along a horizontal line: top edges (0), middles (1) or bottom edges (2).
    void alignHorizontallyTo(int code);
    // Evenly spaced left edges, centres or right edges (3, 4, 5) between the outer two.
    void spreadHorizontallyTo(int code);
    // Evenly spaced top edges, middles or bottom edges (0, 1, 2) between the outer two.
    void spreadVerticallyTo(int code);
    // The unlocked selected elements in ascending order of the code's measure (equal measures
    // keep the selection's order).
    std::vector<std::shared_ptr<Element>> alignableElements(int code) const;
    // -1, 0 or 1 by the code's measure of the two elements' turned bounds; 0 for other codes.
    static int compareElementsFrames(const Element* a, const Element* b, int code);

private:
    // Whether the observed elements lie in more than one container.
    bool _spansContexts() const;
    // The last sheet whose place on the canvas a pass looked up.
    struct SheetShift
    {
        const Sheet* sheet = nullptr;
        Point offset;
    };
    // The rectangle of an element, turned, in canvas coordinates; a pass over many elements
    // passes a shift to look each sheet's place up once.
    Rect _canvasBoundsOfElement(const Element& element, SheetShift* shift = nullptr) const;
    // Moves every alignable element by the measure's target minus its own measure.
    void _align(int code, bool horizontalAxis);
    void _spread(int code, bool horizontalAxis);

    ComicViewDelegate* _document = nullptr;
    std::vector<std::shared_ptr<Element>> _observingElements;
    bool _observingSelection = false;
    bool _replaced = false;
    // While this editor changes the elements itself it recomputes its frame once at the end.
    bool _changingElements = false;
    // The frame while the handles' cursors or pictures are laid out or the size change is
    // published; nothing changes meanwhile.
    mutable std::optional<Rect> _frameForHandles;
};
