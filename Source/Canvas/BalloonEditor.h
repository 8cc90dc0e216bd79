// The editor of speech and thought balloons: a compound element editor that puts a move handle
// on the head of every free tail whenever the pointer is over the balloon or the balloon is
// being edited, selected or not. Pressing a head selects that tail and drags the head. It adds
// new tails fanned round the first bubble, keeps a bend drag off the two ends of a tail's spine,
// and lets a bubble's text grow to the left, right and top while it is typed.
//
// Connection tails (joining two bubbles) get no move handle and are not moved through it.
// Main thread only.
#pragma once

#include "Canvas/CompoundEditor.h"

#include <functional>
#include <memory>
#include <vector>

class TailPart;

class BalloonEditor : public CompoundEditor
{
    Q_OBJECT

public:
    // The tail move handle sits above every other handle of the editor.
    static constexpr int kTailMoveHandleLevel = 4;
    // A bend press this close to either end of a tail's spine is refused.
    static constexpr float kTailEndMargin = 0.05f;
    // New tails: each further one this many degrees round from straight down, with up to
    // kTailSpread degrees of random spread, its head this far from the bubble's centre (times
    // the bubble's larger side).
    static constexpr float kTailAngleStep = 25.0f;
    static constexpr float kTailSpread = 10.0f;
    static constexpr float kTailReach = 0.7f;

    explicit BalloonEditor(Element* element);
    ~BalloonEditor() override;

    // Registers this editor for balloons.
    static void registerEditors();

    // ---- Tails ----

    // The balloon's plain tails (no connection tails), in part order.
    std::vector<std::shared_ptr<TailPart>> _tailParts() const;
    // Centred on the tail's head (editor coordinates), the size of the handle's picture on
    // screen; not pixel-aligned.
    Rect _tailMoveHandleRectForPart(const TailPart* tail) const;
    std::vector<Rect> _moveTailHandleRects() const;
    // The drag of the tail move handle: the selected plain tail's head follows the pointer.
    bool movePartHandle(EditorHandle* handle, Point point, const CanvasEvent& event);
    // A new tail fanned round the first bubble, selected; nothing for a locked balloon.
    void addTail();
    // Where addTail's spread comes from: uniform numbers in [0, 1). Tests hand in a seeded one.
    void setRandomSource(std::function<double()> random) { _random = std::move(random); }
    // Tails are not copied: a clone of a tail is a new tail.
    bool allowsPartToBeCopied(const Part* part) const;

    // ---- Overrides ----

    bool wantsRevealing() const override { return true; }
    bool isPointOnRevealedHandle(Point canvasPoint) const override;
    bool _cursorForHandleShouldBeRevealed(const EditorHandle* handle) const override;
    EditorHandle* _handleUnderPoint(Point editorPoint) const override;
    Rect _rectForHandle(const EditorHandle* handle) const override;
    std::optional<QCursor> _cursorForHandle(const EditorHandle* handle) const override;
    bool processMouseDownAtPoint(Point point, EditorHandle* handle, const CanvasEvent& event) override;
    void drawHandles(QPainter& painter) override;
    void _drawPartHandles(QPainter& painter) override;
    // The handle picture centred on the tail's head, painter in element coordinates.
    void _drawTailMoveHandle(QPainter& painter, const TailPart* tail);
    void addCursorRects() override;
    Rect calcRedrawRect() const override;
    // Left, right and top.
    int _expandableEdgesForTextPart(const TextPart* part) const override;
    bool _adjustBilbParameter() override;
    void _cloneSelectedPart() override;

private:
    // Whether the handles of the tails are shown, hit and given cursors.
    bool _showsTailHandles() const;
    void _drawTailMoveHandles(QPainter& painter);

    std::function<double()> _random;
};
