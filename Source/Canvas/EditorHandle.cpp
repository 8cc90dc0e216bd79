/*
 * Presets which editor operations a handle starts with and settles the order in which handles are
 * tried. A button takes level 2, so it sorts ahead of handles left at level 0.
 */
#include "Canvas/EditorHandle.h"

#include "Canvas/Editor.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

QString fourCharCodeString(int32_t code)
{
    const uint32_t u = uint32_t(code);
    // Shifting the unsigned copy keeps a sign bit out of the result; 0x61626364 gives "abcd".
    const char letters[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    return QString::fromLatin1(letters, 4);
}

EditorHandle::EditorHandle(int32_t handleID, Editor* editor) : _editor(editor), _handleID(handleID) {}

EditorHandle::~EditorHandle() = default;

int EditorHandle::compareReverseLevelOrder(const EditorHandle& other) const
{
    if (_level > other._level)
        return -1;
    if (_level < other._level)
        return 1;
    return 0;
}

QString EditorHandle::description() const
{
    // The identifier's bytes as they lie in memory.
    char bytes[4];
    std::memcpy(bytes, &_handleID, 4);
    // Both values go in by one call, so a "%1" among the identifier's bytes is not replaced in
    // turn.
    return u"<%1: id = %2>"_s.arg(QString::fromLatin1(className()), QString::fromLatin1(bytes, 4));
}

ResizeHandle::ResizeHandle(int32_t handleID, Editor* editor) : EditorHandle(handleID, editor)
{
    setDragSelector(&Editor::dragResizeHandle);
}

ButtonHandle::ButtonHandle(int32_t handleID, Editor* editor) : EditorHandle(handleID, editor)
{
    setDragSelector(&Editor::dragButtonHandle);
    setMouseUpSelector(&Editor::mouseUpButtonHandle);
    setLevel(2);
}

std::vector<EditorHandle*> handlesSortedByHighestLevelFirst(const std::vector<EditorHandle*>& handles)
{
    std::vector<EditorHandle*> sorted = handles;
    // The sort is stable: levels 0, 2, 0, 3 become 3, 2, 0, 0, the two zeros in their given order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const EditorHandle* a, const EditorHandle* b) {
        return a->compareReverseLevelOrder(*b) < 0;
    });
    return sorted;
}
