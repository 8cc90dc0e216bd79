/*
 * Builds a smudge segment either from live values or from a coder, and writes it back under the
 * same six keys. Decoding filters each number, while the factory stores its arguments as given.
 */
#include "Nixel/IFSmudgeDataElement.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"

#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_CODING_CLASS(IFSmudgeDataElement);

namespace {

// NaN and both infinities become 0; finite values pass unchanged, negative ones included, so -3
// stays -3 and no range is enforced here.
float finiteOrZero(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

IFSmudgeDataElement::IFSmudgeDataElement(Coder& coder) : Object(coder)
{
    // These keys must match those in encodeWithCoder letter for letter, or saved segments lose the
    // value. Each coordinate is filtered by itself, so a point (NaN, 5) is read as (0, 5).
    const Point from = coder.decodePointForKey(u"from"_s);
    const Point to = coder.decodePointForKey(u"to"_s);
    _from = Point(finiteOrZero(from.x), finiteOrZero(from.y));
    _to = Point(finiteOrZero(to.x), finiteOrZero(to.y));
    _size = finiteOrZero(coder.decodeFloatForKey(u"size"_s));
    _rate = finiteOrZero(coder.decodeFloatForKey(u"rate"_s));
    _fromPressure = finiteOrZero(coder.decodeFloatForKey(u"fromPressure"_s));
    _toPressure = finiteOrZero(coder.decodeFloatForKey(u"toPressure"_s));
}

std::shared_ptr<IFSmudgeDataElement> IFSmudgeDataElement::smudgeDataElementFrom(Point from, Point to, float size, float rate,
                                                                                float fromPressure, float toPressure)
{
    auto data = std::make_shared<IFSmudgeDataElement>();
    data->_from = from;
    data->_to = to;
    data->_size = size;
    data->_rate = rate;
    data->_fromPressure = fromPressure;
    data->_toPressure = toPressure;
    return data;
}

void IFSmudgeDataElement::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodePoint(_from, u"from"_s);
    coder.encodePoint(_to, u"to"_s);
    coder.encodeFloat(_size, u"size"_s);
    coder.encodeFloat(_rate, u"rate"_s);
    coder.encodeFloat(_fromPressure, u"fromPressure"_s);
    coder.encodeFloat(_toPressure, u"toPressure"_s);
}
