/*
 * Decides which element a press edits: the crop tool bypasses the search by position, and the base
 * editor's search handles the rest.
 */
#include "Nixel/IFImageLayerEditor.h"

#include "Nixel/IFImageLayer.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFImageLayerEditor);

IFImageLayerEditor::IFImageLayerEditor(IFLayer* layer) : IFLayerEditor(layer)
{
}

IFImageLayerEditor::~IFImageLayerEditor() = default;

IFElement* IFImageLayerEditor::_findEditableElementAtPoint(Point point) const
{
    IFTool* tool = selectedTool();
    // The tool is recognised by its name, not its type.
    if (tool && tool->name() == IFImageLayer::kCropToolName)
        return layer() ? layer()->_firstElementForTool(tool) : nullptr;
    return IFLayerEditor::_findEditableElementAtPoint(point);
}
