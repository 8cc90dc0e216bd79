// One drag on the canvas, from the press that starts it to the release that ends it: the
// state object that replaces a modal mouse-tracking loop. Whoever handles a press (the document,
// an editor, the guide lines) starts one with ComicView::beginDragSession while it handles the
// press; the canvas then hands it every move and the release and nothing else reaches the
// document until it ends. The canvas ends it at the release, or at the last point it knows when
// the drag is broken off (Escape, focus loss, deactivation of the window, a lost mouse grab).
//
// Everything a session changes, from the press to its end, is one undo step: the canvas keeps
// an undo group open for the whole press.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Platform/Geometry/Geometry.h"

#include <QCursor>

#include <functional>
#include <optional>

class DragSession
{
public:
    virtual ~DragSession() = default;

    // A move with the button held; the point in canvas coordinates.
    virtual void move(Point point, const CanvasEvent& event) = 0;
    // Called once, last. cancelled: the drag was broken off and point is the last one known;
    // the session ends there as if released at that point. It may come while move runs (a
    // question asked mid-drag takes the focus away); the session lives on until that move
    // returns and gets nothing more.
    virtual void finish(Point point, Qt::KeyboardModifiers modifiers, bool cancelled) = 0;
    // The cursor shown while the session runs; none keeps the cursor of the cursor rectangles.
    virtual std::optional<QCursor> cursor() const { return std::nullopt; }
};

// A session made of callbacks, for short drags that need no class of their own.
class FunctionDragSession : public DragSession
{
public:
    using MoveFunction = std::function<void(Point, const CanvasEvent&)>;
    using FinishFunction = std::function<void(Point, Qt::KeyboardModifiers, bool)>;

    FunctionDragSession(MoveFunction move, FinishFunction finish, std::optional<QCursor> cursor = std::nullopt)
        : _move(std::move(move)), _finish(std::move(finish)), _cursor(std::move(cursor))
    {
    }

    void move(Point point, const CanvasEvent& event) override
    {
        if (_move)
            _move(point, event);
    }
    void finish(Point point, Qt::KeyboardModifiers modifiers, bool cancelled) override
    {
        if (_finish)
            _finish(point, modifiers, cancelled);
    }
    std::optional<QCursor> cursor() const override { return _cursor; }

private:
    MoveFunction _move;
    FinishFunction _finish;
    std::optional<QCursor> _cursor;
};
