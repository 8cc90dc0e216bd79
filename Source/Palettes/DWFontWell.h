// The style inspector's font control: a button showing the font's name in that very font, its
// size fitted so the name fills the well. A click asks the column to open the font palette for
// the selection (the palette writes the selection through the document's font change; the well
// never edits the value itself).
//
// Bindable: "value" (the user property "font": a QFont, or no value while the selection's fonts
// differ or there is none; "mixed" tells which). Main thread only.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QVariant>

class DWFontWell : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QVariant font READ fontValue WRITE setFontValue NOTIFY fontValueChanged USER true)
    Q_PROPERTY(bool mixed READ isMixed WRITE setMixed)
    // A binding of the title refits the font to the new title.
    Q_PROPERTY(QString title READ text WRITE setTitle)

public:
    explicit DWFontWell(QWidget* parent = nullptr);

    // The font last given (the default font before any).
    QFont requestedFont() const { return _requestedFont; }
    // Keeps the font and shows the title in it, fitted to the well's bounds.
    void setRequestedFont(const QFont& font);
    // Sets the title and refits the requested font to it.
    void setTitle(const QString& title);

    QVariant fontValue() const { return _value; }
    // A font shows its display name and size in that font; anything else shows the placeholder
    // ("Multiple Values" while mixed, else "No Selection") in the default font.
    void setFontValue(const QVariant& value);
    bool isMixed() const { return _mixed; }
    void setMixed(bool mixed);

    // The rectangle the title is fitted to.
    QRect titleRect() const;

signals:
    // Never sent by the well itself: the palette writes the selection directly.
    void fontValueChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _refit();

    QFont _requestedFont;
    QVariant _value;
    bool _mixed = false;
};
