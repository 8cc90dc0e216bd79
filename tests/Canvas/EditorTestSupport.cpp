/*
 * Runs editors on a real canvas for the tests: a fixture hosts a view over a fake document, sends
 * it Qt mouse and key events and grabs what it paints. Elements get their TestElementEditor from a
 * factory that is registered before the fixture's document and view exist. That editor converts
 * points between the canvas and the element's container, and writes its resizes straight to the
 * element's frame. The document keeps the undo manager and the selection that tests and editors
 * share, and tells observers when the selection is replaced. The sound player stands apart and
 * logs each call.
 */
#include "EditorTestSupport.h"

#include "Model/EditorServices.h"
#include "Platform/Geometry/DWGeometry.h"

#include <QCoreApplication>
#include <QPainter>
#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

#include <algorithm>

using namespace Qt::StringLiterals;

// The flag about images is ignored: the base always gets false. An element without a container, or
// already in the target, stops after the base call with no undo step.
void EditorTestDocument::moveElement(Element* element, ElementContext* context, bool)
{
    FakeComicDocument::moveElement(element, context, false);
    ElementContext* old = element->context();
    if (!old || old == context)
        return;
    // Held before deleteElement, since the old container may own the last reference. The undo step
    // shares this ownership but keeps the container as a raw pointer, so the container must
    // outlive the step.
    const std::shared_ptr<Element> keep = std::static_pointer_cast<Element>(element->shared_from_this());
    undo.registerUndo(element, [keep, old] { keep->setContext(old); });
    old->deleteElement(element);
    context->addElement(keep);
}

void EditorTestDocument::select(std::vector<std::shared_ptr<Element>> elements)
{
    ChangeRecord change;
    // The old list has to be built before the selection is replaced below.
    for (const auto& element : selection)
        change.oldValue = QVariant(change.oldValue.toList() << variantFromObject(element));
    selection = std::move(elements);
    for (const auto& element : selection)
        change.newValue = QVariant(change.newValue.toList() << variantFromObject(element));
    change.hasOld = change.hasNew = true;
    // Iterates over a copy because an observer may add or remove observers while it is being told,
    // which would invalidate the iterators.
    const auto observers = selectionObservers;
    for (const auto& [observer, context] : observers)
        observer->observeValueForKeyPath(u"selectedObjects"_s, nullptr, change, context);
}

void EditorTestDocument::drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view)
{
    FakeComicDocument::drawRectAfterElements(painter, rect, view);
    if (overlayEditor) {
        painter.save();
        overlayEditor->draw(painter);
        painter.restore();
    }
}

// ---- The test editor ----

Rect TestElementEditor::frame() const
{
    return element() ? element()->frame() : ZeroRect;
}

float TestElementEditor::angle() const
{
    return element() ? element()->angle() : 0;
}

float TestElementEditor::contextAngle() const
{
    const ElementContext* context = element() ? element()->context() : nullptr;
    return context && !context->isSheet() ? context->globalAngle() : 0;
}

Rect TestElementEditor::contentsBounds() const
{
    return view() && element() ? view()->convertElementFrameToView(element()) : frame();
}

// Goes from canvas to sheet, then from sheet to container if the element isn't directly on the
// sheet. convertPointFromEditor undoes the two steps in reverse order, so change both together.
// Without a view, an element or a sheet the point comes back as it was.
Point TestElementEditor::convertPointToEditor(Point point) const
{
    const Element* e = element();
    if (!view() || !e || !e->sheet())
        return point;
    Point p = view()->convertPointToSheet(point, e->sheet());
    if (const ElementContext* context = e->context(); context && !context->isSheet())
        p = context->convertPointFromSheetToContext(p);
    return p;
}

Point TestElementEditor::convertPointFromEditor(Point point) const
{
    const Element* e = element();
    if (!view() || !e || !e->sheet())
        return point;
    Point p = point;
    if (const ElementContext* context = e->context(); context && !context->isSheet())
        p = context->convertPointFromContextToSheet(p);
    return view()->convertPointFromSheet(p, e->sheet());
}

// All four corners are converted because a turned container turns the rectangle too: at scale 1, a
// 10 by 10 square turned by 45 degrees needs a box about 14.1 wide. The center argument is not
// used.
Rect TestElementEditor::boundsOfRectFromEditor(const Rect& rect, Point) const
{
    const Point corners[] = {Point(MinX(rect), MinY(rect)), Point(MaxX(rect), MinY(rect)),
                             Point(MaxX(rect), MaxY(rect)), Point(MinX(rect), MaxY(rect))};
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

bool TestElementEditor::containsPoint(Point editorPoint) const
{
    return PointInRect(editorPoint, frame());
}

void TestElementEditor::setView(ComicView* view)
{
    Editor::setView(view);
    recalcRedrawRect();
}

void TestElementEditor::_moveContentsByDelta(Point delta, std::optional<Point> atPoint)
{
    _moveElement(element(), delta, atPoint);
    recalcRedrawRect();
}

void TestElementEditor::_resizeContentsByDelta(Point delta, Point, EditorHandle* handle, bool preserveAspectRatio,
                                               bool)
{
    Element* e = element();
    if (!e)
        return;
    const Rect before = e->frame();
    Rect r = _resizeElementRect(before, delta, handle);
    if (preserveAspectRatio) {
        r = _rectFromRect(r, originalAspectRatio(), handle, delta);
        // The opposite handle stays where it was.
        const int32_t id = handle->handleID();
        // The ratio may have changed the size, so the origin is worked out again from the fixed
        // edge. With a right edge at 180 and a new width of 60, a left handle puts x at 120.
        if (id == kResizeTopLeft || id == kResizeMiddleLeft || id == kResizeBottomLeft)
            r.origin.x = MaxX(before) - r.size.width;
        if (id == kResizeTopLeft || id == kResizeTopMiddle || id == kResizeTopRight)
            r.origin.y = MaxY(before) - r.size.height;
    }
    e->setFrame(r);
    recalcRedrawRect();
}

TestEditorRegistration::TestEditorRegistration()
{
    EditorServices::registerFactory(u"Element"_s, [](Element* element) -> std::shared_ptr<EditorServices> {
        return std::make_shared<TestElementEditor>(element);
    });
}

TestEditorRegistration::~TestEditorRegistration()
{
    EditorServices::unregisterFactory(u"Element"_s);
}

// ---- The fixture ----

EditorFixture::EditorFixture(QSize viewport)
{
    // The registration is the fixture's first member, so the factory is already in place when the
    // document and view are built.
    document.paintOverlay = false;
    hostCanvas(view, document, viewport);
    view.adjustBoundsIfNeeded();
}

// Members are destroyed in reverse order, the view before the document, so the view stops
// observing and the document drops its pointer while both still exist.
EditorFixture::~EditorFixture()
{
    view.stopObservingDelegate();
    document.view = nullptr;
}

QImage EditorFixture::grab()
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // QImage starts with undefined pixels; after the fill, whatever the viewport leaves unpainted
    // is black.
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}

std::shared_ptr<Element> EditorFixture::addElement(ElementContext* container, const Rect& frame, const QColor& fill)
{
    std::shared_ptr<Element> element = document.addElement(container, frame, fill);
    document.comic.insertObjectInElementsAtIndex(element, document.comic.countOfElements());
    return element;
}

void EditorFixture::settle()
{
    // Events run first, because work still queued by the set-up could otherwise register actions
    // after the clearing.
    QCoreApplication::processEvents();
    document.undo.removeAllActions();
}

QPoint EditorFixture::viewportPoint(Point canvasPoint) const
{
    const Point p = view.convertPointToViewport(canvasPoint);
    return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
}

void EditorFixture::mouse(QEvent::Type type, Point point, Qt::MouseButton button, Qt::MouseButtons buttons,
                          Qt::KeyboardModifiers modifiers)
{
    const Point p = view.convertPointToViewport(point);
    const QPointF local(p.x, p.y);
    QMouseEvent event(type, local, view.viewport()->mapToGlobal(local), button, buttons, modifiers);
    // sendEvent delivers at once, so the handlers have run when this returns and the event can
    // live on the stack.
    QCoreApplication::sendEvent(view.viewport(), &event);
}

void EditorFixture::press(Point point, Qt::KeyboardModifiers modifiers)
{
    mouse(QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton, modifiers);
}

void EditorFixture::drag(Point point, Qt::KeyboardModifiers modifiers)
{
    // Qt names no causing button for a move; the held left button shows only in the set of
    // buttons.
    mouse(QEvent::MouseMove, point, Qt::NoButton, Qt::LeftButton, modifiers);
}

void EditorFixture::release(Point point, Qt::KeyboardModifiers modifiers)
{
    mouse(QEvent::MouseButtonRelease, point, Qt::LeftButton, Qt::NoButton, modifiers);
}

void EditorFixture::key(int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&view, &event);
}

std::shared_ptr<TestElementEditor> EditorFixture::editorOf(const std::shared_ptr<Element>& element) const
{
    return std::dynamic_pointer_cast<TestElementEditor>(element->editor());
}

// ---- The sound player ----

bool RecordingSoundPlayer::play()
{
    *_calls << u"play"_s;
    _playing = true;
    _paused = false;
    return true;
}

// The call is logged even when it is refused. Only a playing sound can pause and only a paused one
// can resume, so a resume after stop returns false.
bool RecordingSoundPlayer::pause()
{
    *_calls << u"pause"_s;
    if (!_playing)
        return false;
    _playing = false;
    _paused = true;
    return true;
}

bool RecordingSoundPlayer::resume()
{
    *_calls << u"resume"_s;
    if (!_paused)
        return false;
    _paused = false;
    _playing = true;
    return true;
}

bool RecordingSoundPlayer::stop()
{
    *_calls << u"stop"_s;
    _playing = false;
    _paused = false;
    return true;
}
