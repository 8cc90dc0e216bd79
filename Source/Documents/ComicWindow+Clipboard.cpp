// The document window's menu items for the clipboard commands and for saving as a template.
// Validation is the document's own ("cut:", "copy:", "paste:", "pasteAsPlainText:",
// "duplicate:", "saveDocumentAsTemplate:").
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

using namespace Qt::StringLiterals;

namespace {

using Command = void (ComicDocument::*)();

void addRow(const QString& title, const QKeySequence& shortcut, const QString& action, Command command)
{
    ComicWindow::addMenuRow({u"Edit"_s, title, shortcut, action}, [command](ComicWindow& window) {
        if (ComicDocument* document = window.document())
            (document->*command)();
    });
}

// Made while the library loads: key sequences are built from keys.
const bool registered = [] {
    ComicWindow::addMenuRow({u"Edit"_s, {}, {}, {}}, nullptr);
    // Text being edited in place takes these keys first (it overrides the shortcuts).
    addRow(u"Cut"_s, QKeySequence(Qt::CTRL | Qt::Key_X), u"cut:"_s, &ComicDocument::cut);
    addRow(u"Copy"_s, QKeySequence(Qt::CTRL | Qt::Key_C), u"copy:"_s, &ComicDocument::copy);
    addRow(u"Paste"_s, QKeySequence(Qt::CTRL | Qt::Key_V), u"paste:"_s, &ComicDocument::paste);
    addRow(u"Paste as Plain Text"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_V), u"pasteAsPlainText:"_s,
           &ComicDocument::pasteAsPlainText);
    addRow(u"Duplicate"_s, QKeySequence(Qt::CTRL | Qt::Key_D), u"duplicate:"_s, &ComicDocument::duplicate);
    ComicWindow::addMenuRow({u"File"_s, u"Save As Template…"_s, {}, u"saveDocumentAsTemplate:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->saveDocumentAsTemplate(&window);
                            });
    return true;
}();

}  // namespace
