// The carrousels of a document window: its style carrousel controller and its resource
// carrousel controller, made with the window's other panes, answer the document's requests for
// carrousels (together with the shared resource palette) until the window closes.
#pragma once

#include "Documents/ComicWindow.h"

#include <memory>

class ComicDocument;
class ResourceCarrouselController;
class StyleCarrouselController;

class CarrouselPanes
{
public:
    // Registers the makers of the two controllers with every document window, and takes them
    // back.
    static void registerPanes();
    static void unregisterPanes();

    // The two panes of the document's window, as the window makes them (a document without a
    // window may have them too); each answers the document until it is cleaned.
    static std::unique_ptr<WindowPaneController> makeStyleCarrouselPane(ComicDocument* document);
    static std::unique_ptr<WindowPaneController> makeResourceCarrouselPane(ComicDocument* document);

    // The document's controllers while its window has them (nil otherwise).
    static StyleCarrouselController* styleCarrouselController(ComicDocument* document);
    static ResourceCarrouselController* resourceCarrouselController(ComicDocument* document);
};
