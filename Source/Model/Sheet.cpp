#include "Model/Sheet.h"

using namespace Qt::StringLiterals;

Sheet::Sheet(Comic* comic, const Rect& frame, const std::shared_ptr<StyleDef>& style)
    : ElementContext(comic, frame, nullptr, style)
{
    setContext(this);
}

Sheet::Sheet(Coder& coder) : ElementContext(coder)
{
    setContext(this);
}

Sheet::~Sheet() = default;

QString Sheet::typeName() const
{
    return u"Sheet"_s;
}

REGISTER_MODEL_CLASS(Sheet);
