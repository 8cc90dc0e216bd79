// The style column's font control until the font palette comes: a button showing the bound font's
// name and size in that font; a click asks the column to open the font chooser for the selection.
//
// Bindable: "value" (the user property "font", a QFont; nothing shows the selection's state
// instead). Main thread only.
#pragma once

#include <QPushButton>
#include <QVariant>

class FontButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QVariant font READ fontValue WRITE setFontValue NOTIFY fontValueChanged USER true)

public:
    explicit FontButton(QWidget* parent = nullptr);

    QVariant fontValue() const { return _font; }
    // Shows the font (its name and size, drawn in it at the button's size); anything else
    // shows "Multiple Values" or nothing.
    void setFontValue(const QVariant& value);

signals:
    // Never sent by the button itself: the chooser writes the selection directly.
    void fontValueChanged();

private:
    QVariant _font;
};
