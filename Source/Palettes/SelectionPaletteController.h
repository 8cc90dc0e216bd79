// One palette of the selection column. Unlike the style palettes it has no frame: its form is
// what the column stacks. It shows for the selection its rule accepts: the None palette for an
// empty selection, the palette whose type is the class of a single selected object, and for
// several objects the Multiple palette when they share one container, else the MultiSheet one.
//
// Main thread only.
#pragma once

#include "Palettes/PaletteController.h"

class SelectionManager;

class SelectionPaletteController : public PaletteController
{
    Q_OBJECT

public:
    SelectionPaletteController(const QString& name, const QString& type, PaletteManager* manager);

    // No frame form.
    QString _nibName() const override;
    // The form itself.
    QWidget* view() const override { return _paletteView; }
    bool shouldShowPaletteForObjects(const std::vector<Object*>& objects) const override;
    // The column, when it is a selection column.
    SelectionManager* selectionManager() const;
};
