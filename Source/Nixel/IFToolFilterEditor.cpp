/*
 * Turns a press on the canvas into a new element: the tool creates it, the press decides where it
 * sits, the layer receives it, and an editable element's own editor then gets the same press.
 */
#include "Nixel/IFToolFilterEditor.h"

#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFToolFilterEditor);

IFToolFilterEditor::IFToolFilterEditor(IFTool* tool) : IFToolEditor(tool)
{
}

IFToolFilterEditor::~IFToolFilterEditor() = default;

bool IFToolFilterEditor::mouseDown(const CanvasEvent& event, Point location)
{
    IFTool* tool = this->tool();
    if (!tool || !tool->shouldCreateNewElementAtMouseDown() || !tool->layer())
        return true;
    const std::shared_ptr<IFElement> element = tool->createElement();
    if (!element)
        return true;
    // Replaces the placement createElement chose. A 110 x 110 element pressed at (100, 60) gets
    // its origin at (45, 5).
    if (element->canResize()) {
        const Size size = element->bounds().size;
        element->setBounds(Rect(location.x - size.width / 2, location.y - size.height / 2, size.width, size.height));
    } else {
        element->setBounds(Rect(location.x, location.y, 1, 1));
    }
    tool->layer()->addElement(element);
    if (element->isEditable())
        element->editor()->mouseDown(event, location);
    return true;
}

bool IFToolFilterEditor::mouseDragged(const CanvasEvent&, Point)
{
    return false;
}
