// The forms palettes are built from, by name: the frame forms that hold a palette ("Palette", and
// "StylePalette" with its header strip) and one form per palette, each with the table that binds
// its controls to the column's selection. Forms are registered by the code that owns them; a
// name nobody registered builds nothing (the palette then has no form and a height of 0).
//
// Main thread only.
#pragma once

#include "Palettes/Binding.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class PaletteController;

// One row of a form's binding table: the control (by object name, searched in the form), the
// binding name ("value", "enabled", "hidden2", ...) and the key of the selection it shows.
struct PaletteBindingRow
{
    QString control;
    QString binding;
    QString key;
    BindingOptions options = {};
};

// What building a form gives: the views the controller keeps, further objects it keeps alive
// (a binder, menus: they live as long as the palette), and the binding table.
struct PaletteFormObjects
{
    QWidget* containerView = nullptr;  // frame forms
    QWidget* controlsView = nullptr;   // frame forms with a header strip
    QWidget* paletteView = nullptr;    // palette forms
    std::vector<QObject*> otherObjects;
    std::vector<PaletteBindingRow> bindings;
};

class PaletteForms
{
public:
    using Builder = std::function<PaletteFormObjects(PaletteController& owner)>;

    static const QString PaletteFrame;       // "Palette"
    static const QString StylePaletteFrame;  // "StylePalette"

    // Registers (replacing) the builder of a form; an empty builder removes it.
    static void registerForm(const QString& name, Builder builder);
    static bool hasForm(const QString& name);
    // The form's objects; nothing built when the name is not registered.
    static PaletteFormObjects build(const QString& name, PaletteController& owner);
};
