// The in-place text assistant of a compound element editor: it edits one text part right on the
// canvas. An editing surface (a child widget of the canvas's viewport) lies over the part and
// scales with the zoom; what is typed is laid out by the part's own layout manager in the part's
// own shape container, exactly as the part draws, and painted by the same drawing call, so it
// looks as it will be drawn. The surface offers typing, caret, selection, word and line
// movement, the clipboard, input-method composition (shown at the caret, flowing in the shape)
// and undo of typing.
//
// While the text does not fit, the part grows at the edges the editor allows (1 left, 2 right,
// 4 top, 8 bottom), 4 points a step, up to the element's maximum size and a fixed number of
// steps; text that still does not fit overflows. The growth is recorded for undo together with
// the text when editing ends: a changed edit is one undo step, an unchanged one none.
//
// Editing ends on the keypad Enter key (Return breaks the line), when the surface loses the
// keyboard focus (not for a context menu or an input-method popup), on a click elsewhere on the
// canvas, when the editor's state changes and when another part starts editing.
//
// Main thread only; liveText may be asked by drawing on a worker.
#pragma once

#include "Platform/Drawing/AttributedString.h"
#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/KeyValueObserving.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class CompoundEditor;
class Object;
class TextEditingSurface;
class TextPart;
class QWidget;

class TextAsstEditor : public QObject, public KeyValueObserver
{
    Q_OBJECT

public:
    // Growth per step in points, and the bound on the steps of one fit.
    static constexpr float kGrowthStep = 4.0f;
    static constexpr int kMaximumGrowthSteps = 250;

    // Remembers the editor (not owned).
    explicit TextAsstEditor(CompoundEditor* editor);
    ~TextAsstEditor() override;

    CompoundEditor* editor() const { return _editor; }

    // Starts editing the part: the surface over it, the part's text in it, all of it selected,
    // the element's font and colour as typing attributes of an empty part, focused.
    virtual void startEditingText(const std::shared_ptr<TextPart>& part, int expandingEdges);
    // Whether a surface is on the canvas.
    virtual bool isEditing() const;
    // The text typed so far (without a running composition).
    AttributedString liveText() const;
    // Writes the text back and removes the surface; nothing when not editing.
    virtual void commitEdits();
    // Grows the part at the movable edges until the text fits (bounded), then refits the element.
    virtual void resizeToFit();

    // The part being edited; nil when not editing.
    virtual TextPart* editedPart() const;
    // Whether the object is the part being edited; safe on any thread (drawing asks).
    bool isEditingObject(const Object* object) const;
    int movableEdges() const { return _movableEdges; }
    // The surface's rectangle in canvas coordinates after the last change.
    Rect _lastFrame() const { return _lastFrameRect; }
    // The surface, while editing.
    QWidget* textView() const;
    TextEditingSurface* surface() const;

    // ---- What the surface tells its assistant ----

    virtual void textDidBeginEditing();
    // Lays the text out, grows the part, remembers the frame.
    virtual void textDidChange();
    // The surface lost the focus for good.
    virtual void textDidEndEditing();
    // The keypad Enter key ended the edit.
    virtual void textDidEnd();

    // Lays the surface's displayed text out in the part's layout manager and shape; the
    // characters laid out.
    TextRange _layOut();
    // Where the caret of an empty part goes (the layout's coordinates, relative to the part's
    // origin): the place a first character in the attributes would take.
    Rect _emptyCaretRect(const QVariantMap& attributes);
    // The part's frame offset by the element's origin, as canvas bounds.
    Rect _editingFrameForPart() const;
    // Places the surface over the part at the current zoom and scroll.
    void _placeSurface();

    // The part's text changed while it is edited (the element restyled it): the surface takes it.
    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

protected:
    // For assistants that edit in a view of their own: the text drawing asks for, and the part
    // drawing leaves out (nil: none).
    void _setLiveText(const AttributedString& text);
    void _setEditingObject(const Object* part) { _editingAddress = part; }

    CompoundEditor* _editor = nullptr;
    std::weak_ptr<TextPart> _text;
    int _movableEdges = 0;
    Rect _lastFrameRect;

private:
    // The element's and its parts' frames, to record the growth for undo at the end.
    std::vector<std::pair<std::weak_ptr<Object>, Rect>> _frames() const;

    QPointer<TextEditingSurface> _surface;
    bool _committing = false;
    bool _observing = false;
    QMetaObject::Connection _scaleConnection, _hScrollConnection, _vScrollConnection;
    // Frames of the element and its parts at the start, for the undo of the growth.
    std::vector<std::pair<std::weak_ptr<Object>, Rect>> _startFrames;
    std::atomic<const Object*> _editingAddress{nullptr};
    mutable std::mutex _liveMutex;  // guards _live (drawing asks it on a worker)
    AttributedString _live;
};
