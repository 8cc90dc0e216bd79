/*
 * Paints strokes as a row of soft dabs into the layer's paint picture. A press opens an undo step
 * and sets the first dab, each drag fills the way from _lastLocation to the pointer, and the
 * release commits the step. One radial gradient filter is reused for all dabs.
 */
#include "Nixel/IFToolPaintEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFToolPaint.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Imaging/Filter.h"
#include "Platform/Imaging/FilterVector.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolPaintEditor);

IFToolPaintEditor::IFToolPaintEditor(IFTool* tool)
    : IFToolEditor(tool), _brushFilter(Filter::filterWithName(u"CIRadialGradient"_s))
{
    // These two inputs stay the same for every dab: the colour fades from the centre to fully
    // clear at the outer radius. paintAtPoint sets the rest.
    _brushFilter->setValueForKey(QVariant::fromValue(FilterColor(0, 0, 0, 0)), u"inputColor1"_s);
    _brushFilter->setValueForKey(0.0, u"inputRadius0"_s);
}

IFToolPaintEditor::~IFToolPaintEditor() = default;

// Rounds up to whole units and never goes below 1: size 10 at pressure 0.5 and zoom 2 gives 2.5,
// so 3. A result that is not finite also gives 1.
float IFToolPaintEditor::dabDiameter(float size, float pressure, float zoom)
{
    const float d = std::ceil(size * pressure / (zoom > 0 ? zoom : 1.0f));
    return std::isfinite(d) ? std::max(d, 1.0f) : 1.0f;
}

// Leaves out the start, which already has its dab, and includes the end. Size 10 at full pressure
// spaces dabs 2 apart, so a distance of 20 gives 10 points.
std::vector<Point> IFToolPaintEditor::strokePoints(Point from, Point to, float size, float pressure)
{
    if (from == to)
        return {};
    const float p = std::max(pressure, kPressureFloor);
    const float spacing = std::max(1.0f, size * p) / 5;
    const float distance = std::hypot(to.x - from.x, to.y - from.y);
    // Dabs are never set closer than about one unit, however small the brush.
    const int n = std::max(1, int(std::ceil(spacing > 1 ? distance / spacing : distance)));
    std::vector<Point> points;
    points.reserve(size_t(n));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n);
        points.emplace_back(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    return points;
}

void IFToolPaintEditor::resetPaint()
{
    if (tool() && tool()->layer())
        tool()->layer()->resetPaintImage();
}

void IFToolPaintEditor::paintAtPoint(Point point, float pressure)
{
    auto* paint = qobject_cast<IFToolPaint*>(tool());
    IFLayer* layer = paint ? paint->layer() : nullptr;
    if (!layer)
        return;
    const float d = dabDiameter(paint->size(), pressure, layer->zoomFactor());
    const bool erases = paint->color() == Color::clearColor();
    // A clear colour would give an empty dab, so erasing uses white to give the dab its coverage.
    const Color colour = erases ? Color::whiteColor() : paint->color();
    _brushFilter->setValueForKey(QVariant::fromValue(FilterColor(colour.toQColor())), u"inputColor0"_s);
    _brushFilter->setValueForKey(double(d) / 2, u"inputRadius1"_s);
    _brushFilter->setValueForKey(QVariant::fromValue(FilterVector::vectorWithPoint(point)), u"inputCenter"_s);
    const Rect rect(point.x - d / 2, point.y - d / 2, d, d);
    // The gradient has no bounds of its own, so it is cropped to the dab's square.
    const FilterImage dab = _brushFilter->outputImage().imageByCroppingToRect(rect);
    if (erases)
        layer->erasePaintImage(dab, rect);
    else
        layer->updatePaintImage(dab, rect);
}

bool IFToolPaintEditor::mouseDown(const CanvasEvent& event, Point location)
{
    // Comes before the first dab, so that the undo step includes it.
    if (IFLayer* layer = tool() ? tool()->layer() : nullptr)
        layer->preparePaintImageUndo();
    paintAtPoint(location, event.pressure);
    _lastLocation = location;
    return true;
}

bool IFToolPaintEditor::mouseDragged(const CanvasEvent& event, Point location)
{
    if (location == _lastLocation)
        return true;
    auto* paint = qobject_cast<IFToolPaint*>(tool());
    const float pressure = std::max(event.pressure, kPressureFloor);
    if (paint)
        for (const Point& point : strokePoints(_lastLocation, location, paint->size(), pressure))
            paintAtPoint(point, pressure);
    // The next segment starts where this one ended, which keeps the stroke unbroken.
    _lastLocation = location;
    return true;
}

bool IFToolPaintEditor::mouseUp(const CanvasEvent&, Point)
{
    if (IFLayer* layer = tool() ? tool()->layer() : nullptr)
        layer->commitPaintImageUndo();
    return true;
}
