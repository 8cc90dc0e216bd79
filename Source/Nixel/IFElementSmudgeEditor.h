// The smudge element's mouse: each drag step from the last point records and paints a segment
// with the pen's pressure at both ends. It draws nothing: no frame, no handles.
//
// Main thread only.
#pragma once

#include "Nixel/IFEditor.h"

class IFElementSmudgeEditor : public IFEditor
{
    Q_OBJECT
public:
    explicit IFElementSmudgeEditor(IFElement* element);
    ~IFElementSmudgeEditor() override;

    void draw(QPainter& painter) override;
    bool mouseDown(const CanvasEvent& event, Point location) override;
    bool mouseDragged(const CanvasEvent& event, Point location) override;
    bool mouseUp(const CanvasEvent& event, Point location) override;

private:
    Point _last;
    float _lastPressure = 1;
};
