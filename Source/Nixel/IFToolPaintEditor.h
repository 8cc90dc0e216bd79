// The paint tool's mouse: a press dabs once, a drag dabs along the line from the last point at
// a spacing that follows the brush size and the pen's pressure, a release ends the stroke (one
// undo step from press to release). Dabs fade from the tool's colour at the centre to nothing
// at the rim; an eraser's dabs are white and go to the layer's erase hook.
//
// Main thread only.
#pragma once

#include "Nixel/IFToolEditor.h"

#include <memory>
#include <vector>

class Filter;

class IFToolPaintEditor : public IFToolEditor
{
    Q_OBJECT
public:
    // The lightest pressure a drag's spacing counts with.
    static constexpr float kPressureFloor = 0.25f;

    explicit IFToolPaintEditor(IFTool* tool);
    ~IFToolPaintEditor() override;

    // The dab's diameter in image units: the size times the pressure over the zoom, rounded up,
    // at least 1.
    static float dabDiameter(float size, float pressure, float zoom);
    // The dabs of a drag from one point to another: their centres, the last one at to; none
    // when the points are equal. The pressure is floored first.
    static std::vector<Point> strokePoints(Point from, Point to, float size, float pressure);

    // The panel's reset button: the layer's painted picture goes (undoably where the layer
    // keeps undo).
    void resetPaint();
    // One dab at a point of image coordinates.
    void paintAtPoint(Point point, float pressure);

    bool mouseDown(const CanvasEvent& event, Point location) override;
    bool mouseDragged(const CanvasEvent& event, Point location) override;
    bool mouseUp(const CanvasEvent& event, Point location) override;

    Point lastLocation() const { return _lastLocation; }

private:
    std::shared_ptr<Filter> _brushFilter;
    Point _lastLocation;
};
