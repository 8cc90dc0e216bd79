// A canvas that gives editors its services the way the comic window does (drag sessions with
// one undo group per press, cursor rectangles, tracking areas, snapping through functions the
// test sets), a document that really moves elements between containers, and a small editor over
// a plain element.
#pragma once

#include "CanvasTestSupport.h"

#include "Canvas/Editor.h"
#include "Canvas/GridSnapper.h"
#include "Foundation/DWSound.h"
#include "Platform/Runtime/UndoManager.h"

#include <QEvent>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

class EditorTestDocument : public FakeComicDocument
{
public:
    UndoManager* undoManager() override { return &undo; }
    // Presses and keys go to the current editor, as the document routes them.
    bool processMouseDownInView(ComicView*, Point point, const CanvasEvent& event) override
    {
        return currentEditor && currentEditor->processMouseDownAtPoint(point, event);
    }
    bool processKeyDownInView(ComicView*, const CanvasEvent& event) override
    {
        return currentEditor && currentEditor->processKeyDown(event);
    }
    void addCursorRectsInView(ComicView*) override
    {
        if (currentEditor)
            currentEditor->addCursorRects();
    }
    GridSnapper* grid() override { return gridSnapper.get(); }
    // Records "<property> <type>" of each shape palette asked for.
    void openResourcePaletteForElement(Element*, StyledObject*, const QString& propertyName,
                                       const QString& resourcesType) override
    {
        paletteRequests << propertyName + u' ' + resourcesType;
    }
    QStringList paletteRequests;
    Editor* currentEditor = nullptr;
    std::unique_ptr<GridSnapper> gridSnapper;
    // Moves the element into the container for real (the canvas keeps its place on the page).
    void moveElement(Element* element, ElementContext* context, bool warnAboutImages) override;

    // ---- The selection, as the editor of several elements follows it ----

    std::vector<std::shared_ptr<Element>> selectedElements() override { return selection; }
    void addSelectionObserver(KeyValueObserver* observer, void* context) override
    {
        selectionObservers.emplace_back(observer, context);
    }
    void removeSelectionObserver(KeyValueObserver* observer) override
    {
        std::erase_if(selectionObservers, [observer](const auto& entry) { return entry.first == observer; });
    }
    bool selectionSpansContexts() const override
    {
        return std::any_of(selection.begin(), selection.end(),
                           [this](const auto& e) { return e->context() != selection.front()->context(); });
    }
    void updateSelectionBasedProperties() override { ++selectionUpdates; }
    // Replaces the selection and tells its observers.
    void select(std::vector<std::shared_ptr<Element>> elements);
    // The overlay draws this editor (the document's multi-editor) over everything.
    void drawRectAfterElements(QPainter& painter, const Rect& rect, ComicView* view) override;

    std::vector<std::shared_ptr<Element>> selection;
    std::vector<std::pair<KeyValueObserver*, void*>> selectionObservers;
    int selectionUpdates = 0;
    Editor* overlayEditor = nullptr;

    UndoManager undo;
};

class HostComicView : public RecordingComicView
{
public:
    std::optional<Point> smartGuideDragOfRect(const Rect& rect, Point delta, Point usingPoint) override
    {
        return guideOfRect ? std::optional<Point>(guideOfRect(rect, delta))
                           : RecordingComicView::smartGuideDragOfRect(rect, delta, usingPoint);
    }
    std::optional<Point> smartGuideDragOfPoint(Point point, Point delta) override
    {
        return guideOfPoint ? std::optional<Point>(guideOfPoint(point, delta))
                            : RecordingComicView::smartGuideDragOfPoint(point, delta);
    }
    std::optional<Point> gridDragOfRect(const Rect& rect, Point delta) override
    {
        return gridOfRect ? std::optional<Point>(gridOfRect(rect, delta)) : RecordingComicView::gridDragOfRect(rect, delta);
    }
    std::optional<Point> gridDragOfPoint(Point point, Point delta, Point along) override
    {
        lastAlongVector = along;
        return gridOfPoint ? std::optional<Point>(gridOfPoint(point, delta))
                           : RecordingComicView::gridDragOfPoint(point, delta, along);
    }
    void clearGuideLines() override
    {
        ++guideClears;
        RecordingComicView::clearGuideLines();
    }

    int guideClears = 0;
    Point lastAlongVector;
    std::function<Point(const Rect&, Point)> guideOfRect, gridOfRect;
    std::function<Point(Point, Point)> guideOfPoint, gridOfPoint;
};

// The editor of a plain element: the element's frame in its container, not turned.
class TestElementEditor : public Editor
{
public:
    using Editor::Editor;
    using Editor::boundsOfRectFromEditor;

    Rect frame() const override;
    float angle() const override;
    float contextAngle() const override;
    Rect contentsBounds() const override;
    Point convertPointToEditor(Point point) const override;
    Point convertPointFromEditor(Point point) const override;
    Rect boundsOfRectFromEditor(const Rect& rect, Point center) const override;
    bool containsPoint(Point editorPoint) const override;
    void setView(ComicView* view) override;
    void updateFrameFromContents() override { recalcRedrawRect(); }
    std::vector<std::shared_ptr<Element>> determineAttractedElements() override { return attract; }
    bool shouldPreserveAspectRatioDuringResize() const override { return keepRatio; }
    void _moveContentsByDelta(Point delta, std::optional<Point> atPoint) override;
    void _resizeContentsByDelta(Point delta, Point newPoint, EditorHandle* handle, bool preserveAspectRatio,
                                bool aroundCenter) override;

    // Records what the release saw.
    bool processMouseUpAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override
    {
        contextChangedAtRelease = contextChangedDuringDrag();
        receivedDragAtRelease = receivedDragEvent();
        return Editor::processMouseUpAtPoint(point, handle, event);
    }

    std::vector<std::shared_ptr<Element>> attract;
    bool keepRatio = false;
    bool contextChangedAtRelease = false;
    bool receivedDragAtRelease = false;
};

// Registers the test editor for plain elements while it lives.
struct TestEditorRegistration
{
    TestEditorRegistration();
    ~TestEditorRegistration();
};

// A document with a host canvas of the given viewport size at dpi 72, observing.
struct EditorFixture
{
    explicit EditorFixture(QSize viewport = QSize(500, 400));
    ~EditorFixture();

    QImage grab();
    // An element listed in the comic, whose changes the comic records for undo.
    std::shared_ptr<Element> addElement(ElementContext* container, const Rect& frame, const QColor& fill);
    std::shared_ptr<TestElementEditor> editorOf(const std::shared_ptr<Element>& element) const;

    TestEditorRegistration registration;
    EditorTestDocument document;
    HostComicView view;

    // Lets the set-up's undo registrations close and forgets them.
    void settle();
    QPoint viewportPoint(Point canvasPoint) const;
    // Mouse events sent to the viewport, canvas points.
    void press(Point point, Qt::KeyboardModifiers modifiers = {});
    void drag(Point point, Qt::KeyboardModifiers modifiers = {});
    void release(Point point, Qt::KeyboardModifiers modifiers = {});
    void key(int key, Qt::KeyboardModifiers modifiers = {});
    void mouse(QEvent::Type type, Point point, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers);
};

// A sound player that records what it is asked.
class RecordingSoundPlayer : public DWSoundPlayer
{
public:
    explicit RecordingSoundPlayer(QStringList* calls) : _calls(calls) {}
    bool play() override;
    bool pause() override;
    bool resume() override;
    bool stop() override;
    bool isPlaying() const override { return _playing; }

private:
    QStringList* _calls;
    bool _playing = false;
    bool _paused = false;
};

// Counts the editor's published redraw rectangles: each makes the canvas draw it again.
struct RedrawCounter : KeyValueObserver
{
    explicit RedrawCounter(Editor* editor) : _editor(editor) { editor->addObserver(this, QStringLiteral("redrawRect")); }
    ~RedrawCounter() override { _editor->removeObserver(this, QStringLiteral("redrawRect")); }
    void observeValueForKeyPath(const QString&, Object*, const ChangeRecord&, void*) override { ++count; }
    int count = 0;

private:
    Editor* _editor;
};

// Points and rectangles of the editors' geometry, compared with a tolerance.
inline void expectNear(Point a, Point b, float tolerance = 0.05f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

inline void expectRect(const Rect& got, const Rect& expected, float tolerance = 0.01f)
{
    EXPECT_NEAR(got.origin.x, expected.origin.x, tolerance);
    EXPECT_NEAR(got.origin.y, expected.origin.y, tolerance);
    EXPECT_NEAR(got.size.width, expected.size.width, tolerance);
    EXPECT_NEAR(got.size.height, expected.size.height, tolerance);
}
