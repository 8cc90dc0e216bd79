// The document window's menu items for printing, the page set-up and the page layout, and the
// application's About, Preferences and mailing-list items. Validation is the document's own
// ("printDocument:", "runPageLayout:", "runFYPageLayout:").
#include "Documents/AppController.h"
#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"

using namespace Qt::StringLiterals;

namespace {

// Made while the library loads, before any application object: key sequences are built from
// keys, never looked up from the platform's theme.
const bool registered = [] {
    ComicWindow::addMenuRow({u"File"_s, {}, {}, {}}, nullptr);
    ComicWindow::addMenuRow({u"File"_s, u"Page Layout…"_s, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), u"runFYPageLayout:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->runFYPageLayout(&window);
                            });
    ComicWindow::addMenuRow({u"File"_s, u"Page Setup…"_s, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), u"runPageLayout:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->runPageLayout(&window);
                            });
    ComicWindow::addMenuRow({u"File"_s, u"Print…"_s, QKeySequence(Qt::CTRL | Qt::Key_P), u"printDocument:"_s},
                            [](ComicWindow& window) {
                                if (ComicDocument* document = window.document())
                                    document->printDocument(&window);
                            });
    ComicWindow::addMenuRow({u"Help"_s, u"About Frambly Nixel"_s, {}, u"showAboutPanel:"_s},
                            [](ComicWindow&) { AppController::sharedAppController().showAboutPanel(); });
    ComicWindow::addMenuRow({u"Edit"_s, u"Preferences…"_s, QKeySequence(Qt::CTRL | Qt::Key_Comma), u"showPreferencesPanel:"_s},
                            [](ComicWindow&) { AppController::sharedAppController().showPreferencesPanel(); });
    ComicWindow::addMenuRow({u"Help"_s, u"Join the Mailing List…"_s, {}, u"showMailingListSignup:"_s},
                            [](ComicWindow&) { AppController::sharedAppController().showMailingListSignup(); });
    return true;
}();

}  // namespace
