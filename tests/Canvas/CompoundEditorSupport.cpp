/*
 * Builds a canvas with one 500 by 400 sheet, puts compound elements on it and drives their editors
 * with synthetic mouse events. Both ways of making an element end in the same placing step, which
 * enters it in the sheet, the comic and the view and then clears the undo stack, so a test counts
 * only its own steps. Points travel from part to editor to canvas coordinates, and from there to
 * the viewport when an event is sent. Teardown ends text editing before it removes the editor
 * factories and detaches the document.
 */
#include "CompoundEditorSupport.h"

#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <QMouseEvent>

#include <cmath>

// The editors are registered before any element is placed, because placing relies on the element
// having a compound editor. The sheet's x origin is kept so that tests can write frames relative
// to the sheet's left edge.
CompoundFixture::CompoundFixture(QSize viewport)
{
    ElementEditor::registerEditors();
    document.paintOverlay = false;
    hostCanvas(view, document, viewport);
    sheet = document.addSheet(Size(500, 400));
    view.adjustBoundsIfNeeded();
    x0 = sheet->frame().origin.x;
}

CompoundFixture::~CompoundFixture()
{
    // Editing ends while the canvas is still there.
    for (const std::shared_ptr<Element>& element : sheet->elements())
        if (auto editor = std::dynamic_pointer_cast<CompoundEditor>(element->editor()))
            editor->commitTextEditing();
    // The registrations are made through static calls and would outlive the fixture, reaching into
    // the next test, if they were not taken back here.
    EditorServices::unregisterFactory(u"GroupElement"_s);
    EditorServices::unregisterFactory(u"CompoundElement"_s);
    EditorServices::unregisterFactory(u"Caption"_s);
    EditorServices::unregisterFactory(u"Balloon"_s);
    EditorServices::unregisterFactory(u"Lettering"_s);
    view.stopObservingDelegate();
    // The view is declared after the document and so is destroyed first; clearing the pointer
    // keeps the document from holding a dead view.
    document.view = nullptr;
}

std::shared_ptr<CompoundElement> CompoundFixture::make(const Rect& frame, const std::vector<Rect>& parts, float angle)
{
    auto element = makeModelObject<CompoundElement>(frame, sheet.get(), document.style());
    element->setAngle(angle);
    for (const Rect& r : parts)
        element->addPart(std::make_shared<Part>(element.get(), r));
    return place(element);
}

std::shared_ptr<CompoundElement> CompoundFixture::makeText(const Rect& frame, const std::vector<Rect>& parts,
                                                           const std::vector<QString>& texts)
{
    auto element = makeModelObject<CompoundElement>(frame, sheet.get(), document.style());
    for (size_t i = 0; i < parts.size(); ++i) {
        // Fewer texts than rectangles are allowed: three rectangles with one text give three
        // parts, the last two empty.
        const QString text = i < texts.size() ? texts[i] : QString();
        element->addPart(std::make_shared<TextPart>(element.get(), AttributedString(), parts[i]));
        if (!text.isEmpty())
            std::static_pointer_cast<TextPart>(element->parts().back())
                ->setText(element->_styleText(AttributedString(text)));
    }
    return place(element);
}

std::shared_ptr<CompoundElement> CompoundFixture::place(const std::shared_ptr<CompoundElement>& element)
{
    element->setInitialized(true);
    element->setValueForKey(QVariant::fromValue(Color::fromQColor(QColor(230, 230, 250))), StyleFillColor);
    sheet->addElement(element);
    document.comic.insertObjectInElementsAtIndex(element, document.comic.countOfElements());
    view.comicDidAddElement(element.get());
    auto editor = editorOf(element);
    // The document gets a raw pointer, so the editor has to stay alive through the element that
    // holds it.
    document.currentEditor = editor.get();
    settle();
    return element;
}

// Null if the element has no editor or one of another kind.
std::shared_ptr<CompoundEditor> CompoundFixture::editorOf(const std::shared_ptr<CompoundElement>& element) const
{
    return std::dynamic_pointer_cast<CompoundEditor>(element->editor());
}

// Part coordinates are those the part's frame is given in, not offsets from its corner: for a
// frame at x 100, a point at x 97 lies 3 to the left of the part.
Point CompoundFixture::onCanvas(const CompoundEditor& editor, const Part& part, Point inPart) const
{
    return editor.convertPointFromEditor(editor._convertPointFromPart(inPart, &part));
}

Point CompoundFixture::centreOnCanvas(const CompoundEditor& editor, const Part& part) const
{
    return onCanvas(editor, part, part.center());
}

Point CompoundFixture::handleOnCanvas(const CompoundEditor& editor, int32_t id) const
{
    const EditorHandle* handle = editor._editorHandleWithID(id);
    // Part handles have their centres in part coordinates and need the extra conversion through
    // the selected part, so a part must be selected for these ids. Other handles are already in
    // editor coordinates.
    if (CompoundEditor::_isPartHandleID(id) || id == CompoundEditor::kPartSmartHandle)
        return onCanvas(editor, *editor.selectedPart(), editor._centerOfPartHandle(handle));
    return editor.convertPointFromEditor(editor._centerOfHandle(handle));
}

namespace {

// The buttons argument is the state after the event: left for a press or a dragging move, none for
// a release.
void sendMouse(HostComicView& view, QEvent::Type type, Point point, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers)
{
    const Point p = view.convertPointToViewport(point);
    const QPointF local(p.x, p.y);
    QMouseEvent event(type, local, view.viewport()->mapToGlobal(local), Qt::LeftButton, buttons, modifiers);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

}  // namespace

// Unlike sendMouse, this lets the caller name the button, so hovers and moves can carry none.
void CompoundFixture::mouse(QEvent::Type type, Point point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const Point p = view.convertPointToViewport(point);
    const QPointF local(p.x, p.y);
    QMouseEvent event(type, local, view.viewport()->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
}

void CompoundFixture::click(Point point, Qt::KeyboardModifiers modifiers)
{
    sendMouse(view, QEvent::MouseButtonPress, point, Qt::LeftButton, modifiers);
    sendMouse(view, QEvent::MouseButtonRelease, point, Qt::NoButton, modifiers);
}

// Follows the order Qt uses for a double click, in which the second press arrives as a
// double-click event.
void CompoundFixture::doubleClick(Point point)
{
    click(point);
    sendMouse(view, QEvent::MouseButtonDblClick, point, Qt::LeftButton, {});
    sendMouse(view, QEvent::MouseButtonRelease, point, Qt::NoButton, {});
}

void CompoundFixture::dragFrom(Point from, Point to, Qt::KeyboardModifiers modifiers)
{
    sendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
    // Four equal steps, the last landing exactly on the target: a drag by (20, 10) moves to
    // offsets (5, 2.5), (10, 5), (15, 7.5) and (20, 10).
    for (int step = 1; step <= 4; ++step)
        sendMouse(view, QEvent::MouseMove,
                  Point(from.x + (to.x - from.x) * float(step) / 4, from.y + (to.y - from.y) * float(step) / 4),
                  Qt::LeftButton, modifiers);
    sendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton, modifiers);
}

void CompoundFixture::settle()
{
    // Events run first so that open undo groups close; clearing before that would let a late group
    // land on the stack.
    QCoreApplication::processEvents();
    document.undo.removeAllActions();
}

QImage CompoundFixture::grab()
{
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // A known background keeps unpainted pixels from disturbing the pixel counts.
    image.fill(Qt::black);
    view.viewport()->render(&image);
    return image;
}
