// The control's side of a value binding: shows a value or a placeholder on one kind of control
// and reports the user's edits. Chosen by the control's class; the kit's own controls are reached
// through their user property. Setting the control from the model never reports an edit.
//
// Main thread only.
#pragma once

#include "Palettes/SelectionSource.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

struct BindingOptions;

class ControlAdaptor : public QObject
{
    Q_OBJECT

public:
    // Nil for an object no adaptor knows how to show a value on. The binding "value" is the
    // control's own value; another name binds the control's property of that name.
    static std::unique_ptr<ControlAdaptor> forControl(QObject* control, const BindingOptions& options,
                                                      const QString& name = QStringLiteral("value"));

    ~ControlAdaptor() override;

    // The value the control holds now, in the model's terms (numeric scale undone).
    virtual QVariant value() const = 0;
    // Shows a value (nil: the control's empty state).
    void showValue(const QVariant& value);
    // Shows a placeholder for a state without a value; an invalid placeholder means the control's
    // own empty or mixed look.
    void showPlaceholder(BindingState state, const QVariant& placeholder);

signals:
    void edited(const QVariant& value);
    // Around a drag of a continuous control.
    void editBegan();
    void editEnded();

protected slots:
    // The notify signal of a kit control's user property.
    void _notified() { _controlChanged(); }

protected:
    explicit ControlAdaptor(QObject* control, double scale);
    virtual void _showValue(const QVariant& value) = 0;
    virtual void _showPlaceholder(BindingState state, const QVariant& placeholder) = 0;
    // Reports an edit unless the adaptor is setting the control itself.
    void _controlChanged();
    // The text a placeholder shows ("Multiple" and the like for an invalid one).
    static QString _placeholderText(BindingState state, const QVariant& placeholder);

    QPointer<QObject> _control;
    double _scale;
    bool _setting = false;
};
