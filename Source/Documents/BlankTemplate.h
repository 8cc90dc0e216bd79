// The blank template the application ships ("Blank.fyntpl": one empty page of the default
// paper with the default styles), made by the package writer itself. The generator tool writes
// it into Resources/Templates/Basic/; tests make their template fixtures the same way.
#pragma once

#include <QString>

#include <vector>

namespace BlankTemplate {

// Writes a template package of one blank page at the path (".fyntpl"); with stableDates the
// revision date and the file's build attributes are fixed, so the same program writes the same
// "index.xml". False (and *error) when it could not be written.
bool write(const QString& packagePath, bool stableDates = true, QString* error = nullptr);
// The same with one page of panels: the number of panels in each row, top to bottom, within a
// margin of 24 pt and gutters of 12 pt (the shipped photo pages).
bool writeWithPanels(const QString& packagePath, const std::vector<int>& rows, bool stableDates = true,
                     QString* error = nullptr);

}
