/*
 * Keeps one aspect of a control (its value, enabled state or hidden state) in step with one key of
 * a SelectionSource. Source changes arrive at _keysChanged() and pass through refresh() and the
 * transformer to the adaptor; user edits return through _userEdited() and the reverse
 * transformation. The bindings of a control are its QObject children, and _updateControlState()
 * combines them to enable or hide the widget. Calls that begin and end a continuous edit, or
 * retain and release the key, must stay paired.
 */
#include "Palettes/Binding.h"

#include "Palettes/ControlAdaptor.h"
#include "Kit/View+DWFullscreen.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Core/Log.h"
#include "Platform/Runtime/ValueTransformer.h"

#include <QWidget>

using namespace Qt::StringLiterals;

Binding::Binding(QObject* control, const QString& name, SelectionSource* source, const QString& key,
                 const BindingOptions& options)
    : QObject(control), _control(control), _source(source), _name(name), _key(key), _options(options),
      _role(_roleForName(name))
{
    setObjectName(u"binding:"_s + name);
    // Only value bindings need an adaptor; the enabled and hidden roles act through
    // _updateControlState(). A value binding without an adaptor stays in place and still counts
    // towards enabling the control.
    if (_role == Role::Value) {
        _adaptor = ControlAdaptor::forControl(control, options, name);
        if (_adaptor) {
            connect(_adaptor.get(), &ControlAdaptor::edited, this, &Binding::_userEdited);
            connect(_adaptor.get(), &ControlAdaptor::editBegan, this, &Binding::_editBegan);
            connect(_adaptor.get(), &ControlAdaptor::editEnded, this, &Binding::_editEnded);
        } else {
            logFailure(u"Binding: no way to show a value on %1 (%2)"_s
                           .arg(QString::fromLatin1(control->metaObject()->className()), key));
        }
    }
    // Matched by the release in the destructor or in setActive(false).
    source->retainKey(key);
    connect(source, &SelectionSource::keysChanged, this, &Binding::_keysChanged);
    // The source going takes the binding with it; the control going takes it as its child.
    connect(source, &QObject::destroyed, this, [this] {
        _source = nullptr;
        deleteLater();
    });
}

Binding::~Binding()
{
    // Closes an edit still open when the control goes away, so the source is not left inside it.
    if (_inEdit && _source)
        _source->endContinuousEdit();
    if (_source && _active)
        _source->releaseKey(_key);
}

// An inactive binding gives up its key and ignores changes to it, so switching back on has to
// refresh to catch up.
void Binding::setActive(bool active)
{
    if (_active == active || !_source)
        return;
    _active = active;
    if (active) {
        _source->retainKey(_key);
        refresh();
    } else {
        if (_inEdit) {
            _inEdit = false;
            _source->endContinuousEdit();
        }
        _source->releaseKey(_key);
    }
}

// Matches by prefix, so one control can have several conditions: "enabled" and "enabled2" are
// separate bindings with the same role.
Binding::Role Binding::_roleForName(const QString& name)
{
    if (name.startsWith(u"enabled"_s))
        return Role::Enabled;
    if (name.startsWith(u"hidden"_s))
        return Role::Hidden;
    return Role::Value;
}

namespace {

// Tearing a view tree down (removeSubviewBindings) takes each view's palette bindings with it.
void unbindWithViewTeardown()
{
    // The static initialiser adds the unbinder once, however many bindings are made.
    static const bool registered = [] {
        addSubviewUnbinder([](QWidget* view) {
            for (QObject* child : view->children())
                if (auto* binding = qobject_cast<Binding*>(child))
                    Binding::unbind(view, binding->name());
        });
        return true;
    }();
    (void)registered;
}

}

// Replaces a binding of the same name on that control. The control owns the result as its parent,
// so callers must not keep the pointer beyond the control's life or a later unbind().
Binding* Binding::bind(QObject* control, const QString& name, SelectionSource* source, const QString& key,
                       const BindingOptions& options)
{
    if (!control || !source)
        return nullptr;
    unbindWithViewTeardown();
    unbind(control, name);
    auto* binding = new Binding(control, name, source, key, options);
    binding->refresh();
    return binding;
}

void Binding::unbind(QObject* control, const QString& name)
{
    if (Binding* binding = bindingFor(control, name)) {
        // Gone at once: a control rebound in the same turn must not see the old one.
        binding->setParent(nullptr);
        delete binding;
        // Works out the widget's state again without the removed binding's condition.
        _updateControlState(control);
    }
}

Binding* Binding::bindingFor(const QObject* control, const QString& name)
{
    if (!control)
        return nullptr;
    const QString objectName = u"binding:"_s + name;
    // Skips a binding whose source is gone: it is only waiting for its deferred deletion, and a
    // new one of the same name may already stand beside it.
    for (QObject* child : control->children())
        if (auto* binding = qobject_cast<Binding*>(child); binding && binding->objectName() == objectName && binding->_source)
            return binding;
    return nullptr;
}

// Writes the control's present value as if the user had just entered it, with the same
// transformation, deferral and equality check.
void Binding::pushBound(QObject* control, const QString& name)
{
    Binding* binding = bindingFor(control, name);
    if (!binding || !binding->_source || binding->_role != Role::Value)
        return;
    // The control's own value: what its adaptor reads, else the Qt property of that name.
    const QVariant value = binding->_adaptor ? binding->_adaptor->value()
                                             : control->property(name.toUtf8().constData());
    binding->_userEdited(value);
}

void Binding::unbindTree(QWidget* root)
{
    if (!root)
        return;
    // findChildren() returns a separate list, so deleting bindings does not disturb the loop.
    // Unlike unbind(), this leaves the widgets' enabled and hidden states as they are.
    const QList<Binding*> bindings = root->findChildren<Binding*>();
    for (Binding* binding : bindings) {
        binding->setParent(nullptr);
        delete binding;
    }
}

// A transformer given directly wins over one given by name.
std::shared_ptr<ValueTransformer> Binding::_transformer() const
{
    if (_options.valueTransformer)
        return _options.valueTransformer;
    if (!_options.valueTransformerName.isEmpty())
        return ValueTransformer::valueTransformerForName(_options.valueTransformerName);
    return nullptr;
}

BoundValue Binding::boundValue() const
{
    if (!_source)
        return {BindingState::NoSelection, QVariant()};
    BoundValue bound = _source->valueForKey(_key);
    // Only a real value is transformed; the states for no selection, multiple values and not
    // applicable pass through unchanged.
    if (bound.isValue())
        if (const std::shared_ptr<ValueTransformer> transformer = _transformer())
            bound.value = transformer->transformedValue(bound.value);
    return bound;
}

void Binding::refresh()
{
    if (!_control)
        return;
    // Stored even during an edit, because _updateControlState() reads it from each binding of the
    // control.
    _shown = boundValue();
    // During an edit the control is left alone, so a source change cannot pull it from under the
    // user's hand; _editEnded() refreshes it afterwards.
    if (_role == Role::Value && _adaptor && !_inEdit) {
        // Setting the control can make the adaptor report an edit. The flag lets _userEdited()
        // drop that echo instead of writing it back to the source.
        _settingControl = true;
        switch (_shown.state) {
        case BindingState::Value:
            if (!_shown.value.isValid() && _options.nullPlaceholder.isValid())
                _adaptor->showPlaceholder(BindingState::Value, _options.nullPlaceholder);
            else
                _adaptor->showValue(_shown.value);
            break;
        case BindingState::MultipleValues:
            _adaptor->showPlaceholder(_shown.state, _options.multipleValuesPlaceholder);
            break;
        case BindingState::NoSelection:
            _adaptor->showPlaceholder(_shown.state, _options.noSelectionPlaceholder);
            break;
        case BindingState::NotApplicable:
            _adaptor->showPlaceholder(_shown.state, _options.notApplicablePlaceholder);
            break;
        }
        _settingControl = false;
    }
    _updateControlState(_control);
}

void Binding::_updateControlState(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget)
        return;
    // Without a binding that has a say in it, the widget's enabled or hidden state is left
    // untouched.
    bool hasEnabling = false;
    bool enabled = true;
    bool hasHiding = false;
    bool hidden = false;
    // One false condition disables, one true condition hides. Two enabled bindings showing true
    // and false give a disabled widget; two hidden bindings showing the same give a hidden one.
    for (QObject* child : control->children()) {
        auto* binding = qobject_cast<Binding*>(child);
        if (!binding || !binding->_source)
            continue;
        const BoundValue& shown = binding->_shown;
        switch (binding->_role) {
        case Role::Value:
            // Nothing to show, nothing to edit.
            hasEnabling = true;
            // Multiple values can still be edited, which lets the user give the whole selection
            // one value.
            enabled = enabled && (shown.isValue() || shown.state == BindingState::MultipleValues);
            break;
        case Role::Enabled:
            hasEnabling = true;
            enabled = enabled && shown.isValue() && shown.value.toBool();
            break;
        case Role::Hidden:
            hasHiding = true;
            hidden = hidden || (shown.isValue() && shown.value.toBool());
            break;
        }
    }
    if (hasEnabling && widget->isEnabled() != enabled)
        widget->setEnabled(enabled);
    // isHidden() tells the widget's own flag, whereas isVisible() would also be false under a
    // hidden parent.
    if (hasHiding && widget->isHidden() != hidden)
        widget->setHidden(hidden);
}

void Binding::_userEdited(const QVariant& controlValue)
{
    if (_settingControl || !_source)
        return;
    QVariant value = controlValue;
    if (const std::shared_ptr<ValueTransformer> transformer = _transformer()) {
        if (!transformer->allowsReverseTransformation())
            return;  // a one-way binding shows, it never writes
        value = transformer->reverseTransformedValue(value);
    }
    // Without the continuous option only the last value of an edit is kept. Dragging a slider from
    // 10 through 20 to 30 writes just 30, in _editEnded().
    if (_inEdit && !_options.continuous) {
        _pendingWrite = true;
        _pendingValue = value;
        return;
    }
    const BoundValue current = _source->valueForKey(_key);
    // Both sides are source values here, after the reverse transformation. Null or multiple values
    // never count as equal, so an edit over them is written.
    if (current.isValue() && current.value.isValid() && isEqualToValueOfObject(current.value, value))
        return;
    _source->setValueForKey(value, _key);
}

void Binding::_editBegan()
{
    // A second begin within the same edit is ignored, which keeps the source's begin and end calls
    // paired.
    if (_inEdit || !_source)
        return;
    _inEdit = true;
    _source->beginContinuousEdit();
}

void Binding::_editEnded()
{
    if (!_inEdit)
        return;
    // Cleared first, as refresh() below would otherwise skip the control.
    _inEdit = false;
    if (_source) {
        // The held value is written before endContinuousEdit(), so it still belongs to the edit.
        if (std::exchange(_pendingWrite, false))
            _source->setValueForKey(std::exchange(_pendingValue, QVariant()), _key);
        _source->endContinuousEdit();
    }
    // Shows what the source now holds, including changes that arrived during the edit.
    refresh();
}

void Binding::_keysChanged(const QSet<QString>& keys)
{
    if (_active && keys.contains(_key))
        refresh();
}
