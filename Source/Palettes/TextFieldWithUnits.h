// A text field for a length: it shows the value (stored in points) in the user's unit with the
// unit's label, takes what the user types in that unit, and shows a bound value again in the new
// unit when the unit preference changes. It reports an edit only when the user changed the text
// and left the field (Return or focus out): a value that was only shown is never written back,
// and empty text writes nothing.
//
// Main thread only.
#pragma once

#include "Palettes/UnitsFormatter.h"

#include <QLineEdit>
#include <QVariant>

#include <cstdint>

class TextFieldWithUnits : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QVariant objectValue READ objectValue WRITE setObjectValue NOTIFY objectValueEdited USER true)

public:
    explicit TextFieldWithUnits(QWidget* parent = nullptr);
    ~TextFieldWithUnits() override;

    UnitsFormatter& formatter() { return _formatter; }
    const UnitsFormatter& formatter() const { return _formatter; }

    // The value in points; nil when the field shows none.
    QVariant objectValue() const { return _objectValue; }
    // Shows the value in the current unit (no edit is reported).
    void setObjectValue(const QVariant& points);
    // No value; the text shown greyed in its place ("Multiple Values").
    void showPlaceholder(const QString& text);

    // Redisplays after a change of the unit preference: a bound field reads its value again and
    // shows it in the new unit; a field that is not bound keeps its text.
    void unitsChanged();

signals:
    // The user typed a new value and left the field; objectValue is the new value in points.
    void objectValueEdited();
    // The user's text could not be read (another unit, not a number, beyond a limit).
    void valueRefused(const QString& text);

private:
    void _commit();
    void _display();

    UnitsFormatter _formatter;
    QVariant _objectValue;
    std::uint64_t _unitsObserver = 0;
};
