#include "Nixel/IFLayerEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolEditor.h"
#include "Platform/Coding/ClassRegistry.h"

#include <QLayout>
#include <QPainter>
#include <QWidget>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFLayerEditor);

IFLayerEditor::IFLayerEditor(IFLayer* layer) : _layer(layer)
{
}

IFLayerEditor::~IFLayerEditor() = default;

IFLayerView* IFLayerEditor::view() const
{
    return _view.data();
}

void IFLayerEditor::setView(IFLayerView* view)
{
    _view = view;
}

// ---- Selection ----

void IFLayerEditor::setSelectedTool(IFTool* tool)
{
    if (tool == _selectedTool)
        return;
    {
        PropertyChange change(this, u"selectedTool"_s);
        if (_selectedTool)
            for (const QString& key : _selectedTool->parameters())
                _selectedTool->removeObserver(this, key);
        _selectedTool = tool;
        if (_selectedTool)
            for (const QString& key : _selectedTool->parameters())
                _selectedTool->addObserver(this, key, KeyValueObservingOption::New);
    }
    IFTool* elementTool = _selectedElement ? _selectedElement->tool() : nullptr;
    if (tool != elementTool) {
        IFElement* element = nullptr;
        if (tool && tool->shouldCreateElementWhenSelected() && _layer) {
            if (!_layer->_hasElementForTool(tool))
                if (std::shared_ptr<IFElement> made = tool->createElement())
                    _layer->addElement(made);
            element = _layer->_firstElementForTool(tool);
        }
        setSelectedElement(element);
    }
    if (_view)
        _view->invalidateCursorRects();
}

void IFLayerEditor::setSelectedElement(IFElement* element)
{
    if (element == _selectedElement)
        return;
    {
        PropertyChange change(this, u"selectedElement"_s);
        if (_selectedElement)
            _selectedElement->setIsSelected(false);
        _selectedElement = element;
        if (_selectedElement)
            _selectedElement->setIsSelected(true);
    }
    if (element) {
        setSelectedTool(element->tool());
        updateSelectedTool();
    } else {
        _deselectToolThatCreatesOnSelection();
    }
}

void IFLayerEditor::updateSelectedTool()
{
    if (_selectedElement && _selectedTool)
        _selectedTool->updateParametersWithElement(_selectedElement);
}

void IFLayerEditor::_deselectToolThatCreatesOnSelection()
{
    if (_selectedTool && _selectedTool->shouldCreateElementWhenSelected())
        setSelectedTool(nullptr);
}

void IFLayerEditor::toolChangedTo(IFTool* tool, QWidget* toolsView)
{
    if (!toolsView)
        return;
    // The area shows one panel at a time; panels belong to their tool editors, not the area.
    for (QWidget* child : toolsView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        if (toolsView->layout())
            toolsView->layout()->removeWidget(child);
        child->setParent(nullptr);
    }
    QWidget* panel = tool && tool->editor() ? tool->editor()->view() : nullptr;
    if (!panel)
        return;
    panel->setParent(toolsView);
    if (toolsView->layout())
        toolsView->layout()->addWidget(panel);
    panel->show();
}

void IFLayerEditor::activate()
{
    if (_view)
        _view->invalidateCursorRects();
}

void IFLayerEditor::desactivate()
{
}

// ---- Events ----

Point IFLayerEditor::pointInImageExtentForLocation(Point location) const
{
    return _layer ? _layer->pointInImageExtentForLocation(location) : location;
}

void IFLayerEditor::mouseDown(const CanvasEvent& event, Point location)
{
    const Point point = pointInImageExtentForLocation(location);
    if (_layer && !(_selectedTool && _selectedTool->isLayerTool())) {
        // The selected element first where it overlaps others, then the layer's order.
        IFElement* hit = nullptr;
        if (_selectedElement && _selectedElement->editor() && _selectedElement->editor()->isInside(point))
            hit = _selectedElement;
        for (std::size_t i = 0; !hit && i < _layer->elements().size(); ++i) {
            IFElement* element = _layer->elements()[i].get();
            if (element->editor() && element->editor()->isInside(point))
                hit = element;
        }
        if (hit) {
            setSelectedElement(hit);
            if (hit->editor() && hit->editor()->mouseDown(event, point))
                return;
        }
    }
    if (_selectedTool && _selectedTool->editor())
        _selectedTool->editor()->mouseDown(event, point);
}

void IFLayerEditor::mouseDragged(const CanvasEvent& event, Point location)
{
    const Point point = pointInImageExtentForLocation(location);
    if (_selectedElement && _selectedElement->editor() && _selectedElement->editor()->mouseDragged(event, point))
        return;
    if (_selectedTool && _selectedTool->editor())
        _selectedTool->editor()->mouseDragged(event, point);
}

void IFLayerEditor::mouseUp(const CanvasEvent& event, Point location)
{
    const Point point = pointInImageExtentForLocation(location);
    if (_selectedElement && _selectedElement->editor() && _selectedElement->editor()->mouseUp(event, point))
        return;
    if (_selectedTool && _selectedTool->editor())
        _selectedTool->editor()->mouseUp(event, point);
}

bool IFLayerEditor::keyDown(const CanvasEvent& event)
{
    if (_selectedElement && _selectedElement->editor() && _selectedElement->editor()->keyDown(event))
        return true;
    if (_selectedTool && _selectedTool->editor() && _selectedTool->editor()->keyDown(event))
        return true;
    const char16_t c = event.firstCharacter();
    if (_selectedElement && _layer
        && (c == CanvasEvent::DeleteCharacter || c == CanvasEvent::DeleteFunctionKey
            || c == CanvasEvent::DeleteCharFunctionKey)) {
        _layer->deleteElement(_selectedElement);
        return true;
    }
    return false;
}

// ---- Drawing, dirty areas, cursor ----

void IFLayerEditor::drawRect(QPainter& painter, const Rect& rect)
{
    if (!_layer)
        return;
    for (const auto& element : _layer->elements())
        if (element->editor() && IntersectsRect(element->editor()->bounds(), rect))
            element->editor()->draw(painter);
}

void IFLayerEditor::resetCursorRects()
{
    if (_view && _selectedTool)
        _view->addCursorRect(_view->visibleDocumentRect(), _selectedTool->cursor());
}

void IFLayerEditor::updateTrackingAreas()
{
}

void IFLayerEditor::addDirtyRect(const Rect& rect)
{
    if (!_view || !_layer)
        return;
    const Rect extent = _layer->inputImage().extent();
    _view->setNeedsDisplayInRect(OffsetRect(rect, -extent.origin.x, -extent.origin.y));
}

// ---- Reset commands ----

void IFLayerEditor::reset()
{
    if (!_layer)
        return;
    while (!_layer->elements().empty())
        _layer->removeObjectFromElementsAtIndex(qsizetype(_layer->elements().size()) - 1);
    _deselectToolThatCreatesOnSelection();
    _layer->resetPaintImage();
}

void IFLayerEditor::resetSelectedTool()
{
    if (!_selectedTool)
        return;
    _selectedTool->reset();
    _deselectToolThatCreatesOnSelection();
}

void IFLayerEditor::resetSelectedElement()
{
    if (_layer && _selectedElement)
        _layer->deleteElement(_selectedElement);
    _deselectToolThatCreatesOnSelection();
}

void IFLayerEditor::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord&, void*)
{
    if (object == _selectedTool && _selectedElement)
        _selectedElement->setValueForKey(_selectedTool->valueForKey(keyPath), keyPath);
}

void IFLayerEditor::clean()
{
    if (_clean)
        return;
    _clean = true;
    if (_selectedTool)
        for (const QString& key : _selectedTool->parameters())
            _selectedTool->removeObserver(this, key);
    _selectedTool = nullptr;
    _selectedElement = nullptr;
    _view = nullptr;
}
