// The canvas editor of the crop rectangle: a press away from its handles starts a new
// rectangle there, dropping the old one, and the drag that follows spans it; a press on a
// handle resizes the rectangle as usual.
#pragma once

#include "Nixel/IFElementFilterEditor.h"

class IFElementCropEditor : public IFElementFilterEditor
{
    Q_OBJECT

public:
    explicit IFElementCropEditor(IFElementFilter* element);
    ~IFElementCropEditor() override;

    // Inside the rectangle (through the editor's turn).
    bool _isInsideElement(Point point) const override;
    bool mouseDown(const CanvasEvent& event, Point location) override;
};
