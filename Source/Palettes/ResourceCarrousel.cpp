/*
 * Opens a window with a ring of resources and ties the ring's current value to a property of one
 * model object. The constructor sets the delegate, the binding and the undo grouping, and fills
 * the ring last. A carrousel ends through close(), which lets the ring shrink, or
 * closeImmediately(); both cut the binding first, so that nothing is written afterwards. The
 * controller owns the carrousels and closes the old one before it makes the next.
 */
#include "Palettes/ResourceCarrousel.h"

#include "Documents/ComicDocument.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/StyledObject.h"
#include "Palettes/CarrouselWindow.h"
#include "Palettes/ResourceCarrouselView.h"
#include "Platform/Runtime/KeyValueBinding.h"
#include "Platform/Runtime/UndoManager.h"
#include "Styles/ResourcesManager.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Has to be spelled like the key the view notifies under, or a choice would not reach the binding.
const QString kCurrentResourceBinding = u"currentResource"_s;

UndoManager* undoManagerOf(Element* element)
{
    // Any missing link from element to document gives null, and callers then simply group nothing.
    Comic* comic = element ? element->comic() : nullptr;
    DocumentServices* document = comic ? comic->document() : nullptr;
    return document ? document->undoManager() : nullptr;
}

}  // namespace

// ============================================================================================
// Resource carrousel
// ============================================================================================

ResourceCarrousel::ResourceCarrousel(Element* element, StyledObject* part, const QString& propertyName,
                                     const QString& resourcesType)
    : _resourcesType(resourcesType), _element(element)
{
    // The window has no parent. The destructor deletes it, or a close does with deleteLater(), and
    // the QPointer then turns null.
    _window = new CarrouselWindow;
    _window->setObjectName(u"resourceCarrousel"_s);
    _carrouselView = _window->carrouselView();
    // Must precede setContent(), because the view asks its delegate for the pictures while it
    // builds the layers.
    _carrouselView->setDelegate(this);
    connect(_window, &CarrouselWindow::resignedKey, this, [this] {
        if (!_closed)
            close();
    });
    connect(_window, &CarrouselWindow::shown, this, [this] {
        if (!_shown && !_closed)
            show();
    });
    // The part takes precedence over the element; with neither, the ring is shown unbound.
    _bound = part ? static_cast<Object*>(part) : static_cast<Object*>(element);
    if (_bound && !propertyName.isEmpty()) {
        KeyValueBindingInfo info;
        info.observedObject = _bound;
        info.observedKeyPath = propertyName;
        KeyValueBinding::bind(_carrouselView, kCurrentResourceBinding, info);
        // Choosing what the property already holds writes nothing.
        _carrouselView->setCurrentResource(_bound->valueForKeyPath(propertyName));
    }
    // A drag across the ring is one edit.
    connect(_carrouselView, &ResourceCarrouselView::trackingStarted, this, [this] {
        if (UndoManager* undo = undoManagerOf(_element))
            undo->beginUndoGrouping();
    });
    connect(_carrouselView, &ResourceCarrouselView::trackingEnded, this, [this] {
        // The level test keeps an end from being sent when no group is open, for instance when no
        // undo manager was found at the start of the drag.
        if (UndoManager* undo = undoManagerOf(_element); undo && undo->groupingLevel() > 0)
            undo->endUndoGrouping();
    });
    QVariantList uuids;
    if (!resourcesType.isEmpty())
        for (const std::shared_ptr<ResourceRecord>& record : ResourcesManager::sharedResourcesManager().resourcesOfType(resourcesType))
            uuids.append(record->uuid());
    _carrouselView->setContent(uuids);
}

ResourceCarrousel::~ResourceCarrousel()
{
    // Needed even after a close: a shrinking window can outlive this object, and its view must not
    // keep a delegate pointer to it.
    _tearDown();
    // A window still shrinking goes by itself.
    if (_window && !_closed)
        delete _window.data();
}

ResourceCarrouselView* ResourceCarrousel::carrouselView() const
{
    return _carrouselView.data();
}

QWidget* ResourceCarrousel::window() const
{
    return _window.data();
}

void ResourceCarrousel::show()
{
    if (_closed || !_window)
        return;
    // Set before the window is shown, because its shown signal would otherwise call show() a
    // second time.
    _shown = true;
    if (!_window->isVisible())
        _window->show();
    _window->raise();
    _window->activateWindow();
    _carrouselView->appear();
}

void ResourceCarrousel::_tearDown()
{
    if (_carrouselView) {
        KeyValueBinding::unbind(_carrouselView, kCurrentResourceBinding);
        _carrouselView->setDelegate(nullptr);
    }
}

void ResourceCarrousel::close()
{
    if (_closed)
        return;
    _tearDown();
    _closed = true;
    if (_carrouselView)
        _carrouselView->disappear();
    // The timer belongs to the window and captures nothing of the carrousel, so the carrousel may
    // be destroyed straight after close(). If the window goes first, the timer never fires.
    if (QWidget* window = _window.data())
        QTimer::singleShot(ResourceCarrouselView::kAppearMs, window, [window] {
            window->hide();
            window->deleteLater();
        });
}

void ResourceCarrousel::closeImmediately()
{
    // Also works after close(): the teardown is skipped and the rest of the shrinking is cut
    // short.
    if (!_closed) {
        _tearDown();
        _closed = true;
    }
    if (_window) {
        _window->hide();
        _window->deleteLater();
    }
}

void ResourceCarrousel::objectLeftComic(StyledObject* object)
{
    if (_closed || !object || !_element)
        return;
    // Only pointers are compared. For a carrousel on a part, either the part or its element
    // leaving is enough.
    if (object == _element || static_cast<Object*>(object) == _bound.data())
        closeImmediately();
}

QImage ResourceCarrousel::imageForResource(const QVariant& item)
{
    return ResourcesManager::sharedResourcesManager().iconForResourceUUID(item.toString(), _resourcesType);
}

Rect ResourceCarrousel::activeAreaForResource(const QVariant&, const QImage& image)
{
    // The whole picture is active, measured in points: 128 x 128 pixels at ratio 2 give an area of
    // 64 x 64.
    const QSizeF size = image.deviceIndependentSize();
    return Rect(0, 0, float(size.width()), float(size.height()));
}

// ============================================================================================
// Controller
// ============================================================================================

ResourceCarrouselController::ResourceCarrouselController(ComicDocument* document) : _document(document) {}

ResourceCarrouselController::~ResourceCarrouselController()
{
    clean();
}

ComicDocument* ResourceCarrouselController::document() const
{
    return _document.data();
}

std::vector<ResourceCarrousel*> ResourceCarrouselController::allCarrousels() const
{
    std::vector<ResourceCarrousel*> carrousels;
    // The pointers stay owned here and are valid until the next resourceCarrouselForElement() or
    // clean().
    for (const std::unique_ptr<ResourceCarrousel>& carrousel : _allCarrousels)
        carrousels.push_back(carrousel.get());
    return carrousels;
}

ResourceCarrousel* ResourceCarrouselController::resourceCarrouselForElement(Element* element, StyledObject* part,
                                                                          const QString& propertyName,
                                                                          const QString& resourcesType)
{
    // The animated close lets the old ring shrink while the new one opens; its window survives the
    // clearing of the list below.
    for (const std::unique_ptr<ResourceCarrousel>& carrousel : _allCarrousels)
        carrousel->close();
    _allCarrousels.clear();
    // A null element therefore only closes what was open.
    if (!element)
        return nullptr;
    _allCarrousels.push_back(std::make_unique<ResourceCarrousel>(element, part, propertyName, resourcesType));
    return _allCarrousels.back().get();
}

void ResourceCarrouselController::comicDidRemoveObject(StyledObject* object)
{
    // A carrousel closed here stays in the list, marked closed, until the next request or clean();
    // erasing it would upset this loop.
    for (const std::unique_ptr<ResourceCarrousel>& carrousel : _allCarrousels)
        carrousel->objectLeftComic(object);
}

void ResourceCarrouselController::clean()
{
    for (const std::unique_ptr<ResourceCarrousel>& carrousel : _allCarrousels)
        carrousel->closeImmediately();
    _allCarrousels.clear();
}
