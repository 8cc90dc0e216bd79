// One recorded smudge drag segment: from where to where (image units), the brush's diameter
// in image units and strength when recorded, and the pen's pressure at both ends.
#pragma once

#include "Platform/Geometry/Geometry.h"
#include "Platform/Runtime/Object.h"

#include <memory>

class IFSmudgeDataElement : public Object
{
    Q_OBJECT
    Q_PROPERTY(Point from READ from WRITE setFrom)
    Q_PROPERTY(Point to READ to WRITE setTo)
    Q_PROPERTY(float size READ size WRITE setSize)
    Q_PROPERTY(float rate READ rate WRITE setRate)
    Q_PROPERTY(float fromPressure READ fromPressure WRITE setFromPressure)
    Q_PROPERTY(float toPressure READ toPressure WRITE setToPressure)

public:
    IFSmudgeDataElement() = default;
    // Values that are not finite read as 0 (the segment then paints nothing or nothing much).
    explicit IFSmudgeDataElement(Coder& coder);
    static std::shared_ptr<IFSmudgeDataElement> smudgeDataElementFrom(Point from, Point to, float size, float rate,
                                                                      float fromPressure, float toPressure);

    Point from() const { return _from; }
    void setFrom(Point from) { _from = from; }
    Point to() const { return _to; }
    void setTo(Point to) { _to = to; }
    float size() const { return _size; }
    void setSize(float size) { _size = size; }
    float rate() const { return _rate; }
    void setRate(float rate) { _rate = rate; }
    float fromPressure() const { return _fromPressure; }
    void setFromPressure(float pressure) { _fromPressure = pressure; }
    float toPressure() const { return _toPressure; }
    void setToPressure(float pressure) { _toPressure = pressure; }

    void encodeWithCoder(Coder& coder) const override;

private:
    Point _from;
    Point _to;
    float _size = 0;
    float _rate = 0;
    float _fromPressure = 0;
    float _toPressure = 0;
};
