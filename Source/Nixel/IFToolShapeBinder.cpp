/*
 * Ties a resource well to the shape tool in both directions: a binding carries the well's choice
 * to the tool, and an observation carries the tool's shape to the well. Setting up starts by
 * undoing any earlier tie, and destruction undoes the last one.
 */
#include "Nixel/IFToolShapeBinder.h"

#include "Kit/DWResourceWell.h"
#include "Nixel/IFToolEditor.h"
#include "Nixel/IFToolMaskShape.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Runtime/KeyValueBinding.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolShapeBinder);

namespace {
const QString kResourceID = u"resourceID"_s;
}

IFToolShapeBinder::IFToolShapeBinder() = default;

IFToolShapeBinder::~IFToolShapeBinder()
{
    _unbind();
}

void IFToolShapeBinder::awakeFromNib(IFToolEditor* editor, DWResourceWell* well)
{
    _unbind();
    _editor = editor;
    _well = well;
    // An editor of another tool gives null here, and the well is then left unbound.
    _tool = editor ? qobject_cast<IFToolMaskShape*>(editor->tool()) : nullptr;
    if (!_well || !_tool)
        return;
    _well->setResourcesType(u"shape"_s);
    // The well pushes a chosen shape back along the binding; the tool's changes come back to
    // the well through the observation.
    KeyValueBinding::bind(_well, kResourceID, KeyValueBindingInfo{_tool.data(), IFToolMaskShape::kShapeIDKey, nullptr, {}});
    _tool->addObserver(this, IFToolMaskShape::kShapeIDKey);
    _well->setResourceID(_tool->shapeID());
    _well->setIsEnabled(true);
}

void IFToolShapeBinder::_unbind()
{
    // Both pointers are weak, so whichever side has already gone is skipped. The observer must go
    // before _tool is cleared.
    if (_tool)
        _tool->removeObserver(this, IFToolMaskShape::kShapeIDKey);
    if (_well)
        KeyValueBinding::unbind(_well, kResourceID);
    _tool = nullptr;
    _well = nullptr;
    _editor = nullptr;
}

void IFToolShapeBinder::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    if (object == _tool.data() && keyPath == IFToolMaskShape::kShapeIDKey && _well)
        _well->setResourceID(_tool->shapeID());
}
