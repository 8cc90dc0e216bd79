/*
 * Turns a press off the handles into an empty rectangle at that point, before the filter editor
 * handles the same press.
 */
#include "Nixel/IFElementCropEditor.h"

#include "Nixel/IFElementFilter.h"
#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFElementCropEditor);

IFElementCropEditor::IFElementCropEditor(IFElementFilter* element) : IFElementFilterEditor(element)
{
}

IFElementCropEditor::~IFElementCropEditor() = default;

bool IFElementCropEditor::_isInsideElement(Point point) const
{
    if (!element())
        return false;
    // The point is taken back through the editor's transform, because the bounds are stored
    // unturned; a transform without an inverse counts as outside.
    const std::optional<AffineTransform> inverse = _transform().inverted();
    return inverse && PointInRect(inverse->transformPoint(point), element()->bounds());
}

bool IFElementCropEditor::mouseDown(const CanvasEvent& event, Point location)
{
    // Off the handles: a new rectangle from the press, which the drag spans.
    if (element() && _findHandleAtPoint(location) == NoHandle)
        element()->setBounds(Rect(location, Size(0, 0)));
    return IFElementFilterEditor::mouseDown(event, location);
}
