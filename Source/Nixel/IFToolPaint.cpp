#include "Nixel/IFToolPaint.h"

#include "Nixel/IFToolPaintEditor.h"
#include "Platform/Coding/ClassRegistry.h"

#include <cmath>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFToolPaint);

IFToolPaint::IFToolPaint(const QString& name, IFLayer* layer) : IFTool(name, layer), _color(Color::blackColor())
{
    setEditor(std::make_shared<IFToolPaintEditor>(this));
}

IFToolPaint::~IFToolPaint() = default;

void IFToolPaint::setSize(float size)
{
    // A brush has at least a hair's width; nonsense from a panel or a script is not kept.
    if (!std::isfinite(size))
        return;
    PropertyChange change(this, u"size"_s);
    _size = std::max(size, 0.0f);
}

void IFToolPaint::setColor(const Color& color)
{
    PropertyChange change(this, u"color"_s);
    _color = color;
}
