/*
 * Holds a gradient stop's colour and offset and moves them to and from a keyed coder. Constructors
 * and later edits share the setters, which wrap each write in a PropertyChange.
 */
#include "Styles/DWColorStop.h"

#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Drawing/Color+DWAdditions.h"

using namespace Qt::StringLiterals;

REGISTER_CODING_CLASS(DWColorStop);

namespace {
// These keys name both the archived values and the announced properties, so renaming one would
// stop older archives from being read.
const QString kOffsetKey = u"offset"_s;
const QString kColorKey = u"color"_s;
}

DWColorStop::DWColorStop(const Color& color, float offset)
{
    setOffset(offset);
    setColor(color);
}

DWColorStop::DWColorStop(Coder& coder)
    : Object(coder)
{
    setOffset(coder.decodeFloatForKey(kOffsetKey));
    const QVariant color = coder.decodeValueForKey(kColorKey);
    // The type is checked first because QVariant would hand back a default Color for a value it
    // cannot convert. A missing value keeps the default without a log entry.
    if (color.metaType() == QMetaType::fromType<Color>())
        setColor(color.value<Color>());
    else if (color.isValid())
        logFailure(u"DWColorStop: the colour of a gradient stop is a %1; black is used"_s
                       .arg(QString::fromLatin1(color.typeName())));
}

DWColorStop::~DWColorStop() = default;

void DWColorStop::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    coder.encodeFloat(_offset, kOffsetKey);
    coder.encodeValue(QVariant::fromValue(_color), kColorKey);
}

std::shared_ptr<DWColorStop> DWColorStop::copy() const
{
    return std::make_shared<DWColorStop>(_color, _offset);
}

QString DWColorStop::description() const
{
    return Object::description() + u" "_s + formatFixed(_offset) + u" "_s + StringFromColor(_color);
}

void DWColorStop::setColor(const Color& color)
{
    // Lives until the end of the setter, so its scope encloses the assignment.
    PropertyChange change(this, kColorKey);
    _color = color;
}

void DWColorStop::setOffset(float offset)
{
    PropertyChange change(this, kOffsetKey);
    _offset = offset;
}
