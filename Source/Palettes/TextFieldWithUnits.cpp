/*
 * Keeps a length in points and shows it through the formatter in the current unit. Showing a value
 * clears the modified flag and typing sets it, so _commit() can tell an edit from a mere display.
 * A refused or empty entry brings back the old text; an accepted one is stored, shown again in
 * standard form and then signalled.
 */
#include "Palettes/TextFieldWithUnits.h"

#include "Palettes/Binding.h"
#include "Documents/AppController.h"
#include "Platform/Runtime/UserDefaults.h"

#include <QApplication>

TextFieldWithUnits::TextFieldWithUnits(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::editingFinished, this, &TextFieldWithUnits::_commit);
    _unitsObserver = UserDefaults::standardUserDefaults().addObserver(
        this, UnitsPreference, [this](const QString&, const QVariant&) { unitsChanged(); });
}

TextFieldWithUnits::~TextFieldWithUnits()
{
    // The observer captures this field, so it must not outlive it.
    UserDefaults::standardUserDefaults().removeObserver(_unitsObserver);
}

void TextFieldWithUnits::setObjectValue(const QVariant& points)
{
    _objectValue = points;
    _display();
}

void TextFieldWithUnits::showPlaceholder(const QString& text)
{
    _objectValue = QVariant();
    clear();
    setPlaceholderText(text);
    setModified(false);
}

void TextFieldWithUnits::_display()
{
    setText(_formatter.stringForObjectValue(_objectValue));
    setModified(false);
}

void TextFieldWithUnits::unitsChanged()
{
    if (Binding* binding = Binding::bindingFor(this, QStringLiteral("value")))
        binding->refresh();
}

void TextFieldWithUnits::_commit()
{
    if (!isModified())
        return;
    // Return and a later loss of focus both end editing; with the flag cleared, the second finds
    // nothing to commit.
    setModified(false);
    const QString typed = text();
    QVariant points;
    if (!_formatter.getObjectValue(&points, typed)) {
        // Refused: the field shows what it held before.
        QApplication::beep();
        emit valueRefused(typed);
        _display();
        return;
    }
    if (!points.isValid()) {
        // Nothing typed (or a bare label): nothing is written.
        _display();
        return;
    }
    // Stored before the signal, so listeners already read the new points.
    _objectValue = points;
    _display();
    emit objectValueEdited();
}
