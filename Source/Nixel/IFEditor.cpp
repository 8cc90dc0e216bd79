#include "Nixel/IFEditor.h"

#include "Nixel/IFElement.h"
#include "Platform/Coding/ClassRegistry.h"

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFEditor);

IFEditor::IFEditor(IFElement* element) : _element(element)
{
}

IFEditor::~IFEditor() = default;

void IFEditor::setBounds(const Rect& bounds)
{
    PropertyChange change(this, u"bounds"_s);
    _bounds = bounds;
}

bool IFEditor::mouseDown(const CanvasEvent&, Point)
{
    return false;
}

bool IFEditor::mouseDragged(const CanvasEvent&, Point)
{
    return false;
}

bool IFEditor::mouseUp(const CanvasEvent&, Point)
{
    return false;
}

bool IFEditor::keyDown(const CanvasEvent&)
{
    return false;
}

bool IFEditor::isInside(Point point) const
{
    return _element && PointInRect(point, _element->bounds());
}

void IFEditor::draw(QPainter&)
{
}

void IFEditor::didAddElementToLayer()
{
}

void IFEditor::willRemoveElementFromLayer()
{
}

void IFEditor::clean()
{
    _clean = true;
}
