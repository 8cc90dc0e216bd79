// One fragment's palette of the style column: the form of the fragment's keys ("StylePaletteFill"
// for "fill", ...) below the header strip of the frame "StylePalette", whose enabled box and title
// show "<fragment>_enabled" and whose update and revert buttons, enabled while the selection
// overrides the fragment, move the overrides into the styles or drop them (through the column).
//
// Main thread only.
#pragma once

#include "Palettes/PaletteController.h"

class DWSeparatorView;
class QAbstractButton;
class QCheckBox;
class StyleManager;

class StylePaletteController : public PaletteController
{
    Q_OBJECT

public:
    // The palette name of a fragment: "StylePalette" and the fragment with its first letter in
    // upper case.
    static QString paletteNameOfType(const QString& fragment);

    StylePaletteController(const QString& name, const QString& type, PaletteManager* manager);

    QString _nibName() const override;

    // With objects: whether every object's style has the fragment; with none: only the palette
    // of "none".
    bool shouldShowPaletteForObjects(const std::vector<Object*>& objects) const override;
    // The rule applied to the column's selection.
    bool paletteIsValid() const;

    // The header's buttons: the column updates or reverts this fragment.
    void updateStyleFragment();
    void revertStyleFragment();
    // For fragments that cannot be switched off.
    void removeEnabledCheckbox();
    // Gives the palette (header, separator and form) the width; the height stays.
    void setWidth(int width);

    QCheckBox* enabledCheckbox() const;
    QAbstractButton* labelButton() const;
    QAbstractButton* updateButton() const;
    QAbstractButton* revertButton() const;
    DWSeparatorView* separator() const;
    // The object of the form that acts for the palette (its binder), when it has one.
    QObject* actionSender() const;

protected:
    void _didLoad() override;

private:
    StyleManager* _styleManager() const;
    template <class T>
    T* _headerChild(const char* name) const;
};
