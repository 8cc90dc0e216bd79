// The blank template the application ships ("Blank.fyntpl": one empty page of the default
// paper with the default styles), made by the package writer itself. The generator tool writes
// it into Resources/Templates/Basic/; tests make their template fixtures the same way.
#pragma once

#include <QString>

namespace BlankTemplate {

// Writes a template package of one blank page at the path (".fyntpl"); with stableDates the
// revision date and the file's build attributes are fixed, so the same program writes the same
// "index.xml". False (and *error) when it could not be written.
bool write(const QString& packagePath, bool stableDates = true, QString* error = nullptr);

}
