/*
 * Remembers a shape ID and hands it to new elements. The ID changes through setShapeID, whether a
 * panel sets it or a selected element supplies it, so both ways announce the change.
 */
#include "Nixel/IFToolMaskShape.h"

#include "Nixel/IFElementMaskShape.h"
#include "Nixel/IFLayer.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Styles/ResourcesManager.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolMaskShape);

const QString IFToolMaskShape::kShapeIDKey = u"shapeID"_s;

IFToolMaskShape::IFToolMaskShape(const QString& name, IFLayer* layer)
    : IFTool(name, layer), _shapeID(ResourcesManager::sharedResourcesManager().defaultResourceOfType(u"shape"_s))
{
}

IFToolMaskShape::~IFToolMaskShape() = default;

void IFToolMaskShape::setShapeID(const QString& shapeID)
{
    // An equal ID returns before any change is announced, so taking over an element's identical
    // shape causes no notice.
    if (shapeID == _shapeID)
        return;
    PropertyChange change(this, kShapeIDKey);
    _shapeID = shapeID;
}

QStringList IFToolMaskShape::parameters() const
{
    return IFTool::parameters() << kShapeIDKey;
}

std::shared_ptr<IFElement> IFToolMaskShape::createElement()
{
    auto element = std::make_shared<IFElementMaskShape>(this);
    // Without a layer the element keeps the bounds it was constructed with.
    if (IFLayer* l = layer())
        element->setBounds(l->outputImage().extent());
    element->setShapeID(_shapeID);
    return element;
}

void IFToolMaskShape::updateParametersWithElement(IFElement* element)
{
    IFTool::updateParametersWithElement(element);
    if (auto* shape = qobject_cast<IFElementMaskShape*>(element))
        setShapeID(shape->shapeID());
}

void IFToolMaskShape::clean()
{
    IFTool::clean();
    // Clears the field directly, so no change of shapeID is announced during teardown.
    _shapeID.clear();
}
