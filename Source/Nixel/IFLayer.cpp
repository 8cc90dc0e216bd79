/*
 * Keeps a chain of elements fed with pictures and turns its edits into undo steps. A new input
 * runs through the whole list, each element taking the output of the one before; a later change
 * inside one element arrives as a key-value notification and is handed to its follower. The same
 * observer, told apart by context, records property changes for undo. Inserting and removing
 * therefore follow a strict order of announcing, observing and feeding, and clean must detach the
 * observers before anything is torn down.
 */
#include "Nixel/IFLayer.h"

#include "Foundation/Object+DWAdditions.h"
#include "Nixel/IFDocument.h"
#include "Nixel/IFElement.h"
#include "Nixel/IFLayerEditor.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Core/Log.h"
#include "Platform/Imaging/FilterColor.h"
#include "Platform/Runtime/UndoManager.h"

#include <QPainter>

#include <algorithm>

using namespace Qt::StringLiterals;

const QString IFLayer::kElementsKey = u"elements"_s;

REGISTER_OBJECT_TYPE(IFLayer);

namespace {

// Observation contexts: an element's properties (for undo) and its output (for the chain).
char kElementPropertiesContext;
// Only the addresses of these two variables matter; observeValueForKeyPath compares them with the
// context it receives.
char kElementOutputContext;

const QString kOutputImageKey = u"outputImage"_s;
const QString kIsEmptyKey = u"isEmpty"_s;

// A finite picture passes unchanged even when it is larger than the extent, so this bounds endless
// pictures and does not clip to the input.
FilterImage croppedIfInfinite(const FilterImage& image, const Rect& extent)
{
    return image.isInfinite() ? image.imageByCroppingToRect(extent) : image;
}

}  // namespace

IFLayer::IFLayer(const QString& name) : _name(name)
{
    _editor = std::make_shared<IFLayerEditor>(this);
}

IFLayer::~IFLayer()
{
    // In a destructor the virtual call reaches this class's version, as the derived part is
    // already gone.
    clean();
}

void IFLayer::clean()
{
    if (_clean)
        return;
    // Set before the work starts, so that a call made during the cleaning returns at once.
    _clean = true;
    // The observers go first: otherwise letting the elements go could feed the chain again or
    // register undo steps for a layer that is being taken down.
    for (const auto& element : _elements) {
        _stopObservingElementOutput(element.get());
        _stopObservingElementProperties(element.get());
    }
    _inputImage = FilterImage();
    for (const auto& element : _elements)
        element->clean();
    for (const auto& tool : _tools)
        tool->clean();
    if (_editor)
        _editor->clean();
    _document = nullptr;
}

std::shared_ptr<IFLayer> IFLayer::_sharedThis()
{
    // Null while no shared pointer owns the layer, as in its constructor and destructor. Undo
    // actions made from it then do nothing.
    return std::static_pointer_cast<IFLayer>(weak_from_this().lock());
}

// ============================================================================================
// Properties
// ============================================================================================

void IFLayer::setName(const QString& name)
{
    PropertyChange change(this, u"name"_s);
    _name = name;
}

void IFLayer::setEditor(const std::shared_ptr<IFLayerEditor>& editor)
{
    PropertyChange change(this, u"editor"_s);
    // Setting the current editor again must not clean it, since it stays in use.
    if (_editor && _editor != editor)
        _editor->clean();
    _editor = editor;
}

void IFLayer::setDocument(IFDocument* document)
{
    PropertyChange change(this, u"document"_s);
    _document = document;
}

void IFLayer::setToolsShouldCreateElementWhenSelected(bool flag)
{
    PropertyChange change(this, u"toolsShouldCreateElementWhenSelected"_s);
    _toolsShouldCreateElementWhenSelected = flag;
}

void IFLayer::setToolsShouldCreateNewElementAtMouseDown(bool flag)
{
    PropertyChange change(this, u"toolsShouldCreateNewElementAtMouseDown"_s);
    _toolsShouldCreateNewElementAtMouseDown = flag;
}

UndoManager* IFLayer::undoManager() const
{
    return _document ? _document->undoManager() : nullptr;
}

float IFLayer::zoomFactor() const
{
    return _document ? _document->zoom() : 1.0f;
}

// ============================================================================================
// Tools
// ============================================================================================

std::shared_ptr<IFTool> IFLayer::objectInToolsAtIndex(qsizetype index) const
{
    return index >= 0 && index < countOfTools() ? _tools[size_t(index)] : nullptr;
}

void IFLayer::insertObjectInToolsAtIndex(const std::shared_ptr<IFTool>& tool, qsizetype index)
{
    // An index equal to the count is valid and appends; addTool relies on that.
    if (!tool || index < 0 || index > countOfTools()) {
        logFailure(u"%1: no tool inserted at %2"_s.arg(description()).arg(index));
        return;
    }
    willChange(KeyValueChange::Insertion, {int(index)}, u"tools"_s);
    _tools.insert(_tools.begin() + index, tool);
    didChange(KeyValueChange::Insertion, {int(index)}, u"tools"_s);
}

void IFLayer::removeObjectFromToolsAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfTools()) {
        logFailure(u"%1: no tool removed at %2"_s.arg(description()).arg(index));
        return;
    }
    willChange(KeyValueChange::Removal, {int(index)}, u"tools"_s);
    _tools.erase(_tools.begin() + index);
    didChange(KeyValueChange::Removal, {int(index)}, u"tools"_s);
}

void IFLayer::addTool(const std::shared_ptr<IFTool>& tool)
{
    insertObjectInToolsAtIndex(tool, countOfTools());
}

IFTool* IFLayer::toolWithName(const QString& name) const
{
    const auto found = std::find_if(_tools.begin(), _tools.end(), [&](const auto& t) { return t->name() == name; });
    return found == _tools.end() ? nullptr : found->get();
}

IFElement* IFLayer::_firstElementForTool(const IFTool* tool) const
{
    const auto found = std::find_if(_elements.begin(), _elements.end(), [&](const auto& e) { return e->tool() == tool; });
    return found == _elements.end() ? nullptr : found->get();
}

void IFLayer::deleteElementsForTool(const IFTool* tool)
{
    // Searched afresh each time, because a removal shifts the later indices. With elements of
    // tools A, B, A, deleting for A removes index 0, then index 1, and leaves B.
    while (IFElement* element = _firstElementForTool(tool))
        removeObjectFromElementsAtIndex(indexOfElement(element));
}

// ============================================================================================
// Elements
// ============================================================================================

std::shared_ptr<IFElement> IFLayer::objectInElementsAtIndex(qsizetype index) const
{
    return index >= 0 && index < countOfElements() ? _elements[size_t(index)] : nullptr;
}

qsizetype IFLayer::indexOfElement(const IFElement* element) const
{
    // Compares identity, not content. The answer is -1 when the element is not in the list, which
    // callers check before using it as an index.
    const auto found = std::find_if(_elements.begin(), _elements.end(), [&](const auto& e) { return e.get() == element; });
    return found == _elements.end() ? -1 : qsizetype(found - _elements.begin());
}

void IFLayer::_observeElement(IFElement* element)
{
    // Both values are requested: the old one becomes the undo value, and the pair shows whether
    // anything really changed.
    element->addPropertyObserver(this, KeyValueObservingOption::Old | KeyValueObservingOption::New,
                                 &kElementPropertiesContext);
}

void IFLayer::_stopObservingElementProperties(IFElement* element)
{
    element->removePropertyObserver(this);
}

void IFLayer::_stopObservingElementOutput(IFElement* element)
{
    element->removeObserver(this, kOutputImageKey, &kElementOutputContext);
}

void IFLayer::insertObject(const std::shared_ptr<IFElement>& element, qsizetype index)
{
    if (!element || index < 0 || index > countOfElements()) {
        logFailure(u"%1: no element inserted at %2 of %3"_s.arg(description()).arg(index).arg(_elements.size()));
        return;
    }
    IFTool* tool = element->tool();
    // Holds the layer until the end of the method, since code notified along the way could drop
    // the last other reference to it.
    const std::shared_ptr<IFLayer> keep = _sharedThis();
    willChange(KeyValueChange::Insertion, {int(index)}, kElementsKey);
    willChangeValueForKey(kIsEmptyKey);
    if (tool)
        tool->willChangeValueForKey(kIsEmptyKey);
    // Linked before the observation begins, so that this link is not itself recorded as an
    // undoable property change.
    element->setLayer(this);
    _observeElement(element.get());
    if (UndoManager* undo = undoManager()) {
        // Held weakly, so the undo stack does not keep the layer alive. The action calls the
        // inverse method, which registers its own inverse in turn and so provides redo.
        const std::weak_ptr<IFLayer> layer = keep;
        undo->registerUndo(this, [layer, index] {
            if (const auto l = layer.lock())
                l->removeObjectFromElementsAtIndex(index);
        });
    }
    _elements.insert(_elements.begin() + index, element);
    if (_editor)
        _editor->setSelectedElement(element.get());
    // Observed only once the element is in the list, because the handler finds the follower by the
    // element's index. The chain is fed right after, which gives the new element its input and its
    // followers their new one.
    element->addObserver(this, kOutputImageKey, {}, &kElementOutputContext);
    _updateElementsChainInputImage();
    if (tool)
        tool->didChangeValueForKey(kIsEmptyKey);
    didChangeValueForKey(kIsEmptyKey);
    // Called when the list, the chain and both emptiness flags are settled, but before the change
    // of the element list is announced as done.
    element->didAddElementToLayer();
    didChange(KeyValueChange::Insertion, {int(index)}, kElementsKey);
}

void IFLayer::removeObjectFromElementsAtIndex(qsizetype index)
{
    if (index < 0 || index >= countOfElements()) {
        logFailure(u"%1: no element removed at %2 of %3"_s.arg(description()).arg(index).arg(_elements.size()));
        return;
    }
    // Keeps the element alive after the list gives up its reference below.
    const std::shared_ptr<IFElement> element = _elements[size_t(index)];
    IFTool* tool = element->tool();
    const std::shared_ptr<IFLayer> keep = _sharedThis();
    willChange(KeyValueChange::Removal, {int(index)}, kElementsKey);
    // The element is told while it still has its layer and its place in the list.
    element->willRemoveElementFromLayer();
    // Announced here as well as in the chain update, which returns without a word when the list is
    // empty. Removing the last element would otherwise change the output from that element's
    // result to the plain input unannounced.
    willChangeValueForKey(kOutputImageKey);
    willChangeValueForKey(kIsEmptyKey);
    if (tool)
        tool->willChangeValueForKey(kIsEmptyKey);
    // Detached before the link is cleared, so that an output change caused by clearing it does not
    // feed the chain from an element that is leaving.
    _stopObservingElementOutput(element.get());
    // Still observed: the cleared link registers its own restoring action.
    element->setLayer(nullptr);
    _stopObservingElementProperties(element.get());
    if (UndoManager* undo = undoManager()) {
        const std::weak_ptr<IFLayer> layer = keep;
        // The element is captured strongly: after the removal this action may be what keeps it
        // alive for a later undo. The index puts it back in its old place in the chain.
        undo->registerUndo(this, [layer, element, index] {
            if (const auto l = layer.lock())
                l->insertObject(element, index);
        });
    }
    _elements.erase(_elements.begin() + index);
    // Runs after the erasure, so the follower now receives the output of the removed element's
    // predecessor, or the layer's input if there was none.
    _updateElementsChainInputImage();
    if (tool)
        tool->didChangeValueForKey(kIsEmptyKey);
    didChangeValueForKey(kIsEmptyKey);
    didChangeValueForKey(kOutputImageKey);
    // A removed element is no longer there to be edited: it leaves the selection too.
    if (_editor && _editor->selectedElement() == element.get())
        _editor->setSelectedElement(nullptr);
    didChange(KeyValueChange::Removal, {int(index)}, kElementsKey);
}

void IFLayer::addElement(const std::shared_ptr<IFElement>& element)
{
    if (!element)
        return;
    // Bound before the insertion, so that insertObject announces the emptiness of the right tool
    // and the binding is not recorded for undo. Where no tool has the name, the element stays
    // without one and insertObject skips the tool's notices.
    if (!element->tool())
        element->setTool(toolWithName(element->toolName()));
    insertObject(element, countOfElements());
    if (_editor)
        _editor->setSelectedElement(element.get());
}

void IFLayer::deleteElement(IFElement* element)
{
    if (!element)
        return;
    const qsizetype index = indexOfElement(element);
    if (index < 0) {
        logFailure(u"%1: %2 is not one of its elements"_s.arg(description(), element->description()));
        return;
    }
    removeObjectFromElementsAtIndex(index);
}

// ============================================================================================
// Images
// ============================================================================================

void IFLayer::setInputImage(const FilterImage& image)
{
    if (image == _inputImage)
        return;
    // The announcement encloses the chain update because that one is silent without elements, when
    // the output is the input itself.
    willChangeValueForKey(kOutputImageKey);
    {
        PropertyChange change(this, u"inputImage"_s);
        _inputImage = image;
    }
    _updateElementsChainInputImage();
    didChangeValueForKey(kOutputImageKey);
}

void IFLayer::_updateElementsChainInputImage()
{
    if (_elements.empty())
        return;
    willChangeValueForKey(kOutputImageKey);
    const Rect extent = _inputImage.extent();
    // Starts from the virtual accessor, so a subclass can feed its elements something other than
    // the plain input, while the crop extent still comes from the input.
    FilterImage running = inputImageForElements();
    // Copied: an element's change may reach back into the list while it runs.
    const std::vector<std::shared_ptr<IFElement>> elements = _elements;
    // With an input of 100 by 80, an element that fills the plane gives an infinite output. A
    // follower that does not want infinite input receives it cut to 100 by 80; one that does
    // receives it whole.
    for (const auto& element : elements) {
        if (!element->wantsInfiniteInput())
            running = croppedIfInfinite(running, extent);
        // The downstream step of an earlier element may have handed it this recipe already.
        if (element->inputImage() != running)
            element->setInputImage(running);
        // Read after the input was set, so it already reflects the new picture.
        running = element->outputImage();
    }
    didChangeValueForKey(kOutputImageKey);
}

void IFLayer::_updateElementsChainInputImageFromElement(IFElement* element)
{
    willChangeValueForKey(kOutputImageKey);
    // An index of -1, for an element outside the list, or the last index leaves nobody to feed;
    // only the layer's output is announced.
    const qsizetype index = indexOfElement(element);
    if (index >= 0 && index + 1 < countOfElements()) {
        // Only the direct follower is fed. Its own output change comes back through the observer
        // and carries the update one step further, until the last element is reached.
        const std::shared_ptr<IFElement> follower = _elements[size_t(index + 1)];
        const FilterImage output = element->outputImage();
        const FilterImage input = follower->wantsInfiniteInput() ? output : croppedIfInfinite(output, _inputImage.extent());
        // An equal recipe stops the update here instead of sending it on down the chain.
        if (follower->inputImage() != input)
            follower->setInputImage(input);
    }
    didChangeValueForKey(kOutputImageKey);
}

FilterImage IFLayer::outputImage() const
{
    if (_elements.empty())
        return _inputImage;
    // The last element has no follower to crop for it, so an infinite result is bounded here.
    return croppedIfInfinite(_elements.back()->outputImage(), _inputImage.extent());
}

bool IFLayer::_shouldDrawMask() const
{
    // Any difference counts, in place as well as in size: a crop, but also an output that reaches
    // past the input.
    return _inputImage.extent() != outputImage().extent();
}

FilterImage IFLayer::composedImage() const
{
    FilterImage picture = outputImage();
    if (!picture)
        return picture;
    if (_shouldDrawMask() && _inputImage) {
        const Rect extent = _inputImage.extent();
        // The colour has no bounds of its own, so it is cut to the input's extent.
        const FilterImage veil = FilterImage::imageWithColor(FilterColor(1, 0, 0, kMaskVeilAlpha)).imageByCroppingToRect(extent);
        // From the bottom up: input, veil, output. If a 100 by 80 input is cropped to 60 by 40,
        // that part shows the result and the rest shows the input through the red.
        picture = picture.imageByCompositingOverImage(veil.imageByCompositingOverImage(_inputImage));
    }
    // Taken from the input, not the output, so a cropped picture keeps its place on the canvas
    // instead of jumping to the corner.
    const Point origin = _inputImage ? _inputImage.extent().origin : ZeroPoint;
    return origin == ZeroPoint ? picture : picture.imageByTranslating(-origin.x, -origin.y);
}

// ============================================================================================
// Coordinates
// ============================================================================================

Point IFLayer::pointInImageExtentForLocation(Point location) const
{
    // The inverse of _transformForInputImageExtent: with the extent's origin at (10, 20), the
    // canvas point (5, 5) becomes (15, 25).
    const Point origin = _inputImage.extent().origin;
    return Point(location.x + origin.x, location.y + origin.y);
}

AffineTransform IFLayer::_transformForInputImageExtent() const
{
    const Point origin = _inputImage.extent().origin;
    return AffineTransform::translation(-origin.x, -origin.y);
}

AffineTransform IFLayer::_transformForOutputImageExtent() const
{
    // Differs from the input's transform once an element moves the corner, as a crop does; this
    // one brings the output's own corner to (0, 0).
    const Point origin = outputImage().extent().origin;
    return AffineTransform::translation(-origin.x, -origin.y);
}

// ============================================================================================
// Undo of element properties
// ============================================================================================

void IFLayer::changeKeyPath(const QString& keyPath, Object* object, const QVariant& value)
{
    if (!object)
        return;
    // For an element still in the layer this change is observed too, and the observer registers
    // the value it replaces. That is how an undo gains its redo.
    object->setValueForKeyPath(value, keyPath);
    if (auto* element = qobject_cast<IFElement*>(object); element && element->isSelected() && element->tool())
        element->tool()->updateParametersWithElement(element);
}

void IFLayer::observeValueForKeyPath(const QString& keyPath, Object* object, const ChangeRecord& change, void* context)
{
    auto* element = qobject_cast<IFElement*>(object);
    if (!element)
        return;
    // An output change is a consequence of some other change, so it updates the chain and
    // registers no undo.
    if (context == &kElementOutputContext) {
        _updateElementsChainInputImageFromElement(element);
        return;
    }
    if (context != &kElementPropertiesContext)
        return;
    // A null object and an invalid variant both mean no value; they are brought to one form so
    // that the comparison below treats them alike.
    const QVariant oldValue = isNullObject(change.oldValue) ? QVariant() : change.oldValue;
    const QVariant newValue = isNullObject(change.newValue) ? QVariant() : change.newValue;
    // Nothing is registered from none to none or from 0.5 to 0.5. From none to 0.5 the validity
    // differs, so the change is registered, with none as its undo value.
    if (oldValue.isValid() == newValue.isValid() && (!oldValue.isValid() || isEqualObjects(oldValue, newValue)))
        return;
    if (UndoManager* undo = undoManager()) {
        const std::weak_ptr<IFLayer> layer = _sharedThis();
        // Shared ownership keeps the element alive for the undo, even if it has left the layer by
        // then.
        const std::shared_ptr<Object> target = element->shared_from_this();
        undo->registerUndo(this, [layer, keyPath, target, oldValue] {
            if (const auto l = layer.lock())
                l->changeKeyPath(keyPath, target.get(), oldValue);
        });
    }
    // The tool shows the values of the selected element, so changes to other elements leave it
    // alone.
    if (element->isSelected() && element->tool())
        element->tool()->updateParametersWithElement(element);
}

// ============================================================================================
// Painted content, persistence, drawing
// ============================================================================================

void IFLayer::updatePaintImage(const FilterImage&, const Rect&) {}
void IFLayer::erasePaintImage(const FilterImage&, const Rect&) {}
void IFLayer::updatePaintCGImage(const QImage&, const Rect&) {}
void IFLayer::erasePaintCGImage(const QImage&, const Rect&) {}
void IFLayer::resetPaintImage() {}
void IFLayer::preparePaintImageUndo() {}
void IFLayer::commitPaintImageUndo() {}

QVariantMap IFLayer::data() const
{
    // Stored in chain order, which setData relies on to rebuild the same sequence.
    QVariantList elements;
    for (const auto& element : _elements)
        elements.append(variantFromObject(element));
    return {{kElementsKey, elements}};
}

void IFLayer::setData(const QVariantMap& data)
{
    // The entries are appended to the elements already present. A missing key yields an empty list
    // and adds nothing.
    for (const QVariant& value : data.value(kElementsKey).toList()) {
        // Null both for an entry that holds no object and for an object of another type; the
        // remaining entries are still read.
        const auto element = std::dynamic_pointer_cast<IFElement>(sharedObjectFromVariant(value));
        if (!element) {
            logFailure(u"%1: an entry of its data is not an element; skipped"_s.arg(description()));
            continue;
        }
        addElement(element);
    }
}

bool IFLayer::saveDataAtURL(const QString&)
{
    return true;
}

bool IFLayer::loadDataAtURL(const QString&)
{
    return true;
}

void IFLayer::drawRect(QPainter& painter, const Rect& rect)
{
    if (!_editor)
        return;
    // The editors draw in image coordinates.
    const Point origin = _inputImage.extent().origin;
    painter.save();
    // The painter and the rectangle move in opposite directions: with the origin at (10, 20), the
    // image point (10, 20) is drawn at canvas (0, 0), and a canvas rectangle at (0, 0) is passed
    // on as one at (10, 20).
    painter.translate(-origin.x, -origin.y);
    _editor->drawRect(painter, OffsetRect(rect, origin.x, origin.y));
    painter.restore();
}

QString IFLayer::description() const
{
    return u"%1: %2"_s.arg(Object::description(), _name);
}

QVariant IFLayer::valueForUndefinedKey(const QString& key) const
{
    logFailure(u"unknown key : %1"_s.arg(key));
    return QVariant();
}
