/*
 * Finds the smart-shape type of the editor's shape, places a handle where one of its style values
 * falls on the frame, and turns a drag back into that value. rectForHandle and dragHandleToPoint
 * are the two directions of one mapping and branch on the same type numbers, so a change in how
 * one measures a value has to be made in the other. No result is kept between calls: shape, frame
 * and values are read afresh through the editor. The helpers at the top let an element and a part
 * be treated alike.
 */
#include "Canvas/SmartShapeAsstEditor.h"

#include "Canvas/ComicView.h"
#include "Canvas/ElementEditor.h"
#include "Model/Element.h"
#include "Model/Part.h"
#include "Model/StyledObject.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/ResourcesManager.h"
#include "Styles/SmartShapeResource.h"
#include "Styles/StyleDef.h"

#include <algorithm>
#include <cmath>

namespace {

// The shape's style values, an element's or a part's (a part falls back to its element's).
float floatOf(const Object* shape, const QString& key)
{
    // A dynamic_cast of null gives null, so a null shape passes both tests and reads as 0.
    if (const auto* styled = dynamic_cast<const StyledObject*>(shape))
        return styled->floatValueForKey(key);
    if (const auto* part = dynamic_cast<const Part*>(shape))
        return part->floatValueForKey(key);
    return 0;
}

int intOf(const Object* shape, const QString& key)
{
    if (const auto* styled = dynamic_cast<const StyledObject*>(shape))
        return styled->intValueForKey(key);
    if (const auto* part = dynamic_cast<const Part*>(shape))
        return part->intValueForKey(key);
    return 0;
}

void setFloatOf(Object* shape, float value, const QString& key)
{
    // A shape that is no StyledObject takes the value through its generic key setter; null is
    // ignored.
    if (auto* styled = dynamic_cast<StyledObject*>(shape))
        styled->setFloatValue(value, key);
    else if (shape)
        shape->setValueForKey(QVariant(value), key);
}

QString resourceTypeOf(const Object* shape)
{
    if (const auto* element = dynamic_cast<const Element*>(shape))
        return element->resourceTypeForKey(StyleShapeID);
    if (const auto* part = dynamic_cast<const Part*>(shape))
        return part->resourceTypeForKey(StyleShapeID);
    return QStringLiteral("shape");
}

}  // namespace

int SmartShapeAsstEditor::smartType() const
{
    if (!_editor || !_editor->hasSmartShape())
        return -1;
    Object* shape = _editor->shape();
    if (!shape)
        return -1;
    const QString uuid = shape->valueForKey(StyleShapeID).toString();
    if (uuid.isEmpty())
        return -1;
    const QString type = resourceTypeOf(shape);
    // A resource of another class fails the cast and gives -1, the same answer as no shape at all;
    // none of the type tests below accepts -1.
    const auto smart = std::dynamic_pointer_cast<SmartShapeResource>(
        ResourcesManager::sharedResourcesManager().shapeForResourceUUID(uuid, type));
    return smart ? smart->shape_type() : -1;
}

bool SmartShapeAsstEditor::isAssistedType(int type)
{
    // This is exactly the union of the two lists below: 4, 20 and 23 have varieties only, 8 to 14,
    // 17 to 19 and 25 a handle only, and 15, 16, 21 and 22 both. A type added to either list
    // belongs here too.
    return type == 4 || (type >= 8 && type <= 23) || type == 25;
}

bool SmartShapeAsstEditor::isTypeWithVarieties(int type)
{
    return type == 4 || type == 15 || type == 16 || (type >= 20 && type <= 23);
}

bool SmartShapeAsstEditor::isTypeWithHandle(int type)
{
    return (type >= 8 && type <= 19) || type == 21 || type == 22 || type == 25;
}

bool SmartShapeAsstEditor::wantsToProvideAssistance() const
{
    return isAssistedType(smartType());
}

bool SmartShapeAsstEditor::shapeHasVarieties() const
{
    return isTypeWithVarieties(smartType());
}

double SmartShapeAsstEditor::_starStep(int pointCount)
{
    // Five points give 36 degrees. A count of 0 or less is taken as 1, which avoids a division by
    // zero.
    return 360.0 / (2.0 * std::max(1, pointCount));
}

Rect SmartShapeAsstEditor::rectForHandle() const
{
    const int type = smartType();
    Object* shape = _editor ? _editor->shape() : nullptr;
    if (!shape || !isTypeWithHandle(type))
        return ZeroRect;
    const Rect f = _editor->smartShapeFrame();
    const float x = MinX(f), y = MinY(f), w = f.size.width, h = f.size.height;
    const float insetX = floatOf(shape, StyleShapeInsetX);
    const float insetY = floatOf(shape, StyleShapeInsetY);
    const float handleX = floatOf(shape, StyleShapeHandleX);
    const float handleY = floatOf(shape, StyleShapeHandleY);
    Point c;
    bool shown = true;
    if (type >= 8 && type <= 14) {
        c = Point(x + insetX, y);
        shown = insetX <= w / 2;
    } else if (type == 17) {
        // Measured from the right edge: with x 10, width 100 and a handle value of 20 the centre
        // is at 90, and a drag to 90 gives 20 again.
        c = Point(x + w - handleX, y + handleY);
        shown = handleY <= h / 2 && handleX >= 0 && handleX <= w;
    } else if (type == 18) {
        c = Point(x + handleX, y + handleY);
        shown = handleY <= h / 2 && handleX <= w / 2;
    } else if (type == 19) {
        c = Point(x + insetX, y + h / 2);
        shown = insetX <= w;
    } else if (type == 25) {
        c = Point(x + w / 2, y + insetY);
        shown = insetY <= h / 2;
    } else {
        // A star: half a point step clockwise from the top of the inner ellipse.
        const double p = floatOf(shape, StyleShapePointOffset);
        // In a 100 by 100 frame at the origin with 5 points and an offset of 50, the inner ellipse
        // is 50 wide and the angle 36 degrees, so the centre is about (64.7, 29.8).
        const double theta = _starStep(intOf(shape, StyleShapePointCount)) * M_PI / 180.0;
        const double innerW = w - w * p / 100.0, innerH = h - h * p / 100.0;
        c = Point(float(x + w / 2.0 + innerW / 2.0 * std::sin(theta)), float(y + h / 2.0 - innerH / 2.0 * std::cos(theta)));
    }
    if (!shown)
        return ZeroRect;
    const ComicView* view = _editor->view();
    const Size size = view ? view->scaleSizeToScreen(Size(kHandleSize, kHandleSize)) : Size(kHandleSize, kHandleSize);
    return DWMakeRectFromCenterAndSize(c, size);
}

bool SmartShapeAsstEditor::dragHandleToPoint(Point q, const CanvasEvent&)
{
    Object* shape = _editor ? _editor->shape() : nullptr;
    if (!shape || shape->valueForKey(StyleShapeID).toString().isEmpty())
        return false;
    const int type = smartType();
    const Rect f = _editor->smartShapeFrame();
    const float x = MinX(f), y = MinY(f), w = f.size.width, h = f.size.height;
    const bool inside = PointInRect(q, f);
    const auto set = [shape](float value, const QString& key) { setFloatOf(shape, value, key); };
    switch (type) {
    case 17:
        if (inside) {
            set(x + w - q.x, StyleShapeHandleX);
            set(std::min(q.y, y + h / 2) - y, StyleShapeHandleY);
        }
        break;
    case 18:
        if (inside) {
            set(std::min(q.x, x + w / 2) - x, StyleShapeHandleX);
            set(std::min(q.y, y + h / 2) - y, StyleShapeHandleY);
        }
        break;
    case 19:
        if (inside)
            set(q.x - x, StyleShapeInsetX);
        break;
    case 25:
        if (inside)
            set(q.y - y, StyleShapeInsetY);
        break;
    case 15:
    case 16:
    case 21:
    case 22:
        if (inside) {
            // Held to the upper right quarter, turned back by the half step onto the vertical.
            const double qx = std::max(double(q.x), x + w / 2.0), qy = std::min(double(q.y), y + h / 2.0);
            const double vx = qx - (x + w / 2.0), vy = qy - (y + h / 2.0);
            const double theta = -_starStep(intOf(shape, StyleShapePointCount)) * M_PI / 180.0;
            const double ry = vx * std::sin(theta) + vy * std::cos(theta);
            // The rotated height is the distance from the centre along the inner radius. The point
            // (64.7, 29.8) of a 100 by 100 frame with 5 points turns to about -25, giving (50 -
            // 25) / 50 * 100 = 50. Results outside 10 to 90 leave the old offset in place.
            const double offset = (h / 2.0 - std::fabs(ry)) / (h / 2.0) * 100.0;
            if (offset > 10.0 && offset < 90.0)
                set(float(offset), StyleShapePointOffset);
        }
        break;
    // The inset is clamped instead of dropped when the pointer leaves the frame: with x 10 and
    // width 100, a drag to 200 stores 50, the largest inset at which rectForHandle still shows the
    // handle.
    default:
        set(std::max(x, std::min(q.x, x + w / 2)) - x, StyleShapeInsetX);
        break;
    }
    _editor->recalcRedrawRect();
    return true;
}
