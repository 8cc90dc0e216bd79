// The document window's menu items for the guides, the grid, arranging several elements, export
// and full screen. The switches pass the state their item shows, so each stores the opposite.
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

using namespace Qt::StringLiterals;

namespace {

// Registers a row whose handler calls a document method that takes no arguments. The handler gets
// the document from the window it is handed at the time of the call, so a row registered once
// serves every window, and a window without a document does nothing.
void addDocumentRow(const MenuRow& row, void (ComicDocument::*command)())
{
    ComicWindow::addMenuRow(row, [command](ComicWindow& window) {
        if (ComicDocument* document = window.document())
            (document->*command)();
    });
}

// The same for an on/off item. The current state comes from validateMenuItem and not from the
// QAction, because Qt has already flipped a checkable action by the time it reports the click.
void addSwitchRow(const MenuRow& row, void (ComicDocument::*command)(bool))
{
    // Copied so that the handler owns the name: the row is a temporary in the calls below and is
    // gone when the handler runs.
    const QString action = row.action;
    ComicWindow::addMenuRow(row, [command, action](ComicWindow& window) {
        if (ComicDocument* document = window.document())
            (document->*command)(window.validateMenuItem(action).checked.value_or(false));
    });
}

// Made while the library loads, before any application object: key sequences are built from
// keys, never looked up from the platform's theme.
const bool registered = [] {
    // An empty title makes a separator. It gets no action, so it needs no handler.
    ComicWindow::addMenuRow({u"View"_s, {}, {}, {}}, nullptr);
    addSwitchRow({u"View"_s, u"Smart Alignment Guides"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Semicolon),
                  u"enableSmartAlignmentGuides:"_s},
                 &ComicDocument::enableSmartAlignmentGuides);
    addSwitchRow({u"View"_s, u"Show Grid"_s, QKeySequence(Qt::CTRL | Qt::Key_Apostrophe), u"showGrid:"_s},
                 &ComicDocument::showGrid);
    addSwitchRow({u"View"_s, u"Snap to Grid"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Apostrophe), u"snapToGrid:"_s},
                 &ComicDocument::snapToGrid);
    addDocumentRow({u"View"_s, u"Grid Settings…"_s, {}, u"configureGrid:"_s}, &ComicDocument::configureGrid);
    // The part after the slash is a submenu. It is created by the first row that names it, so this
    // row fixes where Guides stands within View.
    addDocumentRow({u"View/Guides"_s, u"Add Horizontal Guide"_s, {}, u"addHorizontalGuide:"_s},
                   &ComicDocument::addHorizontalGuide);
    addDocumentRow({u"View/Guides"_s, u"Add Vertical Guide"_s, {}, u"addVerticalGuide:"_s},
                   &ComicDocument::addVerticalGuide);
    addSwitchRow({u"View/Guides"_s, u"Lock Guides"_s, {}, u"lockManualGuides:"_s}, &ComicDocument::lockManualGuides);
    addDocumentRow({u"View/Guides"_s, u"Clear Guides"_s, {}, u"clearManualGuides:"_s},
                   &ComicDocument::clearManualGuides);
    addDocumentRow({u"View"_s, u"Enter Full Screen"_s, {}, u"toggleFullScreenMode:"_s},
                   &ComicDocument::toggleFullScreenMode);
    addDocumentRow({u"Arrange"_s, u"Align Horizontally"_s, {}, u"alignHorizontally:"_s},
                   &ComicDocument::alignHorizontally);
    addDocumentRow({u"Arrange"_s, u"Align Vertically"_s, {}, u"alignVertically:"_s}, &ComicDocument::alignVertically);
    addDocumentRow({u"Arrange"_s, u"Spread Horizontally"_s, {}, u"spreadHorizontally:"_s},
                   &ComicDocument::spreadHorizontally);
    addDocumentRow({u"Arrange"_s, u"Spread Vertically"_s, {}, u"spreadVertically:"_s},
                   &ComicDocument::spreadVertically);
    // Written out because exportDocument takes the window, which the method pointer of
    // addDocumentRow has no room for.
    ComicWindow::addMenuRow({u"File"_s, u"Export…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), u"export:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->exportDocument(&window);
                            });
    // The value has no use of its own; initialising the constant is what makes the registrations
    // run.
    return true;
}();

}  // namespace
