// The forms of the style column's palettes, one per fragment ("StylePaletteFill", ...): a control
// for every key of the fragment, lengths in the user's unit, each bound to the column's selection;
// the special controls (wells, pop-ups, the picture) are wired by the palette's binder.
//
// Main thread only.
#pragma once

#include <QString>
#include <QStringList>

// Registers every form with PaletteForms; runs once.
void registerStylePaletteForms();
// The palette names that have a form.
QStringList stylePaletteFormNames();
