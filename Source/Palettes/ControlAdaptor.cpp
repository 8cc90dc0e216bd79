/*
 * Gives controls of many classes one interface: show a value, show a placeholder, read the current
 * value and announce edits. forControl() picks the adaptor by binding name and class. Towards the
 * control, showValue() and showPlaceholder() raise the _setting flag around the adaptor's own
 * _showValue() or _showPlaceholder(), and change signals that arrive meanwhile are dropped.
 * Towards the model, a control's signal ends in edited() with the value to store. The overrides
 * that show something rely on those two public methods having tested _control for null, so they
 * must not be called directly from outside.
 */
#include "Palettes/ControlAdaptor.h"

#include "Palettes/Binding.h"
#include "Palettes/TextFieldWithUnits.h"
#include "Foundation/Object+DWAdditions.h"
#include "Platform/Core/Bundle.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Raises a flag for one scope and then puts back its former value instead of plain false, so a
// guard inside another guard does not end the outer one early.
class SettingGuard
{
public:
    explicit SettingGuard(bool& flag) : _flag(flag), _old(flag) { _flag = true; }
    ~SettingGuard() { _flag = _old; }

private:
    bool& _flag;
    bool _old;
};

// ---- Check boxes and other checkable buttons ----

class ButtonAdaptor : public ControlAdaptor
{
public:
    ButtonAdaptor(QAbstractButton* button, double scale)
        : ControlAdaptor(button, scale)
    {
        // clicked is the user's alone; the third state is left as soon as the user clicks.
        connect(button, &QAbstractButton::clicked, this, [this] {
            // Qt steps a three-state box from unchecked to partial to checked, so a click on the
            // mixed look normally arrives here as checked. A box that is still partial after the
            // click is made checked too, because the model takes only true or false.
            if (auto* box = qobject_cast<QCheckBox*>(_control.data()); box && box->isTristate()) {
                // The guard must end with this block: _controlChanged() below sends nothing while
                // _setting is true.
                SettingGuard guard(_setting);
                box->setTristate(false);
                if (box->checkState() == Qt::PartiallyChecked)
                    box->setCheckState(Qt::Checked);
            }
            _controlChanged();
        });
    }
    QVariant value() const override
    {
        auto* button = qobject_cast<QAbstractButton*>(_control.data());
        return button ? QVariant(button->isChecked()) : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* button = qobject_cast<QAbstractButton*>(_control.data());
        if (auto* box = qobject_cast<QCheckBox*>(button))
            box->setTristate(false);
        // An invalid value shows as unchecked.
        button->setChecked(value.isValid() && value.toBool());
    }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        auto* button = qobject_cast<QAbstractButton*>(_control.data());
        auto* box = qobject_cast<QCheckBox*>(button);
        // The third state is kept for a check box whose selection has differing values and no
        // placeholder of its own. Every other case becomes plain on or off: with nothing selected
        // and no placeholder, the button shows as off.
        if (placeholder.isValid() || !box || state != BindingState::MultipleValues) {
            if (box)
                box->setTristate(false);
            button->setChecked(placeholder.isValid() && placeholder.toBool());
            return;
        }
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
};

// ---- Sliders and dials ----

class SliderAdaptor : public ControlAdaptor
{
public:
    SliderAdaptor(QAbstractSlider* slider, double scale)
        : ControlAdaptor(slider, scale)
    {
        // valueChanged also fires for values set by code, which _controlChanged() filters out
        // through _setting. Changes by keyboard or wheel come without a press and release, so
        // edited() can arrive outside an editBegan() and editEnded() pair.
        connect(slider, &QAbstractSlider::valueChanged, this, [this] { _controlChanged(); });
        connect(slider, &QAbstractSlider::sliderPressed, this, &ControlAdaptor::editBegan);
        connect(slider, &QAbstractSlider::sliderReleased, this, &ControlAdaptor::editEnded);
    }
    QVariant value() const override
    {
        auto* slider = qobject_cast<QAbstractSlider*>(_control.data());
        // With a scale of 100, position 37 reads as 0.37.
        return slider ? QVariant(slider->value() / _scale) : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* slider = qobject_cast<QAbstractSlider*>(_control.data());
        // Rounding matters: 0.29 × 100 is slightly below 29 in floating point, and plain
        // truncation would put the slider at 28. The slider itself clamps the result to its range.
        slider->setValue(int(std::lround(value.toDouble() * _scale)));
    }
    // A slider has no mixed look: it stays where it is unless a placeholder says otherwise.
    void _showPlaceholder(BindingState, const QVariant& placeholder) override
    {
        if (placeholder.isValid())
            _showValue(placeholder);
    }
};

// ---- Spin boxes ----

class SpinBoxAdaptor : public ControlAdaptor
{
public:
    SpinBoxAdaptor(QAbstractSpinBox* box, double scale)
        : ControlAdaptor(box, scale)
    {
        if (auto* spin = qobject_cast<QSpinBox*>(box)) {
            // Remembered here because placeholders are shown through the same special text, and
            // the box's own text has to come back afterwards.
            _ownSpecialText = spin->specialValueText();
            connect(spin, &QSpinBox::valueChanged, this, [this] { _edited(); });
        } else if (auto* spin = qobject_cast<QDoubleSpinBox*>(box)) {
            _ownSpecialText = spin->specialValueText();
            connect(spin, &QDoubleSpinBox::valueChanged, this, [this] { _edited(); });
        }
    }
    QVariant value() const override
    {
        // Only the whole-number box is scaled. With a scale of 100 it holds 50 for 0.5, while a
        // QDoubleSpinBox holds 0.5 itself.
        if (auto* spin = qobject_cast<QSpinBox*>(_control.data()))
            return spin->value() / _scale;
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(_control.data()))
            return spin->value();
        return QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(_control.data());
        // The box's own text returns before the value is set; otherwise a real value equal to the
        // minimum would still show the placeholder.
        _setSpecialValueText(box, _ownSpecialText);
        _showingPlaceholder = false;
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            spin->setValue(int(std::lround(value.toDouble() * _scale)));
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(box))
            spin->setValue(value.toDouble());
    }
    // The box shows the placeholder text as its minimum's special text until the user edits.
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        auto* box = qobject_cast<QAbstractSpinBox*>(_control.data());
        _setSpecialValueText(box, _placeholderText(state, placeholder));
        _showingPlaceholder = true;
        // Qt draws the special text only at the minimum, so the box really has to move there.
        // While a placeholder shows, value() therefore returns the minimum, and the user's first
        // step starts from it: in a range of 0 to 100 with steps of 1, the first step up gives 1.
        if (auto* spin = qobject_cast<QSpinBox*>(box))
            spin->setValue(spin->minimum());
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(box))
            spin->setValue(spin->minimum());
    }

private:
    // The box lays its text out again for every new special text, even an equal one.
    static void _setSpecialValueText(QAbstractSpinBox* box, const QString& text)
    {
        if (box->specialValueText() != text)
            box->setSpecialValueText(text);
    }
    void _edited()
    {
        // This test has to come first. The setValue() in _showPlaceholder() lands here as well,
        // and without the test it would wipe out the placeholder text that was just set.
        if (_setting)
            return;
        if (_showingPlaceholder) {
            SettingGuard guard(_setting);
            qobject_cast<QAbstractSpinBox*>(_control.data())->setSpecialValueText(_ownSpecialText);
            _showingPlaceholder = false;
        }
        _controlChanged();
    }

    QString _ownSpecialText;
    bool _showingPlaceholder = false;
};

// ---- Combo boxes, by item data ----

class ComboBoxAdaptor : public ControlAdaptor
{
public:
    explicit ComboBoxAdaptor(QComboBox* box)
        : ControlAdaptor(box, 1.0)
    {
        // activated is the user's alone, with the index chosen.
        connect(box, &QComboBox::activated, this, [this](int index) {
            // This path sends edited() itself instead of going through _controlChanged(), so it
            // has to test _setting on its own. Qt emits activated even when the user picks the
            // item that is already current, so the same value can be sent again.
            auto* box = qobject_cast<QComboBox*>(_control.data());
            if (!_setting && box && index >= 0)
                emit edited(box->itemData(index));
        });
    }
    QVariant value() const override
    {
        auto* box = qobject_cast<QComboBox*>(_control.data());
        return box && box->currentIndex() >= 0 ? box->currentData() : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* box = qobject_cast<QComboBox*>(_control.data());
        int index = -1;
        // The first item with equal data wins if several match. An invalid value skips the loop,
        // and like a value no item holds it leaves the index at -1, which shows no item.
        for (int i = 0; i < box->count() && index < 0 && value.isValid(); ++i)
            if (isEqualToValueOfObject(box->itemData(i), value))
                index = i;
        box->setCurrentIndex(index);
    }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        auto* box = qobject_cast<QComboBox*>(_control.data());
        // Qt shows this text only while no item is current, hence the index of -1 that follows.
        box->setPlaceholderText(_placeholderText(state, placeholder));
        box->setCurrentIndex(-1);
    }
};

// ---- Tab widgets, tab bars and stacks: the current index ----

template <class Control>
class IndexAdaptor : public ControlAdaptor
{
public:
    explicit IndexAdaptor(Control* control)
        : ControlAdaptor(control, 1.0)
    {
        // Unlike clicked or activated, currentChanged also fires when code changes the page, so
        // _setting alone tells the binding's own updates from edits.
        connect(control, &Control::currentChanged, this, [this] { _controlChanged(); });
    }
    QVariant value() const override
    {
        auto* control = qobject_cast<Control*>(_control.data());
        return control ? QVariant(control->currentIndex()) : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* control = qobject_cast<Control*>(_control.data());
        // An index outside the pages is ignored and the current page stays: with 3 pages, both -1
        // and 3 change nothing. A value that cannot be converted to a number becomes 0 and so
        // selects the first page.
        const int index = value.toInt();
        if (index >= 0 && index < control->count())
            control->setCurrentIndex(index);
    }
    void _showPlaceholder(BindingState, const QVariant& placeholder) override
    {
        if (placeholder.isValid())
            _showValue(placeholder);
    }
};

// ---- Fields that show lengths in the user's unit ----

class UnitsFieldAdaptor : public ControlAdaptor
{
public:
    explicit UnitsFieldAdaptor(TextFieldWithUnits* field)
        : ControlAdaptor(field, 1.0)
    {
        connect(field, &TextFieldWithUnits::objectValueEdited, this, [this] { _controlChanged(); });
    }
    // The field's object value passes through in both directions as it is, with no scale applied
    // here.
    QVariant value() const override
    {
        auto* field = qobject_cast<TextFieldWithUnits*>(_control.data());
        return field ? field->objectValue() : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        qobject_cast<TextFieldWithUnits*>(_control.data())->setObjectValue(value);
    }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        qobject_cast<TextFieldWithUnits*>(_control.data())->showPlaceholder(_placeholderText(state, placeholder));
    }
};

// ---- Plain text fields (committed when edited and left) and labels ----

class LineEditAdaptor : public ControlAdaptor
{
public:
    explicit LineEditAdaptor(QLineEdit* field)
        : ControlAdaptor(field, 1.0)
    {
        connect(field, &QLineEdit::editingFinished, this, [this] {
            auto* field = qobject_cast<QLineEdit*>(_control.data());
            // editingFinished also comes when the field merely loses focus, so the modified flag
            // decides whether the user has typed anything. It is cleared before the edit is sent,
            // so pressing Return and then leaving the field sends the text once.
            if (field && field->isModified()) {
                field->setModified(false);
                _controlChanged();
            }
        });
    }
    QVariant value() const override
    {
        auto* field = qobject_cast<QLineEdit*>(_control.data());
        return field ? QVariant(field->text()) : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override
    {
        auto* field = qobject_cast<QLineEdit*>(_control.data());
        field->setText(value.toString());
        field->setModified(false);
    }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        auto* field = qobject_cast<QLineEdit*>(_control.data());
        // Qt draws placeholder text only in an empty field, so the old text has to go.
        field->clear();
        field->setPlaceholderText(_placeholderText(state, placeholder));
        field->setModified(false);
    }
};

class LabelAdaptor : public ControlAdaptor
{
public:
    // Nothing is connected, because a label is only shown and never edited.
    explicit LabelAdaptor(QLabel* label)
        : ControlAdaptor(label, 1.0)
    {
    }
    QVariant value() const override
    {
        auto* label = qobject_cast<QLabel*>(_control.data());
        return label ? QVariant(label->text()) : QVariant();
    }

protected:
    void _showValue(const QVariant& value) override { qobject_cast<QLabel*>(_control.data())->setText(value.toString()); }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        qobject_cast<QLabel*>(_control.data())->setText(_placeholderText(state, placeholder));
    }
};

// ---- The kit's own controls: their user property and its notify signal ----
//
// A control may also have a boolean property "mixed" (set while the selection's values differ)
// and the signals editingStarted() and editingFinished() around a drag.

class PropertyAdaptor : public ControlAdaptor
{
public:
    // mixedName: the control's boolean property telling that the selection's values differ.
    PropertyAdaptor(QObject* control, const QMetaProperty& property, const char* mixedName)
        : ControlAdaptor(control, 1.0), _property(property)
    {
        // The property is known only at run time, so the connections are made through method
        // indexes. The signature strings have to match the declared slots and signals exactly; a
        // name that is not found gives an invalid method and no connection.
        const QMetaObject* meta = control->metaObject();
        const QMetaObject& own = ControlAdaptor::staticMetaObject;
        // A property without a notify signal is shown only: the control never edits it.
        if (property.hasNotifySignal())
            QObject::connect(control, property.notifySignal(), this, own.method(own.indexOfSlot("_notified()")));
        // Both edit signals are optional. Where the control has them, they are passed straight on
        // as the adaptor's own editBegan() and editEnded().
        if (const int started = meta->indexOfSignal("editingStarted()"); started >= 0)
            QObject::connect(control, meta->method(started), this, own.method(own.indexOfSignal("editBegan()")));
        if (const int finished = meta->indexOfSignal("editingFinished()"); finished >= 0)
            QObject::connect(control, meta->method(finished), this, own.method(own.indexOfSignal("editEnded()")));
        // Without such a property _mixed stays invalid, and the methods below test for that before
        // writing to it.
        if (const int mixed = meta->indexOfProperty(mixedName); mixed >= 0)
            _mixed = meta->property(mixed);
    }
    QVariant value() const override { return _control ? _property.read(_control) : QVariant(); }

protected:
    void _showValue(const QVariant& value) override
    {
        // The mixed flag is lowered first, so the control is out of its mixed state by the time
        // its value setter runs.
        if (_mixed.isValid())
            _mixed.write(_control, false);
        _property.write(_control, value);
    }
    void _showPlaceholder(BindingState state, const QVariant& placeholder) override
    {
        // A placeholder counts as something definite to show, so the flag goes up only for
        // differing values without one. In the other states it is lowered, which also clears a
        // flag left from an earlier selection.
        if (_mixed.isValid())
            _mixed.write(_control, state == BindingState::MultipleValues && !placeholder.isValid());
        // Never the marker itself: the control gets the placeholder, or no value where its
        // property can hold none; a typed property keeps what it shows (its mixed flag says why).
        if (placeholder.isValid() || _property.metaType() == QMetaType::fromType<QVariant>())
            _property.write(_control, placeholder);
    }

private:
    QMetaProperty _property;
    QMetaProperty _mixed;
};

}

// A scale of zero, a negative one or NaN fails the comparison and becomes 1, so value() can divide
// by it without a check.
ControlAdaptor::ControlAdaptor(QObject* control, double scale)
    : _control(control), _scale(scale > 0.0 ? scale : 1.0)
{
}

ControlAdaptor::~ControlAdaptor() = default;

void ControlAdaptor::showValue(const QVariant& value)
{
    if (!_control)
        return;
    // This works because the control emits its change signals during the setter call, while the
    // flag is still up. A queued connection would deliver them after the guard has gone, and they
    // would pass for edits.
    SettingGuard guard(_setting);
    _showValue(value);
}

void ControlAdaptor::showPlaceholder(BindingState state, const QVariant& placeholder)
{
    if (!_control)
        return;
    SettingGuard guard(_setting);
    _showPlaceholder(state, placeholder);
}

void ControlAdaptor::_controlChanged()
{
    // Reads the value afresh through the virtual value() instead of taking the signal's argument,
    // so each adaptor undoes its scale in one place only.
    if (_setting || !_control)
        return;
    emit edited(value());
}

QString ControlAdaptor::_placeholderText(BindingState state, const QVariant& placeholder)
{
    // A valid placeholder wins over the standard texts, even when it converts to an empty string.
    if (placeholder.isValid())
        return placeholder.toString();
    const Bundle& bundle = Bundle::mainBundle();
    switch (state) {
    case BindingState::MultipleValues: return bundle.localizedStringForKey(u"Multiple Values"_s);
    case BindingState::NoSelection: return bundle.localizedStringForKey(u"No Selection"_s);
    case BindingState::NotApplicable: return bundle.localizedStringForKey(u"Not Applicable"_s);
    case BindingState::Value: break;
    }
    return QString();
}

// The first match in this chain wins, so a more specific class has to be tested before its base.
// The result is null when nothing fits, and the caller has to allow for that.
std::unique_ptr<ControlAdaptor> ControlAdaptor::forControl(QObject* control, const BindingOptions& options,
                                                           const QString& name)
{
    if (!control)
        return nullptr;
    // A binding named after a property of the control (a pad's "xOffsetValue") binds that
    // property; its mixed flag is the property's name followed by "Mixed". A property without
    // a notify signal (a well's "resourcesType") only shows the selection's value.
    if (name != QStringLiteral("value")) {
        const QMetaObject* meta = control->metaObject();
        const int index = meta->indexOfProperty(name.toUtf8().constData());
        // The byte array holding the mixed property's name is a temporary that lives until the end
        // of the return statement. That is long enough, because the constructor looks the name up
        // and does not keep the pointer.
        if (index >= 0 && meta->property(index).isWritable())
            return std::make_unique<PropertyAdaptor>(control, meta->property(index), (name + QStringLiteral("Mixed")).toUtf8().constData());
        return nullptr;
    }
    if (auto* field = qobject_cast<TextFieldWithUnits*>(control))
        return std::make_unique<UnitsFieldAdaptor>(field);
    if (auto* field = qobject_cast<QLineEdit*>(control))
        return std::make_unique<LineEditAdaptor>(field);
    // Checkability is read once, when the adaptor is chosen, so a button has to be made checkable
    // before it is bound.
    if (auto* button = qobject_cast<QAbstractButton*>(control); button && button->isCheckable())
        return std::make_unique<ButtonAdaptor>(button, options.scale);
    if (auto* slider = qobject_cast<QAbstractSlider*>(control))
        return std::make_unique<SliderAdaptor>(slider, options.scale);
    // Other spin boxes, such as QDateTimeEdit, fail the inner test and go on to the user property
    // at the end.
    if (auto* box = qobject_cast<QAbstractSpinBox*>(control);
        box && (qobject_cast<QSpinBox*>(box) || qobject_cast<QDoubleSpinBox*>(box)))
        return std::make_unique<SpinBoxAdaptor>(box, options.scale);
    if (auto* box = qobject_cast<QComboBox*>(control))
        return std::make_unique<ComboBoxAdaptor>(box);
    if (auto* tabs = qobject_cast<QTabWidget*>(control))
        return std::make_unique<IndexAdaptor<QTabWidget>>(tabs);
    if (auto* tabs = qobject_cast<QTabBar*>(control))
        return std::make_unique<IndexAdaptor<QTabBar>>(tabs);
    if (auto* stack = qobject_cast<QStackedWidget*>(control))
        return std::make_unique<IndexAdaptor<QStackedWidget>>(stack);
    if (auto* label = qobject_cast<QLabel*>(control))
        return std::make_unique<LabelAdaptor>(label);
    // Unlike a property bound by name, the user property has to have a notify signal, since a
    // value binding is expected to carry edits back.
    const QMetaProperty user = control->metaObject()->userProperty();
    if (user.isValid() && user.isWritable() && user.hasNotifySignal())
        return std::make_unique<PropertyAdaptor>(control, user, "mixed");
    return nullptr;
}
