// Universally unique identifiers in their text form: 36 characters, upper-case hexadecimal
// digits grouped 8-4-4-4-12 with hyphens ("1F0C3A52-7B1E-4D2A-9C3B-0123456789AB").
#pragma once

#include <QString>
#include <QStringView>

// A new random (version 4) identifier in the text form.
QString createUUIDString();

// True when text is exactly a UUID in the text form; lower-case digits are accepted, since
// files written elsewhere may carry them.
bool isUUIDString(QStringView text);
