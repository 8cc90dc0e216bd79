// The program's own drag and clipboard data: element prototypes from the style browser, sheet
// indexes of a theme and layout sheets from the theme browser. Each travels under a MIME type
// named after its type; the writers here are what the browsers and the clipboard use, the
// readers what the canvas and the clipboard use.
#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class Element;
class QMimeData;
class Sheet;

// Copied elements: an archive whose root lists the elements (the clipboard, duplication).
extern const QString FYElementPboardType;            // "FYNElementPboardType"
extern const QString FYPrototypeElementPboardType;   // "FYPrototypeElementPboardType"
extern const QString FYThemeSheetIndexesPboardType;  // "FYThemeSheetIndexesPboardType"
extern const QString FYLayoutSheetsPboardType;       // "FYLayoutSheetsPboardType"

namespace ComicPasteboard {

// "application/x-" followed by the type's name.
QString mimeTypeForType(const QString& type);

// The element written as document XML.
void writePrototypeElement(QMimeData* data, const Element* prototype);
// Nil, with a logged line, when the data holds none or it cannot be read.
std::shared_ptr<Element> readPrototypeElement(const QMimeData* data);

// Indexes as C-locale text, comma separated.
void writeThemeSheetIndexes(QMimeData* data, const QList<int>& indexes);
// ok is false (with a logged line) for data that is not such a list.
QList<int> readThemeSheetIndexes(const QMimeData* data, bool* ok = nullptr);

// Each sheet written as document XML, in order.
void writeLayoutSheets(QMimeData* data, const std::vector<std::shared_ptr<Sheet>>& sheets);
// Empty, with a logged line, when the data holds none or any sheet cannot be read.
std::vector<std::shared_ptr<Sheet>> readLayoutSheets(const QMimeData* data);

}  // namespace ComicPasteboard
