// The document window's menu items for the commands on elements and sheets. Each item reaches
// the window's document; validation is the document's own (validateMenuItem).
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Platform/Drawing/FontManager.h"

#include "Model/Element.h"
#include "Styles/StyleDef.h"

using namespace Qt::StringLiterals;

namespace {

using Command = void (ComicDocument::*)();

// Wraps a ComicDocument method that takes no arguments in a handler that takes a window, so the
// rows below need only name the method. Commands that need the window as an argument don't fit the
// Command type and call addMenuRow directly.
void addRow(const QString& menu, const QString& title, const QKeySequence& shortcut, const QString& action,
            Command command)
{
    // Only the member pointer is captured, by value, so the handler stays valid after this
    // function returns and holds no document or window.
    ComicWindow::addMenuRow({menu, title, shortcut, action}, [command](ComicWindow& window) {
        // The document is asked for each time the item is used, since none is at hand when the row
        // is registered. A window with no document makes the command do nothing.
        if (ComicDocument* document = window.document())
            (document->*command)();
    });
}

// Made while the library loads, before any application object: key sequences are built from
// keys, never looked up from the platform's theme.
const bool registered = [] {
    const QString edit = u"Edit"_s;
    // This row has a menu name but no title, shortcut, action or handler.
    // ComicWindow+Clipboard.cpp also adds rows to Edit from a static initialiser. Statement order
    // fixes the sequence within each file, but C++ does not fix which file's initialiser runs
    // first.
    ComicWindow::addMenuRow({edit, {}, {}, {}}, nullptr);
    // No shortcut: the Delete key belongs to the canvas and the text being edited.
    addRow(edit, u"Delete"_s, {}, u"delete:"_s, &ComicDocument::delete_);
    addRow(edit, u"Select All"_s, QKeySequence(Qt::CTRL | Qt::Key_A), u"selectAll:"_s, &ComicDocument::selectAll);
    // The three selection shortcuts share the A key and differ by modifier: Ctrl+A, with Alt added
    // for the whole document, and with Shift added to deselect. A new shortcut must not repeat a
    // combination already used here or in the clipboard rows.
    addRow(edit, u"Select All in Document"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A), u"selectAllInDocument:"_s,
           &ComicDocument::selectAllInDocument);
    addRow(edit, u"Deselect All"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), u"deselectAll:"_s,
           &ComicDocument::deselectAll);
    ComicWindow::addMenuRow({edit, {}, {}, {}}, nullptr);
    addRow(edit, u"Focus"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), u"focus:"_s, &ComicDocument::focus);
    addRow(edit, u"Check Spelling While Typing"_s, {}, u"toggleContinuousSpellChecking:"_s,
           &ComicDocument::toggleContinuousSpellChecking);
    addRow(edit, u"Add to Extras"_s, {}, u"addElementToExtras:"_s, &ComicDocument::addElementToExtras);

    const QString page = u"Page"_s;
    addRow(page, u"Add Page"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), u"addPage:"_s, &ComicDocument::addPage);
    addRow(page, u"Add Two-Page Spread"_s, {}, u"addTwoPageSpread:"_s, &ComicDocument::addTwoPageSpread);
    // Registered directly because addPageWithGridLayout takes the window, which a Command pointer
    // cannot pass.
    ComicWindow::addMenuRow({page, u"Add Page with Grid…"_s, {}, u"addPageWithGridLayout:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->addPageWithGridLayout(&window);
                            });
    ComicWindow::addMenuRow({page, {}, {}, {}}, nullptr);
    addRow(page, u"Delete Page"_s, {}, u"deletePage:"_s, &ComicDocument::deletePage);

    const QString arrange = u"Arrange"_s;
    // Shift turns a one-step move into a move to the end: Ctrl+] brings forward and Ctrl+Shift+]
    // brings to front, with [ doing the same towards the back.
    addRow(arrange, u"Bring to Front"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight), u"bringToFront:"_s,
           &ComicDocument::bringToFront);
    addRow(arrange, u"Bring Forward"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketRight), u"bringForward:"_s,
           &ComicDocument::bringForward);
    addRow(arrange, u"Send Backward"_s, QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), u"sendBackward:"_s,
           &ComicDocument::sendBackward);
    addRow(arrange, u"Send to Back"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft), u"sendToBack:"_s,
           &ComicDocument::sendToBack);
    ComicWindow::addMenuRow({arrange, {}, {}, {}}, nullptr);
    addRow(arrange, u"Group"_s, QKeySequence(Qt::CTRL | Qt::Key_G), u"group:"_s, &ComicDocument::group);
    addRow(arrange, u"Ungroup"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), u"ungroup:"_s, &ComicDocument::ungroup);
    addRow(arrange, u"Lock"_s, {}, u"lock:"_s, &ComicDocument::lock);
    addRow(arrange, u"Unlock"_s, {}, u"unlock:"_s, &ComicDocument::unlock);

    const QString format = u"Format"_s;
    ComicWindow::addMenuRow({format, u"Show Fonts"_s, QKeySequence(Qt::CTRL | Qt::Key_T), u"orderFrontFontPanel:"_s},
                            [](ComicWindow& window) {
                                ComicDocument* document = window.document();
                                if (!document)
                                    return;
                                // The default font stays in use when nothing is selected or the
                                // first element gives no font.
                                QFont font;
                                // The emptiness test must come before front(), which is undefined
                                // on an empty container. Only the first selected element is
                                // consulted, so with three elements in different fonts the panel
                                // is given the first one's. The exact type test stops QVariant
                                // from converting some other type, such as a string, into a font.
                                if (!document->selectedObjects().empty())
                                    if (const QVariant value = document->selectedObjects().front()->valueForKey(StyleFontFont);
                                        value.typeId() == QMetaType::QFont)
                                        font = value.value<QFont>();
                                // The callback is handed to the font manager and may outlive this
                                // handler. QPointer becomes null when the document is destroyed,
                                // so a late call does nothing instead of using a dangling pointer.
                                QPointer<ComicDocument> target(document);
                                // The callback receives no font and passes none to changeFont. It
                                // stays tied to the document that was current when the panel was
                                // opened, and does not ask the window again.
                                FontManager::sharedFontManager().orderFrontFontPanel(&window, font, [target] {
                                    if (target)
                                        target->changeFont();
                                });
                            });
    addRow(format, u"Bigger"_s, {}, u"toolbarBigger:"_s, &ComicDocument::toolbarBigger);
    addRow(format, u"Smaller"_s, {}, u"toolbarSmaller:"_s, &ComicDocument::toolbarSmaller);
    ComicWindow::addMenuRow({format, {}, {}, {}}, nullptr);
    // The action string and the method pointer are separate values and their names differ here, so
    // renaming one does not update the other.
    addRow(format, u"Add Part"_s, {}, u"addPartToCompoundElement:"_s, &ComicDocument::addPartToSelectedCompoundElement);
    addRow(format, u"Reset to Original Size"_s, {}, u"resetElementsToOriginalSize:"_s,
           &ComicDocument::resetElementsToOriginalSize);
    addRow(format, u"Reset to Original Aspect Ratio"_s, {}, u"resetElementsToOriginalAspectRatio:"_s,
           &ComicDocument::resetElementsToOriginalAspectRatio);
    addRow(format, u"Edit Image"_s, {}, u"editImageInNixel:"_s, &ComicDocument::editImageInNixel);
    ComicWindow::addMenuRow({format, {}, {}, {}}, nullptr);
    ComicWindow::addMenuRow({format, u"Format Comic…"_s, {}, u"formatComic:"_s}, [](ComicWindow& window) {
        if (ComicDocument* document = window.document())
            document->formatComic(&window);
    });
    // The value only initialises the constant; the lambda is run for the rows it adds.
    return true;
}();

}  // namespace
