// The canvas side of a filter tool: in a layer whose tools place a new element at every press,
// a press that no element editor took places one there and hands the same press to its editor,
// so the drag that follows moves or resizes it at once.
#pragma once

#include "Nixel/IFToolEditor.h"

class IFToolFilterEditor : public IFToolEditor
{
    Q_OBJECT

public:
    explicit IFToolFilterEditor(IFTool* tool);
    ~IFToolFilterEditor() override;

    // Always taken. A resizable element keeps the size the tool gave it, centred on the press;
    // any other becomes the 1 x 1 rectangle at the press.
    bool mouseDown(const CanvasEvent& event, Point location) override;
    bool mouseDragged(const CanvasEvent& event, Point location) override;
};
