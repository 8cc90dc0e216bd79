// The adjustment layer's editor. While the crop tool is chosen every press goes to the one crop
// element, wherever it lands, so a press anywhere on the picture edits the crop rectangle.
#pragma once

#include "Nixel/IFLayerEditor.h"

class IFImageLayerEditor : public IFLayerEditor
{
    Q_OBJECT

public:
    explicit IFImageLayerEditor(IFLayer* layer);
    ~IFImageLayerEditor() override;

    // With the crop tool chosen, its first element (none when it has none); otherwise the
    // layer editor's search.
    IFElement* _findEditableElementAtPoint(Point point) const override;
};
