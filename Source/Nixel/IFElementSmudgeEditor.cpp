/*
 * Turns a drag into a chain of segments: each starts at the point and pressure where the last
 * event ended, as kept in _last and _lastPressure.
 */
#include "Nixel/IFElementSmudgeEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFElementSmudge.h"
#include "Platform/Coding/ClassRegistry.h"

REGISTER_OBJECT_TYPE(IFElementSmudgeEditor);

IFElementSmudgeEditor::IFElementSmudgeEditor(IFElement* element) : IFEditor(element)
{
}

IFElementSmudgeEditor::~IFElementSmudgeEditor() = default;

void IFElementSmudgeEditor::draw(QPainter&)
{
}

bool IFElementSmudgeEditor::mouseDown(const CanvasEvent& event, Point location)
{
    _last = location;
    _lastPressure = event.pressure;
    return true;
}

bool IFElementSmudgeEditor::mouseDragged(const CanvasEvent& event, Point location)
{
    // No movement makes no segment, but the new pressure is kept so that the next one starts with
    // it.
    if (location == _last) {
        _lastPressure = event.pressure;
        return true;
    }
    if (auto* smudge = qobject_cast<IFElementSmudge*>(element()))
        smudge->paintFrom(_last, _lastPressure, location, event.pressure);
    _last = location;
    _lastPressure = event.pressure;
    return true;
}

// Paints nothing, since the drags already recorded the stroke.
bool IFElementSmudgeEditor::mouseUp(const CanvasEvent&, Point)
{
    return true;
}
