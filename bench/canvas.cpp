// The comic canvas: a full repaint of the viewport over a 1242 x 810 sheet of 30 elements
// (fills, strokes, a third with shadows, some turned) at zoom 1 and 4 with the elements' cached
// renderings warm (aim: under 16 ms), the repaint of one element's redraw rectangle (aim: under
// 2 ms), the same visible area with 40 sheets in the comic against 2 (aim: at most 1.25 times as
// slow), and the sheet and container under a point among 100 sheets of 20 panels (aim: under
// 20 microseconds). Input: a pointer move among 100 cursor rectangles and 50 tracking areas
// against a move over an empty canvas (aim: under 50 microseconds), and one step of the hand
// tool's pan over 10 sheets at zoom 2 with the repaint it causes, against the same repaint
// without the pan (aim: under 8 ms). Editors: one drag step of an element among the 30 with
// smart guides and grid on, the move and the repaint of the rectangles it dirtied at zoom 1,
// against the repaint of one element's redraw rectangle (aim: under 4 ms); a pointer over 20
// editors showing their handles (each editor's hit test and the cursor), against the cursor
// alone (aim: under 50 microseconds). Outline bending: the pointer sliding round a bent
// outline of 40 corners (the place under it and whether to draw again), against a plain 4-cornered
// outline (aim: under 0.3 ms); a bend drag step of a corner with its refit and repaint, against a
// plain move step of the same element (aim: under 4 ms). Several elements and panels: a drag
// step of a selection of 50 elements under the multi-selection editor with the repaint it
// causes, against the repaint of the same area alone (aim: under 8 ms); a scaling step of a panel
// with 20 elements inside with its repaint, against the same step of an empty panel (aim: under
// 6 ms); aligning 100 selected elements, against moving them by hand to the same places (aim:
// under 5 ms).
// Balloons and lettering: the hit test of a balloon's six tail handles, against a plain
// editor's (aim: under 20 microseconds); a lettering font-size step with its new glyph
// outlines, against a plain resize (aim: under 5 ms).
#include "Canvas/ComicView.h"
#include "Canvas/BalloonEditor.h"
#include "Canvas/ElementEditor.h"
#include "Canvas/LetteringEditor.h"
#include "Canvas/ReshapeAsstEditor.h"
#include "Canvas/ComicViewDelegate.h"
#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Canvas/MultiEditor.h"
#include "Canvas/PanelEditor.h"
#include "Canvas/SmartGuideLiner.h"
#include "Foundation/DrawingContext.h"
#include "Model/Balloon.h"
#include "Model/Comic.h"
#include "Model/Lettering.h"
#include "Model/DocumentServices.h"
#include "Model/Element.h"
#include "Model/ElementContext.h"
#include "Model/Page.h"
#include "Model/Panel.h"
#include "Model/PageSettings.h"
#include "Model/Sheet.h"
#include "Model/ViewSettings.h"
#include "Platform/Drawing/Color.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/UndoManager.h"
#include "Platform/Threads/MainThread.h"
#include "Styles/ResourcesManager.h"
#include "Styles/StyleDef.h"
#include "Styles/Stylesheet.h"

#include "BenchmarkMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QThread>

#include <benchmark/benchmark.h>

#include "CanvasBenchSupport.h"

namespace {

void BM_FullRepaint(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(float(state.range(0)));
    const QRect all = canvas.view->viewport()->rect();
    canvas.repaint(all);  // the elements' cached renderings are made here
    for (auto _ : state)
        canvas.repaint(all);
}
BENCHMARK(BM_FullRepaint)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_OneElementRedrawRect(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(1);
    const QRect all = canvas.view->viewport()->rect();
    canvas.repaint(all);
    const Element& element = *canvas.elements[7];
    const Rect inView = InsetRect(canvas.view->convertElementRedrawRectToView(&element), -ComicView::kRedrawOutset,
                                  -ComicView::kRedrawOutset);
    const QRect area = canvas.view->convertRectToViewport(inView).toQRectF().toAlignedRect();
    for (auto _ : state)
        canvas.repaint(area);
}
BENCHMARK(BM_OneElementRedrawRect)->Unit(benchmark::kMillisecond);

// The first sheet in view with 2 or 40 sheets in the comic.
void BM_VisibleAreaAmongSheets(benchmark::State& state)
{
    Canvas canvas(int(state.range(0)));
    canvas.zoom(1);
    canvas.view->scrollPoint(Point(-36, -36));
    const QRect all = canvas.view->viewport()->rect();
    canvas.repaint(all);
    for (auto _ : state)
        canvas.repaint(all);
}
BENCHMARK(BM_VisibleAreaAmongSheets)->Arg(2)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_SheetAtPointAmong100(benchmark::State& state)
{
    Canvas canvas(100, 20);
    const Rect b = canvas.view->bounds();
    QRandomGenerator random(5);
    std::vector<Point> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(MinX(b) + float(random.bounded(int(Width(b)))), float(random.bounded(800)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.view->sheetAtPointInView(points[i++ & 255]).get());
}
BENCHMARK(BM_SheetAtPointAmong100)->Unit(benchmark::kMicrosecond);

void BM_ContextAtPointAmong100(benchmark::State& state)
{
    Canvas canvas(100, 20);
    const Rect b = canvas.view->bounds();
    QRandomGenerator random(6);
    std::vector<Point> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(MinX(b) + float(random.bounded(int(Width(b)))), float(random.bounded(800)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas.view->contextAtPointInView(points[i++ & 255]));
}
BENCHMARK(BM_ContextAtPointAmong100)->Unit(benchmark::kMicrosecond);

struct QuietOwner : TrackingAreaOwner
{
    void mouseEntered(const CanvasEvent&) override { ++calls; }
    void mouseExited(const CanvasEvent&) override { ++calls; }
    void mouseMoved(const CanvasEvent&) override { ++calls; }
    int calls = 0;
};

void sendMouse(ComicView& view, QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QWidget* vp = view.viewport();
    QMouseEvent event(type, position, vp->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &event);
}

// Presses at `position` and drags: each iteration moves the pointer `dx` pixels (turning back
// every `period` steps, so what is dragged stays in view) and repaints only what the move
// dirtied; then releases and leaves no current editor. False, the run marked skipped, when the
// press started no drag.
bool dragBackAndForth(benchmark::State& state, Canvas& canvas, QPointF position, int period, int dx)
{
    ComicView& view = *canvas.view;
    auto& recorder = static_cast<DirtyRecordingView&>(view);
    const QRect all = view.viewport()->rect();
    sendMouse(view, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
    if (!view.inDragSession()) {
        state.SkipWithError("the press started no drag");
        return false;
    }
    int step = 0;
    for (auto _ : state) {
        position.rx() += (step++ / period) % 2 == 0 ? dx : -dx;
        recorder.dirty = QRegion();
        sendMouse(view, QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton);
        const QRegion dirty = recorder.dirty.intersected(all);
        if (!dirty.isEmpty())
            view.viewport()->render(&canvas.image, dirty.boundingRect().topLeft(), dirty);
        benchmark::DoNotOptimize(canvas.image.constBits());
    }
    sendMouse(view, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
    canvas.document.currentEditor = nullptr;
    return true;
}

// Arg 1: 100 cursor rectangles and 50 tracking areas over the visible area; arg 0: none.
void BM_PointerMove(benchmark::State& state)
{
    Canvas canvas(1);
    ComicView& view = *canvas.view;
    view.cursorForPoint(Point(0, 0));  // the rectangles are built and stay valid
    QuietOwner owner;
    const Rect visible = view.documentVisibleRect();
    QRandomGenerator random(7);
    if (state.range(0) != 0) {
        const QCursor cursors[] = {QCursor(Qt::CrossCursor), QCursor(Qt::SizeAllCursor), QCursor(Qt::PointingHandCursor)};
        for (int i = 0; i < 100; ++i)
            view.addCursorRect(Rect(MinX(visible) + float(random.bounded(1200)), MinY(visible) + float(random.bounded(800)),
                                    float(random.bounded(8, 120)), float(random.bounded(8, 120))),
                               cursors[i % 3]);
        for (int i = 0; i < 50; ++i)
            view.addTrackingArea(Rect(MinX(visible) + float(random.bounded(1200)), MinY(visible) + float(random.bounded(800)),
                                      float(random.bounded(40, 200)), float(random.bounded(40, 200))),
                                 &owner, TrackingAreaOption::MouseEnteredAndExited | TrackingAreaOption::MouseMoved
                                             | TrackingAreaOption::ActiveAlways);
    }
    std::vector<QPointF> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(random.bounded(1280), random.bounded(860));
    size_t i = 0;
    for (auto _ : state)
        sendMouse(view, QEvent::MouseMove, points[i++ & 255], Qt::NoButton, Qt::NoButton);
    benchmark::DoNotOptimize(owner.calls);
}
BENCHMARK(BM_PointerMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Arg 1: a pan step of 6 pixels with the space bar held and the repaint of the strip it
// uncovers; arg 0: a repaint of the whole viewport, the reference.
void BM_PanStep(benchmark::State& state)
{
    Canvas canvas(10);
    canvas.zoom(2);
    ComicView& view = *canvas.view;
    view.scrollPoint(Point(1500, 200));
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const bool pan = state.range(0) != 0;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(&view, &space);
    QPointF position(640, 430);
    sendMouse(view, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
    if (!view.inDragSession()) {
        state.SkipWithError("the press started no drag");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        if (!pan) {
            canvas.repaint(all);
            continue;
        }
        // Back and forth, so the view never reaches an edge.
        const int dx = (step++ / 20) % 2 == 0 ? 6 : -6;
        position.rx() += dx;
        sendMouse(view, QEvent::MouseMove, position, Qt::NoButton, Qt::LeftButton);
        // The content follows the pointer: moving right uncovers the left edge.
        canvas.repaint(dx > 0 ? QRect(0, 0, dx, all.height()) : QRect(all.width() + dx, 0, -dx, all.height()));
    }
    sendMouse(view, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_PanStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 1: one drag step of an element among the 30 (smart guides and grid on), the move and the
// repaint of what it dirtied, zoom 1; arg 0: the repaint of one element's redraw rectangle.
void BM_EditorDragStep(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    const std::shared_ptr<ViewSettings> settings = canvas.document.comic.viewSettings();
    settings->setGridSpacingInterval(10);
    settings->setSnapEnabled(true);
    canvas.document.gridSnapper = std::make_unique<GridSnapper>(&view, settings);
    canvas.document.liner = std::make_unique<SmartGuideLiner>(&view, settings);
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const std::shared_ptr<Element>& element = canvas.elements[5];
    auto* editor = dynamic_cast<BenchEditor*>(element->editor().get());
    if (!editor) {
        state.SkipWithError("no editor");
        return;
    }
    if (state.range(0) == 0) {
        const QRect area = view.convertRectToViewport(view.convertElementRedrawRectToView(element.get())).toQRectF()
                               .toAlignedRect();
        for (auto _ : state)
            canvas.repaint(area);
        return;
    }
    canvas.document.currentEditor = editor;
    const Point start = view.convertRectToViewport(view.convertElementFrameToView(element.get())).origin;
    QPointF position(start.x + 10, start.y + 10);
    dragBackAndForth(state, canvas, position, 30, 3);
}
BENCHMARK(BM_EditorDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 1: a pointer over 20 editors showing their handles: every editor's hit test and the
// cursor under the pointer; arg 0: the cursor alone, without editors.
void BM_PointerOverEditors(benchmark::State& state)
{
    Canvas canvas(1);
    ComicView& view = *canvas.view;
    if (state.range(0) != 0) {
        for (int i = 0; i < 20; ++i) {
            auto* editor = dynamic_cast<Editor*>(canvas.elements[size_t(i)]->editor().get());
            if (!editor)
                continue;
            editor->setEditingState(Editor::kEditing);
            canvas.document.cursorEditors.push_back(editor);
        }
        view.invalidateCursorRects();
    }
    view.cursorForPoint(Point(0, 0));
    QRandomGenerator random(11);
    std::vector<Point> points;
    const Rect visible = view.documentVisibleRect();
    for (int i = 0; i < 256; ++i)
        points.emplace_back(MinX(visible) + float(random.bounded(1200)), MinY(visible) + float(random.bounded(800)));
    size_t i = 0;
    int hits = 0;
    for (auto _ : state) {
        const Point p = points[i++ & 255];
        for (Editor* editor : canvas.document.cursorEditors)
            hits += editor->handleUnderPoint(p) != nullptr;
        benchmark::DoNotOptimize(view.cursorForPoint(p));
    }
    benchmark::DoNotOptimize(hits);
    for (Editor* editor : canvas.document.cursorEditors)
        editor->setEditingState(Editor::kIdle);
    canvas.document.cursorEditors.clear();
}
BENCHMARK(BM_PointerOverEditors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

// A turned element in a turned panel under the element editor: one drag step of its
// bottom-right resize handle (arg 0) or its rotate knob (arg 1), repaint included (aim: under
// 4 ms).
void BM_TurnedElementEditorStep(benchmark::State& state)
{
    Canvas canvas(1, 10);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    auto* panel = dynamic_cast<ElementContext*>(canvas.document.sheets.front()->elements().front().get());
    if (!panel) {
        state.SkipWithError("no panel");
        return;
    }
    panel->setAngle(6);
    auto element = makeModelObject<Element>(Rect(60, 50, 90, 70), panel, canvas.style);
    element->setInitialized(true);
    element->setAngle(25);
    panel->addElement(element);
    auto editor = std::make_shared<ElementEditor>(element.get());
    element->setEditor(editor);
    view.comicDidAddElement(element.get());
    editor->setEditingState(Editor::kEditing);
    canvas.document.currentEditor = editor.get();
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const int32_t id = state.range(0) == 0 ? Editor::kResizeBottomRight : ElementEditor::kRotateHandle;
    const Point p = view.convertPointToViewport(
        editor->convertPointFromEditor(editor->_centerOfHandle(editor->_editorHandleWithID(id))));
    QPointF position(p.x, p.y);
    dragBackAndForth(state, canvas, position, 10, 2);
}
BENCHMARK(BM_TurnedElementEditorStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The smart handle's rectangle of a five-pointed star (aim: under 5 microseconds).
void BM_StarSmartHandleRect(benchmark::State& state)
{
    Canvas canvas(1);
    auto element = canvas.elements.front();
    auto editor = std::make_shared<ElementEditor>(element.get());
    element->setShapeID(QStringLiteral("smartShape15"));
    element->setIntValue(5, StyleShapePointCount);
    element->setFloatValue(40, StyleShapePointOffset);
    editor->setView(canvas.view.get());
    SmartShapeAsstEditor* assistant = editor->smartAssistant();
    for (auto _ : state)
        benchmark::DoNotOptimize(assistant->rectForHandle());
    editor->clean();
}
BENCHMARK(BM_StarSmartHandleRect)->Unit(benchmark::kMicrosecond);

// ---- Outline bending ----

// An element in the middle of the sheet under the element editor in the bend tool, its outline
// bent by hand into a polygon of the given number of corners round an ellipse.
struct BentElement
{
    BentElement(Canvas& canvas, int corners)
    {
        const float x0 = canvas.document.sheets.front()->frame().origin.x;
        const Rect frame(x0 + 200, 150, 400, 300);
        element = makeModelObject<Element>(frame, canvas.document.sheets.front().get(), canvas.style);
        element->setInitialized(true);
        canvas.document.sheets.front()->addElement(element);
        editor = std::make_shared<ElementEditor>(element.get());
        element->setEditor(editor);
        canvas.view->comicDidAddElement(element.get());
        BezierPath outline;
        for (int i = 0; i < corners; ++i) {
            const double a = 2 * M_PI * i / corners;
            const Point p(float(x0 + 400 + 200 * std::cos(a)), float(300 + 150 * std::sin(a)));
            if (i == 0)
                outline.moveToPoint(p);
            else
                outline.lineToPoint(p);
        }
        outline.closePath();
        element->setBilbedPath(outline);
        element->setFrame(outline.bounds());
        editor->setEditingState(Editor::kEditing);
        editor->reshapeAssistant()->setMode(ReshapeAsstEditor::kBendMode);
        canvas.document.currentEditor = editor.get();
        canvas.view->scrollPointToCenter(editor->convertPointFromEditor(DWCenterOfRect(frame)));
        settle();
    }
    ~BentElement() { editor->clean(); }

    std::shared_ptr<Element> element;
    std::shared_ptr<ElementEditor> editor;
};

// The pointer sliding round the outline of 40 corners, just outside it: each step finds the
// place under the pointer and decides whether to draw again (aim: under 0.3 ms); arg 0 the same
// over a plain 4-cornered outline, the reference.
void BM_BendHoverAlongOutline(benchmark::State& state)
{
    Canvas canvas(1);
    BentElement bent(canvas, state.range(0) == 0 ? 4 : 40);
    std::vector<CanvasEvent> events;
    for (int i = 0; i < 720; ++i) {
        const double a = 2 * M_PI * i / 720;
        CanvasEvent event;
        event.type = CanvasEvent::Type::MouseMoved;
        const Point sheetPoint(float(bent.element->frame().origin.x + 200 + 202 * std::cos(a)),
                               float(300 + 152 * std::sin(a)));
        event.locationInView = bent.editor->convertPointFromEditor(sheetPoint);
        events.push_back(event);
    }
    size_t i = 0;
    for (auto _ : state) {
        bent.editor->mouseMoved(events[i++ % events.size()]);
        benchmark::DoNotOptimize(bent.editor->bilbParameter());
    }
}
BENCHMARK(BM_BendHoverAlongOutline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One drag step bending a corner of the outline of 40 corners with smart guides and grid on:
// the bend, the element refitted to the new outline and the repaint of what it dirtied (aim:
// under 4 ms); arg 0 a plain move of the same element by its body, the reference.
void BM_BendDragStep(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    BentElement bent(canvas, 40);
    canvas.document.gridSnapper = std::make_unique<GridSnapper>(&view, canvas.document.comic.viewSettings());
    canvas.document.liner = std::make_unique<SmartGuideLiner>(&view, canvas.document.comic.viewSettings());
    canvas.document.comic.viewSettings()->setSnapEnabled(true);
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    if (state.range(0) == 0)
        bent.editor->reshapeAssistant()->setMode(0);
    const float x0 = bent.element->frame().origin.x - 200;
    const Point start = state.range(0) == 0 ? Point(x0 + 400, 300) : Point(x0 + 600, 300);
    const Point p = view.convertPointToViewport(bent.editor->convertPointFromEditor(start));
    QPointF position(p.x, p.y);
    dragBackAndForth(state, canvas, position, 10, 2);
}
BENCHMARK(BM_BendDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

namespace {

// The selection the multi-selection editor follows; every other question answered with nothing.
class SelectionSource : public BenchDocumentBase
{
public:
    std::vector<std::shared_ptr<Element>> selectedElements() override { return selection; }
    std::vector<std::shared_ptr<Element>> selection;
};

// 20 more elements on the first sheet besides the canvas's 30, so that 50 can be selected.
void addElements(Canvas& canvas, int count)
{
    const std::shared_ptr<Sheet>& sheet = canvas.document.sheets.front();
    const float x0 = sheet->frame().origin.x;
    QRandomGenerator random(57);
    std::vector<std::shared_ptr<Element>> added;
    for (int i = 0; i < count; ++i) {
        auto element = makeModelObject<Element>(Rect(x0 + float(random.bounded(20, 1080)), float(random.bounded(20, 680)),
                                                     float(random.bounded(40, 120)), float(random.bounded(30, 90))),
                                                sheet.get(), canvas.style);
        element->setInitialized(true);
        sheet->addElement(element);
        canvas.elements.push_back(element);
        added.push_back(element);
    }
    canvas.view->comicDidAddElements(added);
    settle();
}

}  // namespace

// Arg 1: one drag step of a selection of 50 elements under the multi-selection editor, the move
// and the repaint of what it dirtied, zoom 1; arg 0: the repaint of the selection's area alone.
void BM_MultiSelectionDragStep(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(1);
    addElements(canvas, 20);
    ComicView& view = *canvas.view;
    const QRect all = view.viewport()->rect();
    SelectionSource selection;
    selection.selection = canvas.elements;
    auto editor = std::make_shared<MultiEditor>(&selection);
    editor->setView(&view);
    editor->setEditingState(Editor::kEditing);
    canvas.repaint(all);
    if (editor->observingElements().size() != 50) {
        state.SkipWithError("the selection is not 50 elements");
        return;
    }
    if (state.range(0) == 0) {
        const QRect area = view.convertRectToViewport(editor->redrawRect()).toQRectF().toAlignedRect().intersected(all);
        for (auto _ : state)
            canvas.repaint(area);
        editor->editorWillBeReplaced();
        editor->clean();
        return;
    }
    canvas.document.currentEditor = editor.get();
    const Point start = view.convertRectToViewport(view.convertElementFrameToView(canvas.elements[5].get())).origin;
    QPointF position(start.x + 10, start.y + 10);
    if (!dragBackAndForth(state, canvas, position, 30, 3))
        return;
    editor->editorWillBeReplaced();
    editor->clean();
}
BENCHMARK(BM_MultiSelectionDragStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One drag step of a panel's right-middle handle that scales what is inside, with the repaint
// it causes, zoom 1: arg 1 with 20 elements inside, arg 0 an empty panel.
void BM_PanelScaleStep(benchmark::State& state)
{
    Canvas canvas(1, 0);
    canvas.zoom(1);
    ComicView& view = *canvas.view;
    const std::shared_ptr<Sheet>& sheet = canvas.document.sheets.front();
    const float x0 = sheet->frame().origin.x;
    auto panel = makeModelObject<::Panel>(&canvas.document.comic, Rect(x0 + 200, 150, 600, 450), sheet.get(),
                                          canvas.style);
    panel->setAngle(4);
    sheet->addElement(panel);
    auto editor = std::make_shared<PanelEditor>(panel.get());
    panel->setEditor(editor);
    view.comicDidAddElement(panel.get());
    if (state.range(0) == 1) {
        QRandomGenerator random(83);
        for (int i = 0; i < 20; ++i) {
            auto element = makeModelObject<Element>(Rect(float(random.bounded(10, 480)), float(random.bounded(10, 360)),
                                                         float(random.bounded(40, 110)), float(random.bounded(30, 80))),
                                                    panel.get(), canvas.style);
            element->setInitialized(true);
            element->setAngle(float(random.bounded(-20, 20)));
            panel->addElement(element);
            view.comicDidAddElement(element.get());
        }
    }
    settle();
    editor->setEditingState(Editor::kEditing);
    canvas.document.currentEditor = editor.get();
    const QRect all = view.viewport()->rect();
    canvas.repaint(all);
    const Point p = view.convertPointToViewport(
        editor->convertPointFromEditor(editor->_centerOfHandle(editor->_editorHandleWithID(Editor::kResizeMiddleRight))));
    QPointF position(p.x, p.y);
    dragBackAndForth(state, canvas, position, 10, 3);
}
BENCHMARK(BM_PanelScaleStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Aligning 100 selected elements by their left edges, then their right edges, in turn: arg 1
// through the multi-selection editor (sorting, bounds, undo and the editor following along);
// arg 0 the same moves made by hand, with no editor following them.
void BM_AlignHundred(benchmark::State& state)
{
    Canvas canvas(1);
    canvas.zoom(1);
    addElements(canvas, 70);
    SelectionSource selection;
    if (state.range(0) == 1)
        selection.selection = canvas.elements;
    auto editor = std::make_shared<MultiEditor>(&selection);
    editor->setView(canvas.view.get());
    editor->setEditingState(Editor::kEditing);
    if (canvas.elements.size() != 100) {
        state.SkipWithError("the selection is not 100 elements");
        return;
    }
    const float left = 100, right = 1100;
    int step = 0;
    for (auto _ : state) {
        const bool toLeft = step++ % 2 == 0;
        if (state.range(0) == 1) {
            editor->alignVerticallyTo(toLeft ? MultiEditor::kAlignLeft : MultiEditor::kAlignRight);
        } else {
            for (const std::shared_ptr<Element>& element : canvas.elements) {
                const Rect f = element->frame();
                element->setFrameOrigin(Point(toLeft ? left : right - f.size.width, f.origin.y));
            }
        }
        // The undo steps of one pass of the event loop.
        if (step % 64 == 0) {
            state.PauseTiming();
            canvas.document.undo.removeAllActions();
            state.ResumeTiming();
        }
    }
    canvas.document.undo.removeAllActions();
    editor->editorWillBeReplaced();
    editor->clean();
}
BENCHMARK(BM_AlignHundred)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// ---- Balloon and lettering editors ----

// A balloon of six plain tails round its bubble under its editor, revealing its handles: the hit
// test of the tail handles the canvas asks on every pointer move (aim: under 20 microseconds);
// arg 0 the same question of a plain element's editor, the reference.
void BM_BalloonRevealedHandleHit(benchmark::State& state)
{
    Canvas canvas(1);
    Sheet* sheet = canvas.document.sheets.front().get();
    const float x0 = sheet->frame().origin.x;
    ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
    canvas.style->setValueForKey(registry.defaultResourceOfType(kResourceTypeBubble), StyleShapeID);
    canvas.style->setValueForKey(registry.defaultResourceOfType(kResourceTypeTail), StyleBalloonTailID);
    std::shared_ptr<Element> element;
    std::shared_ptr<ElementEditor> editor;
    if (state.range(0) == 0) {
        element = makeModelObject<Element>(Rect(x0 + 400, 200, 300, 250), sheet, canvas.style);
        element->setInitialized(true);
        editor = std::make_shared<ElementEditor>(element.get());
    } else {
        auto balloon = makeModelObject<Balloon>(Rect(x0 + 400, 200, 300, 250), AttributedString(QStringLiteral("Hey")),
                                                sheet, canvas.style);
        auto balloonEditor = std::make_shared<BalloonEditor>(balloon.get());
        balloonEditor->setRandomSource([] { return 0.5; });
        element = balloon;
        editor = balloonEditor;
        element->setEditor(editor);
        while (balloonEditor->_tailParts().size() < 6)
            balloonEditor->addTail();
    }
    element->setEditor(editor);
    sheet->addElement(element);
    canvas.view->comicDidAddElement(element.get());
    editor->setEditingState(Editor::kRevealing);
    settle();
    QRandomGenerator random(5);
    std::vector<Point> points;
    for (int i = 0; i < 256; ++i)
        points.push_back(editor->convertPointFromEditor(Point(x0 + 350 + float(random.bounded(400)),
                                                              150 + float(random.bounded(350)))));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(editor->isPointOnRevealedHandle(points[i++ & 255]));
    editor->clean();
}
BENCHMARK(BM_BalloonRevealedHandleHit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One font-size step of a lettering of eight glyphs, alternately bigger and smaller, with its
// new warped glyph outlines made (aim: under 5 ms); arg 0 the same resize of a plain element
// by its frame with its outline, the reference.
void BM_LetteringSizeStep(benchmark::State& state)
{
    Canvas canvas(1);
    Sheet* sheet = canvas.document.sheets.front().get();
    const float x0 = sheet->frame().origin.x;
    std::shared_ptr<Element> element;
    std::shared_ptr<LetteringEditor> editor;
    if (state.range(0) == 0) {
        element = makeModelObject<Element>(Rect(x0 + 300, 200, 400, 120), sheet, canvas.style);
        element->setInitialized(true);
    } else {
        auto lettering = makeModelObject<Lettering>(Rect(x0 + 300, 200, 400, 120), AttributedString(QStringLiteral("KAPOWWW!")),
                                                    sheet, canvas.style);
        editor = std::make_shared<LetteringEditor>(lettering.get());
        lettering->setEditor(editor);
        element = lettering;
    }
    sheet->addElement(element);
    canvas.view->comicDidAddElement(element.get());
    if (editor)
        editor->setView(canvas.view.get());
    settle();
    bool bigger = true;
    for (auto _ : state) {
        if (editor) {
            editor->changeFontSize(bigger ? LetteringEditor::kSizeUpFontAction : LetteringEditor::kSizeDownFontAction);
        } else {
            const Rect f = element->frame();
            const float k = bigger ? 1.1f : 1.0f / 1.1f;
            element->setFrame(Rect(f.origin.x, MaxY(f) - f.size.height * k, f.size.width * k, f.size.height * k));
        }
        benchmark::DoNotOptimize(element->_outlinePath().elementCount());
        bigger = !bigger;
        canvas.document.undo.removeAllActions();
    }
    if (editor)
        editor->clean();
}
BENCHMARK(BM_LetteringSizeStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    useOffscreenPlatformUnlessChosen();
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv, /*refuseUnknownOptions=*/true);
}
