/*
 * Supplies the behaviour an editor on the canvas inherits: state and view changes, handles with
 * their hit testing, cursors and drawing, and the sounds of a drag. Handle positions start from
 * frame(), pass through _centerOfHandle and _rectForHandle, and serve clicks, cursor rectangles
 * and drawing alike, so overriding frame() moves them together. Much of the geometry is a neutral
 * default, such as zero rectangles and unchanged points, for derived editors to replace. The view
 * is the shared link to the canvas: without it, requests to the host are skipped. Changes of view,
 * state or handles must be followed by invalidateCursorRects, as the cursor rectangles depend on
 * them.
 */
#include "Canvas/Editor.h"

#include "Canvas/ComicView.h"
#include "Foundation/Cursor+DWAdditions.h"
#include "Foundation/DWSound.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Bundle.h"
#include "Platform/Core/Log.h"
#include "Platform/Drawing/PaintingState.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QPainter>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One row per resize handle, the single source for which IDs are resize handles, what lies
// opposite and how the cursor points.
struct ResizeHandleInfo
{
    int32_t handleID;
    int32_t oppositeID;
    // Degrees clockwise from the top edge of an unturned editor: top 0, right 90, bottom 180, left
    // 270.
    float cursorBaseAngle;
};

// The pairs must stay mutual: if one row names another as its opposite, that row has to name the
// first. Opposite rows differ by 180 degrees.
constexpr ResizeHandleInfo kResizeHandles[] = {
    {Editor::kResizeTopLeft, Editor::kResizeBottomRight, 315},
    {Editor::kResizeTopMiddle, Editor::kResizeBottomMiddle, 0},
    {Editor::kResizeTopRight, Editor::kResizeBottomLeft, 45},
    {Editor::kResizeMiddleRight, Editor::kResizeMiddleLeft, 90},
    {Editor::kResizeBottomRight, Editor::kResizeTopLeft, 135},
    {Editor::kResizeBottomMiddle, Editor::kResizeTopMiddle, 180},
    {Editor::kResizeBottomLeft, Editor::kResizeTopRight, 225},
    {Editor::kResizeMiddleLeft, Editor::kResizeMiddleRight, 270},
};

// Null means the ID is no resize handle, which _isResizeHandle relies on. The result points into
// the constant table and stays valid.
const ResizeHandleInfo* resizeHandleInfo(int32_t handleID)
{
    for (const ResizeHandleInfo& info : kResizeHandles)
        if (info.handleID == handleID)
            return &info;
    return nullptr;
}

// Left and top edges inside, right and bottom edges outside (y grows downwards).
bool pointInFlippedRect(Point p, const Rect& r)
{
    return p.x >= MinX(r) && p.x < MaxX(r) && p.y >= MinY(r) && p.y < MaxY(r);
}


const QString& editingStateKey()
{
    static const QString key = u"editingState"_s;
    return key;
}

}  // namespace

// ============================================================================================
// Lifecycle and state
// ============================================================================================

Editor::Editor(Element* element) : EditorServices(element)
{
    // Binds the defaults that a press falls back on: drag the contents, start tracking on the
    // press, do nothing on the release.
    _resetDragPoints();
    _defaultDragSelector = &Editor::dragContentsFromHandle;
    _defaultMouseDownSelector = &Editor::trackMouseFromHandle;
    _defaultMouseUpSelector = &Editor::doNothing;
    // Virtual calls don't reach derived classes during construction, so the name is qualified to
    // say so. A derived editor has to add its own handles in its own constructor.
    Editor::_createHandles();
}

Editor::~Editor()
{
    // The host was given this editor as the area's owner, so the area must go before the editor
    // does.
    if (_view && _trackingArea)
        if (EditorHost* host = _host())
            host->removeTrackingArea(_trackingArea);
    // The sound loops, so it would play on after the editor is gone.
    if (_activeSound)
        _activeSound->pause();
}

// Keys that may not be observed: mostly passing state of a drag, the sounds and the view.
bool Editor::shouldObserve(const QString& key)
{
    static const QStringList refused{u"activeSound"_s,        u"attractedElements"_s, u"contextChangedDuringDrag"_s,
                                     u"guideDragging"_s,      u"moveSound"_s,         u"originalAspectRatio"_s,
                                     u"previousDragPoint"_s, u"resizeSound"_s,        u"view"_s};
    return !refused.contains(key);
}
REGISTER_SHOULD_OBSERVE(Editor);

// These two keys send no automatic notices; the base class decides about the others.
bool Editor::automaticallyNotifiesObserversForKey(const QString& key) const
{
    if (key == u"view"_s || key == u"previousDragPoint"_s)
        return false;
    return EditorServices::automaticallyNotifiesObserversForKey(key);
}

// Takes the editor off its view for good. The flag makes a second call harmless.
void Editor::clean()
{
    if (_clean)
        return;
    _clean = true;
    // Has to come before the view is cleared, because the host is reached through the view.
    if (_view && _trackingArea)
        if (EditorHost* host = _host())
            host->removeTrackingArea(_trackingArea);
    // Zero means no area, so setView below doesn't remove it a second time.
    _trackingArea = 0;
    setView(nullptr);
    EditorServices::clean();
}

// The view seen as its host interface; null without a view or if the view doesn't implement it.
// Callers test the result each time.
EditorHost* Editor::_host() const
{
    return dynamic_cast<EditorHost*>(_view.data());
}

void Editor::setView(ComicView* view)
{
    // The area belongs to the old view's host, so it is given back before _view changes. No area
    // is made for the new view here; updateTrackingArea does that.
    if (view != _view && _trackingArea) {
        if (EditorHost* host = _host())
            host->removeTrackingArea(_trackingArea);
        _trackingArea = 0;
    }
    _view = view;
    invalidateCursorRects();
}

void Editor::setEditingState(int state)
{
    {
        // The inner block ends the change before the cursor rectangles are invalidated, so
        // observers have been told by then.
        PropertyChange change(this, editingStateKey());
        _editingState = state;
    }
    // By default handles have cursors only while editing, so a change of state adds or removes
    // their rectangles.
    invalidateCursorRects();
}

void Editor::editorWillBeReplaced()
{
    invalidateCursorRects();
}

QString Editor::description() const
{
    return u"%1: frame = %2"_s.arg(className(), StringFromRect(frame()));
}

// ============================================================================================
// Geometry
// ============================================================================================

Rect Editor::frame() const
{
    // An empty default. Centre, ratio, redraw rectangle and handle positions all derive from it,
    // so a derived editor overrides this one first.
    return ZeroRect;
}

Point Editor::center() const
{
    return DWCenterOfRect(frame());
}

float Editor::aspectRatio() const
{
    // Width over height: 200 by 100 gives 2. The frame needs a height other than zero.
    const Rect f = frame();
    return f.size.width / f.size.height;
}

// Degrees. Together with contextAngle it gives the turn on the screen, used for cursors and for
// keeping handle pictures upright.
float Editor::angle() const
{
    return 0;
}

float Editor::contextAngle() const
{
    return 0;
}

float Editor::minWidth() const
{
    return kMinimumSize;
}

float Editor::minHeight() const
{
    return kMinimumSize;
}

float Editor::maxWidth() const
{
    return kMaximumSize;
}

float Editor::maxHeight() const
{
    return kMaximumSize;
}

Rect Editor::contentsBounds() const
{
    return ZeroRect;
}

// Editor and canvas coordinates are the same here. An override needs a matching
// convertPointFromEditor that undoes it, or hits and drawing drift apart.
Point Editor::convertPointToEditor(Point point) const
{
    return point;
}

Point Editor::convertPointFromEditor(Point point) const
{
    return point;
}

// The canvas rectangle for an editor rectangle. The second argument, ignored here, is the point an
// override can turn about; callers in this class pass the editor's centre for parts such as
// handles.
Rect Editor::boundsOfRectFromEditor(const Rect& rect, Point) const
{
    return rect;
}

Rect Editor::boundsOfRectFromEditor(const Rect& rect) const
{
    // Without a given pivot the rectangle's own centre is used, which suits a whole frame but not
    // a handle beside it.
    return boundsOfRectFromEditor(rect, DWCenterOfRect(rect));
}

// ============================================================================================
// Redraw rectangle and tracking area
// ============================================================================================

void Editor::setRedrawRect(const Rect& rect)
{
    PropertyChange change(this, u"redrawRect"_s);
    _redrawRect = rect;
}

Rect Editor::calcRedrawRect() const
{
    // The margin is scaled by the view, so it keeps its size on the screen at any zoom.
    const Size margin = _view ? _view->scaleSizeToScreen(Size(kRedrawMargin, kRedrawMargin))
                              : Size(kRedrawMargin, kRedrawMargin);
    // A negative inset enlarges: a margin of 10 turns a width of 100 into 120.
    return InsetRect(frame(), -margin.width, -margin.height);
}

void Editor::recalcRedrawRect()
{
    const Rect rect = calcRedrawRect();
    // Equal rectangles are skipped, so observers hear only of real changes.
    if (!EqualRects(rect, _redrawRect))
        setRedrawRect(rect);
}

void Editor::updateTrackingArea()
{
    EditorHost* host = _host();
    if (!host)
        return;
    // The old area goes first, so the editor has at most one. This comes before the question
    // below, so an editor that no longer wants an area loses the one it had.
    if (_trackingArea) {
        host->removeTrackingArea(_trackingArea);
        _trackingArea = 0;
    }
    if (!_shouldAddTrackingArea())
        return;
    // Covers the redraw rectangle, which includes the margin around the frame, turned about the
    // editor's centre.
    _trackingArea = host->addTrackingArea(boundsOfRectFromEditor(_redrawRect, center()), this,
                                          TrackingAreaOption::MouseEnteredAndExited | TrackingAreaOption::MouseMoved |
                                              TrackingAreaOption::ActiveInKeyWindow);
}

bool Editor::_shouldAddTrackingArea() const
{
    return true;
}

void Editor::mouseEntered(const CanvasEvent&)
{
    // Only an idle editor starts revealing; one being edited isn't disturbed by the pointer
    // passing over it.
    if (_editingState == kIdle && wantsRevealing())
        setEditingState(kRevealing);
}

void Editor::mouseExited(const CanvasEvent&)
{
    // Leaves only the state that mouseEntered set, so editing goes on when the pointer leaves.
    if (_editingState == kRevealing)
        setEditingState(kIdle);
}

void Editor::mouseMoved(const CanvasEvent&) {}

bool Editor::wantsRevealing() const
{
    return false;
}

// ============================================================================================
// Handles and hit testing
// ============================================================================================

void Editor::setHandles(std::map<int32_t, std::shared_ptr<EditorHandle>> handles)
{
    _handles = std::move(handles);
    // Handles can lie on the frame's edge or outside it, so the whole redraw rectangle is
    // repainted.
    if (_view)
        _view->setNeedsDisplayInRect(boundsOfRectFromEditor(_redrawRect, center()));
    invalidateCursorRects();
}

void Editor::_addHandle(const std::shared_ptr<EditorHandle>& handle)
{
    // The ID is the key, so a handle with a known ID replaces the old one. Unlike setHandles, this
    // asks for no redraw.
    if (handle)
        _handles[handle->handleID()] = handle;
}

void Editor::_createHandles()
{
    for (const ResizeHandleInfo& info : kResizeHandles) {
        auto handle = std::make_shared<ResizeHandle>(info.handleID, this);
        handle->setOppositeID(info.oppositeID);
        _addHandle(handle);
    }
}

// The map keeps ownership; the pointer is valid as long as the handle stays in it.
EditorHandle* Editor::_editorHandleWithID(int32_t handleID) const
{
    const auto found = _handles.find(handleID);
    return found == _handles.end() ? nullptr : found->second.get();
}

// In editor coordinates. No handle, or one with an ID that isn't a resize handle's, gives (0, 0),
// so other kinds of handle need an override.
Point Editor::_centerOfHandle(const EditorHandle* handle) const
{
    if (!handle)
        return Point(0, 0);
    return _pointOfRectForResizeHandle(handle->handleID(), frame(), Point(0, 0));
}

Point Editor::_pointOfRectForResizeHandle(int32_t handleID, const Rect& f, Point otherwise)
{
    switch (handleID) {
    case kResizeTopLeft: return Point(MinX(f), MinY(f));
    case kResizeTopMiddle: return Point(MidX(f), MinY(f));
    case kResizeTopRight: return Point(MaxX(f), MinY(f));
    case kResizeMiddleRight: return Point(MaxX(f), MidY(f));
    case kResizeBottomRight: return Point(MaxX(f), MaxY(f));
    case kResizeBottomMiddle: return Point(MidX(f), MaxY(f));
    case kResizeBottomLeft: return Point(MinX(f), MaxY(f));
    case kResizeMiddleLeft: return Point(MinX(f), MidY(f));
    default: return otherwise;
    }
}

// Sized through the view to stay equally large on the screen at any zoom, then rounded by it.
Rect Editor::_rectForHandle(const EditorHandle* handle) const
{
    const Size size = _view ? _view->scaleSizeToScreen(Size(kHandleSize, kHandleSize)) : Size(kHandleSize, kHandleSize);
    const Rect rect = DWMakeRectFromCenterAndSize(_centerOfHandle(handle), size);
    return _view ? _view->roundRect(rect) : rect;
}

// Tests the handles from the highest level down, so where two overlap the upper one takes the
// press. Null if none is hit.
EditorHandle* Editor::_handleUnderPoint(Point editorPoint) const
{
    std::vector<EditorHandle*> all;
    all.reserve(_handles.size());
    for (const auto& entry : _handles)
        all.push_back(entry.second.get());
    for (EditorHandle* handle : handlesSortedByHighestLevelFirst(all))
        if (_cursorForHandleShouldBeRevealed(handle) && pointInFlippedRect(editorPoint, _rectForHandle(handle)))
            return handle;
    return nullptr;
}

EditorHandle* Editor::handleUnderPoint(Point canvasPoint) const
{
    // The names without an underscore take canvas points and convert them; those with one expect
    // editor points.
    return _handleUnderPoint(convertPointToEditor(canvasPoint));
}

bool Editor::_pointOnHandle(Point editorPoint) const
{
    return _handleUnderPoint(editorPoint) != nullptr;
}

bool Editor::pointOnHandle(Point canvasPoint) const
{
    return _pointOnHandle(convertPointToEditor(canvasPoint));
}

bool Editor::_pointOnBilbablePath(Point) const
{
    return false;
}

bool Editor::pointOnBilbablePath(Point canvasPoint) const
{
    return _pointOnBilbablePath(convertPointToEditor(canvasPoint));
}

bool Editor::isPointOnRevealedHandle(Point) const
{
    return false;
}

bool Editor::containsPoint(Point) const
{
    // Accepts every point, so here only the redraw rectangle limits a press on the contents.
    return true;
}

Element* Editor::elementSelectedByClickOnPoint(Point, Editor*, const CanvasEvent&)
{
    return nullptr;
}

bool Editor::_isResizeHandle(int32_t handleID)
{
    return resizeHandleInfo(handleID) != nullptr;
}

int32_t Editor::_oppositeOfResizeHandle(int32_t handleID)
{
    const ResizeHandleInfo* info = resizeHandleInfo(handleID);
    return info ? info->oppositeID : 0;
}

float Editor::_cursorBaseAngleOfResizeHandle(int32_t handleID)
{
    const ResizeHandleInfo* info = resizeHandleInfo(handleID);
    return info ? info->cursorBaseAngle : 0;
}

// ============================================================================================
// Cursors
// ============================================================================================

Editor::ResizeCursorKind Editor::resizeCursorKindForAngle(float degrees)
{
    // fmod keeps the sign, so negative angles are lifted by a full turn: -45 becomes 315.
    double d = std::fmod(double(degrees), 360.0);
    if (d < 0)
        d += 360.0;
    // The circle is cut into sectors of 45 degrees centred on the handle directions. Each kind
    // covers two sectors half a turn apart, because a double arrow looks the same from either end.
    if (d <= 22.5 || d >= 337.5 || (d > 157.5 && d < 202.5))
        return ResizeCursorKind::Vertical;
    if ((d > 22.5 && d < 67.5) || (d > 202.5 && d < 247.5))
        return ResizeCursorKind::DiagonalUp;
    if ((d > 67.5 && d < 112.5) || (d > 247.5 && d < 292.5))
        return ResizeCursorKind::Horizontal;
    if ((d > 112.5 && d < 157.5) || (d > 292.5 && d < 337.5))
        return ResizeCursorKind::DiagonalDown;
    return ResizeCursorKind::None;
}

Editor::ResizeCursorKind Editor::_resizeCursorKindForHandle(const EditorHandle* handle) const
{
    if (!dynamic_cast<const ResizeHandle*>(handle))
        return ResizeCursorKind::None;
    // Adds the handle's own direction to the turn on the screen: the top right handle, 45, on an
    // editor turned by 90 gives 135 and so the falling diagonal.
    return resizeCursorKindForAngle(angle() + contextAngle() + _cursorBaseAngleOfResizeHandle(handle->handleID()));
}

std::optional<QCursor> Editor::_cursorForHandle(const EditorHandle* handle) const
{
    switch (_resizeCursorKindForHandle(handle)) {
    case ResizeCursorKind::Vertical: return resizeVerticalCursor();
    case ResizeCursorKind::DiagonalUp: return resizeDiagonalUpCursor();
    case ResizeCursorKind::Horizontal: return resizeHorizontalCursor();
    case ResizeCursorKind::DiagonalDown: return resizeDiagonalDownCursor();
    case ResizeCursorKind::None: break;
    }
    // No cursor: addCursorRects then makes no rectangle for the handle.
    return std::nullopt;
}

std::optional<QCursor> Editor::_dragCursorForHandle(const EditorHandle*) const
{
    // None lets the cursor rectangles decide during a drag as well.
    return std::nullopt;
}

bool Editor::_cursorForHandleShouldBeRevealed(const EditorHandle*) const
{
    // Also decides whether _handleUnderPoint can hit the handle, so an override changes clicks and
    // not just the cursor.
    return isEditing();
}

bool Editor::_imageForHandleShouldBeRevealed(const EditorHandle*) const
{
    return isEditing();
}

void Editor::addCursorRects()
{
    if (!_view)
        return;
    // All handle rectangles turn about the editor's centre. Turned about their own centres they
    // would stay where the unturned handles lie.
    const Point c = center();
    for (const auto& entry : _handles) {
        const EditorHandle* handle = entry.second.get();
        if (!_cursorForHandleShouldBeRevealed(handle))
            continue;
        if (const std::optional<QCursor> cursor = _cursorForHandle(handle))
            _addCursorRect(boundsOfRectFromEditor(_rectForHandle(handle), c), *cursor);
    }
}

void Editor::_addCursorRect(const Rect& canvasRect, const QCursor& cursor)
{
    if (EditorHost* host = _host())
        host->addCursorRect(canvasRect, cursor);
}

void Editor::invalidateCursorRects()
{
    if (EditorHost* host = _host())
        host->invalidateCursorRects();
}

// ============================================================================================
// Drawing
// ============================================================================================

void Editor::draw(QPainter& painter)
{
    _drawResizeHandles(painter);
}

void Editor::_drawResizeHandles(QPainter& painter)
{
    for (const auto& entry : _handles) {
        const EditorHandle* handle = entry.second.get();
        // Other kinds of handle are passed over here; an editor that has them draws them itself.
        if (_isResizeHandle(handle->handleID()) && _imageForHandleShouldBeRevealed(handle))
            _drawResizeHandle(painter, handle);
    }
}

void Editor::_drawResizeHandle(QPainter& painter, const EditorHandle* handle)
{
    const QImage picture = _resizeHandleImage();
    if (picture.isNull())
        return;
    const Rect rect = _rectForHandle(handle);
    // The picture keeps its size on screen and stays upright while the editor's drawing turns.
    const Size size = _view ? _view->scaleSizeToScreen(Size(float(picture.width()), float(picture.height())))
                            : Size(float(picture.width()), float(picture.height()));
    const Point centre = DWCenterOfRect(rect);
    PaintingStateSaver saver(painter);
    // The origin moves to the handle's centre before the turn, so the picture turns in place; it
    // is then drawn centred on that origin. An editor turned by 30 gets its picture turned by -30.
    painter.translate(qreal(centre.x), qreal(centre.y));
    painter.rotate(-qreal(angle() + contextAngle()));
    // Multiplied with the painter's own opacity, so a faded drawing stays faded. Half strength
    // applies when an override shows handles outside editing.
    painter.setOpacity(painter.opacity() * (isEditing() ? 1.0 : 0.5));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRectF(-qreal(size.width) / 2, -qreal(size.height) / 2, qreal(size.width), qreal(size.height)),
                      picture);
}

QImage Editor::_resizeHandleImage() const
{
    // Loaded at the first use and shared by all editors.
    static const QImage image = applicationImageNamed(u"editor-resize-handle"_s);
    return image;
}

// ============================================================================================
// Sounds
// ============================================================================================

namespace {

std::shared_ptr<DWSound> loopingPausedSound(const QString& name)
{
    std::shared_ptr<DWSound> sound = DWSound::soundNamed(name);
    if (sound) {
        // Started and paused at once, so the sound is looping but silent until setActiveSound
        // resumes it. An unknown name gives null.
        sound->loop();
        sound->pause();
    }
    return sound;
}

}  // namespace

std::shared_ptr<DWSound> Editor::moveSound()
{
    // Loaded when first asked for, so editors that are never dragged load no sound.
    if (!_moveSound)
        _moveSound = loopingPausedSound(u"move"_s);
    return _moveSound;
}

std::shared_ptr<DWSound> Editor::resizeSound()
{
    if (!_resizeSound)
        _resizeSound = loopingPausedSound(u"resize"_s);
    return _resizeSound;
}

void Editor::_setSounds(std::shared_ptr<DWSound> move, std::shared_ptr<DWSound> resize)
{
    // The plain pointers are read before the moves below empty the two arguments. Null is allowed
    // for either.
    for (DWSound* sound : {move.get(), resize.get()})
        if (sound) {
            sound->loop();
            sound->pause();
        }
    _moveSound = std::move(move);
    _resizeSound = std::move(resize);
}

void Editor::setActiveSound(DWSound* sound)
{
    // Pausing the old sound first keeps two from playing together. Null just stops the current
    // one, as at the end of a drag.
    if (_activeSound)
        _activeSound->pause();
    _activeSound = sound;
    if (_activeSound)
        _activeSound->resume();
}

// No handle means the contents are being moved. Handles that are neither, such as buttons, are
// silent.
DWSound* Editor::_soundForHandle(const EditorHandle* handle)
{
    if (!handle)
        return moveSound().get();
    if (dynamic_cast<const ResizeHandle*>(handle))
        return resizeSound().get();
    return nullptr;
}

// ============================================================================================
// Handle hover
// ============================================================================================

void Editor::_updateMouseInside(bool inside, EditorHandle* handle)
{
    // Without a change nothing is repainted, which matters because every drag step comes through
    // here.
    if (!handle || handle->mouseInside() == inside)
        return;
    handle->setMouseInside(inside);
    if (_view)
        _view->setNeedsDisplayInRect(boundsOfRectFromEditor(_rectForHandle(handle), center()));
}

void Editor::_checkPointIsInsideHandle(Point editorPoint, EditorHandle* handle)
{
    if (!handle)
        return;
    _updateMouseInside(pointInFlippedRect(editorPoint, _rectForHandle(handle)), handle);
}

// Follows the pointer for all buttons, whereas a running drag only checks the handle that was
// pressed.
void Editor::_updateHandleMouseStatus(Point editorPoint)
{
    for (const auto& entry : _handles)
        if (dynamic_cast<ButtonHandle*>(entry.second.get()))
            _checkPointIsInsideHandle(editorPoint, entry.second.get());
}

// ============================================================================================
// Other template operations
// ============================================================================================

void Editor::updateFrameFromContents() {}

std::vector<std::shared_ptr<Element>> Editor::determineAttractedElements()
{
    // No followers by default; _moveElement then moves just the element itself.
    return {};
}

bool Editor::guideDragging() const
{
    // Switches both smart guides and grid for moves and resizes.
    return true;
}

bool Editor::isElementEditor() const
{
    return false;
}

bool Editor::isPanelEditor() const
{
    return false;
}

void Editor::moveContentsToPanel(ElementContext*) {}

void Editor::moveContentsToSheet(ElementContext*) {}

void Editor::setContextChangedDuringDrag(bool changed)
{
    PropertyChange change(this, u"contextChangedDuringDrag"_s);
    _contextChangedDuringDrag = changed;
}

void Editor::setReceivedDragEvent(bool received)
{
    PropertyChange change(this, u"receivedDragEvent"_s);
    _receivedDragEvent = received;
}

void Editor::setOriginalAspectRatio(float ratio)
{
    PropertyChange change(this, u"originalAspectRatio"_s);
    _originalAspectRatio = ratio;
}

void Editor::_resetDragPoints()
{
    // An empty point makes the next delta zero unless the press sets a new one, so no drag
    // continues from where the last one ended.
    _previousDragPoint.reset();
    _contextChangedDuringDrag = false;
}

REGISTER_OBJECT_TYPE(Editor);
