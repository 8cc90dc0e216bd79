/*
 * Ties one model element to the canvas: it places and draws the element's handles and turns drags
 * on them into a new frame, angle, shape or container. Handles are placed in the element's
 * unturned frame, and convertPointToEditor and convertPointFromEditor pass between that frame and
 * the canvas. A drag writes to the element, whose observed keys then call back to renew the redraw
 * rectangle, the tracking area and the cursor rectangles. Without a view, handle sizes fall back
 * to one unit per pixel. The release clears what a drag leaves behind: drop mark, drawing state,
 * bend parameter and aspect ratio.
 */
#include "Canvas/ElementEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/CompoundEditor.h"
#include "Canvas/PanelEditor.h"
#include "Canvas/ComicViewDelegate.h"
#include "Foundation/Cursor+DWAdditions.h"
#include "Foundation/DWSound.h"
#include "Foundation/DrawingContext.h"
#include "Foundation/Object+DWAdditions.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/GroupElement.h"
#include "Model/Part.h"
#include "Model/Sheet.h"
#include "Palettes/StyleCarrousel.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One list serves both adding and removing the observer, so the two stay matched when a key is
// added here.
const QString kObservedKeys[] = {u"frame"_s, u"angle"_s, u"locked"_s, u"shape_shapeID"_s};


// The container whose coordinates differ from the sheet's. Null for an element lying directly on
// the sheet, for one without a context and for a null element; callers then leave out the
// container's conversion.
const ElementContext* innerContext(const Element* element)
{
    const ElementContext* context = element ? element->context() : nullptr;
    return context && !context->isSheet() ? context : nullptr;
}

}  // namespace

// ============================================================================================
// Lifecycle
// ============================================================================================

ElementEditor::ElementEditor(Element* element) : Editor(element)
{
    // Drags without an operation of their own move the element. A call through the cast pointer is
    // defined only on an object that really is an ElementEditor, which holds for this one.
    setDefaultDragSelector(static_cast<EditorHandleOperation>(&ElementEditor::dragContentsOfElement));
    ElementEditor::_createHandles();
    _startObserving();
    _smartAsst = std::make_unique<SmartShapeAsstEditor>(this);
    _reshapeAsst = std::make_unique<ReshapeAsstEditor>(this);
    // Comes after the assistant is made: with _smartAsst still null, no smart handle would be
    // wanted and none would be added.
    _reconfigureSmartHandles();
}

ElementEditor::~ElementEditor()
{
    _stopObserving();
    QObject::disconnect(_scaleConnection);
    // The element may be going away with this editor: the tool bar closes without asking either.
    if (_reshapeAsst) {
        _reshapeAsst->_forgetEditor();
        _reshapeAsst->hideToolbarIfVisible();
    }
}

GroupEditor::GroupEditor(Element* element) : ElementEditor(element)
{
    // The base constructor has already done this once, but virtual calls made there resolve to
    // ElementEditor. The second pass lets an override in this class decide whether the reshape
    // button stays.
    _reconfigureReshapeHandle();
}

// Factories are looked up by the element's class name. The call goes on to the compound and panel
// editors, so a caller needs only this one to have them registered too.
void ElementEditor::registerEditors()
{
    registerFactory(u"Element"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<ElementEditor>(element);
    });
    registerFactory(u"GroupElement"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<GroupEditor>(element);
    });
    CompoundEditor::registerEditors();
    PanelEditor::registerEditors();
}

// Refuses two keys that stand for passing editor state, the place under the pointer and a cached
// sound. The base class decides about the other keys.
bool ElementEditor::shouldObserve(const QString& key)
{
    if (key == u"bilbParameter"_s || key == u"rotateSound"_s)
        return false;
    return Editor::shouldObserve(key);
}
REGISTER_SHOULD_OBSERVE(ElementEditor);

// The _observing flag keeps registration single: a second call adds nothing, and _stopObserving
// then has exactly one registration per key to take back.
void ElementEditor::_startObserving()
{
    Element* e = element();
    if (!e || _observing)
        return;
    for (const QString& key : kObservedKeys)
        e->addObserver(this, key);
    _observing = true;
}

// Reached from both clean() and the destructor. The flag makes the second call do nothing, so no
// key is removed twice.
void ElementEditor::_stopObserving()
{
    Element* e = element();
    if (!e || !_observing)
        return;
    for (const QString& key : kObservedKeys)
        e->removeObserver(this, key);
    _observing = false;
}

// Takes the observer off while element() still answers, before the base class cleans up its own
// part. A second call returns at once.
void ElementEditor::clean()
{
    if (isClean())
        return;
    _stopObserving();
    if (_reshapeAsst)
        _reshapeAsst->hideToolbarIfVisible();
    Editor::clean();
}

void ElementEditor::setView(ComicView* view)
{
    // The tool bar lives on the canvas it was opened on.
    if (view != this->view() && _reshapeAsst)
        _reshapeAsst->hideToolbarIfVisible();
    // The old canvas's zoom signal is dropped before the switch. Setting null therefore leaves no
    // connection, and setting the same view again leaves one rather than two.
    QObject::disconnect(_scaleConnection);
    Editor::setView(view);
    if (view)
        _scaleConnection = connect(view, &RZZoomView::scaleChanged, this, &ElementEditor::_screenScaleDidChange);
    recalcRedrawRect();
    updateTrackingArea();
    if (view) {
        _screenScaleDidChange();
        // An element coming back (undo, redo) may be selected again before it is back on the
        // canvas: its handles, drawn beyond the element, are shown only by this redraw.
        if (editingState() != kIdle)
            view->setNeedsDisplayInRect(boundsOfRectFromEditor(redrawRect(), center()));
    }
}

void ElementEditor::_screenScaleDidChange()
{
    // Handles keep their size on screen: their areas and cursor rectangles change with the zoom.
    if (!view())
        return;
    invalidateCursorRects();
    recalcRedrawRect();
}

void ElementEditor::setEditingState(int state)
{
    // Compared before the base call, since afterwards the two states would be equal and the redraw
    // below would never run.
    const bool changed = state != editingState();
    Editor::setEditingState(state);
    if (state == kIdle && _reshapeAsst)
        _reshapeAsst->hideToolbarIfVisible();
    if (changed) {
        recalcRedrawRect();
        updateTrackingArea();
        if (ComicView* v = view())
            v->setNeedsDisplayInRect(boundsOfRectFromEditor(redrawRect(), center()));
    }
}

void ElementEditor::comicWillRemoveElement()
{
    // Going idle comes first, while view() still answers, so that the change of state can ask the
    // canvas for a redraw. After setView(nullptr) that request would be skipped.
    setEditingState(kIdle);
    setView(nullptr);
}

Element* ElementEditor::elementSelectedByClickOnPoint(Point, Editor*, const CanvasEvent&)
{
    return element();
}

// An editor without an element counts as unlocked, so callers that go on to use the element test
// it for null as well.
bool ElementEditor::locked() const
{
    return element() && element()->locked();
}

void ElementEditor::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                           void* context)
{
    if (object == element()) {
        // A new shape may gain or lose its smart handle. That is settled before the geometry is
        // renewed below, so the new rectangles are worked out with the right set of handles.
        if (keyPath == u"shape_shapeID"_s)
            _reconfigureSmartHandles();
        updateFrameFromContents();
        return;
    }
    Editor::observeValueForKeyPath(keyPath, object, change, context);
}

void ElementEditor::updateFrameFromContents()
{
    recalcRedrawRect();
    updateTrackingArea();
    invalidateCursorRects();
}

// ============================================================================================
// Geometry
// ============================================================================================

Rect ElementEditor::frame() const
{
    return element() ? element()->frame() : ZeroRect;
}

float ElementEditor::angle() const
{
    return element() ? element()->angle() : 0;
}

float ElementEditor::contextAngle() const
{
    const ElementContext* context = innerContext(element());
    return context ? context->globalAngle() : 0;
}

float ElementEditor::minWidth() const
{
    return element() ? element()->minWidth() : Editor::minWidth();
}

float ElementEditor::minHeight() const
{
    return element() ? element()->minHeight() : Editor::minHeight();
}

float ElementEditor::maxWidth() const
{
    return element() ? element()->maxWidth() : Editor::maxWidth();
}

float ElementEditor::maxHeight() const
{
    return element() ? element()->maxHeight() : Editor::maxHeight();
}

// The upright canvas rectangle around the turned element, so it can be larger than the frame: 100
// by 100 turned by 45 degrees gives about 141 by 141.
Rect ElementEditor::contentsBounds() const
{
    return boundsOfRectFromEditor(frame(), center());
}

// Goes from canvas to sheet, then to the container, then undoes the element's own turn, leaving
// out a step that does not apply. Only the turn is undone at the end: the result keeps the
// container's origin, so it can be compared with frame() directly.
Point ElementEditor::convertPointToEditor(Point point) const
{
    const Element* e = element();
    if (!e)
        return point;
    Point p = point;
    if (view() && e->sheet())
        p = view()->convertPointToSheet(p, e->sheet());
    if (const ElementContext* context = innerContext(e))
        p = context->convertPointFromSheetToContext(p);
    return e->convertPoint(p);
}

// The same steps as convertPointToEditor in the opposite order. The two must change together, or
// handles would be drawn in one place and found in another.
Point ElementEditor::convertPointFromEditor(Point point) const
{
    const Element* e = element();
    if (!e)
        return point;
    Point p = point;
    if (const float a = e->angle(); a != 0)
        p = transformToRotateByDegrees(a, e->center()).transformPoint(p);
    if (const ElementContext* context = innerContext(e))
        p = context->convertPointFromContextToSheet(p);
    if (view() && e->sheet())
        p = view()->convertPointFromSheet(p, e->sheet());
    return p;
}

Rect ElementEditor::boundsOfRectFromEditor(const Rect& rect, Point) const
{
    const Point corners[] = {Point(MinX(rect), MinY(rect)), Point(MaxX(rect), MinY(rect)),
                             Point(MaxX(rect), MaxY(rect)), Point(MinX(rect), MaxY(rect))};
    // The limits start far outside so that the first corner replaces them. All four corners are
    // converted because under a turn any of them can be the outermost one.
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const Point& corner : corners) {
        const Point p = convertPointFromEditor(corner);
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    return Rect(left, top, right - left, bottom - top);
}

bool ElementEditor::containsPoint(Point editorPoint) const
{
    // Back into the container, then the element's own outline test with a 5-point tolerance.
    const Element* e = element();
    if (!e)
        return false;
    const Point p = e->angle() != 0 ? transformToRotateByDegrees(e->angle(), e->center()).transformPoint(editorPoint)
                                    : editorPoint;
    return e->containsPoint(p, 5.0f);
}

Rect ElementEditor::calcRedrawRect() const
{
    // The frame, its handles and the rotate knob above it.
    Rect rect = Editor::calcRedrawRect();
    // One screen pixel in the editor's units, added above and below the rectangle of each handle
    // listed here. Handles missing from the table are passed over.
    const float grow = view() ? view()->scaleSizeToScreen(Size(1, 1)).height : 1.0f;
    for (int32_t id : {kRotateHandle, kRepositionerHandle, kCarrouselHandle, kReshapeHandle})
        if (const EditorHandle* handle = _editorHandleWithID(id)) {
            Rect r = _rectForHandle(handle);
            r.origin.y -= grow;
            r.size.height += 2 * grow;
            rect = UnionRect(rect, r);
        }
    return rect;
}

bool ElementEditor::_shouldAddTrackingArea() const
{
    // Only the focused element reveals its handles on mouse-over.
    const Element* e = element();
    Comic* comic = e ? e->comic() : nullptr;
    // An element that belongs to no comic has no focus to ask about and gets its tracking area
    // regardless.
    return e && (!comic || comic->elementIsFocused(const_cast<Element*>(e)));
}

bool ElementEditor::isPointOnRevealedHandle(Point canvasPoint) const
{
    return isRevealing() && pointOnHandle(canvasPoint);
}

bool ElementEditor::shouldPreserveAspectRatioDuringResize() const
{
    return element() && element()->maintainAspectRatio();
}

// ============================================================================================
// Handles
// ============================================================================================

namespace {

// Loaded on the first call and shared by the editors from then on. A null picture is left out when
// the handles are drawn.
const QImage& rotateImage()
{
    static const QImage image = applicationImageNamed(u"handle_rotate"_s);
    return image;
}

const QImage& moveImage()
{
    static const QImage image = applicationImageNamed(u"handle_move"_s);
    return image;
}

const QImage& shapeChooserImage()
{
    static const QImage image = applicationImageNamed(u"handle_shapechooser"_s);
    return image;
}

// A button's action is a plain function, so the editor arrives as the button's target. The cast
// gives null for a missing target or one of another class, and the press then does nothing.
void openCarrouselOf(QObject* target, EditorHandle*)
{
    if (auto* editor = qobject_cast<ElementEditor*>(target))
        editor->openCarrousel();
}

void showReshapeToolbarOf(QObject* target, EditorHandle*)
{
    if (auto* editor = qobject_cast<ElementEditor*>(target))
        editor->showReshapeToolbar();
}

}  // namespace

// The knob and the mover need a drag operation bound here. The button gets its drag and release
// operations from its own constructor and needs only a target and an action. The target is this
// editor, which the handle does not own.
void ElementEditor::_createHandles()
{
    auto knob = std::make_shared<EditorHandle>(kRotateHandle, this);
    knob->setDragSelector(static_cast<EditorHandleOperation>(&ElementEditor::dragRotateHandle));
    _addHandle(knob);
    auto mover = std::make_shared<EditorHandle>(kRepositionerHandle, this);
    mover->setDragSelector(static_cast<EditorHandleOperation>(&ElementEditor::dragRepositionerHandle));
    _addHandle(mover);
    auto carrousel = std::make_shared<ButtonHandle>(kCarrouselHandle, this);
    carrousel->setTarget(this);
    carrousel->setAction(&openCarrouselOf);
    _addHandle(carrousel);
    _reconfigureReshapeHandle();
}

// Brings the table in line with _hasReshapeHandle, whether the button has to be added or taken
// out. Calling it again changes nothing once the two agree.
void ElementEditor::_reconfigureReshapeHandle()
{
    const bool wanted = _hasReshapeHandle();
    EditorHandle* present = _editorHandleWithID(kReshapeHandle);
    if (wanted && !present) {
        auto reshape = std::make_shared<ButtonHandle>(kReshapeHandle, this);
        reshape->setTarget(this);
        reshape->setAction(&showReshapeToolbarOf);
        _addHandle(reshape);
    } else if (!wanted && present) {
        // The table is copied, changed and put back whole. It owns its handles, so the pointer in
        // present must not be used after setHandles.
        auto table = handles();
        table.erase(kReshapeHandle);
        setHandles(std::move(table));
        recalcRedrawRect();
    }
}

void ElementEditor::showReshapeToolbar()
{
    if (locked() || !_reshapeAsst)
        return;
    _reshapeAsst->displayToolbarIfNeeded();
}

// Centres are in the element's unturned frame, with y growing downwards. Distances from the frame
// are given in screen pixels and converted by px, so a handle keeps the same distance on screen at
// any zoom.
Point ElementEditor::_centerOfHandle(const EditorHandle* handle) const
{
    if (!handle)
        return Point(0, 0);
    const Rect f = frame();
    const auto px = [this](float pixels) { return view() ? view()->scaleSizeToScreen(Size(pixels, 0)).width : pixels; };
    switch (handle->handleID()) {
    case kRotateHandle: return Point(MidX(f), MinY(f) - px(kRotateHandleDistance));
    case kRepositionerHandle: return Point(MidX(f), MaxY(f) + px(kRepositionerDistance));
    case kSmartHandle: return _smartAsst ? DWCenterOfRect(_smartAsst->rectForHandle()) : Point(0, 0);
    case kCarrouselHandle: {
        // The button hangs outside the top left corner, measured from the centre of the resize
        // handle there. With a 20-pixel button and an offset of 4, its centre lies 14 pixels to
        // the left and 14 above.
        const Rect corner = Editor::_rectForHandle(_editorHandleWithID(kResizeTopLeft));
        const Size size = StyleCarrousel::handleSize();
        return Point(MidX(corner) - px(size.width / 2 + kButtonOffset), MidY(corner) - px(size.height / 2 + kButtonOffset));
    }
    case kReshapeHandle: {
        // The counterpart at the bottom left corner: the same distance to the left, but downwards
        // instead of upwards.
        const Rect corner = Editor::_rectForHandle(_editorHandleWithID(kResizeBottomLeft));
        const Size size(float(shapeChooserImage().width()), float(shapeChooserImage().height()));
        return Point(MidX(corner) - px(size.width / 2 + kButtonOffset), MidY(corner) + px(size.height / 2 + kButtonOffset));
    }
    default: return Editor::_centerOfHandle(handle);
    }
}

// Most handles have a fixed size in pixels, scaled for the zoom and laid around _centerOfHandle.
// The smart handle goes the other way: the assistant gives its rectangle and _centerOfHandle takes
// the centre from that, so its case returns before the centre is asked for.
Rect ElementEditor::_rectForHandle(const EditorHandle* handle) const
{
    Size pixels;
    switch (handle ? handle->handleID() : 0) {
    case kRotateHandle: pixels = Size(float(rotateImage().width()), float(rotateImage().height())); break;
    case kRepositionerHandle: pixels = Size(kRepositionerSize, kRepositionerSize); break;
    case kCarrouselHandle: pixels = StyleCarrousel::handleSize(); break;
    case kReshapeHandle: pixels = Size(float(shapeChooserImage().width()), float(shapeChooserImage().height())); break;
    case kSmartHandle: return _smartAsst ? _smartAsst->rectForHandle() : ZeroRect;
    default: return Editor::_rectForHandle(handle);
    }
    const Size size = view() ? view()->scaleSizeToScreen(pixels) : pixels;
    return DWMakeRectFromCenterAndSize(_centerOfHandle(handle), size);
}

std::optional<QCursor> ElementEditor::_cursorForHandle(const EditorHandle* handle) const
{
    if (locked())
        return std::nullopt;
    const int32_t id = handle ? handle->handleID() : 0;
    if (id == kRotateHandle || id == kRepositionerHandle)
        return QCursor(Qt::OpenHandCursor);
    if (id == kCarrouselHandle || id == kReshapeHandle)
        return std::nullopt;
    // An empty rectangle leaves the pointer nothing to be over, so the handle then has no cursor
    // either.
    if (id == kSmartHandle)
        return IsEmptyRect(_rectForHandle(handle)) ? std::nullopt : std::optional<QCursor>(QCursor(Qt::CrossCursor));
    return Editor::_cursorForHandle(handle);
}

std::optional<QCursor> ElementEditor::_dragCursorForHandle(const EditorHandle* handle) const
{
    const int32_t id = handle ? handle->handleID() : 0;
    if (!locked() && (id == kRotateHandle || id == kRepositionerHandle))
        return QCursor(Qt::ClosedHandCursor);
    return Editor::_dragCursorForHandle(handle);
}

bool ElementEditor::_cursorForHandleShouldBeRevealed(const EditorHandle* handle) const
{
    if (locked())
        return false;
    // The rotate knob and the carrousel button answer in every state.
    const int32_t id = handle ? handle->handleID() : 0;
    if (id == kRotateHandle || id == kCarrouselHandle)
        return true;
    return Editor::_cursorForHandleShouldBeRevealed(handle);
}

bool ElementEditor::_imageForHandleShouldBeRevealed(const EditorHandle* handle) const
{
    // A locked element shows only its (locked) resize handles.
    if (locked() && handle && !_isResizeHandle(handle->handleID()))
        return false;
    return Editor::_imageForHandleShouldBeRevealed(handle);
}

// Made on first need, set looping and paused at once, so that it is ready to be resumed. If no
// sound is found the member stays null and the next call looks again.
std::shared_ptr<DWSound> ElementEditor::rotateSound()
{
    if (!_rotateSound) {
        _rotateSound = DWSound::soundNamed(u"rotate"_s);
        if (_rotateSound) {
            _rotateSound->loop();
            _rotateSound->pause();
        }
    }
    return _rotateSound;
}

DWSound* ElementEditor::_soundForHandle(const EditorHandle* handle)
{
    const int32_t id = handle ? handle->handleID() : 0;
    // The bare pointer stays valid because _rotateSound keeps its own reference to the sound.
    if (id == kRotateHandle)
        return rotateSound().get();
    if (id == kRepositionerHandle)
        return moveSound().get();
    if (id == kCarrouselHandle || id == kReshapeHandle || id == kSmartHandle)
        return nullptr;
    return Editor::_soundForHandle(handle);
}

Object* ElementEditor::shape() const
{
    return element();
}

bool ElementEditor::hasSmartShape() const
{
    // shape() is typed as a plain Object, and Element and Part each have their own query, so both
    // types are tried. Anything else, null included, counts as having no smart shape.
    const Object* s = shape();
    if (const auto* e = dynamic_cast<const Element*>(s))
        return e->hasSmartShape();
    if (const auto* part = dynamic_cast<const Part*>(s))
        return part->hasSmartShape();
    return false;
}

Rect ElementEditor::smartShapeFrame() const
{
    const auto* s = dynamic_cast<const StyledObject*>(shape());
    return s ? s->frame() : ZeroRect;
}

bool ElementEditor::smartShapeHasVarieties() const
{
    return hasSmartShape() && _smartAsst && _smartAsst->shapeHasVarieties();
}

// Adds or removes the smart handle so that the table matches what the assistant offers for the
// present shape.
void ElementEditor::_reconfigureSmartHandles()
{
    const bool wanted = _smartAsst && _smartAsst->wantsToProvideAssistance();
    EditorHandle* present = _editorHandleWithID(kSmartHandle);
    if (wanted && !present) {
        auto handle = std::make_shared<EditorHandle>(kSmartHandle, this);
        // Above the buttons at level 2 and the plain handles at level 0, so where they overlap the
        // smart handle gets the press.
        handle->setLevel(3);
        handle->setDragSelector(static_cast<EditorHandleOperation>(&ElementEditor::dragSmartHandle));
        _addHandle(handle);
    } else if (!wanted && present) {
        auto table = handles();
        table.erase(kSmartHandle);
        setHandles(std::move(table));
    }
    // Renewed even when the table stays as it was, because another smart shape may have its handle
    // in another place.
    invalidateCursorRects();
}

// The assistant works in the element's unturned frame, so the pointer is converted first. On a
// locked element the drag counts as handled and changes nothing.
bool ElementEditor::dragSmartHandle(EditorHandle*, Point point, const CanvasEvent& event)
{
    if (locked() || !_smartAsst)
        return true;
    const bool handled = _smartAsst->dragHandleToPoint(convertPointToEditor(point), event);
    if (view())
        view()->setNeedsDisplayInRect(boundsOfRectFromEditor(redrawRect(), center()));
    return handled;
}

void ElementEditor::openCarrousel()
{
    if (locked() || !view() || !view()->delegate() || !element())
        return;
    view()->delegate()->openStyleCarrouselForElement(element());
}

// ============================================================================================
// Drawing
// ============================================================================================

void ElementEditor::draw(QPainter& painter)
{
    if (!element())
        return;
    PaintingStateSaver saver(painter);
    // The painter comes in the sheet's coordinates: into the container's, then the element's turn.
    if (const ElementContext* context = innerContext(element())) {
        // Three converted points give the whole matrix: the differences from the origin are its
        // axes, the origin its shift. For an unturned container at (50, 20) the points are (50,
        // 20), (51, 20) and (50, 21), which gives 1, 0, 0, 1, 50, 20. This works because the
        // conversion keeps straight lines and proportions.
        const Point o = context->convertPointFromContextToSheet(Point(0, 0));
        const Point x = context->convertPointFromContextToSheet(Point(1, 0));
        const Point y = context->convertPointFromContextToSheet(Point(0, 1));
        painter.setTransform(QTransform(qreal(x.x - o.x), qreal(x.y - o.y), qreal(y.x - o.x), qreal(y.y - o.y),
                                        qreal(o.x), qreal(o.y)),
                             true);
    }
    if (const float a = angle(); a != 0) {
        // Qt applies the transform set last to a point first: the element's turn, then the
        // container's, then what the painter came with. That is the order of
        // convertPointFromEditor, and it lets the handles below be drawn with their unturned
        // rectangles.
        const AffineTransform t = transformToRotateByDegrees(a, center());
        const Point o = t.transformPoint(Point(0, 0)), x = t.transformPoint(Point(1, 0)),
                    y = t.transformPoint(Point(0, 1));
        painter.setTransform(QTransform(qreal(x.x - o.x), qreal(x.y - o.y), qreal(y.x - o.x), qreal(y.y - o.y),
                                        qreal(o.x), qreal(o.y)),
                             true);
    }
    drawHandles(painter);
    drawBILB(painter);
}

// Later pictures cover earlier ones: knob and mover, then the buttons, the resize handles, and
// last the smart handle, which also comes first in the hit test.
void ElementEditor::drawHandles(QPainter& painter)
{
    const auto drawInto = [&painter](const QImage& picture, const Rect& rect) {
        if (!picture.isNull())
            painter.drawImage(QRectF(qreal(MinX(rect)), qreal(MinY(rect)), qreal(rect.size.width), qreal(rect.size.height)),
                              picture);
    };
    if (isEditing() && !locked()) {
        // Ends with this block, so the multiply mode and the low opacity do not reach the buttons
        // drawn next.
        PaintingStateSaver saver(painter);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawInto(rotateImage(), _rectForHandle(_editorHandleWithID(kRotateHandle)));
        const EditorHandle* mover = _editorHandleWithID(kRepositionerHandle);
        drawInto(moveImage(), _rectForHandle(mover));
        if (mover && mover->mouseInside()) {
            // The same picture goes over itself at 20 percent in multiply mode, which darkens its
            // painted parts and leaves the transparent ones alone. A grey of 0.5 becomes 0.8 * 0.5
            // + 0.2 * 0.25 = 0.45.
            painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            painter.setOpacity(0.2);
            drawInto(moveImage(), _rectForHandle(mover));
        }
    }
    drawButtonsHandles(painter);
    _drawResizeHandles(painter);
    if (isEditing() && !locked())
        if (const EditorHandle* smart = _editorHandleWithID(kSmartHandle)) {
            const Rect r = _rectForHandle(smart);
            if (!IsEmptyRect(r)) {
                PaintingStateSaver saver(painter);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setBrush(Qt::white);
                // A pen of width 0 is one device pixel wide at any zoom.
                painter.setPen(QPen(Qt::black, 0));
                painter.drawEllipse(QRectF(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height)));
            }
        }
}

void ElementEditor::drawButtonsHandles(QPainter& painter)
{
    if (!isEditing() || locked())
        return;
    const EditorHandle* carrousel = _editorHandleWithID(kCarrouselHandle);
    if (!carrousel)
        return;
    const float scale = view() ? view()->screenScale() : 1.0f;
    // Two screen pixels in canvas units: 1 at a scale of 2. A scale that is not positive counts as
    // 1, which avoids a division by zero.
    const float sink = 2 / (scale > 0 ? scale : 1);
    StyleCarrousel::drawHandleInRect(painter, _rectForHandle(carrousel), carrousel->mouseInside(), Size(0, sink));
    const EditorHandle* reshape = _editorHandleWithID(kReshapeHandle);
    if (!reshape || shapeChooserImage().isNull())
        return;
    // A pressed button sinks and darkens.
    Rect r = _rectForHandle(reshape);
    if (reshape->mouseInside())
        r.origin.y += sink;
    const QRectF target(qreal(MinX(r)), qreal(MinY(r)), qreal(r.size.width), qreal(r.size.height));
    PaintingStateSaver saver(painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, shapeChooserImage());
    if (reshape->mouseInside()) {
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setOpacity(0.2);
        painter.drawImage(target, shapeChooserImage());
    }
}

QImage ElementEditor::_resizeHandleImage() const
{
    static const QImage lockedImage = applicationImageNamed(u"editor-resize-handle-locked"_s);
    return locked() ? lockedImage : Editor::_resizeHandleImage();
}

// ============================================================================================
// Drags
// ============================================================================================

bool ElementEditor::processKeyDown(const CanvasEvent& event)
{
    // Escape leaves the point editing of the outline and its tool bar.
    if (event.firstCharacter() == CanvasEvent::EscapeCharacter && _reshapeAsst && _reshapeAsst->toolbarVisible()) {
        _reshapeAsst->hideToolbarIfVisible();
        return true;
    }
    // Tested after Escape, so the tool bar can be closed on a locked element too. Other keys are
    // then left unhandled.
    if (locked())
        return false;
    return Editor::processKeyDown(event);
}

// The direction from the element's centre to the pointer, clockwise from straight up, in the
// container's coordinates, so a turned container does not add its own angle. It is taken afresh
// from the pointer at each step, so rounding does not add up during a drag.
float ElementEditor::_angleForPointer(Point canvasPoint, bool stepped) const
{
    const Element* e = element();
    if (!e)
        return 0;
    // The pointer in the container, unturned: convertPointToEditor less the element's own turn.
    const Point inEditor = convertPointToEditor(canvasPoint);
    const float a = e->angle();
    const Point c = e->center();
    const Point p = a != 0 ? transformToRotateByDegrees(a, c).transformPoint(inEditor) : inEditor;
    const double dx = double(p.x) - c.x, dy = double(p.y) - c.y;
    // A pointer exactly on the centre has no direction, so the element keeps its angle.
    if (dx == 0 && dy == 0)
        return a;
    // The knob sits straight above the centre at angle 0 and turns with the element.
    double degrees = std::atan2(dx, -dy) * 180.0 / M_PI;
    // A pointer to the right of the centre gives 90 and one below it 180, but one to the left
    // gives -90, which becomes 270 here.
    if (degrees < 0)
        degrees += 360.0;
    // Steps round down, not to the nearest: with a step of 15, an angle of 44 becomes 30.
    if (stepped)
        degrees = std::floor(degrees / double(kRotationStep)) * double(kRotationStep);
    // A tiny negative angle plus 360 can come out as 360 itself, which is written as 0.
    return float(degrees >= 360.0 ? degrees - 360.0 : degrees);
}

bool ElementEditor::dragRotateHandle(EditorHandle*, Point point, const CanvasEvent& event)
{
    Element* e = element();
    if (!e || locked())
        return true;
    // Stays in force from step to step until processMouseUpAtPoint sets it back to NoInteraction.
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Rotating);
    const float next = _angleForPointer(point, event.shift());
    // With Shift held, many drag steps fall within one step of the angle. Leaving an equal angle
    // alone spares the element and its observers those changes.
    if (next != e->angle())
        e->setAngle(next);
    setPreviousDragPoint(point);
    return true;
}

// The ordinary move, followed by marking the container under the pointer. The mark is set only if
// something moved and the element is one that may go into a panel.
bool ElementEditor::dragContentsOfElement(EditorHandle* handle, Point point, const CanvasEvent& event)
{
    const bool moved = dragContentsFromHandle(handle, point, event);
    Element* e = element();
    if (moved && e && !locked() && e->panelizable() && view())
        _markDropTarget(view()->contextAtPointInView(point), e->sheet());
    return moved;
}

// Leaves at most one mark among the sheet's own elements: marks on containers other than the given
// one are cleared first. A null context clears them all, as the release does. The sheet itself is
// never marked, and a flag is written only when it changes.
void ElementEditor::_markDropTarget(ElementContext* context, Sheet* sheet)
{
    if (sheet)
        for (const std::shared_ptr<Element>& child : sheet->elements())
            if (auto* container = dynamic_cast<ElementContext*>(child.get());
                container && container != context && container->dropTarget())
                container->setDropTarget(false);
    if (context && !context->isSheet() && !context->dropTarget())
        context->setDropTarget(true);
}

// Moves the element within its present container where it can, so that it may overhang a panel's
// edge without leaving the panel. Otherwise it falls back on _moveElement, as a drag of the
// contents does.
bool ElementEditor::dragRepositionerHandle(EditorHandle*, Point point, const CanvasEvent&)
{
    Element* e = element();
    if (!e || locked() || !view())
        return true;
    const Point d = _computeDragDeltaOfRect(contentsBounds(), point);
    const Point q = previousDragPoint().value_or(point);
    // The stored point advances by the delta used, not to the pointer. From 100, with the pointer
    // at 107 and a snapped delta of 5, it becomes 105, and the 2 left over remain between it and
    // the pointer for the next step.
    setPreviousDragPoint(Point(q.x + d.x, q.y + d.y));
    ElementContext* context = e->context();
    const ElementContext* inner = innerContext(e);
    // Frames are in the container's coordinates, so the canvas delta is turned back by the
    // container's angle. It is turned about (0, 0) because it is a distance, not a place: in a
    // container turned by 90 degrees, (10, 0) becomes (0, -10).
    const Point turned = inner ? transformToRotateByDegrees(-inner->globalAngle(), Point(0, 0)).transformPoint(d) : d;
    const Point a = view()->adjustProposedDelta(turned, e);
    Rect f = e->frame();
    f.origin.x += a.x;
    f.origin.y += a.y;
    // The proposed frame in sheet coordinates, where it can be compared with the frames of the
    // containers.
    Rect s = f;
    if (inner)
        s.origin = inner->convertPointFromContextToSheet(f.origin);
    const Point c = e->sheet() ? view()->convertPointFromSheet(DWCenterOfRect(s), e->sheet()) : DWCenterOfRect(s);
    const Rect k = context ? context->frame() : ZeroRect;
    ElementContext* under = view()->contextAtPointInView(c);
    // ZeroRect cannot contain the frame, so over the bare sheet, or for an element that may not go
    // into a panel, the overlap with the present container decides alone.
    const Rect nf = (!e->panelizable() || !under || under->isSheet()) ? ZeroRect : under->frame();
    // The element stays put in its container as long as it still overlaps it and does not lie
    // wholly inside the container under its centre. That one may be its present container too, in
    // which case the general move below does the work.
    if (IntersectsRect(s, k) && !ContainsRect(nf, s)) {
        e->setFrameOrigin(f.origin);
        // The followers take the adjusted delta, the same as the element, so their distances to it
        // do not change.
        for (const std::shared_ptr<Element>& follower : attractedElements()) {
            const Rect ff = follower->frame();
            follower->setFrameOrigin(Point(ff.origin.x + a.x, ff.origin.y + a.y));
        }
    } else {
        _moveElement(e, d, point, true);
    }
    recalcRedrawRect();
    return true;
}

void ElementEditor::_moveContentsByDelta(Point delta, std::optional<Point> atPoint)
{
    if (!element() || locked() || (delta.x == 0 && delta.y == 0))
        return;
    // Whether the move may put the element into a panel depends on the element, unlike the call in
    // dragRepositionerHandle, which passes true.
    _moveElement(element(), delta, atPoint, element()->panelizable());
    recalcRedrawRect();
}

// Works out a new frame without touching the element; d is in the element's unturned frame. The
// order counts: the aspect ratio corrects the free resize, growth about the centre doubles the
// corrected change, and the shift for a turned element needs the final size.
Rect ElementEditor::_resizedFrame(Point d, const EditorHandle* handle, bool preserveAspectRatio,
                                  bool aroundCenter) const
{
    const Rect before = frame();
    Rect r = _resizeElementRect(before, d, handle);
    const int32_t id = handle ? handle->handleID() : 0;
    const bool left = id == kResizeTopLeft || id == kResizeMiddleLeft || id == kResizeBottomLeft;
    const bool top = id == kResizeTopLeft || id == kResizeTopMiddle || id == kResizeTopRight;
    if (preserveAspectRatio && originalAspectRatio() > 0) {
        r = _rectFromRect(r, originalAspectRatio(), handle, d);
        // The ratio changes the size but the side opposite the dragged one must stay. For a left
        // handle on a frame from 10 to 110 that shrinks to a width of 60, the origin goes to 50,
        // so the right edge is still at 110. The top works alike.
        if (left)
            r.origin.x = MaxX(before) - r.size.width;
        if (top)
            r.origin.y = MaxY(before) - r.size.height;
    }
    if (aroundCenter) {
        // Both sides move: the growth on the dragged side again on the other.
        const float w = std::max(minWidth(), before.size.width + 2 * (r.size.width - before.size.width));
        const float h = std::max(minHeight(), before.size.height + 2 * (r.size.height - before.size.height));
        r = DWMakeRectFromCenterAndSize(DWCenterOfRect(before), Size(w, h));
    }
    r.size.width = std::min(r.size.width, maxWidth());
    r.size.height = std::min(r.size.height, maxHeight());
    if (aroundCenter || angle() == 0)
        return r;
    // A turned element turns about its centre, which moves with the resize: shift the new frame
    // so the opposite handle stays where it is on screen.
    const EditorHandle* opposite = _editorHandleWithID(_oppositeOfResizeHandle(id));
    if (!opposite)
        return r;
    // Where the opposite handle's point lies in the container once the given frame is turned about
    // its own centre.
    const auto anchorOf = [&](const Rect& f) {
        const Point c = DWCenterOfRect(f);
        Point p(c);
        switch (opposite->handleID()) {
        case kResizeTopLeft: p = Point(MinX(f), MinY(f)); break;
        case kResizeTopMiddle: p = Point(MidX(f), MinY(f)); break;
        case kResizeTopRight: p = Point(MaxX(f), MinY(f)); break;
        case kResizeMiddleRight: p = Point(MaxX(f), MidY(f)); break;
        case kResizeBottomRight: p = Point(MaxX(f), MaxY(f)); break;
        case kResizeBottomMiddle: p = Point(MidX(f), MaxY(f)); break;
        case kResizeBottomLeft: p = Point(MinX(f), MaxY(f)); break;
        case kResizeMiddleLeft: p = Point(MinX(f), MidY(f)); break;
        default: break;
        }
        return transformToRotateByDegrees(angle(), c).transformPoint(p);
    };
    // For a 100 by 100 frame at (0, 0) turned by 90 degrees and widened by 20 from its right
    // handle, the left middle was at (50, 0). With the width at 120 the centre moves to (60, 50)
    // and that point to (60, -10). Shifting the origin by (-10, 10) brings it back to (50, 0).
    const Point was = anchorOf(before), now = anchorOf(r);
    r.origin.x += was.x - now.x;
    r.origin.y += was.y - now.y;
    return r;
}

void ElementEditor::_resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle,
                                           bool preserveAspectRatio, bool aroundCenter)
{
    Element* e = element();
    if (!e || locked() || !handle)
        return;
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::Resizing);
    // The canvas delta in the element's unturned frame.
    const Point from(newPoint.x - delta.x, newPoint.y - delta.y);
    // Both ends of the step are converted and then subtracted, because converting the delta as if
    // it were a point would mix in the origins. For an element on the sheet turned by 90 degrees,
    // a drag of 10 straight down becomes (10, 0) and changes the width.
    const Point a = convertPointToEditor(from), b = convertPointToEditor(newPoint);
    // Taken at the first step of a resize and kept until the release sets it back to 0. Measuring
    // it again at each step would let rounding errors build up.
    if (originalAspectRatio() <= 0)
        setOriginalAspectRatio(aspectRatio());
    const Rect r = _resizedFrame(Point(b.x - a.x, b.y - a.y), handle, preserveAspectRatio, aroundCenter);
    if (EqualRects(r, frame()) || _elementWouldBeUnreachable(r))
        return;
    // The two calls enclose the change: at the first the element still has its old frame, at the
    // second it has the new one.
    _willChangeElementFrameToRect(r);
    e->setFrame(r);
    _didChangeElementFrameToRect(r);
}

void ElementEditor::_willChangeElementFrameToRect(const Rect&) {}

void ElementEditor::_didChangeElementFrameToRect(const Rect&)
{
    recalcRedrawRect();
}

bool ElementEditor::_elementWouldBeUnreachable(const Rect& rect) const
{
    // Inside a panel the element must keep some part over the panel, or no click finds it again.
    const Element* e = element();
    const ElementContext* context = e ? e->context() : nullptr;
    if (!context || !context->isPanel())
        return false;
    const Size k = context->frame().size;
    // The rectangle is in the panel's coordinates, whose origin is the panel's corner. In a panel
    // 200 wide, a left edge at 191 is accepted and one at 192 refused; a right edge at 4 is
    // accepted and one at 3 refused.
    return MaxX(rect) < 4 || MaxY(rect) < 4 || MinX(rect) >= k.width - 8 || MinY(rect) >= k.height - 8;
}

// Finishes a drag that brought a photo into a panel by asking whether it should go there. Other
// elements, and photos that did not change container during the drag, are left alone.
void ElementEditor::_settlePhotoDrop(Point point)
{
    Element* e = element();
    ElementContext* panel = e ? e->context() : nullptr;
    if (!e || !e->isImage() || !panel || !panel->isPanel() || !contextChangedDuringDrag() || !view())
        return;
    // If the question leaves this value as it is, no position was given and the photo keeps its
    // place in the panel's order.
    int index = 0x7FFFFFFF;
    if (view()->userAcceptsDropOfImage(e, panel, &index)) {
        if (index != 0x7FFFFFFF)
            panel->moveElement(e, index);
        const Rect f = e->frame();
        const Size k = panel->frame().size;
        // Being too large in one direction is enough: a photo of 300 by 100 is fitted into a panel
        // of 200 by 200. One that is no larger than the panel keeps its frame.
        if (f.size.width > k.width || f.size.height > k.height)
            e->setFrame(DWFitRectInRect(f, Rect(Point(0, 0), k), true));
        return;
    }
    // Declined: the photo goes from the panel to its sheet in one move, alive and in place on
    // the page (deleting it first would tear down the element and this editor with it).
    if (Sheet* sheet = panel->sheet()) {
        // Its centre keeps its place on the page.
        const Rect f = e->frame();
        // Worked out before the move, while the frame is still in the panel's coordinates. The
        // centre is converted rather than the origin, so the photo does not shift when the panel
        // is turned.
        const Rect onPage = DWMakeRectFromCenterAndSize(panel->convertPointFromContextToSheet(DWCenterOfRect(f)), f.size);
        view()->convertElement(e, sheet, point);
        // The page frame is set only if the photo really arrived on the sheet; in another
        // container its coordinates would mean another place.
        if (e->context() == sheet)
            e->setFrame(onPage);
    }
}

bool ElementEditor::processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event)
{
    // The editor and its element stay alive through a question asked of the user here.
    const std::shared_ptr<Object> keepSelf = shared_from_this();
    const std::shared_ptr<Object> keepElement = element() ? element()->shared_from_this() : nullptr;
    if (Element* e = element()) {
        // Clears the drop mark before the question, so that no panel stays marked while the user
        // is answering.
        _markDropTarget(nullptr, e->sheet());
        _settlePhotoDrop(point);
    }
    // Back to full quality: an element drawn fast during the drag is drawn again.
    DrawingContext::sharedDrawingContext()->setState(DrawingContext::NoInteraction);
    // The element is fetched again rather than kept from above, and the drawing state is already
    // reset, so the redraw asked for here no longer counts as part of a drag.
    if (Element* e = element(); e && e->fastRedraw())
        e->dirtyContent();
    // A value of 0 or more would make processMouseDraggedAtPoint treat a drag as bending the
    // outline.
    setBilbParameter(-1);
    const bool handled = Editor::processMouseUpAtPoint(point, handle, event);
    // Only after the base class has handled the release. With 0 here, the next resize measures the
    // ratio anew.
    setOriginalAspectRatio(0);
    if (EditorHost* host = _host())
        host->clearGuideLines();
    return handled;
}

REGISTER_OBJECT_TYPE(ElementEditor);
REGISTER_OBJECT_TYPE(GroupEditor);
