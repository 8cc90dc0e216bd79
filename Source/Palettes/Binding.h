// One control property bound to one key of a SelectionSource.
//
// Binding names: "value" (what the control shows and edits), "enabled", "enabled2", ... (the
// control is enabled only while all of them are true), "hidden", "hidden2", ... (hidden
// while any of them is true), and the name of any other property of the control with a notify
// signal (a pad's "xOffsetValue" and "yOffsetValue"), which binds that property both ways, or
// without one (a well's "resourcesType"), which only shows the value. A control whose value binding has nothing to show (nothing
// selected, a key the selection lacks) is disabled as well.
//
// The control's side is reached through an adaptor chosen by the control's class (check box,
// slider, dial, spin box, units field, combo box by item data, tab index) or, for the kit's own
// controls (colour, gradient, resource and font wells, offset pad, matrices), through the
// control's user property with its notify signal. Such a control that is dragged announces
// editingStarted() and editingFinished() signals, so that the drag is one undo step; it may also
// push an edit back itself with pushBound.
//
// A binding is a child of its control: it goes when the control goes, and it takes itself away
// when its source goes. Setting the control from the source never writes back (echo guard).
//
// Main thread only.
#pragma once

#include "Palettes/SelectionSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

class QWidget;
class ValueTransformer;
class ControlAdaptor;

struct BindingOptions
{
    // The transformer between the model's value and the control's; the object wins over the name.
    std::shared_ptr<ValueTransformer> valueTransformer;
    QString valueTransformerName;
    // What the control shows instead of a value. Invalid means the control's own empty or mixed
    // state (a check box in its third state, a field with no text).
    QVariant multipleValuesPlaceholder;
    QVariant noSelectionPlaceholder;
    QVariant notApplicablePlaceholder;
    QVariant nullPlaceholder;
    // Numeric controls with whole steps (sliders, dials, integer spin boxes) show value × scale.
    double scale = 1.0;
    // Writes while the control moves (true) or once when the move ends (false).
    bool continuous = true;
};

class Binding : public QObject
{
    Q_OBJECT

public:
    // Binds (replacing any earlier binding of that name) and shows the source's value at once.
    static Binding* bind(QObject* control, const QString& name, SelectionSource* source,
                         const QString& key, const BindingOptions& options = {});
    static void unbind(QObject* control, const QString& name);
    // Nil when the control has no binding of that name.
    static Binding* bindingFor(const QObject* control, const QString& name);
    // Writes the control's current value back along the binding: reverse-transformed when the
    // transformer allows it, and only when it differs from what the source holds.
    static void pushBound(QObject* control, const QString& name);
    // Unbinds every control in the tree (the widget and all its descendants).
    static void unbindTree(QWidget* root);

    ~Binding() override;

    QObject* control() const { return _control; }
    SelectionSource* source() const { return _source; }
    const QString& name() const { return _name; }
    const QString& key() const { return _key; }
    const BindingOptions& options() const { return _options; }

    // The source's answer for the key, transformed for the control.
    BoundValue boundValue() const;
    // Shows the source's current value on the control.
    void refresh();
    // A binding of a palette that is not shown is suspended: its key is not watched and the
    // control is left as it is; made active again, it shows the source's value at once.
    void setActive(bool active);
    bool isActive() const { return _active; }

private:
    Binding(QObject* control, const QString& name, SelectionSource* source, const QString& key,
            const BindingOptions& options);

    enum class Role { Value, Enabled, Hidden };
    static Role _roleForName(const QString& name);
    std::shared_ptr<ValueTransformer> _transformer() const;
    void _userEdited(const QVariant& controlValue);
    void _editBegan();
    void _editEnded();
    void _keysChanged(const QSet<QString>& keys);
    // Enabled and hidden of the control from all its bindings.
    static void _updateControlState(QObject* control);

    QPointer<QObject> _control;
    QPointer<SelectionSource> _source;
    QString _name;
    QString _key;
    BindingOptions _options;
    Role _role;
    std::unique_ptr<ControlAdaptor> _adaptor;  // value bindings only
    BoundValue _shown;
    bool _active = true;
    bool _settingControl = false;  // echo guard
    bool _inEdit = false;          // between a control's press and release
    bool _pendingWrite = false;    // a non-continuous edit waiting for the release
    QVariant _pendingValue;
};
