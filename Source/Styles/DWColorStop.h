// One stop of a gradient: a colour at an offset along it (0 at the start, 1 at the end).
#pragma once

#include "Platform/Drawing/Color.h"
#include "Platform/Runtime/Object.h"

#include <memory>

class Coder;

class DWColorStop : public Object
{
    Q_OBJECT
    Q_PROPERTY(Color color READ color WRITE setColor)
    Q_PROPERTY(float offset READ offset WRITE setOffset)

public:
    DWColorStop(const Color& color, float offset);
    // Reads "offset" and "color".
    explicit DWColorStop(Coder& coder);
    ~DWColorStop() override;

    void encodeWithCoder(Coder& coder) const override;
    std::shared_ptr<DWColorStop> copy() const;
    // Class name, address, offset and colour.
    QString description() const override;

    Color color() const { return _color; }
    void setColor(const Color& color);
    float offset() const { return _offset; }
    void setOffset(float offset);

private:
    float _offset = 0;
    Color _color;
};
