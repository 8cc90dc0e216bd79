// The smart-shape assistant of an element editor: one extra handle whose place shows one of a
// smart shape's numeric style values (an inset, a free handle point, a star's point depth) and
// whose drag changes it. It works on the editor's shape (the element, or a compound element's
// selected part), in the coordinates of that shape's frame. Main thread only.
#pragma once

#include "Canvas/CanvasEvent.h"
#include "Platform/Geometry/Geometry.h"

class ElementEditor;
class StyledObject;

class SmartShapeAsstEditor
{
public:
    // The handle's side in screen pixels.
    static constexpr float kHandleSize = 7.0f;

    explicit SmartShapeAsstEditor(ElementEditor* editor) : _editor(editor) {}

    ElementEditor* editor() const { return _editor; }
    // The smart-shape type of the editor's shape, -1 when it has none.
    int smartType() const;
    static bool isAssistedType(int type);
    static bool isTypeWithVarieties(int type);
    static bool isTypeWithHandle(int type);
    bool wantsToProvideAssistance() const;
    bool shapeHasVarieties() const;
    // The handle in the shape frame's coordinates; the zero rectangle when none is shown.
    Rect rectForHandle() const;
    // Applies a drag of the handle to the point (the shape frame's coordinates). NO only when
    // the shape has no shape id.
    bool dragHandleToPoint(Point point, const CanvasEvent& event);

private:
    // The star's half point step, degrees.
    static double _starStep(int pointCount);
    ElementEditor* _editor = nullptr;
};
