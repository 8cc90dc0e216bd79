/*
 * Lets a user work on the single parts inside a compound element, on top of what the element
 * editor does for the whole. Presses and releases choose the selected part, and handle drags then
 * change its frame, angle or smart shape. Mouse points come in as canvas points and are converted
 * to element or part coordinates before a part's geometry is touched. After a drag has changed a
 * part, the element is told through partDidAdjustFrame and the redraw rectangle is recalculated.
 * Selection and bend highlight are weak references, looked up again in the element's part list at
 * use, and a running text edit is committed before the state it depends on changes.
 */
#include "Canvas/CompoundEditor.h"

#include "Canvas/BalloonEditor.h"
#include "Canvas/LetteringEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/TextAsstEditor.h"
#include "Foundation/DWSound.h"
#include "Foundation/DrawingContext.h"
#include "Model/Caption.h"
#include "Model/CompoundElement.h"
#include "Model/ElementContext.h"
#include "Model/TextPart.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/StyleDef.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Pairs a resize handle with the one diagonally or directly across from it, which has to stay in
// place while the first is dragged.
struct PartResizeInfo
{
    int32_t handleID;
    int32_t oppositeID;
};

// Creation, drawing and the handle ID tests all run over this table, so a resize handle missing
// here would not exist for any of them. The pairing is symmetric: if A names B as its opposite, B
// names A.
constexpr PartResizeInfo kPartResizeHandles[] = {
    {CompoundEditor::kPartResizeTopLeft, CompoundEditor::kPartResizeBottomRight},
    {CompoundEditor::kPartResizeTopMiddle, CompoundEditor::kPartResizeBottomMiddle},
    {CompoundEditor::kPartResizeTopRight, CompoundEditor::kPartResizeBottomLeft},
    {CompoundEditor::kPartResizeMiddleRight, CompoundEditor::kPartResizeMiddleLeft},
    {CompoundEditor::kPartResizeBottomRight, CompoundEditor::kPartResizeTopLeft},
    {CompoundEditor::kPartResizeBottomMiddle, CompoundEditor::kPartResizeTopMiddle},
    {CompoundEditor::kPartResizeBottomLeft, CompoundEditor::kPartResizeTopRight},
    {CompoundEditor::kPartResizeMiddleLeft, CompoundEditor::kPartResizeMiddleRight},
};

// The image is loaded on the first call and shared by all editors afterwards. Hit testing takes
// its size from here too, so the knob's drawn size and its clickable size stay equal.
const QImage& smallRotateImage()
{
    static const QImage image = applicationImageNamed(u"handle_rotate_small"_s);
    return image;
}

// Turns a vector about (0, 0); (1, 0) by 90 degrees gives (0, 1). Callers pass the negated angle
// to bring a canvas movement into a rotated coordinate system.
Point rotated(Point p, float degrees)
{
    if (degrees == 0)
        return p;
    const double r = double(degrees) * M_PI / 180.0;
    const double c = std::cos(r), s = std::sin(r);
    return Point(float(p.x * c - p.y * s), float(p.x * s + p.y * c));
}

QRectF toQRect(const Rect& r)
{
    return QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height));
}

}  // namespace

// ============================================================================================
// Lifecycle
// ============================================================================================

CompoundEditor::CompoundEditor(Element* element) : ElementEditor(element)
{
    // The cast stores a CompoundEditor member as a base class member pointer, which is valid
    // because the selector is called on this same object. Drag methods passed this way must keep
    // the signature of EditorHandleOperation.
    setDefaultDragSelector(static_cast<EditorHandleOperation>(&CompoundEditor::dragContentsOfCompound));
    _createPartHandles();
}

CompoundEditor::~CompoundEditor() = default;

// The factories are keyed by the element's class name. Balloon and lettering editors are
// registered from here as well, so one call sets up the whole family.
void CompoundEditor::registerEditors()
{
    const auto make = [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<CompoundEditor>(element);
    };
    registerFactory(u"CompoundElement"_s, make);
    registerFactory(u"Caption"_s, make);
    BalloonEditor::registerEditors();
    LetteringEditor::registerEditors();
}

// A running edit is committed before the base class cleans up, while the element can still take
// the text. The selection is cleared directly and not through setSelectedPart, so no change is
// announced and no redraw is asked for during teardown.
void CompoundEditor::clean()
{
    if (isClean())
        return;
    if (_textAsst)
        _textAsst->commitEdits();
    _selectedPart.reset();
    _selectedPartAddress = nullptr;
    _bilbedPart.reset();
    ElementEditor::clean();
}

bool CompoundEditor::automaticallyNotifiesObserversForKey(const QString& key) const
{
    if (key == u"selectedPart"_s)
        return false;
    return ElementEditor::automaticallyNotifiesObserversForKey(key);
}

void CompoundEditor::setEditingState(int state)
{
    // Text is written back before the state changes, since going idle drops the selection the edit
    // belongs to.
    commitTextEditing();
    ElementEditor::setEditingState(state);
    // Asks for the state actually reached instead of trusting the argument, because the base class
    // has the last word on it.
    if (editingState() == kIdle) {
        setSelectedPart(std::shared_ptr<Part>());
        _bilbedPart.reset();
        _readyForPartClick = false;
    }
}

// ============================================================================================
// Selection and queries
// ============================================================================================

CompoundElement* CompoundEditor::_compoundElement() const
{
    return dynamic_cast<CompoundElement*>(element());
}

// A successful lock is not enough: undo can keep a removed part alive, so the part must also be
// found in the element's current list. The returned pointer shares ownership, so the part outlives
// a removal that happens while the caller holds it.
std::shared_ptr<Part> CompoundEditor::_livePart(const std::weak_ptr<Part>& weak) const
{
    std::shared_ptr<Part> part = weak.lock();
    const CompoundElement* compound = _compoundElement();
    if (!part || !compound)
        return nullptr;
    const PartList& parts = compound->parts();
    return std::find(parts.begin(), parts.end(), part) != parts.end() ? part : nullptr;
}

// The shared pointer is released on return, so the raw pointer is good only as long as something
// else owns the part. Code that may remove the part should hold selectedPartPointer instead.
Part* CompoundEditor::selectedPart() const
{
    return _livePart(_selectedPart).get();
}

std::shared_ptr<Part> CompoundEditor::selectedPartPointer() const
{
    return _livePart(_selectedPart);
}

void CompoundEditor::setSelectedPart(const std::shared_ptr<Part>& part)
{
    // Compares with the stored reference, not with the live part. A part that has already left the
    // element but still exists therefore counts as selected, and clearing it goes through the full
    // announcement.
    if (_selectedPart.lock() == part)
        return;
    {
        // The change object spans both assignments and ends with this block, before the handles
        // are reconfigured. The atomic address is updated together with the weak reference because
        // isEditingPart reads the address alone.
        PropertyChange change(this, u"shape"_s);
        _selectedPart = part;
        _selectedPartAddress = part.get();
    }
    _reconfigureSmartHandles();
    if (ReshapeAsstEditor* reshape = reshapeAssistant())
        reshape->shapeDidChange();
    recalcRedrawRect();
    _postRedraw();
}

// The part must already be owned by a shared pointer, since shared ownership is recovered from the
// object itself. Null clears the selection.
void CompoundEditor::setSelectedPart(Part* part)
{
    setSelectedPart(part ? std::static_pointer_cast<Part>(part->shared_from_this()) : std::shared_ptr<Part>());
}

Part* CompoundEditor::bilbedPart() const
{
    return _livePart(_bilbedPart).get();
}

void CompoundEditor::setBilbedPart(Part* part)
{
    _bilbedPart = part ? std::static_pointer_cast<Part>(part->shared_from_this()) : std::shared_ptr<Part>();
}

void CompoundEditor::_postRedraw()
{
    // Observers of the redraw rectangle repaint it even when it did not change.
    setRedrawRect(redrawRect());
    if (ComicView* v = view())
        v->setNeedsDisplayInRect(boundsOfRectFromEditor(redrawRect(), center()));
}

bool CompoundEditor::_multiPart() const
{
    const CompoundElement* compound = _compoundElement();
    return compound && compound->parts().size() > 1;
}

// The test that switches from the element's smart handle to the part's. In an element with a
// single part it is false, and the element's own smart handle is used.
bool CompoundEditor::_hasSmartPart() const
{
    const Part* part = selectedPart();
    return _multiPart() && part && part->hasSmartShape();
}

Object* CompoundEditor::shape() const
{
    if (_multiPart())
        if (Part* part = selectedPart())
            return part;
    return ElementEditor::shape();
}

Rect CompoundEditor::smartShapeFrame() const
{
    // Goes through shape() so that the frame belongs to the same object the smart handles work on.
    // When shape() answers the element, the cast gives null and the element's frame is used.
    if (const auto* part = dynamic_cast<const Part*>(shape()))
        return part->frame();
    return ElementEditor::smartShapeFrame();
}

std::shared_ptr<Part> CompoundEditor::partUnderPoint(Point canvasPoint) const
{
    const CompoundElement* compound = _compoundElement();
    return compound ? compound->partUnderPoint(convertPointToEditor(canvasPoint)) : nullptr;
}

std::shared_ptr<TextPart> CompoundEditor::textPartUnderPoint(Point canvasPoint) const
{
    return std::dynamic_pointer_cast<TextPart>(partUnderPoint(canvasPoint));
}

// Reads the two atomics and compares addresses, without locking the weak reference or searching
// the part list, which belong to the main thread. Null is never being edited.
bool CompoundEditor::isEditingPart(const Object* part) const
{
    const TextAsstEditor* assistant = _textAsstAddress.load();
    return part && part == _selectedPartAddress.load() && assistant && assistant->isEditingObject(part);
}

AttributedString CompoundEditor::liveText() const
{
    const TextAsstEditor* assistant = _textAsstAddress.load();
    return assistant ? assistant->liveText() : AttributedString();
}

// With a frame origin of (100, 50), the editor point (110, 70) becomes (10, 20) in the element,
// and the part then undoes its own rotation. Without a part the result stays in element
// coordinates. _convertPointFromPart runs the same steps backwards.
Point CompoundEditor::_convertPointToPart(Point editorPoint, const Part* part) const
{
    const Point origin = frame().origin;
    const Point inElement(editorPoint.x - origin.x, editorPoint.y - origin.y);
    return part ? part->convertPointToPart(inElement) : inElement;
}

Point CompoundEditor::_convertPointFromPart(Point partPoint, const Part* part) const
{
    const Point p = part ? part->convertPointFromPart(partPoint) : partPoint;
    const Point origin = frame().origin;
    return Point(p.x + origin.x, p.y + origin.y);
}

// ============================================================================================
// Text editing
// ============================================================================================

std::unique_ptr<TextAsstEditor> CompoundEditor::_makeTextAsst()
{
    return std::make_unique<TextAsstEditor>(this);
}

// Made on demand and not in the constructor, where the virtual _makeTextAsst would not yet reach a
// subclass's version. The address is published after the assistant is fully built.
TextAsstEditor* CompoundEditor::textAsst()
{
    if (!_textAsst) {
        _textAsst = _makeTextAsst();
        _textAsstAddress = _textAsst.get();
    }
    return _textAsst.get();
}

void CompoundEditor::_setTextAsst(std::unique_ptr<TextAsstEditor> assistant)
{
    // Order matters: the old assistant commits while it still exists, then its address is
    // withdrawn before the assignment destroys it, and the new address is published last. Passing
    // null is allowed; textAsst() then makes a fresh one at the next use.
    if (_textAsst)
        _textAsst->commitEdits();
    _textAsstAddress = nullptr;
    _textAsst = std::move(assistant);
    _textAsstAddress = _textAsst.get();
}

bool CompoundEditor::isEditingText() const
{
    return _textAsst && _textAsst->isEditing();
}

int CompoundEditor::_expandableEdgesForTextPart(const TextPart*) const
{
    return kEdgeRight | kEdgeBottom;
}

void CompoundEditor::commitTextEditing()
{
    if (_textAsst && _textAsst->isEditing())
        _textAsst->commitEdits();
}

void CompoundEditor::beginEditingPart(const std::shared_ptr<TextPart>& part)
{
    // A null part or one that is no longer in the element is refused before anything else happens,
    // so a running edit of another part goes on undisturbed.
    if (!part || !_livePart(part))
        return;
    commitTextEditing();
    // Selected first, so the element asks about the right part once the surface is up.
    setSelectedPart(std::static_pointer_cast<Part>(part));
    textAsst()->startEditingText(part, _expandableEdgesForTextPart(part.get()));
    _hideReshapeToolbar();
    // addCursorRects answers differently while text is edited, so the existing rectangles are out
    // of date as soon as the edit starts.
    invalidateCursorRects();
    _postRedraw();
}

void CompoundEditor::beginTextEditingIfApplicable()
{
    const CompoundElement* compound = _compoundElement();
    if (!compound)
        return;
    // Picks the first text part in the order the element reports them; an element without text
    // parts is left as it is.
    const std::vector<std::shared_ptr<TextPart>> texts = compound->textParts();
    if (!texts.empty())
        beginEditingPart(texts.front());
}

void CompoundEditor::elementWillRemovePart(const Object* part)
{
    if (!part)
        return;
    // Must run while the part is still in the element, so the commit has a part to write to. The
    // tests below compare the stored references directly instead of asking _livePart, so they
    // match whether or not the element still lists the part.
    if (_textAsst && _textAsst->isEditing() && _textAsst->editedPart() == part)
        _textAsst->commitEdits();
    if (_selectedPart.lock().get() == part)
        setSelectedPart(std::shared_ptr<Part>());
    if (_bilbedPart.lock().get() == part)
        _bilbedPart.reset();
}

// ============================================================================================
// Handles
// ============================================================================================

bool CompoundEditor::_isPartResizeHandleID(int32_t handleID)
{
    return std::any_of(std::begin(kPartResizeHandles), std::end(kPartResizeHandles),
                       [handleID](const PartResizeInfo& info) { return info.handleID == handleID; });
}

// Covers the resize dots, the rotate knob and the move handle but not kPartSmartHandle, which
// callers have to test separately.
bool CompoundEditor::_isPartHandleID(int32_t handleID)
{
    return _isPartResizeHandleID(handleID) || handleID == kPartRotateHandle || handleID == kPartMoveHandle;
}

int32_t CompoundEditor::_oppositeOfPartResizeHandle(int32_t handleID)
{
    for (const PartResizeInfo& info : kPartResizeHandles)
        if (info.handleID == handleID)
            return info.oppositeID;
    // Zero stands for no opposite; it is what callers get for any ID outside the table.
    return 0;
}

// The handles exist from construction on, whether or not a part is selected. What makes them come
// and go is _rectForHandle, which answers an empty rectangle for those not in use. The move handle
// is not created here although its ID counts as a part handle.
void CompoundEditor::_createPartHandles()
{
    for (const PartResizeInfo& info : kPartResizeHandles) {
        auto handle = std::make_shared<ResizeHandle>(info.handleID, this);
        handle->setOppositeID(info.oppositeID);
        handle->setLevel(1);
        handle->setDragSelector(static_cast<EditorHandleOperation>(&CompoundEditor::dragPartResizeHandle));
        _addHandle(handle);
    }
    auto rotate = std::make_shared<EditorHandle>(kPartRotateHandle, this);
    rotate->setLevel(1);
    rotate->setDragSelector(static_cast<EditorHandleOperation>(&CompoundEditor::dragPartRotateHandle));
    _addHandle(rotate);
    auto smart = std::make_shared<EditorHandle>(kPartSmartHandle, this);
    smart->setLevel(3);
    smart->setDragSelector(static_cast<EditorHandleOperation>(&CompoundEditor::dragSmartPartHandle));
    _addHandle(smart);
}

// Works on the part's unrotated frame, so the caller has to add the rotation, either with
// _convertPointFromPart or through the painter's transform. For a frame at (10, 20) sized 40 by 30
// the bottom right dot is at (50, 50), and the rotate knob at (30, 10), 10 above the top edge.
Point CompoundEditor::_centerOfPartHandle(const EditorHandle* handle) const
{
    const Part* part = selectedPart();
    if (!handle || !part)
        return Point(0, 0);
    const Rect f = part->frame();
    const float x = MinX(f), y = MinY(f), w = f.size.width, h = f.size.height;
    switch (handle->handleID()) {
    case kPartResizeTopLeft: return Point(x, y);
    case kPartResizeTopMiddle: return Point(x + w / 2, y);
    case kPartResizeTopRight: return Point(x + w, y);
    case kPartResizeMiddleRight: return Point(x + w, y + h / 2);
    case kPartResizeBottomRight: return Point(x + w, y + h);
    case kPartResizeBottomMiddle: return Point(x + w / 2, y + h);
    case kPartResizeBottomLeft: return Point(x, y + h);
    case kPartResizeMiddleLeft: return Point(x, y + h / 2);
    case kPartRotateHandle: return Point(x + w / 2, y - kPartRotateHandleDistance);
    case kPartSmartHandle: {
        const SmartShapeAsstEditor* assistant = smartAssistant();
        return assistant ? DWCenterOfRect(assistant->rectForHandle()) : Point(0, 0);
    }
    default: return Point(0, 0);
    }
}

// Gives a handle's rectangle in editor coordinates, or ZeroRect for one that is not available now.
// The rotate knob is tested first because it also passes _isPartHandleID, where it would get the
// size of a dot and the resize conditions.
Rect CompoundEditor::_rectForHandle(const EditorHandle* handle) const
{
    const int32_t id = handle ? handle->handleID() : 0;
    const Part* part = selectedPart();
    // Handle sizes are given in screen pixels and converted through the view, so the handles keep
    // their apparent size at any zoom. Without a view the numbers are used unchanged.
    const auto screen = [this](Size pixels) { return view() ? view()->scaleSizeToScreen(pixels) : pixels; };
    const auto aligned = [this](const Rect& r) { return view() ? view()->roundRect(r) : r; };
    if (id == kPartRotateHandle) {
        if (!part || !part->canRotate())
            return ZeroRect;
        const QImage& image = smallRotateImage();
        const Size size = screen(Size(float(image.width()), float(image.height())));
        return aligned(DWMakeRectFromCenterAndSize(_convertPointFromPart(_centerOfPartHandle(handle), part), size));
    }
    if (id == kPartSmartHandle) {
        if (!_hasSmartPart() || !smartAssistant())
            return ZeroRect;
        const Rect r = smartAssistant()->rectForHandle();
        if (IsEmptyRect(r))
            return ZeroRect;
        // The assistant's rectangle is in part coordinates. Its centre is converted but its size
        // is kept, so the hit area follows a turned part while staying upright itself.
        return aligned(DWMakeRectFromCenterAndSize(_convertPointFromPart(DWCenterOfRect(r), part), r.size));
    }
    if (_isPartHandleID(id)) {
        if (!part || !part->isShapeEditable() || !_multiPart())
            return ZeroRect;
        return aligned(DWMakeRectFromCenterAndSize(_convertPointFromPart(_centerOfPartHandle(handle), part),
                                                   screen(Size(kPartHandleSize, kPartHandleSize))));
    }
    // The element's smart handle steps aside while the selected part shows its own, so the two
    // cannot compete for the same press.
    if (id == kSmartHandle && _hasSmartPart())
        return ZeroRect;
    return ElementEditor::_rectForHandle(handle);
}

EditorHandle* CompoundEditor::_handleUnderPoint(Point editorPoint) const
{
    // No handle can be hit during a text edit, matching drawHandles, which draws none then.
    if (isEditingText())
        return nullptr;
    return ElementEditor::_handleUnderPoint(editorPoint);
}

std::optional<QCursor> CompoundEditor::_cursorForHandle(const EditorHandle* handle) const
{
    const int32_t id = handle ? handle->handleID() : 0;
    const Part* part = selectedPart();
    if (id == kPartRotateHandle && part && part->canRotate())
        return QCursor(Qt::CrossCursor);
    if (id == kPartSmartHandle)
        return QCursor(Qt::CrossCursor);
    if (_isPartHandleID(id) && part && part->canResize())
        return QCursor(Qt::CrossCursor);
    return ElementEditor::_cursorForHandle(handle);
}

// A selected part in a multi-part element switches the handle sets: part handles show, the
// element's own are held back, and the carrousel and reshape handles show in either case. With no
// part selected, part handles stay hidden and the rest is left to the element editor.
bool CompoundEditor::_cursorForHandleShouldBeRevealed(const EditorHandle* handle) const
{
    const int32_t id = handle ? handle->handleID() : 0;
    const bool s = selectedPart() && _multiPart();
    if (_isPartHandleID(id) || id == kPartSmartHandle)
        return s;
    if (id == kCarrouselHandle || id == kReshapeHandle)
        return s || ElementEditor::_cursorForHandleShouldBeRevealed(handle);
    return !s && ElementEditor::_cursorForHandleShouldBeRevealed(handle);
}

DWSound* CompoundEditor::_soundForHandle(const EditorHandle* handle)
{
    const int32_t id = handle ? handle->handleID() : 0;
    if (id == kPartRotateHandle)
        return rotateSound().get();
    if (id == kPartSmartHandle || id == kPartMoveHandle)
        return nullptr;
    return ElementEditor::_soundForHandle(handle);
}

void CompoundEditor::addCursorRects()
{
    if (isEditingText()) {
        if (ComicView* v = view()) {
            static const QImage image = applicationImageNamed(u"CursorOK"_s);
            const QCursor cursor = image.isNull() ? QCursor(Qt::IBeamCursor) : QCursor(QPixmap::fromImage(image), 0, 0);
            // During an edit the whole view gets one cursor, because a single press reaching this
            // editor anywhere ends the edit. If the image cannot be loaded, the I-beam is used.
            _addCursorRect(v->bounds(), cursor);
        }
        return;
    }
    ElementEditor::addCursorRects();
}

Rect CompoundEditor::calcRedrawRect() const
{
    Rect rect = ElementEditor::calcRedrawRect();
    if (!selectedPart() || !_multiPart())
        return rect;
    // Part handles can lie outside the element, such as the rotate knob above the top edge, and
    // would leave traces if their areas were not included. Unavailable handles are skipped by
    // their empty rectangle. The negative inset grows a rectangle by 1 on every side, so 5 by 5
    // counts as 7 by 7.
    for (const auto& entry : handles())
        if (_isPartHandleID(entry.first) || entry.first == kPartSmartHandle) {
            const Rect r = _rectForHandle(entry.second.get());
            if (!IsEmptyRect(r))
                rect = UnionRect(rect, InsetRect(r, -1, -1));
        }
    return rect;
}

// ============================================================================================
// Drawing
// ============================================================================================

void CompoundEditor::drawHandles(QPainter& painter)
{
    if (isEditingText())
        return;
    const CompoundElement* compound = _compoundElement();
    // With a part selected the element shows just its button handles, unless solo mode asks for
    // the full set.
    if ((compound && compound->soloMode()) || !selectedPart())
        ElementEditor::drawHandles(painter);
    else
        drawButtonsHandles(painter);
    if (!selectedPart() || !_multiPart())
        return;
    PaintingStateSaver saver(painter);
    const Point origin = frame().origin;
    // Moves the painter from editor to element coordinates, which _drawPartHandles expects. The
    // saver undoes the shift on return.
    painter.translate(qreal(origin.x), qreal(origin.y));
    _drawPartHandles(painter);
}

void CompoundEditor::_drawPartHandles(QPainter& painter)
{
    const Part* part = selectedPart();
    if (!part)
        return;
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turns the painter about the part's centre, so the unrotated positions from
    // _centerOfPartHandle land where _rectForHandle finds the handles. The final argument combines
    // the rotation with the current transform; replacing it would lose the shift to the frame
    // origin.
    if (const float a = part->angle(); a != 0)
        painter.setTransform(transformToRotateByDegrees(a, part->center()).toQTransform(), true);
    const auto screen = [this](Size pixels) { return view() ? view()->scaleSizeToScreen(pixels) : pixels; };
    if (part->canResize()) {
        // The top left dot answers for the whole set: when it is not to be revealed, nothing
        // further is drawn for this part.
        if (!_imageForHandleShouldBeRevealed(_editorHandleWithID(kPartResizeTopLeft)))
            return;
        const Size dot = screen(Size(kPartHandleSize, kPartHandleSize));
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 0, 0));
        for (const PartResizeInfo& info : kPartResizeHandles)
            painter.drawEllipse(toQRect(DWMakeRectFromCenterAndSize(_centerOfPartHandle(_editorHandleWithID(info.handleID)), dot)));
    }
    if (part->canRotate()) {
        const QImage& image = smallRotateImage();
        if (!image.isNull()) {
            const Size size = screen(Size(float(image.width()), float(image.height())));
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setOpacity(1.0);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(toQRect(DWMakeRectFromCenterAndSize(_centerOfPartHandle(_editorHandleWithID(kPartRotateHandle)), size)),
                              image);
        }
    }
    if (_hasSmartPart() && _editorHandleWithID(kPartSmartHandle) && smartAssistant()) {
        const Rect r = smartAssistant()->rectForHandle();
        if (!IsEmptyRect(r)) {
            painter.setBrush(Qt::white);
            // A pen of width 0 is cosmetic in Qt: the outline stays one pixel wide at any scale.
            painter.setPen(QPen(Qt::black, 0));
            painter.drawEllipse(toQRect(r));
        }
    }
}

// ============================================================================================
// Mouse and keys
// ============================================================================================

bool CompoundEditor::processMouseDownAtPoint(Point point, const CanvasEvent& event)
{
    // A double click is consumed even when there is no text part under it, so it does not go on to
    // select or drag.
    if (event.clickCount == 2) {
        if (const std::shared_ptr<TextPart> text = textPartUnderPoint(point))
            beginEditingPart(text);
        return true;
    }
    // A press that ends an edit does nothing more; selecting or dragging takes another press.
    if (isEditingText()) {
        commitTextEditing();
        invalidateCursorRects();
        return true;
    }
    return ElementEditor::processMouseDownAtPoint(point, event);
}

bool CompoundEditor::processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    // Once a part is selected, the press itself moves the selection, so a drag that follows
    // already acts on the part under the pointer. Pressing where there is no part deselects.
    // Option or a handle leaves the selection alone.
    if (selectedPart() && !handle && !event.option()) {
        const std::shared_ptr<Part> under = partUnderPoint(point);
        setSelectedPart(under);
        setBilbedPart(under.get());
    }
    // The bend hook may move the point, so it gets a copy, and the element editor receives the
    // moved one. The part move handle bypasses the hook and is dragged as usual.
    Point handedOn = point;
    if (!(handle && handle->handleID() == kPartMoveHandle))
        if (_bendModeMouseDown(handedOn, handle, event))
            return true;
    return ElementEditor::processMouseDownAtPoint(handedOn, handle, event);
}

bool CompoundEditor::processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    // The release may delete the part the press found, and with the last reference to it the
    // element's undo keeps alive; the editor stays for the whole of it.
    const std::shared_ptr<Object> keepSelf = shared_from_this();
    if (!receivedDragEvent()) {
        const int mode = _reshapeMode();
        // The first click on the element merely arms part selection, and the next one selects the
        // part under it. Going idle disarms it again. Clone mode skips this step and acts on the
        // first click.
        if (!_readyForPartClick && mode != kReshapeModeClonePart) {
            _readyForPartClick = true;
        } else if (!handle && !event.option()) {
            const std::shared_ptr<Part> under = partUnderPoint(point);
            setSelectedPart(under);
            setBilbedPart(under.get());
            // The commands run after the selection has moved to the clicked part. A delete click
            // with no part under it finds an empty selection and deletes nothing.
            if (mode == kReshapeModeClonePart)
                _cloneSelectedPart();
            else if (mode == kReshapeModeDeletePart)
                _deleteSelectedPart();
        }
    }
    // Done at every release, after a drag as well as a click, so a bend parameter does not carry
    // over to the next press.
    _resetBilbParameter();
    return ElementEditor::processMouseUpAtPoint(point, handle, event);
}

bool CompoundEditor::processKeyDown(const CanvasEvent& event)
{
    const char16_t c = event.firstCharacter();
    if (c == CanvasEvent::EnterCharacter) {
        editShapePart();
        return true;
    }
    if (c == CanvasEvent::DeleteCharacter || c == CanvasEvent::DeleteFunctionKey
        || c == CanvasEvent::DeleteCharFunctionKey) {
        // The shared pointer keeps the part alive while the element deletes it. Option is
        // required: without it, or with no part selected, the key goes on to the element editor.
        // On a locked element the part stays, but the selection is still cleared and the key
        // consumed.
        const std::shared_ptr<Part> part = selectedPartPointer();
        if (event.option() && part) {
            if (CompoundElement* compound = _compoundElement(); compound && !locked())
                compound->deletePart(part);
            setSelectedPart(std::shared_ptr<Part>());
            recalcRedrawRect();
            return true;
        }
    }
    return ElementEditor::processKeyDown(event);
}

bool CompoundEditor::_adjustBilbParameter()
{
    // Accepts whatever bend parameter was found; subclasses can override this to decide otherwise.
    return true;
}

// ============================================================================================
// Drags
// ============================================================================================

bool CompoundEditor::dragContentsOfCompound(EditorHandle* handle, Point point, const CanvasEvent& event)
{
    const Part* part = selectedPart();
    // Without a movable part selected in a multi-part element, the drag moves the whole element in
    // the usual way.
    if (!(_multiPart() && part && part->canMove()))
        return dragContentsOfElement(handle, point, event);
    // Parts follow the pointer itself: no guide or grid snapping.
    const Point previous = previousDragPoint().value_or(point);
    // The first event of a drag has no previous point and so gives a movement of zero. Recording
    // the point afterwards makes each later event count from the one before it.
    _moveContentsByDelta(Point(point.x - previous.x, point.y - previous.y), point);
    setPreviousDragPoint(point);
    return true;
}

void CompoundEditor::_moveContentsByDelta(Point delta, std::optional<Point> atPoint)
{
    if (locked())
        return;
    CompoundElement* compound = _compoundElement();
    Part* part = selectedPart();
    // Repeats the test of the drag method because this override can also be called directly; the
    // fallback then moves the element.
    if (!(compound && _multiPart() && part && part->canMove())) {
        ElementEditor::_moveContentsByDelta(delta, atPoint);
        return;
    }
    if (delta.x == 0 && delta.y == 0)
        return;
    // Into element coordinates; adjustPart subtracts its offset.
    const Point d = rotated(delta, -(angle() + contextAngle()));
    // With the element turned 90 degrees, a canvas movement of (10, 0) gives d = (0, -10).
    // adjustPart receives (0, 10) and subtracts it, so the part moves by (0, -10) inside the
    // element, which shows as (10, 0) on the canvas. The part's own angle is left out because its
    // frame lies in element coordinates.
    compound->adjustPart(part, Point(-d.x, -d.y));
    compound->partDidAdjustFrame(part);
    recalcRedrawRect();
}

// A corner moves two edges and a middle handle one. The moving edge stops 5 short of the fixed one
// instead of crossing it: for x from 0 to 40, dragging the left edge by 50 gives min(50, 35) = 35
// and a width of 5. Sides therefore never turn negative.
Rect CompoundEditor::_resizePartRect(const Rect& rect, Point d, const EditorHandle* handle) const
{
    const int32_t id = handle ? handle->handleID() : 0;
    const bool left = id == kPartResizeTopLeft || id == kPartResizeMiddleLeft || id == kPartResizeBottomLeft;
    const bool right = id == kPartResizeTopRight || id == kPartResizeMiddleRight || id == kPartResizeBottomRight;
    const bool top = id == kPartResizeTopLeft || id == kPartResizeTopMiddle || id == kPartResizeTopRight;
    const bool bottom = id == kPartResizeBottomLeft || id == kPartResizeBottomMiddle || id == kPartResizeBottomRight;
    float x0 = MinX(rect), y0 = MinY(rect), x1 = MaxX(rect), y1 = MaxY(rect);
    if (left)
        x0 = std::min(x0 + d.x, x1 - kMinimumPartSize);
    if (right)
        x1 = std::max(x1 + d.x, x0 + kMinimumPartSize);
    if (top)
        y0 = std::min(y0 + d.y, y1 - kMinimumPartSize);
    if (bottom)
        y1 = std::max(y1 + d.y, y0 + kMinimumPartSize);
    return Rect(x0, y0, x1 - x0, y1 - y0);
}

bool CompoundEditor::dragPartResizeHandle(EditorHandle* handle, Point point, const CanvasEvent&)
{
    CompoundElement* compound = _compoundElement();
    Part* part = selectedPart();
    // Returns true even when nothing can be resized, so the drag is consumed and does not fall
    // through to other handling.
    if (!compound || !part || locked() || !part->canResize() || !handle)
        return true;
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    const Point previous = previousDragPoint().value_or(point);
    const Point delta(point.x - previous.x, point.y - previous.y);
    const EditorHandle* opposite = _editorHandleWithID(_oppositeOfPartResizeHandle(handle->handleID()));
    // The opposite handle's position in element coordinates has to be taken before the frame
    // changes, as it is the reference for the correction below.
    const Point anchor = part->convertPointFromPart(_centerOfPartHandle(opposite));
    // Unlike a move, a resize also undoes the part's own angle, because the edges are shifted
    // along the sides of the unrotated frame.
    const Point d = rotated(delta, -(part->angle() + angle() + contextAngle()));
    Rect r = _resizePartRect(part->frame(), d, handle);
    part->setFrame(r);
    // The part turns about its centre, which moved: the opposite handle stays on the page.
    const Point moved = part->convertPointFromPart(_centerOfPartHandle(opposite));
    // Take a 40 by 20 part at (0, 0), turned 180 degrees, widened by 10 at its right edge. Its
    // middle left handle shows at (40, 10) before and at (50, 10) after, since the centre went
    // from x = 20 to 25. The correction of -10 moves the origin to (-10, 0) and the handle back to
    // (40, 10).
    if (moved != anchor) {
        r.origin.x += anchor.x - moved.x;
        r.origin.y += anchor.y - moved.y;
        part->setFrame(r);
    }
    setPreviousDragPoint(point);
    compound->partDidAdjustFrame(part);
    recalcRedrawRect();
    return true;
}

// The cast to int cuts toward zero, so with stepping 44 becomes 30 and -44 becomes -30; it does
// not round to the nearest step.
float CompoundEditor::_partAngleForPoint(Point partCenter, Point elementPoint, bool stepped)
{
    float a = DWAngleBetweenPoints(partCenter, elementPoint);
    if (stepped)
        a = float(int(a / 15.0f)) * 15.0f;
    return a;
}

bool CompoundEditor::dragPartRotateHandle(EditorHandle*, Point point, const CanvasEvent& event)
{
    CompoundElement* compound = _compoundElement();
    Part* part = selectedPart();
    if (!compound || !part || locked() || !part->canRotate())
        return true;
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Rotating);
    const Point e = convertPointToEditor(point);
    const Point origin = frame().origin;
    // The angle comes from the part's centre and the current pointer position, not from added-up
    // movements, so errors do not build up over a drag. Both points must be in element
    // coordinates, hence the subtraction of the frame origin.
    part->setAngle(_partAngleForPoint(part->center(), Point(e.x - origin.x, e.y - origin.y), event.shift()));
    setPreviousDragPoint(point);
    compound->partDidAdjustFrame(part);
    recalcRedrawRect();
    return true;
}

bool CompoundEditor::dragSmartPartHandle(EditorHandle*, Point point, const CanvasEvent& event)
{
    CompoundElement* compound = _compoundElement();
    Part* part = selectedPart();
    if (!compound || !part || locked() || !smartAssistant())
        return true;
    // The assistant works in part coordinates, so the canvas point goes through editor and element
    // coordinates first. The element is refitted and repainted whatever the assistant answers; its
    // answer is just passed on.
    const bool handled = smartAssistant()->dragHandleToPoint(_convertPointToPart(convertPointToEditor(point), part), event);
    compound->partDidAdjustFrame(part);
    recalcRedrawRect();
    _postRedraw();
    return handled;
}

// ============================================================================================
// Part commands
// ============================================================================================

void CompoundEditor::editShapePart()
{
    CompoundElement* compound = _compoundElement();
    ComicView* v = view();
    ComicViewDelegate* delegate = v ? v->delegate() : nullptr;
    if (!compound || !delegate)
        return;
    Part* part = selectedPart();
    // Parts are counted by their runtime class. In an element with two balloon parts and one text
    // part, a selected balloon part opens the palette for itself, while the text part leads to the
    // element's palette unless it has been bent.
    if (part && (compound->countPartsOfClass(*part->metaObject()) > 1 || part->isBILBed())) {
        delegate->openResourcePaletteForPart(compound, part, StyleShapeID, part->resourceTypeForKey(StyleShapeID));
        return;
    }
    delegate->openResourcePaletteForElement(compound, nullptr, StyleShapeID, compound->resourceTypeForKey(StyleShapeID));
}

void CompoundEditor::_cloneSelectedPart()
{
    ComicView* v = view();
    // The view's delegate does the work and is handed the element, not the selected part. Without
    // a view or a delegate nothing happens.
    if (ComicViewDelegate* delegate = v ? v->delegate() : nullptr; delegate && element())
        delegate->addPartToCompoundElement(element());
}

void CompoundEditor::_deleteSelectedPart()
{
    // The part is taken before the selection is cleared, since afterwards there would be nothing
    // left to delete. On a locked element the selection is still dropped but the part stays.
    const std::shared_ptr<Part> part = selectedPartPointer();
    setSelectedPart(std::shared_ptr<Part>());
    if (CompoundElement* compound = _compoundElement(); compound && part && !locked())
        compound->deletePart(part);
    recalcRedrawRect();
}

int CompoundEditor::_reshapeMode() const
{
    // Without a reshape assistant the mode counts as plain selecting, so clicks neither clone nor
    // delete.
    return reshapeAssistant() ? reshapeAssistant()->mode() : ReshapeAsstEditor::kSelectMode;
}

void CompoundEditor::_hideReshapeToolbar()
{
    if (ReshapeAsstEditor* reshape = reshapeAssistant())
        reshape->hideToolbarIfVisible();
}

// First half of a frame change: the parts are fitted to the new frame and the size they actually
// need is remembered for _didChangeElementFrameToRect. The flag marks that size as valid and stays
// false if there is no compound element.
void CompoundEditor::_willChangeElementFrameToRect(const Rect& rect)
{
    _hasAdjustedSize = false;
    if (CompoundElement* compound = _compoundElement()) {
        _adjustedSize = compound->adjustPartsToNewFrame(rect);
        _hasAdjustedSize = true;
    }
}

void CompoundEditor::_didChangeElementFrameToRect(const Rect& rect)
{
    // If 200 by 100 was requested but the parts answered 200 by 120, the element is set to 200 by
    // 120 at the requested origin. An equal size needs no second setFrame. The base class is still
    // given the rectangle originally requested.
    if (_hasAdjustedSize && _adjustedSize != rect.size)
        if (Element* e = element())
            e->setFrame(Rect(rect.origin, _adjustedSize));
    _hasAdjustedSize = false;
    ElementEditor::_didChangeElementFrameToRect(rect);
}

REGISTER_OBJECT_TYPE(CompoundEditor);
