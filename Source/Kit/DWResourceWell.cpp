/*
 * Shows the current resource in a bevelled well and asks for the palette on a click. A new id is
 * stored, repainted, signalled and then pushed along the binding, in that order. Painting looks
 * the id up in the shared registry: shapes are drawn as live outlines from fixed shape values,
 * other resources by their icon. The palette is reached only through one opener function shared by
 * all wells, so this code does not depend on it.
 */
#include "Kit/DWResourceWell.h"

#include "Kit/KitColor.h"
#include "Kit/KitGradients.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Platform/Runtime/Object.h"
#include "Styles/ResourcesManager.h"
#include "Styles/ShapeResource.h"
#include "Styles/StyleDef.h"

#include <QMouseEvent>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// The shape values a smart shape reads from the object it is drawn for.
class WellShapeKeys : public Object
{
public:
    // Answers the six keys in the table and leaves other keys to the base class. The table is
    // built once, at the first lookup.
    QVariant valueForUndefinedKey(const QString& key) const override
    {
        static const QHash<QString, QVariant> values{
            {u"shape_handleX"_s, 10.0f}, {u"shape_handleY"_s, 10.0f}, {u"shape_insetX"_s, 10.0f},
            {u"shape_insetY"_s, 10.0f},  {u"shape_pointCount"_s, 5},  {u"shape_pointOffset"_s, 40.0f},
        };
        const auto it = values.constFind(key);
        return it != values.constEnd() ? *it : Object::valueForUndefinedKey(key);
    }
};

// Held inside a function so that it exists at first use, even if an opener is installed while
// other static objects are still being set up.
DWResourceWell::PaletteOpener& paletteOpener()
{
    static DWResourceWell::PaletteOpener opener;
    return opener;
}

}

DWResourceWell::DWResourceWell(QWidget* parent)
    : QWidget(parent), _resourcesType(u"shape"_s)
{
    // Qt no longer clears the background, so paintEvent must fill the whole rectangle itself, also
    // when the well is disabled.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DWResourceWell::~DWResourceWell() = default;

void DWResourceWell::setPaletteOpener(PaletteOpener opener)
{
    paletteOpener() = std::move(opener);
}

const Object* DWResourceWell::shapeKeys() const
{
    // One object serves all wells and lives until the program ends, so callers may keep the
    // pointer but don't own it.
    static const WellShapeKeys keys;
    return &keys;
}

// The type is compared as well because variants of different number types can be equal: an int 5
// and a double 5.0 still count as a change.
void DWResourceWell::setResourceID(const QVariant& resourceID)
{
    // The same value again changes nothing and tells nobody.
    if (_resourceID == resourceID && _resourceID.typeId() == resourceID.typeId())
        return;
    _resourceID = resourceID;
    update();
    // Palette bindings hear the notify signal; a key-value binding is pushed here.
    emit resourceIDChanged();
    notifyBoundObjectForKey(*this, u"resourceID"_s);
}

void DWResourceWell::setResourcesType(const QString& type)
{
    if (_resourcesType == type)
        return;
    _resourcesType = type;
    update();
}

void DWResourceWell::setIsEnabled(bool enabled)
{
    _isEnabled = enabled;
    update();
}

void DWResourceWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Kit::ancestorColor(this, Kit::greenFallback()).toQColor());
    // A 40 × 40 well gives an outer outline from 1.5 to 39.5, whose one-point stroke falls on
    // whole pixels. The inner well then runs from 5.5 to 35.5, and a shape gets the space from 7.5
    // to 33.5.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1).translated(0.5, 0.5);
    const QPainterPath outerPath = Kit::roundedOutline(outer, 1);
    if (!_isEnabled)
        return;
    Kit::drawGradient(painter, outerPath, KitGradients::resourceWellBevel(), 90);
    _drawWellInside(painter, outer.adjusted(4, 4, -4, -4));
    // Stroked last, so that the gradient doesn't cover the inner half of the line.
    Kit::strokeOutline(painter, outerPath, 1.0, Qt::black);
}

void DWResourceWell::_drawWellInside(QPainter& painter, const QRectF& inner)
{
    const QPainterPath innerPath = Kit::roundedOutline(inner, 1);
    painter.fillPath(innerPath, QColor::fromRgbF(0, 0, 0, 0.2f));
    Kit::drawGradient(painter, innerPath, KitGradients::resourceWellBevel(), 90);
    if (!_resourcesType.isEmpty()) {
        // The clip must be gone again before the border is stroked, or the outer half of that line
        // would be cut off.
        painter.save();
        painter.setClipPath(innerPath, Qt::IntersectClip);
        ResourcesManager& registry = ResourcesManager::sharedResourcesManager();
        // An id the registry does not know shows the type's default; the id itself is kept.
        QString uuid = _resourceID.toString();
        QVariant resource = registry.resourceForResourceUUID(uuid, _resourcesType);
        if (!resource.isValid()) {
            uuid = registry.defaultResourceOfType(_resourcesType);
            if (!uuid.isEmpty())
                resource = registry.resourceForResourceUUID(uuid, _resourcesType);
        }
        // Only an exact shared pointer to a shape takes this branch; a null one draws nothing.
        if (resource.metaType() == QMetaType::fromType<std::shared_ptr<ShapeResource>>()) {
            if (const auto shape = resource.value<std::shared_ptr<ShapeResource>>()) {
                const QRectF frame = inner.adjusted(2, 2, -2, -2);
                const QPainterPath outline = shape->shapeForObject(shapeKeys(), Rect(frame)).toQPainterPath();
                Kit::drawGradient(painter, outline, KitGradients::resourceWellFill(), 90);
            }
        } else if (resource.isValid()) {
            // After a fallback uuid names the default resource, so the icon matches what was
            // found.
            const QImage icon = registry.iconForResourceUUID(uuid, _resourcesType);
            if (!icon.isNull()) {
                const Rect fitted = DWFitRectInRect(Rect(0, 0, float(icon.width()), float(icon.height())), Rect(inner), false);
                painter.drawImage(fitted.toQRectF(), icon);
            }
        }
        painter.restore();
    }
    Kit::strokeOutline(painter, innerPath, 0.5, Qt::black);
}

void DWResourceWell::mousePressEvent(QMouseEvent* event)
{
    // Presses the well has no use for go to the base class, which leaves them for the parent
    // widget.
    if (!_isEnabled || _resourcesType.isEmpty() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // An empty function tests false. The press has been accepted by then, so it does not reach the
    // parent even without an opener.
    if (const PaletteOpener& opener = paletteOpener())
        opener(this);
}
