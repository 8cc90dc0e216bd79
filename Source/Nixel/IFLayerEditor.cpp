/*
 * Keeps a layer's selected tool and selected element in step and routes the canvas's input to
 * their editors. The two selection setters call each other until both agree, and each stops at
 * once when its value is already set. While a tool is selected its parameters are observed, so a
 * changed setting is written to the selected element. Pointer locations are converted to image
 * coordinates before hit testing and dispatch, while dirty and tracking rectangles go the other
 * way, to canvas coordinates. The view has to be set before output changes are observed, and
 * clean() has to run while the layer and the selected tool still exist, because both are held as
 * plain pointers.
 */
#include "Nixel/IFLayerEditor.h"

#include "Canvas/CanvasEvent.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFEditor.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFLayerView.h"
#include "Nixel/IFTool.h"
#include "Nixel/IFToolEditor.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Geometry/AffineTransform+DWAdditions.h"

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QWidget>

using namespace Qt::StringLiterals;

REGISTER_OBJECT_TYPE(IFLayerEditor);

namespace {

const QString kOutputImageKey = u"outputImage"_s;

}  // namespace

IFLayerEditor::IFLayerEditor(IFLayer* layer) : _layer(layer)
{
}

IFLayerEditor::~IFLayerEditor()
{
    // Inside a destructor a virtual call resolves to this class's own clean(), so an override in a
    // subclass does not run from here. If clean() ran earlier, its flag makes this call do
    // nothing.
    clean();
}

IFLayerView* IFLayerEditor::view() const
{
    return _view.data();
}

void IFLayerEditor::setView(IFLayerView* view)
{
    // Changing the view, even to null, leaves an observation of the layer in place; only clean()
    // removes it. After clean() the view can still be stored, but observing does not start again.
    _view = view;
    // Observed once the layer is whole (the layer makes its editor while it is being built).
    if (_view && _layer && !_observingOutput && !_clean) {
        _layer->addObserver(this, kOutputImageKey);
        _observingOutput = true;
    }
}

// ---- Selection ----

void IFLayerEditor::setSelectedTool(IFTool* tool)
{
    // This test ends the mutual calls: setSelectedElement() calls back here with the element's
    // tool, which may already be selected.
    if (tool == _selectedTool)
        return;
    {
        PropertyChange change(this, u"selectedTool"_s);
        // The old tool's observers are removed while the pointer still leads to it, and the new
        // tool's are added after the swap. The removal walks parameters() again, so that list has
        // to be the same as when the observers were added.
        if (_selectedTool)
            for (const QString& key : _selectedTool->parameters())
                _selectedTool->removeObserver(this, key);
        _selectedTool = tool;
        if (_selectedTool)
            for (const QString& key : _selectedTool->parameters())
                _selectedTool->addObserver(this, key, KeyValueObservingOption::New);
    }
    // When setSelectedElement() made the call, the new element is already stored and its tool
    // equals the argument, so the element is left alone. When a user picks another tool, the two
    // differ and the element has to follow the tool.
    IFTool* elementTool = _selectedElement ? _selectedElement->tool() : nullptr;
    if (tool != elementTool) {
        IFElement* element = nullptr;
        if (tool && tool->shouldCreateElementWhenSelected() && _layer) {
            // An element is made only if the layer has none for this tool, so choosing the tool
            // repeatedly reuses the first one. The lookup afterwards asks the layer again, which
            // serves both the found and the newly made case.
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
        // The element is stored before the tool is changed. Going from element A with tool S to
        // element B with tool T, setSelectedTool(T) then finds that B already has tool T and does
        // not replace B.
        _selectedElement = element;
        if (_selectedElement)
            _selectedElement->setIsSelected(true);
    }
    if (element) {
        setSelectedTool(element->tool());
        // The new tool's observers are in place by now, so a parameter change notified during this
        // call reaches observeValueForKeyPath() and is written to this same element.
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
        // A fade still running ends with its effect.
        child->setGraphicsEffect(nullptr);
        if (toolsView->layout())
            toolsView->layout()->removeWidget(child);
        // Taking the parent away keeps the tools area from deleting the panel along with its other
        // children, so the panel can be shown again later.
        child->setParent(nullptr);
    }
    QWidget* panel = tool && tool->editor() ? tool->editor()->view() : nullptr;
    if (!panel)
        return;
    panel->setParent(toolsView);
    if (toolsView->layout())
        toolsView->layout()->addWidget(panel);
    auto* effect = new QGraphicsOpacityEffect(panel);
    effect->setOpacity(0);
    panel->setGraphicsEffect(effect);
    panel->show();
    // The animation is a child of the effect, so removing or replacing the effect deletes the fade
    // with it, and no fade goes on driving an effect that is gone.
    auto* fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(kPanelFadeDuration);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // Once shown, the panel draws without the effect's off-screen pass.
    QPointer<QWidget> faded(panel);
    // Queued because dropping the effect also deletes the animation, which must not happen while
    // it is still emitting finished. By the time the call runs, a newer fade may have put another
    // effect on the panel; the pointer comparison leaves that one in place, and the captured
    // effect is never dereferenced.
    QObject::connect(fade, &QPropertyAnimation::finished, panel, [faded, effect] {
        if (faded && faded->graphicsEffect() == effect)
            faded->setGraphicsEffect(nullptr);
    }, Qt::QueuedConnection);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void IFLayerEditor::activate()
{
    if (_view)
        _view->invalidateCursorRects();
}

void IFLayerEditor::desactivate()
{
    // The canvas goes on to another layer: this layer's editors leave it, unhovered.
    if (!_layer)
        return;
    for (const auto& element : _layer->elements())
        if (const std::shared_ptr<IFEditor>& editor = element->editor()) {
            editor->_removeTrackingArea();
            editor->set_isEntered(false);
        }
}

// ---- Events ----

Point IFLayerEditor::pointInImageExtentForLocation(Point location) const
{
    return _layer ? _layer->pointInImageExtentForLocation(location) : location;
}

IFElement* IFLayerEditor::_findEditableElementAtPoint(Point point) const
{
    if (!_layer)
        return nullptr;
    // The editor is used without a null test, so isEditable() must be true only for elements that
    // have one. drawRect() and updateTrackingAreasForView() lean on the same rule.
    const auto hits = [point](const IFElement* element) {
        return element->isEditable() && element->editor()->isInside(point);
    };
    if (_selectedElement && hits(_selectedElement))
        return _selectedElement;
    for (const auto& element : _layer->elements())
        if (hits(element.get()))
            return element.get();
    return nullptr;
}

IFElement* IFLayerEditor::_firstElementForTool(const IFTool* tool) const
{
    return _layer ? _layer->_firstElementForTool(tool) : nullptr;
}

AffineTransform IFLayerEditor::_transformForInputImageExtent() const
{
    return _layer ? _layer->_transformForInputImageExtent() : AffineTransform();
}

AffineTransform IFLayerEditor::_transformForOutputImageExtent() const
{
    return _layer ? _layer->_transformForOutputImageExtent() : AffineTransform();
}

void IFLayerEditor::_popPressCursor()
{
    // The cursor is popped from the canvas that received it, which may differ from the current
    // _view if the view was changed during the press. If that canvas has been destroyed, the
    // QPointer is null and there is nothing to pop.
    if (_pressCursorView)
        _pressCursorView->popCursor();
    _pressCursorView = nullptr;
}

void IFLayerEditor::mouseDown(const CanvasEvent& event, Point location)
{
    // A press whose release never came gives its cursor back first: one push per press.
    _popPressCursor();
    if (_view) {
        _view->pushCursor(QCursor(Qt::CrossCursor));
        _pressCursorView = _view;
    }
    const Point point = pointInImageExtentForLocation(location);
    // A layer tool skips the hit test, so a press on top of an element neither selects it nor
    // reaches its editor.
    if (!(_selectedTool && _selectedTool->isLayerTool())) {
        if (IFElement* hit = _findEditableElementAtPoint(point)) {
            // Selecting may switch the tool to the element's.
            if (hit != _selectedElement)
                setSelectedElement(hit);
            // If the element's editor declines the press, it falls through to the tool's editor
            // below. The tool is read again there, since selecting the hit element may just have
            // changed it; the element stays selected either way.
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
    // The press's cursor goes back whichever editor takes the release (a drag broken off ends
    // with a release too).
    _popPressCursor();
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
    // Deletion is the last resort: an element or tool editor that uses Backspace itself has
    // returned true above, so the element survives that key press.
    if (_selectedElement && _layer
        && (c == CanvasEvent::DeleteCharacter || c == CanvasEvent::BackspaceCharacter
            || c == CanvasEvent::DeleteFunctionKey || c == CanvasEvent::DeleteCharFunctionKey)) {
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
    // Elements are drawn in the layer's order, so later ones cover earlier ones. Those whose
    // bounds miss the rectangle are skipped.
    for (const auto& element : _layer->elements())
        if (element->isEditable() && IntersectsRect(element->editor()->bounds(), rect))
            element->editor()->draw(painter);
}

void IFLayerEditor::resetCursorRects()
{
    if (_view && _selectedTool)
        _view->addCursorRect(_view->visibleDocumentRect(), _selectedTool->cursor());
}

void IFLayerEditor::updateTrackingAreas()
{
    if (!_layer)
        return;
    for (const auto& element : _layer->elements())
        if (element->editor())
            element->editor()->updateTrackingArea();
}

void IFLayerEditor::updateTrackingAreasForView(IFLayerView*)
{
    if (!_layer)
        return;
    for (const auto& element : _layer->elements())
        if (element->isEditable())
            element->editor()->updateTrackingArea();
}

bool IFLayerEditor::_isShownOnView() const
{
    // The canvas shows one layer at a time; only its editors hear the pointer.
    if (!_view || !_layer)
        return false;
    IFDocument* document = _layer->document();
    // A layer without a document counts as shown, so an editor with a view and a layer but no
    // document still gets tracking areas and redraws.
    return !document || document->selectedLayer() == _layer;
}

int IFLayerEditor::addTrackingAreaForEditor(IFEditor* editor)
{
    if (!editor || !_isShownOnView())
        return 0;
    // The canvas keeps a copy of this rectangle, so an element that moves or changes size has to
    // have its area renewed to be tracked at its new place.
    const Rect rect = transformRect(_transformForInputImageExtent(), editor->bounds());
    return _view->addTrackingArea(rect, editor,
                                  TrackingAreaOption::MouseEnteredAndExited | TrackingAreaOption::MouseMoved
                                      | TrackingAreaOption::ActiveInKeyWindow);
}

void IFLayerEditor::removeTrackingArea(int identifier)
{
    if (_view && identifier != 0)
        _view->removeTrackingArea(identifier);
}

void IFLayerEditor::addDirtyRect(const Rect& rect)
{
    if (!_view || !_layer)
        return;
    // Image to canvas coordinates: the canvas has the input's corner at its origin.
    _view->setNeedsDisplayInRect(transformRect(_transformForInputImageExtent(), rect));
}

// ---- Reset commands ----

void IFLayerEditor::reset()
{
    if (!_layer)
        return;
    // Removing from the end keeps the remaining indices unchanged. With three elements the calls
    // use index 2, then 1, then 0.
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
    // If the tool makes its element on selection, this clears both: setSelectedTool(nullptr) no
    // longer matches the element's tool and so sets the element to null, whose own deselect step
    // then finds no tool and stops.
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
    if (object == _layer && keyPath == kOutputImageKey) {
        // Output changes of a layer that is not on the canvas cause no redraw.
        if (_view && _isShownOnView())
            _view->setNeedsDisplay(true);
        return;
    }
    // The parameter is copied under the same key, so every key in a tool's parameters() has to
    // name a property of its elements too.
    if (object == _selectedTool && _selectedElement)
        _selectedElement->setValueForKey(_selectedTool->valueForKey(keyPath), keyPath);
}

void IFLayerEditor::clean()
{
    if (_clean)
        return;
    // Set first, so that neither a second call nor a later setView() can start again what is taken
    // down here. The pointers are cleared directly instead of through the setters, which would
    // send change notices and could select or create things during teardown.
    _clean = true;
    _popPressCursor();
    if (_selectedTool)
        for (const QString& key : _selectedTool->parameters())
            _selectedTool->removeObserver(this, key);
    if (_observingOutput && _layer)
        _layer->removeObserver(this, kOutputImageKey);
    _observingOutput = false;
    _selectedTool = nullptr;
    _selectedElement = nullptr;
    _view = nullptr;
}
