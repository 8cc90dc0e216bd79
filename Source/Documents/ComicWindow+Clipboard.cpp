// The document window's menu items for the clipboard commands and for saving as a template.
// Validation is the document's own ("cut:", "copy:", "paste:", "pasteAsPlainText:",
// "duplicate:", "saveDocumentAsTemplate:").
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

using namespace Qt::StringLiterals;

namespace {

// Made while the library loads: key sequences are built from keys.
const bool registered = [] {
    ComicWindow::addMenuRow({u"File"_s, u"Save As Template…"_s, {}, u"saveDocumentAsTemplate:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->saveDocumentAsTemplate(&window);
                            });
    return true;
}();

}  // namespace
