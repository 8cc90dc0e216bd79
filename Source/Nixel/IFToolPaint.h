// A tool that dabs soft round brushes straight into its layer's painted picture (the cut-out
// layer's mask, the texture layer's texture) instead of placing elements. A colour equal to
// the clear colour makes it an eraser of the layer's paint.
//
// Main thread only.
#pragma once

#include "Nixel/IFTool.h"
#include "Platform/Drawing/Color.h"

class IFToolPaint : public IFTool
{
    Q_OBJECT
    Q_PROPERTY(float size READ size WRITE setSize)
    Q_PROPERTY(Color color READ color WRITE setColor)

public:
    // Size 10, black, with its own tool editor.
    IFToolPaint(const QString& name, IFLayer* layer);
    ~IFToolPaint() override;

    // The brush's diameter in screen points at full pressure.
    float size() const { return _size; }
    void setSize(float size);
    Color color() const { return _color; }
    void setColor(const Color& color);

    std::shared_ptr<IFElement> createElement() override { return nullptr; }
    bool isLayerTool() const override { return true; }

private:
    float _size = 10.0f;
    Color _color;
};
