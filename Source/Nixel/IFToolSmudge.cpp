/*
 * Keeps the smudge brush's size and strength within range and makes the element that records the
 * strokes.
 */
#include "Nixel/IFToolSmudge.h"

#include "Nixel/IFElementSmudge.h"
#include "Platform/Coding/ClassRegistry.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolSmudge);

IFToolSmudge::IFToolSmudge(const QString& name, IFLayer* layer) : IFTool(name, layer)
{
}

IFToolSmudge::~IFToolSmudge() = default;

void IFToolSmudge::setSize(float size)
{
    // NaN would pass through std::max unchanged, so values that are not finite are refused before
    // the change is announced.
    if (!std::isfinite(size))
        return;
    PropertyChange change(this, u"size"_s);
    _size = std::max(size, 0.0f);
}

void IFToolSmudge::setRate(float rate)
{
    if (!std::isfinite(rate))
        return;
    PropertyChange change(this, u"rate"_s);
    _rate = std::clamp(rate, 0.0f, 1.0f);
}

std::shared_ptr<IFElement> IFToolSmudge::createElement()
{
    auto element = std::make_shared<IFElementSmudge>(this);
    // The element starts out covering nothing.
    element->setBounds(ZeroRect);
    return element;
}
