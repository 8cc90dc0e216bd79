/*
 * Base of the elements in a layer's chain: it stores the picture handed in and answers it
 * unchanged, and each property setter builds a PropertyChange for its key before writing the
 * field. A finite picture for an element that wants an infinite one first passes through one
 * conversion function shared by all elements. The coder constructor reads back the keys that
 * encodeWithCoder writes. Joining a layer, leaving it and cleaning up are passed on to the editor
 * if there is one.
 */
#include "Nixel/IFElement.h"

#include "Foundation/Object+DWAdditions.h"
#include "Nixel/IFEditor.h"
#include "Nixel/IFLayer.h"
#include "Nixel/IFTool.h"
#include "Platform/Coding/ClassRegistry.h"
#include "Platform/Coding/Coder.h"

using namespace Qt::StringLiterals;

const QString IFElement::kToolKey = u"tool"_s;
const QString IFElement::kBoundsKey = u"bounds"_s;
const QString IFElement::kIsDisabledKey = u"isDisabled"_s;
const QString IFElement::kAngleKey = u"angle"_s;

REGISTER_CODING_CLASS(IFElement);
REGISTER_SHOULD_OBSERVE(IFElement);

namespace {

// Built on the first call, so it exists even if another file's static initialiser sets the maker.
// It starts empty, which makes imageWithInfiniteExtent clamp instead.
IFElement::InfiniteInputMaker& infiniteInputMaker()
{
    static IFElement::InfiniteInputMaker maker;
    return maker;
}

}  // namespace

IFElement::IFElement() = default;

IFElement::IFElement(IFTool* tool) : _tool(tool), _toolName(tool ? tool->name() : QString())
{
}

IFElement::IFElement(Coder& coder) : Object(coder)
{
    // Only the name is restored here; _tool stays null until setTool is called.
    _toolName = coder.decodeStringForKey(kToolKey);
    _bounds = coder.decodeRectForKey(kBoundsKey);
    _isDisabled = coder.decodeBoolForKey(kIsDisabledKey);
    _angle = coder.decodeFloatForKey(kAngleKey);
}

IFElement::~IFElement()
{
    // In a destructor this call reaches IFElement::clean and not an override, so a subclass with
    // cleanup of its own has to run it from its own destructor.
    clean();
}

bool IFElement::shouldObserve(const QString& key)
{
    static const QStringList excluded = {u"isSelected"_s, u"inputImage"_s, u"outputImage"_s, u"wantsInfiniteInput"_s};
    return !excluded.contains(key);
}

void IFElement::encodeWithCoder(Coder& coder) const
{
    Object::encodeWithCoder(coder);
    // Only the tool's name links an element to its tool in a package.
    if (_tool)
        coder.encodeString(_tool->name(), kToolKey);
    coder.encodeRect(_bounds, kBoundsKey);
    coder.encodeBool(_isDisabled, kIsDisabledKey);
    coder.encodeFloat(_angle, kAngleKey);
}

void IFElement::setLayer(IFLayer* layer)
{
    PropertyChange change(this, u"layer"_s);
    _layer = layer;
}

void IFElement::setTool(IFTool* tool)
{
    PropertyChange change(this, u"tool"_s);
    _tool = tool;
}

void IFElement::setToolName(const QString& toolName)
{
    PropertyChange change(this, u"toolName"_s);
    _toolName = toolName;
}

void IFElement::setInputImage(const FilterImage& image)
{
    PropertyChange change(this, u"inputImage"_s);
    // wantsInfiniteInput is virtual, so a subclass's answer wins over the stored flag. An empty or
    // already infinite picture is stored as it is; a finite one of 800 by 600 is extended first.
    _inputImage = wantsInfiniteInput() && image && !image.isInfinite() ? imageWithInfiniteExtent(image) : image;
}

FilterImage IFElement::outputImage() const
{
    return _inputImage;
}

void IFElement::setEditor(const std::shared_ptr<IFEditor>& editor)
{
    PropertyChange change(this, u"editor"_s);
    _editor = editor;
}

void IFElement::setBounds(const Rect& bounds)
{
    PropertyChange change(this, u"bounds"_s);
    _bounds = bounds;
}

void IFElement::setIsDisabled(bool disabled)
{
    PropertyChange change(this, u"isDisabled"_s);
    _isDisabled = disabled;
}

void IFElement::setIsSelected(bool selected)
{
    PropertyChange change(this, u"isSelected"_s);
    _isSelected = selected;
}

void IFElement::setAngle(float angle)
{
    PropertyChange change(this, u"angle"_s);
    _angle = angle;
}

void IFElement::setWantsInfiniteInput(bool wants)
{
    // The stored input is not converted here; the flag counts from the next setInputImage.
    PropertyChange change(this, u"wantsInfiniteInput"_s);
    _wantsInfiniteInput = wants;
}

void IFElement::addPropertyObserver(KeyValueObserver* observer, KeyValueObservingOptions options, void* context)
{
    ::addPropertyObserver(*this, observer, options, context);
}

void IFElement::removePropertyObserver(KeyValueObserver* observer)
{
    ::removePropertyObserver(*this, observer);
}

void IFElement::didAddElementToLayer()
{
    if (_editor)
        _editor->didAddElementToLayer();
}

void IFElement::willRemoveElementFromLayer()
{
    if (_editor)
        _editor->willRemoveElementFromLayer();
}

void IFElement::clean()
{
    if (_clean)
        return;
    // Set before the editor is told, so a call that comes back from the editor returns at once.
    _clean = true;
    if (_editor)
        _editor->clean();
}

void IFElement::setInfiniteInputMaker(InfiniteInputMaker maker)
{
    infiniteInputMaker() = std::move(maker);
}

FilterImage IFElement::imageWithInfiniteExtent(const FilterImage& image)
{
    if (const InfiniteInputMaker& maker = infiniteInputMaker())
        return maker(image);
    return image.imageByClampingToExtent();
}

QStringList IFElement::keyPathsForValuesAffectingValueForKey(const QString& key) const
{
    if (key == u"outputImage"_s)
        return {u"inputImage"_s, u"bounds"_s, u"isDisabled"_s, u"layer"_s, u"angle"_s};
    return Object::keyPathsForValuesAffectingValueForKey(key);
}

QString IFElement::description() const
{
    return u"%1: %2"_s.arg(Object::description(), _toolName);
}
