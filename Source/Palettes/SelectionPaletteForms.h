// The forms of the selection column's palettes, registered by name with PaletteForms: nothing
// selected, several objects (on one sheet, or across sheets), a group, a balloon, caption or
// panel, a photo, a sheet and lettering. Each binds its controls to the column's selection
// through the model's own keys; lengths show in the user's unit.
//
// Main thread only.
#pragma once

class SelectionPaletteForms
{
public:
    // Registers every form once; later calls do nothing.
    static void registerForms();
};
