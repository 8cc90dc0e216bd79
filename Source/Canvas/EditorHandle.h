// The small active areas of an editor: resize squares, rotate and move knobs, buttons. A handle
// carries no geometry: its editor places, draws and hit-tests it. It records its identifier (a
// four-character code), its level in the hit-test order (higher first), whether the pointer is
// inside it, and which of the editor's operations handle a press on it, its drags and its
// release (none: the editor's default for that phase).
//
// The editor's handle table owns its handles; a handle owns neither its editor nor its target.
// Main thread only.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Platform/Geometry/Geometry.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class Editor;
class EditorHandle;
class QObject;

// A four-character code: the four ASCII letters, the first in the most significant byte.
constexpr int32_t fourCharCode(const char (&code)[5])
{
    return int32_t((uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
                   (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3])));
}
// The code's four letters, most significant first.
QString fourCharCodeString(int32_t code);

// An operation of the editor bound to one phase of a press: (handle or nil, point, event) and
// whether it was handled.
using EditorHandleOperation = bool (Editor::*)(EditorHandle* handle, Point point, const CanvasEvent& event);
// What a button does when released inside: called with the button.
using ButtonHandleAction = void (*)(QObject* target, EditorHandle* button);

class EditorHandle
{
public:
    // Level 0, no operations, not inside.
    EditorHandle(int32_t handleID, Editor* editor);
    virtual ~EditorHandle();
    EditorHandle(const EditorHandle&) = delete;
    EditorHandle& operator=(const EditorHandle&) = delete;

    Editor* editor() const { return _editor; }
    void setEditor(Editor* editor) { _editor = editor; }
    int32_t handleID() const { return _handleID; }
    void setHandleID(int32_t handleID) { _handleID = handleID; }
    EditorHandleOperation dragSelector() const { return _dragSelector; }
    void setDragSelector(EditorHandleOperation selector) { _dragSelector = selector; }
    EditorHandleOperation mouseDownSelector() const { return _mouseDownSelector; }
    void setMouseDownSelector(EditorHandleOperation selector) { _mouseDownSelector = selector; }
    EditorHandleOperation mouseUpSelector() const { return _mouseUpSelector; }
    void setMouseUpSelector(EditorHandleOperation selector) { _mouseUpSelector = selector; }
    bool mouseInside() const { return _mouseInside; }
    void setMouseInside(bool inside) { _mouseInside = inside; }
    int level() const { return _level; }
    void setLevel(int level) { _level = level; }

    // -1 when this handle's level is higher (it comes first), 1 when lower, 0 when equal.
    int compareReverseLevelOrder(const EditorHandle& other) const;
    // "<Class: id = abcd>" with the code's four bytes in memory order (little-endian here).
    QString description() const;
    virtual const char* className() const { return "EditorHandle"; }

private:
    Editor* _editor = nullptr;
    int32_t _handleID = 0;
    EditorHandleOperation _dragSelector = nullptr;
    EditorHandleOperation _mouseDownSelector = nullptr;
    EditorHandleOperation _mouseUpSelector = nullptr;
    bool _mouseInside = false;
    int _level = 0;
};

// A square on the frame; a drag resizes about the handle on the other side.
class ResizeHandle : public EditorHandle
{
public:
    // Drags go to the editor's dragResizeHandle; the opposite is set by the editor afterwards.
    ResizeHandle(int32_t handleID, Editor* editor);
    int32_t oppositeID() const { return _oppositeID; }
    void setOppositeID(int32_t oppositeID) { _oppositeID = oppositeID; }
    const char* className() const override { return "ResizeHandle"; }

private:
    int32_t _oppositeID = 0;
};

// A button: released inside itself it sends its action to its target; level 2.
class ButtonHandle : public EditorHandle
{
public:
    // Drags go to the editor's dragButtonHandle (nothing), the release to mouseUpButtonHandle.
    ButtonHandle(int32_t handleID, Editor* editor);
    ButtonHandleAction action() const { return _action; }
    void setAction(ButtonHandleAction action) { _action = action; }
    QObject* target() const { return _target; }
    void setTarget(QObject* target) { _target = target; }
    const char* className() const override { return "ButtonHandle"; }

private:
    ButtonHandleAction _action = nullptr;
    QObject* _target = nullptr;
};

// A new list of the handles, highest level first; equal levels in no defined order.
std::vector<EditorHandle*> handlesSortedByHighestLevelFirst(const std::vector<EditorHandle*>& handles);
