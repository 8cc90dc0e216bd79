// The distortion layer's smudge tool: pushes the picture along the drag like a finger in wet
// paint. Choosing it makes its one element at once; the element records every drag segment.
//
// Main thread only.
#pragma once

#include "Nixel/IFTool.h"

class IFToolSmudge : public IFTool
{
    Q_OBJECT
    Q_PROPERTY(float size READ size WRITE setSize)
    Q_PROPERTY(float rate READ rate WRITE setRate)

public:
    // Size 15, strength 0.75.
    IFToolSmudge(const QString& name, IFLayer* layer);
    ~IFToolSmudge() override;

    // The brush's diameter in screen points.
    float size() const { return _size; }
    void setSize(float size);
    // The brush's strength, 0 to 1.
    float rate() const { return _rate; }
    void setRate(float rate);

    std::shared_ptr<IFElement> createElement() override;
    bool shouldCreateElementWhenSelected() const override { return true; }

private:
    float _size = 15.0f;
    float _rate = 0.75f;
};
