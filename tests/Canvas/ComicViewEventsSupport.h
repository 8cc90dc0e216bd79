// A document for the canvas's input tests: it records what the canvas hands it, answers through
// settable callbacks, and keeps an undo manager that the comic registers with.
#pragma once

#include "Canvas/CanvasTestSupport.h"
#include "Canvas/DragSession.h"
#include "Platform/Runtime/UndoManager.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <functional>

// Each mouse or key hook first counts or records the event, then returns its callback's answer, or
// false where no callback is set. A test can thus see what arrived even when it was refused.
class EventDocument : public FakeComicDocument
{
public:
    using FakeComicDocument::addElement;
    // Where the last session ended; sessions of the tests write it.
    struct FinishRecord
    {
        // Tells a session that ended once from one that never ended or ended twice.
        int count = 0;
        bool cancelled = false;
        Point point;
    };
    // One record shape serves each kind of drop. `what` names the call that made it, and fields
    // that call doesn't fill keep their defaults, such as an index of -1.
    struct Drop
    {
        QString what;
        QString path;
        Point point;
        Sheet* sheet = nullptr;
        bool isProp = false;
        QString extension;
        QByteArray data;
        Rect frame;
        Element* over = nullptr;
        std::shared_ptr<Element> element;
        QList<int> indexes;
        qsizetype index = -1;
        size_t sheetCount = 0;
    };

    bool processKeyDownInView(ComicView*, const CanvasEvent& event) override
    {
        keys.push_back(event);
        return onKeyDown ? onKeyDown(event) : false;
    }
    bool processMouseDownInView(ComicView* view, Point point, const CanvasEvent& event) override
    {
        ++downs;
        return onMouseDown ? onMouseDown(view, point, event) : false;
    }
    bool processMouseUpInView(ComicView*, Point, const CanvasEvent&) override
    {
        ++ups;
        return false;
    }
    bool processMouseDraggedInView(ComicView*, Point, const CanvasEvent&) override
    {
        ++drags;
        return false;
    }
    void addCursorRectsInView(ComicView* view) override
    {
        ++cursorRectBuilds;
        if (onCursorRects)
            onCursorRects(view);
    }
    UndoManager* undoManager() override { return &undo; }
    // Moves the element for real, as the document does, with the container link undoable.
    void moveElement(Element* element, ElementContext* context, bool warn) override;

    void addElementFromPrototype(const std::shared_ptr<Element>& prototype, const Rect& frame, Sheet* sheet,
                                 Element* over) override
    {
        Drop& d = _drop(u"prototype"_qs, sheet);
        d.frame = frame;
        d.over = over;
        d.element = prototype;
    }
    // Only records the drop and puts nothing on the sheet. Declaring it would hide the base
    // overloads, so the using line above keeps the one that makes a real element reachable.
    void addElement(const std::shared_ptr<Element>& element, Sheet* sheet) override
    {
        Drop& d = _drop(u"element"_qs, sheet);
        d.frame = element->frame();
        d.element = element;
    }
    void insertSheetsFromThemeAtIndexes(const QList<int>& indexes, qsizetype index) override
    {
        Drop& d = _drop(u"theme"_qs, nullptr);
        d.indexes = indexes;
        d.index = index;
    }
    void insertLayoutSheets(const std::vector<std::shared_ptr<Sheet>>& sheets, qsizetype index) override
    {
        Drop& d = _drop(u"layout"_qs, nullptr);
        d.index = index;
        d.sheetCount = sheets.size();
    }
    // Answers true whatever the path, so nothing is read from disk and a made-up path will do.
    bool addImageAtPath(const QString& path, Point point, Sheet* sheet, bool isProp) override
    {
        Drop& d = _drop(u"path"_qs, sheet);
        d.path = path;
        d.point = point;
        d.isProp = isProp;
        return true;
    }
    bool addImageWithData(const QByteArray& data, Point point, Sheet* sheet, const QString& extension) override
    {
        Drop& d = _drop(u"data"_qs, sheet);
        d.data = data;
        d.point = point;
        d.extension = extension;
        return true;
    }
    Qt::DropAction draggingUpdated(QDragMoveEvent*, Sheet* sheet, Element* over) override
    {
        ++dragAsks;
        dragSheet = sheet;
        dragOver = over;
        return dragAnswer;
    }

    UndoManager undo;
    std::function<bool(ComicView*, Point, const CanvasEvent&)> onMouseDown;
    std::function<bool(const CanvasEvent&)> onKeyDown;
    std::function<void(ComicView*)> onCursorRects;
    std::vector<CanvasEvent> keys;
    std::vector<Drop> drops;
    FinishRecord lastFinish;
    int downs = 0;
    int ups = 0;
    int drags = 0;
    int cursorRectBuilds = 0;
    int dragAsks = 0;
    // The answer is the test's to set beforehand; copy is the default.
    Qt::DropAction dragAnswer = Qt::CopyAction;
    // These two hold the targets of the latest ask only, as plain pointers that don't keep them
    // alive.
    Sheet* dragSheet = nullptr;
    Element* dragOver = nullptr;

private:
    // The reference returned points into the vector and is good only until the next call, which
    // may move the records. Callers fill it at once.
    Drop& _drop(const QString& what, Sheet* sheet)
    {
        drops.emplace_back();
        drops.back().what = what;
        drops.back().sheet = sheet;
        return drops.back();
    }
};

struct EventCanvasFixture
{
    explicit EventCanvasFixture(QSize viewport = QSize(400, 300));
    ~EventCanvasFixture();

    // Lets the set-up's undo registrations close and forgets them.
    void settle();
    // Rounds to the nearest whole pixel, so converting back can differ from the canvas point by up
    // to half a pixel.
    QPoint viewportPoint(Point canvasPoint) const;
    // A mouse event sent straight to the viewport.
    void mouse(QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = {});

    // Declared before the view so that it is destroyed after it; the view's delegate points here.
    EventDocument document;
    ComicView view{nullptr, 72};
};
