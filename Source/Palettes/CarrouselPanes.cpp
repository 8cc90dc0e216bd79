/*
 * Two window panes, one for each kind of carrousel controller, share a single link object that is
 * installed on the document. Each pane creates its controller, puts a weak pointer to it in its
 * own slot of the link and empties that slot when it is cleaned. The link answers the document's
 * requests from whichever slots are filled at that moment. The lookups at the end take the same
 * route through the document's link, so no separate table of controllers has to be kept in step.
 */
#include "Palettes/CarrouselPanes.h"

#include "Documents/ComicDocument.h"
#include "Documents/ComicWindow.h"
#include "Documents/DocumentLinks.h"
#include "Palettes/ResourceCarrousel.h"
#include "Palettes/ResourcePalette.h"
#include "Palettes/StyleCarrousel.h"

#include <QPointer>

namespace {

// What the document asks for, answered by its window's controllers.
class DocumentCarrousels : public CarrouselLink, public std::enable_shared_from_this<DocumentCarrousels>
{
public:
    QWidget* styleCarrouselForObject(StyledObject* object, Stylesheet* stylesheet) override
    {
        StyleCarrousel* carrousel = style ? style->styleCarrouselForObject(object, stylesheet) : nullptr;
        return carrousel ? carrousel->window() : nullptr;
    }
    QWidget* resourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                         const QString& resourcesType) override
    {
        ResourceCarrousel* carrousel =
            resources ? resources->resourceCarrouselForElement(element, part, propertyName, resourcesType) : nullptr;
        return carrousel ? carrousel->window() : nullptr;
    }
    void showResourcePalette(Object* object, const QString& keyPath, const QString& resourcesType, const Rect& rect,
                             QWidget* window) override
    {
        ResourcePalette::sharedResourcePalette().showForObject(object, keyPath, resourcesType, rect, window);
    }
    void comicDidRemoveObject(StyledObject* object) override
    {
        // The slots are tested one by one because the two panes are made and cleaned independently
        // of each other.
        if (style)
            style->comicDidRemoveObject(object);
        if (resources)
            resources->comicDidRemoveObject(object);
    }

    // Weak pointers, because the panes own the controllers. A slot also reads as null by itself
    // once its controller is deleted.
    QPointer<StyleCarrouselController> style;
    QPointer<ResourceCarrouselController> resources;
};

// The pane made first installs the link and the second finds it here, so both fill slots of the
// same object. A link of another class fails the cast and is replaced.
std::shared_ptr<DocumentCarrousels> linkOf(ComicDocument* document)
{
    if (auto* existing = dynamic_cast<DocumentCarrousels*>(document->carrouselLink()))
        return existing->shared_from_this();
    auto link = std::make_shared<DocumentCarrousels>();
    document->setCarrouselLink(link);
    return link;
}

// One controller of a window, linked to its document while the window lasts.
template <class Controller>
class CarrouselPane : public WindowPaneController
{
public:
    // The pointer to member tells the template which slot is its own. The members are initialised
    // in declaration order, so the link is already on the document when the controller's
    // constructor runs.
    CarrouselPane(ComicDocument* document, QPointer<Controller> DocumentCarrousels::*slot)
        : _document(document), _slot(slot), _link(linkOf(document)),
          _controller(std::make_unique<Controller>(document))
    {
        (*_link).*_slot = _controller.get();
    }
    ~CarrouselPane() override { clean(); }

    void clean() override
    {
        // A null controller means already cleaned, so clean() may be called by hand and then again
        // by the destructor.
        if (!_controller)
            return;
        // The controller cleans up while its slot is still filled, so a request that reaches the
        // link in the meantime still finds it.
        _controller->clean();
        (*_link).*_slot = nullptr;
        // The last of the two hands the document back to the shared palette alone.
        if (_document && !_link->style && !_link->resources && _document->carrouselLink() == _link.get())
            _document->setCarrouselLink(nullptr);
        _controller.reset();
    }
    Controller* controller() const { return _controller.get(); }

private:
    QPointer<ComicDocument> _document;
    QPointer<Controller> DocumentCarrousels::*_slot;
    // Shared ownership keeps the slots valid for this pane even after the document has dropped or
    // replaced its link.
    std::shared_ptr<DocumentCarrousels> _link;
    std::unique_ptr<Controller> _controller;
};

}  // namespace

std::unique_ptr<WindowPaneController> CarrouselPanes::makeStyleCarrouselPane(ComicDocument* document)
{
    if (!document)
        return nullptr;
    return std::make_unique<CarrouselPane<StyleCarrouselController>>(document, &DocumentCarrousels::style);
}

std::unique_ptr<WindowPaneController> CarrouselPanes::makeResourceCarrouselPane(ComicDocument* document)
{
    if (!document)
        return nullptr;
    return std::make_unique<CarrouselPane<ResourceCarrouselController>>(document, &DocumentCarrousels::resources);
}

void CarrouselPanes::registerPanes()
{
    ComicWindow::registerPaneFactory(WindowPane::StyleCarrousel, [](ComicWindow&, QWidget*, ComicDocument* document) {
        return makeStyleCarrouselPane(document);
    });
    ComicWindow::registerPaneFactory(WindowPane::ResourceCarrousel, [](ComicWindow&, QWidget*, ComicDocument* document) {
        return makeResourceCarrouselPane(document);
    });
}

void CarrouselPanes::unregisterPanes()
{
    ComicWindow::unregisterPaneFactory(WindowPane::StyleCarrousel);
    ComicWindow::unregisterPaneFactory(WindowPane::ResourceCarrousel);
}

StyleCarrouselController* CarrouselPanes::styleCarrouselController(ComicDocument* document)
{
    // The cast gives null both for a document without a link and for one whose link is of another
    // class.
    auto* link = document ? dynamic_cast<DocumentCarrousels*>(document->carrouselLink()) : nullptr;
    return link ? link->style.data() : nullptr;
}

ResourceCarrouselController* CarrouselPanes::resourceCarrouselController(ComicDocument* document)
{
    auto* link = document ? dynamic_cast<DocumentCarrousels*>(document->carrouselLink()) : nullptr;
    return link ? link->resources.data() : nullptr;
}
