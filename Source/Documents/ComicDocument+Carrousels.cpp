// The small windows that open right over an object to choose its style or a resource: the style
// carrousel (for an element on the canvas or a sheet in the page strip), the resource carrousel
// and the shared resource palette. The document places each over its object, keeps it on the
// visible part of the screen and keeps it above the document window.
#include "Documents/ComicDocument.h"

#include "Canvas/ComicView.h"
#include "Canvas/Overview.h"
#include "Canvas/RZZoomView.h"
#include "Model/Comic.h"
#include "Model/Element.h"
#include "Model/Part.h"
#include "Model/Sheet.h"
#include "Platform/Geometry/DWGeometry.h"
#include "Styles/Stylesheet.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

Rect rectFromQRect(const QRect& rect)
{
    return Rect(float(rect.x()), float(rect.y()), float(rect.width()), float(rect.height()));
}

// The visible area of the screen the point lies on (the primary screen's off every screen).
Rect visibleFrameAround(Point point, QWidget* window)
{
    QScreen* screen = QGuiApplication::screenAt(QPoint(int(std::lround(point.x)), int(std::lround(point.y))));
    if (!screen && window)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? rectFromQRect(screen->availableGeometry()) : Rect();
}

}  // namespace

Rect ComicDocument::_frameKeptOnScreen(const Rect& frame, const Rect& visible)
{
    if (IsEmptyRect(visible))
        return frame;
    Rect placed = frame;
    // Vertically: a frame reaching below the visible area sits on its bottom edge; otherwise
    // one reaching above it hangs from its top edge (a frame taller than the area that starts
    // inside it thus shows its top).
    if (MaxY(placed) > MaxY(visible))
        placed.origin.y = MaxY(visible) - placed.size.height;
    else if (MinY(placed) < MinY(visible))
        placed.origin.y = MinY(visible);
    // Horizontally: the left edge first, then the right.
    if (MinX(placed) < MinX(visible))
        placed.origin.x = MinX(visible);
    else if (MaxX(placed) > MaxX(visible))
        placed.origin.x = MaxX(visible) - placed.size.width;
    return placed;
}

Rect ComicDocument::_screenRectOfViewRect(QWidget* view, const Rect& rect)
{
    if (!view)
        return rect;
    if (auto* zoom = qobject_cast<RZZoomView*>(view)) {
        const Rect inViewport = zoom->convertRectToViewport(rect);
        const QPoint origin = zoom->viewport()->mapToGlobal(QPoint(0, 0));
        return OffsetRect(inViewport, float(origin.x()), float(origin.y()));
    }
    const QPoint origin = view->mapToGlobal(QPoint(0, 0));
    return OffsetRect(rect, float(origin.x()), float(origin.y()));
}

void ComicDocument::_openStyleCarrousel(QWidget* carrousel, const Rect& frame, QWidget* view)
{
    if (!carrousel)
        return;
    QWidget* window = view ? view->window() : nullptr;
    const Rect placed = _frameKeptOnScreen(frame, visibleFrameAround(DWCenterOfRect(frame), window));
    // A tool window of the document window stays above it and goes with it.
    if (window && carrousel->parentWidget() != window)
        carrousel->setParent(window, carrousel->windowFlags() | Qt::Tool);
    else if (!window)
        carrousel->setWindowFlags(carrousel->windowFlags() | Qt::Tool);
    carrousel->move(int(std::lround(placed.origin.x)), int(std::lround(placed.origin.y)));
    carrousel->show();
    carrousel->raise();
}

namespace {

Rect centredOn(const Rect& object, QWidget* carrousel)
{
    const QSize size = carrousel->frameGeometry().size().isValid() ? carrousel->size() : carrousel->sizeHint();
    return DWMakeRectFromCenterAndSize(DWCenterOfRect(object), Size(float(size.width()), float(size.height())));
}

std::shared_ptr<CarrouselLink>& defaultCarrouselLink()
{
    static std::shared_ptr<CarrouselLink> link;
    return link;
}

}  // namespace

void ComicDocument::setDefaultCarrouselLink(std::shared_ptr<CarrouselLink> link)
{
    defaultCarrouselLink() = std::move(link);
}

CarrouselLink* ComicDocument::carrouselLink() const
{
    return _carrouselLink ? _carrouselLink.get() : defaultCarrouselLink().get();
}

void ComicDocument::openStyleCarrouselForElement(Element* element)
{
    if (!element || !carrouselLink() || !_comic || !_comicView)
        return;
    QWidget* carrousel = carrouselLink()->styleCarrouselForObject(element, _comic->stylesheet().get());
    if (!carrousel)
        return;
    const Rect object = _screenRectOfViewRect(_comicView, _comicView->convertElementFrameToView(element));
    _openStyleCarrousel(carrousel, centredOn(object, carrousel), _comicView);
}

void ComicDocument::openStyleCarrouselForSheet(Sheet* sheet)
{
    if (!sheet || !carrouselLink() || !_comic || !_overview)
        return;
    QWidget* carrousel = carrouselLink()->styleCarrouselForObject(sheet, _comic->stylesheet().get());
    if (!carrousel)
        return;
    const Rect object = _screenRectOfViewRect(_overview, _overview->rectForSheet(sheet));
    _openStyleCarrousel(carrousel, centredOn(object, carrousel), _overview);
}

void ComicDocument::openResourceCarrouselForElement(Element* element, StyledObject* part, const QString& propertyName,
                                                    const QString& resourcesType)
{
    if (!element || !carrouselLink() || !_comicView)
        return;
    QWidget* carrousel = carrouselLink()->resourceCarrouselForElement(element, part, propertyName, resourcesType);
    if (!carrousel)
        return;
    // Centred on the element, also for one of its parts.
    const Rect object = _screenRectOfViewRect(_comicView, _comicView->convertElementFrameToView(element));
    _openStyleCarrousel(carrousel, centredOn(object, carrousel), _comicView);
}

void ComicDocument::openResourcePaletteForElement(Element* element, StyledObject* part, const QString& propertyName,
                                                  const QString& resourcesType)
{
    if (!element)
        return;
    // A styled object of the element other than itself shows over the element.
    _openResourcePalette(part ? static_cast<Object*>(part) : element,
                         _comicView ? _comicView->convertElementFrameToView(element) : Rect(), propertyName,
                         resourcesType);
}

void ComicDocument::openResourcePaletteForPart(Element* element, Part* part, const QString& propertyName,
                                               const QString& resourcesType)
{
    if (!part) {
        openResourcePaletteForElement(element, nullptr, propertyName, resourcesType);
        return;
    }
    _openResourcePalette(part, _comicView ? _comicView->convertPartFrameToView(part) : Rect(), propertyName,
                         resourcesType);
}

void ComicDocument::_openResourcePalette(Object* object, const Rect& onCanvas, const QString& propertyName,
                                         const QString& resourcesType)
{
    if (!object || !carrouselLink() || !_comicView)
        return;
    QWidget* window = _comicView->window();
    // Window coordinates.
    const Rect inViewport = _comicView->convertRectToViewport(onCanvas);
    const QPoint origin = _comicView->viewport()->mapTo(window, QPoint(0, 0));
    const Rect inWindow = OffsetRect(inViewport, float(origin.x()), float(origin.y()));
    carrouselLink()->showResourcePalette(object, propertyName, resourcesType, inWindow, window);
}
