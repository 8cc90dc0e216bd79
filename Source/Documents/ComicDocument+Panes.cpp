// The document's side of its window's panes and window events: the details pane flag stored in
// the view settings, the button states refreshed as the window updates, the insert-pages menu
// while the window is the active one, and the text selection colour.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Documents/AppController.h"
#include "Documents/ComicWindow.h"
#include "Documents/WindowPaneServices.h"
#include "Model/Comic.h"
#include "Model/ViewSettings.h"

using namespace Qt::StringLiterals;

ComicWindow* ComicDocument::window() const
{
    return _comicView ? qobject_cast<ComicWindow*>(_comicView->window()) : nullptr;
}

void ComicDocument::setDetailsShown(bool shown)
{
    _detailsShown = shown;
    ComicWindow* window = this->window();
    // Before the window is fully set up the pane takes its place at once and silently.
    const bool animated = window && window->isFullySetUp();
    if (animated)
        _playSound(shown ? u"details-open"_s : u"details-close"_s);
    if (window)
        window->_slideDetailsPane(shown ? ComicWindow::kDetailsPaneWidth : 0.0f, animated);
    if (const auto settings = viewSettings(); settings && settings->detailsShown() != shown)
        settings->setDetailsShown(shown);
}

void ComicDocument::windowDidUpdate()
{
    const auto write = [this](bool& field, bool value, const QString& key) {
        if (field == value)
            return false;
        field = value;
        emit windowStateChanged(key, value);
        return true;
    };
    write(_undoValid, _isUndoable(), u"undoValid"_s);
    write(_biggerValid, true, u"biggerValid"_s);
    write(_smallerValid, true, u"smallerValid"_s);
    if (write(_newPageValid, _noTwoPageSpreadAfterSheet(selectedSheet().get()), u"newPageValid"_s)) {
        if (ComicWindow* window = this->window())
            window->setNewPageButtonEnabled(_newPageValid);
    }
}

void ComicDocument::windowDidBecomeMain()
{
    if (ComicWindow* window = this->window()) {
        if (auto* templates = dynamic_cast<TemplateBrowserPane*>(window->paneController(WindowPane::TemplateBrowser)))
            templates->installInsertPagesMenu();
    }
}

void ComicDocument::windowDidResignMain()
{
    ComicWindow* window = this->window();
    if (window) {
        if (auto* templates = dynamic_cast<TemplateBrowserPane*>(window->paneController(WindowPane::TemplateBrowser)))
            templates->uninstallInsertPagesMenu();
    }
    // A paste in another window must not go back into this one's container.
    _copySourceContext.reset();
    if (window && AppController::sharedAppController().currentDocument() != this) {
        if (auto* sources = dynamic_cast<ImageSourcePane*>(window->paneController(WindowPane::ImageSource)))
            sources->showPhotos();
    }
}

void ComicDocument::textSelectionColorChanged()
{
    if (!_selectedObjects.empty() && _comicView)
        _comicView->setNeedsDisplay();
}
