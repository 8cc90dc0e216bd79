// The forms of the selection column's palettes, registered by name with PaletteForms: nothing
// selected, several objects (on one sheet, or across sheets), a group, a balloon, caption or
// panel, a photo, a sheet and lettering. Each binds its controls to the column's selection
// through the model's own keys; lengths show in the user's unit.
//
// Main thread only.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class SelectionSource;

class SelectionPaletteForms
{
public:
    // Registers every form once; later calls do nothing.
    static void registerForms();

    // What a photo's reset writes, in this order: brightness 0, saturation 1, contrast 1,
    // exposure 0.5, sharpness 0 (the image style's own defaults, so objects whose style keeps
    // them lose their overrides).
    static const std::vector<std::pair<QString, float>>& imageResetValues();
    // Writes them to every object of the source as one undo step.
    static void resetImageFilters(SelectionSource& source);
};
