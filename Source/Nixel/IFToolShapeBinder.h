// Connects the shape tool's panel to its resource well: the well offers shapes and shows the
// tool's shape; what is chosen in it becomes the tool's shape (and, through the tool's
// settings, the selected element's). Kept by the tool editor; the binding goes with it.
//
// Main thread only.
#pragma once

#include "Platform/Runtime/KeyValueObserving.h"
#include "Platform/Runtime/Object.h"

#include <QPointer>

class DWResourceWell;
class IFToolEditor;
class IFToolMaskShape;

class IFToolShapeBinder : public Object
{
    Q_OBJECT
public:
    IFToolShapeBinder();
    ~IFToolShapeBinder() override;

    // Keeps the well, makes it a well of shapes bound to the editor's tool's shapeID, and
    // enables it.
    void awakeFromNib(IFToolEditor* editor, DWResourceWell* well);
    DWResourceWell* well() const { return _well.data(); }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change,
                                void* context) override;

private:
    void _unbind();

    IFToolEditor* _editor = nullptr;
    QPointer<IFToolMaskShape> _tool;
    QPointer<DWResourceWell> _well;
};
